// The board tests over scripted library calls: the RAM test's patterns, the
// CAN check and its loopback and transceiver tests, and the data-transfer
// test's acquisition loop over a ring in the test's memory.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "HardwareChecksBoardTests.h"
#include "ManualWaitClock.h"
#include "fake_check_calls.h"
#include "vmpxi_api_codes.h"

namespace korva_test {
namespace {

pugi::xml_node parse(pugi::xml_document& document, const char* text) {
  EXPECT_TRUE(document.load_string(text)) << text;
  return document.document_element();
}

TEST(RamTest, PatternsAreTheCrc32OfTheBigEndianAddress) {
  // ram_patterns.py: zlib.crc32 of each address packed as ">I".
  const std::pair<std::uint32_t, std::uint32_t> expected[] = {
      {0x00000000, 0x2144DF1C}, {0x00000004, 0x26291B05}, {0x00000008, 0x2F9F572E}, {0x00000010, 0x3CF3CF78},
      {0x00000020, 0x1A2AFFD4}, {0x00000040, 0x57989E8C}, {0x00000080, 0xCCFC5C3C}, {0x00000100, 0x385FEE5D},
      {0x00000200, 0x1372BD9E}, {0x00000400, 0x45281A18}, {0x00000800, 0xE99D5514}, {0x00001000, 0x6B86CD4D},
      {0x00002000, 0xB4C0FBBE}, {0x00004000, 0xD13D9019}, {0x00008000, 0x1AC74757}, {0x00010000, 0x2086B52B},
      {0x00020000, 0x22C00B72}, {0x00040000, 0x264D77C0}, {0x00080000, 0x2F578EA4}, {0x00100000, 0x3D627C6C},
      {0x00200000, 0x190999FC}, {0x00400000, 0x51DE52DC}, {0x00800000, 0xC071C49C}, {0x01000000, 0x99F8B879},
      {0x02000000, 0x8B4D1797}, {0x04000000, 0xAE26484B}, {0x08000000, 0xE4F0F7F3}, {0x10000000, 0x715D8883},
  };
  const std::array<RamTestEntry, 28> table = ramTestTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].address, expected[i].first) << i;
    EXPECT_EQ(table[i].crc32_value, expected[i].second) << i;
    const bool inWindow = i <= 10;
    EXPECT_EQ(table[i].windowBase, inWindow ? 0u : table[i].address) << i;
    EXPECT_EQ(table[i].reg, inWindow ? 0x7000u + table[i].address : 0x7000u) << i;
  }
}

// ---- CAN check ----

class CanCheck : public ::testing::Test {
 protected:
  hwtest::CANTestStep step(const char* definition, int channel = 0) {
    documents.emplace_back();
    return hwtest::CANTestStep(parse(documents.back(), definition), channel);
  }
  // Every frame the test sends comes straight back.
  void echo() {
    calls.onRead = [this](BOARD_CAN_FRAME* frames, int, std::int32_t& read) {
      frames[0] = calls.sent.back();
      read = 1;
      return 0;
    };
  }
  FakeCheckCalls calls;
  ManualWaitClock clock;
  std::deque<pugi::xml_document> documents;
};

TEST_F(CanCheck, AnAcquiringBoardIsLeftAloneAfterThreeStateReads) {
  calls.onGet = [](int, std::uint32_t command, std::int32_t& value) {
    value = command == CMD_ACQ_STATE ? 1 : 0;
    return 0;
  };
  EXPECT_EQ(step("<S Test='CAN_Loopback'/>").test_CANLoopback(0, calls), ERR_DAQ_ALREADY_STARTED);
  EXPECT_EQ(calls.lines, std::vector<std::string>(3, "get 0 0x0032"));
}

TEST_F(CanCheck, NothingReceivedFailsAfterThreeFullAttempts) {
  EXPECT_EQ(step("<S Test='CAN_Loopback'/>").test_CANLoopback(0, calls), ERR_HW_TEST);
  EXPECT_EQ(calls.linesStarting("open").size(), 3u);
  EXPECT_EQ(calls.linesStarting("write").size(), 27u);
  EXPECT_EQ(calls.linesStarting("read").size(), 3u * 9 * 4);
  EXPECT_EQ(calls.linesStarting("close").size(), 3u);
  EXPECT_EQ(clock.sleptMs(), 3u * 9 * 4 * 50);
}

