// The default configuration over a recording reset: the board record's
// settings come back, the reset's variant follows the use, and a failed
// reset or writer is answered with its own code and no text.
#include <gtest/gtest.h>

#include <cstring>

#include "AcqBuffer.h"
#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "BoardDocuments.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "BoardSaveLoad.h"
#include "KorvaBoardMgr.h"
#include "config_rows.h"
#include "default_config_support.h"
#include "korva_core/Seams.h"

namespace config_test {
namespace {

class DefaultConfig : public ConfigDocumentTest {
 protected:
  void SetUp() override {
    ConfigDocumentTest::SetUp();
    useBoards(1, kDefaultConfigProperties);
    installRecordingReset();
  }
  void TearDown() override {
    korva_seams::ResetBoardLogical.clear();
    ConfigDocumentTest::TearDown();
  }
};

TEST_F(DefaultConfig, TheTextIsTheDefaultAndTheRecordKeepsItsSettings) {
  BOARD_PROP& record = g_boardProps[0];
  record.AiChnProp[0].Used = 7;
  record.AcqProp.OperationMode = 3;
  record.LogicalResetDone = false;
  record.CntChannelMap["Input1"] = CounterSignalSourceLevels{};
  const BOARD_PROP before = record;
  const auto board = getBoardMgr().part<BoardRings>(0);
  auto ring = [](std::uint32_t size, std::uint32_t count) {
    auto buffer = std::make_shared<AcqBuffer>();
    buffer->setBlockSize(size);
    buffer->setBlockCount(count);
    return std::shared_ptr<IfAcqBuffer>(buffer);
  };

  const struct {
    const char* item;
    int result;
    bool settingsOnly;
    std::size_t rangeSets;    // the load sets the default range
    std::uint32_t blockSize;  // ring 1's afterwards
    std::uint32_t blockCount;
  } cases[] = {
      {"defaultconfig", 0, true, 0, 16, 4},
      {"DefaultConfig", 0, false, 1, 1000, 200},
  };
  for (const auto& c : cases) {
    recordingReset() = RecordingReset{};
    recordedRows().sets.clear();
    board->setDmaBuffers({ring(8, 2), ring(16, 4)});
    if (std::string(c.item) == "defaultconfig") {
      std::string text;
      EXPECT_EQ(InternalGetParamStruct_str("BoardId0", c.item, text), c.result);
      EXPECT_NE(text.find("<Range Unit=\"V\">10 V</Range>"), std::string::npos) << text;
      EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>", 0), 0u) << text;
    } else {
      EXPECT_EQ(InternalSetParamStruct_str("BoardId0", c.item, ""), c.result);
    }
    ASSERT_EQ(recordingReset().calls.size(), 1u) << c.item;
    EXPECT_EQ(recordingReset().calls[0].first, 0);
    EXPECT_EQ(recordingReset().calls[0].second, c.settingsOnly) << c.item;
    EXPECT_EQ(recordedRows().setsOf("AI0/Range"), std::vector<std::string>(c.rangeSets, "10 V")) << c.item;
    // The record's settings are those from before the reset.
    EXPECT_EQ(record.AiChnProp[0].Used, before.AiChnProp[0].Used) << c.item;
    EXPECT_EQ(record.AcqProp.OperationMode, before.AcqProp.OperationMode) << c.item;
    EXPECT_EQ(record.LogicalResetDone, before.LogicalResetDone) << c.item;
    EXPECT_EQ(record.CntChannelMap.size(), before.CntChannelMap.size()) << c.item;
    EXPECT_EQ(record.hDevice, before.hDevice) << c.item;
    // A read keeps the rings' geometry; applying the default takes the reset's.
    EXPECT_EQ(board->getDmaBuffer(1)->blockSize(), c.blockSize) << c.item;
    EXPECT_EQ(board->getDmaBuffer(1)->blockCount(), c.blockCount) << c.item;
  }
  // The board keeps the default documents; a load leaves its results.
  const std::string results = text(getBoardMgr().part<BoardDocuments>(0)->getConfigResultXML());
  EXPECT_EQ(results.rfind("<Results>", 0), 0u) << results;
}

TEST_F(DefaultConfig, AFailedResetOrWriterIsAnsweredWithItsCode) {
  const struct {
    const char* name;
    int resetCode;
    bool withProperties;
    int getResult;
    int setResult;
  } cases[] = {
      {"a channel reset fails", 130112, true, 130112, ERROR_DEFAULT_CONFIG_NOT_FOUND},
      {"a reset warning", -100501, true, 0, 0},
      {"no property document", 0, false, ERR_INTERNAL_ERROR, ERROR_DEFAULT_CONFIG_NOT_FOUND},
  };
  for (const auto& c : cases) {
    recordingReset() = RecordingReset{};
    recordingReset().code = c.resetCode;
    // A configuration of an earlier write must not be answered.
    ASSERT_EQ(BoardSaveParameters(0), 0);
    if (!c.withProperties) getBoardMgr().part<BoardDocuments>(0)->setPropertiesXML(nullptr);
    std::string text = "caller's";
    EXPECT_EQ(GetDefaultConfig(0, text), c.getResult) << c.name;
    if (c.getResult > 0) {
      EXPECT_EQ(text, "caller's") << c.name;
    }
    EXPECT_EQ(InternalSetParamStruct_str("BoardId0", "defaultconfig", ""), c.setResult) << c.name;
    if (!c.withProperties) useBoards(1, kDefaultConfigProperties);
  }
}

}  // namespace
}  // namespace config_test
