// The firmware listing lookups the listing items and the update share.
// Private to the firmware unit.
#pragma once
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>

namespace firmware_listing {

inline constexpr int kLastBoardIndex = 128;
inline bool isBoardIndex(int board) { return board >= 0 && board <= kLastBoardIndex; }

// The document cache's firmware listing; null without one or without root.
std::shared_ptr<pugi::xml_document> firmwareListing();

// A leading hexadecimal number as "%X" reads it.
bool readHexRevision(const char* text, std::uint32_t& revision);

struct FirmwareListingEntry {
  std::string fileName;
  std::uint32_t latest = 0;
  pugi::xml_node type;
  pugi::xml_node history;
  double estimatedUpdateTime = 0;
};

// The listing entry and release of the board's target keyword ("base",
// "mcu"): 260009 without listing, -260005 without entry of the board's base
// model, -260006 without entry of version 0, and -260006 also when the
// requested revision is not listed. 0 with the chosen release (-260002
// when it names no file), or 0 without one when nothing newer is listed.
int findFirmwareListingEntry(const pugi::xml_document* listing, int board, const std::string& keyword,
                             std::uint32_t requestedRevision, bool useRequested, bool force,
                             FirmwareListingEntry& entry);

}  // namespace firmware_listing
