// The demo system editor on the assembled device library: the model starts
// in forced simulation on a rack of eight user slots holding two 4130 LV
// boards of the installed listing in its top two slots (8 and 9), and every
// enclosure and board the tests add is described by the library's
// "virtualenclosure" and "virtualboard" answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <set>

#include "exq/korva_cfg_handler.h"
#include "exq/korva_node_util_wrapper.h"
#include "exq/listing_readers.h"
#include "exq/system_model.h"
#include "node_test_support.h"
#include "scratch_folder.h"
#include "xpugi/serialize.h"

namespace exq {
namespace {
namespace fs = std::filesystem;

std::string joined(const std::vector<std::string>& texts) {
  std::string line;
  for (std::size_t i = 0; i < texts.size(); ++i) line += (i ? " | " : "") + texts[i];
  return line;
}

void dumpTree(const SystemTreeItem& item, int depth, std::string& out) {
  out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + std::to_string(item.getType()) + " " + item.name() +
         " [" + joined(item.getTexts()) + "]";
  if (const auto* slot = dynamic_cast<const SlotItem*>(&item)) out += " slot " + std::to_string(slot->getSlot());
  if (item.getFlag()) out += " hidden";
  out += "\n";
  for (const SystemTreeItemPtr& child : item.getChildren()) dumpTree(*child, depth + 1, out);
}

class DemoSystemHostTest : public korvanet_test::DeviceLibraryTest {
 protected:
  void SetUp() override {
    DeviceLibraryTest::SetUp();
    std::string boards;
    for (int i = 0; i < 2; ++i) {
      const std::string id = "ID" + std::to_string(i);
      boards += "<" + id + ">" + korvanet_test::kBoardKeys[i] + "<EncNumber>0</EncNumber><SlotNumber>" +
                std::to_string(i + 8) + "</SlotNumber></" + id + ">";
    }
    std::ofstream(fs::path(korvanet_test::privateLibraryFolder()) / "vmpxi_api_config.xml", std::ios::binary)
        << "<vmpxi_api_config><Configuration><Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode>"
           "<SimulatedEnclosures><ID0><KEY EncName='01000080'/></ID0></SimulatedEnclosures><SimulatedBoards>"
        << boards << "</SimulatedBoards></Simulation></Configuration></vmpxi_api_config>\n";
    ASSERT_NO_FATAL_FAILURE(startModel());
  }
  // A model started on the simulated boards without their emulated bus and
  // settle times: these tests check the demo tree, not the boards' pace.
  void startModel() {
    model = std::make_unique<SystemModel>(false);
    model->setEmulatedTimes(false);
    ASSERT_EQ(model->initLocalSystem(true), 0);
  }
  void TearDown() override {
    model.reset();
    DeviceLibraryTest::TearDown();
  }

  std::string demoTree() const {
    std::string out;
    dumpTree(*model->getDemoRootItem(), 0, out);
    return out;
  }

  // The picker of that name among the models of a demo item type, copied:
  // the model's pickers go with the next listing.
  template <typename Picker>
  Picker picker(std::int32_t kind, const std::string& name) {
    EXPECT_EQ(model->getModelListing(kind), 0);
    const ModelPickerList& pickers = model->getPickerEntries();
    for (std::int64_t i = 0; i < pickers.size(); ++i)
      if (pickers.at(i)->name() == name) return *dynamic_cast<const Picker*>(pickers.at(i));
    ADD_FAILURE() << "no picker " << name;
    return Picker(name, nullptr);
  }
  EnclosureListItem rack() { return picker<EnclosureListItem>(item_type::kEnclosure, "KORVA-Rack-8"); }
  // A board model's description text, taking `width` slots.
  std::string board(const std::string& name, int width = 1) {
    const BoardListItem item = picker<BoardListItem>(item_type::kSlot, name);
    std::string text = item.description() ? xpugi::toString(item.description()->document_element(), false) : "";
    if (width > 1) text.insert(text.rfind("</KEY>"), "<NumSlots>" + std::to_string(width) + "</NumSlots>");
    return text;
  }
  // The rack the library started with: the demo root's first child.
  std::shared_ptr<EnclosureItem> startRack() const {
    return std::dynamic_pointer_cast<EnclosureItem>(model->getDemoRootItem()->getChildren().at(0));
  }
  SystemTreeItemPtr add(const std::shared_ptr<EnclosureItem>& enclosure, std::int32_t slot,
                        const std::string& description) {
    SystemTreeItemPtr made;
    model->addSimulatedBoard(made, enclosure->findSlot(slot), "", description);
    return made;
  }
  // (type, first text) of the enclosure's slots from..to.
  static std::vector<std::pair<std::int32_t, std::string>> slots(const EnclosureItem& enclosure, std::int32_t from,
                                                                 std::int32_t to) {
    std::vector<std::pair<std::int32_t, std::string>> found;
    for (std::int32_t slot = from; slot <= to; ++slot) {
      const auto item = enclosure.findSlot(slot);
      found.emplace_back(item ? item->getType() : -1, item ? item->getFirstText() : "(none)");
    }
    return found;
  }
  std::int32_t demoCount() const { return model->getBoardCount(BRANCH_SIMULATION); }

