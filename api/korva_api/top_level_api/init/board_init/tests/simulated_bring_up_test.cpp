// The bring-up of a simulated 4130 LV in the assembled library: the library
// started on the simulated board, the board opened as the open command
// opens it, and the bring-up run on it. The simulated chips show what the
// bring-up wrote.
#include <gtest/gtest.h>

#include <memory>

#include "ApiErrorCodes.h"
#include "BoardInit.h"
#include "I2CBus.h"
#include "I2CRegisters.h"
#include "InitFunctionTable.h"
#include "korva_test/captured_dev_log.h"
#include "simulated_library.h"

namespace {

constexpr std::uint32_t kBaseBoardBus = 0x4000000;
constexpr std::uint8_t kBaseExpander7 = 0x3C;  // PCA9554 at hardware address 4

int g_familyInitCalls = 0;
int countedFamilyInit(int) {
  ++g_familyInitCalls;
  return 0;
}

class SimulatedBringUp : public korva_test::SimulatedLibraryFixture {
 protected:
  void TearDown() override {
    (void)board_init::registerInitFunction("initKorva_4130LV", nullptr);
    korva_test::SimulatedLibraryFixture::TearDown();
  }

  // A register of the simulated chip at the 7-bit address on the bus.
  static int chipRegister(std::uint32_t bus, std::uint8_t address7, std::uint8_t index) {
    if (auto chip = chipAt<korva_api_sim::pca9554::Device>(bus, address7)) return chip->registerValue(index);
    ADD_FAILURE() << "no chip at 0x" << std::hex << int{address7} << " on bus 0x" << bus;
    return -1;
  }
  // Writes a register of a base-board chip as any other host of the bus.
  static void writeBaseBoardRegister(std::uint8_t address7, int index, std::uint8_t value) {
    ASSERT_EQ(I2C_SetChnClkSource(0, static_cast<int>(kBaseBoardBus)), 0);
    ASSERT_EQ(i2c_generic::I2C_WriteReg8B(0, address7 * 2, index, value), 0);
  }
  static int countOf(const korva_test::CapturedDevLog& log, const std::string& text) {
    int n = 0;
    for (const std::string& line : log.texts()) n += line.find(text) != std::string::npos;
    return n;
  }
};

TEST_F(SimulatedBringUp, TheBaseExpanderIsSetUpAndTheListedFamilyIsNotThereYet) {
  // The family's function taken out of the table, as before its family
  // registered it.
  ASSERT_TRUE(board_init::registerInitFunction("initKorva_4130LV", nullptr));
  forgetBringUp(0);
  // Registers the bring-up must overwrite.
  writeBaseBoardRegister(kBaseExpander7, 3, 0xAA);
  writeBaseBoardRegister(kBaseExpander7, 2, 0x55);
  writeBaseBoardRegister(kBaseExpander7, 1, 0x00);

  korva_test::CapturedDevLog log(LogDeveloperDebug);
  // The listing's sequence names initKorva_4130LV, whose family is not part
  // of the library yet.
  EXPECT_EQ(BoardInit::initBoardHighLevel(0), ERR_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(chipRegister(kBaseBoardBus, kBaseExpander7, 3), 0x00) << "configuration: all outputs";
  EXPECT_EQ(chipRegister(kBaseBoardBus, kBaseExpander7, 2), 0x00) << "polarity: not inverted";
  EXPECT_EQ(chipRegister(kBaseBoardBus, kBaseExpander7, 1), 0xFF) << "outputs high";
  EXPECT_EQ(countOf(log, "exec initFunc: "), 1) << log.all();
  EXPECT_EQ(countOf(log, "initKorva_4130LV is not part of the library yet"), 1) << log.all();

  // The simulator's state query shows the expander where the bring-up
  // addressed it.
  char answer[512] = {};
  EXPECT_EQ(VeMaGetParamStruct_str("driver/api/KorvaSystemSim", "<i2c board='0' address='120' clock='4000000'/>",
                                   answer, sizeof answer),
            0);
  EXPECT_NE(std::string(answer).find("PCA9554"), std::string::npos) << answer;
}

TEST_F(SimulatedBringUp, AClosedAndReopenedBoardDoesNotRunItsSequenceAgain) {
  ASSERT_TRUE(board_init::registerInitFunction("initKorva_4130LV", &countedFamilyInit));
  g_familyInitCalls = 0;
  forgetBringUp(0);
  korva_test::CapturedDevLog log(LogDeveloperDebug);
  EXPECT_EQ(BoardInit::initBoardHighLevel(0), 0);
  EXPECT_EQ(g_familyInitCalls, 1);
  EXPECT_EQ(chipRegister(kBaseBoardBus, kBaseExpander7, 1), 0xFF);

  ASSERT_TRUE(RtClose(0));
  ASSERT_TRUE(RtOpen(0));
  writeBaseBoardRegister(kBaseExpander7, 1, 0x0F);
  EXPECT_EQ(BoardInit::initBoardHighLevel(0), 0);
  EXPECT_EQ(g_familyInitCalls, 1) << "the sequence ran once";
  EXPECT_EQ(chipRegister(kBaseBoardBus, kBaseExpander7, 1), 0x0F) << "and so did the low-level step";
  EXPECT_EQ(countOf(log, "exec initFunc: "), 1) << log.all();
}

}  // namespace
