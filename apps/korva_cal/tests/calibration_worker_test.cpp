// The command loop as the calibrator sees it: a pseudo-terminal linked as
// COM1 whose peer sends protocol lines and reads the answers, the worker
// with an executor that answers scripted results (the server's executor is
// tested on its own), and the device library bound for the error texts.
#include "korva_cal/calibration_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cal_log.h"
#include "korva_cal/command_executor_impl.h"
#include "korva_cal/korva_access.h"
#include "korva_cal/protocol_parser.h"
#include "korvanet_api/device_api.h"
#include "local_library.h"
#include "node_test_support.h"
#include "pty_peer.h"
#include "sp_serial_port/serial_port.h"

namespace korva_cal_test {
namespace {

using namespace korva_cal;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Answers each operation with the code and text it was given for it, and
// records the calls.
class ScriptedExecutor : public IfKorvaCalCommandExecutor {
 public:
  // Both stay in force for the calls that follow until the test changes them, so a test sets them
  // before it sends the line.
  std::int32_t code = 0;
  std::string text;
  std::vector<std::string> calls;

  std::int32_t executeSimpleCommand(commands::CMD cmd, std::string& answer) override {
    calls.push_back("simple " + std::to_string(cmd));
    // The end of a script gets -2 whatever code is set, and the answer stays untouched. That is
    // why a script run logs an empty last result even when text is "7".
    if (cmd == commands::ScriptEnd) return -2;
    return reply(answer);
  }
  std::int32_t executeCommandArg1(commands::CMD cmd, std::int32_t arg, std::string& answer) override {
    calls.push_back("arg1 " + std::to_string(cmd) + " " + std::to_string(arg));
    return reply(answer);
  }
  std::int32_t executeSetIntCommand32(commands::CMD cmd, std::int32_t board, std::int32_t id,
                                      std::int32_t value) override {
    calls.push_back("set32 " + std::to_string(cmd) + " " + std::to_string(board) + " " + std::to_string(id) + " " +
                    std::to_string(value));
    // A set operation has no answer parameter, so the scripted text never reaches the line: code 0
    // gives "!-1; 0" for board -1.
    return code;
  }
  std::int32_t executeSetIntCommand64(commands::CMD cmd, std::int32_t board, std::int32_t id,
                                      std::int64_t value) override {
    calls.push_back("set64 " + std::to_string(cmd) + " " + std::to_string(board) + " " + std::to_string(id) + " " +
                    std::to_string(value));
    return code;
  }
  std::int32_t executeGetIntCommand32(commands::CMD cmd, std::int32_t board, std::int32_t id,
                                      std::string& answer) override {
    calls.push_back("get32 " + std::to_string(cmd) + " " + std::to_string(board) + " " + std::to_string(id));
    return reply(answer);
  }
  std::int32_t executeGetIntCommand64(commands::CMD cmd, std::int32_t board, std::int32_t id,
                                      std::string& answer) override {
    calls.push_back("get64 " + std::to_string(cmd) + " " + std::to_string(board) + " " + std::to_string(id));
    return reply(answer);
  }
  std::int32_t executeSetStrCommand(commands::CMD cmd, const std::string& target, const std::string& item,
                                    const std::string& value) override {
    calls.push_back("setstr " + std::to_string(cmd) + " " + target + " " + item + " " + value);
    return code;
  }
  std::int32_t executeGetStrCommand(commands::CMD cmd, const std::string& target, const std::string& item,
                                    const std::string& arg, std::string& answer) override {
    calls.push_back("getstr " + std::to_string(cmd) + " " + target + " " + item + " " + arg);
    return reply(answer);
  }

