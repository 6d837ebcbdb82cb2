#include "board_commands_wiring.h"

#include <cstdint>

#include "AcqStartStop.h"
#include "BoardAdapters.h"
#include "ParamUpdate.h"
#include "korva_core/Seams.h"

namespace board_commands_test {

void wireBoardAccess() {
  korva_seams::boardAccess.refill([access = korva_dispatch::makeRecordBoardAccess()] { return access; });
}

void wireAcquisitionCommands() {
  namespace s = korva_seams;
  s::CmdStartAcq.refill(
      [](int board, uint32_t code, int32_t value) { return CmdStartAcq(board, static_cast<int>(code), value); });
  s::CmdStopAcq.refill([](int board, uint32_t, int32_t) { return CmdStopAcq(board); });
  s::CmdGetAcqState.refill(&CmdGetAcqState);
  using LockedHandler = int (*)(int, int, int, bool);
  using Handler = int (*)(int, int, int);
  const auto locked = [](LockedHandler handler) {
    return [handler](int board, uint32_t code, int32_t value, bool lockHeld) {
      return handler(board, static_cast<int>(code), value, lockHeld);
    };
  };
  const auto plain = [](Handler handler) {
    return [handler](int board, uint32_t code, int32_t value) { return handler(board, static_cast<int>(code), value); };
  };
  s::CmdUpdateParamAll.refill(locked(&CmdUpdateParamAll));
  s::CmdUpdateParamAcqAll.refill(locked(&CmdUpdateParamAcqAll));
  s::CmdUpdateParamChnAll.refill(locked(&CmdUpdateParamChnAll));
  s::CmdUpdateParamAcq.refill(locked(&CmdUpdateParamAcq));
  s::CmdUpdateParamAcqSampleRate.refill(locked(&CmdUpdateParamAcqSampleRate));
  s::CmdUpdateParamAcqBuffer.refill(locked(&CmdUpdateParamAcqBuffer));
  s::CmdUpdateParamMux.refill(plain(&CmdUpdateParamMux));
  s::CmdUpdateParamIntsig.refill(plain(&CmdUpdateParamIntsig));
  s::CmdUpdateParamCAN.refill(plain(&CmdUpdateParamCAN));
  s::CmdUpdateParamCANFD.refill(plain(&CmdUpdateParamCANFD));
  s::CmdUpdateParamTiming.refill(plain(&CmdUpdateParamTiming));
  s::CmdUpdateParamAcqSigRoute.refill(plain(&CmdUpdateParamAcqSigRoute));
  s::CmdUpdateParamFreqOutExtTrig.refill(
      [](int board, uint32_t code, int32_t) { return CmdUpdateParamFreqOutExtTrig(board, static_cast<int>(code)); });
}

}  // namespace board_commands_test
