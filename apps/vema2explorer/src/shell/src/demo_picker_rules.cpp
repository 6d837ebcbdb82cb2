// The demo picker's rules of which entries it offers.
#include "shell/demo_picker_rules.h"

#include <algorithm>
#include <cctype>

namespace demo_picker {
namespace {

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

bool beginsWith(const std::string& text, const char* head) { return upper(text).rfind(head, 0) == 0; }

}  // namespace

// At most one flag is set. VEMA3 must match as a whole and TOLVA only as a prefix, both in any
// letter case: "vema3" sets vema3, "Tolva 2" sets tolva, "VEMA3X" sets neither.
FamilyScope familyScopeOf(const std::string& family) {
  FamilyScope scope;
  scope.vema3 = upper(family) == "VEMA3";
  scope.tolva = !scope.vema3 && beginsWith(family, "TOLVA");
  return scope;
}

bool offers(const FamilyScope& scope, const Entry& entry, bool haveFilter, const std::string& filterText) {
  if (!haveFilter) return true;
  bool fits = false;
  if (entry.enclosure) {
    // An enclosure with none of the three prefixes is refused only for a tolva scope; a family
    // that set neither flag still gets it.
    if (beginsWith(entry.name, "KORVA3"))
      fits = scope.vema3;
    else if (beginsWith(entry.name, "TOLVA"))
      fits = !scope.vema3 && scope.tolva;
    else if (beginsWith(entry.name, "QUELTA"))
      fits = false;
    else
      fits = scope.vema3 || !scope.tolva;
  } else {
    fits = entry.board;
  }
  // Both filter comparisons are case-sensitive, unlike the prefix tests above.
  return fits && (filterText == "All" || entry.category == filterText);
}

}  // namespace demo_picker
