// What the exports reach of the background measurement while the self
// tests that register measurements and the start/stop back ends of the
// simulated boards are not part of the library: the ring-0 frees decide
// their lock by the board's registered mark (nothing is registered, so no
// lock) and then meet the board checks and the free itself, which on an
// open board whose rings are not built frees nothing and answers 0.
#include "sim_support.h"

namespace korva_host {
namespace {

// The open applies the board's default configuration in full: 0.
constexpr int kDefaultConfigApplied = 0;
constexpr int32_t kFreeScans0 = 0x0608;

class BackgroundOnSimulatedBoards : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    const std::string key = "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>";
    writeConfiguration(loggerSection("LogFuncCalls") +
                       simulatedBoards({key + "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>",
                                        key + "<EncNumber>0</EncNumber><SlotNumber>3</SlotNumber>"},
                                       simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"})));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), kDefaultConfigApplied);
  }
};

TEST_F(BackgroundOnSimulatedBoards, RingZeroFreesPassTheLockDecision) {
  struct Case {
    int32_t board;
    int result;
  };
  for (int32_t command : {int32_t{CMD_BUFFER_FREE_NO_SAMPLE}, kFreeScans0}) {
    for (const Case& c : {Case{0, ERR_NONE}, Case{1, ERR_BOARD_NOT_OPEN}, Case{2, ERR_INVALID_BOARD_NO},
                          Case{-1, ERR_INVALID_BOARD_NO}})
      EXPECT_EQ(api().SetParam_i32(c.board, command, 4), c.result) << command << " on board " << c.board;
  }
  stop();

  const std::string log = developerLog();
  EXPECT_TRUE(linesWith(log, "Seam not filled: CmdSetFreeSamples").empty()) << log;
  EXPECT_TRUE(linesWith(log, "Seam not filled: backgroundMeasurementRegistered").empty());
  EXPECT_TRUE(linesWith(log, "Seam not filled: freeSamplesHook").empty());
}

}  // namespace
}  // namespace korva_host
