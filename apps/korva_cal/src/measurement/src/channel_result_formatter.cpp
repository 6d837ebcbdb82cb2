// The result keywords' answer texts.
#include "channel_result_formatter.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "struct_member.h"

namespace korva_cal {
namespace {

// A field of the record; 0 when the name is not registered or the value
// does not fit.
double field(ResultMembers* members, const ChannelResults& record, const std::string& name) {
  // The registry writes through its current record only on a set, which no
  // formatter does.
  members->setCurrentRecord(const_cast<ChannelResults*>(&record));
  double value = 0;
  members->getValue(name, value);
  return value;
}

const Filter* firstMatch(const FilterList& filters, const std::string& channel) {
  const auto at = std::find_if(filters.begin(), filters.end(), [&](const auto& f) { return f->matches(channel); });
  return at == filters.end() ? nullptr : at->get();
}

// "{:G}" of each value; "No result" when one of them could not be computed:
// a NaN or an infinity is no measured value.
std::string generalOrNoResult(const std::vector<double>& values, const char* separator) {
  std::string text;
  for (double value : values) {
    if (!std::isfinite(value)) return kNoResultText;
    if (!text.empty()) text += separator;
    text += formatGeneral(value);
  }
  return text;
}

std::string byFilter(const Filter* filter, double value) {
  return filter ? filter->format(value) : generalOrNoResult({value}, "");
}

}  // namespace

std::string formatGeneral(double value) { return fmt::format("{:G}", value); }

std::string FilterT<unsigned>::format(double value) const {
  // Truncated toward zero to 64 bits, then the low 32 bits; a value outside
  // the 64-bit range (or NaN) has no such bits and prints as 0.
  std::int64_t whole = 0;
  if (value > -9223372036854775808.0 && value < 9223372036854775808.0) whole = static_cast<std::int64_t>(value);
  const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole));
  return fmt::format(fmt::runtime(formatText()), low);
}

std::string ChannelResultFormatterT<double>::format(const std::string&, const ChannelResults& record) const {
  return generalOrNoResult({field(members_, record, field_)}, "");
}

std::string ChannelResultFormatterPairT::format(const std::string&, const ChannelResults& record) const {
  return generalOrNoResult({field(members_, record, first_), field(members_, record, second_)}, "; ");
}

std::string ChannelResultFormatterStringT<double>::format(const std::string&, const ChannelResults& record) const {
  std::vector<double> values;
  std::size_t from = 0;
  while (true) {
    const std::size_t end = fields_.find(';', from);
    values.push_back(field(members_, record, fields_.substr(from, end - from)));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return generalOrNoResult(values, ";");
}

std::string FilteredChannelResultFormatterT<double>::format(const std::string& channel,
                                                            const ChannelResults& record) const {
  return byFilter(firstMatch(filters_, channel), field(members_, record, field_));
}

std::string FilteredChannelResultFormatterPairT::format(const std::string& channel,
                                                        const ChannelResults& record) const {
  const Filter* filter = firstMatch(filters_, channel);
  return byFilter(filter, field(members_, record, first_)) + "; " + byFilter(filter, field(members_, record, second_));
}

std::string ChannelResultFormatterCANFD::format(const std::string&, const ChannelResults& record) const {
  const BOARD_CAN_FD_FRAME_NG& frame = record.lastFrame;
  std::string text = fmt::format("MSG:{:02X}, DLEN:{:02X}, DATA:", frame.Id & 0xFFu, frame.DataLength & 0xFFu);
  // A valid frame holds at most 64 bytes; a larger length cannot index past
  // the record.
  const std::uint32_t length = std::min<std::uint32_t>(frame.DataLength, sizeof frame.Data);
  for (std::uint32_t i = 0; i < length; ++i) text += fmt::format(" {:02X}", frame.Data[i]);
  return text;
}

}  // namespace korva_cal
