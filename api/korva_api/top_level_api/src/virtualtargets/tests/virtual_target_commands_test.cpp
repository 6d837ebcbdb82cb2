// The virtual board's evaluation with doubles behind the board commands:
// what it refuses before it changes anything, and that a step that throws
// still leaves board 128 closed and the process-wide settings restored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApiConfig.h"
#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "BoardProp.h"
#include "DevAccess.h"
#include "KorvaBoardMgr.h"
#include "KorvaEnclosureMgr.h"
#include "SimulationInfo.h"
#include "VirtualTargetCommands.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "korva_test/plat_root.h"

namespace {

const std::string kDemoBoard =
    "<SimulatedBoards><IDDEMO><KEY BaseModel='02000001' ConModel='FFFFFFFF'/></IDDEMO></SimulatedBoards>";

// Board and enclosure managers, no simulator: the evaluation's simulator
// step throws "Singleton not instantiated". The close of board 128 is
// recorded.
class VirtualBoardEvaluation : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    PlatRootFixture::SetUp();
    korva_seams::clearAllSeams();
    simulationDescription().reset();
    clearVirtualTargetDocuments();
    createBoardMgr();
    createEnclosureMgr();
    g_boardCount = 2;
    g_simulatedMode = false;
    setDeviceAccessMode(DEVICE_ACCESS_NO_DEVICE);
    korva_seams::CmdCloseBoard.refill([this](int board, uint32_t code, int32_t, int32_t flag) {
      closes.push_back(board);
      EXPECT_EQ(code, 0x0002u);
      EXPECT_EQ(flag, 0);
      return 0;
    });
  }
  void TearDown() override {
    korva_seams::clearAllSeams();
    for (auto& record : g_boardProps) initBoardProp(nullptr, record);
    releaseEnclosureMgr();
    releaseBoardMgr();
    simulationDescription().reset();
    clearVirtualTargetDocuments();
    g_boardCount = 0;
    g_simulatedMode = false;
    setDeviceAccessMode(DEVICE_ACCESS_DRIVER);
    PlatRootFixture::TearDown();
  }

  void expectSettingsUnchanged() {
    EXPECT_EQ(g_boardCount, 2);
    EXPECT_FALSE(g_simulatedMode.load());
    EXPECT_EQ(getDeviceAccessMode(), DEVICE_ACCESS_NO_DEVICE);
  }
  static bool virtualBoardDescribed() { return getBoardMgr().getSimulationInfo(kVirtualBoardIndex)->isFilled(); }

  std::vector<int> closes;
};

// An evaluation that an exception ended answers 100010 and keeps no
// document of an earlier evaluation, another board's, for the host.
TEST_F(VirtualBoardEvaluation, AThrowingStepStillClosesBoard128AndRestoresTheSettings) {
  for (bool withChecks : {false, true}) {
    apiConfigState().boardProperties.load_string("<Earlier/>");
    apiConfigState().boardConfiguration.load_string("<Earlier/>");
    closes.clear();
    EXPECT_EQ(evaluateVirtualBoard(kDemoBoard, withChecks), ERR_INTERNAL_ERROR);
    EXPECT_EQ(closes, std::vector<int>{kVirtualBoardIndex}) << withChecks;
    expectSettingsUnchanged();
    EXPECT_TRUE(virtualBoardDescribed());
    EXPECT_FALSE(apiConfigState().boardProperties.first_child()) << "no other board's document stands for it";
    EXPECT_FALSE(apiConfigState().boardConfiguration.first_child());
    EXPECT_FALSE(getBoardMgr().partAt<BoardDocuments>(kVirtualBoardIndex)->getPropertiesXML());
  }
}

TEST_F(VirtualBoardEvaluation, AThrowingCloseStillRestoresTheSettings) {
  korva_seams::CmdCloseBoard.refill([](int, uint32_t, int32_t, int32_t) -> int { throw std::runtime_error("close"); });
  EXPECT_EQ(evaluateVirtualBoard(kDemoBoard, false), ERR_INTERNAL_ERROR) << "the steps' exception";
  expectSettingsUnchanged();
}

