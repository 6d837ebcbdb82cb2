// Resolution of the "ReferenceNode" links between channel properties.
#include "ReferenceNodes.h"

#include <cctype>
#include <functional>
#include <utility>

#include "AiMemberRegistry.h"

namespace {

std::string lowerCopyOfReference(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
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

const Prop::PropertyMap::value_type* referencingEntry(const Prop::PropertyMap& map, std::string_view item) {
  for (const auto& entry : map) {
    if (hasReferenceTo(entry.second, item)) return &entry;
  }
  return nullptr;
}

}  // namespace

bool referenceListMatches(std::string_view name, std::string_view referenceList) {
  const std::string wanted = lowerCopyOfReference(name);
  std::size_t start = 0;
  while (start <= referenceList.size()) {
    const std::size_t end = referenceList.find(';', start);
    const std::string_view token =
        referenceList.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!token.empty() && lowerCopyOfReference(token) == wanted) return true;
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

const Prop::Property* getReferenceNodeType(const Prop::PropertyMap& map, std::string_view item) {
  const auto* entry = referencingEntry(map, item);
  return entry ? &entry->second : nullptr;
}

std::string getReferenceNodeUnit(const Prop::PropertyMap& map, std::string_view item) {
  const auto* entry = referencingEntry(map, item);
  return entry ? std::string(entry->first.view()) : std::string();
}

Prop::Property resolveChannelPropertyNode(const Prop::Property& referencing, const Prop::ValueVariant& value,
                                          const Prop::PropertyMap& map, std::string_view item,
                                          std::optional<uint32_t> unitCode) {
  const Prop::PropertyMap candidates = map.collectPrefixed(item);
  if (!hasReferenceTo(referencing, item)) {
    if (candidates.empty()) return {};
    return candidates.begin()->second;
  }
  const auto selected = Prop::find(referencing.values, value);
  if (selected == referencing.values.end()) return {};
  const Prop::ValueVariant* type = selected->attributes.find("Type");
  if (!type) return {};
  const std::string wantedType = type->toString();
  for (const auto& [name, candidate] : candidates) {
    if (unitCode) {
      const Prop::ValueVariant* unit = candidate.findAttribute("Unit");
      if (!unit) continue;
      const uint32_t code = unitFromName(unit->toString());
      if (!isSameUnitKind(VALUEUNIT{0.0f, code}, *unitCode)) continue;
    }
    const Prop::ValueVariant* candidateType = candidate.findAttribute("Type");
    if (!candidateType) continue;
    const std::string text = candidateType->toString();
    if (text == "*" || text == wantedType) return candidate;
  }
  return {};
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
