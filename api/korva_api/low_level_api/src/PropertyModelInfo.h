// What the board object reads of the TEDS templates: the enumerated
// properties of a template.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Prop {
class Board;  // the board's property model
}

// One enumerated property of a TEDS template description.
struct TedsEnumeratedProperty {
  std::string name;
  std::vector<std::string> entries;
};

struct TedsTemplateEntry {
  std::vector<TedsEnumeratedProperty> enumeratedProperties;
};
