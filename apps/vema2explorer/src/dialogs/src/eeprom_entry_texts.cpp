#include "dialogs/eeprom_entry_texts.h"

#include <algorithm>

namespace eeprom_entry {

namespace {

constexpr std::string_view kModelMarker = "Model:";
constexpr std::string_view kRevisionMarker = "Revision:";
constexpr std::size_t kDeviceNameColumn = 26;

}  // namespace

std::string formatModelEntry(const std::string& name, const std::string& model, const std::string& version) {
  return name + "    " + std::string(kModelMarker) + model + "          " + std::string(kRevisionMarker) + version;
}

std::string formatDeviceModelEntry(const std::string& displayName, const std::string& model) {
  std::string text = displayName;
  if (text.size() < kDeviceNameColumn) text.append(kDeviceNameColumn - text.size(), ' ');
  return text + std::string(kModelMarker) + model + "          " + std::string(kRevisionMarker) + "0";
}

ModelEntryTexts parseModelEntry(const std::string& text) {
  ModelEntryTexts parsed;
  parsed.name = text.substr(0, text.find(' '));
  if (const auto at = text.find(kModelMarker); at != std::string::npos) {
    const auto from = at + kModelMarker.size();
    parsed.model = text.substr(from, text.find(' ', from) - from);
  }
  if (const auto at = text.find(kRevisionMarker); at != std::string::npos)
    parsed.revision = text.substr(at + kRevisionMarker.size());
  return parsed;
}

const std::vector<ModelFilterRow>& modelFilterTable() {
  static const std::vector<ModelFilterRow> table{
      {{33554433, 33554434, 34541571, 34541588}, {"-LV"}},
      {{33554435, 33554436, 34609154}, {"-MULTI"}},
      {{33554437, 33554446}, {"KORVA-4312-dLV", "TOLVA-", "KORVA-4110-dLV"}},
      {{33554438, 33624084}, {"-ACC"}},
      {{33554441}, {"KORVA-43XX-POWER"}},
      {{33554443}, {"-TIMING-V3"}},
      {{33554444, 33554448}, {"HighSpeed-MULTI", "43XX-ACC"}},
      {{33554445}, {"Analog-OUT"}},
      {{33554447}, {"KORVA-43XX-SUB"}},
      {{33560578}, {"-UNI"}},
      {{33955846}, {"-CNT", "-DIO", "-UNI"}},
      {{34021382}, {"-CAN"}},
      {{34086914}, {"-8610-DIO"}},
      {{34152454}, {"-DIO", "-BASE", "-SYNC", "-TIMING", "-VGPS"}},
      {{34412546}, {"-dACC"}},
      {{34478082}, {"-dSTG"}},
      {{1073741824}, {"QUELTA"}},
      {{-2113929205}, {"CONTROLLER-V1"}},
      {{-2113929204}, {"CONTROLLER-V2"}},
  };
  return table;
}

bool modelFilterAdmits(std::int32_t word, const std::string& name) {
  for (const ModelFilterRow& row : modelFilterTable()) {
    if (std::find(row.words.begin(), row.words.end(), word) == row.words.end()) continue;
    return std::any_of(row.nameParts.begin(), row.nameParts.end(),
                       [&](std::string_view part) { return name.find(part) != std::string::npos; });
  }
  return true;
}

bool serialCharactersAccepted(std::string_view text) {
  return text.find_first_not_of("1234567890ABCDEF") == std::string_view::npos;
}

}  // namespace eeprom_entry
