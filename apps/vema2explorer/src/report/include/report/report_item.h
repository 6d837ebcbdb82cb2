// One row of a check report: a board row, below it its checks, below those
// the tested devices or channels, below those the measured values.
//
// Other descriptions of the explorer name these fields differently; the
// names here are the ones to use everywhere (the test result model and the
// hardware tools dialog included):
//   slot           = itemIndex
//   status         = result     (the display word or measurement line)
//   result, detail = resultXml  (the fetched check-result document)
//   item           = treeItem
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace exq {
class SystemTreeItem;
using SystemTreeItemPtr = std::shared_ptr<SystemTreeItem>;
}  // namespace exq

struct ReportItem {
  ReportItem() = default;
  // A board row; a demo board's checks are not run, so its result starts
  // as "NOT PERFORMED".
  ReportItem(std::int32_t boardId, std::int32_t itemIndex, std::int32_t segmentId, bool demo, std::string name);
  ~ReportItem() { clear(); }
  ReportItem(const ReportItem&) = delete;
  ReportItem& operator=(const ReportItem&) = delete;

  // Every field back to its default; the child rows are released.
  void clear();

  std::int32_t boardId = -1;
  std::int32_t itemIndex = -1;
  std::int32_t segmentId = -1;
  bool demo = false;
  std::string name;
  std::string result;
  std::string resultXml;
  exq::SystemTreeItemPtr treeItem;
  std::vector<std::shared_ptr<ReportItem>> children;
};

using ReportItemPtr = std::shared_ptr<ReportItem>;
