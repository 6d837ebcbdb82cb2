// The board commands' rows of the numeric command table.
#include "BoardCommandNumericRows.h"

#include "AcqStartStop.h"
#include "NumericTableBuilder.h"
#include "ParamUpdate.h"

namespace {

namespace kd = korva_dispatch;

// The stop and the frequency-output routing take no value.
int stopAcq(const kd::SetCall& a) { return CmdStopAcq(a.board); }
int updateFreqOutExtTrig(const kd::SetCall& a) {
  return CmdUpdateParamFreqOutExtTrig(a.board, static_cast<int>(a.code));
}

}  // namespace

void registerBoardCommandNumericRows(korva_dispatch::NumericTableBuilder& b) {
  b.set(0x0004, &kd::codeValue<&CmdStartAcq>);
  b.set(0x0005, &stopAcq);
  b.get(0x0032, &kd::getCode<&CmdGetAcqState>);

  // The update commands that run others through the switch hand on the
  // caller's lock state.
  b.set(0x0010, &kd::codeValueLocked<&CmdUpdateParamAll>);
  b.set(0x0011, &kd::codeValueLocked<&CmdUpdateParamAcqAll>);
  b.set(0x0012, &kd::codeValueLocked<&CmdUpdateParamChnAll>);
  b.set(0x0013, &kd::codeValueLocked<&CmdUpdateParamAcq>);
  b.set(0x0041, &kd::codeValueLocked<&CmdUpdateParamAcqSampleRate>);
  b.set(0x0042, &kd::codeValueLocked<&CmdUpdateParamAcqBuffer>);
  b.set(0x0014, &kd::codeValue<&CmdUpdateParamMux>);
  b.set(0x0015, &kd::codeValue<&CmdUpdateParamIntsig>);
  b.set(0x0016, &kd::codeValue<&CmdUpdateParamIntsig>);
  b.set(0x001E, &kd::codeValue<&CmdUpdateParamTiming>);
  b.set(0x0036, &updateFreqOutExtTrig);
  b.set(0x0037, &updateFreqOutExtTrig);
  b.set(0x0103, &kd::codeValue<&CmdUpdateParamAcqSigRoute>);
  // A failed CAN update is logged with its text.
  b.set(0x001B, &kd::codeValue<&CmdUpdateParamCAN>, kd::kLogsText);
  b.set(0x0023, &kd::codeValue<&CmdUpdateParamCANFD>, kd::kLogsText);
}
