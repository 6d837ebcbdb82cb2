// The updater's two reporting functions and the file sink behind them.
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "updater.h"

namespace bridge_updater {

std::string filterDriverName = "vmencdrv";
unsigned verbosityLevel = 0;
bool elevationNeeded = false;
bool changeFailed = false;

namespace {

constexpr std::size_t kLineBuffer = 1024;

// "filelog" names no file and no format: lines handed here are dropped.
void fileSink(const char* /*text*/) {}

void writeAll(int fd, const std::string& line) {
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The formatted text (cut to 1023 characters) after `head`, as one write;
// standard output's pending lines go first so the order stays.
void emit(int fd, const std::string& head, const char* format, va_list args) {
  char text[kLineBuffer];
  std::vsnprintf(text, sizeof text, format, args);
  std::fflush(stdout);
  writeAll(fd, head + text + "\n");
  fileSink(text);
}

}  // namespace

void report_error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  emit(STDERR_FILENO, "ERROR      :", format, args);
  va_end(args);
}

void report_verbose(unsigned level, const char* format, ...) {
  if (verbosityLevel < level) return;
  va_list args;
  va_start(args, format);
  emit(STDOUT_FILENO, "VERBOSE[" + std::to_string(level) + "]:", format, args);
  va_end(args);
}

}  // namespace bridge_updater
