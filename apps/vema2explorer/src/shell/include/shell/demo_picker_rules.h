// Which model entries the demo picker offers: the enclosure families that
// go together, and the filter chosen above the list. Plain data in, a yes
// or no out, so that the rules read the same for the window and its tests.
#pragma once
#include <cstdint>
#include <string>

namespace demo_picker {

// What the selected enclosure's family allows next to it.
struct FamilyScope {
  bool vema3 = false;  // the family reads "VEMA3" (any case)
  bool tolva = false;  // not VEMA3, and the family begins with "TOLVA"
};

// The scope of an enclosure family text; empty text: neither.
FamilyScope familyScopeOf(const std::string& family);

// One picker entry as the rules see it.
struct Entry {
  bool enclosure = false;  // else a board entry
  bool board = false;
  std::string name;
  std::string category;
};

// With no filter names at all every entry is offered. Otherwise an
// enclosure entry must fit the family ("KORVA3…" only beside VEMA3,
// "TOLVA…" only beside TOLVA, "QUELTA…" never, any other unless beside
// TOLVA), a board entry always fits, anything else never; a fitting entry
// is offered under "All" or when its category is the filter text.
bool offers(const FamilyScope& scope, const Entry& entry, bool haveFilter, const std::string& filterText);

}  // namespace demo_picker
