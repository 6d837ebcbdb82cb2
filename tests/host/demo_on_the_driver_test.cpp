// The demo's acquisition through the exports, once on the simulation and
// once on the board driver (two legacy 4130 LV functions, SIMMODE_OFF):
// open, rate, used channels, update, rings, start, the read loop, stop,
// close. Both must give the same boards (the simulation counts negative),
// scan descriptors and result codes, and on the driver the samples are the
// simulator's sines, which reach the ring by DMA through the device host.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "channel_stats.h"
#include "demo_scenario.h"
#include "driver_machine.h"
#include "sim_support.h"

namespace korva_host {
namespace {

using namespace demo_scenario;

std::string boardTarget(int board, const std::string& rest) { return "BoardId" + std::to_string(board) + "/" + rest; }

struct Ring {
  int board = 0;
  uint32_t scanSize = 0;
  int64_t start = 0;
  int64_t end = 0;
  KorvaSampleSlot slots[kChannels] = {};
  KorvaChannelStats stats[kChannels] = {};
  uint64_t scans = 0;
};

// What a run of the scenario gave: the boards counted, each step's result
// code by name, the scan descriptors.
struct Outcome {
  int32_t boards = 0;
  std::vector<std::pair<std::string, int32_t>> results;
  std::vector<std::string> descriptors;
};

class DemoOnTheDriver : public HostTest {
 protected:
  int32_t note(const std::string& what, int32_t result) {
    outcome.results.emplace_back(what, result);
    return result;
  }

  void configure(Ring& ring) {
    const int b = ring.board;
    const std::string on = "board " + std::to_string(b) + ": ";
    ASSERT_EQ(note(on + "open", api().SetParam_i32(b, CMD_OPEN_BOARD, 0)), ERR_NONE);
    note(on + "rate", setText(boardTarget(b, "AcqProp"), "SampleRate", std::to_string(kSampleRate)));
    const TextAnswer count = getText(boardTarget(b, "ai"), "channels");
    ASSERT_EQ(note(on + "channels", count.result), ERR_NONE);
    for (int c = 0; c < std::stoi(count.text); ++c)
      note(on + "used AI" + std::to_string(c),
           setText(boardTarget(b, "AI" + std::to_string(c)), "Used", c < kChannels ? "True" : "False"));
    note(on + "block size", api().SetParam_i32(b, CMD_BUFFER_BLOCK_SIZE, kBlockScans));
    note(on + "block count", api().SetParam_i32(b, CMD_BUFFER_BLOCK_COUNT, kBlocks));
    note(on + "update all", api().SetParam_i32(b, CMD_UPDATE_PARAM_ALL, 0));
    ASSERT_EQ(note(on + "rings", api().SetParam_i32(b, CMD_UPDATE_PARAM_ACQ_BUFFER, 0)), ERR_NONE);
    const NumberAnswer scanSize = getNumber(b, CMD_BUFFER_ONE_SCAN_SIZE);
    ASSERT_EQ(note(on + "scan size", scanSize.result), ERR_NONE);
    ASSERT_GT(scanSize.value, 0);
    ring.scanSize = static_cast<uint32_t>(scanSize.value);
    ASSERT_EQ(note(on + "start pointer", api().GetParam_i64(b, CMD_BUFFER_START_POINTER, &ring.start)), ERR_NONE);
    ASSERT_EQ(note(on + "end pointer", api().GetParam_i64(b, CMD_BUFFER_END_POINTER, &ring.end)), ERR_NONE);
    ASSERT_EQ(ring.end - ring.start, int64_t{ring.scanSize} * kBlockScans * kBlocks);
    const TextAnswer descriptor = getText(boardTarget(b, "AIAll"), "ScanDescriptor_v3");
    ASSERT_EQ(note(on + "scan descriptor", descriptor.result), ERR_NONE);
    outcome.descriptors.push_back(descriptor.text);
    for (int c = 0; c < kChannels; ++c) {
      ASSERT_EQ(korvaFindSampleSlot(descriptor.text.c_str(), ("AI" + std::to_string(c)).c_str(), &ring.slots[c]), 0)
          << descriptor.text;
      korvaStatsInit(&ring.stats[c]);
    }
  }

  // The waiting scans into the statistics, handed back; false on a failed
  // query.
  bool drain(Ring& ring) {
    const NumberAnswer waiting = getNumber(ring.board, CMD_BUFFER_AVAIL_NO_SAMPLE);
    if (waiting.result != ERR_NONE) {
      ADD_FAILURE() << "board " << ring.board << ": scans waiting answered " << waiting.result;
      return false;
    }
    if (waiting.value <= 0) return true;
    int64_t position = 0;
    EXPECT_EQ(api().GetParam_i64(ring.board, CMD_BUFFER_ACT_SAMPLE_POS, &position), ERR_NONE);
    if (position < ring.start || position >= ring.end) {
      ADD_FAILURE() << "board " << ring.board << ": read position " << position << " outside the ring";
      return false;
    }
    addScans(ring.start, ring.end, position, waiting.value, ring.scanSize, ring.slots, ring.stats);
    ring.scans += static_cast<uint64_t>(waiting.value);
    return api().SetParam_i32(ring.board, CMD_BUFFER_FREE_NO_SAMPLE, waiting.value) == ERR_NONE;
  }

