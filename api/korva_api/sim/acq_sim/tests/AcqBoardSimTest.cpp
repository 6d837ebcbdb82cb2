#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "AcqBoardFixture.h"

namespace acq_sim {
namespace {

using test::BoardFixture;

TEST_F(BoardFixture, TimeBecomesWholeBlocksAndTheRestCarriesOver) {
  startBoard();
  elapse(0.5);
  EXPECT_EQ(available(), 0u);
  elapse(0.5);
  EXPECT_EQ(available(), 10u);  // two half blocks make one
  EXPECT_EQ(slot(0), 0u);
  EXPECT_EQ(slot(9), 9u);
  EXPECT_EQ(slot(10), 0xEEEEEEEEu);  // nothing beyond the block

  const std::uint64_t before = board().lastScanTimeUs();
  elapse(2.5);
  EXPECT_EQ(available(), 30u);  // 2.5 blocks give 2
  EXPECT_EQ(board().lastScanTimeUs() - before, 2 * kBlockTicks);
  EXPECT_EQ(board().scanCount(), 30u);
  EXPECT_EQ(slot(29), 29u);
  ASSERT_TRUE(system.freeScans(0, 30));
  elapse(0.5);  // with the kept half block: one more
  EXPECT_EQ(available(), 10u);
  EXPECT_EQ(slot(30), 30u);
}

TEST_F(BoardFixture, FreeingScansMovesTheReadPositionAndTheWaitingCount) {
  startBoard();
  elapse(2);
  ASSERT_EQ(available(), 20u);
  EXPECT_FALSE(system.freeScans(0, 21));
  EXPECT_TRUE(system.freeScans(0, 5));  // 2 blocks and -5 scans
  EXPECT_EQ(available(), 15u);
  EXPECT_EQ(ring.readCursor().position, ring.base() + 5 * 8);

  system.setPolicy("SET_SAMPLE_FREE_POLICY", "FREE_SAMPLES_AUTO");
  EXPECT_FALSE(system.freeScans(0, 1));
  EXPECT_EQ(available(), 15u);
}

TEST_F(BoardFixture, OverflowUnderTheCheckingPolicy) {
  startBoard();
  elapse(3);
  ASSERT_EQ(available(), 30u);
  elapse(1);  // 30 + 10 is the whole ring: an overflow
  std::uint32_t scans = 77;
  EXPECT_FALSE(system.availableScans(0, scans));
  EXPECT_EQ(scans, 77u);
  EXPECT_EQ(system.overflowState(0), 1);
  EXPECT_EQ(slot(30), 0xEEEEEEEEu);  // nothing written

  ASSERT_TRUE(system.freeScans(0, 10));
  EXPECT_EQ(available(), 30u);  // the pending block comes now
  EXPECT_EQ(slot(30), 30u);
  EXPECT_EQ(system.overflowState(0), 1);  // until the next preparation
  system.prepare(0);
  EXPECT_EQ(system.overflowState(0), 0);
}

// Under the automatic free policy a host that reads every block as it comes
// never overflows, however often the ring turns; one that falls a whole ring
// behind does.
TEST_F(BoardFixture, AutomaticFreeingKeepsUpWithAHostThatReadsEveryBlock) {
  system.setPolicy("SET_SAMPLE_FREE_POLICY", "FREE_SAMPLES_AUTO");
  system.setPolicy("SET_SAMPLE_GENERATION_BUFFER_POLICY", "GENERATE_WITH_TURN_AROUND");
  startBoard();
  for (std::uint32_t block = 0; block < 8; ++block) {  // twice round the ring of 4 blocks
    elapse(1);
    ASSERT_EQ(available(), 10u) << "block " << block;
    const std::size_t first = (ring.readCursor().position - ring.base()) / 8;
    EXPECT_EQ(first, block % 4 * 10) << "block " << block;  // the read position is at the new block
    EXPECT_EQ(slot(first), block * 10) << "block " << block;
    EXPECT_EQ(slot(first + 9), block * 10 + 9) << "block " << block;
  }
  EXPECT_EQ(system.overflowState(0), 0);
  EXPECT_EQ(available(), 10u);  // a poll without a new block shows the same scans again

  elapse(4);  // a whole ring between two polls
  std::uint32_t scans = 0;
  EXPECT_FALSE(system.availableScans(0, scans));
  EXPECT_EQ(system.overflowState(0), 1);
}

// A host that pauses for longer than 2^31 scan periods must see an overflow,
// not an acquisition that silently stops producing.
TEST_F(BoardFixture, LongPauseIsAnOverflowNotAStall) {
  system.setSampleRate(0, 1000000);
  startBoard();
  clock->advance(2200ull * 1000000);  // 2.2e9 scans at one tick each
  std::uint32_t scans = 0;
  EXPECT_FALSE(system.availableScans(0, scans));
  EXPECT_EQ(system.overflowState(0), 1);
}

TEST_F(BoardFixture, IgnoredOverflowRestartsFromHalfARing) {
  system.setPolicy("SET_OVERFLOW_ERROR_POLICY", "OVERFLOW_ERROR_IGNORE");
  system.setPolicy("SET_SAMPLE_GENERATION_BUFFER_POLICY", "GENERATE_WITH_TURN_AROUND");
  startBoard();
  elapse(3);
  ASSERT_EQ(available(), 30u);
  elapse(1);
  EXPECT_EQ(available(), 20u);                                  // block count / 2 blocks, counted afresh
  EXPECT_EQ(ring.readCursor().position, ring.base() + 30 * 8);  // nothing was waiting: read follows write
  EXPECT_EQ(system.overflowState(0), 0);

  // One block was due but two were written: the next block period brings
  // nothing, the one after it brings one block again.
  elapse(1);
  EXPECT_EQ(available(), 20u);
  elapse(1);
  EXPECT_EQ(available(), 30u);
}

TEST_F(BoardFixture, BufferPoliciesAtTheRingEnd) {
  startBoard();
  elapse(2);
  ASSERT_EQ(available(), 20u);
  ASSERT_TRUE(system.freeScans(0, 20));
  ASSERT_EQ(ring.blocksToEnd(), 2u);
  elapse(3);
  EXPECT_EQ(available(), 20u);  // never past the end
  EXPECT_EQ(ring.writeCursor().position, ring.base());
  EXPECT_EQ(slot(0), 0u);  // the ring start is untouched

  ASSERT_TRUE(system.freeScans(0, 20));
  system.setPolicy("SET_SAMPLE_GENERATION_BUFFER_POLICY", "GENERATE_WITH_TURN_AROUND");
  elapse(2);  // the kept block plus two new: three blocks from the ring's start
  EXPECT_EQ(available(), 30u);
  EXPECT_EQ(slot(0), 40u);
  EXPECT_EQ(slot(29), 69u);
}

// A generator that refuses to fill the ring before the start.
class StreamLike : public IfSampleDataGenerator {
 public:
  StreamLike(const acq_common::ScanEntries&, IfDataGeneratorTimeBase&) {}
  void reset() override {}
  void generate(MeasurementBuffer&, std::uint64_t) override {}
  bool hasParameter(const std::string&) const override { return false; }
  std::string getParameter(const std::string&) const override { return {}; }
  bool setParameter(const std::string&, const std::string&) override { return false; }
  bool canPregenerate() const override { return false; }
  std::uint32_t samplesPerScan() const override { return 1; }
};

TEST_F(BoardFixture, PregenerationByMethodAndRate) {
  struct Case {
    const char* method;
    std::uint32_t rate;
    bool pregenerated;
  };
  const Case cases[] = {{"SAMPLE_GEN_AUTO", 500000, true},
                        {"SAMPLE_GEN_AUTO", 499999, false},
                        {"SAMPLE_GEN_PREINIT", 1000, true},
                        {"SAMPLE_GEN_DURING_ACQ", 1000000, false}};
  for (const Case& c : cases) {
    system.setPolicy("SET_SAMPLE_GENERATION_METHOD", c.method);
    system.setSampleRate(0, c.rate);
    EXPECT_TRUE(board().prepare());
    EXPECT_EQ(board().isPregenerated(), c.pregenerated) << c.method << " " << c.rate;
  }
  // The pregenerated ring holds one ring's worth; ticks only reveal it.
  system.setPolicy("SET_SAMPLE_GENERATION_METHOD", "SAMPLE_GEN_PREINIT");
  system.setSampleRate(0, 1000);
  ASSERT_TRUE(board().prepare());
  EXPECT_EQ(slot(39) - slot(0), 39u);  // the counter runs on from the earlier fills
  system.start(0);
  elapse(1);
  EXPECT_EQ(available(), 10u);
  EXPECT_FALSE(system.removeChannelGenerators(0, 0, 1));  // pregenerated items stay
  EXPECT_TRUE(system.hasChannelGenerator(0, 0, 1));
  EXPECT_TRUE(system.removeChannelGenerators(0, 5, 1));  // none of that channel

  system.registry().registerCreator("StreamLike", std::make_shared<GeneratorCreatorT<StreamLike>>());
  ASSERT_TRUE(system.makeChannelGenerator(0, 0, 0, "StreamLike"));
  EXPECT_FALSE(board().prepare());
  EXPECT_FALSE(board().isPregenerated());
  EXPECT_TRUE(system.removeChannelGenerators(0, 0, 1));
  EXPECT_FALSE(system.hasChannelGenerator(0, 0, 1));
}

TEST_F(BoardFixture, ChannelItemsAndTheScanDivider) {
  EXPECT_FALSE(system.makeChannelGenerator(0, 0, 9, "DefaultAnalogSampleGenerator"));  // no place in the scan
  EXPECT_FALSE(system.hasChannelGenerator(0, 9, 0));
  EXPECT_FALSE(system.makeChannelGenerator(0, 0, 0, "NoSuchGenerator"));
  EXPECT_TRUE(system.hasChannelGenerator(0, 0, 0));  // an item without a generator
  EXPECT_FALSE(board().prepare());                   // which blocks pregeneration
  EXPECT_EQ(board().scanDivider(), 1u);

  layout.addEntry(test::entry(0, 3, 48, 16));
  layout.addEntry(test::entry(0, 3, 80, 16));
  ASSERT_TRUE(system.makeChannelGenerator(0, 0, 3, "DefaultAnalogSampleGenerator"));
  board().prepare();
  EXPECT_EQ(board().scanDivider(), 2u);
  board().start();
  elapse(4);  // 40 scan periods make 20 scans, 2 blocks
  EXPECT_EQ(available(), 20u);
  EXPECT_EQ(board().scanCount(), 40u);

  system.clearChannelGenerators(0);
  EXPECT_FALSE(system.hasChannelGenerator(0, 0, 1));
  EXPECT_EQ(available(), 0u);
}

TEST_F(BoardFixture, ReadPointerTimeAndStop) {
  std::uint8_t* position = nullptr;
  EXPECT_FALSE(system.readPointer(0, position));
  EXPECT_EQ(position, ring.base());
  EXPECT_EQ(system.elapsedTime(0).seconds, 0u);
  std::uint32_t scans = 0;
  EXPECT_FALSE(system.elapsedScans(0, scans));

  startBoard();
  clock->advance(1250000);
  const ElapsedTime time = system.elapsedTime(0);
  EXPECT_EQ(time.seconds, 1u);
  EXPECT_NEAR(time.nanoseconds, 250000000u, 1);
  EXPECT_EQ(system.scansSinceStart(0), 1250u);
  EXPECT_TRUE(system.elapsedScans(0, scans));
  EXPECT_EQ(scans, 1250u);
  EXPECT_FALSE(system.availableScans(0, scans));  // far more than the ring holds
  EXPECT_EQ(system.overflowState(0), 1);
  ring.advanceReadPosition(3);
  EXPECT_TRUE(system.readPointer(0, position));
  EXPECT_EQ(position, ring.base() + 3 * 8);
  system.stop(0);
  EXPECT_FALSE(system.availableScans(0, scans));

  MeasurementBuffer loose;
  EXPECT_FALSE(system.attachBuffer(0, true, &loose));
  EXPECT_FALSE(system.readPointer(0, position));  // still attached, stopped: the ring's base
  EXPECT_EQ(position, ring.base());
  EXPECT_FALSE(system.attachBuffer(0, false, &loose));
  position = nullptr;
  EXPECT_TRUE(system.readPointer(0, position));  // no ring: the pointer is left alone
  EXPECT_EQ(position, nullptr);
}

// Between two blocks the polls answer from what the last tick published:
// the same scans and read position as the tick would, the last update
// moving on with every poll, and the next block on exactly the counter
// reading at which the tick generates it. At 3000 scans/s a block of 10
// scans takes 3333 1/3 ticks: the tick snaps its time down to 3333 ticks
// after the start, and the second block is due when another 10 periods
// have passed since then, 3333 + ceil(3333 1/3) = 6667 ticks after the
// start.
TEST_F(BoardFixture, PollsBetweenBlocksAnswerAsTheTickAndMoveTheLastUpdate) {
  system.setSampleRate(0, 3000);
  startBoard();
  const std::uint64_t start = clock->counter();
  clock->set(start + 3334);
  ASSERT_EQ(available(), 10u);
  for (const std::uint64_t at : {3400u, 5000u, 6666u}) {
    clock->set(start + at);
    EXPECT_EQ(available(), 10u) << at;
    EXPECT_EQ(board().timeBaseTicks()->lastUpdate, start + at);
  }
  ASSERT_TRUE(system.freeScans(0, 4));
  EXPECT_EQ(available(), 6u);
  std::uint8_t* position = nullptr;
  EXPECT_TRUE(system.readPointer(0, position));
  EXPECT_EQ(position, ring.base() + 4 * 8);
  clock->set(start + 6667);
  EXPECT_EQ(available(), 16u);
  EXPECT_EQ(slot(19), 19u);

  // A new rate counts from the next poll on: the tick snapped the second
  // block's time to 6666 ticks, and at 6000 scans/s the third block is due
  // ceil(1666 2/3) ticks after it.
  system.setSampleRate(0, 6000);
  clock->set(start + 6666 + 1667);
  EXPECT_EQ(available(), 26u);
  system.stop(0);
  std::uint32_t scans = 0;
  EXPECT_FALSE(system.availableScans(0, scans));
}

// On the system counter the polls between blocks test the processor's
// counter, not the clock. None may answer late: after a poll the board has
// generated every block due at the clock reading taken before it, and the
// time base's last update lies between that reading and the look at it.
// At 100000 scans/s a block of 100 scans is due every millisecond; the
// host frees what it sees, and the ring wraps, so nothing but lateness
// could hold a due block back.
TEST(SystemCounterBoard, NoPollBetweenBlocksAnswersLate) {
  AcqSystemSim system;
  system.setBoardCount(1);
  acq_common::ScanDescriptor layout;
  layout.setScanSize(8);
  layout.addEntry(test::entry(1, 0, 0, 32));
  std::vector<std::uint8_t> memory(8 * 100 * 256);
  MeasurementBuffer ring;
  ASSERT_TRUE(ring.setup(8, 100, 256, memory.data()));
  ASSERT_TRUE(test::setUpCountingBoard(system, layout, ring, 100000));
  system.setPolicy("SET_SAMPLE_GENERATION_BUFFER_POLICY", "GENERATE_WITH_TURN_AROUND");
  system.prepare(0);
  ASSERT_TRUE(system.start(0));
  AcqBoardSim& board = *system.getBoard(0);
  const std::uint64_t start = board.timeBaseTicks()->start;
  constexpr std::uint64_t kBlockNanoseconds = 1000000;

  std::uint64_t polls = 0, late = 0, stampsOutside = 0;
  for (std::uint64_t before = systemCounterReading(); before < start + 30 * kBlockNanoseconds; ++polls) {
    before = systemCounterReading();
    std::uint32_t scans = 0;
    ASSERT_TRUE(system.availableScans(0, scans));
    late += board.generatedScans() < (before - start) / kBlockNanoseconds * 100;
    if (scans != 0) {
      ASSERT_TRUE(system.freeScans(0, scans));
    }
    const std::uint64_t lastUpdate = board.timeBaseTicks()->lastUpdate;
    stampsOutside += lastUpdate < before || lastUpdate > systemCounterReading();
  }
  EXPECT_EQ(late, 0u) << "of " << polls << " polls";
  EXPECT_EQ(stampsOutside, 0u);
  EXPECT_GE(board.generatedScans(), 29u * 100);
}

// The default sine's sample n of a channel whose frequency is num/den of the
// sample rate: the phase is reduced to a fraction of a period in whole
// numbers first, then taken in long double.
std::int32_t mixedPlacesSine(std::uint64_t n, std::uint64_t num, std::uint64_t den) {
  const long double turns = static_cast<long double>((n * num) % den) / static_cast<long double>(den);
  return static_cast<std::int32_t>(std::sin(2 * std::numbers::pi_v<long double> * turns) * 32767.0L * 0.8L);
}

// AI 0 has one place in the scan and AI 1 two, so a scan takes two scan
// periods. Each channel's sine must run on without a jump from one poll to
// the next: AI 0 one sample a scan, AI 1 two.
TEST(MixedPlacesBoard, EveryChannelsSineRunsOnAcrossPolls) {
  auto clock = std::make_shared<ManualPerformanceCounter>(1000000, 5);
  AcqSystemSim system{clock};
  system.setBoardCount(1);
  acq_common::ScanDescriptor layout;
  layout.setScanSize(8);
  layout.addEntry(test::entry(0, 0, 0, 16));
  layout.addEntry(test::entry(0, 1, 16, 16));
  layout.addEntry(test::entry(0, 1, 32, 16));
  std::vector<std::uint8_t> memory(8 * 10 * 4, 0);
  MeasurementBuffer ring;
  ASSERT_TRUE(ring.setup(8, 10, 4, memory.data()));
  ASSERT_TRUE(system.setScanDescriptor(0, &layout));
  ASSERT_TRUE(system.attachBuffer(0, false, &ring));
  system.setSampleRate(0, 1000);  // AI 0: 10 Hz, AI 1: 25 Hz
  system.setPolicy("SET_SAMPLE_FREE_POLICY", "FREE_SAMPLES_MANUALLY");
  system.setPolicy("SET_SAMPLE_GENERATION_METHOD", "SAMPLE_GEN_DURING_ACQ");
  ASSERT_TRUE(system.makeChannelGenerator(0, 0, 0, "DefaultAnalogSampleGenerator"));
  ASSERT_TRUE(system.makeChannelGenerator(0, 0, 1, "DefaultAnalogSampleGenerator"));
  system.prepare(0);
  system.start(0);
  for (int poll = 0; poll < 3; ++poll) {
    clock->advance(20000);  // 20 scan periods: one block of 10 scans
    std::uint32_t scans = 0;
    ASSERT_TRUE(system.availableScans(0, scans));
    ASSERT_EQ(scans, 10u);
    ASSERT_TRUE(system.freeScans(0, 10));
  }
  const auto at = [&](std::uint64_t scan, std::uint64_t byte) {
    std::int16_t value = 0;
    std::memcpy(&value, memory.data() + scan * 8 + byte, 2);
    return static_cast<std::int32_t>(value);
  };
  for (std::uint64_t scan = 0; scan < 30; ++scan) {
    EXPECT_NEAR(at(scan, 0), mixedPlacesSine(scan, 10, 1000), 1) << "AI 0, scan " << scan;
    EXPECT_NEAR(at(scan, 2), mixedPlacesSine(2 * scan, 25, 1000), 1) << "AI 1, scan " << scan;
    EXPECT_NEAR(at(scan, 4), mixedPlacesSine(2 * scan + 1, 25, 1000), 1) << "AI 1, scan " << scan;
  }
}

}  // namespace
}  // namespace acq_sim
