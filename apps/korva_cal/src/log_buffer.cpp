// The log buffer: one lock, held for one append or removal at a time, and
// a bound on what it keeps while nobody takes entries out.
#include "korva_cal/log_buffer.h"

namespace korva_cal::logging {

void LogBuffer::addLogEntry(int type, const std::string& text) {
  switch (type) {
    case 0:
      append(std::make_shared<CalCommandLogObject>(text));
      break;
    case 1:
      append(std::make_shared<CalResultLogObject>(text));
      break;
    case 2:
      append(std::make_shared<CalCommentLogObject>(text));
      break;
    case 3:
      append(std::make_shared<StatusLogObject>(text));
      break;
    case 4:
      append(std::make_shared<ErrorLogObject>(text));
      break;
    default:
      break;
  }
}

void LogBuffer::add(std::shared_ptr<const LogObject> entry) {
  if (entry) append(std::move(entry));
}

void LogBuffer::append(std::shared_ptr<const LogObject> entry) {
  std::shared_ptr<const LogObject> dropped;
  std::lock_guard lock(mutex_);
  if (entries_.size() >= kMaxEntries) {
    // Released after the lock, with `dropped`.
    dropped = std::move(entries_.front());
    entries_.pop_front();
  }
  entries_.push_back(std::move(entry));
}

std::size_t LogBuffer::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

bool LogBuffer::isEmpty() const {
  std::lock_guard lock(mutex_);
  return entries_.empty();
}

std::shared_ptr<const LogObject> LogBuffer::takeFront() {
  std::lock_guard lock(mutex_);
  if (entries_.empty()) return nullptr;
  std::shared_ptr<const LogObject> front = std::move(entries_.front());
  entries_.pop_front();
  return front;
}

void LogBuffer::clear() {
  std::deque<std::shared_ptr<const LogObject>> old;
  {
    std::lock_guard lock(mutex_);
    old.swap(entries_);
  }
  // The entries are released outside the lock.
}

}  // namespace korva_cal::logging
