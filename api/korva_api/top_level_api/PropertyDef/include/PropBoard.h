// The property model of one board: channels (by type and index) with their
// properties and modes, the counter signal sources, the shared channel
// sections, the board-level sections and the acquisition-control roles.
// Filled once from the board property document on the reading thread, then
// only read (under the API lock); it has no lock of its own.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "Property.h"

namespace Prop {

// Channel types of the channel keys.
enum ChannelType : uint32_t {
  kChannelAI = 0,
  kChannelCNT = 1,
  kChannelDiscret = 2,
  kChannelBoardCNT = 3,
  kChannelCAN = 4,
  kChannelCANFD = 5,
  kChannelARef = 6,
  kChannelUART = 7,
};

// The largest channel index a key can hold.
inline constexpr int kMaxChannelIndex = 0xFFFF;

constexpr uint32_t channelKey(uint32_t type, int index) {
  return (type << 16) | (static_cast<uint32_t>(index) & 0xFFFFu);
}

// Byte order of names, as std::less of strings; a first character that
// differs (the rule among the modes of a channel) decides without a call.
struct GroupNameOrder {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    if (!a.empty() && !b.empty() && a.front() != b.front()) {
      return static_cast<unsigned char>(a.front()) < static_cast<unsigned char>(b.front());
    }
    return a < b;
  }
};

// Property groups by name: the modes of a channel, the board sections.
using NamedGroups = std::map<std::string, NamedElements, GroupNameOrder>;

struct ChannelElement {
  AttributeMap attributes;
  NamedGroups modes;
  PropertyMap properties;

  bool hasMode(std::string_view name) const { return modes.find(name) != modes.end(); }
};

struct RoleElement {
  NamedGroups modes;
  NamedElements defaults;
};

class Board {
 public:
  explicit Board(int boardIndex) : boardIndex_(boardIndex) {}

  std::map<uint32_t, ChannelElement> channels;
  ChannelElement signalSources;
  ChannelElement sharedSections;
  NamedGroups sections;
  std::map<int32_t, RoleElement> roles;

  int boardIndex() const { return boardIndex_; }

  // Removes channels, sections and roles; the signal sources and shared
  // sections keep their content.
  void clear();

  // The index, or -1 when it is negative, too large for a key, or taken.
  int addChannel(int index, uint32_t type);
  // 0, or -1 when the channel is missing or the mode exists.
  int addMode(int index, uint32_t type, std::string_view modeName);
  NamedElements& roleDefaults(int32_t role) { return roles[role].defaults; }
  NamedGroups& roleModes(int32_t role) { return roles[role].modes; }

  const ChannelElement* findChannelElement(int index, uint32_t type) const;
  ChannelElement* findChannelElement(int index, uint32_t type);
  const PropertyMap* findChannelPropertyMap(int index, uint32_t type) const;
  const Property* findChannelProperty(int index, uint32_t type, std::string_view name) const;
  const NamedElements* findMode(int index, uint32_t type, std::string_view modeName) const;
  NamedElements* findMode(int index, uint32_t type, std::string_view modeName);
  const PropertyMap* findModePropertyMap(int index, uint32_t type, std::string_view modeName) const;
  PropertyMap collectModeProperties(int index, uint32_t type, std::string_view modeName, std::string_view prefix) const;
  const Property* findModeProperty(int index, uint32_t type, std::string_view modeName, std::string_view name) const;
  const IDElementVec* findModePropertyValues(int index, uint32_t type, std::string_view modeName,
                                             std::string_view name) const;
  const SettingMap* findModePropertySettings(int index, uint32_t type, std::string_view modeName,
                                             std::string_view name) const;
  const ValueVariant* findModePropertyAttribute(int index, uint32_t type, std::string_view modeName,
                                                std::string_view name, std::string_view attributeName) const;
  // The variant "<baseName> ..." of the mode whose "Unit" is of the unit
  // code's quantity kind; an empty property when none is.
  Property resolveProperty(int index, uint32_t type, std::string_view modeName, std::string_view baseName,
                           uint32_t unitCode) const;

  const NamedElements* findSection(std::string_view section) const;
  const Property* findSectionProperty(std::string_view section, std::string_view name) const;
  const IDElementVec* findSectionPropertyValues(std::string_view section, std::string_view name) const;
  const ValueVariant* findSectionPropertyAttribute(std::string_view section, std::string_view name,
                                                   std::string_view attributeName) const;
  const Property* findSectionSubProperty(std::string_view section, std::string_view name,
                                         std::string_view subName) const;
  const IDElementVec* findSectionSubPropertyValues(std::string_view section, std::string_view name,
                                                   std::string_view subName) const;
  const ValueVariant* findSectionSubPropertyAttribute(std::string_view section, std::string_view name,
                                                      std::string_view subName, std::string_view attributeName) const;
  const Property* findAcqProperty(std::string_view name) const { return findSectionProperty("AcqProp", name); }
  const Property* findAcqTimingProperty(std::string_view name) const {
    return findSectionSubProperty("AcqProp", "Timing", name);
  }

 private:
  int boardIndex_;
};

}  // namespace Prop
