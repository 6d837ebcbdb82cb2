// The board listing entry of a board identification ("Key2Name/KEY" keyed
// by base model, connector model, feature set and base version) and the
// names it gives the board.
#pragma once
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>

struct Key2NameInfo {
  // An entry was selected and names a family and a type.
  bool found = false;
  // The board's own copy of the selected KEY element (null when none was
  // selected). The shared listing is never written: when the entry matched
  // only with the features reset, the copy's DisplayName carries the
  // "-UNKNOWN" suffix.
  std::shared_ptr<pugi::xml_document> key;
  std::string name;  // the display name
  std::string familyName;
  std::string type;
  std::string conVariant;  // may be empty
  std::string displayName;

  pugi::xml_node keyNode() const { return key ? key->document_element() : pugi::xml_node(); }
};

// Selects the board listing entry of an identification. Records "Unable to
// open BoardListing.XML", "Key2Name not matchable", "Invalid feature bits -
// reset features to 00000000", "No Family Name given within Node" and "No
// Type given within Node" in the developer log.
Key2NameInfo key2Name(std::uint32_t baseModel, std::uint32_t baseVersion, std::uint32_t conModel,
                      std::uint32_t featureSet);

// The first "Key2Name/KEY" below `node` with these attribute texts whose
// BaseVersion has the base version's bits 12..19; with the feature set
// "FFFFFFFF" (any case) the feature set is not part of the key. An empty
// node when there is none or the base version does not parse.
pugi::xml_node Key2NodeBoard(const pugi::xml_node& node, const std::string& conModel, const std::string& baseModel,
                             const std::string& baseVersion, const std::string& featureSet);
