// Channel modules from TEDS chain documents and the peripherals of a
// property document.
#include "exq/channel_modules.h"

#include <gtest/gtest.h>

#include "exq/listing_readers.h"

namespace exq {
namespace {

std::string chain(const std::string& info) { return "<TEDSChain><TEDSData>" + info + "</TEDSData></TEDSChain>"; }

std::string calDate(const std::string& days) {
  return "<TEDSInfo Serial='S1'><Template><Property Name='Other'>1</Property><Property Name='CalDate'>" + days +
         "</Property></Template></TEDSInfo>";
}

// A board with its "BoardInfo" item somewhere below it.
class ChannelModules : public ::testing::Test {
 protected:
  void SetUp() override {
    board = std::make_shared<DeviceItem>();
    SystemTreeItemPtr info = createInfoItem(5, board, "");
    boardInfo = createInfoItem(5, info, "BoardInfo");
  }
  SystemTreeItemPtr modules() const { return boardInfo->findChild("ChannelModules"); }

  std::shared_ptr<DeviceItem> board;
  SystemTreeItemPtr boardInfo;
};

TEST_F(ChannelModules, OneItemPerModuleWithTedsInformationInNameOrder) {
  const ChannelModuleMap map = {
      {"AI2", {"M2", chain(calDate(" 366 "))}},
      {"AI10", {"M10", "<TEDSData><TEDSInfo/></TEDSData>"}},
      {"AI3", {"M3", "<TEDSChain><Other/></TEDSChain>"}},
      {"AI4", {"M4", "not xml"}},
      {"AI5", {"M5", chain("<TEDSInfo Serial='S5'><Template/></TEDSInfo>")}},
  };
  ASSERT_EQ(addChannelModules(board, map), 0);
  const SystemTreeItemPtr list = modules();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->getChildren().size(), 3u);
  const SystemTreeItemPtr& ai10 = list->getChildren()[0];
  const SystemTreeItemPtr& ai2 = list->getChildren()[1];
  const SystemTreeItemPtr& ai5 = list->getChildren()[2];
  EXPECT_EQ(ai10->name(), "AI10");
  EXPECT_EQ(ai10->getTexts(), (std::vector<std::string>{"M10"}));
  EXPECT_TRUE(ai10->getChildren().empty());
  EXPECT_EQ(ai2->name(), "AI2");
  ASSERT_EQ(ai2->getChildren().size(), 2u);
  EXPECT_EQ(ai2->getChildren()[0]->name(), "SerialNumber");
  EXPECT_EQ(ai2->getChildren()[0]->getTexts(), (std::vector<std::string>{"S1"}));
  EXPECT_EQ(ai2->getChildren()[1]->name(), "CalDate");
  EXPECT_EQ(ai2->getChildren()[1]->getTexts(), (std::vector<std::string>{"02.01.1999"}));
  EXPECT_EQ(ai5->name(), "AI5");
  ASSERT_EQ(ai5->getChildren().size(), 1u);
  EXPECT_EQ(ai5->getChildren()[0]->name(), "SerialNumber");
}

// The expected dates are Python's date(1998, 1, 1) + timedelta(days=D),
// written day.month.year; the last two lie just outside the years 1400 to
// 9999.
TEST(TedsCalibrationDate, DaysSinceTheFirstOf1998) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"0", "01.01.1998"},
      {"31", "01.02.1998"},
      {"366", "02.01.1999"},
      {"9000", "23.08.2022"},
      {"36524", "31.12.2097"},
      {"-1", "31.12.1997"},
      {"+31", "01.02.1998"},
      {"-218415", "01.01.1400"},
      {"2922669", "31.12.9999"},
      {"-218416", ""},
      {"2922670", ""},
      {"2147483647", ""},
      {"-2147483648", ""},
      {"99999999999", ""},
      {"x", ""},
      {"1.5", ""},
      {"", ""},
      {"36 5", ""},
  };
  for (const auto& [days, date] : cases) EXPECT_EQ(tedsCalibrationDate(days), date) << days;
}

