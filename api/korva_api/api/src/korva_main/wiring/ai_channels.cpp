// The AI channel properties: a new acquisition sample rate has every AI
// channel recompute its effective delay compensation, and the older
// numeric reference commands set the analog reference's items; the
// simulator asks which channels read its constant signal.
#include "ARefItems.h"
#include "AiChannelAccess.h"
#include "WiringUnits.h"
#include "korva_core/Seams.h"

namespace korva_driver::wiring {

void wireAiChannelItems() {
  korva_seams::updateEffectiveDelayCompensation.fill(&refreshEffectiveDelayCompensation);
  korva_seams::SetARef0Mode.fill(&SetARef0Mode);
  korva_seams::SetARef0Val.fill(&SetARef0Val);
  korva_seams::simAiConstantSignal.fill(&aiInputSelectsConstantSignal);
}

}  // namespace korva_driver::wiring
