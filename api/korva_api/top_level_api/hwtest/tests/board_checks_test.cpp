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
#include "HardwareChecksBoardTests.h"
#include "HardwareChecksCommon.h"
#include "I2CAccess.h"
#include "KorvaBackends.h"
#include "KorvaIoctl.h"
#include "ManualWaitClock.h"
#include "OpenCommands.h"
#include "board_fixture.h"
#include "fake_check_calls.h"
#include "vmpxi_api_codes.h"

namespace korva_test {
namespace {

// One recorded write. The defaulted comparison lets a test compare whole lists of writes, order
// and number of bytes included.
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
  // The counter drops with every write: failures = 1 gives 776 for the first write and 0 for the
  // later ones. `tries` is set in either case, as a failed write also reports its attempts.
  int answer(int& tries) {
    tries = attempts;
    return failures-- > 0 ? kNotAcknowledged : 0;
  }
  static constexpr int kNotAcknowledged = 776;
  std::vector<Write> writes;
  int failures = 0;
  int attempts = 1;
};

// Provides one board whose I2C access is the recording transport. A test first calls describe() to
// give the board its definitions and create its backends, then runs checks and looks at what the
// transport recorded.
class BoardChecksOnABoard : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    makeBoards(1);
    g_boardCount = 1;
    // Hands out the fixture's own transport, so a test can set failures and read writes through
    // the same object the code under test uses.
    backendFactories().i2cAccess.registerType("I2CAccess_Fpga", [this](int) { return transport; });
  }
  // Wraps the given XML in a property document that names the registered transport. Its ASSERT
  // only leaves this function, which is why tests wrap the call in ASSERT_NO_FATAL_FAILURE.
  void describe(const std::string& variable, int board = 0) {
    auto document = std::make_shared<pugi::xml_document>();
    const std::string text =
        "<BoardProperties><BoardSetup><BaseBoard><Devices><I2CAccess>I2CAccess_Fpga</I2CAccess></Devices>"
        "</BaseBoard></BoardSetup>" +
        variable + "</BoardProperties>";
    ASSERT_TRUE(document->load_string(text.c_str()));
    getBoardMgr().partAt<BoardDocuments>(board)->setPropertiesXML(document);
    // Must follow setPropertiesXML, because the I2C access to create is named in that document.
    getBoardMgr().partAt<BoardBackendAccess>(board)->getBackends()->createAll(board);
  }
  hwtest::I2CTest run(const char* definition) {
    pugi::xml_document document;
    // EXPECT and not ASSERT, since a fatal assertion needs a function returning void.
    EXPECT_TRUE(document.load_string(definition));
    hwtest::I2CTest test(document.document_element());
    test.execute(0);
    return test;
  }
  void TearDown() override {
    // Both board numbers are cleared because RegisterTests derives from this fixture and uses two
    // boards. It happens before the base class takes the boards down.
    for (int board : {0, 1}) {
      for (int kind : {kCheckKindCAN, kCheckKindCommand, kCheckKindI2C})
        clearBoardChecks(board, kind, kCheckSideBase, "");
      clearBoardChecks(board, kCheckKindI2C, kCheckSideCon, "");
    }
    BoardFixture::TearDown();
  }
  std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
};

