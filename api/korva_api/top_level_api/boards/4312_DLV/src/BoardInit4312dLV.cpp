// The bring-up step of the 4312 dLV boards.
#include "BoardInit4312dLV.h"

#include <cstdint>

#include "ApiLog.h"
#include "BringUpSteps.h"
#include "Expander4312dLV.h"
#include "IdLed.h"
#include "OnBoardChips.h"
#include "WaitClock.h"
#include "signatures/SharedSignatures.h"

namespace {

// Bits 0 to 15 and bit 20 high. Bit 20 high keeps the CAN termination off during the pulse.
constexpr std::uint32_t kPulseOutputs = 0x10FFFF;
constexpr std::uint32_t kHoldMs = 10;
constexpr std::uint8_t kTemperatureSensor = 0x90;
constexpr std::uint32_t kTemperatureBus = 0x20000;
constexpr std::uint16_t kTemperatureConfiguration = 0x60A0;
constexpr std::int32_t kLedColour = 2;

}  // namespace

int initKorva_4312_Family(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "initKorva_4312_Family", nBoardNo);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  using namespace i2c_generic;
  using namespace expander_4312;
  int result = 0;
  // Logs a step and folds its result into the total without ending the bring-up, so later steps
  // run after a failed one.
  const auto merge = [&](int rc) { board_init::mergeStep(trace, result, rc); };
  const int direction = Set_TCA6424_Direction(nBoardNo, kAddress, kBus, 0);
  merge(direction);
  // Only a positive result skips the pulse and its two holds; a negative one still lets the
  // outputs be driven.
  if (direction <= 0) {
    merge(Set_TCA6424_Data(nBoardNo, kAddress, kBus, kPulseOutputs));
    korva::waitClock().sleepMs(kHoldMs);
    merge(Set_TCA6424_Data(nBoardNo, kAddress, kBus, 0));
    korva::waitClock().sleepMs(kHoldMs);
  }
  merge(TMP112::InitTMP112(nBoardNo, kTemperatureSensor, kTemperatureBus, kTemperatureConfiguration));
  // This has to follow the pulse, which leaves all outputs at 0. The LED write sends the whole
  // image and so also restores the termination bit: colour 2 without a CAN channel gives 0x500000.
  merge(idled_board::UpdateIDLed(nBoardNo, kLedColour));
  return result;
}
