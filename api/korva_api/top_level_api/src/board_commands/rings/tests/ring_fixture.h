// One open board over the board driver model whose rings can be built as
// the host builds them: block size and count in the board's allowed range
// (block size 1..4096, block count 2..ProgMax), scan descriptors of a
// chosen scan size, the legacy data path and the ring set-up command. The
// start and stop run against the recording back end of the board commands'
// fixture; the driver model's board fills ring 0.
#pragma once
#include <cstdint>
#include <vector>

#include "board_commands_fixture.h"

namespace ring_commands_test {

inline constexpr std::uint32_t kBlockCountMax = 64;

class RingFixture : public board_commands_test::BoardCommandsFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Scan descriptors of `scanSize` bytes for both rings and two ring
  // objects of the given geometry, set through the block commands; the
  // rings are not built yet.
  void describeRings(std::int32_t scanSize, std::int32_t blockSize, std::int32_t blockCount);
  // The same, then the rings built with DMA enabled (0x0042).
  void buildRings(std::int32_t scanSize, std::int32_t blockSize, std::int32_t blockCount);
  // Started as the host starts: 0x0004 through the switch, the back end
  // reporting a running acquisition.
  void startAcquisition();

  korva_test::KorvaBoardModel& model() { return *boards[0]; }
  // A 32-bit get: result and value (the value preset to -7).
  struct Answer {
    int result;
    std::int32_t value;
  };
  Answer get32(std::uint32_t code);
  struct Answer64 {
    int result;
    std::int64_t value;
  };
  Answer64 get64(std::uint32_t code);
  // A 32-bit set through the switch without the API lock, as a host's
  // polling thread sends it.
  int setUnlocked(std::uint32_t code, std::int32_t value);

  // What the background measurement seams saw: "error(board,code)" and
  // "hook(board,count,lockHeld)" in order.
  std::vector<std::string> background;
  // The hook's answer.
  int hookResult = 0;
};

}  // namespace ring_commands_test