 private:
  std::int32_t reply(std::string& answer) {
    answer = text;
    return code;
  }
};

// The library's text for a code, used to build the expected answers. The cast turns a negative
// code into its unsigned form, so -1 is looked up as 4294967295. It needs the device library that
// the fixture has bound.
std::string E(std::int32_t code) { return KorvaAccess().toError(static_cast<std::uint32_t>(code)); }

struct Entry {
  std::string category;
  std::string text;
  bool operator==(const Entry&) const = default;
};

// Takes the entries out, oldest first, until takeFront() returns null. The buffer is empty
// afterwards, so a second call returns just what was logged in between.
std::vector<Entry> drain(logging::LogBuffer& buffer) {
  std::vector<Entry> entries;
  while (auto entry = buffer.takeFront()) entries.push_back({entry->category(), entry->text()});
  return entries;
}

// Joins a worker to one end of a pseudo-terminal and the test to the other. SetUp leaves the
// worker ready but not started, so a test can replace the executor or the task first.
class WorkerTest : public korvanet_test::DeviceLibraryTest {
 protected:
  void SetUp() override {
    DeviceLibraryTest::SetUp();
    // A fatal failure inside a helper returns from that helper alone; the macro makes SetUp stop
    // too.
    ASSERT_NO_FATAL_FAILURE(openLocalLibrary(access_));
    // The peer provides the COM1 link, so it has to exist before the port is opened.
    peer_ = std::make_unique<sp_test::PtyPeer>(root(), "COM1");
    port_ = std::make_shared<sp::SerialPortPosix>("COM1", sp::SerialPortSettings{});
    ASSERT_TRUE(port_->open());
    worker_.setExecutor(&executor_);
    worker_.setTask(std::make_shared<CalCommTask>(port_));
  }
  void TearDown() override {
    // The worker stops first, because its loop uses the task, the port and the library that the
    // next lines let go.
    worker_.stop();
    worker_.clearTask();
    access_.releaseBackend();
    peer_.reset();
    DeviceLibraryTest::TearDown();
  }
  // The answer to its CR, then nothing more within 300 ms. After the
  // command's time a loaded machine may take long to answer: the wait for
  // an answer is generous; a line that gets none is given a second.
  std::string exchange(const std::string& line, std::chrono::milliseconds commandTime = 0ms, bool answered = true) {
    peer_->send(line);
    // The wait ends at the CR or at the time limit. A line that should stay silent therefore costs
    // about 1.3 s: one second here and 300 ms for the read below.
    const std::string answer = peer_->received(1 << 20, commandTime + (answered ? 30s : 1s), '\r');
    // Catches a second answer to the same line, which would otherwise be taken for the answer to
    // the next one.
    const std::string more = peer_->received(1 << 20, 300ms);
    EXPECT_EQ(more, "") << "after " << line;
    return answer;
  }

