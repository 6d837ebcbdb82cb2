// The measurement facade on boards of the test's own: the start order of
// slaves and masters, a start that cannot build its jobs, the ring read
// again after the buffer update, a start or a check run while measuring,
// the measured board read by the thread every cycle, the settings' bounds,
// the thread's idle pause, its end on an acquisition error and the start
// after it, the job set-up from the board properties, and the operations
// still left pending.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ai_calibration.h"
#include "fake_measurement_device.h"
#include "korva_cal_measurement.h"
#include "meas_details.h"
#include "meas_results.h"
#include "measurement_job.h"

namespace korva_cal_test {
namespace {

using namespace korva_cal;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class Facade : public ::testing::Test {
 protected:
  // Boards that measure AI0 (the scan's number) with scale 1 and produce
  // 100 scans per poll while started.
  void useBoards(int count, const std::vector<std::string>& modes = {}) {
    device = std::make_shared<FakeDevice>(count, 2000);
    for (int b = 0; b < count; ++b) {
      auto board = device->board(b);
      board->entries = {entry(ScanEntry::kAnalog, 0, 0), entry(ScanEntry::kCounter, 0, 32)};
      board->channelStrings["AI0 scalevalue"] = "1";
      board->channelStrings["AI0 scaleoffset"] = "0";
      board->boardStrings[" BoardProperties"] = "<Board/>";
      board->producedPerPoll = 100;
      if (static_cast<std::size_t>(b) < modes.size()) board->operationMode = modes[static_cast<std::size_t>(b)];
    }
    measurement = std::make_unique<KorvaCalMeasurement>(device, log());
  }
  MeasLog log() {
    return [this](const std::string& line) {
      std::lock_guard guard(linesMutex);
      lines.push_back(line);
    };
  }
  std::vector<std::string> logged(const std::string& part) {
    std::lock_guard guard(linesMutex);
    std::vector<std::string> found;
    for (const std::string& line : lines)
      if (line.find(part) != std::string::npos) found.push_back(line);
    return found;
  }
  double act(const std::string& channel) {
    std::string text;
    EXPECT_EQ(measurement->resultText(measurement->board(), channel, "ACT", text), 0);
    return std::stod(text);
  }
  // Board 0's next availability poll fails: the thread logs it and ends.
  void failMeasuredBoardOnce() {
    device->board(0)->errors[CMD_BUFFER_AVAIL_NO_SAMPLE] = ERR_BOARD_NOT_FOUND;
    const auto deadline = Clock::now() + 5s;
    while (measurement->measuring() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
  }
  void TearDown() override {
    if (measurement) measurement->stopBoards();
  }

  std::shared_ptr<FakeDevice> device;
  std::mutex linesMutex;  // guards lines
  std::vector<std::string> lines;
  std::unique_ptr<KorvaCalMeasurement> measurement;
};

TEST_F(Facade, SlavesStartBeforeMastersAndTheStopReachesEveryBoard) {
  useBoards(6, {"Slave", "MASTER", "Master ", "master", "Master", ""});
  ASSERT_EQ(measurement->setup(), 0);
  std::string text;
  EXPECT_EQ(measurement->resultText(measurement->board(), "AI0", "ACT", text), ERR_DAQ_NOT_STARTED);
  device->clearCalls();
  EXPECT_EQ(measurement->startBoards(0), 0);
  EXPECT_TRUE(measurement->measuring());
  EXPECT_EQ(device->calls("buffer").size(), 6u);
  EXPECT_EQ(device->calls("start"),
            (std::vector<std::string>{"start 0", "start 2", "start 5", "start 1", "start 3", "start 4"}));
  EXPECT_EQ(logged("waitForValidResults()").size(), 1u);
  EXPECT_EQ(logged("INFO: waitForValidResults() valid after: ").size(), 1u);
  EXPECT_EQ(measurement->resultText(measurement->board(), "AI9", "ACT", text), 0);
  EXPECT_EQ(text, MeasResults::kNoResult);
  device->clearCalls();
  EXPECT_EQ(measurement->stopBoards(), 0);
  EXPECT_FALSE(measurement->measuring());
  EXPECT_EQ(device->calls("stop"),
            (std::vector<std::string>{"stop 0", "stop 1", "stop 2", "stop 3", "stop 4", "stop 5"}));
  EXPECT_EQ(logged("Acquisition stop received").size(), 1u);
}

TEST_F(Facade, OnlyTheMeasuredBoardsStartDecidesTheStart) {
  // Board 2 starts last: its failure is logged, the measurement runs; it
  // is drained as long as the measurement runs, its failure logged once.
  useBoards(3, {"Slave", "Master", "Master"});
  {
    auto board = device->board(2);
    board->startError = ERR_DAQ_CANNOT_START;
    board->availError = ERR_BOARD_NOT_FOUND;
  }
  EXPECT_EQ(measurement->startBoards(0), 0);
  EXPECT_EQ(logged("ERROR: CMD_START_ACQUISITION on Master-Board BoardId: 2 :'E512'[512]").size(), 1u);
  // The thread's first cycles meet board 2's failed poll.
  const std::string failedPoll = "[2] - ERROR: Data Acquisition Error: E256[256]";
  const auto deadline = Clock::now() + 30s;
  while (logged(failedPoll).empty() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
  // Twenty cycles more drain board 2 again: its failure stays logged once.
  const std::int64_t polled = device->board(0)->polls;
  while (device->board(0)->polls < polled + 20 && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(logged(failedPoll).size(), 1u);
  EXPECT_TRUE(measurement->measuring());
  measurement->stopBoards();

  // The measured board's failure rolls the start back.
  device->board(2)->startError = 0;
  device->board(1)->startError = ERR_DAQ_CANNOT_START;
  measurement->setBoard(1);
  device->clearCalls();
  EXPECT_EQ(measurement->startBoards(0), ERR_DAQ_CANNOT_START);
  EXPECT_FALSE(measurement->measuring());
  EXPECT_EQ(device->calls("st"),
            (std::vector<std::string>{"start 0", "start 1", "start 2", "stop 0", "stop 1", "stop 2"}));
}

TEST_F(Facade, AStartWithoutJobsAnswersMinusOneAndStartsNoBoard) {
  useBoards(2);
  const struct {
    const char* name;
    std::vector<ScanEntry> entries;
  } cases[] = {
      {"no scan descriptor", {}},
      {"only entries that make no job", {entry(17, 0, 0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device->board(0)->entries = c.entries;
    device->clearCalls();
    EXPECT_EQ(measurement->startBoards(0), -1);
    EXPECT_EQ(device->calls("buffer"), (std::vector<std::string>{"buffer 0", "buffer 1"}));
    EXPECT_TRUE(device->calls("start").empty());
    EXPECT_FALSE(measurement->measuring());
  }
}

TEST_F(Facade, TheStartReadsTheRingAgainAfterTheBufferUpdateMovedIt) {
  useBoards(1);
  ASSERT_EQ(measurement->setup(), 0);
  const std::int64_t before = measurement->details()->startPointer;
  ASSERT_EQ(measurement->startBoards(0), 0);
  const std::int64_t now = device->board(0)->start();
  EXPECT_NE(now, before) << "the fake's buffer update makes a new ring";
  EXPECT_EQ(measurement->details()->startPointer, now);
  EXPECT_EQ(measurement->details()->endPointer, now + 2000 * FakeBoard::kScanSize);
  EXPECT_GT(act("AI0"), 0);
}

TEST_F(Facade, AStartWhileMeasuringStopsTheBoardsBeforeTheBufferUpdate) {
  useBoards(2, {"Master", "Slave"});
  ASSERT_EQ(measurement->setup(), 0);
  ASSERT_EQ(measurement->startBoards(0), 0);
  device->clearCalls();
  EXPECT_EQ(measurement->startBoards(0), 0);
  EXPECT_TRUE(measurement->measuring());
  EXPECT_TRUE(logged("CMD_UPDATE_PARAM_ACQ_BUFFER").empty());
  std::vector<std::string> order;  // the thread's releases interleave
  for (const std::string& call : device->calls())
    if (call.rfind("stop", 0) == 0 || call.rfind("buffer", 0) == 0) order.push_back(call);
  order.resize(4);
  EXPECT_EQ(order, (std::vector<std::string>{"stop 0", "stop 1", "buffer 0", "buffer 1"}));
  EXPECT_EQ(device->calls("start"), (std::vector<std::string>{"start 1", "start 0"}));
}

// A check run reads the measured ring itself: the measurement's thread,
// which would consume the same scans and free the others' in rings the
// buffer update rebuilds, has ended before the boards are touched.
TEST_F(Facade, ACheckRunWhileMeasuringEndsTheMeasurementFirst) {
  useBoards(2);
  // Mode 3 passes on a board counter between 4000 and 4320. Board 0, the
  // checked one, refuses its start into the measurement of board 1, so that
  // no poll of the running measurement moves its counter past the window.
  device->board(0)->entries = {entry(ScanEntry::kAnalog, 0, 0), entry(ScanEntry::kBoardCounter, 0, 32)};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    device->board(0)->errors[CMD_START_ACQUISITION] = ERR_INTERNAL_ERROR;
    device->board(0)->written = 4100;
    measurement->setBoard(1);
    ASSERT_EQ(measurement->setup(), 0);
    ASSERT_EQ(measurement->startBoards(0), 0);
    ASSERT_TRUE(measurement->measuring());
    measurement->setBoard(0);
    EXPECT_EQ(measurement->startBoards(3), 0);
    EXPECT_FALSE(measurement->measuring());
  }
  EXPECT_TRUE(logged("Data Acquisition Error").empty());
  EXPECT_TRUE(logged("CMD_UPDATE_PARAM_ACQ_BUFFER").empty());
}

TEST_F(Facade, AfterANewBoardAndStartTheThreadMeasuresItAndDrainsTheOld) {
  useBoards(2);
  // Board 1's scans are numbered far above any board 0 reaches in the
  // test's time, however fast the thread polls.
  constexpr std::int32_t kBoardOneFirst = 1000000000;
  device->board(1)->written = kBoardOneFirst;
  ASSERT_EQ(measurement->startBoards(0), 0);
  EXPECT_LT(act("AI0"), kBoardOneFirst);
  measurement->setBoard(1);
  // The set-up rewrites the geometry the thread reads board 0 by: it ends
  // that measurement rather than let it read one ring by another's layout.
  ASSERT_EQ(measurement->setup(), 0);
  EXPECT_FALSE(measurement->measuring());
  ASSERT_EQ(measurement->startBoards(0), 0);
  // The thread evaluates board 1 once its first blocks were read.
  const auto evaluated = [&] {
    std::string text;
    return measurement->resultText(measurement->board(), "AI0", "ACT", text) == 0 && std::stod(text) > kBoardOneFirst;
  };
  const auto deadline = Clock::now() + 30s;
  while (!evaluated() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_GT(act("AI0"), kBoardOneFirst) << "the thread evaluates board 1";
  // Each cycle empties the board that is not measured.
  EXPECT_LT(device->board(0)->waiting, 2000);
  for (const std::string& line : logged("Data Acquisition Error")) ADD_FAILURE() << line;
}

TEST_F(Facade, SettingsOutsideTheirBoundsAreRefusedAndKeepTheirValue) {
  useBoards(1);
  // Blocks of 100 scans, a ring of 2000: an evaluation leaves a tenth of
  // the ring free for its copy.
  ASSERT_EQ(measurement->setup(), 0);
  const struct {
    const char* setting;
    int value;
    std::int32_t result;
  } cases[] = {
      {"avg", 10, 0},
      {"avg", 0, ERR_PARAM_INVALID},
      {"avg", -5, ERR_PARAM_INVALID},
      {"avg", 18, 0},
      {"avg", 19, ERR_PARAM_INVALID},
      {"avg", 20, ERR_PARAM_INVALID},
      {"avg", 2147483647, ERR_PARAM_INVALID},
      {"points", 0, 0},
      {"points", 101, 0},
      {"points", 102, ERR_PARAM_INVALID},
      {"points", -1, ERR_PARAM_INVALID},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " " + std::to_string(c.value));
    const bool avg = std::string(c.setting) == "avg";
    const int before = avg ? measurement->details()->avgBlockCount : measurement->details()->filterPoints;
    EXPECT_EQ(avg ? measurement->setAvgBlockCount(0, c.value) : measurement->setFilterPoints(0, c.value), c.result);
    const int after = avg ? measurement->details()->avgBlockCount : measurement->details()->filterPoints;
    EXPECT_EQ(after, c.result == 0 ? c.value : before);
  }
  EXPECT_EQ(measurement->setFilterTrigger(-0.25), 0);
  EXPECT_EQ(measurement->details()->filterTrigger, -0.25);
}

// With board 0 set up, a setting for board 1 is bounded by board 1's
// blocks, not by the ring read for board 0: blocks of 400 scans in a ring
// of 2000 leave room for 4 of them per evaluation (a block stays free) and
// a filter of at most 401 points.
TEST_F(Facade, ASettingIsBoundedByTheBlocksOfTheBoardItNames) {
  useBoards(2);
  device->board(1)->blockSize = 400;
  ASSERT_EQ(measurement->setup(), 0);
  const struct {
    const char* setting;
    int board, value;
    std::int32_t result;
  } cases[] = {
      {"avg", 0, 18, 0},     {"avg", 0, 19, ERR_PARAM_INVALID},
      {"avg", 1, 4, 0},      {"avg", 1, 5, ERR_PARAM_INVALID},
      {"points", 0, 101, 0}, {"points", 0, 102, ERR_PARAM_INVALID},
      {"points", 1, 401, 0}, {"points", 1, 402, ERR_PARAM_INVALID},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " " + std::to_string(c.board) + " " + std::to_string(c.value));
    const bool avg = std::string(c.setting) == "avg";
    EXPECT_EQ(avg ? measurement->setAvgBlockCount(c.board, c.value) : measurement->setFilterPoints(c.board, c.value),
              c.result);
  }
  // The ring read for board 0 still describes it.
  EXPECT_EQ(measurement->details()->blockSize, 100);
}

// A cycle that found no block sleeps the thread's idle pause (1 ms) before
// the next: however the machine runs, the thread polls the board at most
// about once per millisecond of the time it was watched (twice, for slack),
// where a cycle without the pause would poll it thousands of times.
TEST_F(Facade, AnIdleThreadPausesBetweenCycles) {
  constexpr auto kIdlePause = 1ms;
  useBoards(1);
  ASSERT_EQ(measurement->startBoards(0), 0);
  device->board(0)->producedPerPoll = 0;
  const std::int64_t before = device->board(0)->polls;
  const auto start = Clock::now();
  const auto deadline = start + 30s;
  while (device->board(0)->polls - before < 50 && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
  const std::int64_t polls = device->board(0)->polls - before;
  const auto watched = Clock::now() - start;
  EXPECT_GE(polls, 50) << "the thread goes on polling";
  EXPECT_LE(polls, 2 * (watched / kIdlePause + 1)) << "in " << watched / 1ms << " ms";
}

TEST_F(Facade, AnAcquisitionErrorEndsTheThreadAndTheStopStillStopsEveryBoard) {
  useBoards(2);
  ASSERT_EQ(measurement->startBoards(0), 0);
  failMeasuredBoardOnce();
  EXPECT_FALSE(measurement->measuring());
  EXPECT_EQ(logged("[0] - ERROR: Data Acquisition Error: E-1[-1]").size(), 1u);
  device->clearCalls();
  EXPECT_EQ(measurement->stopBoards(), 0);
  EXPECT_EQ(device->calls("stop"), (std::vector<std::string>{"stop 0", "stop 1"}));
}

TEST_F(Facade, AStartAfterAnAcquisitionErrorStopsTheBoardsTheThreadLeftRunning) {
  // The thread ends on the measured board's error and leaves the boards
  // running; the library refuses a buffer update on a running board, so
  // the next start would keep the old rings without its stop.
  useBoards(2);
  ASSERT_EQ(measurement->startBoards(0), 0);
  failMeasuredBoardOnce();
  ASSERT_FALSE(measurement->measuring());
  device->clearCalls();
  EXPECT_EQ(measurement->startBoards(0), 0);
  EXPECT_TRUE(logged("CMD_UPDATE_PARAM_ACQ_BUFFER").empty());
  EXPECT_EQ(device->calls("st"), (std::vector<std::string>{"stop 0", "stop 1", "start 0", "start 1"}));
  EXPECT_TRUE(measurement->measuring());
}

TEST_F(Facade, AnOverwriteRestartsAllBoardsSlavesFirstAndTheMeasurementGoesOn) {
  useBoards(3, {"Master", "Slave", "Slave"});
  ASSERT_EQ(measurement->startBoards(0), 0);
  device->clearCalls();
  device->board(0)->errors[CMD_BUFFER_AVAIL_NO_SAMPLE] = AI_Calibration::kBufferOverwrite;
  const auto deadline = Clock::now() + 5s;
  while (logged("OVERWRITE").empty() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(logged("WARNING: BUFFER OVERFLOW/OVERWRITE OCCURED -> MEASUREMENT is RESTARTED [Board LOOP]").size(), 1u);
  EXPECT_EQ(device->calls("st"),
            (std::vector<std::string>{"stop 0", "stop 1", "stop 2", "start 1", "start 2", "start 0"}));
  EXPECT_TRUE(measurement->waitForValidResults());
  EXPECT_TRUE(measurement->measuring());
}

TEST_F(Facade, AnUpdateWhileMeasuringResetsItsKindAndWaitsForNewResults) {
  useBoards(1);
  ASSERT_EQ(measurement->startBoards(0), 0);
  const auto start = Clock::now();
  measurement->onParameterUpdate(CMD_UPDATE_PARAM_AI, MeasResults::kAllChannels);
  EXPECT_GE(Clock::now() - start, 100ms);
  EXPECT_EQ(logged("INFO: waitForValidResults() valid after: ").size(), 2u);
  // Stopped: no wait, so no account of one.
  measurement->stopBoards();
  const std::size_t waits = logged("waitForValidResults()").size();
  EXPECT_EQ(measurement->onParameterUpdate(CMD_UPDATE_PARAM_CHN_ALL, 0), 0);
  EXPECT_EQ(logged("waitForValidResults()").size(), waits);
  std::string text;
  EXPECT_EQ(measurement->resultText(measurement->board(), "AI0", "ACT", text), ERR_DAQ_NOT_STARTED)
      << "a restart empties the results";
}

class JobSetup : public Facade {
 protected:
  std::vector<std::string> names(const std::string& properties, const std::vector<ScanEntry>& entries) {
    device->board(0)->boardStrings[" BoardProperties"] = properties;
    EXPECT_EQ(measurement->setup(), 0);
    std::vector<std::string> found;
    for (const auto& job : measurement->createJobs(entries, true)) found.push_back(job->name());
    return found;
  }
};

TEST_F(JobSetup, JobsFollowTheScanThenTheGroupsThenTheCanChannels) {
  useBoards(1);
  const ScanEntry sub = entry(ScanEntry::kCounterSub, 3, 64);
  EXPECT_EQ(names("<Board/>",
                  {entry(ScanEntry::kAnalog, 0, 0), entry(ScanEntry::kCounter, 2, 32), entry(ScanEntry::kAnalog, 1, 96),
                   entry(ScanEntry::kCounter, 3, 128), sub, entry(ScanEntry::kBoardCounter, 0, 160),
                   entry(ScanEntry::kBoardCounterSub, 0, 192), entry(9, 0, 0)}),
            (std::vector<std::string>{"AI0", "CNT2", "AI1", "CNT3", "SubCNT3", "BoardCNT0", "SubBoardCNT0"}));

  // Two CAN elements and one CAN FD element: CAN FD channel 0, CAN 0 and 1.
  {
    auto board = device->board(0);
    board->channelStrings["CANFD0 used"] = "TRUE";
    board->channelStrings["CAN0 used"] = "True ";
    board->channelStrings["CAN1 used"] = "true";
    board->channelStrings["CAN2 used"] = "True";
  }
  device->clearCalls();
  EXPECT_EQ(names("<Board><ChannelProperties><CAN0/><CAN1/><CANFD0/></ChannelProperties></Board>",
                  {entry(ScanEntry::kAnalog, 0, 0)}),
            (std::vector<std::string>{"AI0", "CANFD", "CAN"}));
  EXPECT_EQ(device->calls("channel CAN"),
            (std::vector<std::string>{"channel CANFD0 used", "channel CAN0 used", "channel CAN1 used"}));
  device->board(0)->channelStrings["CAN1 used"] = "1";
  device->board(0)->channelStrings["CANFD0 used"] = "yes";
  EXPECT_EQ(names("<Board><ChannelProperties><CAN0/><CAN1/><CANFD0/></ChannelProperties></Board>",
                  {entry(ScanEntry::kAnalog, 0, 0)}),
            std::vector<std::string>{"AI0"});
}

TEST_F(JobSetup, DigitalChannelsFormTheirNamedGroupsOrWordsOf32) {
  useBoards(1);
  std::string grouped = "<Board><ChannelProperties>";
  std::string plain = grouped;
  std::vector<ScanEntry> entries;
  for (int i = 0; i < 8; ++i) {
    grouped += "<Discret" + std::to_string(i) + " DiGroup=\"DIG0\"/>";
    plain += "<Discret" + std::to_string(i) + "/>";
    entries.push_back(entry(ScanEntry::kDigital, i, 72 + i, 1));
  }
  grouped += "</ChannelProperties></Board>";
  plain += "</ChannelProperties></Board>";
  const struct {
    const char* name;
    std::string properties;
    std::string group;
    std::int32_t width;
    std::int32_t bitOffset;
  } cases[] = {
      {"named group", grouped, "DIG0", 8, 72},
      // The word of 32 whose bit 0 is Discret0.
      {"no group named", plain, "DI0", 32, 72},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device->board(0)->boardStrings[" BoardProperties"] = c.properties;
    ASSERT_EQ(measurement->setup(), 0);
    const auto jobs = measurement->createJobs(entries, true);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0]->name(), c.group);
    EXPECT_EQ(jobs[0]->entry().bitSize, c.width);
    EXPECT_EQ(jobs[0]->entry().index, 0);
    EXPECT_EQ(jobs[0]->entry().bitOffset, c.bitOffset);
  }
  // A channel the properties do not name lands in the group without a name.
  device->board(0)->boardStrings[" BoardProperties"] = grouped;
  ASSERT_EQ(measurement->setup(), 0);
  std::vector<std::string> found;
  for (const auto& job : measurement->createJobs({entries[0], entry(ScanEntry::kDigital, 40, 100, 1)}, true))
    found.push_back(job->name());
  EXPECT_EQ(found, (std::vector<std::string>{"", "DIG0"}));

  // A group none of whose channels is scanned has no bytes in a scan: it
  // gets no job (one would read the scan's first bytes, another channel's).
  std::string words = "<Board><ChannelProperties>";
  for (int i = 0; i < 70; ++i) words += "<Discret" + std::to_string(i) + "/>";
  words += "</ChannelProperties></Board>";
  const struct {
    const char* name;
    std::string properties;
    std::vector<std::string> jobs;
  } unscanned[] = {
      {"named group",
       grouped.substr(0, grouped.find("</ChannelProperties>")) +
           "<Discret40 DiGroup=\"DIG5\"/></ChannelProperties></Board>",
       {"AI0", "DIG0"}},
      {"words of 32", words, {"AI0", "DI0"}},
  };
  for (const auto& c : unscanned) {
    SCOPED_TRACE(c.name);
    device->board(0)->boardStrings[" BoardProperties"] = c.properties;
    ASSERT_EQ(measurement->setup(), 0);
    std::vector<std::string> names;
    for (const auto& job : measurement->createJobs({entry(ScanEntry::kAnalog, 0, 0), entries[0]}, true)) {
      names.push_back(job->name());
      if (job->entry().type == ScanEntry::kDigital) {
        EXPECT_NE(job->entry().bitSize, 0) << job->name();
      }
    }
    EXPECT_EQ(names, c.jobs);
  }
}

TEST(MeasurementThread, ItsNameIsTheSystemsName) {
  auto device = std::make_shared<FakeDevice>(1);
  KorvaCalMeasurementThread thread(nullptr, device, [](const std::string&) {});
  EXPECT_EQ(thread.name(), "KORVACAL Measurement");
}

TEST(PendingOperations, TheCheckedInListLeavesNothingOfTheMeasurementPending) {
  std::ifstream list(KORVA_CAL_PENDING_SEAMS);
  ASSERT_TRUE(list) << KORVA_CAL_PENDING_SEAMS;
  for (std::string line; std::getline(list, line);) EXPECT_NE(line.rfind("IfCalMeasurement::", 0), 0u) << line;
}

}  // namespace
}  // namespace korva_cal_test