  std::unique_ptr<SystemModel> model;
};

const char* const kLv = "KORVA-4130-LV";
using Slots = std::vector<std::pair<std::int32_t, std::string>>;

TEST_F(DemoSystemHostTest, PickersOfferTheListingsModels) {
  // Every visible board model of the library's listing, once per display name.
  std::string text;
  ASSERT_EQ(model->getCurrentLayer()->getBoardKey2Name(text), 0);
  pugi::xml_document listing;
  ASSERT_TRUE(listing.load_string(text.c_str()));
  std::set<std::string> visible;
  for (const pugi::xml_node& key : listing.document_element().children("KEY")) {
    const std::string shown = key.attribute("Visible").value();
    if (shown != "0" && shown != "false") visible.insert(key.child("DisplayName").text().get());
  }
  ASSERT_EQ(model->getModelListing(item_type::kBoard), 0);
  std::set<std::string> offered;
  for (std::int64_t i = 0; i < model->getPickerEntries().size(); ++i)
    offered.insert(model->getPickerEntries().at(i)->name());
  EXPECT_EQ(offered, visible);
  EXPECT_EQ(offered.count(kLv), 1u);
  ASSERT_FALSE(model->getFilterNames().empty());
  EXPECT_EQ(model->getFilterNames().front(), "All");

  const EnclosureListItem enclosure = rack();
  EXPECT_EQ(enclosure.slotCount, 8);
  EXPECT_EQ(enclosure.slotOffset, 0);
  // The enclosure pickers' filters: "All", then each slot count of the
  // listing once, in the listing's order.
  std::string enclosureText;
  ASSERT_EQ(model->getCurrentLayer()->getEnclosureKey2Name(enclosureText), 0);
  pugi::xml_document enclosureListing;
  ASSERT_TRUE(enclosureListing.load_string(enclosureText.c_str()));
  std::vector<std::string> slotCounts = {"All"};
  for (const pugi::xml_node& key : enclosureListing.document_element().children("KEY")) {
    const std::string count = key.child("UserSlotCnt").text().get();
    if (std::find(slotCounts.begin(), slotCounts.end(), count) == slotCounts.end()) slotCounts.push_back(count);
  }
  ASSERT_GT(slotCounts.size(), 2u);
  EXPECT_EQ(model->getFilterNames(), slotCounts);

  EXPECT_EQ(model->getModelListing(5), 0);
  EXPECT_EQ(model->getPickerEntries().size(), 0);
}

TEST_F(DemoSystemHostTest, AnEnclosureTakesTheLowestFreeIdAndKeepsItWhenReplaced) {
  const SystemTreeItemPtr root = model->getDemoRootItem();
  SystemTreeItemPtr first, second;
  model->addSimulatedEnclosure(first, root, rack());
  model->addSimulatedEnclosure(second, root, rack());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const auto firstRack = std::static_pointer_cast<EnclosureItem>(first);
  EXPECT_EQ(firstRack->getEncId(), 1);
  EXPECT_EQ(std::static_pointer_cast<EnclosureItem>(second)->getEncId(), 2);
  // Described from the library's answer: its name, and user slots 2 to 9.
  EXPECT_EQ(first->getTexts(), std::vector<std::string>{"KORVA-Rack-8"});
  EXPECT_EQ(firstRack->getSlotCount(), 8);
  EXPECT_NE(first->findChild("UserSlotCnt"), nullptr);
  for (std::int32_t slot = 0; slot < 32; ++slot) {
    ASSERT_NE(firstRack->findSlot(slot), nullptr) << slot;
    EXPECT_EQ(firstRack->findSlot(slot)->getFlag(), slot < 2 || slot > 9) << slot;
  }

  const std::size_t position = static_cast<std::size_t>(
      std::find(root->getChildren().begin(), root->getChildren().end(), first) - root->getChildren().begin());
  const SystemTreeItemPtr replaced = model->replaceSimulatedEnclosure(first, rack());
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(std::static_pointer_cast<EnclosureItem>(replaced)->getEncId(), 1);
  EXPECT_EQ(root->getChildren().at(position), replaced);
  EXPECT_EQ(first->getParent(), nullptr);

  // A gap left by a removal is filled first.
  ASSERT_EQ(model->removeSimulatedEnclosure(root, replaced), 0);
  SystemTreeItemPtr third;
  model->addSimulatedEnclosure(third, root, rack());
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(std::static_pointer_cast<EnclosureItem>(third)->getEncId(), 1);
}

TEST_F(DemoSystemHostTest, ABoardInAnEmptySlotIsDescribedByTheLibrary) {
  const auto enclosure = startRack();
  const std::int32_t before = demoCount();
  const SystemTreeItemPtr made = add(enclosure, 4, board(kLv));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getType(), item_type::kBoard);
  EXPECT_EQ(made->getFirstText(), kLv);
  EXPECT_EQ(enclosure->findSlot(4), made);
  const auto device = std::static_pointer_cast<DeviceItem>(made);
  ASSERT_NE(device->getPropertyDocument(), nullptr);
  // The 4130 LV's eight AI channels, as the virtual board's answer holds them.
  EXPECT_NE(xpugi::documentToString(*device->getPropertyDocument(), false).find("<ChnCnt><AI>8</AI>"),
            std::string::npos);
  EXPECT_NE(made->findChild("ChannelProperties"), nullptr);
  EXPECT_EQ(demoCount(), before + 1);
}

TEST_F(DemoSystemHostTest, AWideBoardNeedsEmptyVisibleSlotsToItsRight) {
  const auto enclosure = startRack();
  ASSERT_NE(add(enclosure, 4, board(kLv)), nullptr);
  const std::string tree = demoTree();
  const std::int32_t count = demoCount();
  const struct {
    std::int32_t slot;
    int width;
    const char* why;
  } refused[] = {
      {3, 2, "a board on its right"},
      {2, 3, "a board two slots to its right"},
      {9, 2, "the last user slot: a hidden slot on its right"},
      {1, 1, "a hidden slot"},
      {31, 2, "no slot on its right"},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(add(enclosure, r.slot, board(kLv, r.width)), nullptr) << r.why;
    EXPECT_EQ(demoTree(), tree) << r.why;
    EXPECT_EQ(demoCount(), count) << r.why;
  }
}

TEST_F(DemoSystemHostTest, AWideBoardCoversItsSlotsUntilReplacedOrRemoved) {
  const auto enclosure = startRack();
  const std::int32_t before = demoCount();
  const SystemTreeItemPtr wide = add(enclosure, 5, board(kLv, 3));
  ASSERT_NE(wide, nullptr);
  // Slot 8 holds a board of the start.
  EXPECT_EQ(slots(*enclosure, 4, 8), (Slots{{4, ""}, {3, kLv}, {12, kLv}, {12, kLv}, {3, kLv}}));
  // A covered slot takes no board of its own, nor does a wide one reach it.
  EXPECT_EQ(add(enclosure, 7, board(kLv)), nullptr);
  EXPECT_EQ(add(enclosure, 4, board(kLv, 2)), nullptr);

  // The board replaced by a one-slot board: both covered slots are free; the
  // channel modules stay and the count does not change.
  std::static_pointer_cast<DeviceItem>(wide)->setChannelModules("<ChannelModules><AI0>M</AI0></ChannelModules>");
  const SystemTreeItemPtr narrow = add(enclosure, 5, board(kLv));
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(slots(*enclosure, 5, 7), (Slots{{3, kLv}, {4, ""}, {4, ""}}));
  EXPECT_EQ(std::static_pointer_cast<DeviceItem>(narrow)->getChannelModules(),
            "<ChannelModules><AI0>M</AI0></ChannelModules>");
  EXPECT_EQ(demoCount(), before + 1);

  // Widened again in place, then removed: the slots it covered are free.
  ASSERT_NE(add(enclosure, 5, board(kLv, 2)), nullptr);
  EXPECT_EQ(slots(*enclosure, 5, 7), (Slots{{3, kLv}, {12, kLv}, {4, ""}}));
  const SystemTreeItemPtr slot = model->removeSimulatedBoard(enclosure->findSlot(5));
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(std::static_pointer_cast<SlotItem>(slot)->getSlot(), 5);
  EXPECT_EQ(slots(*enclosure, 5, 7), (Slots{{4, ""}, {4, ""}, {4, ""}}));
  EXPECT_EQ(demoCount(), before);
}

TEST_F(DemoSystemHostTest, AnEnclosuresDefaultBoardsComeWithIt) {
  EnclosureListItem withBoards = rack();
  withBoards = EnclosureListItem(
      "Rack with boards",
      parseXmlDocument("<KEY EncName='01000080'><Name>KORVA-Rack-8</Name><UserSlotCnt>8</UserSlotCnt>"
                       "<SimSetup><Board Slot='3' ConnectorBlock='CB1'>KORVA-4312-dLV</Board>"
                       "<Board Slot='6'>KORVA-4130-LV</Board><Board Slot='7'>No such board</Board>"
                       "<Board>KORVA-4130-LV</Board><Board Slot='40'>KORVA-4130-LV</Board></SimSetup></KEY>"));
  withBoards.slotCount = 8;
  const std::int32_t before = demoCount();
  SystemTreeItemPtr made;
  model->addSimulatedEnclosure(made, model->getDemoRootItem(), withBoards);
  ASSERT_NE(made, nullptr);
  const auto enclosure = std::static_pointer_cast<EnclosureItem>(made);
  EXPECT_EQ(slots(*enclosure, 2, 7), (Slots{{4, ""}, {3, "KORVA-4312-dLV"}, {4, ""}, {4, ""}, {3, kLv}, {4, ""}}));
  EXPECT_EQ(countBoardItems(enclosure), 2);
  EXPECT_EQ(demoCount(), before + 2);
  const auto dlv = std::static_pointer_cast<DeviceItem>(enclosure->findSlot(3));
  EXPECT_EQ(dlv->getConnectors(), std::vector<std::string>{"CB1"});
  const SystemTreeItemPtr info = dlv->findChild("SimulationInfo");
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->findChild("ConnectorBlock"), nullptr);
  EXPECT_EQ(info->findChild("ConnectorBlock")->getTexts(), std::vector<std::string>{"CB1"});
  EXPECT_TRUE(std::static_pointer_cast<DeviceItem>(enclosure->findSlot(6))->getConnectors().empty());
}

