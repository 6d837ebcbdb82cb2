// The enclosure item builder on small enclosure documents: slots and their
// visibility, the controller, type, version and option values, the error
// item and the enclosure above an item.
#include "exq/enclosure_item_builder.h"

#include <gtest/gtest.h>

#include "exq/enclosure_option_mgr.h"
#include "exq/listing_readers.h"
#include "exq_log.h"

namespace exq {
namespace {

class EnclosureBuild : public ::testing::Test {
 protected:
  // The enclosure made under a fresh root from an EnclosureInfo's content.
  std::int32_t build(const std::string& info, const std::string& key = "<KEY EncName='01FFFFF0'/>",
                     const std::shared_ptr<VxEnclosureOptionMgr>& options = nullptr) {
    root = std::make_shared<RootItem>();
    const std::int32_t result = addEnclosureItem(
        root, 4, parseXmlDocument("<Properties><EnclosureInfo>" + info + "</EnclosureInfo></Properties>"),
        parseXmlDocument(key), options, true);
    enclosure =
        root->getChildren().empty() ? nullptr : std::dynamic_pointer_cast<EnclosureItem>(root->getChildren()[0]);
    return result;
  }

  // The visible slot numbers and the count of slot items.
  std::pair<std::vector<std::int32_t>, int> slots() const {
    std::vector<std::int32_t> visible;
    int count = 0;
    for (const SystemTreeItemPtr& child : enclosure->getChildren()) {
      auto slot = std::dynamic_pointer_cast<SlotItem>(child);
      if (!slot) continue;
      EXPECT_EQ(slot->getSlot(), count);
      ++count;
      if (!slot->getFlag()) visible.push_back(slot->getSlot());
    }
    return {visible, count};
  }

  static std::vector<std::int32_t> range(std::int32_t first, std::int32_t last) {
    std::vector<std::int32_t> out;
    for (std::int32_t i = first; i <= last; ++i) out.push_back(i);
    return out;
  }

