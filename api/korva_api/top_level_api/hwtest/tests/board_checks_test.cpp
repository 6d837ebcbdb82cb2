// The check definitions of a board's property document and the I2C writes
// of its checks, on a board of the board driver model with a recording I2C
// transport.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AiSelfTestExecutors.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "HardwareChecks.h"
#include "HardwareChecksCommon.h"
#include "I2CAccess.h"
#include "KorvaBackends.h"
#include "board_fixture.h"

namespace korva_test {
namespace {

struct Write {
  std::uint8_t address7;
  std::uint32_t bus;
  std::vector<std::uint8_t> bytes;
  bool operator==(const Write&) const = default;
};

// Records every write; the first `failures` writes are not acknowledged,
// and every write reports `attempts` bus attempts.
struct RecordingTransport : i2c::IfI2CAccess {
  int readCommandWord(std::uint8_t, std::uint32_t, std::uint8_t, std::uint16_t&) override { return 0; }
  int readByte(std::uint8_t, std::uint32_t, std::uint8_t&) override { return 0; }
  int writeByte(std::uint8_t address7, std::uint32_t bus, std::uint8_t byte, int& tries) override {
    writes.push_back({address7, bus, {byte}});
    return answer(tries);
  }
  using i2c::IfI2CAccess::writeCommandByte;
  int writeCommandByte(std::uint8_t address7, std::uint32_t bus, std::uint8_t command, std::uint8_t value,
                       int& tries) override {
    writes.push_back({address7, bus, {command, value}});
    return answer(tries);
  }
  int getType() const override { return i2c::kI2CAccessNone; }
  int answer(int& tries) {
    tries = attempts;
    return failures-- > 0 ? kNotAcknowledged : 0;
  }
  static constexpr int kNotAcknowledged = 776;
  std::vector<Write> writes;
  int failures = 0;
  int attempts = 1;
};

class BoardChecksOnABoard : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    makeBoards(1);
    g_boardCount = 1;
    backendFactories().i2cAccess.registerType("I2CAccess_Fpga", [this](int) { return transport; });
  }
  void describe(const std::string& variable) {
    auto document = std::make_shared<pugi::xml_document>();
    const std::string text =
        "<BoardProperties><BoardSetup><BaseBoard><Devices><I2CAccess>I2CAccess_Fpga</I2CAccess></Devices>"
        "</BaseBoard></BoardSetup>" +
        variable + "</BoardProperties>";
    ASSERT_TRUE(document->load_string(text.c_str()));
    getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(document);
    getBoardMgr().partAt<BoardBackendAccess>(0)->getBackends()->createAll(0);
  }
  hwtest::I2CTest run(const char* definition) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(definition));
    hwtest::I2CTest test(document.document_element());
    test.execute(0);
    return test;
  }
  void TearDown() override {
    for (int kind : {kCheckKindCommand, kCheckKindI2C}) clearBoardChecks(0, kind, kCheckSideBase, "");
    clearBoardChecks(0, kCheckKindI2C, kCheckSideCon, "");
    BoardFixture::TearDown();
  }
  std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
};

TEST_F(BoardChecksOnABoard, StepsWriteTheirBytesToTheSevenBitAddress) {
  ASSERT_NO_FATAL_FAILURE(describe(""));
  const struct {
    const char* definition;
    std::vector<Write> writes;
  } cases[] = {
      {"<C Adress='0x40' CMD='0x1234' SCLSource='0x4000000'>a</C>", {{0x20, 0x4000000, {0x12, 0x34}}}},
      {"<C Adress='0x40' CMD='0x06' SCLSource='0x10000'>b</C>", {{0x20, 0x10000, {0x06}}}},
      {"<C Adress='zz' CMD='0x06'>c</C>", {}},
      {"<C Adress='0x40' CMD='0x123'>d</C>", {}},
      {"<C Adress='0x40' CMD='1234'>e</C>", {}},
  };
  for (const auto& c : cases) {
    transport->writes.clear();
    const hwtest::I2CTest test = run(c.definition);
    EXPECT_EQ(transport->writes, c.writes) << c.definition;
    EXPECT_EQ(test.I2CTest_result, c.writes.empty() ? 100010 : 0) << c.definition;
  }
}

