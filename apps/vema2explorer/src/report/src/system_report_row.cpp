// The system report's column titles.
#include "report/system_report_row.h"

namespace {

// "Con CalDate" is written without the blank of "Base Cal Date": the
// report files readers already parse carry it so.
const std::array<const char*, kSystemReportColumns> kTitles = {
    "Board Name",
    "List Revision",
    "",
    "Base Name",
    "Feature",
    "Base Version",
    "Base SVN Rev",
    "Base Serial",
    "Base Cal Date",
    "Base Cal Temp",
    "Base Test Result",
    "Base Test Date",
    "Base Test Temp",
    "",
    "Con Name",
    "Con Version",
    "Con SVN Rev",
    "Con Serial",
    "Con CalDate",
    "Con Cal Temp",
    "Con Test Result",
    "Con Test Date",
    "Con Test Temp",
};

}  // namespace

void formatSystemReport(SystemReportRow& row) {
  for (std::size_t column = 0; column < kSystemReportColumns; ++column) row.texts[column] = kTitles[column];
}
