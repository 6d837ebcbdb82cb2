// Handler tables and ProcessNode: name matching, numbered names, the choice
// of callable and the reporting of handler results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ProcessNode.h"
#include "korva_test/captured_dev_log.h"

namespace {

// The plain function handlers have no state of their own, so they record their calls in this
// global. walk() clears it before each document.
std::vector<std::string> gProcessNodeCalls;

// Writes name#number/context, for example "AI3#3/7". The name is the document's spelling, which
// lets a test see both the matching and the number split off.
uint32_t recordNumberedAi(pugi::xml_node node, Prop::Board*, int number, uint32_t context) {
  gProcessNodeCalls.push_back(std::string(node.name()) + "#" + std::to_string(number) + "/" + std::to_string(context));
  return 0;
}

uint32_t recordPlainNode(pugi::xml_node node, Prop::Board*, uint32_t context) {
  gProcessNodeCalls.push_back(std::string(node.name()) + "/" + std::to_string(context));
  return 0;
}

uint32_t recordOtherRange(pugi::xml_node, Prop::Board*, uint32_t) {
  gProcessNodeCalls.push_back("second Range row");
  return 0;
}

// A positive code, which ProcessNode logs as an error; warnUnmappable below returns a negative
// one, which it logs as a warning.
uint32_t failWithIndexOutOfRange(pugi::xml_node, Prop::Board*, uint32_t) {
  gProcessNodeCalls.push_back("failing");
  return 500000;
}

uint32_t warnUnmappable(pugi::xml_node, Prop::Board*, uint32_t) { return static_cast<uint32_t>(-500001); }

class ProcessNodeWalk : public ::testing::Test {
 protected:
  // The order of the rows matters: "Range" and "RANGE" are the same name once case is folded, and
  // the earlier row must win. "AI" next to "AIUsed" checks that a numbered name does not catch a
  // longer plain one.
  static const HandlerTable& testTable() {
    static HandlerTable table;
    return table.buildOnce([] {
      std::vector<NodeHandler> rows(7);
      rows[0].name = "AI";
      rows[0].numbered = true;
      rows[0].onNumbered = recordNumberedAi;
      rows[1].name = "AIUsed";
      rows[1].onNode = recordPlainNode;
      rows[2].name = "Mode";
      rows[2].onNode = recordPlainNode;
      rows[3].name = "Range";
      rows[3].onNode = recordPlainNode;
      rows[4].name = "RANGE";
      rows[4].onNode = recordOtherRange;
      rows[5].name = "Fail";
      rows[5].onNode = failWithIndexOutOfRange;
      rows[6].name = "Warn";
      rows[6].onNode = warnUnmappable;
      // A general handler gets the data pointer as text, while the numbered and plain handlers get
      // it as a uint32_t context.
      rows.push_back(NodeHandler::general("Text", false, [](pugi::xml_node, Prop::Board*, int channel, const char* d) {
        gProcessNodeCalls.push_back(std::string("Text ") + std::to_string(channel) + " " + (d ? d : "null"));
        return 0u;
      }));
      return rows;
    });
  }

  // data must fit the handlers the document reaches: a pointer to a uint32_t for numbered and
  // plain rows, a string for "Text". With null, the context arrives as 0. The board is null too,
  // which works because these handlers ignore it.
  uint32_t walk(const char* xml, const void* data = nullptr, int channel = 0) {
    gProcessNodeCalls.clear();
    EXPECT_TRUE(doc.load_string(xml));
    return ProcessNode(doc.document_element(), testTable(), nullptr, channel, data);
  }

  pugi::xml_document doc;
};

TEST_F(ProcessNodeWalk, NumberedAndPlainNamesFoldCase) {
  const uint32_t context = 7;
  // The comment and the bare text between the elements call no handler. The 7 behind the data
  // pointer arrives as the context of each call.
  EXPECT_EQ(walk("<r><AI3/><ai3/><AIUsed/><aiused/><!-- c -->text<Mode/></r>", &context), 0u);
  EXPECT_EQ(gProcessNodeCalls, (std::vector<std::string>{"AI3#3/7", "ai3#3/7", "AIUsed/7", "aiused/7", "Mode/7"}));
}

TEST_F(ProcessNodeWalk, NamesThatDoNotMatchAreSkippedSilently) {
  korva_test::CapturedDevLog log(LogKernelCalls);
  // A plain row takes no number; a number beyond 32 bits reads as none.
  walk("<r><Mode2/><AI99999999999/><AI2147483648/><Unknown/><AI2147483647/></r>");
  // 2147483647 is the largest int and is taken; 2147483648 is one more, so that name counts as
  // having no match.
  EXPECT_EQ(gProcessNodeCalls, (std::vector<std::string>{"AI2147483647#2147483647/0"}));
  EXPECT_EQ(log.all().find("ERR"), std::string::npos);
}

TEST_F(ProcessNodeWalk, ANumberedRowWithoutANumberHasNoCallable) {
  korva_test::CapturedDevLog log(LogOnError);
  // "AI" without a number does find its row, unlike the unknown names above, so it is logged as an
  // internal error. The walk still returns 0 and goes on to Mode.
  EXPECT_EQ(walk("<r><AI/><Mode/></r>"), 0u);
  EXPECT_EQ(gProcessNodeCalls, (std::vector<std::string>{"Mode/0"}));
  EXPECT_NE(log.all().find("ERR_INTERNAL_ERROR (100010)"), std::string::npos);
}

TEST_F(ProcessNodeWalk, TheFirstRowOfANameWins) {
  walk("<r><RANGE/><range/></r>");
  // Both spellings reach the "Range" row; a call of the later row would show as "second Range
  // row".
  EXPECT_EQ(gProcessNodeCalls, (std::vector<std::string>{"RANGE/0", "range/0"}));
}

TEST_F(ProcessNodeWalk, HandlerResultsAreLoggedAndTheWalkGoesOn) {
  korva_test::CapturedDevLog log(LogOnWarning);
  // Neither code stops the walk or reaches the caller. Warn is absent from the recorded calls
  // because its handler records nothing; its record in the log shows that it ran.
  EXPECT_EQ(walk("<r><Fail/><Warn/><Mode/></r>"), 0u);
  EXPECT_EQ(gProcessNodeCalls, (std::vector<std::string>{"failing", "Mode/0"}));
  const auto errors = log.recordsAt(SpdLevel::err);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].text.find(getErrorConstantText(500000)), std::string::npos);
  EXPECT_NE(errors[0].text.find("Entering ProcessNode("), std::string::npos);
  const auto warnings = log.recordsAt(SpdLevel::warn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].text.find(getErrorConstantText(-500001)), std::string::npos);
}

TEST_F(ProcessNodeWalk, ErrorsAreNotWrittenWhenLoggingIsOff) {
  korva_test::CapturedDevLog log(LogOff);
  // Takes both error paths, a handler that returns a code and a row with no callable.
  walk("<r><Fail/><AI/></r>");
  EXPECT_TRUE(log.texts().empty());
}

TEST_F(ProcessNodeWalk, GeneralHandlersGetTheChannelAndTheDataAsText) {
  walk("<r><Text/></r>", "FGen", 5);
  EXPECT_EQ(gProcessNodeCalls, (std::vector<std::string>{"Text 5 FGen"}));
}

}  // namespace
