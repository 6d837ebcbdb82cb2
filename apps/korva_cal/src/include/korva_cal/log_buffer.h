// The server's log entries on their way to the window: producers on any
// thread append typed entries, the window takes them out oldest first.
// Entries are immutable once appended and shared by pointer.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace korva_cal::logging {

class LogObject {
 public:
  std::int32_t type() const { return type_; }
  std::string category() const { return category_; }
  std::string text() const { return text_; }

 protected:
  LogObject(std::int32_t type, std::string category, std::string text)
      : type_(type), category_(std::move(category)), text_(std::move(text)) {}

 private:
  std::int32_t type_;
  std::string category_;
  std::string text_;
};

struct CalCommandLogObject : LogObject {
  explicit CalCommandLogObject(std::string text) : LogObject(0, "CAL Command", std::move(text)) {}
};
struct CalResultLogObject : LogObject {
  explicit CalResultLogObject(std::string text) : LogObject(1, "CAL Result", std::move(text)) {}
};
struct CalCommentLogObject : LogObject {
  explicit CalCommentLogObject(std::string text) : LogObject(2, "CAL Comment", std::move(text)) {}
};
struct StatusLogObject : LogObject {
  explicit StatusLogObject(std::string text) : LogObject(3, "Status", std::move(text)) {}
};
struct ErrorLogObject : LogObject {
  explicit ErrorLogObject(std::string text) : LogObject(4, "Error", std::move(text)) {}
};

class LogBuffer {
 public:
  // The most entries the buffer keeps: past it an append drops the oldest
  // (the session log keeps every line). Also the most the window's log
  // keeps.
  static constexpr std::size_t kMaxEntries = 100000;

  // A type outside 0 to 4 appends nothing.
  void addLogEntry(int type, const std::string& text);
  void add(std::shared_ptr<const LogObject> entry);
  bool isEmpty() const;
  // The oldest entry, removed; null when the buffer is empty.
  std::shared_ptr<const LogObject> takeFront();
  void clear();
  std::size_t size() const;

 private:
  // Appends under the lock, dropping the oldest when full.
  void append(std::shared_ptr<const LogObject> entry);

  mutable std::mutex mutex_;  // guards entries_
  std::deque<std::shared_ptr<const LogObject>> entries_;
};

}  // namespace korva_cal::logging
