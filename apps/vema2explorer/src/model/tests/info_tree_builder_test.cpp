// The information subtree builder on small documents: names, texts, units,
// the limits item, and what the rules fold and hide.
#include "exq/info_tree_builder.h"

#include <gtest/gtest.h>

#include "exq/sim_type.h"
#include "exq_log.h"

namespace exq {
namespace {

using namespace info_tree_result;

// A document and a fresh item below an item of `parentType`, as the board
// and enclosure builders hand it over.
class InfoTree : public ::testing::Test {
 protected:
  // Each call replaces the document, the parent and the item, so one test can build several times.
  // Type 2 gives an enclosure as parent, 3 a device, and every other number an InfoItem. A parse
  // error is reported with EXPECT because ASSERT needs a function returning void; the build then
  // still runs on what was loaded.
  std::int32_t buildBelow(std::int32_t parentType, const char* xml) {
    EXPECT_TRUE(document.load_string(xml)) << xml;
    parent = parentType == 2   ? std::static_pointer_cast<SystemTreeItem>(std::make_shared<EnclosureItem>())
             : parentType == 3 ? std::static_pointer_cast<SystemTreeItem>(std::make_shared<DeviceItem>())
                               : std::static_pointer_cast<SystemTreeItem>(std::make_shared<InfoItem>());
    item = createInfoItem(5, parent, "");
    return buildInfoTree(item, document.document_element());
  }

  static std::vector<std::string> childNames(const SystemTreeItemPtr& of) {
    std::vector<std::string> out;
    for (const SystemTreeItemPtr& child : of->getChildren()) out.push_back(child->name());
    return out;
  }

