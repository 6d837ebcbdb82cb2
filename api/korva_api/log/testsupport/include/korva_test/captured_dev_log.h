// The developer log taken into memory for a test: a recording logger bound
// to the "D" handle for the object's lifetime. The API log level and the
// logging flag are put back as they were when the object goes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ApiLog.h"

namespace korva_test {

struct LogRecord {
  SpdLevel level;
  std::string text;
  int line;
  std::string function;
};

class CapturedDevLog {
 public:
  // Binds the recording logger; level and flag stay as they are.
  CapturedDevLog();
  // Binds it and sets the API log level, logging marked active.
  explicit CapturedDevLog(int apiLogLevel);
  ~CapturedDevLog();
  CapturedDevLog(const CapturedDevLog&) = delete;
  CapturedDevLog& operator=(const CapturedDevLog&) = delete;

  // Sets the API log level and marks logging active (or not).
  static void setLevel(int apiLogLevel, bool active = true);
  // Takes the recording logger out of its handle: nothing more is written.
  void unbind();

  std::vector<LogRecord> records() const;
  std::vector<LogRecord> recordsAt(SpdLevel level) const;
  std::vector<std::string> texts() const;
  // Every text, each ended by "\n".
  std::string all() const;

 private:
  class Sink;
  std::shared_ptr<Sink> sink_;
  int savedLevel_;
  bool savedActive_;
};

}  // namespace korva_test
