// The AI self-measurements: the driver's self-test singleton steps make
// and release the executors, the self-calibration measurements joined, the
// AI channel test items reach them and the mode checks' result items read
// them.
#include "ModeChecksAI.h"
#include "SelfJustageAI.h"
#include "WiringUnits.h"
#include "korva_core/Seams.h"

namespace korva_driver::wiring {

void wireSelfTests() {
  korva_seams::createSelfTestAI.fill(&createSelfCalAISingleton);
  korva_seams::releaseSelfTestAI.fill(&releaseSelfCalAISingleton);
  korva_seams::selfTestAIExecutors.fill(&selfCalAIExecutors);
  korva_seams::GetSelfJustageResult.fill(&GetSelfJustageResult);
  korva_seams::GetModeCheckResult.fill(&GetModeCheckResult);
  korva_seams::GetCompletionVoltageMeasurementResult.fill(&GetCompletionVoltageMeasurementResult);
  korva_seams::GetLineResistaneMeasurementResult.fill(&GetLineResistaneMeasurementResult);
}

}  // namespace korva_driver::wiring
