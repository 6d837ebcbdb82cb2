// A host's read loop over ring 0 while the board fills it: the ring sized
// and built, the acquisition started, the pointers and scan size read once,
// then scans waiting, the oldest unread scan, every scan taken (wrapping at
// the end pointer) and freed again, without the API lock; the sample count
// at the end.
#include <gtest/gtest.h>

#include <cstring>

#include "ApiErrorCodes.h"
#include "ApiReturnCode.h"
#include "NumericDispatch.h"
#include "ring_fixture.h"

namespace ring_commands_test {
namespace {

class RingRoadTest : public RingFixture {};

TEST_F(RingRoadTest, TheHostTakesEveryScanInOrderAcrossTheRingsEnd) {
  constexpr std::int32_t kScanSize = 12;
  ASSERT_NO_FATAL_FAILURE(buildRings(kScanSize, 16, 4));  // 64 scans
  ASSERT_NO_FATAL_FAILURE(startAcquisition());
  const std::uint64_t start = static_cast<std::uint64_t>(get64(0x0020).value);
  const std::uint64_t end = static_cast<std::uint64_t>(get64(0x0021).value);
  ASSERT_EQ(get32(0x002A).value, kScanSize);

  // The driver model writes scan i as 12 bytes of (i mod 256).
  std::uint64_t produced = 0, taken = 0;
  int waits = 0;
  for (std::uint32_t batch : {10u, 30u, 50u, 7u, 63u, 1u, 40u, 64u}) {
    ASSERT_EQ(model().produceScans(0, batch), ApiSuccess) << batch;
    produced += batch;
    // Every other round blocks for the scans instead of polling.
    const Answer waiting = get32((waits++ % 2) ? 0x0031 : 0x0025);
    ASSERT_EQ(waiting.result, ERR_NONE);
    ASSERT_EQ(static_cast<std::uint64_t>(waiting.value), produced - taken);
    const Answer64 position = get64(0x0026);
    ASSERT_EQ(position.result, ERR_NONE);
    std::uint64_t address = static_cast<std::uint64_t>(position.value);
    for (std::int32_t i = 0; i < waiting.value; ++i, ++taken) {
      ASSERT_GE(address, start);
      ASSERT_LT(address, end);
      unsigned char scan[kScanSize];
      std::memcpy(scan, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), kScanSize);
      for (unsigned char byte : scan) ASSERT_EQ(byte, static_cast<unsigned char>(taken & 0xFF)) << "scan " << taken;
      address += kScanSize;
      if (address == end) address = start;
    }
    ASSERT_EQ(setUnlocked(0x0027, waiting.value), ERR_NONE);
  }
  EXPECT_EQ(taken, produced);
  EXPECT_EQ(get32(0x0025).value, 0);

  // The board counted what it wrote.
  model().setReg(1, 0x18, static_cast<std::uint32_t>(produced));
  EXPECT_EQ(get32(0x000A).value, static_cast<std::int32_t>(produced));
  EXPECT_EQ(get64(0x0301).value, static_cast<std::int64_t>(produced));
  EXPECT_TRUE(background.empty()) << "a free without the lock runs no hook";
}

}  // namespace
}  // namespace ring_commands_test
