// The AI self-measurements: the driver's self-test singleton steps make
// and release the executors, the self-calibration measurements joined, and
// the AI channel test items reach them.
#include "SelfJustageAI.h"
#include "WiringUnits.h"
#include "korva_core/Seams.h"

namespace korva_driver::wiring {

void wireSelfTests() {
  korva_seams::createSelfTestAI.fill(&createSelfCalAISingleton);
  korva_seams::releaseSelfTestAI.fill(&releaseSelfCalAISingleton);
  korva_seams::selfTestAIExecutors.fill(&selfCalAIExecutors);
  korva_seams::GetSelfJustageResult.fill(&GetSelfJustageResult);
}

}  // namespace korva_driver::wiring
