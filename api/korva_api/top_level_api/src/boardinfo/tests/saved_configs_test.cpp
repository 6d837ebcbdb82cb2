// Saved board configurations through the real router and the real
// configuration items, with recording rows for the properties and for the
// numeric commands a save and a restore send.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AcqBuffer.h"
#include "ApiErrorCodes.h"
#include "BoardAdapters.h"
#include "BoardDocuments.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "KorvaBoardMgr.h"
#include "NumericTableBuilder.h"
#include "SavedBoardConfigs.h"
#include "config_rows.h"
#include "default_config_support.h"
#include "korva_core/Seams.h"

namespace config_test {
namespace {

constexpr int kBoards = 3;
// Passed as the board number of a push, this selector saves the fixture's three boards in one
// call.
constexpr int kAllBoards = 100010;
constexpr uint16_t kBlockSize = 0x0600;
constexpr uint16_t kBlockCount = 0x0601;
constexpr uint16_t kUpdateAll = 0x0010;
constexpr uint16_t kUpdateChannels = 0x0012;
// Not part of the numeric table set up below: the AI update arrives through its own seam and is
// recorded under this code, so it lands in the same list as the other commands.
constexpr uint16_t kUpdateAi = 0x0017;

// The numeric commands: every set recorded as "set(board,code,value)", the
// ring-0 geometry reads answered from `values` and `codes` by code.
struct NumericRecord {
  std::vector<std::string> sets;
  // A code without an entry reads as 0, because the lookup inserts it.
  std::map<uint16_t, int32_t> values;
  // A positive entry makes the read of that code fail with it; 0 or no entry lets the read
  // succeed.
  std::map<uint16_t, int> codes;
};
NumericRecord& numeric() {
  // The recorders are plain functions without captures, so they reach the record through this
  // static. It outlives a test, which is why SetUp assigns a new one.
  static NumericRecord record;
  return record;
}

int recordSet(const korva_dispatch::SetCall& call) {
  numeric().sets.push_back(fmt::format("set({},{},{})", call.board, call.code, call.value));
  return 0;
}
// A configured failure returns before *call.value is written, so the caller's variable keeps what
// it held.
int answerGet(const korva_dispatch::GetCall& call) {
  const auto code = numeric().codes.find(static_cast<uint16_t>(call.code));
  if (code != numeric().codes.end() && code->second > 0) return code->second;
  *call.value = numeric().values[static_cast<uint16_t>(call.code)];
  return 0;
}
void registerNumericRecorders(korva_dispatch::NumericTableBuilder& b) {
  for (uint16_t code : {kBlockSize, kBlockCount, kUpdateAll, kUpdateChannels}) b.set(code, &recordSet);
  for (uint16_t code : {kBlockSize, kBlockCount}) b.get(code, &answerGet);
}

// The expected text of a command; its format must stay identical to the one in recordSet. Codes
// print in decimal: set(0, kBlockSize, 512) gives "set(0,1536,512)".
std::string set(int board, uint16_t code, int32_t value) { return fmt::format("set({},{},{})", board, code, value); }

class SavedConfigs : public ConfigDocumentTest {
 protected:
  void SetUp() override {
    ConfigDocumentTest::SetUp();
    useBoards(kBoards, kDefaultConfigProperties);
    recordedRows().values = {{"AcqProp/SampleRate", "1000 Hz"}, {"AI0/Range", "10 V"}};
    numeric() = NumericRecord{};
    numeric().values = {{kBlockSize, 512}, {kBlockCount, 8}};
    // The numeric commands' board checks read the records: every board open.
    for (int board = 0; board < kBoards; ++board) g_boardProps[board].Opened = true;
    // The lambda owns the access object through its capture, so the reference it returns stays
    // valid as long as the seam holds the lambda.
    korva_seams::boardAccess.refill(
        [access = korva_dispatch::makeRecordBoardAccess()]() -> korva_dispatch::IfBoardAccess& { return *access; });
    korva_dispatch::installNumericRows({&registerNumericRecorders});
    // The dispatch's own row of the AI update reaches the update engine.
    korva_seams::ParamUpdateChannelAI.refill([](int board, int32_t value) {
      // Going through recordSet keeps the AI update in call order with the table's commands. It
      // reads board, code and value; the other two fields do not show in the record.
      return recordSet(korva_dispatch::SetCall{board, kUpdateAi, 0, value, true});
    });
  }
  // The rows and seams are shared beyond the fixture, so they are emptied here, before the base
  // class takes down what it set up.
  void TearDown() override {
    korva_dispatch::installNumericRows({});
    korva_seams::ParamUpdateChannelAI.clear();
    korva_seams::boardAccess.clear();
    ConfigDocumentTest::TearDown();
  }