TEST_F(BoardChecksOnABoard, AFailingStepEndsTheSequence) {
  ASSERT_NO_FATAL_FAILURE(describe(""));
  transport->failures = 1;
  transport->attempts = 3;
  const hwtest::I2CTest failed =
      run("<S Name='Pair'><TestStep Adress='0x40' CMD='0x01'/><TestStep Adress='0x42' CMD='0x02'/></S>");
  ASSERT_EQ(transport->writes.size(), 1u);
  EXPECT_EQ(failed.I2C_steps[0].I2CStep_result, RecordingTransport::kNotAcknowledged);
  // The step that did not run counts with its initial 100010, the largest.
  EXPECT_EQ(failed.I2CTest_result, 100010);
  EXPECT_EQ(failed.I2C_tries_needed, 3);
  EXPECT_EQ(failed.I2C_steps[1].I2C_tries, -1);

  const hwtest::I2CTest passed = run("<C Adress='0x40' CMD='0x01'>three tries</C>");
  EXPECT_EQ(passed.I2CTest_result, 0);
  EXPECT_EQ(passed.I2C_tries_needed, 3);
}

TEST_F(BoardChecksOnABoard, LoadingTakesWhatTheSideAndKindSelect) {
  ASSERT_NO_FATAL_FAILURE(
      describe("<Variable><HardwareCheck Target='Base'>"
               "<A Type='Command' CMD='BoardRamCheck'>RAM</A><B Type='Command' CMD='boardramcheck'>ram again</B>"
               "<C Type='Command' CMD='GA_PIN_Check'/><D Type='I2C' CMD='0x00'>expander</D><E Type='Other'>x</E>"
               "</HardwareCheck><HardwareCheck Target='Con'><F Type='Command' CMD='DataTransferCheck'>DT</F>"
               "</HardwareCheck><HardwareCheck Target='CANBase'><G Type='CAN'>loop</G></HardwareCheck></Variable>"));
  EXPECT_EQ(loadBoardChecks(0, kCheckKindCommand, kCheckSideBase), 0);
  const std::vector<CommandTest>& commands = testListsOf(0).commandTests;
  ASSERT_EQ(commands.size(), 1u) << "one test per command name, whatever its case; none without a name";
  EXPECT_EQ(commands[0].device, "RAM");
  EXPECT_EQ(loadBoardChecks(0, kCheckKindI2C, kCheckSideBase), 0);
  EXPECT_EQ(testListsOf(0).i2cTestsBase.size(), 1u);
  EXPECT_EQ(loadBoardChecks(0, kCheckKindCommand, kCheckSideCon), 100008);
  EXPECT_EQ(loadBoardChecks(0, kCheckKindI2C, 2), 100008);
  EXPECT_EQ(loadBoardChecks(0, kCheckKindCAN, kCheckSideBase), 0) << "no CAN channels";
  EXPECT_EQ(clearBoardChecks(0, kCheckKindI2C, 2, ""), 100008);
  EXPECT_EQ(clearBoardChecks(0, kCheckKindCAN, kCheckSideCon, ""), 0);
}

TEST_F(BoardChecksOnABoard, WithoutDefinitionsNothingIsToBeChecked) {
  ASSERT_NO_FATAL_FAILURE(describe("<Variable/>"));
  EXPECT_EQ(loadBoardChecks(0, kCheckKindI2C, kCheckSideBase), 100008);
  EXPECT_EQ(getHardwareCheckPassed(0, 0, ""), "NA");
  EXPECT_EQ(getHardwareCheckPassed(0, 0, "Base"), "");
  EXPECT_EQ(getHardwareCheckPassed(0, 0, "CAN"), "Target Unknown");
}

