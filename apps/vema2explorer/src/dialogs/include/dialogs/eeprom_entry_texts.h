// The texts of the EEPROM entry dialogs' model lists: how an entry is shown,
// how a shown text is read back, and which base EEPROM entries a board may
// take by its identification word. Free of Qt, so that the fuzz target and
// the tests reach it alone.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eeprom_entry {

struct ModelEntryTexts {
  std::string name;
  std::string model;
  std::string revision;
};

// "<name>    Model:<model>          Revision:<version>".
std::string formatModelEntry(const std::string& name, const std::string& model, const std::string& version);
// The device list's entry: the display name padded with blanks to 26
// characters (a longer one is not padded), then the model and revision 0.
std::string formatDeviceModelEntry(const std::string& displayName, const std::string& model);
// Name up to the first blank, model after the first "Model:" up to the next
// blank, revision after the first "Revision:"; a part whose marker is
// missing is empty.
ModelEntryTexts parseModelEntry(const std::string& text);

// One row of the base EEPROM model filter: the identification words it
// covers and the name parts of which an admitted name contains one.
struct ModelFilterRow {
  std::vector<std::int32_t> words;
  std::vector<std::string_view> nameParts;
};
const std::vector<ModelFilterRow>& modelFilterTable();
// Case-sensitive; a word the table does not list admits every name.
bool modelFilterAdmits(std::int32_t word, const std::string& name);

// The serial number field's rule: upper-case hexadecimal digits only, at
// most kSerialLength of them.
inline constexpr std::size_t kSerialLength = 8;
bool serialCharactersAccepted(std::string_view text);

}  // namespace eeprom_entry