TEST_F(CanCheck, OnlyTheTestsOwnFramesCount) {
  const struct {
    const char* what;
    std::uint8_t port;
    std::uint32_t id;
    const char* data;
    int result;
  } cases[] = {
      {"another identifier", 1, 99, "12345678", ERR_HW_TEST},
      {"another channel", 0, 33, "12345678", ERR_HW_TEST},
      {"other data", 1, 33, "12345679", ERR_HW_TEST},
      {"the sent frame", 1, 35, "12345678", 0},
  };
  for (const auto& c : cases) {
    calls = FakeCheckCalls();
    calls.onRead = [&](BOARD_CAN_FRAME* frames, int, std::int32_t& read) {
      frames[0] = BOARD_CAN_FRAME{};
      frames[0].Port = c.port;
      frames[0].Id = c.id;
      frames[0].DataLength = 8;
      std::memcpy(frames[0].Data, c.data, 8);
      read = 1;
      return 0;
    };
    EXPECT_EQ(step("<S Test='CAN_Loopback'/>", 1).test_CANLoopback(0, calls), c.result) << c.what;
  }
}

TEST_F(CanCheck, TheLoopbackSendsNineFramesOnItsChannel) {
  echo();
  EXPECT_EQ(step("<S Test='CAN_Loopback'/>", 1).test_CANLoopback(3, calls), 0);
  ASSERT_EQ(calls.sent.size(), 9u) << "one attempt";
  for (std::size_t k = 0; k < calls.sent.size(); ++k) {
    EXPECT_EQ(calls.sent[k].Id, 33u + k);
    EXPECT_EQ(calls.sent[k].Port, 1);
    EXPECT_EQ(calls.sent[k].DataLength, 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(calls.sent[k].Data), 8), "12345678");
  }
  const std::vector<std::string>& lines = calls.lines;
  for (const char* line :
       {"BoardId03/AcqProp SampleRate=50000", "BoardId03/BoardCNT0 Reset=OnReStart", "BoardId03/CAN1 Loopback=True",
        "BoardId03/CAN1 BaudRate=500000", "start 3 1", "stop 3 -1", "set 3 0x0102=500", "set 3 0x0107=200"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

TEST_F(CanCheck, AFailingCallIsReturnedAfterThreeAttemptsAndTheChannelModeIsNot) {
  echo();
  const struct {
    const char* target;
    const char* item;
    int result;
  } cases[] = {{"BoardId00/CAN0", "Termination", ERR_INTERNAL_ERROR}, {"BoardId00/AI0", "Mode", 0}};
  for (const auto& c : cases) {
    calls.lines.clear();
    calls.sent.clear();
    calls.onSetText = [&](const std::string& target, const std::string& item, const std::string&) {
      return target == c.target && item == c.item ? ERR_INTERNAL_ERROR : 0;
    };
    EXPECT_EQ(step("<S Test='CAN_Loopback'/>").test_CANLoopback(0, calls), c.result) << c.item;
    EXPECT_EQ(calls.linesStarting("open").size(), c.result ? 3u : 1u) << c.item;
  }
}

TEST_F(CanCheck, StepsRunByTheirNameInAnyCase) {
  calls.transceiverAnswer = "xABCx";
  const struct {
    const char* definition;
    int transceiverResult;
    int result;
  } cases[] = {
      {"<S Test='can_transceivercommunication' ExpectedTransceiverResponse='abc'/>", 0, 0},
      {"<S Test='CAN_TransceiverCommunication' ExpectedTransceiverResponse='abd'/>", 0, ERR_HW_TEST},
      {"<S Test='CAN_TransceiverCommunication' ExpectedTransceiverResponse='abc'/>", ERR_INTERNAL_ERROR, ERR_HW_TEST},
      // The error text of a failed read is no answer, whatever is expected.
      {"<S Test='CAN_TransceiverCommunication'/>", ERR_INTERNAL_ERROR, ERR_HW_TEST},
      {"<S Test='CAN_TransceiverCommunication'/>", 0, 0},
      {"<S Test='CAN_Selftest'/>", 0, ERR_INTERNAL_ERROR},
      {"<S/>", 0, ERR_INTERNAL_ERROR},
      {"<S Test='can_loopback'/>", 0, ERR_HW_TEST},
  };
  for (const auto& c : cases) {
    calls.transceiverResult = c.transceiverResult;
    hwtest::CANTestStep s = step(c.definition, 2);
    s.execute(1, calls);
    EXPECT_EQ(s.CANStep_result, c.result) << c.definition;
  }
  EXPECT_EQ(calls.linesStarting("transceiver 1 2").size(), 5u);
  EXPECT_EQ(calls.linesStarting("open 1").size(), 3u) << "the loopback ran";
}

TEST_F(CanCheck, ChecksOfTwoChannelsAndAStoppedSequence) {
  pugi::xml_document sequence;
  parse(sequence,
        "<C Type='CAN' Name='Bus'><TestStep Test='CAN_TransceiverCommunication' ExpectedTransceiverResponse='TCAN'/>"
        "<TestStep Test='CAN_Loopback'/></C>");
  std::vector<hwtest::CANTest> checks;
  for (int channel : {0, 1}) checks.emplace_back(channel, sequence.document_element());
  calls.transceiverAnswer = "TCAN1469";
  checks[0].execute(0, calls);
  calls.transceiverAnswer = "none";
  checks[1].execute(0, calls);
  EXPECT_EQ(checks[1].CAN_steps[0].CANStep_result, ERR_HW_TEST);
  EXPECT_EQ(checks[1].CAN_steps[1].CANStep_result, 100010) << "not run";
  EXPECT_EQ(checks[1].CANTest_result, ERR_HW_TEST);
  pugi::xml_document out;
  pugi::xml_node parent = out.append_child("Check");
  hwtest::appendCANTestResults(checks, parent, 0);
  EXPECT_STREQ(parent.child("ID0").attribute("Test").value(), "Bus");
  EXPECT_STREQ(parent.child("ID0").attribute("Channel").value(), "CAN0");
  EXPECT_STREQ(parent.child("ID1").attribute("Channel").value(), "CAN1");
  EXPECT_STREQ(parent.child("ID1").attribute("Passed").value(), "HardwareError");
  EXPECT_FALSE(hwtest::allCANTestsPassed(checks));
  EXPECT_TRUE(hwtest::allCANTestsPassed({}));

  pugi::xml_document single;
  hwtest::CANTest named(0, parse(single, "<C Type='CAN' Test='CAN_Loopback'> Loop <b>back</b> </C>"));
  EXPECT_EQ(named.CAN_name, " Loop back");
  ASSERT_EQ(named.CAN_steps.size(), 1u);
  EXPECT_EQ(named.CAN_steps[0].CANStep_test, "CAN_Loopback");
}

// ---- data-transfer acquisition ----

// A ring of `words` one-word scans in which the board writes the counter
// value p at word p % words; freeing scans lets the board write the next
// round there. A batch starts wherever the reader stands.
struct FakeRing {
  explicit FakeRing(std::size_t words) : memory(words) {
    for (std::size_t i = 0; i < words; ++i) memory[i] = static_cast<std::int32_t>(i);
  }
  void attach(FakeCheckCalls& calls) {
    calls.onGet = [this](int, std::uint32_t command, std::int32_t& value) {
      switch (command) {
        case CMD_ACQ_STATE:
          value = running ? 1 : 0;
          return 0;
        case CMD_BUFFER_AVAIL_NO_SAMPLE:
          if (batches.empty()) return 0;
          value = batches.front();
          batches.pop_front();
          return value == ERR_BUFFER_OVERWRITE ? ERR_BUFFER_OVERWRITE : 0;
        case CMD_BUFFER_TOTAL_MEM_SIZE:
          value = static_cast<std::int32_t>(memory.size() * 4);
          return 0;
        case CMD_BUFFER_ONE_SCAN_SIZE:
          value = 4;
          return 0;
      }
      return 0;
    };
    calls.onPtr = [this](int, std::uint32_t command, void*& value) {
      value = command == CMD_BUFFER_END_POINTER ? memory.data() + memory.size() : memory.data() + read % memory.size();
      return 0;
    };
    calls.onSet = [this](int, std::uint32_t command, std::int32_t value) {
      if (command == CMD_START_ACQUISITION) running = !neverRuns;
      if (command == CMD_STOP_ACQUISITION) running = false;
      if (command == CMD_BUFFER_FREE_NO_SAMPLE) {
        for (std::int32_t i = 0; i < value; ++i, ++read)
          memory[read % memory.size()] = static_cast<std::int32_t>(read + memory.size()) + jump;
        ++frees;
      }
      return 0;
    };
  }
  std::vector<std::int32_t> memory;
  std::deque<std::int32_t> batches;  // answers of the scans-available reads
  std::size_t read = 0;
  std::int32_t jump = 0;  // added to what the board writes next
  bool running = false;
  bool neverRuns = false;
  int frees = 0;
};

class DataTransfer : public ::testing::Test {
 protected:
  void SetUp() override { define("<T Type='Command' CMD='DataTransferCheck'>transfer</T>"); }
  void TearDown() override {
    testListsOf(kBoard).commandTests.clear();
    dataTransferLayoutOf(kBoard) = DataTransferLayout{};
  }
  void define(const char* definition) {
    pugi::xml_document document;
    testListsOf(kBoard).commandTests.clear();
    testListsOf(kBoard).commandTests.emplace_back(parse(document, definition));
    DataTransferLayout& layout = dataTransferLayoutOf(kBoard);
    layout = DataTransferLayout{};
    layout.boardCounterCount = 1;
    layout.boardCounterFlags = {4, 0};
  }
  int state() { return testListsOf(kBoard).commandTests.front().state; }
  void run(std::size_t timeOut = 100) { dt_test::doAcquisition({kBoard, kBoard + 1}, timeOut, calls); }
  static constexpr int kBoard = 5;
  FakeCheckCalls calls;
  ManualWaitClock clock;
};

TEST_F(DataTransfer, TheSizeSetsHowManyValuesMakeThePass) {
  const struct {
    const char* definition;
    int batches;  // of 20000 scans
  } cases[] = {
      {"<T Type='Command' CMD='DataTransferCheck'>transfer</T>", 1},                   // 2500 values
      {"<T Type='Command' CMD='DataTransferCheck' Size='0x100000'>transfer</T>", 14},  // 262144 values
  };
  for (const auto& c : cases) {
    define(c.definition);
    FakeRing ring(30011);
    ring.batches.assign(20, 20000);
    calls = FakeCheckCalls();
    ring.attach(calls);
    run();
    EXPECT_EQ(state(), 3) << c.definition;
    EXPECT_EQ(ring.frees, c.batches) << c.definition;
  }
}

TEST_F(DataTransfer, AStepOtherThanOneFails) {
  FakeRing ring(20000);
  ring.memory[0] = 5;
  ring.memory[1] = 6;
  ring.memory[2] = 8;
  for (std::size_t i = 3; i < ring.memory.size(); ++i) ring.memory[i] = static_cast<std::int32_t>(i) + 6;
  ring.batches = {20000};
  ring.attach(calls);
  run();
  EXPECT_EQ(state(), 4);
}

TEST_F(DataTransfer, AWordAtTheRingEndIsReadAtItsStart) {
  FakeRing ring(20000);
  ring.read = ring.memory.size() - 1;  // the first scan is the ring's last word
  ring.memory.back() = -1;
  ring.batches = {20000};
  ring.attach(calls);
  run();
  EXPECT_EQ(state(), 3);
}

TEST_F(DataTransfer, FewerScansThanABatchAreNeitherReadNorFreed) {
  FakeRing ring(30000);
  ring.batches.assign(1000, 19999);
  ring.attach(calls);
  run(1);
  EXPECT_EQ(state(), 10);
  EXPECT_TRUE(calls.linesStarting("ptr").empty());
  EXPECT_EQ(ring.frees, 0);
  // One second of passes of 20 ms each.
  EXPECT_GE(clock.elapsedMs(), 1000);
  EXPECT_LE(clock.elapsedMs(), 1020);
}

TEST_F(DataTransfer, TheSixthStartEndsInATimeout) {
  FakeRing ring(30000);
  ring.neverRuns = true;
  ring.attach(calls);
  run();
  EXPECT_EQ(state(), 10);
  EXPECT_EQ(calls.linesStarting("set 5 0x0004").size(), 6u);
  EXPECT_EQ(calls.lines.back(), "set 5 0x0004=0") << "no read after the sixth start";
  EXPECT_LT(clock.elapsedMs(), 1000) << "not the time budget";
}

TEST_F(DataTransfer, ARestartAfterAnOverrunStartsANewSequence) {
  define("<T Type='Command' CMD='DataTransferCheck' Size='0x20000'>transfer</T>");  // 32768 values
  FakeRing ring(20000);
  ring.batches = {20000, ERR_BUFFER_OVERWRITE, 20000};
  ring.attach(calls);
  ring.jump = 50000;  // the restarted counter does not continue the old one
  run();
  EXPECT_EQ(state(), 3);
  EXPECT_EQ(calls.linesStarting("set 5 0x0004").size(), 2u);
}

TEST_F(DataTransfer, TheTimeBudgetIsRoundedUpToAtLeastTwoSeconds) {
  const struct {
    std::uint32_t size;
    const char* rate;
    std::size_t seconds;
  } cases[] = {
      {10000, "200000", 2}, {0x100000, "200000", 11}, {300000, "200000", 3},
      {300000, "x", 3},     {300000, "0", 3},         {1000000, "100000", 20},
  };
  for (const auto& c : cases) EXPECT_EQ(dt_test::timeOutSeconds(c.size, c.rate), c.seconds) << c.size << c.rate;
}

TEST_F(DataTransfer, LayoutsOfManyChannelsKeepEveryElement) {
  DataTransferLayout layout;
  layout.aiFlags.assign(40, 1);
  layout.boardCounterFlags = {4, 5};
  layout.discreteFlags = {6, 0};
  const std::vector<int> elements = layout.elements();
  ASSERT_EQ(elements.size(), 44u);
  EXPECT_EQ(elements[39], 1);
  EXPECT_EQ(elements[40], 4);
  EXPECT_EQ(elements[43], 0);
}

}  // namespace
}  // namespace korva_test