// The cases cover both lengths of write and three refusals: an address that is not hexadecimal, a
// command of three digits and a command without "0x".
TEST_F(BoardChecksOnABoard, StepsWriteTheirBytesToTheSevenBitAddress) {
  ASSERT_NO_FATAL_FAILURE(describe(""));
  const struct {
    const char* definition;
    // Expected writes carry the address shifted right by one, 0x40 as 0x20. An empty list means
    // the step must be refused without touching the bus.
    std::vector<Write> writes;
  } cases[] = {
      {"<C Adress='0x40' CMD='0x1234' SCLSource='0x4000000'>a</C>", {{0x20, 0x4000000, {0x12, 0x34}}}},
      {"<C Adress='0x40' CMD='0x06' SCLSource='0x10000'>b</C>", {{0x20, 0x10000, {0x06}}}},
      {"<C Adress='zz' CMD='0x06'>c</C>", {}},
      {"<C Adress='0x40' CMD='0x123'>d</C>", {}},
      {"<C Adress='0x40' CMD='1234'>e</C>", {}},
  };
  for (const auto& c : cases) {
    // The transport is shared by all cases, so what the previous one wrote has to go first.
    transport->writes.clear();
    const hwtest::I2CTest test = run(c.definition);
    EXPECT_EQ(transport->writes, c.writes) << c.definition;
    // A refused step ends with the internal error, and as the only step it decides the result of
    // the whole check.
    EXPECT_EQ(test.I2CTest_result, c.writes.empty() ? 100010 : 0) << c.definition;
  }
}

// One unacknowledged write must keep the second step from being sent, while the attempts of the
// first still reach the test's total.
TEST_F(BoardChecksOnABoard, AFailingStepEndsTheSequence) {
  ASSERT_NO_FATAL_FAILURE(describe(""));
  // Just the first write fails, so the same transport answers the later check in this test with
  // success.
  transport->failures = 1;
  transport->attempts = 3;
  const hwtest::I2CTest failed =
      run("<S Name='Pair'><TestStep Adress='0x40' CMD='0x01'/><TestStep Adress='0x42' CMD='0x02'/></S>");
  ASSERT_EQ(transport->writes.size(), 1u);
  EXPECT_EQ(failed.I2C_steps[0].I2CStep_result, RecordingTransport::kNotAcknowledged);
  // The step that did not run counts with its initial 100010, the largest.
  EXPECT_EQ(failed.I2CTest_result, 100010);
  // The maximum of 3 from the failed step and -1 from the one that was not sent.
  EXPECT_EQ(failed.I2C_tries_needed, 3);
  EXPECT_EQ(failed.I2C_steps[1].I2C_tries, -1);

  // The failure is used up by now, but three attempts are still reported, showing that a passed
  // check keeps its number of tries.
  const hwtest::I2CTest passed = run("<C Adress='0x40' CMD='0x01'>three tries</C>");
  EXPECT_EQ(passed.I2CTest_result, 0);
  EXPECT_EQ(passed.I2C_tries_needed, 3);
}

// One document with every kind of definition shows which of them each pair of kind and side picks
// up.
TEST_F(BoardChecksOnABoard, LoadingTakesWhatTheSideAndKindSelect) {
  ASSERT_NO_FATAL_FAILURE(
      describe("<Variable><HardwareCheck Target='Base'>"
               "<A Type='Command' CMD='BoardRamCheck'>RAM</A><B Type='Command' CMD='boardramcheck'>ram again</B>"
               "<C Type='Command' CMD='GA_PIN_Check'/><D Type='I2C' CMD='0x00'>expander</D><E Type='Other'>x</E>"
               "</HardwareCheck><HardwareCheck Target='Con'><F Type='Command' CMD='DataTransferCheck'>DT</F>"
               "</HardwareCheck><HardwareCheck Target='CANBase'><G Type='CAN'>loop</G></HardwareCheck></Variable>"));
  EXPECT_EQ(loadBoardChecks(0, kCheckKindCommand, kCheckSideBase), 0);
  const std::vector<CommandTest>& commands = testListsOf(0).commandTests;
  // Of three Command definitions one is left: the second repeats the command in lower case, and
  // the third has no text to name the device.
  ASSERT_EQ(commands.size(), 1u) << "one test per command name, whatever its case; none without a name";
  EXPECT_EQ(commands[0].device, "RAM");
  EXPECT_EQ(loadBoardChecks(0, kCheckKindI2C, kCheckSideBase), 0);
  EXPECT_EQ(testListsOf(0).i2cTestsBase.size(), 1u);
  // The Con side does define a Command check here, yet that pair of kind and side is refused.
  EXPECT_EQ(loadBoardChecks(0, kCheckKindCommand, kCheckSideCon), 100008);
  EXPECT_EQ(loadBoardChecks(0, kCheckKindI2C, 2), 100008);
  // A CAN definition is present; with no CAN channel on the board, loading it still succeeds.
  EXPECT_EQ(loadBoardChecks(0, kCheckKindCAN, kCheckSideBase), 0) << "no CAN channels";
  EXPECT_EQ(clearBoardChecks(0, kCheckKindI2C, 2, ""), 100008);
  EXPECT_EQ(clearBoardChecks(0, kCheckKindCAN, kCheckSideCon, ""), 0);
}

