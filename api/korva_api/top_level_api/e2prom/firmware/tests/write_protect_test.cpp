// The base firmware's write protection on a board of the driver model: the
// Avalon flash controller's control writes and status bits, the failures of
// its register requests, and the flashes without protection.
#include <gtest/gtest.h>

#include <vector>

#include "ApiErrorCodes.h"
#include "FirmwareUpdate.h"
#include "KorvaBoard.h"
#include "board_fixture.h"

namespace korva_test {
namespace {

constexpr std::uint32_t kFlashSpace = 3;
constexpr std::uint32_t kStatus = 0x1000000;
constexpr std::uint32_t kControl = 0x100000C;

class FirmwareWriteProtect : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    makeBoards(1);
    // The flash controller lies above the 16 MiB flash window.
    boards[0]->setBarSize(kFlashSpace, kControl + 4);
    g_boardProps[0].hDevice = open(0);
    g_boardCount = 1;
    board(0).bindBoardProp(0, &g_boardProps[0]);
    identity(0).setFpgaType(FpgaType::Avalon);
    boards[0]->clearRequests();
  }
  // The values written to the control register, in order.
  std::vector<std::uint32_t> controlWrites() const {
    std::vector<std::uint32_t> values;
    for (const RecordedRequest& request : boards[0]->requests())
      if (request.code == KORVA_BAR_SET && request.input.u32(8) == kFlashSpace && request.input.u32(12) == kControl)
        values.push_back(request.input.u32(16));
    return values;
  }
};

TEST_F(FirmwareWriteProtect, SettingAndLiftingWriteTheFlashStatusRegister) {
  EXPECT_EQ(SetFirmwareWriteProtect(0, true), ERR_NONE);
  EXPECT_EQ(controlWrites(), (std::vector<std::uint32_t>{4, 0x1F03}));
  boards[0]->clearRequests();
  EXPECT_EQ(SetFirmwareWriteProtect(0, false), ERR_NONE);
  EXPECT_EQ(controlWrites(), (std::vector<std::uint32_t>{4, 3}));
}

// A refused write enable skips the status register write.
TEST_F(FirmwareWriteProtect, ARefusedWriteEnableFailsWithoutTheSecondWrite) {
  boards[0]->refuseRegisterWrite(kFlashSpace, kControl, 4);
  EXPECT_EQ(SetFirmwareWriteProtect(0, true), ERROR_EEPROM_PROTECT_FAILED);
  EXPECT_EQ(controlWrites(), std::vector<std::uint32_t>{4});
  boards[0]->clearInjections();
  boards[0]->refuseRegisterWrite(kFlashSpace, kControl, 3);
  EXPECT_EQ(SetFirmwareWriteProtect(0, false), ERROR_EEPROM_PROTECT_FAILED);
}

TEST_F(FirmwareWriteProtect, AnyProtectBitOfTheStatusMeansProtected) {
  const struct {
    std::uint32_t status;
    std::uint8_t isProtected;
  } cases[] = {{0x00, 0}, {0x01, 0}, {0x02, 0}, {0x20, 0}, {0x80, 0}, {0x04, 1}, {0x08, 1}, {0x10, 1}, {0x40, 1}};
  for (const auto& c : cases) {
    boards[0]->setReg(kFlashSpace, kStatus, c.status);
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
  EXPECT_TRUE(controlWrites().empty());
}

TEST_F(FirmwareWriteProtect, FlashesWithoutProtectionAreNotValidForTheBoard) {
  for (FpgaType type : {FpgaType::Legacy, FpgaType::Lattice_1}) {
    identity(0).setFpgaType(type);
    std::uint8_t isProtected = 0x5A;
    EXPECT_EQ(SetFirmwareWriteProtect(0, true), ERR_FUNCTION_NOT_VALID_FOR_BOARD);
    EXPECT_EQ(GetFirmwareWriteProtect(0, isProtected), ERR_FUNCTION_NOT_VALID_FOR_BOARD);
    EXPECT_EQ(isProtected, 0x5A);
  }
  EXPECT_TRUE(controlWrites().empty());
}

}  // namespace
}  // namespace korva_test
