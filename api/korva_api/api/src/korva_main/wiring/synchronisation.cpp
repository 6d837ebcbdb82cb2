// Acquisition synchronisation properties: the reader of the board property
// document's "SyncSettings" element, the step makers of the property
// model's value readers and the sync-input and sync-output defaults of the
// board reset.
#include <exception>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "SyncInDefaults.h"
#include "SyncOutDefaults.h"
#include "SyncSettingsModel.h"
#include "WiringUnits.h"
#include "korva_core/Seams.h"

namespace korva_driver::wiring {

void wireSynchronisation() {
  namespace s = korva_seams;
  s::ProcessAcqSyncSettings.fill([](const pugi::xml_node& element, Prop::Board* model, uint32_t context) {
    return static_cast<int>(ProcessAcqSyncSettingsSection(element, model, context));
  });
  s::makeFloatSteps.fill([](const Prop::Property& property, float value, FloatSteps& steps) {
    steps = quantizeFloatByResolution(property, value);
    return 0;
  });
  s::makeScalarSteps.fill([](const Prop::Property& property, const RationalScalar& value, ScalarSteps& steps) {
    steps = quantizeScalarByResolution(property, value);
    return 0;
  });
  s::resetSyncInDefaults.fill([](int board) { return applySyncInDefaults(board); });
  s::resetSyncOutDefaults.fill(
      [](int board, int32_t usePersistedModes) { return applySyncOutDefaults(board, usePersistedModes); });
}

}  // namespace korva_driver::wiring
