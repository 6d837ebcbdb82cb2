// What the installed board listing says of a described board: its archetype
// and AI channel count (the register model's chip layout follows them) and
// the default EEPROM documents of its KEY, from which a board's EEPROM is
// made the first time it is seen.
#pragma once
#include <cstdint>
#include <pugixml.hpp>
#include <string>

#include "plat/devices.h"

namespace pcisim {

struct ListedBoard {
  std::int32_t archetype = 0;
  std::int32_t aiChannels = 0;
  // The KEY's BaseVersion where the board's entry gives none.
  std::uint32_t baseVersion = 0xFFFFFFFFu;
  std::string displayName;
  // The board's FPGA is the Avalon one: its ADC-enable updater is an Avalon
  // one, its FpgaType says so, or it is the CAN FD board. Such a board is
  // carried by an Avalon function (1172:0DE4 or 1172:0DE6).
  bool avalon = false;
};

// The Key2Name KEY of the board's BaseModel, ConModel and FeatureSet (a
// field the entry does not give matches any), and its Listing Board's
// "General/Variable/ChnCnt/AI" and FPGA kind. False with `error` when no KEY matches.
bool findListedBoard(const pugi::xml_document& listing, const plat::MachineBoard& board, ListedBoard& listed,
                     std::string& error);

// The default base document of the board (BaseEEPromDefault/BaseEEPROM of
// its BaseModel: the element of its base version, else the first of the
// highest version), its imports resolved from its Variable element and the
// listing's GlobalUsedListing as the library resolves a default, with the
// entry's feature set (when given) as its
// BoardInfo/SelfCal/FeatureSet, as a simulated board gets it; its
// self-calibration parts as a document of their own (the root's name and
// attributes, the root's SelfCal children, then BoardInfo with
// BoardInfo/SelfCal), as the library's write of a whole image keeps them
// in the second file; and the default connector document of its ConModel
// (empty text when the listing has none). False with `error` when the base
// default is missing.
bool defaultEepromDocuments(const pugi::xml_document& listing, const plat::MachineBoard& board,
                            std::uint32_t baseVersion, std::string& base, std::string& selfCal, std::string& connector,
                            std::string& error);

}  // namespace pcisim
