// The system report rows of a board from its property document and its
// described item.
#include "exq/system_report_rows.h"

#include <gtest/gtest.h>

#include "exq/listing_readers.h"

namespace exq {
namespace {

// The numbers of the columns that hold a text.
std::vector<std::size_t> filled(const SystemReportRow& row) {
  std::vector<std::size_t> columns;
  for (std::size_t i = 0; i < row.texts.size(); ++i)
    if (!row.texts[i].empty()) columns.push_back(i);
  return columns;
}

// The fragment goes in as it stands, unescaped, so it must itself be well-formed XML, with any
// number of sibling elements.
XmlDocumentPtr properties(const std::string& boardInfo) {
  return parseXmlDocument("<Properties><BoardInfo>" + boardInfo + "</BoardInfo></Properties>");
}

TEST(ReportRows, ABoardNameAloneFillsTheNameAndTheRevisions) {
  // The list starts with one row so that the checks show the new row is added behind it: it lands
  // at index 1 and the size goes from 1 to 2.
  std::vector<SystemReportRow> rows(1);
  ASSERT_EQ(appendBoardReportRows(properties("<BoardName> B </BoardName>"), "r1", "r2", nullptr, rows), 0);
  ASSERT_EQ(rows.size(), 2u);
  // The blanks around " B " are trimmed away. The two revisions come from the arguments and not
  // from the document, so columns 6 and 16 are filled although there is no BaseBoard or ConPanel
  // element.
  EXPECT_EQ(filled(rows[1]), (std::vector<std::size_t>{0, 6, 16}));
  EXPECT_EQ(rows[1].texts[0], "B");
  EXPECT_EQ(rows[1].texts[6], "r1");
  EXPECT_EQ(rows[1].texts[16], "r2");
}

TEST(ReportRows, EveryColumnFromItsElement) {
  // Both parts use the tags SerialNumber, Date and Passed, so each value here is unique. A mix-up
  // between base board and connector panel, or between calibration and test, then shows up as a
  // wrong text in a column.
  const std::string base =
      "<BaseBoard><BaseModel>4130</BaseModel><SelfCal><FeatureSet>f</FeatureSet></SelfCal>"
      "<BaseVersion>bv</BaseVersion><SerialNumber>bs</SerialNumber>"
      "<BaseCal><Date>bcd</Date><BaseBoardTemp>bct</BaseBoardTemp></BaseCal>"
      "<BaseTest><Passed>bp</Passed><Date>btd</Date><BaseBoardTemp>btt</BaseBoardTemp></BaseTest></BaseBoard>";
  const std::string con =
      "<ConPanel><ConModel>cm</ConModel><ConVersion>cv</ConVersion><SerialNumber>cs</SerialNumber>"
      "<ConCal><Date>ccd</Date><ConPanelTemp>cct</ConPanelTemp></ConCal>"
      "<ConTest><Passed>cp</Passed><Date>ctd</Date><ConPanelTemp>ctt</ConPanelTemp></ConTest></ConPanel>";
  std::vector<SystemReportRow> rows;
  ASSERT_EQ(appendBoardReportRows(properties("<BoardName>B</BoardName>" + base + con), "r1", "r2", nullptr, rows), 0);
  ASSERT_EQ(rows.size(), 1u);
  // The index in this list is the column number. Columns 1, 2 and 13 stay empty even when every
  // element is present; the base board fills 3 to 12 around the first revision in 6, and the panel
  // fills 14 to 22 around the second in 16.
  const std::array<std::string, kSystemReportColumns> expected = {"B",   "",    "",    "4130", "f",   "bv",  "r1", "bs",
                                                                  "bcd", "bct", "bp",  "btd",  "btt", "",    "cm", "cv",
                                                                  "r2",  "cs",  "ccd", "cct",  "cp",  "ctd", "ctt"};
  EXPECT_EQ(rows[0].texts, expected);

  // A calibration without a test leaves the test's columns empty.
  rows.clear();
  ASSERT_EQ(appendBoardReportRows(
                properties("<BoardName>B</BoardName><BaseBoard><BaseCal><Date>d</Date></BaseCal></BaseBoard>"), "", "",
                nullptr, rows),
            0);
  // The empty revisions leave columns 6 and 16 empty too, so just the name and the calibration
  // date in column 8 remain.
  EXPECT_EQ(filled(rows[0]), (std::vector<std::size_t>{0, 8}));
}

TEST(ReportRows, OneRowPerChannelModuleAfterTheBoards) {
  auto board = std::make_shared<DeviceItem>();
  SystemTreeItemPtr boardInfo = createInfoItem(5, board, "BoardInfo");
  // The modules are found at BoardInfo, Features, ChannelModules below the board item, so this
  // chain of names has to match what the code looks for.
  SystemTreeItemPtr modules = createInfoItem(5, createInfoItem(5, boardInfo, "Features"), "ChannelModules");
  SystemTreeItemPtr ai0 = createInfoItemWithTexts(5, modules, "AI0", {"M"});
  createInfoItemWithTexts(5, ai0, "SerialNumber", {"S0"});
  createInfoItemWithTexts(5, ai0, "CalDate", {"02.01.1999"});
  createInfoItemWithTexts(5, modules, "AI1", {"M"});
  std::vector<SystemReportRow> rows;
  ASSERT_EQ(appendBoardReportRows(properties("<BoardName>B</BoardName>"), "", "", board, rows), 0);
  // One row for the board and one for each of the two modules. A module's label is its own text
  // followed by its item name in brackets, as in "M (AI0)".
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].texts[0], "M (AI0)");
  EXPECT_EQ(rows[1].texts[7], "S0");
  EXPECT_EQ(rows[1].texts[8], "02.01.1999");
  // A module's serial number and calibration date share columns 7 and 8 with those of a base
  // board. AI1 has neither child item and so gets the label alone.
  EXPECT_EQ(filled(rows[1]), (std::vector<std::size_t>{0, 7, 8}));
  EXPECT_EQ(rows[2].texts[0], "M (AI1)");
  EXPECT_EQ(filled(rows[2]), (std::vector<std::size_t>{0}));

  // Without BoardInfo in the document nothing is appended, modules or not.
  for (const char* xml : {"<Properties/>", "<Properties><BoardInfo/></Properties>"})
    EXPECT_EQ(appendBoardReportRows(parseXmlDocument(xml), "", "", board, rows), 1000) << xml;
  // A null document answers the same 1000 as one whose BoardInfo is missing or has no content, and
  // the three rows from the earlier call are still there.
  EXPECT_EQ(appendBoardReportRows(nullptr, "", "", board, rows), 1000);
  EXPECT_EQ(rows.size(), 3u);
}

}  // namespace
}  // namespace exq