TEST_F(DemoSystemHostTest, RemovingAnEnclosureCountsItsBoardsOnly) {
  const auto enclosure = startRack();
  ASSERT_NE(add(enclosure, 2, board(kLv, 2)), nullptr);
  ASSERT_NE(add(enclosure, 5, board(kLv)), nullptr);
  enclosure->appendChild(std::make_shared<ControllerItem>());
  // The two added and the two of the start.
  EXPECT_EQ(countBoardItems(enclosure), 4);
  const std::int32_t before = demoCount();
  const SystemTreeItemPtr root = model->getDemoRootItem();
  // An enclosure that is no child of the root changes nothing.
  auto elsewhere = std::make_shared<EnclosureItem>();
  elsewhere->appendChild(std::make_shared<DeviceItem>());
  EXPECT_EQ(model->removeSimulatedEnclosure(root, elsewhere), 0);
  EXPECT_EQ(demoCount(), before);
  EXPECT_EQ(model->removeSimulatedEnclosure(root, enclosure), 0);
  EXPECT_EQ(demoCount(), before - 4);
  EXPECT_EQ(enclosure->getParent(), nullptr);
  EXPECT_EQ(model->removeSimulatedEnclosure(root, nullptr), 0);
  EXPECT_TRUE(root->getChildren().empty());
  EXPECT_EQ(demoCount(), 0);
  // The count never goes below 0, whatever is removed after.
  EXPECT_EQ(model->removeSimulatedEnclosure(root, nullptr), 0);
  auto orphanRack = std::make_shared<EnclosureItem>();
  root->appendChild(orphanRack);
  auto loose = std::make_shared<DeviceItem>();
  orphanRack->appendChild(loose);
  ASSERT_NE(model->removeSimulatedBoard(loose), nullptr);
  EXPECT_EQ(demoCount(), 0);
}

