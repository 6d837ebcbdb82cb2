// The string router's tables as plain lines.
#include "ApiReference.h"

#include <set>
#include <string>

#include "ApiProperties.h"
#include "ApiStrCommands.h"
#include "ApiStrCommandsCheck.h"
#include "PropertyTable.h"

namespace {

// Prints the target trees first and gathers from them what to print next. writeTree writes the
// items of API-level targets at once and collects the other kinds in a set, from which
// writeStringTables then looks up the property tables. The sets also remove repeats, and the
// shared tables come last.
char modeLetter(int32_t mode) {
  switch (mode) {
    case kSelectorExpanded:
      return 'E';
    case kSelectorPassed:
      return 'P';
    default:
      return 'R';
  }
}

// Form 0 means no call, so its selector modes are not printed. Form 3 with expanded boards and any
// other channel mode gives "3:E:R".
std::string callText(const PropertyCallSpec& call) {
  if (call.callForm == 0) return "-";
  return std::to_string(call.callForm) + ":" + modeLetter(call.boardMode) + ":" + modeLetter(call.channelMode);
}

// matchAny wins over matchMode, and a row without an item is printed as "*" because a null pointer
// must not reach the stream.
void writeRow(std::ostream& out, const std::string& head, const PropertyTableEntry& row) {
  const char* match = row.matchAny ? "any" : row.matchMode == kMatchPrefix ? "prefix" : "exact";
  out << head << '\t' << (row.matchAny || !row.item ? "*" : row.item) << '\t' << match << '\t' << callText(row.getter)
      << '\t' << callText(row.setter) << '\n';
}

// The target text an API-level row stands for, as the library's own
// properties parse it.
std::string apiLevelTarget(const TargetRootEntry& root, const TargetKeywordEntry& row) {
  std::string target(root.keyword);
  // A root "A" with keyword "B" gives "A/B"; an empty keyword stands for the root itself and adds
  // no slash.
  if (!row.keyword.empty()) target += "/" + std::string(row.keyword);
  return target;
}

void writeTree(std::ostream& out, const char* name, std::span<const TargetRootEntry> tree, std::set<int32_t>& kinds,
               std::set<std::string>& apiTargets) {
  for (const TargetRootEntry& root : tree) {
    for (const TargetKeywordEntry& row : root.subTable) {
      const bool apiLevel = isApiLevelKind(row.kind);
      out << "tree\t" << name << '\t' << root.keyword << '\t' << root.hasIndex << '\t' << root.fixedIndex << '\t'
          << row.keyword << '\t' << row.hasIndex << '\t' << row.fixedIndex << '\t' << row.kind << '\t' << apiLevel
          << '\n';
      if (apiLevel) {
        const std::string target = apiLevelTarget(root, row);
        // Several rows, also of both trees, may name the same target; the insert succeeds for the
        // first one only, so its items are listed once.
        if (apiTargets.insert(target).second) {
          for (const ApiLevelItem& item : apiLevelItems(target))
            out << "api\t" << row.kind << '\t' << target << '\t' << (item.item ? item.item : "*") << '\t'
                << item.settable << '\n';
        }
      } else {
        kinds.insert(row.kind);
      }
    }
  }
}

}  // namespace

void writeStringTables(std::ostream& out) {
  std::set<int32_t> kinds;
  std::set<std::string> apiTargets;
  writeTree(out, "string", stringCommandTargetTree(), kinds, apiTargets);
  // The XML tree's kinds stay apart from kinds, so the loop below prints rows just for what the
  // string tree reaches, in ascending order of kind.
  std::set<int32_t> xmlKinds;
  writeTree(out, "xml", xmlDocumentTargetTree(), xmlKinds, apiTargets);
  for (const int32_t kind : kinds)
    for (const PropertyTableEntry& row : getPropertyTable(kind)) writeRow(out, "row\t" + std::to_string(kind), row);
  for (const auto& [table, name] : {std::pair{SharedPropertyTable::TedsCommands, "TedsCommands"},
                                    std::pair{SharedPropertyTable::TedsData, "TedsData"}})
    for (const PropertyTableEntry& row : getSharedPropertyTable(table))
      writeRow(out, std::string("shared\t") + name, row);
}
