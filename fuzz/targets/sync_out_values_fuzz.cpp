// Fuzzes the sync-out validators with both of their outside inputs: the
// first line of an input is a value text as a host sends it, the rest a
// property document whose "SyncSettings" branch is read into a fresh model.
// For every connector mode below every sync-in mode the connector's record
// is reset to the mode's defaults, then the text is offered to every
// setting in each value form the setters make of it.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>

#include "FuzzSyncBranch.h"
#include "PropBoard.h"
#include "SyncOutDefaults.h"
#include "SyncSettingValidators.h"
#include "SyncSettings.h"
#include "SyncSettingsModel.h"

namespace {

using Record = BOARD_ACQUISITION_SYNC_OUT_PROP;
using Reader = uint32_t (*)(Record&, const std::string&);
using Assigner = void (*)(const Prop::Property&, Record&, const std::string&);

void offer(const Prop::PropertyMap& settings, const std::string& text) {
  Record record;
  applySyncOutModeDefaults(nullptr, settings, record);
  const SyncSettingScope<Record, Reader, Assigner> scope{settings, record, &syncOutSettingCode,
                                                         &assignReferencedSyncOutSetting, getSyncOutValueNames()};
  float number = 0.0f;
  if (!parseFloatText(text, number, 0.0f)) number = std::numeric_limits<float>::quiet_NaN();
  for (const auto& [key, setting] : settings) {
    const std::string name(key.view());
    try {
      for (const uint32_t kind : {0x30000u, 0x40000u, 0xD0000u, 0x100000u}) {
        uint32_t code = 0;
        validateCodeSetting(scope, name, getSyncOutValueCode(text.c_str(), kind), code, kind,
                            SettingErrorCodes::coded(311500));
      }
      float value = 0.0f;
      validateFloatSetting(scope, name, number, value, SettingErrorCodes::numeric(312100));
      // Engaged, as the mode's defaults leave a setting the mode defines.
      std::optional<FloatSteps> steps = FloatSteps{};
      setWholeStepsSetting(scope, name, text, steps, 312500);
      std::optional<ScalarSteps> exact = ScalarSteps{};
      setExactStepsSetting(scope, name, text, exact, 312400);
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
  for (const auto& [inMode, inEntries] : input->syncIn->subProperties) {
    const Prop::Property* syncOut = inEntries.subProperties.find("SyncOut");
    if (syncOut == nullptr) continue;
    for (const auto& [connector, modes] : syncOut->subProperties)
      for (const auto& [outMode, entries] : modes.subProperties) offer(entries.subProperties, input->text);
  }
  return 0;
}
