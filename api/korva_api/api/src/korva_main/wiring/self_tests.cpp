// The AI self-measurements: the driver's self-test singleton steps make
// and release the executors, the AI channel test items reach them and the
// mode checks' result items read them.
#include "ModeChecksAI.h"
#include "SelfTestAI.h"
#include "WiringUnits.h"
#include "korva_core/Seams.h"

namespace korva_driver::wiring {

void wireSelfTests() {
  korva_seams::createSelfTestAI.fill(&createSelfTestAISingleton);
  korva_seams::releaseSelfTestAI.fill(&releaseSelfTestAISingleton);
  korva_seams::selfTestAIExecutors.fill(&selfTestAIExecutors);
  korva_seams::GetModeCheckResult.fill(&GetModeCheckResult);
  korva_seams::GetCompletionVoltageMeasurementResult.fill(&GetCompletionVoltageMeasurementResult);
  korva_seams::GetLineResistaneMeasurementResult.fill(&GetLineResistaneMeasurementResult);
}

}  // namespace korva_driver::wiring