TEST_F(DemoSystemHostTest, TheLocalSystemImportedHoldsItsBoards) {
  // The local tree as the user's hardware gives it: a rack with two boards.
  const auto local = std::static_pointer_cast<RootItem>(model->getRootItem(BRANCH_SYSTEM));
  local->reset();
  EXPECT_EQ(model->importLocalSystem(), model_result::kNothingToImport);
  EXPECT_EQ(model->getDemoRootItem()->getChildren().size(), 1u) << "an empty local tree changes nothing";
  EXPECT_EQ(countBoardItems(startRack()), 2) << "an empty local tree changes nothing";
  auto enclosure = std::make_shared<EnclosureItem>();
  enclosure->setDescription(parseXmlDocument("<KEY EncName='01000080'/>"));
  enclosure->setModelCode(0x01000080);
  enclosure->setSlotCount(8);
  local->appendChild(enclosure);
  for (const std::int32_t slot : {2, 9}) {
    auto device = std::make_shared<DeviceItem>();
    device->setSlot(slot);
    device->setBoardDocument(parseXmlDocument(korvanet_test::kBoardKeys[slot == 2 ? 0 : 1]));
    enclosure->appendChild(device);
  }
  model->resetDemoBoardCount();
  EXPECT_EQ(model->importLocalSystem(), 0);
  const SystemTreeItemPtr root = model->getDemoRootItem();
  ASSERT_EQ(root->getChildren().size(), 1u) << demoTree();
  const auto demo = std::dynamic_pointer_cast<EnclosureItem>(root->getChildren().front());
  ASSERT_NE(demo, nullptr);
  EXPECT_EQ(demo->getFirstText(), "KORVA-Rack-8");
  // Both made in the library, the one in the top slot too.
  EXPECT_EQ(slots(*demo, 2, 9),
            (Slots{{3, kLv}, {4, ""}, {4, ""}, {4, ""}, {4, ""}, {4, ""}, {4, ""}, {3, "KORVA-4130-LV-L1B"}}))
      << demoTree();
  for (const std::int32_t slot : {2, 9})
    EXPECT_NE(std::static_pointer_cast<DeviceItem>(demo->findSlot(slot))->getPropertyDocument(), nullptr) << slot;
  EXPECT_EQ(demoCount(), 2);
}

