// The per-board property model: channel, mode and section lookups.
#include "PropBoard.h"

#include "ApiLog.h"
#include "ValueUnit.h"

namespace Prop {

// Pointers handed out earlier by the find methods lead into these containers and must not be used
// after this call.
void Board::clear() {
  channels.clear();
  sections.clear();
  roles.clear();
}

// Returns the index on success and -1 for a negative index, one above the limit, or a type and
// index already present. In the last case the existing channel keeps its content. The same index
// may be added once for each type.
int Board::addChannel(int index, uint32_t type) {
  if (index < 0) return -1;
  // The key keeps 16 bits of the index: a larger index would alias a
  // smaller channel of the same type.
  if (index > kMaxChannelIndex) {
    KORVA_LOG(LogOnError, "Channel index {} of type {} does not fit a channel key: channel not added", index, type);
    return -1;
  }
  return channels.try_emplace(channelKey(type, index)).second ? index : -1;
}

// The channel must have been added before. Success is 0 here, not the index as in addChannel; an
// unknown channel or a mode name already taken gives -1, and the existing mode stays as it was.
int Board::addMode(int index, uint32_t type, std::string_view modeName) {
  ChannelElement* channel = findChannelElement(index, type);
  if (channel == nullptr) return -1;
  return channel->modes.try_emplace(std::string(modeName)).second ? 0 : -1;
}

const ChannelElement* Board::findChannelElement(int index, uint32_t type) const {
  // The same limits as in addChannel: without them an index too large for the key's 16 bits would
  // find another channel instead of none.
  if (index < 0 || index > kMaxChannelIndex) return nullptr;
  const auto it = channels.find(channelKey(type, index));
  return it == channels.end() ? nullptr : &it->second;
}

ChannelElement* Board::findChannelElement(int index, uint32_t type) {
  // The cast to const Board selects the const overload; without it this function would call
  // itself. Removing const from the result is sound because this Board is not const.
  return const_cast<ChannelElement*>(static_cast<const Board*>(this)->findChannelElement(index, type));
}

// Null means that the channel is unknown; a channel without properties gives a pointer to an empty
// map.
const PropertyMap* Board::findChannelPropertyMap(int index, uint32_t type) const {
  const ChannelElement* channel = findChannelElement(index, type);
  return channel != nullptr ? &channel->properties : nullptr;
}

const Property* Board::findChannelProperty(int index, uint32_t type, std::string_view name) const {
  return findOrNull(findChannelPropertyMap(index, type), name);
}

const NamedElements* Board::findMode(int index, uint32_t type, std::string_view modeName) const {
  const ChannelElement* channel = findChannelElement(index, type);
  if (channel == nullptr) return nullptr;
  const auto it = channel->modes.find(modeName);
  return it == channel->modes.end() ? nullptr : &it->second;
}

// The const search with write access to its result, so both overloads find the same mode.
NamedElements* Board::findMode(int index, uint32_t type, std::string_view modeName) {
  return const_cast<NamedElements*>(static_cast<const Board*>(this)->findMode(index, type, modeName));
}

const PropertyMap* Board::findModePropertyMap(int index, uint32_t type, std::string_view modeName) const {
  const NamedElements* mode = findMode(index, type, modeName);
  return mode != nullptr ? &mode->properties : nullptr;
}

// The result holds copies, so changes to it don't reach the board. An unknown channel or mode
// gives an empty map, just as a prefix without matches does.
PropertyMap Board::collectModeProperties(int index, uint32_t type, std::string_view modeName,
                                         std::string_view prefix) const {
  const PropertyMap* map = findModePropertyMap(index, type, modeName);
  return map != nullptr ? map->collectPrefixed(prefix) : PropertyMap();
}

const Property* Board::findModeProperty(int index, uint32_t type, std::string_view modeName,
                                        std::string_view name) const {
  return findOrNull(findModePropertyMap(index, type, modeName), name);
}

// Null means that the property was not found; a property without allowed values gives a pointer to
// an empty list. The pointer leads into the board.
const IDElementVec* Board::findModePropertyValues(int index, uint32_t type, std::string_view modeName,
                                                  std::string_view name) const {
  const Property* p = findModeProperty(index, type, modeName, name);
  return p != nullptr ? &p->values : nullptr;
}

const SettingMap* Board::findModePropertySettings(int index, uint32_t type, std::string_view modeName,
                                                  std::string_view name) const {
  const Property* p = findModeProperty(index, type, modeName, name);
  return p != nullptr ? &p->settings : nullptr;
}

const ValueVariant* Board::findModePropertyAttribute(int index, uint32_t type, std::string_view modeName,
                                                     std::string_view name, std::string_view attributeName) const {
  return findAttributeOf(findModeProperty(index, type, modeName, name), attributeName);
}

// Picks the variant of a property whose unit is of the same kind as unitCode; the units themselves
// may differ. When several fit, the first in the name order of the collected map wins.
Property Board::resolveProperty(int index, uint32_t type, std::string_view modeName, std::string_view baseName,
                                uint32_t unitCode) const {
  // The space ends the base name: for "Range", "Range A" qualifies, while "RangeMode A" and a
  // plain "Range" do not.
  const std::string prefix = std::string(baseName) + " ";
  // The collected map is a temporary that lives until the loop ends, which is why the match is
  // returned by value and not by pointer or reference.
  for (const auto& [name, candidate] : collectModeProperties(index, type, modeName, prefix)) {
    const ValueVariant* unit = candidate.findAttribute("Unit");
    if (unit == nullptr) continue;
    // The text made by toString lasts until the whole condition is evaluated, so the pointer from
    // c_str stays valid during the call.
    if (unitKindOf(unitFromCName(unit->toString().c_str())) == unitKindOf(unitCode)) return candidate;
  }
  // No match gives a copy of the empty property, so the caller has no null to test for.
  return Property::empty();
}

const NamedElements* Board::findSection(std::string_view section) const {
  const auto it = sections.find(section);
  return it == sections.end() ? nullptr : &it->second;
}

const Property* Board::findSectionProperty(std::string_view section, std::string_view name) const {
  return findProperty(findSection(section), name);
}

const IDElementVec* Board::findSectionPropertyValues(std::string_view section, std::string_view name) const {
  const Property* p = findSectionProperty(section, name);
  return p != nullptr ? &p->values : nullptr;
}

const ValueVariant* Board::findSectionPropertyAttribute(std::string_view section, std::string_view name,
                                                        std::string_view attributeName) const {
  return findAttributeOf(findSectionProperty(section, name), attributeName);
}

// Goes one level down: the sub-property is looked up by exact name, case included, in the
// property's own map. Null doesn't tell which of the three names was missing.
const Property* Board::findSectionSubProperty(std::string_view section, std::string_view name,
                                              std::string_view subName) const {
  const Property* p = findSectionProperty(section, name);
  return p != nullptr ? p->subProperties.find(subName) : nullptr;
}

// As with the other value lookups, null stands for a failed search and an empty list for a
// sub-property that has no allowed values.
const IDElementVec* Board::findSectionSubPropertyValues(std::string_view section, std::string_view name,
                                                        std::string_view subName) const {
  const Property* p = findSectionSubProperty(section, name, subName);
  return p != nullptr ? &p->values : nullptr;
}

const ValueVariant* Board::findSectionSubPropertyAttribute(std::string_view section, std::string_view name,
                                                           std::string_view subName,
                                                           std::string_view attributeName) const {
  return findAttributeOf(findSectionSubProperty(section, name, subName), attributeName);
}

}  // namespace Prop
