#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "AcqBoardFixture.h"
#include "acq_sim/DigitalSampleGenerators.h"
#include "plat/call_clock.h"

namespace acq_sim {
namespace {

using test::BoardFixture;

// How long the main thread waits for what another thread is to do (move
// time, stop the board) before it gives up: the other thread may not run
// for a long while on a loaded machine, and only a hang outlasts this.
constexpr auto kPatience = std::chrono::seconds(60);

// The host's read loop on the main thread: waits for scans, checks that
// they continue the count from the ring slot `firstSlot` names (null: no
// read position, a failure) as `slot` reads the ring of `ringScans` scans,
// frees them and publishes the count in `freed`. Answers how many scans
// arrived in order, fewer than `total` when the patience ran out first.
template <typename FirstSlot, typename Slot>
std::uint32_t readInOrder(AcqSystemSim& system, std::uint32_t total, std::atomic<std::uint32_t>& freed,
                          FirstSlot firstSlot, Slot slot, std::size_t ringScans = 40) {
  std::uint32_t next = 0;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (next < total && std::chrono::steady_clock::now() < deadline) {
    std::uint32_t scans = 0;
    if (!system.availableScans(0, scans) || scans == 0) {
      std::this_thread::yield();
      continue;
    }
    const std::optional<std::size_t> first = firstSlot();
    if (!first) {
      ADD_FAILURE() << "no read position at scan " << next;
      break;
    }
    bool inOrder = true;
    for (std::uint32_t k = 0; k < scans; ++k) inOrder = inOrder && slot((*first + k) % ringScans) == next + k;
    EXPECT_TRUE(inOrder) << "from scan " << next;
    if (!inOrder || !system.freeScans(0, scans)) break;
    next += scans;
    freed = next;
  }
  return next;
}

// The buffer polls run without the API lock: one thread polls, another frees
// what it has checked, a third moves time, never more than two blocks ahead
// of the reader. Every scan must reach the reader once and in order.
TEST_F(BoardFixture, PollingAndFreeingFromSeveralThreads) {
  constexpr std::uint32_t kTotal = 600;
  startBoard();
  std::atomic<std::uint32_t> freed{0};
  std::atomic<bool> done{false};
  std::thread clockThread([&] {
    std::uint64_t advanced = 0;  // in quarter blocks
    while (!done && advanced < kTotal * 4 / 10) {
      if (advanced * 10 / 4 < freed.load() + 20) {
        clock->advance(kBlockTicks / 4);
        ++advanced;
      }
      std::this_thread::yield();
    }
  });
  std::thread poller([&] {
    while (!done) {
      std::uint32_t scans = 0;
      system.availableScans(0, scans);
      std::this_thread::yield();
    }
  });
  // Time stamps are read from the time base while others poll: its last
  // update and the scans written never go back.
  std::atomic<bool> monotonic{true};
  std::thread stampReader([&] {
    std::uint64_t lastUpdate = 0, written = 0;
    while (!done) {
      if (const auto ticks = board().timeBaseTicks()) {
        monotonic = monotonic && ticks->lastUpdate >= lastUpdate && board().generatedScans() >= written;
        lastUpdate = ticks->lastUpdate;
      }
      written = board().generatedScans();
      std::this_thread::yield();
    }
  });
  const std::uint32_t next = readInOrder(
      system, kTotal, freed,
      [&]() -> std::optional<std::size_t> {
        return static_cast<std::size_t>(ring.readCursor().position - ring.base()) / 8;
      },
      [&](std::size_t scan) { return slot(scan); });
  done = true;
  clockThread.join();
  poller.join();
  stampReader.join();
  EXPECT_TRUE(monotonic);
  EXPECT_EQ(next, kTotal);
  EXPECT_EQ(system.overflowState(0), 0);
  EXPECT_EQ(board().scanCount(), kTotal);
  EXPECT_EQ(board().generatedScans(), kTotal);
}

// The same on the system counter, whose polls between blocks test the
// processor's counter instead of reading the clock: two threads poll, one
// reads the time base, the host reads on the main thread. At 20000 scans/s
// a block of 100 scans takes 5 ms. The counter runs on whether the reader
// runs or not: the ring holds twice the patience of a reader that is not
// run for a while (a loaded machine), so only a reader stuck for longer
// overflows it.
TEST(SystemCounterBoard, PollingFreeingAndTimeStampsFromSeveralThreads) {
  constexpr std::uint32_t kScansPerSecond = 20000, kBlockScans = 100;
  constexpr auto kReaderPatience = std::chrono::seconds(2);
  constexpr std::uint32_t kBlocks = 2 * kReaderPatience.count() * kScansPerSecond / kBlockScans;
  constexpr std::uint32_t kTotal = 2000, kRingScans = kBlockScans * kBlocks;
  AcqSystemSim system;
  system.setBoardCount(1);
  acq_common::ScanDescriptor layout;
  layout.setScanSize(8);
  layout.addEntry(test::entry(1, 0, 0, 32));
  std::vector<std::uint8_t> memory(8 * kRingScans);
  MeasurementBuffer ring;
  ASSERT_TRUE(ring.setup(8, kBlockScans, kBlocks, memory.data()));
  ASSERT_TRUE(test::setUpCountingBoard(system, layout, ring, kScansPerSecond));
  system.prepare(0);
  ASSERT_TRUE(system.start(0));
  AcqBoardSim& board = *system.getBoard(0);

  std::atomic<bool> done{false}, monotonic{true};
  auto poll = [&] {
    while (!done) {
      std::uint32_t scans = 0;
      system.availableScans(0, scans);
      std::this_thread::yield();
    }
  };
  std::thread first(poll), second(poll);
  // A third asks only the published answers, with the start reading of a
  // call lent as the export frame lends it: whatever it is given lies in
  // the ring.
  std::atomic<bool> quietInRing{true};
  std::thread quietPoller([&] {
    while (!done) {
      const plat::CallReadingScope reading(plat::markCallStart());
      std::uint32_t scans = 0;
      std::uint8_t* position = nullptr;
      if (system.quietScans(0, scans)) quietInRing = quietInRing && scans <= kRingScans;
      if (system.quietReadPointer(0, position))
        quietInRing = quietInRing && position >= ring.base() && position < ring.base() + 8 * kRingScans;
      std::this_thread::yield();
    }
  });
  std::thread stampReader([&] {
    std::uint64_t lastUpdate = 0;
    while (!done) {
      const std::uint64_t now = board.timeBaseTicks()->lastUpdate;
      monotonic = monotonic && now >= lastUpdate;
      lastUpdate = now;
      std::this_thread::yield();
    }
  });
  std::atomic<std::uint32_t> freed{0};
  const std::uint32_t next = readInOrder(
      system, kTotal, freed,
      [&]() -> std::optional<std::size_t> {
        std::uint8_t* position = nullptr;
        if (!system.readPointer(0, position) || position == nullptr) return std::nullopt;
        return static_cast<std::size_t>(position - ring.base()) / 8;
      },
      [&](std::size_t scan) {
        std::uint32_t value = 0;
        std::memcpy(&value, memory.data() + scan * 8, 4);
        return value;
      },
      kRingScans);
  done = true;
  first.join();
  second.join();
  quietPoller.join();
  stampReader.join();
  EXPECT_TRUE(monotonic);
  EXPECT_TRUE(quietInRing);
  // The clock runs on while the reader is held up: its last read may take
  // two blocks at once and end past the total. Any scan missed or out of
  // order ends the read before it.
  EXPECT_GE(next, kTotal);
  EXPECT_EQ(system.overflowState(0), 0);
}

// Twelve-bit digital channels packed into one word: their writes share
// bytes, so pregeneration must not run them on different threads. The result
// equals generating them one after the other.
TEST(Pregeneration, ChannelsSharingWordsMatchSequentialGeneration) {
  auto clock = std::make_shared<ManualPerformanceCounter>();
  AcqSystemSim system(clock);
  system.setBoardCount(1);
  system.setPolicy("SET_SAMPLE_GENERATION_METHOD", "SAMPLE_GEN_PREINIT");
  acq_common::ScanDescriptor layout;
  layout.setScanSize(16);
  for (std::uint32_t c = 0; c < 4; ++c) layout.addEntry(test::entry(3, c, 12 * c, 12));       // shared words
  for (std::uint32_t c = 0; c < 4; ++c) layout.addEntry(test::entry(0, c, 64 + 16 * c, 16));  // separate
  std::vector<std::uint8_t> memory(16 * 64 * 8, 0x5A), expected(memory);
  MeasurementBuffer ring, reference;
  ASSERT_TRUE(ring.setup(16, 64, 8, memory.data()));
  ASSERT_TRUE(reference.setup(16, 64, 8, expected.data()));
  system.setScanDescriptor(0, &layout);
  system.attachBuffer(0, false, &ring);
  system.setSampleRate(0, 100000);
  test::FakeTimeBase time;
  time.rate = 100000;
  std::vector<SampleDataGeneratorPtr> sequential;
  for (std::uint32_t c = 0; c < 4; ++c) {
    ASSERT_TRUE(system.makeChannelGenerator(0, 3, c, "DefaultDigitalSampleGenerator"));
    sequential.push_back(std::make_shared<DefaultDigitalSampleGenerator>(layout.select(3, c), time));
  }
  for (std::uint32_t c = 0; c < 4; ++c) {
    ASSERT_TRUE(system.makeChannelGenerator(0, 0, c, "DefaultAnalogSampleGenerator"));
    sequential.push_back(system.registry().create("DefaultAnalogSampleGenerator", layout.select(0, c), time));
  }
  ASSERT_TRUE(system.getBoard(0)->prepare());
  ASSERT_TRUE(system.getBoard(0)->isPregenerated());
  for (const SampleDataGeneratorPtr& generator : sequential) generator->generate(reference, 64 * 8);
  EXPECT_EQ(memory, expected);
}

// Between blocks the polls answer without the board's lock. A reader
// thread polls the scans waiting and the read position while the main
// thread reads and frees and a third moves time in eighths of a block, so
// that most polls fall between blocks: every answer the reader gets is one
// the board had (a read position on a scan of the ring, no more scans
// waiting than the ring holds), and the main thread still gets every scan
// once and in order.
TEST_F(BoardFixture, PollsBetweenBlocksBesideTheReadLoop) {
  constexpr std::uint32_t kTotal = 400;
  startBoard();
  std::atomic<std::uint32_t> freed{0};
  std::atomic<bool> done{false};
  std::thread clockThread([&] {
    std::uint64_t advanced = 0;  // in eighths of a block
    while (!done && advanced < kTotal * 8 / 10) {
      if (advanced * 10 / 8 < freed.load() + 20) {
        clock->advance(kBlockTicks / 8);
        ++advanced;
      }
      std::this_thread::yield();
    }
  });
  std::atomic<bool> consistent{true};
  std::thread reader([&] {
    while (!done) {
      std::uint32_t scans = 0;
      std::uint8_t* position = nullptr;
      if (system.availableScans(0, scans)) consistent = consistent && scans <= 40;
      if (system.readPointer(0, position)) {
        const std::ptrdiff_t offset = position - ring.base();
        consistent = consistent && offset >= 0 && offset < 40 * 8 && offset % 8 == 0;
      }
    }
  });
  const std::uint32_t next = readInOrder(
      system, kTotal, freed,
      [&]() -> std::optional<std::size_t> {
        std::uint8_t* position = nullptr;
        if (!system.readPointer(0, position)) return std::nullopt;
        return static_cast<std::size_t>(position - ring.base()) / 8;
      },
      [&](std::size_t scan) { return slot(scan); });
  done = true;
  clockThread.join();
  reader.join();
  EXPECT_TRUE(consistent);
  EXPECT_EQ(next, kTotal);
  EXPECT_EQ(system.overflowState(0), 0);
  EXPECT_EQ(board().generatedScans(), kTotal);
}

// Frees between blocks run without the board's lock, beside the locked tick
// that moves time. Two threads free one scan at a time while a third moves
// time and polls: no free is lost or counted twice, so the frees that
// succeed add up to the scans generated, and the read position ends on
// the write position.
TEST_F(BoardFixture, FreesWithoutTheLockAddUpBesideTheTick) {
  constexpr std::uint32_t kBlocks = 300;
  startBoard();
  std::atomic<std::uint32_t> freed{0};
  std::atomic<bool> done{false};
  auto freeOneByOne = [&] {
    while (!done) {
      if (system.freeScans(0, 1))
        ++freed;
      else
        std::this_thread::yield();
    }
  };
  std::thread first(freeOneByOne), second(freeOneByOne);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (std::uint32_t block = 0; block < kBlocks; ++block) {
    // At most two blocks waiting: the ring of four never overflows.
    while (freed.load() + 20 < board().generatedScans() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    elapse(1);
    std::uint32_t scans = 0;
    EXPECT_TRUE(system.availableScans(0, scans));
  }
  while (freed.load() < kBlocks * 10 && system.overflowState(0) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  done = true;
  first.join();
  second.join();
  EXPECT_EQ(system.overflowState(0), 0);
  EXPECT_EQ(board().generatedScans(), kBlocks * 10);
  EXPECT_EQ(freed.load(), kBlocks * 10);
  EXPECT_EQ(ring.readCursor().position, ring.writeCursor().position);
  EXPECT_FALSE(system.freeScans(0, 1));
}

// A stop from another thread while the host frees without the lock: every
// free before the stop moves the read position by its scans, none after it
// frees anything, and the stopped board publishes no answer.
TEST_F(BoardFixture, FreesWithoutTheLockBesideAStop) {
  startBoard();
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    while (board().generatedScans() < 200) std::this_thread::yield();
    system.stop(0);
    stopped = true;
  });
  std::uint32_t freedScans = 0;
  bool refusedAfterStop = false;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!refusedAfterStop && std::chrono::steady_clock::now() < deadline) {
    elapse(0.5);
    std::uint32_t scans = 0;
    if (!system.availableScans(0, scans) || scans == 0) {
      refusedAfterStop = stopped.load() && !system.freeScans(0, 1);
      continue;
    }
    std::uint8_t* before = nullptr;
    system.readPointer(0, before);
    if (!system.freeScans(0, scans)) {
      refusedAfterStop = stopped.load();
      continue;
    }
    freedScans += scans;
    const std::ptrdiff_t moved = ring.readCursor().position - before;
    EXPECT_EQ((moved + 40 * 8) % (40 * 8), static_cast<std::ptrdiff_t>(scans % 40) * 8);
  }
  stopper.join();
  EXPECT_TRUE(refusedAfterStop);
  EXPECT_GE(freedScans, 190u);
  EXPECT_FALSE(board().isRunning());
  std::uint32_t scans = 0;
  EXPECT_FALSE(system.quietScans(0, scans));
}

}  // namespace
}  // namespace acq_sim