// What a demo tree shows of its enclosures: their texts and every slot.
std::vector<std::string> enclosureLines(const SystemTreeItemPtr& root) {
  std::vector<std::string> lines;
  for (const SystemTreeItemPtr& child : root->getChildren()) {
    if (child->getType() != item_type::kEnclosure) continue;
    lines.push_back("enclosure " + child->getFirstText());
    for (const SystemTreeItemPtr& slot : child->getChildren())
      if (const auto* item = dynamic_cast<const SlotItem*>(slot.get()))
        lines.push_back(std::to_string(item->getSlot()) + " " + std::to_string(item->getType()) + " " +
                        item->getFirstText() + (item->getFlag() ? " hidden" : ""));
  }
  return lines;
}

std::string fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A demo file that cannot be used, wholly or in part, changes nothing: the
// demo tree, its count, the configuration document and what a save writes
// stay as the start made them, and the demo system stays usable.
TEST_F(DemoSystemHostTest, AnUnusableDemoFileLeavesTheDemoSystem) {
  exq_test::ScratchFolder folder;
  std::ofstream(folder.path() / "not-xml.xml") << "<Simulation>";
  std::ofstream(folder.path() / "other.xml") << "<Other/>";
  // One board of two in a slot the rack does not have.
  std::ofstream(folder.path() / "no-place.xml")
      << "<Simulation><SimulationMode>SIMMODE_OFF</SimulationMode><SimulatedEnclosures><ID0><KEY "
         "EncName='01000080'/></ID0></SimulatedEnclosures><SimulatedBoards><ID0>"
      << korvanet_test::kBoardKeys[0] << "<EncNumber>0</EncNumber><SlotNumber>3</SlotNumber></ID0><ID1>"
      << korvanet_test::kBoardKeys[1] << "<EncNumber>0</EncNumber><SlotNumber>40</SlotNumber></ID1>"
      << "</SimulatedBoards></Simulation>";
  const std::vector<std::string> tree = enclosureLines(model->getDemoRootItem());
  const std::int32_t count = demoCount();
  ASSERT_EQ(count, 2);
  const fs::path before = folder.path() / "before.xml";
  ASSERT_EQ(model->saveDemoConfiguration(before.string()), 0);
  const std::string configuration = xpugi::documentToString(model->getConfigurationHandler()->document(), false);
  for (const char* name : {"missing.xml", "not-xml.xml", "other.xml", "no-place.xml"}) {
    EXPECT_EQ(model->loadDemoConfiguration((folder.path() / name).string()), model_result::kLoadFailed) << name;
    EXPECT_EQ(enclosureLines(model->getDemoRootItem()), tree) << name;
    EXPECT_EQ(demoCount(), count) << name;
    EXPECT_EQ(xpugi::documentToString(model->getConfigurationHandler()->document(), false), configuration) << name;
    const fs::path saved = folder.path() / (std::string("saved-") + name);
    ASSERT_EQ(model->saveDemoConfiguration(saved.string()), 0) << name;
    EXPECT_EQ(fileText(saved), fileText(before)) << name;
  }
  EXPECT_NE(add(startRack(), 4, board(kLv)), nullptr);
  EXPECT_EQ(demoCount(), count + 1);
}

