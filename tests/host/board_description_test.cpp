// A simulated 4130 LV described by the listings the build places beside
// the library: the start identifies it, merges its description, generates
// its property document and reads its property model, so its channel
// counts, channel checks and property document answer from the model.
#include <filesystem>
#include <string>
#include <vector>

#include "sim_support.h"

namespace korva_host {
namespace {

namespace fs = std::filesystem;

// The board sits in enclosure 0, which the simulation describes too.
class Described4130 : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(oneSimulated4130Lv());
  }
};

TEST_F(Described4130, TheStartDescribesTheBoard) {
  const Start s = start();
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(s.boards, -1);
  const fs::path systemXml = dataFolder() / "SystemXML";
  const std::string merged = readFile(systemXml / "Board0_MergeResult.XML");
  for (const char* part : {"<APIVersion>", "<BaseModel>02000001</BaseModel>", "<BaseVersion>01000</BaseVersion>",
                           "<ConModel>FFFFFFFF</ConModel>", "<ConVersion>", "<Key2Name Visible=\"false\"><KEY",
                           "<DisplayName>KORVA-4130-LV</DisplayName>"})
    EXPECT_NE(merged.find(part), std::string::npos) << part << "\n" << merged;
  EXPECT_EQ(merged.find("<Properties"), 0u) << merged.substr(0, 80);
  EXPECT_EQ(merged.find("<Key2Name", merged.find("<Key2Name") + 1), std::string::npos) << "one Key2Name";
  EXPECT_NE(readFile(systemXml / "Enc0_Properties.xml").find("<Properties EnclosureID=\"0\">"), std::string::npos);

  const TextAnswer listing = getText("driver/api", "SystemVersions");
  const std::string besideTheLibrary = (fs::path(libraryPath()).parent_path() / "BoardListing.xml").string();
  EXPECT_NE(listing.text.find("FilePath=\"" + besideTheLibrary + "\""), std::string::npos) << listing.text;
}

// A property document without its "SystemInfo" element (the board's place).
std::string withoutSystemInfo(std::string document) {
  const std::size_t from = document.find("<SystemInfo>");
  const std::size_t to = document.find("</SystemInfo>");
  if (from != std::string::npos && to != std::string::npos) document.erase(from, to - from);
  return document;
}

