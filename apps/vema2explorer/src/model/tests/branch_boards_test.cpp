// The orphans of a branch (boards its enclosures have no slot for) in the
// simulated system section: written in the enclosure and slot they name,
// with their simulation values and channel modules, built back as orphans
// and written again the same; a board that names no enclosure makes the
// store fail with its name.
#include "exq/branch_boards.h"

#include <gtest/gtest.h>

#include <sstream>

#include "exq/korva_cfg_handler.h"
#include "exq/listing_readers.h"
#include "scratch_folder.h"
#include "xpugi/serialize.h"
#include "xpugi/text.h"

namespace exq {
namespace {

pugi::xml_node boardsOf(KorvaCfgHandler& handler) {
  return handler.document()
      .child("vmpxi_api_config")
      .child("Configuration")
      .child("Simulation")
      .child("SimulatedBoards");
}

std::shared_ptr<EnclosureItem> addEnclosure(const std::shared_ptr<RootItem>& root, std::int32_t slots) {
  auto enclosure = std::make_shared<EnclosureItem>();
  enclosure->setModelCode(kUnlistedEnclosureModel);
  enclosure->setDescription(parseXmlDocument("<KEY EncName='01FFFFF0'><Name>Default</Name></KEY>"));
  enclosure->setSlotCount(slots);
  root->appendChild(enclosure);
  return enclosure;
}

// An orphan as the start builds one: below the root, its place in its
// properties, a simulated type and a channel module among its items.
std::shared_ptr<DeviceItem> addOrphan(const std::shared_ptr<RootItem>& root, std::int32_t enclosure,
                                      std::int32_t slot) {
  const std::shared_ptr<DeviceItem> board = makeOrphanBoard(enclosure, slot);
  board->setBoardDocument(
      parseXmlDocument("<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' ConVersion='0' "
                       "FeatureSet='00000000'><FamilyName>VM4130</FamilyName><Type>LV</Type></KEY>"));
  board->addText("VM4130-LV");
  createInfoItemWithTexts(5, createInfoItem(5, board, "SimulationInfo"), "SimType", {"Pre-initialized"});
  createInfoItemWithTexts(5, createInfoItem(5, createInfoItem(5, board, "ChannelProperties"), "AI0"), "ChannelModule",
                          {"MOD-7"});
  root->appendChild(board);
  return board;
}

TEST(BranchBoards, OrphansAreWrittenWhereTheyAreAndBuiltBackAsOrphans) {
  exq_test::ScratchFolder folder;
  KorvaCfgHandler handler;
  ASSERT_TRUE(handler.loadConfiguration(folder.file("missing.xml")));
  auto root = std::make_shared<RootItem>();
  addEnclosure(root, 0);
  addOrphan(root, 0, 5);
  const auto expectTheEntry = [&] {
    const std::string text = xpugi::toString(boardsOf(handler), false);
    const pugi::xml_node entry = boardsOf(handler).child("ID0");
    EXPECT_EQ(xpugi::getChildText(entry.child("EncNumber")), "0") << text;
    EXPECT_EQ(xpugi::getChildText(entry.child("SlotNumber")), "5") << text;
    EXPECT_EQ(xpugi::getChildText(entry.child("SimType")), "preinit") << text;
    EXPECT_EQ(xpugi::getChildText(entry.child("ChannelModules").child("AI0")), "MOD-7") << text;
    EXPECT_FALSE(boardsOf(handler).child("ID1")) << text;
    EXPECT_EQ(handler.keptUnlisted(), std::vector<std::string>{"VM4130-LV in slot 5 of enclosure 0"});
  };
  ASSERT_TRUE(handler.storeSimulatedSystem(root));
  expectTheEntry();

  // Built back into a branch of its own, and written from it again.
  auto built = std::make_shared<RootItem>();
  ASSERT_TRUE(handler.buildSimulatedEnclosures(built, nullptr));
  ASSERT_TRUE(handler.buildSimulatedBoards(built));
  const std::vector<BranchBoard> boards = branchBoards(*built);
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_FALSE(boards[0].placed);
  EXPECT_EQ(boards[0].board->getParent(), built.get());
  EXPECT_EQ(boards[0].enclosure, 0);
  EXPECT_EQ(boards[0].slot, 5);
  ASSERT_TRUE(handler.storeSimulatedSystem(built));
  expectTheEntry();
}

TEST(BranchBoards, ABoardThatNamesNoEnclosureFailsTheStoreByName) {
  exq_test::ScratchFolder folder;
  KorvaCfgHandler handler;
  ASSERT_TRUE(handler.loadConfiguration(folder.file("missing.xml")));
  auto root = std::make_shared<RootItem>();
  addEnclosure(root, 0);
  addOrphan(root, 0, 2);
  addOrphan(root, -1, 7)->setTexts({"VM4130-LV-X"});
  std::ostringstream before;
  handler.document().save(before);
  EXPECT_FALSE(handler.storeSimulatedSystem(root));
  // A refused store changes nothing of the configuration.
  std::ostringstream after;
  handler.document().save(after);
  EXPECT_EQ(after.str(), before.str());
  EXPECT_NE(handler.problem().find("VM4130-LV-X in slot 7"), std::string::npos) << handler.problem();
  EXPECT_EQ(handler.problem().find("in slot 2"), std::string::npos) << handler.problem();
}

}  // namespace
}  // namespace exq
