// The board item builder on small property documents: what the local and
// the demo branch show, firmware warnings, EEPROM states, numbers read from
// the document and the sections it builds.
#include "exq/board_item_builder.h"

#include <gtest/gtest.h>

#include "exq/listing_readers.h"

namespace exq {
namespace {

// A board item in a branch of its own, as the tree builder hands it over.
class BoardItem : public ::testing::Test {
 protected:
  std::shared_ptr<DeviceItem> boardIn(std::int32_t branch) {
    root = std::make_shared<RootItem>();
    root->setBranch(branch);
    auto board = std::make_shared<DeviceItem>();
    root->appendChild(board);
    return board;
  }

  static XmlDocumentPtr document(const std::string& boardInfo, const std::string& sections = "") {
    XmlDocumentPtr parsed = parseXmlDocument("<Properties>" + boardInfo + sections + "</Properties>");
    EXPECT_NE(parsed, nullptr) << boardInfo << sections;
    return parsed;
  }

  static std::vector<std::string> childNames(const SystemTreeItem& item) {
    std::vector<std::string> names;
    for (const SystemTreeItemPtr& child : item.getChildren()) names.push_back(child->name());
    return names;
  }

  static BoardFirmwareStatus firmware(std::int32_t kind, std::int32_t code, const std::string& installed) {
    return {kind, code, "", "<FWInfo InstalledVersion='" + installed + "'/>"};
  }

  std::shared_ptr<RootItem> root;
};

constexpr const char* kNamedBoard = "<BoardInfo><BoardName>KORVA-4130-LV</BoardName></BoardInfo>";
constexpr const char* kChannels = "<ChannelProperties><AI0/></ChannelProperties>";

TEST_F(BoardItem, TheLocalBranchShowsTemperaturesAndFirmwareWarnings) {
  auto board = boardIn(BRANCH_SYSTEM);
  board->setTemperatures({{"BaseTemp", "41.25"}, {"ConTemp", ""}});
  board->setKeyedTexts({firmware(0, -260902, "0010"), firmware(1, -260901, "3"), firmware(3, 0, "x")});
  ASSERT_EQ(describeBoard(board, document(kNamedBoard, kChannels), nullptr, {}), 0);

  ASSERT_EQ(childNames(*board),
            (std::vector<std::string>{"BaseTemp", "ConTemp", "Firmware", "BoardInfo", "ChannelProperties"}));
  const auto& children = board->getChildren();
  EXPECT_EQ(children[0]->getType(), 8);
  EXPECT_EQ(children[0]->getTexts(), (std::vector<std::string>{"41.25"}));
  EXPECT_EQ(children[1]->getTexts(), (std::vector<std::string>{"N.A."}));
  EXPECT_EQ(std::static_pointer_cast<InfoItem>(children[1])->getUnit(), "degC");

  const SystemTreeItemPtr& firmwareItem = children[2];
  ASSERT_EQ(childNames(*firmwareItem), (std::vector<std::string>{"Base", "MCU", ""}));
  const SystemTreeItemPtr& base = firmwareItem->getChildren()[0];
  EXPECT_EQ(base->getTexts(), (std::vector<std::string>{"0010", "  [WARNING: Firmware newer.]"}));
  EXPECT_EQ(firmwareItem->getChildren()[1]->getTexts(), (std::vector<std::string>{"3", "  [WARNING: Firmware old.]"}));
  EXPECT_EQ(firmwareItem->getChildren()[2]->getTexts(), (std::vector<std::string>{"x"}));
  EXPECT_EQ(board->getState(), 2);
  EXPECT_EQ(firmwareItem->getState(), 2);
  EXPECT_EQ(base->getState(), 2);
  EXPECT_EQ(firmwareItem->getChildren()[2]->getState(), 0);
  EXPECT_EQ(board->getFirmwareRevision(0), "0010");
  EXPECT_EQ(board->getFirmwareRevision(1), "3");
}

TEST_F(BoardItem, TheDemoBranchShowsNoTemperaturesAndNoWarnings) {
  auto board = boardIn(BRANCH_SIMULATION);
  board->setTemperatures({{"BaseTemp", "41.25"}});
  board->setKeyedTexts({firmware(0, -260901, "0010"), {0, 0, "", "no xml"}});
  ASSERT_EQ(describeBoard(board, document(kNamedBoard, kChannels), nullptr, {}), 0);
  EXPECT_EQ(childNames(*board), (std::vector<std::string>{"Firmware", "BoardInfo", "ChannelProperties"}));
  const SystemTreeItemPtr& firmwareItem = board->getChildren()[0];
  EXPECT_EQ(firmwareItem->getChildren()[0]->getTexts(), (std::vector<std::string>{"0010"}));
  // Information that is no XML gives an empty version.
  EXPECT_EQ(firmwareItem->getChildren()[1]->getTexts(), (std::vector<std::string>{""}));
  EXPECT_EQ(board->getState(), 0);
  EXPECT_EQ(firmwareItem->getState(), 0);
}

TEST_F(BoardItem, ATolvaBoardIsNamedDevice) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"Korva-tolva-8", "Device"}, {"KORVA-TOLVA", "Device"}, {"ToLvA", "Device"},
      {"KORVA-4130-LV", "Slot"},   {"TOLV", "Slot"},
  };
  for (const auto& [boardName, itemName] : cases) {
    auto board = boardIn(BRANCH_SYSTEM);
    board->addConnector("X1");
    const std::string info = std::string("<BoardInfo><BoardName>") + boardName + "</BoardName></BoardInfo>";
    describeBoard(board, document(info), nullptr, {});
    EXPECT_EQ(board->name(), itemName) << boardName;
    EXPECT_EQ(board->getTexts(), (std::vector<std::string>{boardName}));
    EXPECT_EQ(board->findChild("Connector")->getTexts(), (std::vector<std::string>{"X1"}));
  }
}