TEST_F(DemoSystemHostTest, ASavedDemoSystemLoadsBackIntoTheSameTree) {
  SystemTreeItemPtr added;
  model->addSimulatedEnclosure(added, model->getDemoRootItem(), rack());
  const auto enclosure = std::static_pointer_cast<EnclosureItem>(added);
  ASSERT_NE(add(startRack(), 3, board(kLv)), nullptr);
  ASSERT_NE(add(enclosure, 2, board("KORVA-4312-dLV")), nullptr);
  ASSERT_NE(add(enclosure, 9, board("KORVA-4130-LV-L1B")), nullptr);
  exq_test::ScratchFolder folder;
  const std::string file = (folder.path() / "demo.xml").string();
  ASSERT_EQ(model->saveDemoConfiguration(file), 0);
  const std::vector<std::string> saved = enclosureLines(model->getDemoRootItem());

  model.reset();
  ASSERT_NO_FATAL_FAILURE(startModel());
  ASSERT_EQ(model->loadDemoConfiguration(file), 0);
  EXPECT_EQ(enclosureLines(model->getDemoRootItem()), saved);
  // The start's two, the one added to its rack and the two of the new rack.
  EXPECT_EQ(demoCount(), 5);
  // Each board described by the library again, the top slot's too.
  const auto loaded = std::static_pointer_cast<EnclosureItem>(model->getDemoRootItem()->getChildren().at(1));
  for (const std::int32_t slot : {2, 9})
    EXPECT_NE(std::static_pointer_cast<DeviceItem>(loaded->findSlot(slot))->getPropertyDocument(), nullptr) << slot;
}
}  // namespace
}  // namespace exq
