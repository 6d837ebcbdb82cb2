// One row of the system report: the header row of column titles, then one
// row per board and channel module in the same 23 columns.
#pragma once
#include <array>
#include <cstdint>
#include <string>

constexpr std::size_t kSystemReportColumns = 23;

// A new row holds 23 empty texts.
struct SystemReportRow {
  std::array<std::string, kSystemReportColumns> texts;
  // The board index whose rows these are, so that a board read again
  // replaces its own rows; -1 for the header. Not part of the report.
  std::int32_t board = -1;
};

// Makes `row` the header row: every column its title, columns 2 and 13
// (counted from 0) empty, since they separate the base board's columns from
// the connector's.
void formatSystemReport(SystemReportRow& row);