// The same lack of definitions is told in two ways: the summary over everything says "NA", while
// asking for "Base" alone gives an empty text.
TEST_F(BoardChecksOnABoard, WithoutDefinitionsNothingIsToBeChecked) {
  ASSERT_NO_FATAL_FAILURE(describe("<Variable/>"));
  EXPECT_EQ(loadBoardChecks(0, kCheckKindI2C, kCheckSideBase), 100008);
  EXPECT_EQ(getHardwareCheckPassed(0, 0, ""), "NA");
  EXPECT_EQ(getHardwareCheckPassed(0, 0, "Base"), "");
  EXPECT_EQ(getHardwareCheckPassed(0, 0, "CAN"), "Target Unknown");
}

// Follows one board from defined but not run, through a document written with empty lists, to a
// document with a passed test.
TEST_F(BoardChecksOnABoard, ADocumentWithoutTestsPassesNothing) {
  ASSERT_NO_FATAL_FAILURE(
      describe("<Variable><HardwareCheck Target='Base'><D Type='I2C' CMD='0x00'>e</D>"
               "</HardwareCheck></Variable>"));
  EXPECT_EQ(getHardwareCheckPassed(0, 0, "Base"), "Undone");
  // Code 3 lies outside 0 to 2 and must be refused before anything is stored.
  EXPECT_EQ(hwcheck::GenerateResultXML_HWCHECK(0, 0, 3), 100008);
  // The definitions have not been loaded yet, so the document holds zero tests and has to say "NA"
  // instead of "True".
  ASSERT_EQ(hwcheck::GenerateResultXML_HWCHECK(0, 0, 0), 0);
  EXPECT_EQ(getHardwareCheckPassed(0, 0, "Base"), "NA");
  ASSERT_EQ(loadBoardChecks(0, kCheckKindI2C, kCheckSideBase), 0);
  // Writing the document runs no test, so the steps are executed here first. The definition has no
  // address attribute, which does not make its step invalid.
  for (hwtest::I2CTest& test : testListsOf(0).i2cTestsBase) test.execute(0);
  ASSERT_EQ(hwcheck::GenerateResultXML_HWCHECK(0, 0, 0), 0);
  EXPECT_EQ(getHardwareCheckPassed(0, 0, "Base"), "True");
}

// Two Avalon boards whose devices are open, with register tests defined.
class RegisterTests : public BoardChecksOnABoard {
 protected:
  void SetUp() override {
    // Calls the base fixture directly and skips the parent's SetUp, which would make a single
    // board.
    BoardFixture::SetUp();
    makeBoards(2);
    g_boardCount = 2;
    for (int i : {0, 1}) {
      // The register tests go through the device handle, so each board needs an open one.
      g_boardProps[i].hDevice = open(i);
      // Large enough for the registers used below: 0x6FF0 selects the window and the data starts
      // at 0x7000.
      boards[static_cast<std::size_t>(i)]->setBarSize(0, 0x8000);
      identity(i).setFpgaType(FpgaType::Avalon);
      describe(
          "<Variable><HardwareCheck Target='Base'><A Type='Command' CMD='BoardRamCheck'>Board RAM</A>"
          "<B Type='Command' CMD='GA_PIN_Check'>Slot pins</B></HardwareCheck></Variable>",
          i);
    }
  }
  // The lookup result is used without a check, so the named test must be in the board's list;
  // executing a command test fills it.
  int state(int board, const char* name) { return findCommandTest(testListsOf(board).commandTests, name)->state; }
  // The BAR 0 writes of board i: {register, value}.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> writes(int i) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
    for (const RecordedRequest& r : boards[static_cast<std::size_t>(i)]->requests())
      if (r.code == KORVA_BAR_SET && r.input.u32(8) == 0) found.emplace_back(r.input.u32(12), r.input.u32(16));
    return found;
  }
  // Counts reads and writes of any BAR, so zero proves that a board was not touched at all.
  std::size_t accesses(int i) {
    std::size_t n = 0;
    for (const RecordedRequest& r : boards[static_cast<std::size_t>(i)]->requests())
      n += r.code == KORVA_BAR_SET || r.code == KORVA_BAR_GET;
    return n;
  }
};