TEST_F(BoardChecksOnABoard, ADocumentWithoutTestsPassesNothing) {
  ASSERT_NO_FATAL_FAILURE(
      describe("<Variable><HardwareCheck Target='Base'><D Type='I2C' CMD='0x00'>e</D>"
               "</HardwareCheck></Variable>"));
  EXPECT_EQ(getHardwareCheckPassed(0, 0, "Base"), "Undone");
  EXPECT_EQ(hwcheck::GenerateResultXML_HWCHECK(0, 0, 3), 100008);
  ASSERT_EQ(hwcheck::GenerateResultXML_HWCHECK(0, 0, 0), 0);
  EXPECT_EQ(getHardwareCheckPassed(0, 0, "Base"), "NA");
  ASSERT_EQ(loadBoardChecks(0, kCheckKindI2C, kCheckSideBase), 0);
  for (hwtest::I2CTest& test : testListsOf(0).i2cTestsBase) test.execute(0);
  ASSERT_EQ(hwcheck::GenerateResultXML_HWCHECK(0, 0, 0), 0);
  EXPECT_EQ(getHardwareCheckPassed(0, 0, "Base"), "True");
}

// Executors whose range check holds the given test cases.
struct RangeCheckExecutors final : IfSelfTestAI {
  int performHWCheckAI(int, int, int) override { return 0; }
  int performHWCheckRangeAI(int, int, int) override { return 0; }
  int performModeChecks(ModeCheckExecutor, int, int) override { return 0; }
  int performSelfJustageAI(int, int) override { return 0; }
  int performThreeWireOffsetMeasurement(int, int) override { return 0; }
  int performOffsetCompensationMeasurement(int, int) override { return 0; }
  int getThreeWireOffsetMeasurementResult(int, int, const std::string&, std::string&) override { return 0; }
  int getOffsetCompensationMeasurementResult(int, int, const std::string&, std::string&) override { return 0; }
  std::vector<RangeCheckCase> rangeCheckCases() override { return cases; }
  std::vector<RangeCheckCase> cases;
};

TEST_F(BoardChecksOnABoard, TheRangeCheckDocumentShowsProgressUntilItIsFinished) {
  ASSERT_NO_FATAL_FAILURE(describe("<Variable/>"));
  auto executors = std::make_shared<RangeCheckExecutors>();
  korva_seams::selfTestAIExecutors.refill([&](std::shared_ptr<IfSelfTestAI>& out) {
    out = executors;
    return 0;
  });
  constexpr std::uint32_t kMs = 0x71003, kSeconds = 0x70000, kVolt = 0x10000;
  const struct {
    std::vector<RangeCheckCase> cases;
    const char* duration;  // null: finished
  } rows[] = {
      // 250 ms + 1.5 s, and 2 ms: the finished case and that of board 5 do not count.
      {{{0, 1, {{250, kMs}, {1.5f, kSeconds}}},
        {0, 3, {{2, kMs}, {0, kMs}}},
        {0, 4, {{9, kMs}, {9, kMs}}},
        {5, 0, {{7, kMs}, {7, kMs}}}},
       "1752 msec"},
      {{{0, 2, {{1, kMs}, {3, kVolt}}}, {0, 2, {{1, kMs}, {1, kMs}}}}, "0 "},
      {{{0, 4, {{1, kMs}, {1, kMs}}}, {5, 1, {{1, kMs}, {1, kMs}}}}, nullptr},
  };
  for (const auto& row : rows) {
    executors->cases = row.cases;
    std::string text = "unchanged";
    ASSERT_EQ(GetHardwareCheckRange(0, 100000, "AIALL", text), 0);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(text.c_str())) << text;
    pugi::xml_node root = document.document_element();
    EXPECT_STREQ(root.name(), "HardwareCheckRange");
    if (row.duration) {
      EXPECT_STREQ(root.attribute("EstDuration").value(), row.duration);
      EXPECT_FALSE(root.first_child()) << text;
    } else {
      EXPECT_FALSE(root.attribute("EstDuration"));
      // The board has no AI channel: nothing was checked.
      EXPECT_STREQ(root.child("BoardId0").attribute("Passed").value(), "NA") << text;
    }
  }
  EXPECT_EQ(getRangeCheckBoardResult(0, 100000), "NA");
  korva_seams::selfTestAIExecutors.refill([](std::shared_ptr<IfSelfTestAI>& out) {
    out = nullptr;
    return 0;
  });
  std::string text = "unchanged";
  EXPECT_EQ(GetHardwareCheckRange(0, 0, "AI0", text), 100019);
  EXPECT_EQ(text, "unchanged");
  korva_seams::selfTestAIExecutors.clear();
}

}  // namespace
}  // namespace korva_test
