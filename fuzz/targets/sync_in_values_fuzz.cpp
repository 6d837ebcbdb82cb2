// Fuzzes the sync-in validators with both of their outside inputs: the
// first line of an input is a value text as a host sends it, the rest a
// property document whose "SyncSettings" branch is read into a fresh model.
// For every mode the record is reset to the mode's defaults, then the text
// is offered to every setting in each value form, through what the setters
// call.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string>

#include "FuzzSyncBranch.h"
#include "PropBoard.h"
#include "SyncInDefaults.h"
#include "SyncSettingValidators.h"
#include "SyncSettings.h"
#include "SyncSettingsModel.h"

namespace {

using Record = BOARD_ACQUISITION_SYNC_IN_PROP;
using Reader = uint32_t (*)(Record&, const std::string&);
using Assigner = void (*)(const Prop::Property&, Record&, const std::string&);

void offer(const Prop::PropertyMap& settings, const std::string& text) {
  Record record;
  try {
    applySyncInModeDefaults(settings, record);
  } catch (const std::exception&) {
    // the appliers log a default they cannot read; nothing escapes here
  }
  const SyncSettingScope<Record, Reader, Assigner> scope{settings, record, &syncInSettingCode,
                                                         &assignReferencedSyncInSetting, getSyncInValueNames()};
  const SettingErrorCodes codes = SettingErrorCodes::numeric(293500);
  float number = 0.0f;
  if (!parseFloatText(text, number, 0.0f)) number = std::numeric_limits<float>::quiet_NaN();
  for (const auto& [key, setting] : settings) {
    const std::string name(key.view());
    try {
      uint32_t code = 0;
      validateCodeSetting(scope, name, getSyncInValueCode(text.c_str(), 0x20000), code, 0x20000, codes);
      float value = 0.0f;
      validateFloatSetting(scope, name, number, value, codes);
      // Engaged, as the mode's defaults leave a setting the mode defines;
      // the requests are made as the setters make them.
      std::optional<FloatSteps> steps = FloatSteps{};
      setWholeStepsSetting(scope, name, text, steps, 293500);
      std::optional<ScalarSteps> exact = ScalarSteps{};
      setExactStepsSetting(scope, name, text, exact, 293500);
    } catch (const std::exception&) {
      // a dependent default the document gives in a form that cannot be read
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Prop::Board board(0);
  const std::optional<fuzz_sync::SyncBranchInput> input = fuzz_sync::readSyncBranch(data, size, board);
  if (!input) return 0;
  for (const auto& [mode, entries] : input->syncIn->subProperties) offer(entries.subProperties, input->text);
  return 0;
}