// Writing all patterns before the first read is what reveals address lines that share a word; a
// read directly after each write would always find its own value.
TEST_F(RegisterTests, TheRamTestWritesEveryPatternBeforeReadingOne) {
  // Gives both boards working memory behind the window, so that each window value reaches its own
  // words.
  for (int i : {0, 1}) boards[static_cast<std::size_t>(i)]->emulateWindowedRam(0x6FF0, 0x7000, 0x1000);
  EXPECT_EQ(executeCMDTests_BoardRam(100010, 0, ""), 0);
  EXPECT_EQ(state(0, "BoardRamCheck"), 3);
  EXPECT_EQ(state(1, "BoardRamCheck"), 3);
  const auto w = writes(0);
  // 28 pairs make 56 writes, 28 window selections for reading make 84, and restoring the window
  // makes 85.
  ASSERT_EQ(w.size(), 28u * 2 + 28 + 1) << "28 (window, value) pairs, 28 windows to read, the window back";
  EXPECT_EQ(w[0], (std::pair<std::uint32_t, std::uint32_t>{0x6FF0, 0}));
  EXPECT_EQ(w[1], (std::pair<std::uint32_t, std::uint32_t>{0x7000, 0x2144DF1C}));
  // Index 22 starts the twelfth pair, the first one checked here in another window.
  EXPECT_EQ(w[22], (std::pair<std::uint32_t, std::uint32_t>{0x6FF0, 0x1000}));
  EXPECT_EQ(w[23], (std::pair<std::uint32_t, std::uint32_t>{0x7000, 0x6B86CD4D}));
  // The window register must be back at 0 at the end, as later users of the board expect to find
  // it there.
  EXPECT_EQ(w.back(), (std::pair<std::uint32_t, std::uint32_t>{0x6FF0, 0}));
}

TEST_F(RegisterTests, AliasedAddressLinesFailTheBoardAndMarkItCritical) {
  // Board 0's window words are plain registers: every base reaches the
  // same word, which only a read after all writes shows.
  boards[1]->emulateWindowedRam(0x6FF0, 0x7000, 0x1000);
  // The overall code is that of the failing board, although the one after it passes.
  EXPECT_EQ(executeCMDTests_BoardRam(100010, 0, ""), ERR_HW_TEST_CRITICAL);
  EXPECT_EQ(state(0, "BoardRamCheck"), 4);
  EXPECT_EQ(state(1, "BoardRamCheck"), 3) << "the second board is still tested";
  EXPECT_EQ(identity(0).getHWTestResult(), ERR_HW_TEST_CRITICAL);
  EXPECT_NE(identity(1).getHWTestResult(), ERR_HW_TEST_CRITICAL);
  // The result kept with the board's identity outlasts the test and blocks opening it.
  EXPECT_EQ(CmdOpenBoard(0, CMD_OPEN_BOARD, 0), ERR_HW_TEST_CRITICAL) << "the board stays closed";
  // The window is put back after a failure too.
  EXPECT_EQ(writes(0).back(), (std::pair<std::uint32_t, std::uint32_t>{0x6FF0, 0}));
}

