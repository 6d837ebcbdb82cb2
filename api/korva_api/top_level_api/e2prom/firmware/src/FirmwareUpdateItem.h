// The firmware update item and the XML edits of a release. Private to the
// firmware unit.
#pragma once
#include <pugixml.hpp>
#include <string>

#include "FirmwareUpdate.h"
#include "TargetInfo.h"

// The "Replace" children of a listing release, in order, on the board's
// documents: "__API_XML" + path + "/" + item. An item beginning with "@"
// goes to the XML property setter of "BoardId<n>/<path>"; any other
// replaces the element at item below the path (its first segment names the
// base or connector document by the keyword, the rest is the place below
// the root element) by a copy of the Replace element under the old name.
// The last edit's result (0 without edits); 256 for a board index outside
// 0..128; per edit 100010 without target or when the edit fails, 100008
// for another target or without document, 100007 without "/" or for a path
// above 255, an item above 63 or an element name above 127 characters.
int applyFirmwareReplaceEntries(int board, const std::string& keyword, const pugi::xml_node& history);

// "FWUpdate" below "BoardId<n>/Base", "Con" and "mcu": "" the listed
// release to install (if any), "force" the newest listed release, a listed
// file name, an absolute path, a bare file name from the library's folder,
// or a hexadecimal revision of the listing.
int SetFWUpdate_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item, const char* value);
