// The listing merge: the description of exactly one board, assembled from
// its board listing entry (the general part, then the subtypes of its base
// version, connector variant and connector version), its identification,
// its peripheral devices, the resolved variables and the expanded blocks.
// The result is the board's merge result, the source from which its board
// property document is completed; a copy is saved for inspection as
// "Board<n>_MergeResult.XML" in the SystemXML folder.
//
// One process-wide mutex serialises every merge: at the start several
// boards are prepared at once on the worker pool, and a merge writes the
// board object of its board. A missing board manager (or, for a board with
// peripheral devices, a missing driver singleton) is a runtime error
// "Singleton not instantiated", thrown with the mutex released.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>

// The names a board is listed under: family name, type and connector
// variant (may be empty) of its listing KEY.
struct BoardNameParts {
  std::string sFamilyName;
  std::string sType;
  std::string sConnector;
};

// The merge result of a board 0..128, only read from then on: boards whose
// merges give the same result share one document, and a board that holds
// one gets that same document back. Empty when the index is out of range, the board has no
// listing entry (nor the "KORVA"/"UNKNOWN" entry of an unknown board), or
// the merge or the block expansion fails; every miss is logged.
std::shared_ptr<const pugi::xml_document> ProcessBoardListing_Merge(int nBoardNo);

// The board's built-in variable document (root `__API`), made during the
// merge once, when the board has none, and filled by the built-in variable
// builder with the board's variables taken from its listing KEY. A board
// that has one keeps it until its documents are released. Without the
// builder the document stays with its bare root: references to "__API" then
// find nothing, which the import resolver reports.
void initBuiltInVariables(int board, const pugi::xml_node& key);

// Boards whose merge brings the same content to the import resolution (the
// merged document, the listing's GlobalUsedListing, the board's built-in
// variables and channel configuration) are resolved once: the result is
// kept and copied for the next such board. How many results are kept, and
// dropping them all.
std::size_t resolvedMergeResultsKept();
void forgetResolvedMergeResults();

// The listing entry of a board and the nodes the merge starts from: the
// `General` node, and the `SubType` nodes of the base version (the greatest
// `BaseVersion` not above `bv`), of the connector variant (by `ConBv`; none
// when the board has no variant) and of the connector version (as for the
// base, by `ConVersion` and `cv`). A feature set other than 0xFFFFFFFF
// picks the subtypes of that `FeatureSet`, of "00000000" when it has none,
// or of its `Alias` when it has exactly one with an alias. Subtypes that
// are not found stay empty. False, after an error record, when the board
// listing, its "Listing" node, the `Board` or its `General` node is missing.
// The names are compared as texts: any content is safe.
bool BoardFromName(pugi::xml_node& general, pugi::xml_node& baseSubType, pugi::xml_node& conVariantSubType,
                   pugi::xml_node& conSubType, const BoardNameParts& boardNameParts, std::uint32_t bv, std::uint32_t cv,
                   std::uint32_t bm, std::uint32_t fs);
