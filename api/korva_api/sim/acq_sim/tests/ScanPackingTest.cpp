// Whole scans from columns of values: the packer leaves exactly the bytes
// the column writers leave (every place's bits under its write mask, every
// other byte as it was), over the ring's end and for any number of scans;
// and a board that stores its generators' scans whole leaves what each
// generator writes alone, for each kind and the layouts boards have.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../src/RingAccess.h"
#include "../src/ScanPacking.h"
#include "GeneratingBoard.h"
#include "TestRing.h"
#include "acq_sim/GeneratorRegistry.h"

namespace acq_sim {
namespace {

using test::entry;
using test::FakeTimeBase;
using test::GeneratingBoard;
using test::kRingFill;
using test::sameRing;
using test::TestRing;

struct Place {
  std::uint64_t byte;
  unsigned bytes;
  std::uint32_t mask;
};

struct LayoutCase {
  const char* name;
  std::uint64_t scanSize;
  std::vector<Place> places;
};

std::vector<LayoutCase> layoutCases() {
  std::vector<LayoutCase> cases;
  LayoutCase dense{"dense_24bit", 96, {}};  // 32 channels of 3 bytes, back to back
  for (unsigned c = 0; c < 32; ++c) dense.places.push_back({3 * c, 3, 0xFFFFFF00u});
  cases.push_back(dense);
  LayoutCase dense32{"dense_32bit", 32, {}};  // each chunk one piece of a row, nothing kept
  for (unsigned c = 0; c < 8; ++c) dense32.places.push_back({4 * c, 4, ~0u});
  cases.push_back(dense32);
  LayoutCase words{"24bit_in_words", 32, {}};  // 8 channels, the low byte of each word left alone
  for (unsigned c = 0; c < 8; ++c) words.places.push_back({4 * c + 1, 3, 0xFFFFFF00u});
  cases.push_back(words);
  // Every width, masks that keep bits, gaps, and a scan of no whole number
  // of chunks (its last chunk overlaps the one before).
  cases.push_back({"mixed_widths",
                   23,
                   {{0, 2, 0x0FF0u},
                    {2, 1, 0},
                    {4, 4, 0x00FFFF00u},
                    {9, 3, 0},
                    {12, 4, ~0u},
                    {16, 1, 0},
                    {18, 2, 0xFFFFu},
                    {20, 3, 0}}});
  cases.push_back({"one_byte_places", 40, {}});  // sixteen places meet one chunk
  for (unsigned c = 0; c < 40; c += 2) cases.back().places.push_back({c, 1, 0});
  cases.push_back({"short_scan", 7, {{0, 3, 0}, {3, 3, 0}}});  // below a chunk: column after column
  cases.push_back({"unsorted", 48, {{30, 4, ~0u}, {0, 3, 0}, {17, 2, 0xFFFFu}, {44, 4, 0xFF00FF00u}}});
  return cases;
}

class Packing : public ::testing::TestWithParam<LayoutCase> {};

// Runs of 1 to 512 scans from every place of a ring of 37 scans (so that
// runs wrap, some more than once over a call's scans) with random values:
// the packer's stores and the column path's leave the bytes storeAnalog
// leaves sample by sample.
TEST_P(Packing, StoresTheBytesOfTheColumnWriters) {
  const LayoutCase& c = GetParam();
  std::vector<ScanValueColumn> columns;
  for (const Place& p : c.places) columns.push_back(ScanValueColumn{p.byte, p.bytes, p.mask});
  detail::ScanPacker packer;
  ASSERT_TRUE(packer.plan(columns, c.scanSize));
  constexpr std::uint64_t kRingScans = 37;
  std::mt19937_64 random(11);
  std::vector<std::vector<std::int32_t>> values(columns.size(), std::vector<std::int32_t>(detail::kColumnRun));
  std::vector<const std::int32_t*> pointers;
  for (const auto& column : values) pointers.push_back(column.data());
  for (const std::size_t count : {1u, 2u, 3u, 5u, 31u, 36u, 37u, 38u, 100u, 511u, 512u}) {
    for (const std::uint64_t startScan : {0u, 1u, 20u, 36u}) {
      for (auto& column : values) {
        for (auto& v : column) v = static_cast<std::int32_t>(random());
      }
      TestRing expected(c.scanSize, kRingScans, 0x5A), packed(c.scanSize, kRingScans, 0x5A),
          byColumns(c.scanSize, kRingScans, 0x5A);
      for (std::size_t i = 0; i < expected.memory.size(); ++i) {
        expected.memory[i] = packed.memory[i] = byColumns.memory[i] = static_cast<std::uint8_t>(random());
      }
      for (TestRing* ring : {&expected, &packed, &byColumns}) ring->ring.advanceWritePosition(startScan);
      const detail::RingView view(expected.ring);
      std::uint64_t scan = view.start;
      for (std::size_t s = 0; s < count; ++s, scan = view.add(scan, view.scanStep)) {
        for (std::size_t k = 0; k < columns.size(); ++k) {
          detail::storeAnalog(view, view.add(scan, columns[k].byteOffset), columns[k].bytes,
                              static_cast<std::uint32_t>(values[k][s]), columns[k].writeMask);
        }
      }
      const detail::RingView packedView(packed.ring), columnView(byColumns.ring);
      packer.store(packedView, packedView.start, count, pointers.data());
      packer.storeByColumns(columnView, columnView.start, count, pointers.data());
      EXPECT_EQ(packed.memory, expected.memory) << c.name << ": " << count << " scans from scan " << startScan;
      EXPECT_EQ(byColumns.memory, expected.memory) << c.name << ": " << count << " scans from scan " << startScan;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Packing, ::testing::ValuesIn(layoutCases()),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// Places the packer cannot take as they stand: the board then lets each
// generator write its own.
TEST(Packing, RefusesPlacesThatOverlapOrLeaveTheScanOrAreNoSample) {
  struct Refusal {
    const char* why;
    std::vector<ScanValueColumn> columns;
  };
  const Refusal refusals[] = {
      {"sharing a byte", {{0, 3, 0}, {2, 2, 0xFFFFu}}},
      {"the same place twice", {{4, 4, ~0u}, {4, 4, ~0u}}},
      {"past the scan's end", {{14, 3, 0}}},
      {"beyond the scan", {{16, 1, 0}}},
      {"no width", {{0, 0, 0}}},
      {"five bytes", {{0, 5, ~0u}}},
  };
  for (const Refusal& r : refusals) {
    detail::ScanPacker packer;
    EXPECT_FALSE(packer.plan(r.columns, 16)) << r.why;
    EXPECT_FALSE(packer.planned()) << r.why;
  }
}

struct BoardCase {
  const char* name;
  std::uint64_t scanSize;
  std::uint32_t channels;
  std::uint32_t bitStride;  // between channels' places
  std::uint32_t firstBit;
  std::uint32_t bits;
};

class BoardScans : public ::testing::TestWithParam<BoardCase> {};

// A board of channels of every kind (sine, modulated, triangle, sawtooth,
// impulse train, constant in turn), polled in ticks that wrap its ring of
// 57 blocks of 37 scans: the ring holds what each generator writes alone.
TEST_P(BoardScans, WholeScansHoldWhatEachGeneratorWritesAlone) {
  const BoardCase& c = GetParam();
  constexpr std::uint32_t kRate = 100000;
  constexpr std::uint64_t kBlock = 37;
  constexpr std::uint64_t kBlocks = 57;
  const char* const kinds[] = {"DefaultAnalogSampleGenerator",      "ModulatedAnalogSampleGenerator",
                               "TriangularAnalogSampleGenerator",   "SawtoothAnalogSampleGenerator",
                               "ImpulseTrainAnalogSampleGenerator", "ConstantSignalAnalogSampleGenerator"};
  GeneratingBoard board(c.scanSize, kBlock, kBlocks, kRate);
  for (std::uint32_t ch = 0; ch < c.channels; ++ch)
    board.layout.addEntry(entry(0, ch, c.firstBit + c.bitStride * ch, c.bits));
  ASSERT_TRUE(board.attach());
  for (std::uint32_t ch = 0; ch < c.channels; ++ch) {
    const auto generator = board.system.makeChannelGenerator(0, 0, ch, kinds[ch % 6]);
    ASSERT_TRUE(generator) << kinds[ch % 6];
    if (ch % 6 == 5) {
      ASSERT_TRUE(generator->setParameter("SIGNAL_VALUE", "-0.37"));
    }
  }
  board.start();
  for (const std::uint64_t scans : {1u, 3u, 517u, 699u, 4u, 1001u, 13u, 1201u, 577u, 2000u}) {
    std::uint32_t waiting = 0;
    ASSERT_TRUE(board.tick(scans, waiting)) << "a tick of " << scans << " scans";
  }
  // The board writes whole blocks of 37 scans: odd numbers in every tick.
  const std::uint64_t total = board.generatedScans();
  ASSERT_GT(total, kBlock * kBlocks);

  FakeTimeBase time;
  time.rate = kRate;
  TestRing reference(c.scanSize, kBlock * kBlocks, kRingFill);
  GeneratorRegistry registry;
  for (std::uint32_t ch = 0; ch < c.channels; ++ch) {
    const auto alone = registry.create(kinds[ch % 6], {entry(0, ch, c.firstBit + c.bitStride * ch, c.bits)}, time);
    if (ch % 6 == 5) {
      ASSERT_TRUE(alone->setParameter("SIGNAL_VALUE", "-0.37"));
    }
    alone->generate(reference.ring, total);
  }
  EXPECT_TRUE(sameRing(board.memory, reference.memory, c.scanSize)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Layouts, BoardScans,
                         ::testing::Values(BoardCase{"dense_24bit", 96, 32, 24, 0, 24},
                                           BoardCase{"24bit_in_words", 32, 8, 32, 8, 24},
                                           BoardCase{"16bit", 26, 13, 16, 0, 16},
                                           BoardCase{"32bit_with_gaps", 40, 6, 48, 16, 32},
                                           BoardCase{"short_scan", 7, 2, 24, 0, 24}),
                         [](const ::testing::TestParamInfo<BoardCase>& info) { return std::string(info.param.name); });

// A board that keeps its plan of whole scans from tick to tick makes it
// anew when its generators change: a channel's triangle swapped for a
// sawtooth, and a channel removed, between two ticks.
TEST(BoardScans, ChangedGeneratorsTakeTheirOwnPlaces) {
  constexpr std::uint32_t kRate = 100000;
  constexpr std::uint64_t kBlock = 100;
  constexpr std::uint64_t kScanSize = 9;
  GeneratingBoard board(kScanSize, kBlock, 8, kRate);
  for (std::uint32_t ch = 0; ch < 3; ++ch) board.layout.addEntry(entry(0, ch, 24 * ch, 24));
  ASSERT_TRUE(board.attach());
  AcqSystemSim& system = board.system;
  ASSERT_TRUE(system.makeChannelGenerator(0, 0, 0, "DefaultAnalogSampleGenerator"));
  ASSERT_TRUE(system.makeChannelGenerator(0, 0, 1, "TriangularAnalogSampleGenerator"));
  ASSERT_TRUE(system.makeChannelGenerator(0, 0, 2, "ImpulseTrainAnalogSampleGenerator"));
  board.start();
  std::uint32_t waiting = 0;
  ASSERT_TRUE(board.tick(3 * kBlock, waiting));
  const std::uint64_t before = board.generatedScans();
  ASSERT_EQ(before, 3 * kBlock);
  ASSERT_TRUE(system.getBoard(0)->removeChannelGenerators(0, 1));
  ASSERT_TRUE(system.getBoard(0)->removeChannelGenerators(0, 2));
  ASSERT_TRUE(system.makeChannelGenerator(0, 0, 1, "SawtoothAnalogSampleGenerator"));
  ASSERT_TRUE(board.tick(2 * kBlock, waiting));
  ASSERT_EQ(board.generatedScans(), 5 * kBlock);

  // The second tick's scans: the sine and the new sawtooth from scan 300
  // on, and channel 2's place as the first tick left it.
  FakeTimeBase time;
  time.rate = kRate;
  TestRing reference(kScanSize, 8 * kBlock, kRingFill);
  GeneratorRegistry registry;
  registry.create("DefaultAnalogSampleGenerator", {entry(0, 0, 0, 24)}, time)->generate(reference.ring, 5 * kBlock);
  registry.create("ImpulseTrainAnalogSampleGenerator", {entry(0, 2, 48, 24)}, time)->generate(reference.ring, before);
  registry.create("TriangularAnalogSampleGenerator", {entry(0, 1, 24, 24)}, time)->generate(reference.ring, before);
  reference.ring.advanceWritePosition(before);
  time.generated = before;
  registry.create("SawtoothAnalogSampleGenerator", {entry(0, 1, 24, 24)}, time)->generate(reference.ring, 2 * kBlock);
  EXPECT_TRUE(sameRing(board.memory, reference.memory, kScanSize));
}

}  // namespace
}  // namespace acq_sim
