// The system report's rows of one board: the board row with its base board
// and connector panel identification, then one row per channel module.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "exq/system_tree_item.h"
#include "report/system_report_row.h"

namespace exq {

// Appends to `rows` after describeBoard made the board item. 1000 (nothing
// appended) when the document has no BoardInfo or no BoardName in it.
std::int32_t appendBoardReportRows(const XmlDocumentPtr& properties, const std::string& baseRevision,
                                   const std::string& conRevision, const SystemTreeItemPtr& board,
                                   std::vector<SystemReportRow>& rows);

}  // namespace exq
