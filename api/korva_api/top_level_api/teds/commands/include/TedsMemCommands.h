// The raw TEDS items of the AI channels: "TedsType" answers the 1-Wire ROM
// code of the channel's TEDS chip, "TedsMem<n>" reads or writes page n of
// its memory (pages counted over all regions in order) as hex text, two
// upper-case digits a byte (either case accepted). Their rows stand in the
// TEDS table that the router consults for every target kind; the handlers
// serve AI channels only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "PropertyTable.h"
#include "TEDSData.h"

namespace teds {
class IfTEDSHWAccess;
}

// The TEDS access of the board; empty for a board without one.
std::shared_ptr<teds::IfTEDSHWAccess> tedsAccessOf(int board);

// Adds the rows "TedsType" (whole name) and "TedsMem" (prefix).
void registerTedsMemProperties(PropertyTableBuilder& tables);

int GetTEDSTedsType_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item, std::string& answer);
// The type cannot be set: 200007.
int SetTEDSTedsType_Str(int board, int channel, const char* value);
int GetTEDSTedsMem_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item, std::string& answer);
int SetTEDSTedsMem_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item, const char* value);

// Reads the number of `item` by the sscanf format, both lower-cased: the
// sscanf count, 0 when an argument is null.
int scanItemNumber(const char* format, const char* item, int& number);
// The region holding page `page` (counted over all regions) and the page
// within it; a region index equal to the region count when there is none.
std::pair<unsigned, unsigned> findTEDSPage(const IfTEDSData& record, std::uint32_t page);
