#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "KorvaEnclosureMgr.h"
#include "enclosure_fixture.h"

namespace {

using namespace enclosure_test;

class EnclosureMgrTest : public EnclosureFixture {
 protected:
  void SetUp() override {
    EnclosureFixture::SetUp();
    createEnclosureMgr();
  }
  void TearDown() override {
    releaseEnclosureMgr();
    EnclosureFixture::TearDown();
  }
  // The bridge path of the start: bridges, then the PCI walk.
  KorvaEnclosureMgr& identify(bool merge = false) {
    KorvaEnclosureMgr& mgr = getEnclosureMgr();
    int bridges = 0;
    mgr.enumerateBridges(bridges);
    mgr.setEnclosureCount(static_cast<std::size_t>(bridges));
    mgr.setMergeToSingleEnclosure(merge);
    mgr.enumerateEnclosures();
    return mgr;
  }
  // An E110 bridge at (bus, 0) with boards behind it on bus+1 and bus+2.
  void enclosureAt(std::uint32_t bus, std::uint32_t dev, int n, std::uint32_t name) {
    const std::string bridge = bridgeId(0xE110, n);
    machine.device(filteredBridge(bridge, bus, dev))
        .board(boardId(0x0DE4, 2 * n), bus + 1, 0, bridge)
        .board(boardId(0x0DE4, 2 * n + 1), bus + 2, 0, bridge);
    storeImage(bridge, sampleIdentification(name, 100u + static_cast<unsigned>(n)), false);
  }
};

TEST_F(EnclosureMgrTest, BridgeWithTwoBoardsIsOneIdentifiedEnclosure) {
  enclosureAt(5, 0, 1, 0x01040810u);
  machine.write();
  KorvaEnclosureMgr& mgr = identify();
  ASSERT_EQ(mgr.getEnclosureCount(), 1u);
  const KorvaEnclosure& e = mgr.getEnclosure(0);
  EXPECT_EQ(e.EncName, 0x01040810u);
  EXPECT_EQ(e.EncFamily, 1);
  EXPECT_EQ(e.pciBuses, (std::set<std::uint32_t>{5, 6, 7}));
  EXPECT_EQ(e.busCount, 3);
  EXPECT_EQ(e.BusNumber, 5);
  EXPECT_EQ(e.DevNumber, 0);
  EXPECT_EQ(e.GetEncHandle(), 0);
  EXPECT_EQ(e.getPCIVendorId(), 0x12D8u);
  EXPECT_EQ(e.getPCIDeviceId(), 0xE110u);
  EXPECT_EQ(e.UserData, "C0FFEE");
  for (std::uint32_t bus : {5u, 6u, 7u}) EXPECT_EQ(mgr.findEnclosureOfPciLocation(bus), 0);
  EXPECT_EQ(mgr.findEnclosureOfPciLocation(8), -1);
}

TEST_F(EnclosureMgrTest, TwoEnclosuresInWalkOrderOrMergedIntoOne) {
  // Listed in reverse: the walk sorts by device number.
  enclosureAt(20, 4, 2, 0x01040820u);
  enclosureAt(10, 1, 1, 0x01040810u);
  machine.write();
  {
    KorvaEnclosureMgr& mgr = identify(false);
    ASSERT_EQ(mgr.getEnclosureCount(), 2u);
    EXPECT_EQ(mgr.getEnclosure(0).EncName, 0x01040810u);
    EXPECT_EQ(mgr.getEnclosure(1).EncName, 0x01040820u);
    EXPECT_EQ(mgr.findEnclosureOfPciLocation(22), 1);
  }
  releaseEnclosureMgr();
  createEnclosureMgr();
  KorvaEnclosureMgr& mgr = identify(true);
  ASSERT_EQ(mgr.getEnclosureCount(), 1u);
  EXPECT_EQ(mgr.getEnclosure(0).pciBuses, (std::set<std::uint32_t>{10, 11, 12, 20, 21, 22}));
  EXPECT_EQ(mgr.getEnclosure(0).busCount, 6);
}

// Merging asks for the first enclosure of the walk; a walk that found none
// has nothing to merge: no enclosure, and entry 0 stays unidentified.
TEST_F(EnclosureMgrTest, MergingAnEmptyWalkGivesNoEnclosure) {
  machine.write();
  KorvaEnclosureMgr& mgr = identify(true);
  EXPECT_EQ(mgr.getEnclosureCount(), 0u);
  EXPECT_EQ(mgr.getEnclosure(0).EncName, kEncNameNoEntry);
  EXPECT_TRUE(mgr.getEnclosure(0).pciBuses.empty());
  EXPECT_EQ(mgr.findEnclosureOfPciLocation(0), -1);
}

TEST_F(EnclosureMgrTest, BoardBehindAnUnknownBridgeStartsAnUnidentifiedEnclosure) {
  machine.bridge("PCI\\VEN_8086&DEV_1234\\3&1", 2, 3).board(boardId(0x0DE4, 1), 3, 0, "PCI\\VEN_8086&DEV_1234\\3&1");
  machine.write();
  KorvaEnclosureMgr& mgr = identify();
  ASSERT_EQ(mgr.getEnclosureCount(), 1u);
  const KorvaEnclosure& e = mgr.getEnclosure(0);
  EXPECT_EQ(e.EncName, kEncNameNoEntry);
  EXPECT_EQ(e.EncFamily, 0);
  EXPECT_EQ(e.DevNumber, 3);
  EXPECT_EQ(e.pciBuses, (std::set<std::uint32_t>{2, 3}));
}

TEST_F(EnclosureMgrTest, ControllerBoardsMakeOneControllerBasedEnclosure) {
  const std::string bridge = bridgeId(0xE110, 1);
  machine.device(filteredBridge(bridge, 1, 0))
      .board(boardId(0x0DE6, 1), 2, 0, bridge)
      .board(boardId(0x0DE6, 2), 3, 0, bridge);
  storeImage(bridge, sampleIdentification(0x01040810u, 1), false);
  machine.write();
  KorvaEnclosureMgr& mgr = identify();
  ASSERT_EQ(mgr.getEnclosureCount(), 1u);
  const KorvaEnclosure& e = mgr.getEnclosure(0);
  EXPECT_EQ(e.DisplayName, "VEMA3-UNKNOWN");
  EXPECT_EQ(e.EncName, kEncNameControllerBased);
  EXPECT_EQ(e.EncFamily, 2);
  EXPECT_EQ(e.UserSlotCnt, 8);
  EXPECT_EQ(e.Controller, 2);
  EXPECT_EQ(e.busCount, 0);
}

TEST_F(EnclosureMgrTest, TwoControllerBoardsWithoutABridge) {
  machine.bridge("PCI\\VEN_8086&DEV_1234\\3&1", 1, 2)
      .board(boardId(0x0DE6, 1), 2, 0, "PCI\\VEN_8086&DEV_1234\\3&1")
      .board(boardId(0x0DE6, 2), 3, 0, "PCI\\VEN_8086&DEV_1234\\3&1");
  machine.write();
  KorvaEnclosureMgr& mgr = identify();
  ASSERT_EQ(mgr.getEnclosureCount(), 1u);
  EXPECT_EQ(mgr.getEnclosure(0).DisplayName, "VEMA3-UNKNOWN");
  EXPECT_EQ(mgr.getEnclosure(0).Controller, 2);
}

TEST_F(EnclosureMgrTest, ASecondStartGivesTheSameEnclosures) {
  enclosureAt(10, 1, 1, 0x01040810u);
  enclosureAt(20, 4, 2, 0x01040820u);
  machine.write();
  auto snapshot = [] {
    std::vector<std::pair<std::uint32_t, std::set<std::uint32_t>>> out;
    KorvaEnclosureMgr& mgr = getEnclosureMgr();
    for (std::size_t i = 0; i < mgr.getEnclosureCount(); ++i)
      out.push_back({mgr.getEnclosure(i).EncName, mgr.getEnclosure(i).pciBuses});
    return out;
  };
  identify();
  const auto first = snapshot();
  ASSERT_EQ(first.size(), 2u);
  releaseEnclosureMgr();
  createEnclosureMgr();
  identify();
  EXPECT_EQ(snapshot(), first);
  EXPECT_EQ(bridgeListSize(), 2);
  EXPECT_EQ(bridges().openFiles(), 2u);
}

TEST_F(EnclosureMgrTest, IndicesBeyondTheListAndTheDemoEnclosure) {
  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  EXPECT_TRUE(mgr.isValidEnclosure(64));
  EXPECT_FALSE(mgr.isValidEnclosure(0));
  mgr.getEnclosure(65).EncName = 7;
  EXPECT_EQ(&mgr.getEnclosure(65), &mgr.getEnclosure(1000));
  for (std::size_t i = 0; i < kEnclosureEntries; ++i) {
    EXPECT_EQ(mgr.getEnclosure(i).EncName, kEncNameNoEntry);
    EXPECT_EQ(mgr.getEnclosure(i).EncType, -1);
  }
  mgr.getEnclosure(65).EncName = 0;
}

TEST_F(EnclosureMgrTest, DescriptionDocumentSetsSyncAndSlots) {
  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  mgr.setEnclosureCount(1);
  auto doc = std::make_shared<pugi::xml_document>();
  doc->load_string("<E><EnclosureInfo><Sync>irig</Sync><SlotNoOffset>x</SlotNoOffset></EnclosureInfo></E>");
  ASSERT_EQ(mgr.applyEnclosureInfoXML(0, doc), 0);
  EXPECT_EQ(mgr.getEnclosure(0).Sync, 3);
  EXPECT_EQ(mgr.getEnclosure(0).SlotNoOffset, 1);
  EXPECT_EQ(mgr.getEnclosure(0).StarHubSlot, 2);
  EXPECT_EQ(mgr.getStarHubSlotIndex(0), 1);
  auto other = std::make_shared<pugi::xml_document>();
  other->load_string("<E><EnclosureInfo><StarHubSlot>5</StarHubSlot></EnclosureInfo></E>");
  ASSERT_EQ(mgr.applyEnclosureInfoXML(0, other), 0);
  EXPECT_EQ(mgr.getEnclosure(0).SlotNoOffset, 1);
  EXPECT_EQ(mgr.getEnclosure(0).StarHubSlot, 5);
  EXPECT_EQ(mgr.applyEnclosureInfoXML(1, other), -1);
  EXPECT_EQ(mgr.applyEnclosureInfoXML(0, nullptr), -1);
}

TEST_F(EnclosureMgrTest, StoredImagesOfBothSizesLoadIntoTheFirstEntry) {
  struct Case {
    std::uint32_t size, offset;
  } cases[] = {{256, 0}, {152, 104}};
  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  for (const Case& c : cases) {
    EncIdentData r = sampleIdentification(0x01040830u, 9);
    r.MaxNettoSize = c.size;
    ImageWords image{};
    ASSERT_EQ(encodeIdentificationImage(&r, &image), 0);
    ASSERT_TRUE(mgr.loadIdentificationImage(image.data(), c.size / 2));
    EXPECT_EQ(mgr.getEnclosure(0).MaxNettoSize, c.size);
    EXPECT_EQ(mgr.getEnclosure(0).PhysByteOffset, c.offset);
    EXPECT_EQ(mgr.getEnclosure(0).EncName, 0x01040830u);
    EXPECT_EQ(mgr.getEnclosure(0).EncFamily, 0);
  }
  ImageWords garbage{};
  garbage.fill(0x5A5A);
  EXPECT_FALSE(mgr.loadIdentificationImage(garbage.data(), garbage.size()));
  EXPECT_EQ(mgr.getEnclosure(0).EncName, 0x01040830u);
  mgr.setNoIdentificationEnclosure();
  EXPECT_EQ(mgr.getEnclosure(0).EncName, kEncNameNoSource);
  EXPECT_EQ(mgr.getEnclosure(0).MaxNettoSize, 256u);
}

TEST_F(EnclosureMgrTest, EncIdentDataElementReadsBack) {
  EncIdentData r = sampleIdentification(0x01040810u, 0xABCDEF);
  r.Name = "Chassis";
  r.BusNumber = 3;
  r.DevNumber = 1;
  pugi::xml_document doc;
  buildEncIdentData(doc, r);
  KorvaEnclosure e;
  korva_enc::applyEncIdentDataXML(e, doc.document_element());
  EXPECT_EQ(e.DisplayName, "Chassis");
  EXPECT_EQ(e.EncName, 0x01040810u);
  EXPECT_EQ(e.SerialNumber, 0xABCDEFu);
  EXPECT_EQ(e.BusNumber, 3);
  EXPECT_EQ(e.MaxNettoSize, 256u);
  ASSERT_EQ(e.options.size(), 1u);
  EXPECT_EQ(e.options[0], (EncOption{kEncOptionSync, 0, {2}}));
}

TEST_F(EnclosureMgrTest, OptionVocabularyLookups) {
  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  mgr.setOptionVocabulary({{0, 0, {{1, "Sync", 2, {{1, "None"}, {3, "Irig"}}}, {3, "Supply", 0, {}}}}});
  mgr.getEnclosure(0).EncType = 0;
  mgr.getEnclosure(0).EncVersion = 0;
  EXPECT_EQ(mgr.getOptionCodeByName(0, "sync"), 1);
  EXPECT_EQ(mgr.getOptionCodeByName(0, "Fan"), 6);
  EXPECT_EQ(mgr.getOptionCodeByName(1, "Sync"), 6);
  EXPECT_EQ(mgr.getOptionValueCodeByName(0, 0, 1, "IRIG"), 3);
  EXPECT_EQ(mgr.getOptionValueCodeByName(0, 0, 3, "x"), 0);
  EXPECT_EQ(mgr.getOptionValueName(0, 1, 3), "Irig");
  EXPECT_EQ(mgr.getOptionValueName(0, 1, 9), "Unknown");
  EXPECT_EQ(mgr.getOptionName(0, 3), "Supply");
  KorvaEnclosure& e = mgr.getEnclosure(0);
  e.options = {{3, 0, {5}}};
  e.addVocabularyOptions(*mgr.findOptionTable(0));
  ASSERT_EQ(e.options.size(), 2u);
  EXPECT_EQ(e.options[1], (EncOption{1, 2, {}}));
}

}  // namespace
