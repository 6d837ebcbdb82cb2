// The parameter update engine: the channel update passes for the numeric
// switch and the update commands, the counter, board-counter and discrete
// passes with their strategies, the CAN termination updaters, and the AI
// and analog-output update commands with the acquisition control registers
// and the clock path. The trim update commands register their numeric rows
// (board_commands.cpp installs them).
#include <cstdint>

#include "IdLed.h"
#include "IfUpdateCan.h"
#include "KorvaBackends.h"
#include "ParamUpdateAcq.h"
#include "ParamUpdateChannelARef.h"
#include "ParamUpdateChannelAi.h"
#include "ParamUpdateChannelBdCnt.h"
#include "ParamUpdateChannelCan.h"
#include "ParamUpdateChannelCnt.h"
#include "ParamUpdateChannelDi.h"
#include "ParamUpdateChannelUart.h"
#include "ParamUpdateCntItf.h"
#include "ParamUpdateDi.h"
#include "WiringUnits.h"
#include "korva_core/Seams.h"
#include "paramupdateai.h"

namespace korva_driver::wiring {

// The counter, board-counter and discrete update passes, the counter
// strategies and threshold updaters by their description names, and the
// discrete output access of the board back ends.
void wireCounterAndDiscreteUpdates() {
  namespace s = korva_seams;
  param_update_cnt::registerChannelUpdateCnt();
  registerCntThresholdUpdaters();
  paramupdatedi::registerDiscretAccess();
  s::ParamUpdateChannelCNT.fill(&ParamUpdateChannelCNT);
  s::ParamUpdateChannelBdCNT.fill(&ParamUpdateChannelBdCNT);
  s::paramUpdateChannelDI.fill(&paramUpdateChannelDI);
  s::SetThresholdTriggerALLDAC.fill(&SetThresholdTriggerALLDAC);
}

// The channel update passes for the numeric switch and the update
// commands, the analog-reference calibration PWM, the identification LED
// of the service commands, the emptying of the AI updater's caches, and the
// CAN termination updaters of the board back ends.
void wireUpdateEngine() {
  namespace s = korva_seams;
  s::ParamUpdateChannelCAN.fill(&ParamUpdateChannelCAN);
  s::ParamUpdateChannelCANFD.fill(&ParamUpdateChannelCANFD);
  s::ParamUpdateChannelARef.fill(&ParamUpdateChannelARef);
  s::ParamUpdateChannelUART.fill(&ParamUpdateChannelUART);
  s::ARefSetCalPwm.fill(&ARefSetCalPwm);
  s::UpdateIDLed.fill(&idled_board::UpdateIDLed);
  // The board reset lets the AI updater write every channel again: the
  // reset cleared what its caches say the hardware holds.
  s::clearPendingChannelUpdates.fill(&paramupdateai::resetChannelUpdater);
  backendFactories().updateCan = &param_update_can::createUpdateCan;
}

// The AI-side back ends (AI channel updater, analog-output views, ADC and
// stream-data enable); the families' AI channel updaters follow.
void wireUpdateAiBackends() { paramupdateai::registerUpdateAiBackends(); }

// The AI update command, the analog-output update commands, the
// acquisition control registers and the clock path.
void wireUpdateEngineAi() {
  namespace s = korva_seams;
  s::ParamUpdateChannelAI.fill(&ParamUpdateChannelAI);
  s::ParamUpdateAOPattern.fill(&ParamUpdateAOPattern);
  s::ParamUpdateAOConstValue.fill(&ParamUpdateAOConstValue);
  s::ParamUpdateAcqExtFilter.fill(&ParamUpdateAcqFilterExt);
  s::updateClockPath.fill(&updateClockPath);
  s::ParamUpdateAcqAdcCon.fill(&ParamUpdateAcqAdcCon);
}

}  // namespace korva_driver::wiring