// Refusals change nothing: no description is read, no settings switched,
// board 128 is not touched.
TEST_F(VirtualBoardEvaluation, RefusalsChangeNothing) {
  const struct Case {
    const char* name;
    std::string description;
    int boards;
    int acquiringBoard;  // -1 none
    int result;
  } cases[] = {
      {"not XML", "<SimulatedBoards><IDDEMO>", 2, -1, ERROR_XML_PARSING_FAILED},
      {"empty", "", 2, -1, ERROR_XML_PARSING_FAILED},
      {"128 boards", kDemoBoard, 128, -1, ERR_TOO_MANY_SIMULATED_BOARDS},
      {"board 1 acquires", kDemoBoard, 2, 1, ERR_COMMAND_NOT_ALLOWED},
      {"board 0 acquires", kDemoBoard, 2, 0, ERR_COMMAND_NOT_ALLOWED},
  };
  for (const Case& c : cases) {
    for (auto& record : g_boardProps) record.AcqRunning = false;
    if (c.acquiringBoard >= 0) g_boardProps[c.acquiringBoard].AcqRunning = true;
    g_boardCount = c.boards;
    g_boardProps[kVirtualBoardIndex].Opened = true;
    EXPECT_EQ(evaluateVirtualBoard(c.description, false), c.result) << c.name;
    EXPECT_EQ(evaluateVirtualBoard(c.description, true), c.result) << c.name;
    EXPECT_EQ(g_boardCount, c.boards) << c.name;
    EXPECT_EQ(getDeviceAccessMode(), DEVICE_ACCESS_NO_DEVICE) << c.name;
    EXPECT_TRUE(closes.empty()) << c.name;
    EXPECT_FALSE(virtualBoardDescribed()) << c.name;
    EXPECT_TRUE(g_boardProps[kVirtualBoardIndex].Opened) << c.name << ": record 128 untouched";
  }
}

// A board beyond the board count is no board: its flag does not block.
TEST_F(VirtualBoardEvaluation, AnAcquisitionFlagBeyondTheBoardsDoesNotBlock) {
  g_boardProps[2].AcqRunning = true;
  EXPECT_EQ(evaluateVirtualBoard(kDemoBoard, false), ERR_INTERNAL_ERROR) << "the missing simulator's exception";
  EXPECT_EQ(closes, std::vector<int>{kVirtualBoardIndex});
}

TEST_F(VirtualBoardEvaluation, WithoutBoardManagerNothingIsSwitched) {
  releaseBoardMgr();
  EXPECT_THROW(evaluateVirtualBoard(kDemoBoard, false), std::runtime_error);
  expectSettingsUnchanged();
  createBoardMgr();
}

// The getters of the stores: an empty store leaves the caller's text as it
// was; a filled one answers it as one line of XML.
TEST_F(VirtualBoardEvaluation, TheReadItemsAnswerTheirStores) {
  using Getter = int (*)(int, int, std::string&);
  ApiConfigState& state = apiConfigState();
  const struct Case {
    const char* name;
    Getter getter;
    pugi::xml_document& store;
  } cases[] = {
      {"properties", &GetVirtualBoardProperties_Str, state.boardProperties},
      {"config", &GetVirtualBoardConfigXML_Str, state.boardConfiguration},
      {"firmware", &GetVirtualBoardFirmware_Str, state.boardFirmware},
      {"hardwarecheck", &GetVirtualBoardCheckResult_Str, state.boardCheckResult},
      {"enclosure properties", &GetVirtualEnclosureProperties_Str, state.enclosureProperties},
  };
  for (const Case& c : cases) {
    std::string text = "caller's text";
    EXPECT_EQ(c.getter(0, 0, text), ERR_PARAM_INVALID) << c.name;
    EXPECT_EQ(text, "caller's text") << c.name;
    ASSERT_TRUE(c.store.load_string("<Root>\n  <A x=\"1\"/>\n</Root>", pugi::parse_default));
    EXPECT_EQ(c.getter(0, 0, text), ERR_NONE) << c.name;
    EXPECT_EQ(text, "<Root><A x=\"1\"/></Root>") << c.name;
  }
}

}  // namespace