// Boards with another kind of FPGA get state 7, and simulated ones count as passed with state 3.
// In both cases no register may be accessed.
TEST_F(RegisterTests, OnlyAvalonBoardsOfRealHardwareAreAccessed) {
  identity(0).setFpgaType(FpgaType::Legacy);
  identity(1).setFpgaType(FpgaType::Lattice_1);
  EXPECT_EQ(executeCMDTests_BoardRam(100010, 0, ""), 0);
  EXPECT_EQ(executeCMDTests_GA_PIN(100010, 0, ""), 0);
  for (int i : {0, 1}) {
    EXPECT_EQ(state(i, "BoardRamCheck"), 7) << i;
    EXPECT_EQ(state(i, "GA_PIN_Check"), 7) << i;
    EXPECT_EQ(accesses(i), 0u) << i;
  }
  // Board 0 becomes testable by type again, so only the simulated mode can keep the accesses at
  // zero.
  identity(0).setFpgaType(FpgaType::Avalon);
  g_simulatedMode = true;
  EXPECT_EQ(executeCMDTests_BoardRam(0, 0, ""), 0);
  EXPECT_EQ(executeCMDTests_GA_PIN(0, 0, ""), 0);
  EXPECT_EQ(state(0, "BoardRamCheck"), 3);
  EXPECT_EQ(state(0, "GA_PIN_Check"), 3);
  EXPECT_EQ(accesses(0), 0u);
  // A target on the other side is accepted without an error.
  EXPECT_EQ(executeCMDTests_BoardRam(0, 0, "con"), 0);
}

// Only the low byte counts, and it may use its lower five bits: 0x1F passes and 0x20 fails. 0x100
// passes because its low byte is 0, and 0xE0 fails on the three upper bits.
TEST_F(RegisterTests, TheSlotAddressLiesInThePinByte) {
  const std::pair<std::uint32_t, int> cases[] = {{0x1F, 3}, {0x20, 4}, {0x100, 3}, {0xE0, 4}};
  for (auto [value, expected] : cases) {
    boards[0]->setReg(0, 0x14, value);
    EXPECT_EQ(executeCMDTests_GA_PIN(0, 0, "Base"), 0) << value;
    EXPECT_EQ(state(0, "GA_PIN_Check"), expected) << value;
  }
}

TEST_F(RegisterTests, AnUnreadableSlotRegisterStopsTheTest) {
  // Run once on board 1 alone so that its test list exists and can be given a marker.
  ASSERT_EQ(executeCMDTests_GA_PIN(1, 0, ""), 0);
  // A state this run would not produce by passing, so an unchanged 8 shows that board 1 was not
  // reached.
  findCommandTest(testListsOf(1).commandTests, "GA_PIN_Check")->state = 8;
  // Makes the register read itself fail on board 0, which is a different case from reading a wrong
  // value.
  boards[0]->failCall(KORVA_BAR_GET);
  EXPECT_EQ(executeCMDTests_GA_PIN(100010, 0, ""), ERR_HW_TEST_CRITICAL);
  EXPECT_EQ(state(0, "GA_PIN_Check"), 4);
  EXPECT_EQ(state(1, "GA_PIN_Check"), 8) << "the later board keeps its code";
}

// The data-transfer check's phases over scripted calls.
class DataTransferPhases : public BoardChecksOnABoard {
 protected:
  void SetUp() override {
    // The parent's SetUp comes first: describe() needs its board and the registered transport.
    BoardChecksOnABoard::SetUp();
    describe(
        "<Variable><HardwareCheck Target='Base'><A Type='Command' CMD='BoardRamCheck'>Board RAM</A>"
        "<B Type='Command' CMD='DataTransferCheck'>Transfer</B></HardwareCheck></Variable>");
  }
  std::vector<std::string> sets() const {
    std::vector<std::string> found;
    for (const std::string& line : calls.lines)
      if (line.rfind("set ", 0) == 0 || line.find('=') != std::string::npos) found.push_back(line);
    return found;
  }
  FakeCheckCalls calls;
  ManualWaitClock clock;
};

