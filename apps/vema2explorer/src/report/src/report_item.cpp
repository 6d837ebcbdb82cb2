// The report row.
#include "report/report_item.h"

#include <utility>

// In the initializers the name inside the parentheses is the parameter, not the member.
ReportItem::ReportItem(std::int32_t boardId, std::int32_t itemIndex, std::int32_t segmentId, bool demo,
                       std::string name)
    : boardId(boardId),
      itemIndex(itemIndex),
      segmentId(segmentId),
      demo(demo),
      name(std::move(name)),
      result(demo ? "NOT PERFORMED" : "") {}

// The destructor runs this too. Only this row's references to its children are dropped; a child
// held elsewhere lives on.
void ReportItem::clear() {
  boardId = itemIndex = segmentId = -1;
  demo = false;
  name.clear();
  result.clear();
  resultXml.clear();
  treeItem.reset();
  children.clear();
}
