// Simulated boards with input rings over test memory: each scan holds one
// 32-bit sample of AI channel 0, a block is 8 scans (8 ms at the fake
// hosts' 1000 scans per second), a ring 64 blocks.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ApiReturnCode.h"
#include "system_fixture.h"

namespace sim::testing {

class InputRingTest : public SystemSimTest {
 protected:
  static constexpr std::uint32_t kRingScanBytes = 4, kRingBlockScans = 8, kRingBlocks = 64;
  static constexpr std::uint64_t kRingBlockTicks = kRingBlockScans * 1000;  // the counter runs at 1 MHz
  static constexpr std::size_t kRingBytes = std::size_t{kRingScanBytes} * kRingBlockScans * kRingBlocks;

  // Boards with one AI channel in their scan; they start on their own unless
  // a test gives them the group's start words.
  void installRingBoards(std::int32_t count) {
    for (std::int32_t b = 0; b < count; ++b) {
      FakeBoard& board = directory->board(b);
      SimBoardScanLayout layout;
      SimScanEntry ai;
      ai.bitOffset = 0;
      ai.bitSize = 32;
      ai.channelMask = 1;
      layout.entries = {ai};
      layout.scanSize = kRingScanBytes;
      board.host.layout[0] = layout;
      board.ai[0] = {true, 0, {}, false};
    }
    install(count);
  }
  // The same with a ring over memory of the fixture on each board.
  void installBoardsWithRings(std::int32_t count) {
    installRingBoards(count);
    ringMemories.assign(static_cast<std::size_t>(count), std::vector<std::uint8_t>(kRingBytes));
    for (std::int32_t b = 0; b < count; ++b) ASSERT_EQ(layRing(b, ringMemories[b]), ApiSuccess) << "board " << b;
  }
  std::int32_t layRing(std::int32_t board, std::vector<std::uint8_t>& memory, std::uint32_t scanBytes = kRingScanBytes,
                       std::uint32_t blockScans = kRingBlockScans, std::uint32_t blocks = kRingBlocks) {
    return system->initDmaBuffer(board, 0, reinterpret_cast<std::uint64_t>(memory.data()), scanBytes, blockScans,
                                 blocks);
  }
  std::uint64_t ringAddress(std::int32_t board) {
    std::uint64_t address = 0;
    std::uint32_t scan = 0, block = 0, count = 0;
    EXPECT_EQ(system->getDmaBuffer(board, 0, &address, &scan, &block, &count), ApiSuccess);
    return address;
  }
  std::uint32_t waitingScans(std::int32_t board) {
    std::uint32_t scans = 0;
    EXPECT_EQ(system->availableSamples(board, 0, &scans), ApiSuccess) << "board " << board;
    return scans;
  }
  std::int32_t startAlone(std::int32_t board) {
    const std::int32_t prepared = system->prepareAcquisition(board);
    return prepared == ApiSuccess ? system->startAcquisition(board) : prepared;
  }
  // Boards 0 (follower) and 1 (leader) start and stop as one group.
  void makeGroupOfZeroAndOne() {
    for (std::int32_t b : {0, 1}) directory->board(b).sync = 1;
    directory->board(0).role = 0;
  }
  bool acquires(std::int32_t board) { return system->acq().getBoard(static_cast<std::uint32_t>(board))->isRunning(); }

  std::vector<std::vector<std::uint8_t>> ringMemories;
};

}  // namespace sim::testing
