// Helpers around a board's description documents: the serial numbers
// written into its EEPROM documents when the description is rebuilt, and
// two questions to the board listing.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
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

// What the helpers read from the board manager and the listing documents;
// the library installs it once (tests install doubles).
class BoardDescriptionSource {
 public:
  virtual ~BoardDescriptionSource() = default;
  // The base and connector serial numbers of the board's simulation entry;
  // none for an index beyond the list.
  virtual std::optional<std::pair<uint32_t, uint32_t>> simulationSerialNumbers(int32_t board) = 0;
  // The board's base model word.
  virtual uint32_t baseModel(int32_t board) = 0;
  // The root element of the board listing document; empty without one.
  virtual pugi::xml_node boardListingRoot() = 0;
  // The board family name that the listing gives for the identification,
  // none without a match.
  virtual std::optional<std::string> key2NameFamily(const BoardIdentification& identification) = 0;
};
void installBoardDescriptionSource(std::shared_ptr<BoardDescriptionSource> source);

// Write the board's base (connector) serial number as upper-case hex
// without leading zeros into "BoardInfo/SerialNumber" below `node`, when
// that element exists. A base number of 0 or 0x12345678, and a connector
// number of 0, mean none: nothing is written. Always 0.
int writeBaseSerialNumber(int32_t board, pugi::xml_node node);
int writeConSerialNumber(int32_t board, pugi::xml_node node);

// Whether the board listing allows a connector part for the board's base
// model: a "Key2Name/KEY" row of that base model whose "ConModel" is absent
// or not "FFFFFFFF".
bool lookupKey2NameByBaseModel(int32_t board);

// The listing's family name for the identification; (false, "") without
// identification or match.
std::pair<bool, std::string> lookupBoardFamilyName(const BoardIdentification* identification);
