// What the board object reads of its property model and of the TEDS
// templates: the counter signal sources, the shared-channel sections with
// their defaults, and the enumerated properties of a template.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Prop {
class Board;  // the board's property model
}

// A counter signal-source section of the property model.
struct CounterSignalSourceInfo {
  std::string name;
  bool hasThreshold = false;
  bool hasReTrigger = false;
};

// The default of a shared-channel property, as the model keeps it.
struct PropertyDefaultValue {
  enum Kind { Text, Signed, Unsigned, Floating, Other } kind = Other;
  std::string text;
  std::int64_t signedValue = 0;
  std::uint64_t unsignedValue = 0;
  double floatingValue = 0.0;
};

struct SharedChannelPropertyInfo {
  std::string name;
  std::optional<PropertyDefaultValue> defaultValue;
};

struct SharedChannelSectionInfo {
  std::string name;
  std::vector<SharedChannelPropertyInfo> properties;
};

// One enumerated property of a TEDS template description.
struct TedsEnumeratedProperty {
  std::string name;
  std::vector<std::string> entries;
};

struct TedsTemplateEntry {
  std::vector<TedsEnumeratedProperty> enumeratedProperties;
};
