// The board-information items through the real router: the serial number
// of the base EEPROM document, the last configuration file of a board that
// shares its model's name with others, the unit's file writer and a scan
// descriptor document without a board manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "BoardFacetAccess.h"
#include "DataFolders.h"
#include "KorvaBoardMgr.h"
#include "TargetInfo.h"
#include "boardInfoSystemInfo.h"
#include "config_rows.h"
#include "default_config_support.h"
#include "korva_core/Seams.h"

namespace config_test {
namespace {

// The tests fill board 0 with small documents and files and then use the items by name through the
// router. Two tests call handlers or the file writer directly, where no item reaches the case they
// need.
class BoardItems : public ConfigDocumentTest {
 protected:
  void SetUp() override {
    ConfigDocumentTest::SetUp();
    useOneItemsBoard();
  }
  void TearDown() override {
    korva_seams::ResetBoardLogical.clear();
    ConfigDocumentTest::TearDown();
  }
  // The base EEPROM document of board 0 with `serial`, or without a serial
  // number for an empty one.
  static void baseEEPromWith(const std::string& serial) {
    auto document = std::make_shared<pugi::xml_document>();
    pugi::xml_node info = document->append_child("BaseEEProm").append_child("BoardInfo");
    // For an empty serial the element is left out altogether, which is not the same as an element
    // without text.
    if (!serial.empty()) info.append_child("SerialNumber").text() = serial.c_str();
    // A new document replaces the whole former one, so no serial number of an earlier case
    // survives.
    getBoardMgr().part<BoardFacetAccess>(0)->setBaseE2PromXML(document, 0);
  }
  struct ItemAnswer {
    int result;
    std::string text;
  };
  // input is the path for the file items; the final text comes back in the answer beside the
  // result.
  static ItemAnswer get(const char* item, const std::string& input = {}) {
    ItemAnswer answer{0, input};
    answer.result = InternalGetParamStruct_str("BoardId0", item, answer.text);
    return answer;
  }
};

TEST_F(BoardItems, TheSerialNumberIsTheBaseEEPromsInMemory) {
  EXPECT_EQ(get("serialnumber").result, ERR_INTERNAL_ERROR) << "no document";
  baseEEPromWith("00001234");
  // Both cases run on the same document, so their order counts: the empty value must leave
  // "00001234" in place, and only then does "00005678" replace it.
  const struct {
    const char* value;
    const char* read;
  } cases[] = {{"", "00001234"}, {"00005678", "00005678"}};
  for (const auto& c : cases) {
    EXPECT_EQ(InternalSetParamStruct_str("BoardId0", "serialnumber", c.value), 0) << c.value;
    const ItemAnswer read = get("serialnumber");
    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(read.text, c.read) << c.value;
  }
}

TEST_F(BoardItems, TheLastFileOfAnotherBoardOfTheModelIsNotTheBoards) {
  std::string folder;
  ASSERT_EQ(getSystemXMLFolder(folder), 0);
  // The lookup of the last configuration is expected to find board 0's file under this name, so
  // the test writes there through the "configfile" getter.
  const std::filesystem::path last = std::filesystem::path(folder) / "Board0_Config.XML";
  baseEEPromWith("00001234");
  ASSERT_EQ(get("configfile", last.string()).result, 0);
  // The board's property document carries no serial number, so neither
  // does the file the writer made of it.
  const std::string written = [&last] {
    std::ifstream in(last);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  const std::string boardInfo = "<BoardInfo><BoardName>PXI 4130</BoardName></BoardInfo>";
  // This has to be an ASSERT: if the text were not found, the replace below would start at npos
  // and throw std::out_of_range.
  ASSERT_NE(written.find(boardInfo), std::string::npos) << written;
  const auto withSerial = [&](const std::string& serial) {
    // Each call starts from the file as first written, so the serial numbers of earlier cases do
    // not pile up.
    std::string text = written;
    text.replace(text.find(boardInfo), boardInfo.size(),
                 "<BoardInfo><BoardName>PXI 4130</BoardName><SerialNumber>" + serial + "</SerialNumber></BoardInfo>");
    std::ofstream(last, std::ios::trunc) << text;
  };
  // A file is refused only when both sides have a serial number and the two differ, as with
  // 00009999 against 00001234. If either side has none, the file is accepted.
  const struct {
    const char* name;
    const char* fileSerial;  // null: the file's own, without one
    const char* boardSerial;
    int result;
  } cases[] = {
      {"the board's own serial number", "00001234", "00001234", 0},
      {"another board's serial number", "00009999", "00001234", ERROR_LAST_CONFIG_NOT_FOUND},
      {"a file without serial number", nullptr, "00001234", 0},
      {"a board without serial number", "00009999", "", 0},
  };
  for (const auto& c : cases) {
    if (c.fileSerial)
      withSerial(c.fileSerial);
    else
      std::ofstream(last, std::ios::trunc) << written;
    // File and board document must both be in place before the set, which looks up the file and
    // compares the two.
    baseEEPromWith(c.boardSerial);
    EXPECT_EQ(InternalSetParamStruct_str("BoardId0", "lastconfig", ""), c.result) << c.name;
  }
}

TEST_F(BoardItems, ALoadWarningOfTheLastFileIsNoFailure) {
  std::string folder;
  ASSERT_EQ(getSystemXMLFolder(folder), 0);
  ASSERT_EQ(get("configfile", (std::filesystem::path(folder) / "Board0_Config.XML").string()).result, 0);
  // The same row answers first with a negative and then with a positive code, so only the sign
  // decides between success and ERROR_LAST_CONFIG_FAILED.
  recordedRows().setCodes["AI0/Range"] = -5;
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0", "lastconfig", ""), 0);
  recordedRows().setCodes["AI0/Range"] = ERR_PARAM_INVALID;
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0", "lastconfig", ""), ERROR_LAST_CONFIG_FAILED);
}

TEST_F(BoardItems, TheFileWriterAnswersZeroOnlyWhenTheBytesAreOnDisk) {
  const std::string data = "abc";
  const struct {
    const char* name;
    std::string path;
    std::int64_t bytes;
    int result;
  } cases[] = {
      {"written", (root() / "w.bin").string(), 3, 0},
      {"a negative count", (root() / "n.bin").string(), -1, ERR_INTERNAL_ERROR},
      {"no such folder", (root() / "none" / "w.bin").string(), 3, ERR_INTERNAL_ERROR},
      // The bytes fit the stream's buffer; only the close finds the device
      // full.
      {"a close that fails", "/dev/full", 3, ERR_INTERNAL_ERROR},
  };
  for (const auto& c : cases) EXPECT_EQ(WriteFile(c.path.c_str(), data.data(), c.bytes), c.result) << c.name;
  // The successful file is read back after the failing cases, so it is also shown that they left
  // it alone.
  std::ifstream written(root() / "w.bin", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()), data);
  // A null path must give an error and not reach the stream's open.
  EXPECT_EQ(WriteFile(nullptr, data.data(), 3), ERR_INTERNAL_ERROR);
}

TEST_F(BoardItems, AScanDescriptorWithoutBoardManagerIsAFailureWithTheTextUntouched) {
  releaseBoardMgr();
  TargetInfo board{};
  board.kind = TargetKind::BoardInfo;
  // The same target serves as board and as sub-target, since the call should fail before either
  // matters.
  const TargetInfo sub = board;
  std::string text = "caller's";
  // EXPECT lets the test run on after a failure. An ASSERT would leave early and skip
  // createBoardMgr at the end.
  EXPECT_EQ(GetBoardScanDescriptorGeneric_Str(board, sub, "scandescriptor_v2", text, 2), ERR_INTERNAL_ERROR);
  EXPECT_EQ(text, "caller's");
  EXPECT_EQ(GetBoardScanDescriptorAdditionalBuffers_Str(board, sub, "scandescriptor_v2/buffer1", text, 2, 1),
            ERR_INTERNAL_ERROR);
  EXPECT_EQ(text, "caller's");
  // The manager is created again for the fixture's teardown and for the tests that follow.
  createBoardMgr();
}

}  // namespace
}  // namespace config_test
