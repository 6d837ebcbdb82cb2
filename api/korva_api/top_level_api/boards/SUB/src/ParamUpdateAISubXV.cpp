// The range byte of a SUB voltage module.
#include <cmath>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardRegisters.h"
#include "ParamUpdateAISub.h"
#include "TraceResultLog.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {
namespace {

// Turns a channel's hardware range maximum and auto-ranging flag into one code byte and merges it
// into the register that four channels share, by reading it, replacing one byte and writing it
// back. A bad channel, an unmatched range or a failed read returns before the write, so the
// register keeps its contents.
constexpr int kRegisterSpace = 1;
constexpr std::uint32_t kRangeRegisterLow = 0x340;   // AI0..AI3
constexpr std::uint32_t kRangeRegisterHigh = 0x344;  // AI4..AI7
constexpr int kModuleChannels = 8;
constexpr std::uint8_t kAutoRanging = 0x80;

struct RangeCode {
  int rangeMax;  // volts, the truncated hardware range maximum
  std::uint8_t code;
};
constexpr RangeCode kRangeCodes[] = {{1, 3}, {10, 2}, {100, 1}, {1000, 0}};

}  // namespace

int ParamUpdateAISubXV::updateRange(const BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "paramupdateai::ParamUpdateAISubXV::updateRange", board_, channel_);
  if (channel_ < 0 || channel_ >= kModuleChannels) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const float rangeMax = record.HWRangeMax;
  const RangeCode* found = nullptr;
  // This test must come before the cast below: converting a NaN, an infinity or a value beyond
  // int's range to int is undefined behaviour.
  if (std::isfinite(rangeMax) && std::fabs(rangeMax) < 1.0e6f) {
    // The cast drops the fraction, so 1.9 selects the 1 V entry, while 0.5 becomes 0 and matches
    // none.
    for (const RangeCode& entry : kRangeCodes)
      if (static_cast<int>(rangeMax) == entry.rangeMax) found = &entry;
  }
  if (!found) {
    KORVA_TRACE_LOG(trace, LogOnError, "No SUB module range for float HWRangeMax = {:f}", rangeMax);
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
  const std::uint8_t byte = found->code | (record.AutoRanging == 1 ? kAutoRanging : 0);
  const std::uint32_t offset = channel_ < 4 ? kRangeRegisterLow : kRangeRegisterHigh;
  const unsigned shift = 8u * static_cast<unsigned>(channel_ % 4);
  std::uint32_t value = 0;
  // A register that could not be read would lose the other channels' bytes.
  if (!RtReadRegisterChecked(board_, kRegisterSpace, static_cast<int>(offset), value))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  // Channel 5 at 10 V with auto-ranging has byte 0x82 and shift 8, so 0x11223344 becomes
  // 0x11228244.
  value = (value & ~(0xFFu << shift)) | (std::uint32_t{byte} << shift);
  if (!RtWriteRegister(board_, kRegisterSpace, static_cast<int>(offset), value))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return 0;
}

}  // namespace paramupdateai
