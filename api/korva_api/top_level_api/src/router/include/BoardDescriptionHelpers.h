// Helpers around a board's description documents: the serial numbers
// written into its EEPROM documents when the description is rebuilt, and
// two questions to the board listing. The serial numbers come from the
// board manager's simulation descriptions, the base model from the
// per-board records, the names from the board listing's entry of an
// identification.
#pragma once
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <utility>

// A board identification as the board listing keys it.
struct BoardIdentification {
  uint32_t baseModel = 0xFFFFFFFFu;
  uint32_t conModel = 0xFFFFFFFFu;
  uint32_t featureSet = 0xFFFFFFFFu;
  uint32_t fourth = 0xFFFFFFFFu;
};

// Write the board's base (connector) serial number as upper-case hex
// without leading zeros into "BoardInfo/SerialNumber" below `node`, when
// that element exists. A base number of 0 or 0x12345678, and a connector
// number of 0, mean none: nothing is written. Always 0. With a node they
// need the board manager: std::runtime_error without one,
// std::out_of_range for a board outside 0 .. 128.
int writeBaseSerialNumber(int32_t board, pugi::xml_node node);
int writeConSerialNumber(int32_t board, pugi::xml_node node);

// Whether the board listing allows a connector part for the board's base
// model: a "Key2Name/KEY" row of that base model whose "ConModel" is absent
// or not "FFFFFFFF". False while the board listing is not available.
bool lookupKey2NameByBaseModel(int32_t board);

// The listing's name (the display name) for the identification, whose
// fourth word is the base version; (false, "") without identification or
// match.
std::pair<bool, std::string> lookupBoardFamilyName(const BoardIdentification* identification);
