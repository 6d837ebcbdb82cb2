// Each board the project's listings describe, simulated, through the
// exports as a host drives it: it opens, its updates answer 0, its ring is
// built, it acquires scans and stops, and it closes. A start before any
// ring is built is refused with the ring's error and leaves the board idle,
// unless the host turned the rings off.
#include <chrono>
#include <string>

#include "sim_support.h"

namespace korva_host {
namespace {

constexpr int32_t kBlockScans = 1000;
constexpr int32_t kBlocks = 8;
constexpr int32_t kScansWanted = 2000;

struct ListedBoard {
  const char* name;
  const char* key;
  const char* boardName;
  int channels = 8;  // the AI channels the test sets (at most 8)
};

void PrintTo(const ListedBoard& b, std::ostream* os) { printCase(os, {b.name}); }

class ListedBoardAcquires : public HostTest, public ::testing::WithParamInterface<ListedBoard> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(
        simulatedBoards({std::string(GetParam().key) + "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                        simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"})));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    ASSERT_EQ(getText("BoardId0", "boardname").text, GetParam().boardName);
    ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "10000"), ERR_NONE);
    for (int c = 0; c < GetParam().channels; ++c)
      ASSERT_EQ(setText("BoardId0/AI" + std::to_string(c), "Used", c < 2 ? "True" : "False"), ERR_NONE);
  }
};

TEST_P(ListedBoardAcquires, OpensUpdatesAcquiresAndStops) {
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, kBlockScans), ERR_NONE);
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, kBlocks), ERR_NONE);
  for (const auto& [command, value] : {std::pair{CMD_UPDATE_PARAM_ALL, 0}, std::pair{CMD_UPDATE_PARAM_AI, 100000},
                                       std::pair{CMD_UPDATE_PARAM_ACQ, 0}, std::pair{CMD_UPDATE_PARAM_ACQ_BUFFER, 0}})
    EXPECT_EQ(api().SetParam_i32(0, command, value), ERR_NONE) << std::hex << command;
  const NumberAnswer scanSize = getNumber(0, CMD_BUFFER_ONE_SCAN_SIZE);
  ASSERT_EQ(scanSize.result, ERR_NONE);
  EXPECT_GT(scanSize.value, 0);

  ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(getNumber(0, CMD_ACQ_STATE).value, 3);
  EXPECT_GE(takeScans(0, kScansWanted, std::chrono::seconds(10)), kScansWanted);
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(getNumber(0, CMD_ACQ_STATE).value, 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
}

// The open asks for DMA rings (the description's default) and builds none.
TEST_P(ListedBoardAcquires, AStartWithoutARingIsRefusedAndTheBoardStaysIdle) {
  EXPECT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERROR_DMA_NOT_ASSIGNED);
  const NumberAnswer state = getNumber(0, CMD_ACQ_STATE);
  EXPECT_EQ(state.result, ERR_NONE);
  EXPECT_EQ(state.value, 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), WARNING_DAQ_NOT_STARTED) << "nothing was started";

  // A host that turned the rings off needs none.
  ASSERT_EQ(setText("BoardId0/AcqProp", "DMABuffer0Enabled", "False"), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(getNumber(0, CMD_ACQ_STATE).value, 3);
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, ListedBoardAcquires,
    ::testing::Values(
        ListedBoard{"4130 LV",
                    "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
                    "KORVA-4130-LV"},
        ListedBoard{"4130 LV L1B",
                    "<KEY BaseModel='02000001' BaseVersion='01100' ConModel='FFFFFFFF' FeatureSet='00010000'/>",
                    "KORVA-4130-LV-L1B"},
        ListedBoard{"4312 dLV",
                    "<KEY BaseModel='02000005' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
                    "KORVA-4312-dLV"},
        ListedBoard{"4312 dLV 32",
                    "<KEY BaseModel='0200000E' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
                    "KORVA-4312-dLV-32"},
        ListedBoard{"43xx ACC 4",
                    "<KEY BaseModel='0200000C' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
                    "KORVA-43xx-ACC-4", 4},
        ListedBoard{"43xx ACC 8",
                    "<KEY BaseModel='0200000D' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
                    "KORVA-43xx-ACC-8"},
        ListedBoard{"43xx MULTI 4",
                    "<KEY BaseModel='02000018' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
                    "KORVA-43xx-MULTI-4", 4},
        ListedBoard{"43xx MULTI 8",
                    "<KEY BaseModel='02000019' BaseVersion='00008' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
                    "KORVA-43xx-MULTI-8"},
        ListedBoard{"43xx MULTI 4 HF",
                    "<KEY BaseModel='0200001A' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000600'/>",
                    "KORVA-43xx-MULTI-4-HF", 4},
        ListedBoard{"52xx LV ACC",
                    "<KEY BaseModel='0200002A' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
                    "KORVA-52xx-LV-ACC", 6},
        ListedBoard{"4340 POWER",
                    "<KEY BaseModel='02000009' BaseVersion='02000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
                    "KORVA-4340-POWER"},
        ListedBoard{"4320M POWER 4 V2",
                    "<KEY BaseModel='02000014' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
                    "KORVA3-4320M-POWER-4-V2"},
        ListedBoard{"43xx SUB",
                    "<KEY BaseModel='0200000F' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
                    "KORVA-43xx-SUB"},
        ListedBoard{"5212 V",
                    "<KEY BaseModel='02000016' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
                    "KORVA-5212-V"},
        ListedBoard{"5212 dACC",
                    "<KEY BaseModel='02000003' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
                    "KORVA-5212-dACC"},
        ListedBoard{"5212 dSTG",
                    "<KEY BaseModel='02000004' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
                    "KORVA-5212-dSTG"},
        ListedBoard{"Bresk IO",
                    "<KEY BaseModel='02000030' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>",
                    "KORVA-Bresk-IO"}),
    PrintedCaseName());

}  // namespace
}  // namespace korva_host