TEST(EepromStatus, WhetherAnEepromCanBeRepairedFromItsBackup) {
  const std::vector<std::tuple<const char*, const char*, const char*, std::int32_t>> cases = {
      {"OK", "OK", "/x/backup.xml", 0},
      {"BAD", "OK", "/x/backup.xml", 2},
      {"OK", "OK", "ERROR_CONEEPROM_NO_BACKUP_FILE", 1},
      {"BAD", "HEADER_OK", "ERROR_BASEEEPROM_NO_BACKUP_FILE", 1},
      {"BAD", "BAD", "/x/backup.xml", 1},
      {"", "OK", "/x/backup.xml", 1},
      {"OK", "", "/x/backup.xml", 1},
      {"OK", "OK", "", 1},
      {"STATUS_OK", "HEADER_OK", "/x/backup.xml", 0},
      {"ok", "OK", "/x/backup.xml", 2},
  };
  for (const auto& [status, header, backup, expected] : cases)
    EXPECT_EQ(evaluateEepromStatus(status, header, backup), expected) << status << " " << header << " " << backup;
}

TEST_F(BoardItem, EepromStatesAreReadOnlyForABoardReportingAnEepromError) {
  const std::string status = R"(<E2PromStatus><BaseE2Prom><Status>BAD</Status><HeaderStatus>OK</HeaderStatus>
      <AutoBackupFile>/x/backup.xml</AutoBackupFile></BaseE2Prom></E2PromStatus>)";
  auto board = boardIn(BRANCH_SYSTEM);
  describeBoard(board, document("<BoardInfo><BoardName>KORVA</BoardName>" + status + "</BoardInfo>"), nullptr, {});
  EXPECT_EQ(board->getEepromStatus(0), 0);
  EXPECT_EQ(board->getEepromStatus(1), 0);

  board = boardIn(BRANCH_SYSTEM);
  describeBoard(board, document("<BoardInfo><BoardName>KORVA E2PROM-ERROR</BoardName>" + status + "</BoardInfo>"),
                nullptr, {});
  EXPECT_EQ(board->getEepromStatus(0), 2);
  // No ConE2Prom: the connector's stays in order.
  EXPECT_EQ(board->getEepromStatus(1), 0);
}