  // Ring 0 of the board open with memory: the board's first acquisition
  // buffer is active.
  static void activateRing0(int board) {
    const auto rings = getBoardMgr().part<BoardRings>(board);
    auto ring = std::make_shared<AcqBuffer>();
    // A fatal assertion leaves this helper but not the calling test, which would go on with the
    // ring not opened.
    ASSERT_NE(ring->allocate(64), nullptr);
    rings->setDmaBuffers({ring});
    rings->setDmaOpen(0, true);
  }
  // The boards whose properties were set, in order, each once per run.
  static std::vector<int> boardsSet() {
    // Consecutive calls for one board collapse into one element: calls for 0, 0, 2, 2 give {0, 2},
    // while 0, 2, 0 gives {0, 2, 0}. A board visited again after another one therefore shows up
    // twice.
    std::vector<int> boards;
    for (const RowCall& call : recordedRows().sets) {
      if (boards.empty() || boards.back() != call.board) boards.push_back(call.board);
    }
    return boards;
  }
  // Drops the recorded calls but keeps the configured values and codes, so a test can call it
  // between push and pop and compare the pop's calls alone.
  static void forgetCalls() {
    recordedRows().sets.clear();
    numeric().sets.clear();
  }
  // The boards as SetUp left them, for the next case of a table.
  void freshBoards() {
    // Entries must go first: a later push into an existing entry keeps its saved geometry, which
    // would leak from one case into the next.
    saved.clear();
    forgetCalls();
    numeric().codes.clear();
    for (int board = 0; board < kBoards; ++board) {
      const auto rings = getBoardMgr().part<BoardRings>(board);
      rings->setDmaOpen(0, false);
      rings->setDmaBuffers({});
      g_boardProps[board].AcqRunning = false;
    }
    // A case may have set board 1's documents to null, so the boards are set up again with the
    // default properties.
    useBoards(kBoards, kDefaultConfigProperties);
  }