TEST_F(ChannelModules, ADateThatCannotBeMadeIsShownEmpty) {
  ASSERT_EQ(addChannelModules(board, {{"AI0", {"M", chain(calDate("soon"))}}, {"AI1", {"M", chain(calDate("9000"))}}}),
            0);
  ASSERT_EQ(modules()->getChildren().size(), 2u);
  EXPECT_EQ(modules()->getChildren()[0]->findChild("CalDate")->getTexts(), (std::vector<std::string>{""}));
  EXPECT_EQ(modules()->getChildren()[1]->findChild("CalDate")->getTexts(), (std::vector<std::string>{"23.08.2022"}));
}

TEST_F(ChannelModules, TheModulesListNeedsModulesAndABoardInfoItem) {
  EXPECT_EQ(addChannelModules(board, {}), 0);
  EXPECT_EQ(modules(), nullptr);
  // Entries without TEDS information: an empty list.
  EXPECT_EQ(addChannelModules(board, {{"AI0", {"M", "<TEDSChain/>"}}}), 0);
  ASSERT_NE(modules(), nullptr);
  EXPECT_TRUE(modules()->getChildren().empty());

  auto bare = std::make_shared<DeviceItem>();
  EXPECT_EQ(addChannelModules(bare, {{"AI0", {"M", chain(calDate("1"))}}}), 1);
  EXPECT_TRUE(bare->getChildren().empty());
  EXPECT_EQ(addChannelModules(nullptr, {}), 6);
}

TEST(Peripherals, OneDeviceItemPerPeripheralInDocumentOrder) {
  auto board = std::make_shared<DeviceItem>();
  board->setText("KORVA-4130-LV");
  const XmlDocumentPtr properties = parseXmlDocument(R"(<Properties><Peripherals>
      <Probe><DisplayName> Probe A </DisplayName><SerialNumber>1</SerialNumber><Model>P</Model>
        <Version>2</Version><Cal><Date>2024-01-02</Date><Time>10:00</Time></Cal></Probe>
      <Clamp><DisplayName>Clamp</DisplayName></Clamp></Peripherals></Properties>)");
  ASSERT_EQ(addPeripheralDevices(board, properties), 0);
  EXPECT_EQ(board->getTexts(), (std::vector<std::string>{"KORVA-4130-LV", " Probe A ", "Clamp"}));
  const SystemTreeItemPtr devices = board->findChild("PeripheralDevices");
  ASSERT_NE(devices, nullptr);
  ASSERT_EQ(devices->getChildren().size(), 2u);

  const auto texts = [](const SystemTreeItemPtr& device) {
    std::vector<std::string> out;
    for (const char* name : {"SerialNumber", "Model", "Version", "Date", "Time"}) {
      const SystemTreeItemPtr item = device->findChild(name);
      out.push_back(item && item->getTextCount() == 1 ? item->getFirstText() : "<missing>");
    }
    return out;
  };
  const SystemTreeItemPtr& probe = devices->getChildren()[0];
  EXPECT_EQ(probe->name(), "Device");
  EXPECT_EQ(probe->getTexts(), (std::vector<std::string>{" Probe A "}));
  EXPECT_EQ(texts(probe), (std::vector<std::string>{"1", "P", "2", "2024-01-02", "10:00"}));
  // Without the elements every item is there, with one empty text.
  EXPECT_EQ(texts(devices->getChildren()[1]), (std::vector<std::string>{"", "", "", "", ""}));
  EXPECT_TRUE(devices->getChildren()[1]->findChild("Cal")->hasNoText());
}

TEST(Peripherals, NoPeripheralsNoItem) {
  auto board = std::make_shared<DeviceItem>();
  for (const char* xml : {"<Properties/>", "<Properties><Peripherals>text</Peripherals></Properties>"}) {
    EXPECT_EQ(addPeripheralDevices(board, parseXmlDocument(xml)), 0);
    EXPECT_TRUE(board->getChildren().empty()) << xml;
  }
}

}  // namespace
}  // namespace exq
