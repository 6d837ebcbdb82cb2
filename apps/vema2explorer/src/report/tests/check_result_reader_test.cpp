// The check-result reader over small documents: which formatter each check
// kind gets, what a board row takes from a document and what it keeps when
// the text is no document, and the channel renumbering.
#include "report/check_result_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "report_outline.h"

namespace {

// The formatters are handed out as their base class, so the concrete one is found by trying casts.
// "none" stands for a null pointer and "other" for a formatter that is not listed, so neither can
// pass for an expected name.
const char* formatterName(const std::shared_ptr<TestResultFormatter>& formatter) {
  const TestResultFormatter* f = formatter.get();
  if (!f) return "none";
  if (dynamic_cast<const I2CCheckFormatter*>(f)) return "I2C";
  if (dynamic_cast<const CANCheckFormatter*>(f)) return "CAN";
  if (dynamic_cast<const AICheckFormatter*>(f)) return "AI";
  if (dynamic_cast<const BalanceCheckFormatter*>(f)) return "Balance";
  if (dynamic_cast<const SelfJustageCheckFormatter*>(f)) return "SelfJustage";
  if (dynamic_cast<const LegacyCheckFormatter*>(f)) return "Legacy";
  return "other";
}

using report_test::outline;

// The table pairs cases that differ in one point: "CH3" with "ch3" for the letter case of the
// prefix, and "CH2" below "SelfJustage" and below "HardwareCheck" for the part the root's name
// plays. "AI2" below "SelfJustage" shows that the root alone is not enough.
TEST(CreateCheckFormatter, TheFirstRuleThatHoldsChoosesTheFormatter) {
  const struct {
    const char* root;
    const char* checkAttributes;
    const char* formatter;
  } cases[] = {
      {"HardwareCheck", "Test='aicheck'", "AI"},
      {"HardwareCheck", "Test='I2CCHECK'", "I2C"},
      {"HardwareCheck", "Test='CanCheck'", "CAN"},
      {"HardwareCheck", "Test='balancecheck'", "Balance"},
      {"HardwareCheck", "Test='SelfJustageCheck'", "SelfJustage"},
      // A "Test" that names a kind wins over the target and the type.
      {"HardwareCheck", "Test='BalanceCheck' Target='Base' Type='HardwareCheck'", "Balance"},
      // One that names none leaves the choice to them.
      {"HardwareCheck", "Test='ModeCheck' Target='CH1' Type='HardwareCheck'", "AI"},
      {"HardwareCheck", "Target='CH3' Type='HardwareCheck'", "AI"},
      // The prefix compares letter case.
      {"HardwareCheck", "Target='ch3' Type='HardwareCheck'", "Legacy"},
      {"HardwareCheck", "Target='base' Type='hardwarecheck'", "I2C"},
      {"HardwareCheck", "Target='BASE' Type='cancheck'", "CAN"},
      {"HardwareCheck", "Target='Base'", "Legacy"},
      {"SelfJustage", "Target='CH2'", "AI"},
      {"selfjustage", "Target='CH2'", "AI"},
      {"HardwareCheck", "Target='CH2'", "Legacy"},
      {"SelfJustage", "Target='AI2'", "Legacy"},
      {"HardwareCheck", "", "Legacy"},
  };
  for (const auto& c : cases) {
    // The root's name is part of the case because one rule reads it; the check sits one level
    // below a board element.
    const std::string text =
        std::string("<") + c.root + "><BoardId0><Check " + c.checkAttributes + "/></BoardId0></" + c.root + ">";
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(text.c_str())) << text;
    const pugi::xml_node root = document.document_element();
    // The document is declared in the loop body, so it still exists while the formatter made from
    // its node is examined.
    EXPECT_STREQ(formatterName(createCheckFormatter(root, root.first_child().child("Check"))), c.formatter) << text;
  }
}

// The result is filled beforehand, so a test can tell a row that was left alone from one that was
// given an empty or a new word.
ReportItemPtr boardRow() {
  auto row = std::make_shared<ReportItem>(4, 2, -1, false, "4130-LV");
  row->result = "  IN PROGRESS...";
  return row;
}

// The first check has no "Test" and is recognised by target and type; the tries in its label show
// that the I2C formatter was used. The second is recognised by "Test" alone and has no target.
TEST(ParseCheckResults, ABoardElementGivesTheResultWordAndARowPerCheck) {
  const ReportItemPtr row = boardRow();
  const char* text =
      "<?xml version='1.0'?><HardwareCheck><BoardId4 Passed='false'>"
      "<Check Target='Base' Type='HardwareCheck' Passed='true'><ID0 Device=' EEPROM ' Passed='true' "
      "TriesNeeded='2'/></Check>"
      "<Check Test='CANCheck' Passed='false'><ID0 Test='Loop' Channel='1' Passed='false'/></Check>"
      "<Group><Check Test='AICheck' Target='CH1' Passed='true'/></Group>"
      "</BoardId4></HardwareCheck>";
  // ASSERT, since comparing the rows tells nothing if the text was not read.
  ASSERT_EQ(parseCheckResults(text, row), 0);
  // The grandchild check is not a check of the board.
  EXPECT_EQ(outline(row),
            "4130-LV= FAILED!!\n"
            "  Base= PASSED\n"
            "    EEPROM [tries: 2]= PASSED\n"
            "  CAN= FAILED!!\n"
            "    Loop 1= FAILED!!\n");
  // Parsing writes the result and the children only; the ids stay those the row was created with.
  EXPECT_EQ(row->boardId, 4);
  EXPECT_EQ(row->itemIndex, 2);
}

