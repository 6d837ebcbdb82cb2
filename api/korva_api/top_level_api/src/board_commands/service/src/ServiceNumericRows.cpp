// The service commands' rows of the numeric command table.
#include "ServiceNumericRows.h"

#include "NumericTableBuilder.h"
#include "ServiceCommands.h"

namespace {

namespace kd = korva_dispatch;

// The switch clears without force.
int clearDiscretState(const kd::SetCall& a) {
  return CmdDiscretStateClear(a.board, static_cast<int>(a.code), a.value, false);
}

}  // namespace

void registerServiceNumericRows(korva_dispatch::NumericTableBuilder& b) {
  // The polling command's answer ends the call as it is.
  b.set(0x001C, &kd::value<&CmdSetAsyncPollingTime>, kd::kReturnedAsIs);
  b.set(0x001F, &kd::codeValue<&CmdSetTimingState>);
  b.get(0x001F, &kd::getCode<&CmdGetTimingState>);
  b.get(0x0034, &kd::getCode<&CmdGetTimingTime>);
  b.get(0x0038, &kd::getBoard<&CmdGetBusFaultAll>);

  b.set(0x0050, &kd::codeValue<&CmdDiscretStateSet>);
  b.set(0x0051, &clearDiscretState);
  b.set(0x0060, &kd::codeValue<&CmdDiscretGroup32Set>);
  b.set(0x0061, &kd::codeValue<&CmdDiscretGroup32Set>);

  b.set(0x0070, &kd::codeValue<&CmdIDLEDBoard_On>);
  b.set(0x0071, &kd::codeValue<&CmdIDLEDBoard_Off>);
  b.set(0x0350, &kd::codeValue<&CmdWritePeripheralEEPROM>);
  b.set(0x0409, &kd::value<&CmdSetFwWriteProtect>);
  b.get(0x0409, &kd::getBoard<&CmdGetFwWriteProtect>);
}
