#include "CanFrameText.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <vector>

#include "signatures/ApiEntrySignatures.h"

namespace sim {

namespace {

// White space as the frame format counts it: blank, tab, line feed,
// vertical tab, form feed, carriage return.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The fields of a line that has the frame form, still as text.
struct FrameFields {
  std::string_view id;  // with its "0x"
  bool extended = false;
  bool canFd = false;
  std::string_view timeStamp;
  std::vector<std::string_view> data;
};

// Scans the whole line in one pass. Every field is taken greedily and never
// given back: no shorter split of a field could make a line valid that the
// greedy one rejects, since each field ends where the next separator must
// begin.
bool scanFrameLine(std::string_view line, FrameFields& fields) {
  std::size_t pos = 0;
  const std::size_t n = line.size();
  if (n < 3 || line[0] != '0' || (line[1] != 'x' && line[1] != 'X')) return false;
  pos = 2;
  const std::size_t idDigits = pos;
  while (pos < n && isHex(line[pos])) ++pos;
  if (pos == idDigits || pos - idDigits > 8) return false;
  fields.id = line.substr(0, pos);
  if (pos < n && line[pos] == '*') fields.extended = true, ++pos;
  if (pos < n && line[pos] == '~') fields.canFd = true, ++pos;

  const std::size_t separator = pos;
  while (pos < n && isSpace(line[pos])) ++pos;
  if (pos == separator) return false;

  const std::size_t timeBegin = pos;
  while (pos < n && isDigit(line[pos])) ++pos;
  if (pos == timeBegin) return false;
  if (pos < n && (line[pos] == '.' || line[pos] == ',')) ++pos;
  while (pos < n && isDigit(line[pos])) ++pos;
  fields.timeStamp = line.substr(timeBegin, pos - timeBegin);

  while (pos < n) {
    if (static_cast<int>(fields.data.size()) == kCanTextMaxDataBytes) return false;
    const std::size_t blank = pos;
    while (pos < n && isSpace(line[pos])) ++pos;
    if (pos == blank) return false;
    const std::size_t byteBegin = pos;
    while (pos < n && pos - byteBegin < 2 && isHex(line[pos])) ++pos;
    if (pos == byteBegin) return false;  // white space at the end, or no hex digit
    fields.data.push_back(line.substr(byteBegin, pos - byteBegin));
  }
  return true;
}

template <class T>
bool hexValue(std::string_view text, T& out) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc{} || end != text.data() + text.size() || value > T(~T{0})) return false;
  out = static_cast<T>(value);
  return true;
}

}  // namespace

bool parseCan(SIMULATION_CAN_FRAME& frame, const std::string& line) {
  korva_trace::ParseCanFrameTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "sim::parseCan", frame, line);

  FrameFields fields;
  if (!scanFrameLine(line, fields)) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Unable to CAN-Parse line  std::string line = '{}',", line);
    return false;
  }

  SIMULATION_CAN_FRAME parsed{};
  if (!hexValue(fields.id, parsed.id)) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                    "Unable to CAN-Parse ID  std::string id_str = '{}', std::string line = '{}',", fields.id, line);
    return false;
  }
  parsed.isExtended = fields.extended ? 1 : 0;
  parsed.isCanFd = fields.canFd ? 1 : 0;

  std::string timeText(fields.timeStamp);
  std::replace(timeText.begin(), timeText.end(), ',', '.');
  const auto [timeEnd, timeError] =
      std::from_chars(timeText.data(), timeText.data() + timeText.size(), parsed.timeStamp);
  if (timeError != std::errc{} || timeEnd != timeText.data() + timeText.size()) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                    "Unable to CAN-Parse Timestamp  std::string timestamp_str = '{}', std::string line = '{}',",
                    timeText, line);
    return false;
  }

  for (const std::string_view byteText : fields.data) {
    if (!hexValue(byteText, parsed.data[parsed.length])) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                      "Unable to CAN-Parse Data  std::string data_str = '{}', std::string line = '{}',", byteText,
                      line);
      return false;
    }
    ++parsed.length;
  }

  frame = parsed;
  return true;
}

}  // namespace sim