// The whole list is compared in order, so a setting that is added, dropped or moved shows up here.
TEST_F(DataTransferPhases, TheSetUpLeavesOnlyBoardCounterZeroCountingTheClock) {
  EXPECT_EQ(SetDataTransferCheck(0, 0, "Base", "configbrds", calls), 0);
  // A phase name in the wrong case returns 0 as well; only the missing calls show that nothing was
  // done.
  EXPECT_TRUE(calls.lines.empty()) << "the phases compare with case";
  ASSERT_EQ(SetDataTransferCheck(0, 0, "Base", "ConfigBrds", calls), 0);
  EXPECT_EQ(calls.lines.front(), "get 0 0x0032");
  const std::vector<std::string> expected = {
      "set 0 0x0003=0",
      "set 0 0x0102=20000",
      "set 0 0x0107=100",
      "BoardId00/AcqProp SampleRate=200000",
      "BoardId00/AcqProp OperationMode=Slave",
      "BoardId00/AcqProp ExtTrigger=False",
      "BoardId00/AcqProp ExtClk=False",
      "BoardId00/AcqProp OverSampling=Off",
      "BoardId00/AIALL Used=False",
      "BoardId00/CNTALL Used=False",
      "BoardId00/CNTALL UsedSub=False",
      "BoardId00/DISCRETALL Used=False",
      "BoardId00/BoardCNTALL Used=False",
      "BoardId00/BoardCNTALL UsedSub=False",
      "BoardId00/BoardCNT0 Used=True",
      "BoardId00/BoardCNT0 Mode=Events",
      "BoardId00/BoardCNT0 Source_A=ACQ_CLK",
      "BoardId00/BoardCNT0 Filter_A=0.5",
      "BoardId00/BoardCNT0 Reset=OnReStart",
      "set 0 0x0010=0",
  };
  EXPECT_EQ(sets(), expected);
  EXPECT_EQ(testListsOf(0).boardName, identity(0).getDisplayName());
  EXPECT_EQ(SetDataTransferCheck(0, 0, "", "ConfigBrds", calls), ERR_TARGET_UNKNOWN);
}

// A board reporting a running acquisition must keep its settings. The call still returns 0, so the
// empty list of settings is the actual proof.
TEST_F(DataTransferPhases, AnAcquiringBoardIsNotSetUp) {
  calls.onGet = [](int, std::uint32_t command, std::int32_t& value) {
    // Only the acquisition state reads as 1; every other query gives 0.
    value = command == CMD_ACQ_STATE ? 1 : 0;
    return 0;
  };
  ASSERT_EQ(SetDataTransferCheck(0, 0, "Base", "ConfigBrds", calls), 0);
  EXPECT_TRUE(sets().empty());
}

// Uses the highest of 40 AI channels and a discrete line above 32, so a layout cut at 32 entries
// would be noticed.
TEST_F(DataTransferPhases, ALayoutOfFortyChannelsKeepsThemAll) {
  BOARD_PROP& record = *identity(0).getRawBoard();
  record.FeatureInfo.Board.MaxChannelCountAI = 40;
  record.FeatureInfo.Board.MaxChannelCountBoardCNT = 1;
  record.FeatureInfo.Board.MaxChannelCountDiscret = 40;
  calls.onGetText = [](const std::string& target, const std::string& item, std::string& value) {
    value = target == "BoardId00/AI39" || target == "BoardId00/DISCRET33" ||
                    (target == "BoardId00/BoardCNT0" && item == "Used")
                ? "True"
                : "False";
    return 0;
  };
  EXPECT_EQ(collectDataTransferLayout(0, calls), 0);
  // Forty AI entries with only the last one set, followed by the four values for the remaining
  // parts.
  std::vector<int> expected(40, 0);
  expected[39] = 1;
  expected.insert(expected.end(), {4, 0, 0, 6});
  EXPECT_EQ(dataTransferLayoutOf(0).elements(), expected);
  EXPECT_TRUE(calls.linesStarting("BoardId00/DISCRET48").empty()) << "lines beyond 47 are not consulted";
}