TEST_F(BoardItem, SerialNumbersAndTheBaseModelAreRead) {
  const std::vector<std::pair<const char*, std::int32_t>> cases = {
      {"0xa5c3", 0xA5C3}, {"0000A5C3", 0xA5C3}, {"FFFFFFFF", -1}, {"0x", 0}, {"A5C3Z", 0}, {"", 0}, {"1FFFFFFFF", 0},
  };
  for (const auto& [model, code] : cases) {
    auto board = boardIn(BRANCH_SYSTEM);
    const std::string info = std::string("<BoardInfo><BoardName>B</BoardName><SerialNumber> 17 </SerialNumber>") +
                             "<BaseBoard><BaseModel>" + model + "</BaseModel></BaseBoard>" +
                             "<ConPanel><SerialNumber>C9</SerialNumber></ConPanel></BoardInfo>";
    describeBoard(board, document(info), nullptr, {});
    EXPECT_EQ(board->getHexCode(), code) << model;
    EXPECT_EQ(board->getSerialNumber(), "17");
    EXPECT_EQ(board->getConSerialNumber(), "C9");
  }
}

TEST_F(BoardItem, TheSectionsOfTheDocumentInTheirOrder) {
  auto board = boardIn(BRANCH_SYSTEM);
  const XmlDocumentPtr key = parseXmlDocument("<KEY/>");
  const std::string info = "<BoardInfo><BoardName>B</BoardName><ChannelModuleList><M/></ChannelModuleList></BoardInfo>";
  const std::string sections =
      "<SimulationInfo><SimType>preinit</SimType></SimulationInfo><SystemInfo><SlotNo>3</SlotNo></SystemInfo>"
      "<BoardFeatures><F/></BoardFeatures><Peripherals><P><DisplayName>Probe</DisplayName></P></Peripherals>";
  EXPECT_EQ(describeBoard(board, document(info, sections), key, {}), 0);
  EXPECT_EQ(childNames(*board), (std::vector<std::string>{"BoardInfo", "BoardFeatures", "ChannelModuleList",
                                                          "BoardLocation", "SimulationInfo", "PeripheralDevices"}));
  EXPECT_EQ(board->getTexts(), (std::vector<std::string>{"B", "Probe"}));
  EXPECT_EQ(board->getBoardDocument(), key);

  // Without ChannelProperties and SimulationInfo the rest is built all the
  // same.
  board = boardIn(BRANCH_SYSTEM);
  EXPECT_EQ(describeBoard(board, document(info, "<SystemInfo/>"), key, {}), 1000);
  EXPECT_EQ(childNames(*board), (std::vector<std::string>{"BoardInfo", "ChannelModuleList", "BoardLocation"}));
  EXPECT_EQ(board->getBoardDocument(), key);
}

TEST_F(BoardItem, WithoutBoardInfoOnlyTheTemperaturesAreShown) {
  auto board = boardIn(BRANCH_SYSTEM);
  board->setTemperatures({{"BaseTemp", "30"}});
  board->setKeyedTexts({firmware(0, 0, "1")});
  board->setText("kept");
  EXPECT_EQ(describeBoard(board, document("", kChannels), nullptr, {}), 1000);
  EXPECT_EQ(childNames(*board), (std::vector<std::string>{"BaseTemp"}));
  EXPECT_EQ(board->getTexts(), (std::vector<std::string>{"kept"}));

  EXPECT_EQ(describeBoard(board, nullptr, nullptr, {}), 6);
  EXPECT_EQ(describeBoard(nullptr, document(kNamedBoard), nullptr, {}), 6);
}

}  // namespace
}  // namespace exq