  // Members rather than locals, so that the document and the parent outlive buildBelow while a
  // test looks at the item.
  pugi::xml_document document;
  SystemTreeItemPtr parent;
  SystemTreeItemPtr item;
};

TEST_F(InfoTree, ASectionBecomesAnItemWithOneChildPerElement) {
  // The blanks around the text are trimmed, while the one inside "4130 LV" stays.
  ASSERT_EQ(buildBelow(3, "<BoardInfo><BoardName> 4130 LV </BoardName></BoardInfo>"), kBuilt);
  EXPECT_EQ(item->name(), "BoardInfo");
  EXPECT_TRUE(item->hasNoText());
  ASSERT_EQ(childNames(item), (std::vector<std::string>{"BoardName"}));
  EXPECT_EQ(item->getChildren()[0]->getTexts(), (std::vector<std::string>{"4130 LV"}));
}

TEST_F(InfoTree, AllowedValuesUnitAndModeAreTextsOfTheProperty) {
  // The ID0 and ID1 elements end up as texts of the item itself, in document order and trimmed, so
  // Mode is the only child item. Unit goes to its own field and not among the texts. On the Mode
  // element the attribute comes before the element's text, hence "Diff" and then "x".
  ASSERT_EQ(buildBelow(3, R"(<Range Unit="mV"><ID0>10</ID0><ID1> 100 </ID1>
                           <Mode Mode="Diff">x</Mode></Range>)"),
            kBuilt);
  EXPECT_EQ(item->getTexts(), (std::vector<std::string>{"10", "100"}));
  EXPECT_EQ(std::static_pointer_cast<InfoItem>(item)->getUnit(), "mV");
  ASSERT_EQ(childNames(item), (std::vector<std::string>{"Mode"}));
  EXPECT_EQ(item->getChildren()[0]->getTexts(), (std::vector<std::string>{"Diff", "x"}));
}

TEST_F(InfoTree, LimitsAreListedInTheirTableOrder) {
  // ProgMin stands first in the XML but comes out second, which shows that the order is not the
  // document's. The attribute Other is no limit and is left out, and the "Attributes" item
  // precedes the children made from elements.
  ASSERT_EQ(buildBelow(3, R"(<Gain ProgMin="0" Other="1" MaxTotalOffset="3"><Step/></Gain>)"), kBuilt);
  ASSERT_EQ(childNames(item), (std::vector<std::string>{"Attributes", "Step"}));
  EXPECT_EQ(item->getChildren()[0]->getTexts(), (std::vector<std::string>{"MaxTotalOffset = 3", "ProgMin = 0"}));
  // The child has none of the limits, so no "Attributes" of its own.
  EXPECT_TRUE(item->getChildren()[1]->getChildren().empty());
}

TEST_F(InfoTree, UserDataIsNeverShown) {
  ASSERT_EQ(buildBelow(3, "<BoardInfo><UserData>secret</UserData><Serial>7</Serial></BoardInfo>"), kBuilt);
  EXPECT_EQ(childNames(item), (std::vector<std::string>{"Serial"}));

  // As the top element there is no parent list to leave it out of, so the result code tells the
  // caller. The item already has its name by then, but neither text nor children.
  ASSERT_EQ(buildBelow(3, "<UserData Unit='V'>secret</UserData>"), kNotShown);
  EXPECT_EQ(item->name(), "UserData");
  EXPECT_TRUE(item->hasNoText());
  EXPECT_TRUE(item->getChildren().empty());
}

TEST_F(InfoTree, TheVisibleAttributeDecidesWhetherAChildIsBuilt) {
  // An attribute that is present but empty hides the child, unlike a missing one: the elements in
  // the other tests carry no Visible and are built.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"Yes", true}, {"yes", true}, {"true", true}, {"1", true}, {"false", false}, {"0", false}, {"", false},
  };
  for (const auto& [value, shown] : cases) {
    const std::string xml = std::string("<S><C Visible='") + value + "'/></S>";
    ASSERT_EQ(buildBelow(3, xml.c_str()), kBuilt);
    EXPECT_EQ(item->getChildren().size(), shown ? 1u : 0u) << "Visible='" << value << "'";
  }
}

TEST_F(InfoTree, ABoardDescriptionIsSplitAtCommas) {
  ASSERT_EQ(buildBelow(3, "<Info><BoardDescription>a, ,b ,c</BoardDescription><BoardDescription/></Info>"), kBuilt);
  // The empty description leaves no item.
  ASSERT_EQ(childNames(item), (std::vector<std::string>{"BoardDescription"}));
  // Four parts come from three commas: each is trimmed, and the blank one is kept as an empty
  // text, so positions do not shift.
  EXPECT_EQ(item->getChildren()[0]->getTexts(), (std::vector<std::string>{"a", "", "b", "c"}));
  // The same split applies when the description is the top element, and there its child elements
  // get no item.
  ASSERT_EQ(buildBelow(3, "<BoardDescription>a,,b<Hidden/></BoardDescription>"), kBuilt);
  EXPECT_EQ(item->getTexts(), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(item->getChildren().empty());
}

TEST_F(InfoTree, ASimulationTypeShowsItsDisplayName) {
  // The last two rows fall back to "Auto": an unknown key, and a known one in the wrong case,
  // since keys are compared case-sensitively.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"preinit", "Pre-initialized"},
      {"preinit+marker", "Pre-initialized with block-marker"},
      {"auto", "Auto"},
      {"xyz", "Auto"},
      {"Preinit", "Auto"},
  };
  for (const auto& [key, shown] : cases) {
    const std::string xml = std::string("<SimType>") + key + "</SimType>";
    ASSERT_EQ(buildBelow(3, xml.c_str()), kBuilt);
    EXPECT_EQ(item->getTexts(), (std::vector<std::string>{shown})) << key;
  }
  // An empty element must not reach the name lookup, which would turn the empty key into "Auto";
  // the item stays without text instead.
  ASSERT_EQ(buildBelow(3, "<SimType/>"), kBuilt);
  EXPECT_TRUE(item->hasNoText());
}

TEST(SimTypeNames, KeysAndDisplayNamesMapBothWays) {
  for (const char* key : {"auto", "preinit", "preinit+marker"}) EXPECT_EQ(simTypeKey(simTypeDisplayName(key)), key);
  EXPECT_EQ(simTypeDisplayName(""), "Auto");
  EXPECT_EQ(simTypeKey("Pre-initialized"), "preinit");
  // The reverse lookup takes display names only, so a key passed to it counts as unknown and gives
  // "auto".
  EXPECT_EQ(simTypeKey("preinit"), "auto");
  EXPECT_EQ(simTypeKey(""), "auto");
}

TEST_F(InfoTree, ABoardsSystemInfoBecomesItsLocationWithThePciValuesFolded) {
  // PCIInfo gets no item of its own: its values join the board's list, where BusNo and DevNo gain
  // the prefix PCI and PCIDeviceID keeps its name. EnclosureInfo below a board's section is
  // dropped with its content.
  ASSERT_EQ(buildBelow(3, R"(<SystemInfo><SlotNo>4</SlotNo>
      <PCIInfo><BusNo>3</BusNo><DevNo>0</DevNo><PCIDeviceID>0x4130</PCIDeviceID></PCIInfo>
      <EnclosureInfo><Name>rack</Name></EnclosureInfo></SystemInfo>)"),
            kBuilt);
  EXPECT_EQ(item->name(), "BoardLocation");
  EXPECT_EQ(childNames(item), (std::vector<std::string>{"SlotNo", "PCIBusNo", "PCIDevNo", "PCIDeviceID"}));
  EXPECT_EQ(item->getChildren()[1]->getTexts(), (std::vector<std::string>{"3"}));
}

TEST_F(InfoTree, SystemInfoIsNamedAfterWhatItDescribes) {
  // Each row holds the parent type, the document and the expected name. The same PCIInfo is named
  // below a board but not below an enclosure, and type 5 takes the InfoItem branch of buildBelow.
  const std::vector<std::tuple<std::int32_t, const char*, const char*>> cases = {
      {2, "<EnclosureInfo><SystemInfo><Slots>8</Slots></SystemInfo></EnclosureInfo>", "EnclosureInfo"},
      // The enclosure's own section keeps the caller's empty name.
      {2, "<EnclosureInfo><Slots>8</Slots></EnclosureInfo>", ""},
      {3, "<PCIInfo><BusNo>3</BusNo></PCIInfo>", "BoardLocation"},
      {2, "<PCIInfo><BusNo>3</BusNo></PCIInfo>", ""},
      {5, "<SystemInfo/>", "Exclude"},
  };
  for (const auto& [parentType, xml, name] : cases) {
    ASSERT_EQ(buildBelow(parentType, xml), kBuilt) << xml;
    EXPECT_EQ(item->name(), name) << xml;
  }
}

TEST_F(InfoTree, SectionsOnlyShownAtTheTopAreDroppedBelowIt) {
  // Only ConModel remains. Part goes as a whole, so its Serial does not turn up among the panel's
  // children either.
  ASSERT_EQ(buildBelow(3, R"(<ConPanel><ConModel>M</ConModel><FWRevision>1</FWRevision>
      <ConCal><Date>1</Date></ConCal><ConTest/><Part><SystemInfo/><Serial/></Part></ConPanel>)"),
            kBuilt);
  EXPECT_EQ(item->name(), "ConPanel");
  EXPECT_EQ(childNames(item), (std::vector<std::string>{"ConModel"}));

  // Outside a connector panel the firmware revision is shown; at the top a
  // calibration section is too.
  ASSERT_EQ(buildBelow(3, "<Base><FWRevision>1</FWRevision></Base>"), kBuilt);
  EXPECT_EQ(childNames(item), (std::vector<std::string>{"FWRevision"}));
  ASSERT_EQ(buildBelow(3, "<ConCal><Date>1</Date></ConCal>"), kBuilt);
  EXPECT_EQ(item->name(), "");
  EXPECT_EQ(childNames(item), (std::vector<std::string>{"Date"}));
}

TEST_F(InfoTree, NothingIsDoneWithoutAnItemOrAnElement) {
  auto board = std::make_shared<DeviceItem>();
  SystemTreeItemPtr fresh = createInfoItem(5, board, "");
  // A null element leaves the item untouched, so its name is still the empty one it was created
  // with.
  EXPECT_EQ(buildInfoTree(fresh, pugi::xml_node()), kMissing);
  EXPECT_EQ(fresh->name(), "");
  pugi::xml_document one;
  one.load_string("<A/>");
  EXPECT_EQ(buildInfoTree(nullptr, one.document_element()), kMissing);
}

// A hostile node's document, nested far deeper than any the library writes,
// is cut instead of overflowing the stack, and the cut is logged once.
TEST_F(InfoTree, ADeeplyNestedDocumentIsCutAtTheDepthLimit) {
  // Has to exist before the first build, as the test counts the warnings it collects. The count
  // runs on through both builds: one after the first, two after the second.
  exq_test::ExqLog log;
  constexpr int kDepth = 100000;
  std::string xml;
  for (int i = 0; i < kDepth; ++i) xml += "<E>";
  for (int i = 0; i < kDepth; ++i) xml += "</E>";
  ASSERT_EQ(buildBelow(3, xml.c_str()), kBuilt);
  // The item itself is level 1, and every E holds at most one E, so following the first child
  // visits the whole chain.
  int levels = 1;
  for (SystemTreeItemPtr at = item; !at->getChildren().empty(); at = at->getChildren()[0]) ++levels;
  EXPECT_EQ(levels, kMaxInfoTreeDepth);
  EXPECT_EQ(log.warnings().size(), 1u);

  // Folding recurses on the same item: it is cut as well.
  xml.clear();
  // Every nested SystemInfo folds into the one item, so depth does not show as nesting here. The
  // Slot elements mark it instead, one sibling for each level reached.
  for (int i = 0; i < kDepth; ++i) xml += "<SystemInfo><Slot/>";
  for (int i = 0; i < kDepth; ++i) xml += "</SystemInfo>";
  ASSERT_EQ(buildBelow(3, xml.c_str()), kBuilt);
  // One "Slot" per level above the cut; the deepest level's are cut too.
  EXPECT_EQ(item->getChildren().size(), static_cast<std::size_t>(kMaxInfoTreeDepth - 1));
  EXPECT_EQ(log.warnings().size(), 2u);
}

}  // namespace
}  // namespace exq