// The board reports running while no data arrives, so the phase can end only by its time budget.
// It must then stop the board, mark the test and store the document.
TEST_F(DataTransferPhases, TheExecutePhaseTimesOutStopsAndWritesTheDocument) {
  ASSERT_EQ(SetDataTransferCheck(0, 0, "Base", "ConfigBrds", calls), 0);
  // The sample rate enters the time budget; the value matches what the set-up phase wrote.
  calls.onGetText = [](const std::string&, const std::string& item, std::string& value) {
    value = item == "SampleRate" ? "200000" : "False";
    return 0;
  };
  calls.onGet = [](int, std::uint32_t command, std::int32_t& value) {
    value = command == CMD_ACQ_STATE ? 1 : 0;  // running, nothing arrives
    return 0;
  };
  // Drops the calls of the set-up phase, so that the last line checked below belongs to the
  // execute phase.
  calls.lines.clear();
  ASSERT_EQ(SetDataTransferCheck(0, 0, "Base", "ExecuteBrds", calls), 0);
  // 2·10000 / 200000 s rounds up to the least budget, 2 s.
  EXPECT_GE(clock.elapsedMs(), 2000);
  // The 20 ms above the budget leave room for the last waiting step.
  EXPECT_LE(clock.elapsedMs(), 2020);
  EXPECT_EQ(calls.lines.back(), "set 0 0x0005=0");
  std::shared_ptr<CheckDocument> stored = storedCheck(0, kDataTransferCheck);
  ASSERT_TRUE(stored);
  pugi::xml_node check = stored->document.document_element();
  EXPECT_STREQ(check.attribute("Type").value(), "DataTransferCheck");
  EXPECT_STREQ(check.attribute("Test").value(), "DataTransferCheck");
  EXPECT_STREQ(check.child("ID0").attribute("Device").value(), "Board RAM");
  // The RAM test was not run in this phase but is listed all the same, since the document is
  // written from the board's whole command list.
  EXPECT_STREQ(check.child("ID0").attribute("Passed").value(), "Undone");
  EXPECT_STREQ(check.child("ID1").attribute("Device").value(), "Transfer");
  EXPECT_STREQ(check.child("ID1").attribute("Passed").value(), "Timeout");
  EXPECT_STREQ(check.attribute("Passed").value(), "HardwareError");
  // Checks that the writer takes Base alone, not the code for both sides.
  EXPECT_EQ(hwcheck::GenerateResultXML_DataTrans(0, 0, 2), ERR_TARGET_UNKNOWN);
}

// Finishes the check without an execute phase in between, so the test has no outcome of its own
// and has to be given state 9.
TEST_F(DataTransferPhases, ATestStillUndoneIsAFailure) {
  ASSERT_EQ(SetDataTransferCheck(0, 0, "Base", "ConfigBrds", calls), 0);
  finishDataTransferCheck(0, 0, "Base", calls);
  EXPECT_EQ(findCommandTest(testListsOf(0).commandTests, "DataTransferCheck")->state, 9);
  EXPECT_STREQ(storedCheck(0, kDataTransferCheck)->document.document_element().child("ID1").attribute("Passed").value(),
               "eTR_Failure");
}

