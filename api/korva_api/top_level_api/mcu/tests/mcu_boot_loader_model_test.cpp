// The board's microcontroller access against the simulated STM32 boot
// loader itself, over the simulated board's access registers: a reset into
// the boot loader, reads, writes and the mass erase of the host side.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ApiErrorCodes.h"
#include "mcu_fixture.h"
#include "sim_chips/McuStm32.h"

namespace mcu_test {
namespace {

using McuBootLoaderModelTest = McuBoardFixture;
using Bytes = std::vector<std::uint8_t>;

TEST_F(McuBootLoaderModelTest, TheAccessUpdatesTheFlashOfBothVariants) {
  struct Case {
    const char* mcuType;
    std::int32_t variant;
  };
  for (const Case& c : {Case{"MCU_STM32_PTP_TIMING_V3", 0}, Case{"MCU_STM32_PTP_CC2", 1}}) {
    SCOPED_TRACE(c.mcuType);
    korva_seams::makeSimMcu.refill([](std::int32_t variant, std::shared_ptr<sim::IfSimMcu>& model) {
      model = std::make_shared<mcu_sim::MCUSTM32>(variant);
      return 0;
    });
    describe(c.mcuType);
    auto access = makeAccess();
    ASSERT_NE(access, nullptr);
    ASSERT_EQ(access->resetDevice(0), ERR_NONE);
    Bytes read;
    ASSERT_EQ(access->readData(0, 4, read), ERR_NONE);
    EXPECT_EQ(read, (Bytes{0x03, 0x02, 0x01, 0x00}));
    // Three bytes change three bytes: the fourth keeps what it held.
    ASSERT_EQ(access->writeData(0x08000103, {0x44}), ERR_NONE);
    ASSERT_EQ(access->writeData(0x08000100, {0x11, 0x22, 0x33}), ERR_NONE);
    ASSERT_EQ(access->readData(0x08000100, 4, read), ERR_NONE);
    EXPECT_EQ(read, (Bytes{0x11, 0x22, 0x33, 0x44}));
    ASSERT_EQ(access->eraseFlash(), ERR_NONE);
    ASSERT_EQ(access->readData(0x08000100, 4, read), ERR_NONE);
    EXPECT_EQ(read, Bytes(4, 0xFF));
    // Only variant 1 serves 0x200.
    EXPECT_EQ(access->readData(0x200, 1, read), c.variant == 1 ? ERR_NONE : ERR_INTERNAL_ERROR);
  }
}

}  // namespace
}  // namespace mcu_test
