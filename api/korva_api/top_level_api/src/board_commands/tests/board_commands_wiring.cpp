#include "board_commands_wiring.h"

#include <cstdint>

#include "AcqStartStop.h"
#include "BoardAdapters.h"
#include "ParamUpdate.h"
#include "korva_core/Seams.h"

namespace board_commands_test {

void wireBoardAccess() {
  korva_seams::boardAccess.fill([access = korva_dispatch::makeRecordBoardAccess()] { return access; });
}

void wireAcquisitionCommands() {
  namespace s = korva_seams;
  s::CmdStartAcq.fill(
      [](int board, uint32_t code, int32_t value) { return CmdStartAcq(board, static_cast<int>(code), value); });
  s::CmdStopAcq.fill([](int board, uint32_t, int32_t) { return CmdStopAcq(board); });
  s::CmdGetAcqState.fill(&CmdGetAcqState);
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
  s::CmdUpdateParamAll.fill(locked(&CmdUpdateParamAll));
  s::CmdUpdateParamAcqAll.fill(locked(&CmdUpdateParamAcqAll));
  s::CmdUpdateParamChnAll.fill(locked(&CmdUpdateParamChnAll));
  s::CmdUpdateParamAcq.fill(locked(&CmdUpdateParamAcq));
  s::CmdUpdateParamAcqSampleRate.fill(locked(&CmdUpdateParamAcqSampleRate));
  s::CmdUpdateParamAcqBuffer.fill(locked(&CmdUpdateParamAcqBuffer));
  s::CmdUpdateParamMux.fill(plain(&CmdUpdateParamMux));
  s::CmdUpdateParamIntsig.fill(plain(&CmdUpdateParamIntsig));
  s::CmdUpdateParamCAN.fill(plain(&CmdUpdateParamCAN));
  s::CmdUpdateParamCANFD.fill(plain(&CmdUpdateParamCANFD));
  s::CmdUpdateParamTiming.fill(plain(&CmdUpdateParamTiming));
  s::CmdUpdateParamAcqSigRoute.fill(plain(&CmdUpdateParamAcqSigRoute));
  s::CmdUpdateParamFreqOutExtTrig.fill(
      [](int board, uint32_t code, int32_t) { return CmdUpdateParamFreqOutExtTrig(board, static_cast<int>(code)); });
}

}  // namespace board_commands_test
