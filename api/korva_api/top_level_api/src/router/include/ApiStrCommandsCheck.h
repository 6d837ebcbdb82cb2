// The target grammar: the two keyword trees (string commands and XML
// documents), the parser that turns a target into a Target and a SubTarget,
// the board, enclosure and channel checks it runs, and the resolution of an
// XML-document target to its document.
//
// A target is split at every "/". The first segment is a keyword with an
// optional decimal index (the digit run at its end); the remaining segments,
// joined by "/", form the rest keyword, again with an optional trailing
// index. Keywords compare without regard to ASCII case; a row keyword that
// ends in "*" matches every rest keyword that begins with it.
#pragma once
#include <cstdint>
#include <pugixml.hpp>
#include <span>
#include <string>
#include <string_view>

#include "TargetInfo.h"

// Second-level row.
// The keywords are views of literals, their lengths known without a scan:
// every string call matches its target against the rows.
struct TargetKeywordEntry {
  std::string_view keyword;
  bool hasIndex;
  int (*check)(int32_t first, int32_t second);  // optional
  int32_t fixedIndex;                           // nNo for a row without index
  int32_t kind;
};

// First-level row.
struct TargetRootEntry {
  std::string_view keyword;
  bool hasIndex;
  int (*check)(int32_t first);  // optional
  int32_t fixedIndex;
  std::span<const TargetKeywordEntry> subTable;
};

// The two trees.
std::span<const TargetRootEntry> stringCommandTargetTree();
std::span<const TargetRootEntry> xmlDocumentTargetTree();

// Parses `target` against `tree`. 100007 for a null target, Target or
// SubTarget, or an empty target; 100008 when no row accepts (or an index
// does not fit a 32-bit int); a check's code when a check fails. On any
// failure Target and SubTarget are left reset (kind 0 / 1, nNo 0, empty
// texts) and `rest` empty. `rest` (optional) receives the segments from the
// third on when the accepted second-level keyword ends in "*".
int parseTarget(const char* target, std::span<const TargetRootEntry> tree, TargetInfo* Target, TargetInfo* SubTarget,
                std::string* rest);
int parseStructTarget(const char* target, TargetInfo* Target, TargetInfo* SubTarget, std::string* rest);
int parseXmlTarget(const char* target, TargetInfo* Target, TargetInfo* SubTarget, std::string* rest);

// The board whose record the first segment of a target names ("BoardID<n>"
// in either tree); -1 for any other target and for null. Nothing is
// checked: the index may lie outside the records.
int32_t boardOfTarget(const char* target);

// From the board count and the per-board records: 256 without boards,
// 100030 outside 0 .. count-1, 100005 when the board is not marked present,
// else 0.
int checkBoardIndex(int32_t board);
// From the enclosure manager: 100023 without one or for an index not below
// its enclosure count.
int checkEnclosureIndex(int32_t enclosure);

// The first segment of a target as the table spells it: the first-level
// keyword, followed by the index in decimal when the row takes one
// ("boardid3", "boardidall").
std::string firstSegmentOf(const TargetInfo& Target);

// Sets `node` to the root element of the document that an XML-document
// target names: a document of the board object (base, connector and
// self-calibration EEPROM documents, property document, AI TEDS extension,
// the peripheral EEPROM data processors' documents) or the property
// document of an enclosure of the enclosure manager. `board` is the
// Target's number (an enclosure number for enclosure documents), `index`
// the SubTarget's. 100030 for a board outside 0 .. 128; 100008 for an
// absent EEPROM or peripheral document and for kinds that name no
// document; 100010 for an empty property, TEDS extension or enclosure
// document; 100023 for an enclosure the manager does not hold. The board
// documents need the board manager (std::runtime_error without one).
int resolveXmlTargetNode(pugi::xml_node& node, int32_t board, int32_t index, int32_t kind);
