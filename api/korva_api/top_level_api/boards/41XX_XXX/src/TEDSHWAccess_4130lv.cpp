// The 1-Wire routing of the 4130 LV boards over the select lines of their
// two PCA9554 expanders.
#include "TEDSHWAccess_4130lv.h"

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ErrorMerge.h"
#include "OnBoardChips.h"
#include "SharedHelpers.h"
#include "TraceResultLog.h"
#include "signatures/UpdaterSignatures.h"

namespace teds {
namespace {

// The expanders' address indices and their output register.
constexpr int kSelectExpander0 = 1;   // channel bit 0 on bit 6
constexpr int kSelectExpander12 = 3;  // channel bits 1, 2 on bits 6, 7
constexpr int kOutputRegister = 1;
// Bits 0..5 belong to the AI updater's switches.
constexpr std::uint8_t kKeptBits = 0x3F;
constexpr std::uint32_t kSettleMs = 5;

}  // namespace

int TEDSHWAccess_4130lv::prepareHardware(std::uint32_t board, std::uint32_t channel) {
  const int boardno = static_cast<int>(board);
  korva_trace::TedsHardwareTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                       "teds::TEDSHWAccess_4130lv::prepareHardware", boardno,
                                       static_cast<int>(channel));
  // Three select lines reach channels 0..7 only; a higher index would be
  // routed to another channel's sensor.
  if (channel > 7) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  struct Expander {
    int index;
    std::uint8_t selectBits;
    std::uint8_t value = 0;
    bool read = false;
  };
  Expander expanders[] = {{kSelectExpander0, static_cast<std::uint8_t>((channel & 1u) << 6)},
                          {kSelectExpander12, static_cast<std::uint8_t>((channel & 0x6u) << 5)}};
  int result = 0;
  for (Expander& e : expanders) {
    const int rc = korva_trace::logResult(
        trace, i2c_generic::PCA9554::GetPCA9554(boardno, e.index, kBridgeBus, kOutputRegister, &e.value));
    result = mergeErrorCode(result, rc);
    e.read = rc <= 0;
  }
  for (const Expander& e : expanders) {
    // An expander that could not be read is left alone: writing it would
    // drop every switch in bits 0..5.
    if (!e.read) continue;
    const int value = (e.value & kKeptBits) | e.selectBits;
    result = mergeErrorCode(
        result, korva_trace::logResult(
                    trace, i2c_generic::PCA9554::SetPCA9554(boardno, e.index, kBridgeBus, kOutputRegister, value)));
  }
  delayMs(kSettleMs);
  return result;
}

int TEDSHWAccess_4130lv::restoreHardware(std::uint32_t, std::uint32_t) { return 0; }

std::int32_t TEDSHWAccess_4130lv::getI2CBusMask(std::uint32_t, std::uint32_t) { return kBridgeBus; }

}  // namespace teds
