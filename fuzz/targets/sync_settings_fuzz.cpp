// Fuzzes the readers of the synchronisation branch of the board property
// document: one input is a document whose "SyncSettings" elements (at any
// depth) are read into a fresh property model, each a second time into the
// same model; then every setting of every sync-in and sync-out mode is
// walked through the lookups and the step makers, so a value the readers
// stored badly is touched.
#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <sstream>
#include <string>

#include "PropBoard.h"
#include "SyncSettingsModel.h"

namespace {

void touchSetting(const Prop::Property& setting) {
  const FloatSteps floatSteps = quantizeFloatByResolution(setting, 1.25f);
  const ScalarSteps scalarSteps = quantizeScalarByResolution(setting, Scalar(5, 4, makeUnitCode(1, 0)));
  std::ostringstream out;
  setting.dump(out, 0);
  out << floatSteps.count << scalarSteps.count;
}

void walkSyncOut(const Prop::Property& syncOut) {
  for (const auto& [connector, modes] : syncOut.subProperties) {
    for (const auto& [mode, settings] : modes.subProperties) {
      for (const auto& [key, setting] : settings.subProperties) {
        const Prop::Property* found =
            findSyncOutSetting(syncOut, std::string(connector), std::string(mode), std::string(key));
        if (found != nullptr) touchSetting(*found);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pugi::xml_document document;
  if (!document.load_buffer(data, size)) return 0;
  Prop::Board board(0);
  for (const pugi::xpath_node& found : document.select_nodes("//SyncSettings")) {
    ProcessAcqSyncSettingsSection(found.node(), &board, 0);
    ProcessAcqSyncSettingsSection(found.node(), &board, 0);
  }
  const Prop::Property* settings = board.findAcqProperty("SyncSettings");
  if (settings == nullptr) return 0;
  const Prop::Property* syncIn = Prop::findOrNull(&settings->subProperties, "SyncIn");
  if (syncIn == nullptr) return 0;
  for (const auto& [mode, entries] : syncIn->subProperties) {
    for (const auto& [key, setting] : entries.subProperties) {
      if (key == std::string_view("SyncOut"))
        walkSyncOut(setting);
      else
        touchSetting(setting);
    }
    for (const char* connector : {"BNC", "AUX", "RJ45"}) findSyncOutConnectorProperty(entries.subProperties, connector);
  }
  return 0;
}
