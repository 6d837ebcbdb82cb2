// The range lines of a SUB module's TEDS data and the register steps both
// SUB module calibration updaters take.
#include "SubModuleCalData.h"

#include <fmt/format.h>

#include <boost/lexical_cast.hpp>
#include <cmath>
#include <stdexcept>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardRegisters.h"
#include "CalPoints.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"
#include "xpugi/text.h"

namespace cal {
namespace {

// Turns a SUB module's TEDS properties into one gain and offset line per range, and converts
// offsets to the FPGA's 24-bit words. Parsing yields either all the requested ranges or none. The
// register helpers work on BAR1 and report ERR_NONE or ERR_INTERNAL_ERROR; a channel has to be
// selected before the configuration behind the select register is written.
constexpr int kBar1 = 1;
constexpr int kSelectRegister = 0x350;
// The saturation of the FPGA scaling offset.
constexpr double kLargestSteps = 8388607.0;    // 0x7FFFFF
constexpr double kSmallestSteps = -8388608.0;  // 0x800000
constexpr std::uint32_t kWordMask = 0xFFFFFFu;

// Turns a missing property into an exception, so a range is never built from a default 0.0.
double propertyValue(const pugi::xml_node& node, const std::string& name) {
  double value = 0.0;
  if (!readModuleValue(node, name, value)) throw std::runtime_error("Malformed TEDS data");
  return value;
}

}  // namespace

// Returns false only for a missing property; text that is no number throws
// boost::bad_lexical_cast. In both cases value keeps its old content.
bool readModuleValue(const pugi::xml_node& node, const std::string& name, double& value) {
  const pugi::xpath_node property = node.select_node(fmt::format("Property[@Name='{}']", name).c_str());
  if (!property) return false;
  value = boost::lexical_cast<double>(xpugi::getText(property));
  return true;
}

AdcLimits readSubAdcLimits(const pugi::xml_node& node, int index) {
  AdcLimits limits;
  limits.adcMin = propertyValue(node, fmt::format("AdcMinValue{}", index));
  limits.adcMax = propertyValue(node, fmt::format("AdcMaxValue{}", index));
  limits.displayedMin = propertyValue(node, fmt::format("AdcDisplayedMinValue{}", index));
  limits.displayedMax = propertyValue(node, fmt::format("AdcDisplayedMaxValue{}", index));
  return limits;
}

// An empty result means failure, or a count of zero; otherwise entry i belongs to range i.
std::vector<RangeCalData> readSubRangeLines(const pugi::xml_node& node, int count, double displayedShift) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "cal::readSubRangeLines");
  std::vector<AdcLimits> ranges;
  for (int i = 0; i < count; ++i) {
    try {
      ranges.push_back(readSubAdcLimits(node, i));
    } catch (const std::runtime_error&) {
      // A range without its four values is dropped; the count tells.
    }
  }
  // A dropped range would move later ones to a lower index, so one gap rejects the whole module.
  if (static_cast<int>(ranges.size()) != count) return {};
  std::vector<RangeCalData> lines;
  for (AdcLimits limits : ranges) {
    // Both ends move by the same amount, so the span and with it the gain stay the same and only
    // the offset changes. The shifted limits are also the ones stored with the line.
    limits.displayedMin += displayedShift;
    limits.displayedMax += displayedShift;
    TwoPointLine line{1.0, 0.0};
    const int result =
        calcTwoPointGainOffset(limits.displayedMin, limits.displayedMax, limits.adcMin, limits.adcMax, line);
    // Only positive codes count as errors; one bad range discards the lines already built.
    if (result > 0) {
      korva_trace::logResult(trace, result);
      return {};
    }
    lines.push_back(
        {{line.gain, line.offset}, {limits.adcMin, limits.adcMax, limits.displayedMin, limits.displayedMax}});
  }
  return lines;
}

// Negates the offset and counts it in steps of stepMicro millionths, truncated toward zero, as
// 24-bit two's complement. Offset 0.5 with step 1.0 gives -500000, hence 0xF85EE0.
std::uint32_t subOffsetWord(double offset, float stepMicro) {
  const double steps = std::trunc(-offset * 1000000.0 / static_cast<double>(stepMicro));
  // Zero offset over zero step is NaN, which would pass both comparisons below and reach the
  // integer cast. A nonzero offset over zero step is infinite and saturates instead.
  if (std::isnan(steps)) return 0;
  if (steps >= kLargestSteps) return static_cast<std::uint32_t>(kLargestSteps);
  if (steps <= kSmallestSteps) return static_cast<std::uint32_t>(kLargestSteps) + 1u;
  // Goes through int32_t because casting a negative double straight to unsigned is undefined; the
  // mask then cuts the sign extension to 24 bits.
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(steps)) & kWordMask;
}

// With 6 in the register, channel 6 costs one read and no write, while channel 2 is written. On an
// error the caller must not write the registers behind the selection.
int selectSubChannel(int board, int channel) {
  std::uint32_t selected = 0;
  // A select register that cannot be read is written: the configuration
  // behind it must belong to this channel.
  const bool known = RtReadRegisterChecked(board, kBar1, kSelectRegister, selected);
  if (known && selected == static_cast<std::uint32_t>(channel)) return ERR_NONE;
  return writeSubRegister(board, kSelectRegister, static_cast<std::uint32_t>(channel));
}

int writeSubRegister(int board, std::uint32_t offset, std::uint32_t value) {
  return RtWriteRegister(board, kBar1, static_cast<int>(offset), value) ? ERR_NONE : ERR_INTERNAL_ERROR;
}

}  // namespace cal
