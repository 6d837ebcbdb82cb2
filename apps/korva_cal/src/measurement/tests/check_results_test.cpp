// The hardware-check table on check documents as the device library writes
// them, and its answers through the measurement facade.
#include "check_results.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fake_measurement_device.h"
#include "korva_cal_measurement.h"

namespace korva_cal_test {
namespace {

using korva_cal::CheckResults;

// Feeds small XML check documents to a CheckResults table, then compares the returned board
// verdict and the texts that later lookups give. The parameterized cases each fill a new table,
// while the two tests after them carry one table through several documents, first directly and
// then through the facade. This shared document passes although its AI3 check says False, so the
// verdict follows the board's own Passed text and not its checks.
const char* const kPassingBoard =
    "<HardwareCheck><Board BrdName=\"KORVA-4130-LV\" Passed=\"true\">"
    "<Check Target=\"AI0\" Passed=\"True\"/><Check Target=\"Ai3\" Passed=\"False\"/>"
    "</Board></HardwareCheck>";

struct DocumentCase {
  // Ends up in the gtest case name through the generator that closes the suite, so it must be
  // unique and hold only letters, digits and underscores.
  const char* name;
  std::string document;
  bool passed;
  // Keys looked up after the parse and the verdicts they give.
  std::vector<std::pair<std::string, std::string>> lookups;
};

class CheckDocuments : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(CheckDocuments, GiveTheBoardVerdictAndStoreTheChecks) {
  const DocumentCase& c = GetParam();
  // New for each case, so an expected "empty" proves that this document stored nothing under the
  // key.
  CheckResults table;
  EXPECT_EQ(table.parseCheckResults(c.document), c.passed);
  for (const auto& [key, verdict] : c.lookups) EXPECT_EQ(table.lookup(key), verdict) << key;
}

// The verdict and the stored text are separate results: "Undone" fails the board yet is kept word
// for word, while a board lacking its name or its Passed text leaves BRDNAME at "empty". That word
// is the answer for a key not in the table; the empty string is itself a usable key, as the last
// case shows.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckDocuments,
    ::testing::Values(
        DocumentCase{"PassingBoardWithTwoChecks",
                     kPassingBoard,
                     true,
                     // The key is the attribute's name, the stored text is verbatim.
                     {{"brdname", "true"},
                      {"BrdName", "true"},
                      {"ai0", "True"},
                      {"AI3", "False"},
                      {"ai3", "False"},
                      {"KORVA-4130-LV", "empty"},
                      {"AI1", "empty"}}},
        DocumentCase{"NotApplicablePasses", "<R><B BrdName=\"x\" Passed=\"na\"/></R>", true, {{"BRDNAME", "na"}}},
        DocumentCase{"UndoneFails", "<R><B BrdName=\"x\" Passed=\"Undone\"/></R>", false, {{"BRDNAME", "Undone"}}},
        DocumentCase{"BoardWithoutVerdictFailsAndReadsNoCheck",
                     "<R><B BrdName=\"x\"><Check Target=\"AI0\" Passed=\"True\"/></B></R>",
                     false,
                     {{"BRDNAME", "empty"}, {"AI0", "empty"}}},
        DocumentCase{"BoardWithoutNameFails", "<R><B Passed=\"True\"/></R>", false, {{"BRDNAME", "empty"}}},
        DocumentCase{"EmptyText", "", false, {{"BRDNAME", "empty"}}},
        DocumentCase{"MalformedText", "<R><B BrdName=\"x\" Passed=\"True\">", false, {{"BRDNAME", "empty"}}},
        DocumentCase{"RootWithoutBoard", "<R/>", false, {{"BRDNAME", "empty"}}},
        DocumentCase{"SecondBoardDecidesAndOnlyItsChecksAreRead",
                     "<R><B BrdName=\"a\" Passed=\"True\"><Check Target=\"AI0\" Passed=\"True\"/></B>"
                     "<B BrdName=\"b\" Passed=\"False\"><Check Target=\"AI1\" Passed=\"NA\"/></B></R>",
                     false,
                     {{"BRDNAME", "False"}, {"AI0", "empty"}, {"AI1", "NA"}}},
        // Text after the board is the last node: its checks are not read.
        DocumentCase{"ChecksAreReadBelowTheLastNodeOnly",
                     "<R><B BrdName=\"a\" Passed=\"True\"><Check Target=\"AI0\" Passed=\"True\"/></B>tail</R>",
                     true,
                     {{"BRDNAME", "True"}, {"AI0", "empty"}}},
        DocumentCase{"CheckWithoutTargetIsStoredUnderTheEmptyKey",
                     "<R><B BrdName=\"a\" Passed=\"True\"><Check Passed=\"False\"/></B></R>",
                     true,
                     {{"", "False"}}}),
    [](const ::testing::TestParamInfo<DocumentCase>& info) { return std::string(info.param.name); });

// Parsing merges into what the table already holds: keys the new document names are overwritten,
// the others stay until clear().
TEST(CheckResultsTable, AnEarlierTargetKeepsItsVerdictUntilCleared) {
  CheckResults table;
  ASSERT_TRUE(table.parseCheckResults(kPassingBoard));
  EXPECT_FALSE(
      table.parseCheckResults("<R><B BrdName=\"x\" Passed=\"False\"><Check Target=\"AI0\" Passed=\"False\"/></B></R>"));
  // The first document stored "True" here, so "False" can only come from the second.
  EXPECT_EQ(table.lookup("AI0"), "False");
  // Left from the first document, as the second has no AI3 check.
  EXPECT_EQ(table.lookup("AI3"), "False");
  EXPECT_EQ(table.lookup("BrdName"), "False");
  // A document that does not parse changes nothing.
  EXPECT_FALSE(table.parseCheckResults("<R"));
  EXPECT_EQ(table.lookup("AI0"), "False");
  table.clear();
  EXPECT_EQ(table.lookup("AI3"), "empty");
  EXPECT_EQ(table.lookup("BrdName"), "empty");
}

TEST(CheckResultsTable, TheFacadeAnswersFromItsOneTable) {
  korva_cal::KorvaCalMeasurement measurement(std::make_shared<FakeDevice>(1), [](const std::string&) {});
  bool passed = false;
  // The return code and the verdict are independent: a document that fails the board still returns
  // 0, with the failure only in `passed`.
  ASSERT_EQ(measurement.evaluateHardwareCheck(kPassingBoard, passed), 0);
  EXPECT_TRUE(passed);
  std::string text;
  ASSERT_EQ(measurement.hardwareCheckText("ai3", text), 0);
  EXPECT_EQ(text, "False");
  EXPECT_EQ(measurement.getCheckResults()->lookup("BrdName"), "true");
  ASSERT_EQ(measurement.clearHardwareChecks(), 0);
  // `text` still holds "False" from the lookup before, so "empty" must be written by this call.
  ASSERT_EQ(measurement.hardwareCheckText("BrdName", text), 0);
  EXPECT_EQ(text, "empty");
  // `passed` is still true from the first evaluation, so the check below also shows that
  // unparsable text resets it.
  ASSERT_EQ(measurement.evaluateHardwareCheck("not xml", passed), 0);
  EXPECT_FALSE(passed);
}

}  // namespace
}  // namespace korva_cal_test
