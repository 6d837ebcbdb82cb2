// A host's view: the library starts on two simulated boards of the
// configuration document, the boards open through the device layer and
// show their identity registers, and the library stops again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ApiReturnCode.h"
#include "DataFolders.h"
#include "DevAccess.h"
#include "korva_core/DriverState.h"
#include "korva_test/plat_root.h"
#include "system_sim/InstallSystemSimulator.h"
#include "system_sim/SimulatorSingleton.h"
#include "vmpxi_api.h"

namespace {

const char* const kConfiguration =
    "<vmpxi_api_config><Configuration><Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode>"
    "<SimulatedBoards><ID0><KEY BaseModel='82000001'/></ID0><ID1><KEY BaseModel='82000002'/></ID1>"
    "</SimulatedBoards></Simulation></Configuration></vmpxi_api_config>";

class DriverStartTest : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    korva_test::PlatRootFixture::SetUp();
    std::string data;
    ASSERT_EQ(getDataFolder(data), 0);
    std::filesystem::create_directories(data);
    std::ofstream(std::filesystem::path(data) / "vmpxi_api_config.xml", std::ios::binary) << kConfiguration;
  }
  void TearDown() override {
    setDeviceAccessMode(DEVICE_ACCESS_DRIVER);
    korva_test::PlatRootFixture::TearDown();
  }
};

TEST_F(DriverStartTest, SimulatedBoardsAnswerThroughTheDeviceLayer) {
  std::int32_t count = 0;
  VeMaDriverInit(&count);
  EXPECT_EQ(count, -2);
  EXPECT_EQ(getDeviceAccessMode(), DEVICE_ACCESS_SIMULATOR);
  ASSERT_EQ(sim::systemSimulator().boardCount(), 2);

  std::uint32_t models[2] = {};
  for (int board = 0; board < 2; ++board) {
    BOARD_PROP& record = g_boardProps[board];
    EXPECT_FALSE(record.Opened) << "the start leaves board " << board << " closed";
    ASSERT_EQ(DevDeviceOpen(board, "", record), ApiSuccess);
    ASSERT_EQ(DevRegisterRead(record.hDevice, 1, 0x00, &models[board]), ApiSuccess);
    EXPECT_EQ(models[board], record.TypeInfo.BaseModel);
    EXPECT_EQ(DevDeviceClose(record), ApiSuccess);
  }
  EXPECT_NE(models[0], models[1]);

  EXPECT_EQ(VeMaDriverDeInit(), 0);
  EXPECT_FALSE(uni::Singleton<sim::KorvaSystemSim>::exists());
}

TEST_F(DriverStartTest, TheBoardLayersCommandsAreWired) {
  std::int32_t count = 0;
  VeMaDriverInit(&count);
  ASSERT_EQ(count, -2);
  // The open command is not in the library yet; the record says open.
  g_boardProps[0].Opened = true;
  std::int32_t status = 7;
  EXPECT_EQ(VeMaGetParam_i32(0, 48, &status), 1034) << "no UART started";  // CMD_GET_UART_STATUS
  EXPECT_EQ(status, 7);
  EXPECT_EQ(VeMaSetParam_i32(0, 0x0483, 0), 0) << "a board without channel modules is not rescanned";
  g_boardProps[0].Opened = false;
  EXPECT_EQ(VeMaDriverDeInit(), 0);
}

}  // namespace