  // Keyed by board number, with one entry per board; a pop removes the entry it restores.
  _mBoardConfig saved;
};

TEST_F(SavedConfigs, AllBoardsAreSavedAndEachIsRestoredOnce) {
  ASSERT_EQ(PushBoardConfig(saved, kAllBoards), 0);
  ASSERT_EQ(saved.size(), 3u);
  for (const auto& [board, entry] : saved) {
    EXPECT_NE(entry.sConfig.find("<Range Unit=\"V\">10 V</Range>"), std::string::npos) << board << entry.sConfig;
    EXPECT_FALSE(entry.bBufferSaved) << board;
  }
  forgetCalls();
  EXPECT_EQ(PopBoardConfig(saved, 1, 0), 0);
  EXPECT_EQ(boardsSet(), std::vector<int>{1});
  EXPECT_EQ(saved.count(1), 0u);
  forgetCalls();
  // This overload takes no board: the 0 is the flags, and the pop covers the entries still there,
  // boards 0 and 2 after the pop of board 1.
  EXPECT_EQ(PopBoardConfig(saved, 0), 0);
  EXPECT_EQ(boardsSet(), (std::vector<int>{0, 2}));
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(numeric().sets, std::vector<std::string>{}) << "no flag, no command";
}

// Bit 1 sends the channel update and bit 2 the full update, so 3 sends both, channels first. The
// bit 4 contained in 6 adds no command here, where no ring was active at the push.
TEST_F(SavedConfigs, TheFlagsChooseTheUpdateCommands) {
  const struct {
    std::uint8_t flags;
    std::vector<std::string> sent;
  } cases[] = {
      {0, {}},
      {1, {set(0, kUpdateChannels, 0)}},
      {6, {set(0, kUpdateAll, 0)}},
      {3, {set(0, kUpdateChannels, 0), set(0, kUpdateAll, 0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.flags));
    // The previous round's pop consumed the entry, so every round pushes again.
    ASSERT_EQ(PushBoardConfig(saved, 0), 0);
    forgetCalls();
    EXPECT_EQ(PopBoardConfig(saved, 0, c.flags), 0);
    EXPECT_EQ(numeric().sets, c.sent);
    EXPECT_EQ(boardsSet(), std::vector<int>{0});
  }
}

TEST_F(SavedConfigs, TheGeometryComesBackOnlyWhenSavedAndTheBoardIdle) {
  // The values are the answers SetUp configured for the two reads. The comparison is of whole
  // vectors, so block size before block count is part of the expectation.
  const std::vector<std::string> geometry = {set(0, kBlockSize, 512), set(0, kBlockCount, 8)};
  const struct {
    const char* name;
    bool activeAtPush;
    bool acquiring;
    bool allBoards;
    std::vector<std::string> sent;
  } cases[] = {
      {"inactive at the push: nothing to restore", false, false, false, {}},
      {"active and idle", true, false, false, geometry},
      {"acquiring: the one-board pop leaves the geometry", true, true, false, {}},
      {"acquiring: the all-boards pop restores it", true, true, true, geometry},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    freshBoards();
    if (c.activeAtPush) activateRing0(0);
    ASSERT_EQ(PushBoardConfig(saved, 0), 0);
    ASSERT_EQ(saved[0].bBufferSaved, c.activeAtPush);
    EXPECT_EQ(saved[0].nBlockSize, c.activeAtPush ? 512 : 0);
    EXPECT_EQ(saved[0].nBlockCount, c.activeAtPush ? 8 : 0);
    // The ring is active at the pop in every case, so the first case shows that the state at the
    // push decides whether geometry is restored.
    activateRing0(0);
    // Set after the push, so the running acquisition can influence the pop alone.
    g_boardProps[0].AcqRunning = c.acquiring;
    forgetCalls();
    if (c.allBoards)
      PopBoardConfig(saved, kPopRestoreBuffer);
    else
      PopBoardConfig(saved, 0, kPopRestoreBuffer);
    EXPECT_EQ(numeric().sets, c.sent);
    EXPECT_EQ(boardsSet(), std::vector<int>{0}) << "the configuration is restored in every case";
    EXPECT_TRUE(saved.empty());
  }
}

TEST_F(SavedConfigs, ALaterPushOfABoardKeepsItsTextAndItsSavedGeometry) {
  activateRing0(0);
  ASSERT_EQ(PushBoardConfig(saved, 0), 0);
  recordedRows().values["AI0/Range"] = "100 V";
  getBoardMgr().part<BoardRings>(0)->setDmaOpen(0, false);
  ASSERT_EQ(PushBoardConfig(saved, 0), 0);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_NE(saved[0].sConfig.find("100 V"), std::string::npos) << saved[0].sConfig;
  EXPECT_TRUE(saved[0].bBufferSaved) << "the inactive ring of the second push leaves the first geometry";
  // The live value now differs from both pushed ones, so the "100 V" expected below can come only
  // from the text of the second push.
  recordedRows().values["AI0/Range"] = "1 V";
  forgetCalls();
  PopBoardConfig(saved, 0, 0);
  EXPECT_EQ(recordedRows().setsOf("AI0/Range"), std::vector<std::string>{"100 V"});
}

// The first error is the answer, yet the push goes on: after a failed geometry read all three
// entries exist, and with board 1 unreadable board 2 is still saved, which leaves two.
TEST_F(SavedConfigs, APushAnswersItsFirstFailingStep) {
  const struct {
    const char* name;
    int sizeCode;
    int countCode;
    bool board1Unreadable;
    int result;
  } cases[] = {
      {"a failing block-size read before a good block-count read", ERR_PARAM_INVALID, 0, false, ERR_PARAM_INVALID},
      {"a failing block-count read", 0, ERR_INTERNAL_ERROR, false, ERR_INTERNAL_ERROR},
      {"both fail: the block size's", ERR_PARAM_INVALID, ERR_INTERNAL_ERROR, false, ERR_PARAM_INVALID},
      {"board 1's configuration cannot be read", 0, 0, true, ERROR_CONFIG_XML_NULL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    freshBoards();
    // Geometry is read for an active ring, so without this the configured failure codes would
    // never be met.
    for (int board = 0; board < kBoards; ++board) activateRing0(board);
    if (c.board1Unreadable) {
      getBoardMgr().part<BoardDocuments>(1)->setPropertiesXML(nullptr);
      getBoardMgr().part<BoardDocuments>(1)->setBoardConfigXML(nullptr);
    }
    numeric().codes = {{kBlockSize, c.sizeCode}, {kBlockCount, c.countCode}};
    EXPECT_EQ(PushBoardConfig(saved, kAllBoards), c.result);
    EXPECT_EQ(saved.size(), c.board1Unreadable ? 2u : 3u);
    EXPECT_EQ(saved.count(1), c.board1Unreadable ? 0u : 1u);
  }
}

TEST_F(SavedConfigs, APopOfABoardWithoutEntryAppliesNothing) {
  ASSERT_EQ(PushBoardConfig(saved, 0), 0);
  forgetCalls();
  // -1 and 129 lie outside the board range 0..128, while 1 is a present board that was not pushed.
  // The three get 0 rather than an error.
  for (int board : {-1, 129, 1}) {
    SCOPED_TRACE(board);
    EXPECT_EQ(PopBoardConfig(saved, board, kPopUpdateChannels | kPopUpdateAll | kPopRestoreBuffer), 0);
    EXPECT_EQ(PopBoardConfigHWTests(saved, board, true), 0);
  }
  EXPECT_EQ(recordedRows().sets.size(), 0u);
  EXPECT_EQ(numeric().sets, std::vector<std::string>{});
  EXPECT_EQ(saved.size(), 1u) << "board 0's entry is untouched";
}

TEST_F(SavedConfigs, TheHardwareTestPopUpdatesTheAiChannelsOnRequest) {
  // The ring stays active for both rounds, so both pushes save a geometry and its absence from the
  // commands is a property of this pop.
  activateRing0(0);
  for (const bool update : {true, false}) {
    SCOPED_TRACE(update);
    ASSERT_EQ(PushBoardConfig(saved, 0), 0);
    forgetCalls();
    EXPECT_EQ(PopBoardConfigHWTests(saved, 0, update), 0);
    EXPECT_EQ(boardsSet(), std::vector<int>{0});
    // The value 100000 is the selector for all AI channels of the board, so one command covers
    // them.
    EXPECT_EQ(numeric().sets, update ? std::vector<std::string>{set(0, kUpdateAi, 100000)} : std::vector<std::string>{})
        << "never the geometry";
    EXPECT_TRUE(saved.empty());
  }
}

}  // namespace
}  // namespace config_test
