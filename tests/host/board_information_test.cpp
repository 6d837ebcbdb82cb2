// The board-information items of a simulated 4130 LV through the exports:
// its type words and where it sits, its listing key and property document,
// the data folders, the listing documents and the board's scan descriptor
// document joined from its channel kinds.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "sim_support.h"

namespace korva_host {
namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\"?>";

class BoardInformation : public StartedSimulated4130Lv {};

TEST_F(BoardInformation, TypeWordsAreReadAsTheCLibraryReadsNumbersAndHeldAt32Bits) {
  const struct {
    const char* item;
    const char* value;
    const char* read;
  } cases[] = {
      {"basemodel", "0x2F00", "2F00"},        {"basemodel", "12032", "2F00"},          {"conmodel", "abc", "00000000"},
      {"conmodel", "4294967296", "FFFFFFFF"}, {"conmodel", "0x1FFFFFFFF", "FFFFFFFF"}, {"conversion", "017", "000F"},
      {"baseversion", "0x1A000", "1A000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(setText("BoardId0", c.item, c.value), 0) << c.item << " " << c.value;
    const TextAnswer read = getText("BoardId0", c.item);
    EXPECT_EQ(read.result, 0) << c.item;
    EXPECT_EQ(read.text, c.read) << c.item << " " << c.value;
  }
  EXPECT_EQ(setText("BoardId0", "conversion", "2"), 0);
  EXPECT_EQ(getText("BoardId0", "baseversion").text, "1A000") << "the connector version is a word of its own";
  // One board at a time: a set on every board would rewrite every board's
  // identity at once.
  for (const char* item : {"basemodel", "baseversion", "conmodel", "conversion", "serialnumber"})
    EXPECT_EQ(setText("BoardIdAll", item, "1"), ERR_INVALID_BOARD_NO) << item;
  EXPECT_EQ(getText("BoardId0", "boardassembly").result, ERR_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(setText("BoardId0", "rebase", "1"), ERR_FUNCTION_NOT_IMPLEMENTED);
}

TEST_F(BoardInformation, ThePositionItemsTellWhereTheBoardSits) {
  const struct {
    const char* item;
    const char* text;
  } cases[] = {{"slotno", "2"}, {"chassisno", "0"}};
  for (const auto& c : cases) {
    const TextAnswer answer = getText("BoardId0", c.item);
    EXPECT_EQ(answer.result, 0) << c.item;
    EXPECT_EQ(answer.text, c.text) << c.item;
  }
  for (const char* item : {"pcibusno", "devno"}) EXPECT_EQ(getText("BoardId0", item).result, 0) << item;
  const TextAnswer chassis = getText("BoardId0", "chassisname");
  EXPECT_EQ(chassis.result, 0);
  EXPECT_EQ(chassis.text, "Default") << "the listing's name of the simulated enclosure";
}

TEST_F(BoardInformation, TheKeyIsTheListingsEntryOfTheBoard) {
  const TextAnswer key = getText("BoardId0", "key");
  EXPECT_EQ(key.result, 0);
  EXPECT_EQ(key.text.rfind(std::string(kDeclaration) +
                               "<KEY BaseModel=\"02000001\" ConModel=\"FFFFFFFF\" FeatureSet=\"00000000\" "
                               "BaseVersion=\"01000\"><FamilyName>KORVA</FamilyName>",
                           0),
            0u)
      << key.text;
  EXPECT_EQ(key.text.find('\n'), std::string::npos);
  EXPECT_EQ(key.text.substr(key.text.size() - 6), "</KEY>");
}

TEST_F(BoardInformation, ThePropertyDocumentLeavesOutTheCheckDefinitionsButItsFileKeepsThem) {
  ::umask(022);
  const TextAnswer properties = getText("BoardId0", "boardproperties");
  EXPECT_EQ(properties.result, 0);
  EXPECT_EQ(properties.text.rfind(kDeclaration, 0), 0u) << properties.text.substr(0, 200);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(properties.text.c_str()));
  EXPECT_FALSE(document.document_element().child("Variable"));
  EXPECT_TRUE(document.document_element().child("AcquisitionProperties"));

  char value[64] = "bp";
  EXPECT_EQ(api().GetParamStruct_str("BoardId0", "boardpropertiesfile", value, sizeof value), 0);
  EXPECT_STREQ(value, "");
  const std::filesystem::path file = logFolder() / "bp.xml";
  ASSERT_TRUE(std::filesystem::exists(file));
  pugi::xml_document saved;
  ASSERT_TRUE(saved.load_file(file.c_str()));
  EXPECT_TRUE(saved.document_element().child("Variable"));
  // Apart from the check definitions the host reads the whole document,
  // printed as the file's document prints without them.
  saved.document_element().remove_child(saved.document_element().child("Variable"));
  std::ostringstream expected;
  saved.save(expected, "", pugi::format_raw, pugi::encoding_utf8);
  EXPECT_EQ(properties.text, expected.str());
  const auto perms = std::filesystem::status(file).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_write | std::filesystem::perms::others_write),
            std::filesystem::perms::none)
      << "the process's file-creation mask decides";
  for (const char* name : {"../bp", "..\\bp"}) {
    char climbing[64] = {};
    std::snprintf(climbing, sizeof climbing, "%s", name);
    EXPECT_EQ(api().GetParamStruct_str("BoardId0", "boardpropertiesfile", climbing, sizeof climbing), ERR_PARAM_INVALID)
        << name;
  }
}

