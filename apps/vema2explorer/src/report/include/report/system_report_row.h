// One row of the system report: the header row of column titles, then one
// row per board and channel module in the same 23 columns.
#pragma once
#include <array>
#include <string>

constexpr std::size_t kSystemReportColumns = 23;

// A new row holds 23 empty texts.
struct SystemReportRow {
  std::array<std::string, kSystemReportColumns> texts;
};

// Makes `row` the header row: every column its title, columns 2 and 13
// (counted from 0) empty, since they separate the base board's columns from
// the connector's.
void formatSystemReport(SystemReportRow& row);
