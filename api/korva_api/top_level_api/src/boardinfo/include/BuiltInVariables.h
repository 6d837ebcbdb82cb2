// The built-in board variables: the read-only "__API" document that each
// board object builds once during the board-description merge, so that
// board descriptions can import what the library knows about the board at
// run time (names, firmware revisions, place in the enclosure and on the
// PCI bus, EEPROM states, AO waveform limits, CAN FD clocks and
// transceivers).
#pragma once
#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <string>

// Appends "Board" (attribute "board_id") with its 29 value elements under
// `parent` and returns it. A closed board is opened for the build and
// closed again, also when a row throws. Throws "Singleton not
// instantiated" without board or enclosure manager.
pugi::xml_node AppendBuiltInBoardVariables(pugi::xml_node parent, int board, const pugi::xml_node& key);

namespace builtin_variables {

// The EEPROM header check by the document's source kind (0 "UNKNOWN",
// 1 "SafeDefault", 2 "Default", 3 "Simulation", 4 "E2PROM") and serial.
std::string headerStatus(std::int32_t source, const std::string& serial);
// "NA" for a capacity of 0, else used x 100 / capacity and " %".
std::string usageText(std::uint64_t used, std::uint64_t capacity);
// "BoardPXISlotNo": "-1" for a KBT_CTRL, "0" for KBT_CTRL_V2(A), else the
// slot plus the enclosure's offset (none for an unknown chassis, -1); a
// negative sum gives the offset plus 1000.
std::string slotNumber(int archetype, std::int32_t slot, std::int32_t chassis, std::int32_t slotOffset);
// "BoardInternalSegmentNo": the segment of a chassis controller (-1 when
// negative), "-1" for every other archetype.
std::string segmentNumber(int archetype, std::int32_t segment);

}  // namespace builtin_variables
