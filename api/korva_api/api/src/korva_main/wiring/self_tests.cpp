// The AI self-measurements: the driver's self-test singleton steps make
// and release the executor, and the AI channel test items reach it.
#include "SelfTestAI.h"
#include "WiringUnits.h"
#include "korva_core/Seams.h"

namespace korva_driver::wiring {

void wireSelfTests() {
  korva_seams::createSelfTestAI.fill(&createSelfTestAISingleton);
  korva_seams::releaseSelfTestAI.fill(&releaseSelfTestAISingleton);
  korva_seams::selfTestAIExecutors.fill(&selfTestAIExecutors);
}

}  // namespace korva_driver::wiring