  std::shared_ptr<RootItem> root;
  std::shared_ptr<EnclosureItem> enclosure;
};

TEST_F(EnclosureBuild, ThirtyTwoSlotsOfWhichTheUsersAreVisible) {
  const std::vector<std::tuple<const char*, std::vector<std::int32_t>, int>> cases = {
      {"<UserSlotCnt>8</UserSlotCnt><SlotNoOffset>0</SlotNoOffset>", range(2, 9), 32},
      {"<UserSlotCnt>8</UserSlotCnt><SlotNoOffset>3</SlotNoOffset>", range(5, 12), 32},
      {"<UserSlotCnt>8</UserSlotCnt>", range(2, 9), 32},
      {"<UserSlotCnt>40</UserSlotCnt>", range(2, 31), 32},
      {"<UserSlotCnt>0</UserSlotCnt>", {}, 0},
      {"<UserSlotCnt>-3</UserSlotCnt>", {}, 0},
      {"<UserSlotCnt>2147483647</UserSlotCnt><SlotNoOffset>2147483647</SlotNoOffset>", {}, 32},
  };
  for (const auto& [info, visible, count] : cases) {
    ASSERT_EQ(build(info), 0) << info;
    EXPECT_EQ(slots(), std::make_pair(visible, count)) << info;
  }
  EXPECT_EQ(enclosure->getSlotCount(), 2147483647);
}

TEST_F(EnclosureBuild, TheItemsFieldsAndChildren) {
  ASSERT_EQ(build("<Name> Rack 8 </Name><SerialNumber>E1</SerialNumber><UserData>u</UserData>"
                  "<Controller>1</Controller><UserSlotCnt>1</UserSlotCnt><SlotNoOffset>1</SlotNoOffset>"
                  "<SystemInfo><Slots>1</Slots></SystemInfo>",
                  "<KEY EncName='0x1f'/>"),
            0);
  EXPECT_EQ(enclosure->name(), "Enclosure");
  EXPECT_EQ(enclosure->getTexts(), (std::vector<std::string>{"Rack 8"}));
  EXPECT_EQ(enclosure->getEncId(), 4);
  EXPECT_EQ(enclosure->getSerialNumber(), "E1");
  EXPECT_EQ(enclosure->getUserData(), "u");
  EXPECT_EQ(enclosure->getSlotOffset(), 1);
  EXPECT_EQ(enclosure->getModelCode(), 0x1F);
  EXPECT_TRUE(root->isSimulation());
  ASSERT_GE(enclosure->getChildren().size(), 3u);
  EXPECT_EQ(enclosure->getChildren()[0]->name(), "EnclosureInfo");
  EXPECT_EQ(enclosure->getChildren()[1]->name(), "KORVA3 Controller");
  EXPECT_EQ(enclosure->getChildren()[2]->name(), "Slot");
  EXPECT_EQ(slots().first, (std::vector<std::int32_t>{3}));

  // A controller value that is no number counts as none; an EncName that is
  // no hexadecimal number gives no model code.
  ASSERT_EQ(build("<Controller>x</Controller>", "<KEY EncName='rack'/>"), 0);
  EXPECT_EQ(enclosure->findChild("KORVA3 Controller"), nullptr);
  EXPECT_EQ(enclosure->getModelCode(), 0);
}

// A node's document with a slot count that is no number once ended the
// build in a conversion error.
TEST_F(EnclosureBuild, ASlotCountThatIsNoNumberReadsAsNoSlotsAndIsReported) {
  exq_test::ExqLog log;
  const std::vector<std::pair<const char*, std::vector<std::int32_t>>> cases = {
      {"<UserSlotCnt>four</UserSlotCnt><Name>R</Name>", {}},
      {"<UserSlotCnt>8</UserSlotCnt><SlotNoOffset>1.5</SlotNoOffset><Name>R</Name>", range(2, 9)},
  };
  for (const auto& [info, visible] : cases) {
    ASSERT_EQ(build(info, "<KEY EncName='A5'/>"), 1000) << info;
    EXPECT_EQ(slots().first, visible) << info;
    EXPECT_EQ(enclosure->getChildren().front()->getType(), 5);
    const SystemTreeItemPtr& error = enclosure->getChildren().back();
    EXPECT_EQ(error->getType(), 15);
    EXPECT_EQ(error->getTexts(), (std::vector<std::string>{"1000"}));
    EXPECT_EQ(enclosure->getTexts(), (std::vector<std::string>{"R"}));
    EXPECT_EQ(enclosure->getModelCode(), 0xA5);
  }
  EXPECT_EQ(enclosure->getSlotOffset(), 0);
  EXPECT_EQ(log.warnings().size(), 2u);
}

TEST_F(EnclosureBuild, WithoutEnclosureInfoOnlyTheErrorIsShown) {
  root = std::make_shared<RootItem>();
  EXPECT_EQ(addEnclosureItem(root, 0, parseXmlDocument("<Properties/>"), parseXmlDocument("<KEY EncName='1'/>"),
                             nullptr, false),
            1000);
  ASSERT_EQ(root->getChildren().size(), 1u);
  const auto& item = *std::dynamic_pointer_cast<EnclosureItem>(root->getChildren()[0]);
  EXPECT_EQ(item.name(), "Enclosure");
  EXPECT_TRUE(item.hasNoText());
  EXPECT_EQ(item.getModelCode(), 0);
  ASSERT_EQ(item.getChildren().size(), 1u);
  EXPECT_EQ(item.getChildren()[0]->getType(), 15);
  EXPECT_EQ(item.getChildren()[0]->getTexts(), (std::vector<std::string>{"1000"}));

  const XmlDocumentPtr document = parseXmlDocument("<Properties/>");
  EXPECT_EQ(addEnclosureItem(nullptr, 0, document, document, nullptr, false), 6);
  EXPECT_EQ(addEnclosureItem(root, 0, nullptr, document, nullptr, false), 6);
  EXPECT_EQ(addEnclosureItem(root, 0, document, nullptr, nullptr, false), 6);
  EXPECT_EQ(root->getChildren().size(), 1u);
}

TEST_F(EnclosureBuild, TypeVersionAndTheOptionValuesTheEnclosureHolds) {
  auto options = std::make_shared<VxEnclosureOptionMgr>(parseXmlDocument(R"(<EnclosureListing><EnclosureOptions>
      <Table Type="1" Version="2"><Option Tag="Sync"/><Option Tag="Missing"/><Option Tag="Cpu/Kind"/>
        <Option Tag="[bad"/><Option/></Table></EnclosureOptions></EnclosureListing>)"));
  exq_test::ExqLog log;
  ASSERT_EQ(build("<EncType>1</EncType><EncVersion>2</EncVersion><Sync> GPS </Sync><Cpu><Kind>x<b>y</b></Kind></Cpu>",
                  "<KEY/>", options),
            0);
  EXPECT_EQ(enclosure->getEncType(), 1);
  EXPECT_EQ(enclosure->getEncVersion(), 2);
  const std::vector<EnclosureOption>& values = enclosure->getOptions();
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].tag, "Sync");
  EXPECT_EQ(values[0].value, "GPS");
  EXPECT_EQ(values[0].selection, -1);
  EXPECT_EQ(values[1].tag, "Cpu/Kind");
  EXPECT_EQ(values[1].value, "xy");
  // The tag that is no path is named in the log.
  EXPECT_EQ(log.warnings().size(), 1u);

  const std::vector<std::tuple<const char*, std::int32_t, std::int32_t>> cases = {
      {"<EncType>1</EncType>", 1, -1},
      {"<EncType>one</EncType><EncVersion>2</EncVersion>", -1, 2},
  };
  for (const auto& [info, type, version] : cases) {
    ASSERT_EQ(build(std::string(info) + "<Sync>GPS</Sync>", "<KEY/>", options), 0);
    EXPECT_EQ(enclosure->getEncType(), type) << info;
    EXPECT_EQ(enclosure->getEncVersion(), version) << info;
    EXPECT_TRUE(enclosure->getOptions().empty()) << info;
  }
  // Without a manager type, version and options stay as they were.
  ASSERT_EQ(build("<EncType>1</EncType><EncVersion>2</EncVersion><Sync>GPS</Sync>"), 0);
  EXPECT_EQ(enclosure->getEncType(), 0);
  EXPECT_EQ(enclosure->getEncVersion(), 0);
  EXPECT_TRUE(enclosure->getOptions().empty());
}

TEST_F(EnclosureBuild, TheEnclosureAboveAnItem) {
  ASSERT_EQ(build("<UserSlotCnt>2</UserSlotCnt>"), 0);
  const SystemTreeItemPtr slot = enclosure->getChildren().back();
  auto board = std::make_shared<DeviceItem>();
  slot->appendChild(board);
  EXPECT_EQ(findEnclosureOf(slot), enclosure.get());
  EXPECT_EQ(findEnclosureOf(board), enclosure.get());
  EXPECT_EQ(findEnclosureOf(enclosure), enclosure.get());
  EXPECT_EQ(findEnclosureOf(root), nullptr);
  EXPECT_EQ(findEnclosureOf(nullptr), nullptr);
}

}  // namespace
}  // namespace exq