// One definition becomes one check for each CAN channel of the board, ID0 for CAN0 and ID1 for
// CAN1.
TEST_F(BoardChecksOnABoard, TheCanCheckRunsOneCheckPerChannel) {
  ASSERT_NO_FATAL_FAILURE(
      describe("<Variable><HardwareCheck Target='CANBase'><C Type='CAN' Name='Bus'>"
               "<TestStep Test='CAN_TransceiverCommunication' ExpectedTransceiverResponse='tcan'/></C>"
               "</HardwareCheck></Variable>"));
  // Without this the board has no CAN channels and loading the definitions yields no checks.
  identity(0).getRawBoard()->FeatureInfo.Board.MaxChannelCountCAN = 2;
  FakeCheckCalls calls;
  // The expected response is "tcan", so this answer passes only if the comparison ignores case and
  // accepts a part of the text.
  calls.transceiverAnswer = "TCAN1469";
  EXPECT_EQ(SetCANCheck(0, 0, "", "", calls), 0);
  std::shared_ptr<CheckDocument> stored = storedCheck(0, kCanCheck);
  ASSERT_TRUE(stored);
  pugi::xml_node check = stored->document.document_element();
  EXPECT_STREQ(check.attribute("Type").value(), "CANCheck");
  EXPECT_STREQ(check.child("ID0").attribute("Channel").value(), "CAN0");
  EXPECT_STREQ(check.child("ID1").attribute("Channel").value(), "CAN1");
  EXPECT_STREQ(check.attribute("Passed").value(), "True");
  EXPECT_EQ(calls.linesStarting("transceiver").size(), 2u);
  // A host's open CAN session is not ended under it.
  calls.lines.clear();
  calls.canOpen = true;
  // The refusal has to come before the first call to the board, which the empty list of lines
  // proves.
  EXPECT_EQ(SetCANCheck(0, 0, "", "", calls), ERR_DAQ_ALREADY_STARTED);
  EXPECT_TRUE(calls.lines.empty());
  EXPECT_EQ(testListsOf(0).canTests.front().CANTest_result, 100010) << "the lists show the check not run";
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
  // Returns a copy of `cases`, so a test can set new ones between two calls.
  std::vector<RangeCheckCase> rangeCheckCases() override { return cases; }
  std::vector<RangeCheckCase> cases;
};

// Covers the three answers of the range check: an estimate, an estimate that cannot be summed up,
// and the finished document.
TEST_F(BoardChecksOnABoard, TheRangeCheckDocumentShowsProgressUntilItIsFinished) {
  ASSERT_NO_FATAL_FAILURE(describe("<Variable/>"));
  auto executors = std::make_shared<RangeCheckExecutors>();
  // The lambda holds its own access to the executors through a reference, so the seam must be
  // filled anew or cleared before this test ends.
  korva_seams::selfTestAIExecutors.refill([&](std::shared_ptr<IfSelfTestAI>& out) {
    out = executors;
    return 0;
  });
  constexpr std::uint32_t kMs = 0x71003, kSeconds = 0x70000, kVolt = 0x10000;
  // Rows give the board, the state and two estimates of each case, then the expected text. The
  // first adds 250, 1500, 2 and 0 to 1752 ms.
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
    // Asks for board 0 alone, so in the third row the unfinished case of board 5 does not hold
    // back the result.
    ASSERT_EQ(GetHardwareCheckRange(0, 100000, "AIALL", text), 0);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(text.c_str())) << text;
    pugi::xml_node root = document.document_element();
    EXPECT_STREQ(root.name(), "HardwareCheckRange");
    if (row.duration) {
      EXPECT_STREQ(root.attribute("EstDuration").value(), row.duration);
      // While the check runs the root has the estimate and no board elements.
      EXPECT_FALSE(root.first_child()) << text;
    } else {
      EXPECT_FALSE(root.attribute("EstDuration"));
      // The board has no AI channel: nothing was checked.
      EXPECT_STREQ(root.child("BoardId0").attribute("Passed").value(), "NA") << text;
    }
  }
  EXPECT_EQ(getRangeCheckBoardResult(0, 100000), "NA");
  // The seam now succeeds but delivers no executors, which has to be told apart from an error of
  // the seam itself.
  korva_seams::selfTestAIExecutors.refill([](std::shared_ptr<IfSelfTestAI>& out) {
    out = nullptr;
    return 0;
  });
  std::string text = "unchanged";
  EXPECT_EQ(GetHardwareCheckRange(0, 0, "AI0", text), 100019);
  // On failure the caller's text must stay untouched.
  EXPECT_EQ(text, "unchanged");
  // The seam is shared beyond this test, so the replacement is taken out again.
  korva_seams::selfTestAIExecutors.clear();
}

}  // namespace
}  // namespace korva_test
