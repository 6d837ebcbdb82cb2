// The base firmware's write protection on the Avalon flash of the driver
// model: the flash controller's control writes and status bits, the
// failures of its register requests, and the flashes without protection.
#include <gtest/gtest.h>

#include <vector>

#include "ApiErrorCodes.h"
#include "FirmwareUpdate.h"
#include "avalon_board_fixture.h"

namespace korva_test {
namespace {

using FirmwareWriteProtect = AvalonBoardFixture;

TEST_F(FirmwareWriteProtect, SettingAndLiftingWriteTheFlashStatusRegister) {
  EXPECT_EQ(SetFirmwareWriteProtect(0, true), ERR_NONE);
  EXPECT_EQ(flash->controlWrites(), (std::vector<std::uint32_t>{4, 0x1F03}));
  EXPECT_EQ(flash->statusBits(), 0x1Cu);
  flash->clearOperations();
  EXPECT_EQ(SetFirmwareWriteProtect(0, false), ERR_NONE);
  EXPECT_EQ(flash->controlWrites(), (std::vector<std::uint32_t>{4, 3}));
  EXPECT_EQ(flash->statusBits(), 0u);
}

// A refused write enable skips the status register write.
TEST_F(FirmwareWriteProtect, ARefusedWriteEnableFailsWithoutTheSecondWrite) {
  boards[0]->refuseRegisterWrite(3, AvalonFlashModel::kControlRegister, 4);
  EXPECT_EQ(SetFirmwareWriteProtect(0, true), ERROR_EEPROM_PROTECT_FAILED);
  EXPECT_TRUE(flash->controlWrites().empty());
  EXPECT_EQ(flash->statusBits(), 0u);
  boards[0]->clearInjections();
  boards[0]->refuseRegisterWrite(3, AvalonFlashModel::kControlRegister, 3);
  EXPECT_EQ(SetFirmwareWriteProtect(0, false), ERROR_EEPROM_PROTECT_FAILED);
}

TEST_F(FirmwareWriteProtect, AnyProtectBitOfTheStatusMeansProtected) {
  const struct {
    std::uint32_t status;
    std::uint8_t isProtected;
  } cases[] = {{0x00, 0}, {0x20, 0}, {0x80, 0}, {0x04, 1}, {0x08, 1}, {0x10, 1}, {0x40, 1}};
  for (const auto& c : cases) {
    flash->setStatusBits(c.status);
    std::uint8_t isProtected = 0x5A;
    EXPECT_EQ(GetFirmwareWriteProtect(0, isProtected), ERR_NONE) << c.status;
    EXPECT_EQ(isProtected, c.isProtected) << c.status;
  }
}

TEST_F(FirmwareWriteProtect, AFailedStatusReadLeavesTheStateAlone) {
  boards[0]->failCall(KORVA_BAR_GET);
  std::uint8_t isProtected = 0x5A;
  EXPECT_EQ(GetFirmwareWriteProtect(0, isProtected), ERROR_EEPROM_READ_PROTECT_STATUS_FAILED);
  EXPECT_EQ(isProtected, 0x5A);
}

// On the simulator the Avalon flash is not touched.
TEST_F(FirmwareWriteProtect, OnTheSimulatorTheFlashIsLeftAlone) {
  g_simulatedMode = true;
  EXPECT_EQ(SetFirmwareWriteProtect(0, true), ERR_NONE);
  EXPECT_TRUE(flash->controlWrites().empty());
}

TEST_F(FirmwareWriteProtect, FlashesWithoutProtectionAreNotValidForTheBoard) {
  for (FpgaType type : {FpgaType::Legacy, FpgaType::Lattice_1}) {
    identity(0).setFpgaType(type);
    std::uint8_t isProtected = 0x5A;
    EXPECT_EQ(SetFirmwareWriteProtect(0, true), ERR_FUNCTION_NOT_VALID_FOR_BOARD);
    EXPECT_EQ(GetFirmwareWriteProtect(0, isProtected), ERR_FUNCTION_NOT_VALID_FOR_BOARD);
    EXPECT_EQ(isProtected, 0x5A);
  }
  EXPECT_TRUE(flash->controlWrites().empty());
}

}  // namespace
}  // namespace korva_test
