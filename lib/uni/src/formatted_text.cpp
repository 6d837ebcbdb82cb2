// Bounded printf-style append.
#include "uni/formatted_text.h"

#include <algorithm>
#include <cstdio>

namespace uni {

std::size_t appendFormattedV(std::string& buffer, const char* format, std::va_list args) {
  if (!format || buffer.size() >= kFormattedTextLimit) return 0;
  std::va_list measure;
  va_copy(measure, args);
  int needed = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (needed <= 0) return 0;

  std::size_t room = kFormattedTextLimit - buffer.size();
  std::size_t appended = std::min(static_cast<std::size_t>(needed), room);
  std::size_t oldSize = buffer.size();
  // vsnprintf always writes its terminator; give it one byte beyond the
  // text and drop it afterwards.
  buffer.resize(oldSize + appended + 1);
  std::vsnprintf(buffer.data() + oldSize, appended + 1, format, args);
  buffer.resize(oldSize + appended);
  return appended;
}

std::size_t appendFormatted(std::string& buffer, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::size_t appended = appendFormattedV(buffer, format, args);
  va_end(args);
  return appended;
}

}  // namespace uni