// "xBoardIdy" counts as a board and "Board" does not, so neither the word of "Board" nor its check
// "CH2" may appear.
TEST(ParseCheckResults, BoardElementsByANameThatHoldsBoardId) {
  const ReportItemPtr row = boardRow();
  // A child from before the call shows that new check rows go behind the old ones.
  row->children.push_back(std::make_shared<ReportItem>());
  row->children.back()->name = "kept";
  const char* text =
      "<Results><xBoardIdy Passed='true'><Check Target='CH1' Passed='true'/></xBoardIdy>"
      "<Board Passed='false'><Check Target='CH2'/></Board>"
      "<BoardId1 Passed='Timeout'><Check Target='CH3' Passed='undone'/></BoardId1></Results>";
  ASSERT_EQ(parseCheckResults(text, row), 0);
  // The last board sets the word; the checks of all are appended to what
  // the row held.
  EXPECT_EQ(outline(row),
            "4130-LV= TIMEOUT\n"
            "  kept=\n"
            "  CH1= PASSED\n"
            "  CH3= NOT PERFORMED\n");
}

// The first two documents have no board, so the word set by boardRow() stays, even with a check
// directly below the root. A board without "Passed" does replace it, by " NOT APPLICABLE".
TEST(ParseCheckResults, ADocumentWithoutBoardsOrABoardWithoutChecks) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"<HardwareCheck EstDuration='3 s'/>", "4130-LV=  IN PROGRESS...\n"},
      {"<HardwareCheck><Check Target='CH1' Passed='true'/></HardwareCheck>", "4130-LV=  IN PROGRESS...\n"},
      {"<HardwareCheck><BoardId0/></HardwareCheck>", "4130-LV= NOT APPLICABLE\n"},
      {"<HardwareCheck><BoardId0 Passed='HardwareError'/></HardwareCheck>", "4130-LV= HARDWARE FAILURE\n"},
  };
  for (const auto& c : cases) {
    const ReportItemPtr row = boardRow();
    EXPECT_EQ(parseCheckResults(c.text, row), 0) << c.text;
    EXPECT_EQ(outline(row), c.shown) << c.text;
  }
}

// Two of the texts break off after a board with Passed='true'. Nothing of that may reach the row,
// which holds only because the parse is judged before the first board is read. A declaration and a
// comment without any element are no document either.
TEST(ParseCheckResults, NoDocumentLeavesTheRowAsItWas) {
  const char* const texts[] = {
      "",
      "   ",
      "<HardwareCheck><BoardId0 Passed='true'><Check Target='CH1' Pass",
      "<HardwareCheck><BoardId0 Passed='true'><Check Target='CH1'/></BoardId0>",
      "<?xml version='1.0'?><!-- only a comment -->",
      "not a document",
      "<a></b>",
  };
  for (const char* text : texts) {
    const ReportItemPtr row = boardRow();
    // Taken before the call, so the comparison covers the result word and the children together.
    const std::string before = outline(row);
    EXPECT_EQ(parseCheckResults(text, row), kCheckResultNotXml) << text;
    EXPECT_EQ(outline(row), before) << text;
  }
}

// "AI0" and "AI11" become "CH1" and "CH12". "AIAll" and "AI" have no number, "AI-1" is negative,
// and the long one does not fit into 64 bits. "AI5" is not on a "Check", "AI6" lies one level too
// deep and "AI7" one too high.
TEST(RenumberChannels, AITargetsTwoLevelsBelowTheRootCountFromOne) {
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- from the library -->\n<AmplifierOffset>\n"
      "  <BoardId0 Passed=\"true\">\n"
      "    <Check Target=\"AI0\" Passed=\"true\"/>\n"
      "    <Check Target=\"AI11\"/>\n"
      "    <Check Target=\"AIAll\"/>\n"
      "    <Check Target=\"AI\"/>\n"
      "    <Check Target=\"AI-1\"/>\n"
      "    <Check Target=\"CH3\"/>\n"
      "    <Check Target=\"XAI4\"/>\n"
      "    <Check Target=\"AI99999999999999999999\"/>\n"
      "    <Check/>\n"
      "    <Other Target=\"AI5\"/>\n"
      "    <Group><Check Target=\"AI6\"/></Group>\n"
      "  </BoardId0>\n"
      "  <Check Target=\"AI7\"/>\n"
      "</AmplifierOffset>\n";
  // Comparing the whole text also fixes what the rewriting does apart from the targets: the
  // encoding, the comment and the white space between the elements are gone, and empty elements
  // stay in their short form.
  EXPECT_EQ(renumberChannels(text),
            "<?xml version=\"1.0\"?><AmplifierOffset><BoardId0 Passed=\"true\">"
            "<Check Target=\"CH1\" Passed=\"true\"/><Check Target=\"CH12\"/><Check Target=\"AIAll\"/>"
            "<Check Target=\"AI\"/><Check Target=\"AI-1\"/><Check Target=\"CH3\"/><Check Target=\"XAI4\"/>"
            "<Check Target=\"AI99999999999999999999\"/><Check/><Other Target=\"AI5\"/>"
            "<Group><Check Target=\"AI6\"/></Group></BoardId0><Check Target=\"AI7\"/></AmplifierOffset>");
}

// The second text holds a target that would be renumbered, but its root is never closed, so it
// comes back with "AI0".
TEST(RenumberChannels, ATextThatDoesNotParseComesBackUnchanged) {
  for (const char* text : {"", "<AmplifierOffset><BoardId0><Check Target=\"AI0\"/>", "plain words"})
    EXPECT_EQ(renumberChannels(text), text);
}

}  // namespace
