// The header row of the system report.
#include "report/system_report_row.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemReportRow, TheHeaderOverwritesEveryColumnWithItsTitle) {
  SystemReportRow row;
  for (std::string& text : row.texts) text = "board value";
  formatSystemReport(row);
  std::string line;
  for (const std::string& text : row.texts) line += text + "; ";
  // The header line of a report file.
  EXPECT_EQ(line,
            "Board Name; List Revision; ; Base Name; Feature; Base Version; Base SVN Rev; Base Serial; Base Cal Date; "
            "Base Cal Temp; Base Test Result; Base Test Date; Base Test Temp; ; Con Name; Con Version; Con SVN Rev; "
            "Con Serial; Con CalDate; Con Cal Temp; Con Test Result; Con Test Date; Con Test Temp; ");
}

}  // namespace
