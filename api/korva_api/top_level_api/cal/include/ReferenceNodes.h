// Property reference nodes: a property whose "ReferenceNode" attribute names
// an item selects, through the "Type" of its current allowed value, which
// of the item's elements governs a channel. Every miss is an empty property.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BoardProp.h"
#include "PropBoard.h"

// Whether the name, lower-cased, is one of the ';'-separated tokens of the
// list, lower-cased (empty tokens dropped, tokens not trimmed).
bool referenceListMatches(std::string_view name, std::string_view referenceList);

// The current value of the AI record member of that name; empty when the
// name is not one of the record's named members.
Prop::ValueVariant getAiChannelMember(const BOARD_AI_CHANNEL_PROP& record, std::string_view name);

// The first property of the map (in map order) whose reference list names
// the item; null when none. getReferenceNodeUnit gives its map name,
// findReferencingEntry both.
const Prop::PropertyMap::value_type* findReferencingEntry(const Prop::PropertyMap& map, std::string_view item);
const Prop::Property* getReferenceNodeType(const Prop::PropertyMap& map, std::string_view item);
std::string getReferenceNodeUnit(const Prop::PropertyMap& map, std::string_view item);

// The properties of one map that carry a "ReferenceNode" list, in map
// order, read once: for looking up many items against the same map (the
// defaults of a mode) without reading every property's attributes for each.
class ReferenceLists {
 public:
  explicit ReferenceLists(const Prop::PropertyMap& map);
  // The first entry whose list names the item, as findReferencingEntry
  // finds it; null when none.
  const Prop::PropertyMap::value_type* referencing(std::string_view item) const;

 private:
  struct Listing {
    const Prop::PropertyMap::value_type* entry;
    std::string list;
  };
  std::vector<Listing> listings_;
};

// The first property of the map, in name order, whose name begins with
// `prefix` (any case) and that `accept` takes; null when none. The
// properties are read in place, none is copied.
const Prop::Property* findFirstPrefixed(const Prop::PropertyMap& map, std::string_view prefix,
                                        const std::function<bool(const Prop::Property& property)>& accept);

Prop::Property resolveChannelPropertyNode(const Prop::Property& referencing, const Prop::ValueVariant& value,
                                          const Prop::PropertyMap& map, std::string_view item,
                                          std::optional<uint32_t> unitCode = std::nullopt);
Prop::Property resolveReferenceNode(const Prop::Property& referencing, uint32_t value, const Prop::PropertyMap& map,
                                    std::string_view item);
Prop::Property resolveModeByReference(const Prop::PropertyMap& map, const BOARD_AI_CHANNEL_PROP& record,
                                      std::string_view mode);
Prop::Property findChannelPropertyElement(const Prop::Board& board, int channel, uint32_t channelType,
                                          std::string_view item, const BOARD_AI_CHANNEL_PROP& record,
                                          std::string_view mode);