TEST_F(BoardInformation, TheFolderTargetsAnswerEveryItemWithTheirFolder) {
  const std::string data = dataFolder().string();
  const struct {
    const char* target;
    std::string folder;
  } cases[] = {
      {"system/systemxml", (dataFolder() / "SystemXML").string()},
      {"system/testresults", (dataFolder() / "HWTest_Results").string()},
      {"system/log", logFolder().string()},
      {"system/config", data},
  };
  for (const auto& c : cases) {
    const TextAnswer answer = getText(c.target, "path");
    EXPECT_EQ(answer.result, 0) << c.target;
    EXPECT_EQ(std::filesystem::path(answer.text).lexically_normal(), std::filesystem::path(c.folder).lexically_normal())
        << c.target;
  }
  const TextAnswer backup = getText("system/backup", "path");
  EXPECT_EQ(backup.result, 0);
  EXPECT_EQ(getText("system/backup", "xyz").text, backup.text);
  EXPECT_EQ(std::filesystem::path(backup.text).lexically_normal(), (dataFolder() / "Backup").lexically_normal());
}

TEST_F(BoardInformation, TheListingDocumentsAreAnsweredWhole) {
  const struct {
    const char* target;
    const char* item;
    const char* root;
  } cases[] = {
      {"EnclosureListing/Listing", "raw", "<EnclosureListing"},
      {"boardlisting/CrossBoardSamplingRates", "anything", "<CrossBoardSamplingRates"},
  };
  for (const auto& c : cases) {
    const TextAnswer answer = getText(c.target, c.item);
    EXPECT_EQ(answer.result, 0) << c.target;
    EXPECT_NE(answer.text.find(c.root), std::string::npos) << c.target << "\n" << answer.text.substr(0, 200);
    EXPECT_EQ(answer.text.find('\n'), std::string::npos) << c.target;
  }
}

class BoardInSlotZero : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(simulatedBoards({"<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' "
                                        "FeatureSet='00000000'/><EncNumber>0</EncNumber><SlotNumber>0</SlotNumber>"},
                                       simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"})));
    ASSERT_EQ(start().result, 0);
  }
};

TEST_F(BoardInSlotZero, TheSlotIsUnknownAndTheCallersTextIsCleared) {
  char value[64] = "caller's";
  EXPECT_EQ(api().GetParamStruct_str("BoardId0", "slotno", value, sizeof value), WARNING_PXISLOTNO_INVALID);
  EXPECT_STREQ(value, "");
}

// The board's scan descriptor document with two AI channels in the scan.
class BoardScanDescriptor : public OpenSimulated4130Lv {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenSimulated4130Lv::SetUp());
    for (const char* channel : {"BoardId0/AI0", "BoardId0/AI3"}) ASSERT_EQ(setText(channel, "Used", "True"), 0);
    buildRingOfBoard0(100, 16);
  }
  static std::vector<std::string> channelsOf(const pugi::xml_node& description) {
    std::vector<std::string> channels;
    for (const pugi::xml_node channel : description.children("Channel"))
      channels.push_back(channel.attribute("name").value());
    return channels;
  }
};

TEST_F(BoardScanDescriptor, TheBoardDocumentJoinsTheChannelKinds) {
  const TextAnswer board = getText("BoardId0", "ScanDescriptor_v2");
  ASSERT_EQ(board.result, 0) << "the counter and discrete kinds, which have no descriptor yet, are left out";
  EXPECT_EQ(board.text.rfind(kDeclaration, 0), 0u) << board.text;
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(board.text.c_str())) << board.text;
  const pugi::xml_node description = document.child("ScanDescriptor").child("BoardId0").child("ScanDescription");
  ASSERT_TRUE(description) << board.text;
  const NumberAnswer scanBytes = getNumber(0, CMD_BUFFER_ONE_SCAN_SIZE);
  ASSERT_EQ(scanBytes.result, 0);
  const struct {
    const char* name;
    std::string value;
  } attributes[] = {
      {"version", "2"},
      {"buffer", "BUFFER0"},
      {"buffer_direction", "from_korva_board"},
      {"scan_size", std::to_string(scanBytes.value * 8)},
      {"byte_order", "little_endian"},
      {"unit", "bit"},
  };
  std::vector<std::string> order;
  for (const pugi::xml_attribute attribute : description.attributes()) order.push_back(attribute.name());
  std::vector<std::string> wanted;
  for (const auto& a : attributes) {
    wanted.push_back(a.name);
    EXPECT_EQ(std::string(description.attribute(a.name).value()), a.value) << a.name;
  }
  EXPECT_EQ(order, wanted);

  const TextAnswer ai = getText("BoardId0/AIALL", "ScanDescriptor_v2");
  ASSERT_EQ(ai.result, 0);
  pugi::xml_document aiDocument;
  ASSERT_TRUE(aiDocument.load_string(ai.text.c_str())) << ai.text;
  const pugi::xml_node aiDescription = aiDocument.child("ScanDescriptor").child("BoardId0").child("ScanDescription");
  EXPECT_EQ(channelsOf(description), channelsOf(aiDescription));
  EXPECT_EQ(channelsOf(description), (std::vector<std::string>{"AI0", "AI3"}));

  EXPECT_EQ(getText("BoardId0", "ScanDescriptor_v2/BUFFER0").text, board.text);
}

