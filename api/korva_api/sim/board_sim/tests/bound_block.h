// Tests of register blocks bound to a bare register file of a board of the
// chosen archetype, as the simulated board binds and resets them.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "board_sim/SimBlock.h"
#include "fake_system.h"

namespace sim::testing {

// The bare board: its register file, its board object and system.
class BareBoardTest : public ::testing::Test {
 protected:
  void resetBoard(std::int32_t archetype, std::uint32_t featureSet = 0) {
    system.host.archetypeValue = archetype;
    system.host.featureSetWord = featureSet;
    board.bar.reset(0);
    board.host = &system.host;
    board.system = &system;
  }
  void write(std::uint32_t offset, std::uint32_t value) { board.bar.writeRegister(1, offset, value); }
  std::uint32_t read(std::uint32_t offset) {
    std::uint32_t v = 0;
    board.bar.readRegister(1, offset, v);
    return v;
  }
  FakeSystem system;
  SimBoardContext board;
};

// One block of the simulated board's own kind (bound, then reset).
template <class Block>
class BoundBlockTest : public BareBoardTest {
 protected:
  void bind(std::int32_t archetype) {
    resetBoard(archetype);
    block.bind(board);
    block.resetRegisters();
  }
  Block block;
};

}  // namespace sim::testing
