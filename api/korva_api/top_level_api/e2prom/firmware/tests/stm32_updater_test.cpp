// The microcontroller's firmware download on the simulated board, whose
// microcontroller is the boot-loader peer of the microcontroller access
// tests: erased, written from the flash start, restarted into the
// application.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ApiErrorCodes.h"
#include "BoardBackendAccess.h"
#include "FirmwareUpdate.h"
#include "mcu_fixture.h"

namespace mcu_test {
namespace {

class Stm32Download : public McuBoardFixture {
 protected:
  // The board's description names the microcontroller; its access object
  // is made as the board's open makes it.
  void describeMcu(const char* mcuType) {
    describe(mcuType);
    getBoardMgr().partAt<BoardBackendAccess>(0)->getBackends()->createMcuAccess(0);
  }
  std::string file(const std::vector<std::uint8_t>& bytes) const {
    const std::filesystem::path path = root() / "mcu.bin";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
};

TEST_F(Stm32Download, TheImageLandsAtTheFlashStartAndTheApplicationRuns) {
  describeMcu("MCU_STM32_PTP_CC2");
  peer->memory[0x08000400] = 0x42;  // erased by the download
  std::vector<std::uint8_t> image(300);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 5 + 3);
  ASSERT_EQ(isMcuFirmwareUpdatable(0), 0);
  EXPECT_EQ(DownloadFirmware(0, FirmwareTarget::MCU, file(image).c_str()), ERR_NONE);
  EXPECT_EQ(peer->erases, 1);
  EXPECT_EQ(peer->memory.count(0x08000400), 0u);
  for (std::size_t i = 0; i < image.size(); ++i) ASSERT_EQ(peer->memory[0x08000000 + i], image[i]) << i;
  EXPECT_FALSE(peer->inBootLoader());
}

// A boot loader that refuses the erase stops the update before the write;
// each of the three attempts tries again.
TEST_F(Stm32Download, ARefusedEraseStopsBeforeTheWrite) {
  describeMcu("MCU_STM32_PTP_TIMING_V3");
  peer->refusedCommands = {0x44};
  EXPECT_GT(DownloadFirmware(0, FirmwareTarget::MCU, file({1, 2, 3, 4}).c_str()), 0);
  EXPECT_TRUE(peer->writes.empty());
  EXPECT_GE(peer->resets, 3);
}

TEST_F(Stm32Download, WithoutUpdatableMicrocontrollerThereIsNoUpdater) {
  describeMcu("MCU_NONE");
  EXPECT_EQ(isMcuFirmwareUpdatable(0), 1);
  EXPECT_EQ(DownloadFirmware(0, FirmwareTarget::MCU, file({1}).c_str()), ERR_INTERNAL_ERROR);
}

}  // namespace
}  // namespace mcu_test