  // Taken while the fixture is built on the test's thread, so that a signal handler can tell
  // whether it runs elsewhere.
  const std::thread::id testThread_ = std::this_thread::get_id();
  KorvaAccess access_;
  ScriptedExecutor executor_;
  std::shared_ptr<logging::LogBuffer> log_ = std::make_shared<logging::LogBuffer>();
  // Declared after log_, which its initializer uses, and after executor_, so that it is destroyed
  // before both.
  CalibrationWorker worker_{log_};
  std::unique_ptr<sp_test::PtyPeer> peer_;
  std::shared_ptr<sp::SerialPortPosix> port_;
};

// Covers the forms an answer takes. Most start with "!" and the board in two digits, so BoardId1
// gives "!01", a target without a board gives "!00", and -1 stays "!-1". MS_WAIT and
// PIL_InterlockGet have no such prefix. A failed VeMaSetParam_i32 shows the library's text for its
// code, whereas VeMaSetParamStruct_str shows the bare number: 1 gives "!02; 1". Lines that cannot
// be parsed get the text for -1, and comments and blank lines get nothing.
TEST_F(WorkerTest, EachLineGetsItsAnswer) {
  const struct {
    const char* line;
    std::int32_t code;
    const char* text;
    std::string answer;  // empty: none
  } cases[] = {
      {"VeMaGetParamStruct_str;BoardId1/ai;channels\r\n", 0, "8", "!01; 0; 8\r"},
      {"VeMaGetParam_i32;2;CMD_ACT_SAMPLE_COUNT\r", 0, "1234", "!02; 0; 1234\r"},
      {"VeMaSetParam_i32;12;CMD_UPDATE_PARAM_ALL;0\r", 100019, "", "!12; " + E(100019) + "\r"},
      {"VeMaSetParam_i64;-1;CMD_ACT_SAMPLE_COUNT;5\r", 0, "", "!-1; 0\r"},
      {"VeMaGetParamStruct_str;/ai;x\r", 0, "", "!00; 0\r"},
      {"VeMaSetParamStruct_str;BoardId2/AI0;INTERNALTEST;NOPE\r", 1, "", "!02; 1\r"},
      {"VeMaSetParamStruct_str;BoardId2/AI0;INTERNALTEST;X\r", -1, "", "!02; -1\r"},
      {"VersionCALSERVER\r", 0, "8.3.1 [c]", "!00; 0; 8.3.1 [c]\r"},
      {"MS_WAIT 150\r", 0, "", "0\r"},
      {"PIL_InterlockGet;2\r", -1, "Pickering PIL not initialized", E(-1) + "; Pickering PIL not initialized\r"},
      // A text that ends with its own line end gets no CR.
      {"VersionAPI\r", 0, "2.4\n", "!00; 0; 2.4\n"},
      {"bar\r", 0, "", "!00; " + E(-1) + "\r"},
      {"VersionAPI;\r", 0, "", "!00; " + E(-1) + "\r"},
      {"// note\r", 0, "", ""},
      {"\r", 0, "", ""},
      {" \t\r", 0, "", ""},
  };
  worker_.start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The worker's thread reads these once the line arrives, so they are set before the send, when
    // the previous exchange is over.
    executor_.code = c.code;
    executor_.text = c.text;
    EXPECT_EQ(exchange(c.line, 0ms, !c.answer.empty()), c.answer);
  }
  // The expected texts come from E() as well. Without a bound library both sides could agree on
  // the same fallback text and the table would still pass.
  EXPECT_NE(E(-1), "Api not loaded") << "the error texts are the library's";
}

// Follows three lines through the log. A comment makes one entry and no result, while a command is
// logged before its outcome, which goes under "Error" or "CAL Result". The logged answers lack the
// CR that is sent on the line.
TEST_F(WorkerTest, TheLogBufferGetsCommandsResultsCommentsAndErrors) {
  worker_.start();
  exchange("// note\r", 0ms, false);
  exchange("bar\r");
  executor_.text = "8.3.1 [c]";
  exchange("VersionCALSERVER\r");
  // Stopping first puts the closing status entry into the buffer before it is drained and lets the
  // port be checked as closed.
  worker_.stop();
  const std::vector<Entry> want = {
      {"Status", "KORVA_CAL listener started"},
      {"CAL Comment", "// note"},
      {"CAL Command", "bar"},
      {"Error", "!00; " + E(-1)},
      {"CAL Command", "VersionCALSERVER"},
      {"CAL Result", "!00; 0; 8.3.1 [c]"},
      {"Status", "KORVA_CAL listener stopped"},
  };
  EXPECT_EQ(drain(*log_), want);
  EXPECT_FALSE(port_->isOpen()) << "the task closes its port at the end of the run";
}

TEST_F(WorkerTest, ALineThatStallsIsDroppedAndAnOverlongOneIsAnsweredAsUnknown) {
  worker_.start();
  peer_->send("Vers");
  // The fragment has no CR, so no answer may come; the pause is long enough for the reader to give
  // up on it.
  EXPECT_EQ(peer_->received(1, 2500ms), "");
  // Had "Vers" been kept, this CR would complete it and bring the answer for an unknown command.
  EXPECT_EQ(exchange("\r", 0ms, false), "") << "the CR alone is an empty line";
  // The line is 5000 characters over the limit. exchange() also checks that the excess does not
  // come back as a second unknown command.
  EXPECT_EQ(exchange(std::string(CalCommTask::kLongestLine + 5000, 'x') + "\r"), "!00; " + E(-1) + "\r");
  // Neither the fragment nor the overlong line may reach the executor.
  EXPECT_TRUE(executor_.calls.empty());
  executor_.text = "8.3.1 [c]";
  EXPECT_EQ(exchange("VersionCALSERVER\r"), "!00; 0; 8.3.1 [c]\r") << "the next line starts afresh";
}

// A read of a line that stays idle gives up (a read that did not would
// hold the test until its time-out), though not before its six byte
// time-outs of 200 ms ran out.
TEST_F(WorkerTest, AnIdleLineReturnsFromTheReadOnceItsPatienceRanOut) {
  // The task is read directly and the worker is not started, so nothing else reads from the port.
  CalCommTask task(port_);
  const auto start = Clock::now();
  EXPECT_FALSE(task.readCommand().valid);
  // Six time-outs of 200 ms make 1200 ms; the bound leaves 100 ms of tolerance.
  EXPECT_GE(Clock::now() - start, 1100ms);
}

TEST_F(WorkerTest, AReadErrorEndsTheRunWithACommunicationException) {
  worker_.start();
  peer_->hangUp();
  // The test polls the state instead of calling stop(), since the run has to end by itself. The
  // limit of 5 s turns a hang into a failure.
  const auto until = Clock::now() + 5s;
  while (worker_.state() != uni::Thread::Stopped && Clock::now() < until) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(worker_.state(), uni::Thread::Stopped);
  const std::vector<Entry> entries = drain(*log_);
  // The entries are indexed below, so a wrong count must end the test here. The expected three are
  // the start, the exception and the stop.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1], (Entry{"Status", "communication exception"}));
  EXPECT_EQ(entries[2], (Entry{"Status", "KORVA_CAL listener stopped"}));
}

// Runs three parsed lines without the port. MS_WAIT logs "0; 7" because its answer has no board
// prefix, while the other two log "!00; 0; 7". The end of the script passes through the loop like
// a command and leaves an empty command and an empty result before the stop entry.
TEST_F(WorkerTest, AScriptRunAnswersOnlyTheLogsAndEndsByItself) {
  const KorvaCalProtocolParser parser;
  std::vector<CalCommand> lines;
  for (const char* line : {"VersionCALSERVER", "MS_WAIT 1", "VeMaGetParam_i32;0;CMD_ACT_SAMPLE_COUNT"})
    lines.push_back(parser.parse(line));
  // Replaces the port task from SetUp. The port stays open, which lets the last check show that
  // nothing was written to it.
  worker_.setTask(std::make_shared<CalScriptTask>(lines));
  executor_.text = "7";
  worker_.start();
  const auto until = Clock::now() + 5s;
  while (worker_.state() != uni::Thread::Stopped && Clock::now() < until) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(worker_.state(), uni::Thread::Stopped) << "the end of the script ends the run";
  const std::vector<Entry> want = {
      {"Status", "KORVA_CAL listener started"},
      {"CAL Command", "VersionCALSERVER"},
      {"CAL Result", "!00; 0; 7"},
      {"CAL Command", "MS_WAIT 1"},
      {"CAL Result", "0; 7"},
      {"CAL Command", "VeMaGetParam_i32;0;CMD_ACT_SAMPLE_COUNT"},
      {"CAL Result", "!00; 0; 7"},
      {"CAL Command", ""},
      {"CAL Result", ""},
      {"Status", "KORVA_CAL listener stopped"},
  };
  EXPECT_EQ(drain(*log_), want);
  EXPECT_EQ(peer_->received(1, 100ms), "") << "a script run writes to no port";
}

TEST_F(WorkerTest, StartedAndStoppedComeFromTheWorkerThreadAroundTheLoop) {
  // Guards the two vectors below, which the handlers fill on the worker's thread and the test
  // reads.
  std::mutex mutex;
  std::vector<std::string> seen;
  std::vector<Entry> loggedBeforeStopped;
  const auto onWorker = [&] { return std::this_thread::get_id() != testThread_ ? " on the worker" : " elsewhere"; };
  // A connection to a lambda without a context object calls it directly in the emitting thread, so
  // the thread id seen here is the emitter's. An empty buffer shows that the signal came ahead of
  // the first status entry.
  QObject::connect(&worker_, &CalibrationWorker::started, [&] {
    const std::lock_guard<std::mutex> lock(mutex);
    seen.push_back(std::string("started") + onWorker() + (log_->isEmpty() ? " before any entry" : " late"));
  });
  QObject::connect(&worker_, &CalibrationWorker::stopped, [&] {
    const std::lock_guard<std::mutex> lock(mutex);
    seen.push_back(std::string("stopped") + onWorker());
    // Drained inside the handler, so it holds just what was logged before the signal. Draining
    // after the run could not show that order.
    loggedBeforeStopped = drain(*log_);
  });
  // An empty script delivers its end at the first read, so the run stops without a command.
  worker_.setTask(std::make_shared<CalScriptTask>(std::vector<CalCommand>{}));
  worker_.start();
  const auto until = Clock::now() + 5s;
  while (worker_.state() != uni::Thread::Stopped && Clock::now() < until) std::this_thread::sleep_for(10ms);
  const std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(seen, (std::vector<std::string>{"started on the worker before any entry", "stopped on the worker"}));
  // back() on an empty vector is undefined, so an empty one ends the test here.
  ASSERT_FALSE(loggedBeforeStopped.empty());
  EXPECT_EQ(loggedBeforeStopped.back(), (Entry{"Status", "KORVA_CAL listener stopped"}));
}

TEST_F(WorkerTest, AStopDuringAWaitReturnsAfterTheWaitAndTheAnswerIsStillSent) {
  auto access = std::make_shared<KorvaAccess>();
  // The scripted executor answers at once; the server's own executor is needed for a wait that
  // takes real time.
  KorvaCalCommandExecutor executor(access, nullptr, false, std::make_shared<PendingCalMeasurement>(),
                                   VersionInfo{"8.3.1 [c]", "", ""}, {});
  worker_.setExecutor(&executor);
  // Shows from outside when the worker has read the line, without taking entries from its log
  // buffer.
  CalLog log;
  worker_.start();
  const auto sent = Clock::now();
  peer_->send("MS_WAIT 1500\r");
  // The line is logged once read, before it runs.
  const auto deadline = sent + 30s;
  while (log.find("MS_WAIT 1500").empty() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
  // Called only after the poll above. A stop that came before the line was read would not test a
  // stop during the wait.
  worker_.stop();
  // The clock was read before the send, so the full 1500 ms must lie between that moment and the
  // return of stop().
  EXPECT_GE(Clock::now() - sent, 1500ms) << "the stop waits for the wait";
  // The answer is read after stop() has returned, which shows that stopping did not discard it.
  EXPECT_EQ(peer_->received(1 << 10, 1s, '\r'), "0\r");
}

TEST_F(WorkerTest, TheServersExecutorAnswersOverTheLine) {
  auto access = std::make_shared<KorvaAccess>();
  KorvaCalCommandExecutor executor(access, nullptr, false, std::make_shared<PendingCalMeasurement>(),
                                   VersionInfo{"8.3.1 [c]", "", ""}, {});
  worker_.setExecutor(&executor);
  worker_.start();
  std::int32_t count = 0;
  // The sample count and the board name are read straight from the library, so the expected
  // answers depend on no fixed device values.
  ASSERT_EQ(access->getParam_i32(1, 10, count), 0);
  std::string name;
  ASSERT_EQ(access->getBoardString(1, "", "boardname", name), 0);
  const struct {
    const char* line;
    std::string answer;
  } cases[] = {
      {"VeMaGetParam_i32;1;CMD_ACT_SAMPLE_COUNT\r", "!01; 0; " + std::to_string(count) + "\r"},
      {"VeMaGetParamStruct_str;BoardId1;boardname\r", "!01; 0; " + name + "\r"},
      {"VersionCALSERVER\r", "!00; 0; 8.3.1 [c]\r"},
      {"PIL_GetInfo\r",
       "!00; 0; Pickering PIL: support disabled (enable in Settings -> \"Pickering PXI Relay Module\", with \"-e 1\", "
       "or \"EnablePickering=true\" in settings.ini)\r"},
      {"PIL_InterlockGet;2\r", E(-1) + "; Pickering PIL not initialized\r"},
      {"PIL_SwitchGet;3;4\r", "!03; " + E(-1) + "; 0\r"},
      {"MS_WAIT 2147483647\r", E(-1) + "; MS_WAIT 2147483647 refused: longer than 600000 ms\r"},
      {"VeMaSetParam_i32;1;CMD_UPDATE_PARAM_ALL;0\r", "!01; " + E(100011) + "\r"},
      {"VeMaSetParamStruct_str;BoardId2/AI0;INTERNALTEST;NOPE\r", "!02; 100011\r"},
      {"VeMaGetParamStruct_str;BoardId1/AI0;MAX\r", "!01; " + E(100011) + "\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(exchange(c.line), c.answer);
  }
}

// Uses the parser's complaint about "bar" as a test record. The first collector must miss it once
// the session log is closed. The second, added after the close, must get it, which proves that the
// parser did log and that new sinks still work.
TEST(SessionLog, ClosingItLeavesTheRecordsNoSink) {
  CalLog before;
  closeSessionLog();
  korva_cal::KorvaCalProtocolParser().parse("bar");
  EXPECT_TRUE(before.messages().empty()) << "a sink added before the close still received";
  CalLog after;
  korva_cal::KorvaCalProtocolParser().parse("bar");
  EXPECT_EQ(after.messages(), std::vector<std::string>{"Invalid command received bar"});
}

// Reading past the end keeps returning a valid ScriptEnd with empty text instead of failing or
// running out. The end is read twice to show that it repeats.
TEST(ScriptTask, AfterTheLastLineComesTheEndOfTheScriptForEver) {
  CalScriptTask task({CalCommand{commands::SimpleCommand{commands::VersionAPI}, "VersionAPI"}});
  EXPECT_EQ(task.readCommand().command.text, "VersionAPI");
  for (int i = 0; i < 2; ++i) {
    const CalReadResult end = task.readCommand();
    EXPECT_TRUE(end.valid);
    // The end differs from an idle line, whose read returns valid as false.
    EXPECT_EQ(end.command.command, (CalCommandVariant{commands::SimpleCommand{commands::ScriptEnd}}));
    EXPECT_EQ(end.command.text, "");
  }
}

// The board is the number after the letters of the first segment, in either case and with an
// optional minus: "boardid7" gives 7 and "BoardId-2" gives -2. Letters other than BoardId work as
// well, so "AI6" gives 6. Without a well-formed number the result is 0, as for "BoardIdx" and
// "BoardId+-2", so 0 can also mean that no board was named.
TEST(Targets, BoardAndItemSegments) {
  const struct {
    const char* target;
    std::int32_t board;
  } boards[] = {{"BoardId7/AI0", 7}, {"boardid7", 7}, {"BRD9/x", 9},     {"AI6", 6},       {"BoardId-2", -2}, {"", 0},
                {"BoardId", 0},      {"BoardIdx", 0}, {"driver/api", 0}, {"BoardId+-2", 0}};
  for (const auto& b : boards) EXPECT_EQ(parseBoardId(b.target), b.board) << b.target;
  // Just the second segment counts: what follows the next slash is dropped, and a target without a
  // slash has an empty item.
  EXPECT_EQ(targetItemSegment("BoardId0/AI4/x"), "AI4");
  EXPECT_EQ(targetItemSegment("BoardId0"), "");
}

}  // namespace
}  // namespace korva_cal_test