TEST_F(BoardScanDescriptor, TheBufferSelectorChoosesTheDescribedBuffer) {
  const TextAnswer second = getText("BoardId0", "ScanDescriptor_v2//buffer1");
  if (second.result == 0) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(second.text.c_str())) << second.text;
    const pugi::xml_node description = document.child("ScanDescriptor").child("BoardId0").child("ScanDescription");
    EXPECT_STREQ(description.attribute("version").value(), "2");
    EXPECT_STREQ(description.attribute("buffer").value(), "BUFFER1");
  } else {
    EXPECT_EQ(second.result, ERR_INTERNAL_ERROR) << "a board without a second buffer's descriptor";
  }
  const struct {
    const char* target;
    const char* item;
  } refused[] = {
      {"BoardId0", "ScanDescriptor_v3/buffer1"},
      {"BoardId0", "ScanDescriptor_v2/buffer7"},
      {"BoardIdAll", "ScanDescriptor_v2"},
      {"BoardIdAll", "ScanDescriptor"},
  };
  for (const auto& c : refused)
    EXPECT_EQ(getText(c.target, c.item).result, ERR_TARGET_UNKNOWN) << c.target << " " << c.item;
}

}  // namespace
}  // namespace korva_host

namespace korva_host {
namespace {

// The property document's text as the library printed it before: the whole
// document (its file, with the check definitions) copied, its "Variable"
// child removed and the copy printed raw.
std::string propertiesWithoutChecks(const std::filesystem::path& file) {
  pugi::xml_document whole;
  if (!whole.load_file(file.c_str(), pugi::parse_full)) return "unreadable " + file.string();
  pugi::xml_document copy;
  copy.reset(whole);
  pugi::xml_node top = copy.document_element();
  top.remove_child(top.child("Variable"));
  std::ostringstream text;
  copy.save(text, "\t", pugi::format_raw, pugi::encoding_utf8);
  return text.str();
}

// Every board of the installed listing, simulated side by side.
class EveryListedBoard : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(oneSimulated4130Lv());
    ASSERT_EQ(start().result, 0);
    pugi::xml_document table;
    ASSERT_TRUE(table.load_string(getText("BoardListing/Key2Name", "raw", 1 << 20).text.c_str()));
    std::string boards;
    for (const pugi::xpath_node& found : table.select_nodes("//KEY[@BaseModel]")) {
      const pugi::xml_node key = found.node();
      const std::string id = "ID" + std::to_string(keys.size());
      std::string entry = "<KEY";
      for (const char* name : {"BaseModel", "BaseVersion", "ConModel", "FeatureSet"})
        entry += std::string(" ") + name + "='" + key.attribute(name).value() + "'";
      entry += "/>";
      keys.push_back(entry);
      boards += "<" + id + ">" + entry + "</" + id + ">";
    }
    stop();
    ASSERT_GT(keys.size(), 10u);
    writeConfiguration("<Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode><SimulatedBoards>" + boards +
                       "</SimulatedBoards></Simulation>");
    skipSimulatedWaits();
    const Start all = start();
    ASSERT_EQ(all.result, 0);
    ASSERT_EQ(all.boards, -static_cast<int32_t>(keys.size())) << "every listed board found";
  }
  std::vector<std::string> keys;
};

TEST_F(EveryListedBoard, ThePropertyTextIsTheDocumentWithoutItsCheckDefinitions) {
  for (std::size_t b = 0; b < keys.size(); ++b) {
    const std::string target = "BoardId" + std::to_string(b);
    const TextAnswer properties = getText(target, "boardproperties", 1 << 20);
    ASSERT_EQ(properties.result, 0) << keys[b];
    const std::string name = "props" + std::to_string(b);
    char value[64] = {};
    std::snprintf(value, sizeof value, "%s", name.c_str());
    ASSERT_EQ(api().GetParamStruct_str(target.c_str(), "boardpropertiesfile", value, sizeof value), 0) << keys[b];
    const std::filesystem::path file = logFolder() / (name + ".xml");
    EXPECT_EQ(properties.text, propertiesWithoutChecks(file)) << keys[b];
    EXPECT_NE(readFile(file).find("<Variable"), std::string::npos) << keys[b] << ": no check definitions to leave out";
  }
}

}  // namespace
}  // namespace korva_host
