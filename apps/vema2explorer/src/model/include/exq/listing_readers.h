// Readers of the listing texts the device library answers with: the board
// and enclosure listings, the EEPROM and peripheral defaults, the firmware
// files, the enclosure options and the versions of the system's parts.
// Numbers in them are read whole (number_text.h): a value that is no number
// of its kind is 0.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
}

namespace exq {

class VxEnclosureOptionMgr;

// The answer of a reader whose text is not well-formed XML.
inline constexpr std::int32_t kNotXml = 1000;
// The same code for a document without the section a builder needs.
inline constexpr std::int32_t kMissingSection = 1000;

// Three texts; base EEPROM entries hold (base model, name, base version),
// connector EEPROM entries (name, connector model, connector version).
struct EepromListingEntry {
  std::string first;
  std::string second;
  std::string third;
};

struct BoardKeyEntry {
  std::string displayName;
  std::string familyName;
  std::uint32_t baseModel = 0;
  std::uint32_t baseVersion = 0;
  std::uint32_t conModel = 0;
  std::uint32_t conVersion = 0;
  std::uint32_t featureSet = 0;
  // The KEY element, raw (no line breaks, no indentation).
  std::string keyText;
};

struct EnclosureKeyEntry {
  std::int32_t modelCode = 0;
  std::string name;
  std::string hint;
  // The listing entry, raw.
  std::string keyText;
};

struct PeripheralEntry {
  std::string displayName;
  std::string model;
};

struct SystemVersionEntry {
  std::string description;
  std::string fileName;
  std::string version;
  std::string comment;
};

// A new document holding the text; null when it does not parse (the empty
// text included).
std::shared_ptr<pugi::xml_document> parseXmlDocument(const std::string& text);

// The readers answer 0, or 1000 for a text that does not parse. Those that
// append leave their list untouched then; the two key-to-name readers
// replace theirs and leave it empty.
std::int32_t parseBaseEepromEntries(const std::string& text, std::vector<EepromListingEntry>& list);
std::int32_t parseConEepromEntries(const std::string& text, std::vector<EepromListingEntry>& list);
std::int32_t parseBoardKey2Name(const std::string& text, std::vector<BoardKeyEntry>& list);
// Leaves out the placeholders "Standard-Enclosure" and "VEMA2-Unknown".
std::int32_t parseEnclosureKey2Name(const std::string& text, std::vector<EnclosureKeyEntry>& list);
// Hands the parsed listing to the manager, which drops its old one; the
// manager is left as it was for a text that does not parse.
std::int32_t loadEnclosureListing(const std::string& text, const std::shared_ptr<VxEnclosureOptionMgr>& manager);
std::int32_t parsePeripheralEntries(const std::string& text, std::vector<PeripheralEntry>& list);
// Text between the entries is passed over (logged once per text).
std::int32_t parseSystemVersions(const std::string& text, std::vector<SystemVersionEntry>& list);
// Replaces the list with the texts of the File elements, only when the text
// parses.
std::int32_t parseFirmwareFileList(const std::string& text, std::vector<std::string>& list);

// Writes the given outputs (null ones are skipped) from the root element of
// a firmware information text: InstalledVersion, LatestVersion, FileName.
// Each is read from the root's attribute and, where the root has no
// attribute of that name, from the text of its child element of that name
// (the form the device library writes). A missing value is the empty text.
// 1000 for a text that does not parse, the outputs untouched; else 0.
std::int32_t parseFirmwareInfo(const std::string& text, std::string* installedVersion, std::string* latestVersion,
                               std::string* fileName);

// The number of enclosure slots a board model takes, from the NumSlots
// child of its key; 1 unless that holds a whole decimal number of 1 or more.
std::int32_t readSlotWidth(const std::string& keyText);

}  // namespace exq