  // The demo's scenario on the boards the library finds now.
  void runScenario() {
    outcome = {};
    rings = std::vector<Ring>(kBoards);
    const Start s = start();
    outcome.boards = s.boards;
    ASSERT_EQ(note("init", s.result), ERR_NONE);
    ASSERT_EQ(std::abs(s.boards), kBoards);
    for (int b = 0; b < kBoards; ++b) {
      rings[b].board = b;
      ASSERT_NO_FATAL_FAILURE(configure(rings[b]));
    }
    for (int b = 0; b < kBoards; ++b)
      ASSERT_EQ(note("board " + std::to_string(b) + ": start", api().SetParam_i32(b, CMD_START_ACQUISITION, 0)),
                ERR_NONE);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool ok = true;
    while (ok && (rings[0].scans < kScansWanted || rings[1].scans < kScansWanted) &&
           std::chrono::steady_clock::now() < deadline) {
      for (Ring& ring : rings) ok = ok && drain(ring);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int b = 0; b < kBoards; ++b) {
      const std::string on = "board " + std::to_string(b) + ": ";
      note(on + "stop", api().SetParam_i32(b, CMD_STOP_ACQUISITION, 0));
      note(on + "state", getNumber(b, CMD_ACQ_STATE).value);
      note(on + "close", api().SetParam_i32(b, CMD_CLOSE_BOARD, 0));
    }
    for (const Ring& ring : rings) EXPECT_GE(ring.scans, kScansWanted) << "board " << ring.board;
    stop();
  }

  // Every channel carries the simulator's sine.
  void expectSines() {
    for (const Ring& ring : rings) {
      for (int c = 0; c < kChannels; ++c) {
        SCOPED_TRACE("board " + std::to_string(ring.board) + " AI" + std::to_string(c));
        const KorvaChannelStats& stats = ring.stats[c];
        EXPECT_NEAR(korvaStatsFrequency(&stats, kSampleRate), kExpectedFrequency[c], 0.01 * kExpectedFrequency[c]);
        EXPECT_NEAR(korvaStatsRms(&stats), kExpectedRms, 0.02 * kExpectedRms);
        EXPECT_NEAR(korvaStatsMean(&stats), 0.0, 0.01 * kExpectedRms);
      }
    }
  }

  void useSimulation() {
    writeConfiguration(simulatedBoards({kSlot2Entry, kSlot3Entry}, simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"})));
  }
  void useDriver() {
    writeDriverMachine(root(), twoLegacy4130Lvs());
    writeConfiguration(kBoardsOnTheDriver);
  }

  Outcome outcome;
  std::vector<Ring> rings;
};

TEST_F(DemoOnTheDriver, GivesTheSimulationsBoardsScanDescriptorsAndResultCodes) {
  useSimulation();
  ASSERT_NO_FATAL_FAILURE(runScenario());
  const Outcome simulated = outcome;
  EXPECT_EQ(simulated.boards, -kBoards);
  ASSERT_NO_FATAL_FAILURE(expectSines());

  useDriver();
  ASSERT_NO_FATAL_FAILURE(runScenario());
  EXPECT_EQ(outcome.boards, kBoards);
  EXPECT_EQ(outcome.results, simulated.results);
  EXPECT_EQ(outcome.descriptors, simulated.descriptors);
  expectSines();
}

// A reader that stops freeing scans: once the ring of 4 x 1000 scans at
// 10000 scans/s is full (0.4 s at the earliest), the query of the waiting
// scans answers the overwrite; a stop and a start then acquire again from
// an empty ring, with nothing of the first run in it (a phase jump of the
// sines would show it).
TEST_F(DemoOnTheDriver, AFullRingReportsTheOverwriteAndARestartReadsFromAnEmptyRing) {
  useDriver();
  ASSERT_EQ(start().boards, kBoards);
  rings = std::vector<Ring>(1);
  ASSERT_NO_FATAL_FAILURE(configure(rings[0]));
  Ring& ring = rings[0];
  ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
  const auto started = std::chrono::steady_clock::now();
  const auto deadline = started + std::chrono::seconds(20);
  NumberAnswer waiting{};
  int32_t most = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    waiting = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE);
    if (waiting.result != ERR_NONE) break;
    most = std::max(most, waiting.value);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto full = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(waiting.result, ERR_BUFFER_OVERWRITE);
  EXPECT_GE(full, std::chrono::milliseconds(400));
  EXPECT_LE(most, kBlockScans * kBlocks);
  EXPECT_EQ(getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE).result, ERR_BUFFER_OVERWRITE) << "until stopped";
  // Meanwhile the board goes on converting into its FIFO, which no transfer
  // empties any more: none of those scans may open the next run's ring.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
  const auto restarted = std::chrono::steady_clock::now();
  const NumberAnswer fresh = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE);
  ASSERT_EQ(fresh.result, ERR_NONE);
  // No more than the scans of the time since the start.
  const auto since = std::chrono::duration<double>(std::chrono::steady_clock::now() - restarted).count();
  EXPECT_LE(fresh.value, static_cast<int32_t>(since * kSampleRate) + 1);
  int64_t position = 0;
  EXPECT_EQ(api().GetParam_i64(0, CMD_BUFFER_ACT_SAMPLE_POS, &position), ERR_NONE);
  EXPECT_EQ(position, ring.start);
  while (ring.scans < 2 * kBlockScans && std::chrono::steady_clock::now() < deadline) {
    ASSERT_TRUE(drain(ring));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GE(ring.scans, uint64_t{2 * kBlockScans});
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  for (int c = 0; c < kChannels; ++c)
    EXPECT_NEAR(korvaStatsFrequency(&ring.stats[c], kSampleRate), kExpectedFrequency[c], 0.01 * kExpectedFrequency[c])
        << c;
}

}  // namespace
}  // namespace korva_host
