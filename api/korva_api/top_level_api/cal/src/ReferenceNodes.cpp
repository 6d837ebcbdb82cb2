// Resolution of the "ReferenceNode" links between channel properties.
#include "ReferenceNodes.h"

#include <cctype>
#include <functional>
#include <utility>

#include "AiMemberRegistry.h"

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The record fields that properties name but the AI member registry does
// not reach; every other name goes through the registry.
struct AiMemberRow {
  const char* name;
  std::function<Prop::ValueVariant(const BOARD_AI_CHANNEL_PROP&)> read;
};

const std::vector<AiMemberRow>& unregisteredAiMembers() {
  static const std::vector<AiMemberRow> rows = {
      {"Used", [](const BOARD_AI_CHANNEL_PROP& r) { return Prop::ValueVariant(r.Used); }},
      {"Mode", [](const BOARD_AI_CHANNEL_PROP& r) { return Prop::ValueVariant(r.Mode); }},
      {"LinearisationTable", [](const BOARD_AI_CHANNEL_PROP& r) { return Prop::ValueVariant(r.LinearisationTable); }},
      {"InputOffset", [](const BOARD_AI_CHANNEL_PROP& r) { return Prop::ValueVariant(r.InputOffset); }},
      {"SensorRes0", [](const BOARD_AI_CHANNEL_PROP& r) { return Prop::ValueVariant(r.SensorRes0); }},
  };
  return rows;
}

bool hasReferenceTo(const Prop::Property& property, std::string_view item) {
  const Prop::ValueVariant* list = property.findAttribute("ReferenceNode");
  return list && referenceListMatches(item, list->toString());
}

}  // namespace

bool referenceListMatches(std::string_view name, std::string_view referenceList) {
  std::size_t start = 0;
  while (start <= referenceList.size()) {
    const std::size_t end = referenceList.find(';', start);
    const std::string_view token =
        referenceList.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!token.empty() && sameIgnoringCase(token, name)) return true;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return false;
}

Prop::ValueVariant getAiChannelMember(const BOARD_AI_CHANNEL_PROP& record, std::string_view name) {
  for (const AiMemberRow& row : unregisteredAiMembers()) {
    if (name == row.name) return row.read(record);
  }
  return getAiMemberValue(record, name);
}

const Prop::PropertyMap::value_type* findReferencingEntry(const Prop::PropertyMap& map, std::string_view item) {
  for (const auto& entry : map) {
    if (hasReferenceTo(entry.second, item)) return &entry;
  }
  return nullptr;
}

const Prop::Property* getReferenceNodeType(const Prop::PropertyMap& map, std::string_view item) {
  const auto* entry = findReferencingEntry(map, item);
  return entry ? &entry->second : nullptr;
}

std::string getReferenceNodeUnit(const Prop::PropertyMap& map, std::string_view item) {
  const auto* entry = findReferencingEntry(map, item);
  return entry ? std::string(entry->first.view()) : std::string();
}

const Prop::Property* findFirstPrefixed(const Prop::PropertyMap& map, std::string_view prefix,
                                        const std::function<bool(const Prop::Property& property)>& accept) {
  for (const auto& [name, property] : map) {
    const std::string_view text = name.view();
    if (text.size() >= prefix.size() && sameIgnoringCase(text.substr(0, prefix.size()), prefix) && accept(property))
      return &property;
  }
  return nullptr;
}

ReferenceLists::ReferenceLists(const Prop::PropertyMap& map) {
  for (const auto& entry : map) {
    if (const Prop::ValueVariant* list = entry.second.findAttribute("ReferenceNode"))
      listings_.push_back(Listing{&entry, list->toString()});
  }
}

const Prop::PropertyMap::value_type* ReferenceLists::referencing(std::string_view item) const {
  for (const Listing& listing : listings_) {
    if (referenceListMatches(item, listing.list)) return listing.entry;
  }
  return nullptr;
}

Prop::Property resolveChannelPropertyNode(const Prop::Property& referencing, const Prop::ValueVariant& value,
                                          const Prop::PropertyMap& map, std::string_view item,
                                          std::optional<uint32_t> unitCode) {
  // The candidates are the item's properties in name order, read in place.
  const auto chosen = [](const Prop::Property* candidate) { return candidate ? *candidate : Prop::Property(); };
  if (!hasReferenceTo(referencing, item))
    return chosen(findFirstPrefixed(map, item, [](const Prop::Property&) { return true; }));
  const auto selected = Prop::find(referencing.values, value);
  if (selected == referencing.values.end()) return {};
  const Prop::ValueVariant* type = selected->attributes.find("Type");
  if (!type) return {};
  const std::string wantedType = type->toString();
  return chosen(findFirstPrefixed(map, item, [&](const Prop::Property& candidate) {
    if (unitCode) {
      const Prop::ValueVariant* unit = candidate.findAttribute("Unit");
      if (!unit) return false;
      const uint32_t code = unitFromName(unit->toString());
      if (!isSameUnitKind(VALUEUNIT{0.0f, code}, *unitCode)) return false;
    }
    const Prop::ValueVariant* candidateType = candidate.findAttribute("Type");
    if (!candidateType) return false;
    const std::string text = candidateType->toString();
    return text == "*" || text == wantedType;
  }));
}

Prop::Property resolveReferenceNode(const Prop::Property& referencing, uint32_t value, const Prop::PropertyMap& map,
                                    std::string_view item) {
  return resolveChannelPropertyNode(referencing, Prop::ValueVariant(value), map, item);
}

Prop::Property resolveModeByReference(const Prop::PropertyMap& map, const BOARD_AI_CHANNEL_PROP& record,
                                      std::string_view mode) {
  const Prop::Property* referencing = getReferenceNodeType(map, mode);
  if (!referencing) return {};
  const std::string name = getReferenceNodeUnit(map, mode);
  if (name.empty()) return {};
  return resolveChannelPropertyNode(*referencing, getAiChannelMember(record, name), map, mode);
}

Prop::Property findChannelPropertyElement(const Prop::Board& board, int channel, uint32_t channelType,
                                          std::string_view item, const BOARD_AI_CHANNEL_PROP& record,
                                          std::string_view mode) {
  if (const Prop::Property* direct = board.findModeProperty(channel, channelType, mode, item)) return *direct;
  const Prop::Property* itemProperty = board.findChannelProperty(channel, channelType, item);
  if (!itemProperty) return {};
  return resolveModeByReference(itemProperty->subProperties, record, mode);
}
