// A whole acquisition through the exports, as a host runs it, on two
// simulated 4130 LV boards: sample rate and used AI channels set as texts,
// the update and ring commands, start, the read loop over the ring (scans
// waiting, read position, copy with the wrap at the end pointer, free),
// stop and close. The samples are taken where the board's scan descriptor
// document puts them and must be the simulator's sines: the first AI
// channels get its modulated-analog generator, a sine of R / 100 Hz on AI0
// and R / 40 Hz on AI1 with a peak of 0.8 of the sample's full scale.
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "channel_stats.h"
#include "demo_scenario.h"
#include "sim_support.h"

namespace korva_host {
namespace {

using namespace demo_scenario;

std::string two4130Lvs() {
  const std::string key = "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>";
  return simulatedBoards({key + "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>",
                          key + "<EncNumber>0</EncNumber><SlotNumber>3</SlotNumber>"},
                         simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

std::string boardTarget(int board, const std::string& rest) { return "BoardId" + std::to_string(board) + "/" + rest; }

// One board's ring as the host sees it, and the statistics of its channels.
struct BoardRing {
  int board = 0;
  KorvaSampleSlot slots[kChannels] = {};
  uint32_t scanSize = 0;
  int64_t start = 0;
  int64_t end = 0;
  KorvaChannelStats stats[kChannels] = {};
  int64_t lastPosition = 0;
  int laps = 0;  // times the read position came round to the start again
};

class AcquisitionEndToEnd : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(two4130Lvs());
    const Start s = start();
    ASSERT_EQ(s.result, 0);
    ASSERT_EQ(s.boards, -kBoards) << "two simulated boards";
    for (int b = 0; b < kBoards; ++b) ASSERT_NO_FATAL_FAILURE(configure(b));
  }

  // Open, set the rate and the used channels, apply, build the rings and
  // learn the ring's geometry and the channels' sample slots.
  void configure(int board) {
    ASSERT_EQ(api().SetParam_i32(board, CMD_OPEN_BOARD, 0), ERR_NONE);
    ASSERT_EQ(setText(boardTarget(board, "AcqProp"), "SampleRate", std::to_string(kSampleRate)), ERR_NONE);
    const TextAnswer count = getText(boardTarget(board, "ai"), "channels");
    ASSERT_EQ(count.result, ERR_NONE);
    for (int c = 0; c < std::stoi(count.text); ++c)
      ASSERT_EQ(setText(boardTarget(board, "AI" + std::to_string(c)), "Used", c < kChannels ? "True" : "False"),
                ERR_NONE)
          << c;
    ASSERT_EQ(api().SetParam_i32(board, CMD_BUFFER_BLOCK_SIZE, kBlockScans), ERR_NONE);
    ASSERT_EQ(api().SetParam_i32(board, CMD_BUFFER_BLOCK_COUNT, kBlocks), ERR_NONE);
    ASSERT_EQ(api().SetParam_i32(board, CMD_UPDATE_PARAM_ALL, 0), ERR_NONE);
    // A pass that failed keeps its changes pending and fails again here.
    const int32_t parts[][2] = {{CMD_UPDATE_PARAM_ACQ_SR, 0},    {CMD_UPDATE_PARAM_AO_PATTERN, 100000},
                                {CMD_UPDATE_PARAM_AREF, 100000}, {CMD_UPDATE_PARAM_CNT, 100000},
                                {CMD_UPDATE_PARAM_DI, 100000},   {CMD_UPDATE_PARAM_BOARD_CNT, 100000},
                                {CMD_UPDATE_PARAM_CAN, 100000},  {CMD_UPDATE_PARAM_CANFD, 100000},
                                {CMD_UPDATE_PARAM_UART, 100000}, {CMD_UPDATE_PARAM_ACQ_ALL, 0}};
    for (const auto& [command, value] : parts)
      EXPECT_LE(api().SetParam_i32(board, command, value), ERR_NONE) << command;
    EXPECT_EQ(api().SetParam_i32(board, CMD_UPDATE_PARAM_AI, 100000), ERR_NONE);
    // The converters of AI0 and AI1 are enabled (one bit a channel in the
    // low byte of BAR1 0x8C), the others not.
    EXPECT_EQ(adcEnableByte(board), 0x03u);
    ASSERT_LE(api().SetParam_i32(board, CMD_UPDATE_PARAM_ACQ_BUFFER, 0), ERR_NONE);

    BoardRing ring;
    ring.board = board;
    const TextAnswer descriptor = getText(boardTarget(board, "AIAll"), "ScanDescriptor_v3");
    ASSERT_EQ(descriptor.result, ERR_NONE);
    const NumberAnswer scanSize = getNumber(board, CMD_BUFFER_ONE_SCAN_SIZE);
    ASSERT_EQ(scanSize.result, ERR_NONE);
    ASSERT_GT(scanSize.value, 0);
    ring.scanSize = static_cast<uint32_t>(scanSize.value);
    EXPECT_NE(descriptor.text.find("scan_size=\"" + std::to_string(ring.scanSize * 8) + "\""), std::string::npos)
        << descriptor.text;
    for (int c = 0; c < kChannels; ++c) {
      const std::string name = "AI" + std::to_string(c);
      ASSERT_EQ(korvaFindSampleSlot(descriptor.text.c_str(), name.c_str(), &ring.slots[c]), 0) << descriptor.text;
      EXPECT_EQ(ring.slots[c].size, 24u) << name << ": the 4130 LV samples with 24 bits";
      EXPECT_LE(ring.slots[c].offset + ring.slots[c].size, ring.scanSize * 8) << name;
      korvaStatsInit(&ring.stats[c]);
    }
    KorvaSampleSlot unused;
    EXPECT_EQ(korvaFindSampleSlot(descriptor.text.c_str(), "AI2", &unused), -1) << "AI2 is not in the scan";

    ASSERT_NO_FATAL_FAILURE(readRingPlace(ring, kBlockScans * kBlocks));
    rings_.push_back(ring);
  }

  // The low byte of BAR1 0x8C as the simulator's register view shows it
  // (registers holding 0 are not listed).
  static uint32_t adcEnableByte(int board) {
    const TextAnswer state = getText(kSystemSim, "<boardstate board=\"" + std::to_string(board) + "\"/>");
    EXPECT_EQ(state.result, ERR_NONE);
    const std::string key = "<Register Offset=\"0x008c\">";
    const std::size_t at = state.text.find(key);
    return at == std::string::npos
               ? 0u
               : static_cast<uint32_t>(std::stoul(state.text.substr(at + key.size()), nullptr, 16)) & 0xFFu;
  }

  // Where the ring lies now (it moves when it is rebuilt with a new size).
  static void readRingPlace(BoardRing& ring, int32_t scans) {
    ASSERT_EQ(api().GetParam_i64(ring.board, CMD_BUFFER_START_POINTER, &ring.start), ERR_NONE);
    ASSERT_EQ(api().GetParam_i64(ring.board, CMD_BUFFER_END_POINTER, &ring.end), ERR_NONE);
    const NumberAnswer total = getNumber(ring.board, CMD_BUFFER_TOTAL_MEM_SIZE);
    ASSERT_EQ(total.result, ERR_NONE);
    EXPECT_EQ(total.value, static_cast<int32_t>(ring.scanSize) * scans);
    EXPECT_EQ(ring.end - ring.start, total.value);
  }

  // Copies every waiting scan out of the ring and hands the scans back;
  // the number of scans taken.
  uint64_t drain(BoardRing& ring) {
    const NumberAnswer waiting = getNumber(ring.board, CMD_BUFFER_AVAIL_NO_SAMPLE);
    EXPECT_EQ(waiting.result, ERR_NONE);
    if (waiting.result != ERR_NONE || waiting.value <= 0) return 0;
    int64_t position = 0;
    EXPECT_EQ(api().GetParam_i64(ring.board, CMD_BUFFER_ACT_SAMPLE_POS, &position), ERR_NONE);
    EXPECT_TRUE(position >= ring.start && position < ring.end) << position;
    if (position < ring.start || position >= ring.end) return 0;
    if (position < ring.lastPosition) ++ring.laps;
    ring.lastPosition = position;
    addScans(ring.start, ring.end, position, waiting.value, ring.scanSize, ring.slots, ring.stats);
    EXPECT_EQ(api().SetParam_i32(ring.board, CMD_BUFFER_FREE_NO_SAMPLE, waiting.value), ERR_NONE);
    return static_cast<uint64_t>(waiting.value);
  }

  std::vector<BoardRing> rings_;
};

TEST_F(AcquisitionEndToEnd, TwoBoardsDeliverTheSimulatorsSinesWhereTheScanDescriptorSays) {
  for (const BoardRing& ring : rings_) {
    ASSERT_EQ(api().SetParam_i32(ring.board, CMD_START_ACQUISITION, 0), ERR_NONE);
    EXPECT_EQ(getNumber(ring.board, CMD_ACQ_STATE).value, 3) << "running";
  }

  uint64_t taken[kBoards] = {};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((taken[0] < kScansWanted || taken[1] < kScansWanted) && std::chrono::steady_clock::now() < deadline) {
    for (BoardRing& ring : rings_) taken[ring.board] += drain(ring);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  for (const BoardRing& ring : rings_) {
    EXPECT_EQ(api().SetParam_i32(ring.board, CMD_STOP_ACQUISITION, 0), ERR_NONE);
    EXPECT_EQ(getNumber(ring.board, CMD_ACQ_STATE).value, 0) << "idle";
  }
  for (const BoardRing& ring : rings_) {
    SCOPED_TRACE("board " + std::to_string(ring.board));
    ASSERT_GE(taken[ring.board], kScansWanted);
    EXPECT_GE(ring.laps, 1) << "the reads went round the ring";
    for (int c = 0; c < kChannels; ++c) {
      SCOPED_TRACE("AI" + std::to_string(c));
      const KorvaChannelStats& stats = ring.stats[c];
      EXPECT_NEAR(korvaStatsFrequency(&stats, kSampleRate), kExpectedFrequency[c], 0.01 * kExpectedFrequency[c]);
      EXPECT_NEAR(korvaStatsRms(&stats), kExpectedRms, 0.02 * kExpectedRms);
      // A sine around 0 whose crests stay within 0.8 of full scale.
      EXPECT_NEAR(korvaStatsMean(&stats), 0.0, 0.01 * kExpectedRms);
      EXPECT_LE(stats.max, 6710886);
      EXPECT_GE(stats.min, -6710886);
    }
  }
  for (const BoardRing& ring : rings_) EXPECT_EQ(api().SetParam_i32(ring.board, CMD_CLOSE_BOARD, 0), ERR_NONE);
}

// A host that stops reading overruns the ring: the query of the waiting
// scans reports it from then on; stopped, cleared and started again, the
// ring delivers the sine again. A running board refuses a second start.
TEST_F(AcquisitionEndToEnd, AnOverrunIsReportedAndARestartAfterTheClearReadsAgain) {
  // Two blocks of 1000 scans: full after 0.2 s at 10000 scans/s.
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, 2), ERR_NONE);
  ASSERT_LE(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_BUFFER, 0), ERR_NONE);
  ASSERT_NO_FATAL_FAILURE(readRingPlace(rings_[0], 2000));
  ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_DAQ_ALREADY_STARTED);

  int result = ERR_NONE;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (result == ERR_NONE && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    result = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE).result;
  }
  ASSERT_EQ(result, ERR_BUFFER_OVERWRITE);
  EXPECT_EQ(getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE).result, ERR_BUFFER_OVERWRITE) << "until cleared";

  // The recovery a host runs: stop, clear, start again; the ring then
  // delivers scans again.
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_BUFFER_CLEAR_ERROR, 0), ERR_NONE);
  ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
  uint64_t taken = 0;
  while (taken < 1000 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    taken += drain(rings_[0]);
  }
  EXPECT_GE(taken, 1000u);
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  EXPECT_NEAR(korvaStatsFrequency(&rings_[0].stats[0], kSampleRate), kExpectedFrequency[0],
              0.01 * kExpectedFrequency[0]);
}

}  // namespace
}  // namespace korva_host
