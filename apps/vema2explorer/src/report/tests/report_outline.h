// The rows of a check report as one text, for comparing with what a user
// would read in the tree: "name=result" per row, depth first, each level
// indented by two blanks.
#pragma once
#include <string>

#include "report/report_item.h"

namespace report_test {

inline void outline(const ReportItem& row, std::string& out, int depth = 0) {
  out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + row.name + "=" + row.result + "\n";
  for (const ReportItemPtr& child : row.children) outline(*child, out, depth + 1);
}

inline std::string outline(const ReportItemPtr& row) {
  std::string out;
  outline(*row, out);
  return out;
}

}  // namespace report_test