// Three identical boards: the first is described from scratch, the others
// get the same description, byte for byte but for their own slots, and answer
// from their own models.
TEST_F(HostTest, IdenticalBoardsGetTheSameDescription) {
  std::vector<std::string> boards;
  for (int slot = 2; slot < 5; ++slot)
    boards.push_back(
        "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
        "<EncNumber>0</EncNumber><SlotNumber>" +
        std::to_string(slot) + "</SlotNumber>");
  writeConfiguration(
      simulatedBoards({boards[0], boards[1], boards[2]}, simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"})));
  const Start s = start();
  ASSERT_EQ(s.result, 0);
  ASSERT_EQ(s.boards, -3);
  const fs::path systemXml = dataFolder() / "SystemXML";
  const std::string merged = readFile(systemXml / "Board0_MergeResult.XML");
  const std::string properties = readFile(systemXml / "Board0_Properties.XML");
  ASSERT_NE(merged.find("<DisplayName>KORVA-4130-LV</DisplayName>"), std::string::npos) << merged;
  ASSERT_NE(properties.find("<Properties"), std::string::npos) << properties.substr(0, 200);
  for (int board = 1; board < 3; ++board) {
    EXPECT_EQ(readFile(systemXml / ("Board" + std::to_string(board) + "_MergeResult.XML")), merged) << board;
    // Only the board's place differs: its own slot.
    const std::string own = readFile(systemXml / ("Board" + std::to_string(board) + "_Properties.XML"));
    EXPECT_EQ(withoutSystemInfo(own), withoutSystemInfo(properties)) << board;
    EXPECT_NE(own.find("<SlotNo>" + std::to_string(board + 2) + "</SlotNo>"), std::string::npos) << own;
    const std::string target = "BoardId" + std::to_string(board);
    EXPECT_EQ(getText(target + "/ai", "channels").text, "8") << board;
    EXPECT_EQ(getText(target + "/AI8", "Used").result, ERR_AI_CHANNEL_NOT_VALID) << board;
  }
}

// Boards of one model share the work of their default EEPROM, not its
// content: each keeps its own serial number, in its documents and in its
// SystemXML copy, and a later start takes the serial numbers it is given.
TEST_F(HostTest, BoardsOfOneModelKeepTheirOwnEEPromDocuments) {
  const auto board = [](int slot, const char* serial) {
    return "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
           "<EncNumber>0</EncNumber><SlotNumber>" +
           std::to_string(slot) + "</SlotNumber><SerialNumber>" + serial + "</SerialNumber>";
  };
  const fs::path systemXml = dataFolder() / "SystemXML";
  const struct {
    const char* first;
    const char* second;
  } starts[] = {{"A1B2C3", "D4E5F6"}, {"778899", "D4E5F6"}};
  for (const auto& serials : starts) {
    writeConfiguration(simulatedBoards({board(2, serials.first), board(3, serials.second)},
                                       simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"})));
    const Start s = start();
    ASSERT_EQ(s.result, 0);
    ASSERT_EQ(s.boards, -2);
    const char* expected[] = {serials.first, serials.second};
    for (int index = 0; index < 2; ++index) {
      const std::string target = "BoardId" + std::to_string(index) + "/BaseEEPROM";
      EXPECT_EQ(getXml(target, "BoardInfo/SerialNumber").text, expected[index]) << index;
      const std::string master = readFile(systemXml / ("Board" + std::to_string(index) + "_BaseEEProm_Master.XML"));
      EXPECT_NE(master.find(std::string("<SerialNumber>") + expected[index] + "</SerialNumber>"), std::string::npos)
          << index << "\n"
          << master.substr(0, 400);
    }
    stop();
  }
}

// The board's property document says what its EEPROMs hold of the base
// board and the connector panel, and how they were found; the feature set
// is the one of the listing key the board was identified by.
TEST_F(HostTest, ThePropertyDocumentCarriesWhatTheEEPromsSay) {
  writeConfiguration(
      simulatedBoards({"<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                       "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber><SerialNumber>A1B2C3</SerialNumber>",
                       "<KEY BaseModel='02000001' BaseVersion='01100' ConModel='FFFFFFFF' FeatureSet='00010000'/>"
                       "<EncNumber>0</EncNumber><SlotNumber>3</SlotNumber><SerialNumber>D4E5F6</SerialNumber>"},
                      simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"})));
  ASSERT_EQ(start().result, 0);
  const struct {
    int board;
    const char* path;
    const char* text;
  } cases[] = {
      {0, "BoardInfo/BoardName", "KORVA-4130-LV"},
      {0, "BoardInfo/SerialNumber", "A1B2C3"},
      {0, "BoardInfo/BaseBoard/BaseModel", "02000001"},
      {0, "BoardInfo/BaseBoard/BaseVersion", "01000"},
      {0, "BoardInfo/BaseBoard/SerialNumber", "A1B2C3"},
      {0, "BoardInfo/BaseBoard/BaseCal/BaseBoardTemp", "25.0degC"},
      {0, "BoardInfo/BaseBoard/SelfCal/FeatureSet", "00000000"},
      {0, "BoardInfo/ConPanel/ConModel", "FFFFFFFF"},
      {0, "BoardInfo/ConPanel/ConVersion", "00000"},
      {0, "BoardInfo/E2PromStatus/BaseE2Prom/Status", "OK"},
      {0, "BoardInfo/E2PromStatus/BaseE2Prom/HeaderStatus", "OK"},
      {1, "BoardInfo/SerialNumber", "D4E5F6"},
      {1, "BoardInfo/BaseBoard/BaseVersion", "01100"},
      {1, "BoardInfo/BaseBoard/SelfCal/FeatureSet", "00010000"},
  };
  for (const auto& c : cases) {
    const TextAnswer answer = getXml("BoardId" + std::to_string(c.board) + "/BoardProperties", c.path);
    EXPECT_EQ(answer.result, 0) << c.board << " " << c.path;
    EXPECT_EQ(answer.text, c.text) << c.board << " " << c.path;
  }
  // The feature set of the key, not a second one from the EEPROM.
  const std::string baseBoard = getXml("BoardId0/BoardProperties", "BoardInfo/BaseBoard").text;
  EXPECT_EQ(baseBoard.find("<SelfCal"), baseBoard.rfind("<SelfCal")) << baseBoard;
}

TEST_F(Described4130, ChannelsAnswerFromTheModel) {
  ASSERT_EQ(start().result, 0);
  const struct {
    const char* target;
    int result;
    const char* text;
  } cases[] = {
      {"BoardId0/ai", ERR_NONE, "8"},
      {"BoardId0/can", ERR_NONE, "0"},
      {"BoardId1/ai", ERR_BOARD_NO_NOT_VALID, ""},
  };
  for (const auto& c : cases) {
    const TextAnswer answer = getText(c.target, "channels");
    EXPECT_EQ(answer.result, c.result) << c.target;
    EXPECT_EQ(answer.text, c.text) << c.target;
  }
  EXPECT_EQ(setText("BoardId0/ai", "channels", "4"), ERR_COMMAND_INVALID);
  const TextAnswer described = getXml("BoardId0/BoardProperties", "BoardFeatures/AI/Channels");
  EXPECT_EQ(described.result, 0);
  EXPECT_NE(described.text.find("8"), std::string::npos) << described.text;
}

// The AI channel check reads the described count: AI7 exists, AI8 not.
TEST_F(Described4130, TheAiChannelCheckFollowsTheDescription) {
  ASSERT_EQ(start().result, 0);
  EXPECT_EQ(getText("BoardId0/AI8", "Used").result, ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_NE(getText("BoardId0/AI7", "Used").result, ERR_AI_CHANNEL_NOT_VALID);
}

// The channel-property frame on the described board: a channel the
// description does not give is refused with the kind's channel code before
// any handler runs, for a set as for a get; the channel kinds' items come
// with their handlers, so an item no table row holds is unknown.
TEST_F(Described4130, ChannelPropertiesRefuseUndescribedChannels) {
  ASSERT_EQ(start().result, 0);
  const struct {
    const char* target;
    const char* item;
    int result;
  } cases[] = {
      {"BoardId0/Discret0", "threshold", ERR_DI_CHANNEL_NOT_VALID},
      {"BoardId0/Discret70", "threshold", ERR_DI_CHANNEL_NOT_VALID},
      {"BoardId0/CNT0", "mode", ERR_CNT_CHANNEL_NOT_VALID},
      {"BoardId0/AI8", "Range", ERR_AI_CHANNEL_NOT_VALID},
      {"BoardId0/AI0", "Coefficient9", ERR_AI_ITEM_NOT_VALID},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(setText(c.target, c.item, "1"), c.result) << c.target;
    EXPECT_EQ(getText(c.target, c.item).result, c.result) << c.target;
  }
}

// The family's description reads cleanly: no refused key, no value the
// readers cannot map and no import left unresolved after both passes.
class Described4130Log : public HostTest {};

TEST_F(Described4130Log, TheDescriptionReadsWithoutComplaint) {
  writeConfiguration(oneSimulated4130Lv(loggerSection("LogDeveloperDebug")));
  ASSERT_EQ(start().result, 0);
  stop();
  const std::string log = developerLog();
  ASSERT_FALSE(log.empty());
  for (const char* complaint : {"Key already exists", "Unmapable", "Unmappable", "returned empty nodeset"})
    EXPECT_TRUE(linesWith(log, complaint).empty()) << complaint << ":\n" << linesWith(log, complaint).front();
}

}  // namespace
}  // namespace korva_host
