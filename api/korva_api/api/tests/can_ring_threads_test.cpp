// The CAN frame ring of a simulated KORVA-CAN-4 under three host threads,
// in-process so ThreadSanitizer sees the library's side: a reader at 64
// records a read, a writer of numbered frames looped back on channel 0 and
// a configurer of error counters, frees, items and the polling time. Every
// frame written is read once, in order, or lost where a read reported it.
#include <gtest/gtest.h>

#include <string>

#include "DocumentCache.h"
#include "api_configuration.h"
#include "korva_test/can_ring_race.h"
#include "korva_test/plat_root.h"
#include "vmpxi_api.h"
#include "vmpxi_api_codes.h"

namespace {

// The exports the race calls, by the names of the host's table.
struct InProcessExports {
  decltype(&VeMaReadCANNg) ReadCANNg = &VeMaReadCANNg;
  decltype(&VeMaWriteCAN) WriteCAN = &VeMaWriteCAN;
  decltype(&VeMaErrorCntCAN) ErrorCntCAN = &VeMaErrorCntCAN;
  decltype(&VeMaFreeFramesCAN) FreeFramesCAN = &VeMaFreeFramesCAN;
  decltype(&VeMaGetParamStruct_str) GetParamStruct_str = &VeMaGetParamStruct_str;
  decltype(&VeMaSetParam_i32) SetParam_i32 = &VeMaSetParam_i32;
};

int setCanItem(std::string target, std::string item, std::string value) {
  return VeMaSetParamStruct_str(target.data(), item.data(), value.data());
}

class CanRingThreads : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    korva_test::PlatRootFixture::SetUp();
    ASSERT_TRUE(korva_test::writeApiConfiguration(
        "<vmpxi_api_config><Configuration><Logger><LogLevel>LogOnError</LogLevel></Logger>"
        "<Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode><SimulatedBoards><ID0>"
        "<KEY BaseModel='02000007' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
        "</ID0></SimulatedBoards></Simulation></Configuration></vmpxi_api_config>\n"));
    DocumentCache::CreateInstance(KORVA_LISTING_FOLDER);
    std::int32_t boards = 0;
    ASSERT_EQ(VeMaDriverInit(&boards), 0);
    ASSERT_EQ(VeMaSetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    for (int channel = 0; channel < 4; ++channel)
      ASSERT_EQ(setCanItem("BoardId0/CAN" + std::to_string(channel), "Loopback", "True"), ERR_NONE);
    ASSERT_EQ(VeMaOpenCAN(0), ERR_NONE);
    ASSERT_EQ(VeMaStartCAN(0, -1), ERR_NONE);
    ASSERT_EQ(VeMaSetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
  }
  void TearDown() override {
    VeMaSetParam_i32(0, CMD_STOP_ACQUISITION, 0);
    VeMaStopCAN(0, -1);
    VeMaCloseCAN(0);
    VeMaDriverDeInit();
    korva_test::PlatRootFixture::TearDown();
  }
};

TEST_F(CanRingThreads, AReaderAWriterAndAConfigurerAccountForEveryFrame) {
  const can_ring_race::Outcome outcome = can_ring_race::run(InProcessExports{}, 30000);
  can_ring_race::expectAccounted(outcome);
}

}  // namespace
