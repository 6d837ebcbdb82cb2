// The analog reference, CAN termination and counter inputs of the
// 43XX_MULTI boards.
#include "BoardUpdaters43xxMulti.h"

#include <bitset>
#include <cstdint>
#include <optional>

#include "ARefCalPwm.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "CounterTables43xxMulti.h"
#include "DeviceUpdater43xxMulti.h"
#include "ErrorMerge.h"
#include "HsMultiRoutes.h"
#include "TraceResultLog.h"
#include "ValueUnit.h"
#include "signatures/UpdaterSignatures.h"

namespace param_update_a_ref {
namespace {

using korva_trace::logResult;

constexpr int kCalPwmRegister = 0x140;
constexpr std::uint32_t kModeRefPosOutDis = 1;
constexpr std::uint32_t kModeDisable = 10;
constexpr std::uint32_t kModeRefPos = 11;

}  // namespace

// Takes a code that is already within range, as the cast to unsigned would turn a negative one
// into a huge value. updateHardware passes either 0 or the output of limitCalPwm. Only a nonzero
// result is logged.
int KorvaHSMulti::setCalPwm(int board, int code) {
  korva_trace::CalPwmTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "param_update_a_ref::KorvaHSMulti::setCalPwm",
                                 board, code);
  const int result = writeCalPwmBits(board, kCalPwmRegister, static_cast<std::uint32_t>(code));
  return result != 0 ? logResult(trace, result) : 0;
}

// Sets the board's single analog reference from its record; any channel but 0 is refused. The
// board number is checked before it indexes g_boardProps.
int KorvaHSMulti::updateHardware(int board, int channel) {
  korva_trace::BoardChannelLowerTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                            "param_update_a_ref::KorvaHSMulti::updateHardware", board, channel);
  if (channel != 0) return ERR_AREF_CHANNEL_NOT_VALID;
  if (board < 0 || board >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  const BOARD_AREF_CHANNEL_PROP& reference = g_boardProps[board].ARefChnProp;
  // Only the low 16 bits select the mode; whatever stands above them is ignored here.
  const std::uint32_t mode = reference.Mode & 0xFFFF;
  // Both modes write PWM code 0, so a code left from an earlier setting does not stay in the
  // register.
  if (mode == kModeDisable || mode == kModeRefPosOutDis) return setCalPwm(board, 0);
  if (mode != kModeRefPos) return ERR_INTERNAL_ERROR;
  std::int64_t code = 0;
  const int r = referenceCalPwmCode(trace, board, reference, code);
  // Only a positive code stops here. A negative one stays in r and is merged below, so a warning
  // still reaches the caller.
  if (r > 0) return r;
  int limited = 0;
  // The 64-bit code becomes an int only by way of limitCalPwm. The write below follows whatever
  // that call returns, and its result is merged in.
  const int result = mergeErrorCode(r, limitCalPwm(trace, code, limited));
  return mergeErrorCode(result, setCalPwm(board, limited));
}

}  // namespace param_update_a_ref

namespace param_update_can {

// The termination switch is bit 7 of the 8-bit expander of AI channel 0, so a CAN setting goes
// through an AI route. fillTCA6408_2 changes only bits 4 to 6 of that expander, and the fill here
// only bit 7, so neither disturbs the other's bits.
int KorvaHighSpeedMulti::updateTermination(int board, int channel) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "param_update_can::KorvaHighSpeedMulti::updateTermination", board, channel);
  if (channel != 0) return korva_trace::logResult(trace, ERR_CAN_CHANNEL_NOT_VALID);
  if (board < 0 || board >= kBoardPropCount) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const bool terminated = g_boardProps[board].CanChnProp[0].Termination == 1;
  const device_update::DeviceUpdater_43XX_MULTI updater(board);
  const int result = updater.updateTCA6408_2(
      hs_multi::getChannelRoute(hs_multi::isEightChannelBoard(board), 0),
      [terminated](std::bitset<8>& image) {
        image[7] = terminated;
        return 0;
      },
      false);
  return korva_trace::logResult(trace, result);
}

}  // namespace param_update_can

namespace param_update_cnt {

SourceSelectMap ChannelUpdateCntHSMulti::getSourceSelectMap(int channel) const { return sourceMapHSMulti(channel); }
InvertSelectMap ChannelUpdateCntHSMulti::getInvertSelectMap() const { return counterPolarityMap(); }
// Handed out by reference, so the table must outlive the call; a map built locally could not be
// returned here.
const AnalogCounterInputMap& ChannelUpdateCntHSMulti::levelRegisters() const { return analogCounterInputsHSMulti(); }

}  // namespace param_update_cnt
