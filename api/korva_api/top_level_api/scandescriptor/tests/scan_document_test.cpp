// The scan descriptor document: the envelope, the Channel elements of the
// three versions and which entries reach it.
#include <pugixml.hpp>

#include "KorvaBoardMgr.h"
#include "KorvaEnclosureMgr.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "scan_fixture.h"

namespace {

ScanDescriptorData withSubs(std::string name, std::int32_t size) {
  ScanDescriptorData e(name, 1, 0, 64, size);
  e.addSubEntry(ScanDescriptorData(name, 2, 0, 96, 28));
  e.addSubEntry(ScanDescriptorData(name, 7, 0, 124, 1));
  e.addSubEntry(ScanDescriptorData(name, 8, 0, 125, 1));
  e.addSubEntry(ScanDescriptorData(name, 9, 0, 126, 1));
  return e;
}

TEST(ScanDocumentTest, ChannelElementsOfVersionsOneAndTwo) {
  const ScanDescriptorData analog24("AI0", 0, 0, 8, 24);
  EXPECT_EQ(analog24.toXMLString(1),
            R"(<Channel type="Analog" index="0" name="AI0"><Sample offset="0" size="24"/></Channel>)");
  EXPECT_EQ(analog24.toXMLString(2),
            R"(<Channel type="Analog" index="0" name="AI0"><Sample offset="8" size="24"/></Channel>)");
  // Only 24-bit analog samples move in version 1.
  EXPECT_EQ(ScanDescriptorData("AI1", 0, 1, 16, 16).toXMLString(1),
            R"(<Channel type="Analog" index="1" name="AI1"><Sample offset="16" size="16"/></Channel>)");
  EXPECT_EQ(ScanDescriptorData("CNT1", 1, 1, 40, 24).toXMLString(1),
            R"(<Channel type="Counter" index="1" name="CNT1"><Sample offset="40" size="24"/></Channel>)");
  const std::string subs =
      R"(<Sample subchannel="Counter/Sub" offset="96" size="28"/><Sample subchannel="Counter/SubA" offset="124" size="1"/>)"
      R"(<Sample subchannel="Counter/SubB" offset="125" size="1"/><Sample subchannel="Counter/SubZ" offset="126" size="1"/>)";
  for (int version : {1, 2}) {
    EXPECT_EQ(withSubs("CNT0", 0).toXMLString(version),
              R"(<Channel type="Counter" index="0" name="CNT0">)" + subs + "</Channel>");
  }
}

TEST(ScanDocumentTest, VersionThreeSortsSamplesAndCountsListPositions) {
  // A size-0 entry adds nothing in version 3, its sub-entries included.
  EXPECT_EQ(scanDescriptorListToXML({withSubs("CNT0", 0)}), R"(<Channel type="Counter" index="0" name="CNT0"/>)");
  EXPECT_EQ(scanDescriptorListToXML({}), "");
  EXPECT_EQ(
      scanDescriptorListToXML({ScanDescriptorData("AI0", 0, 0, 8, 24)}),
      R"(<Channel type="Analog" index="0" name="AI0"><Sample pos="0" offset="8" size="24" index="0"/></Channel>)");
  // An invalid first entry names the element; the valid second one is at pos 1.
  ScanDescriptorData empty("AI5", 0, 5, 0, 0);
  EXPECT_EQ(
      scanDescriptorListToXML({empty, ScanDescriptorData("AI5", 0, 5, 32, 16)}),
      R"(<Channel type="Analog" index="5" name="AI5"><Sample pos="1" offset="32" size="16" index="5"/></Channel>)");
  // Samples of several entries and sub-entries come out by offset.
  ScanDescriptorData late("CNT2", 1, 2, 200, 32);
  ScanDescriptorData early("CNT2", 1, 2, 100, 32);
  early.addSubEntry(ScanDescriptorData("CNT2", 2, 2, 300, 28, 4));
  EXPECT_EQ(scanDescriptorListToXML({late, early}),
            R"(<Channel type="Counter" index="2" name="CNT2"><Sample pos="1" offset="100" size="32" index="2"/>)"
            R"(<Sample pos="0" offset="200" size="32" index="2"/>)"
            R"(<Sample subchannel="Counter/Sub" pos="4" offset="300" size="28" index="2"/></Channel>)");
}

TEST(ScanDocumentTest, ValidEntriesNeedANameATypeAndASizeOrSubEntries) {
  EXPECT_TRUE(ScanDescriptorData("AI0", 0, 0, 0, 16).isValid());
  EXPECT_TRUE(withSubs("CNT0", 0).isValid());
  EXPECT_FALSE(ScanDescriptorData("AI0", 0, 0, 0, 0).isValid());
  EXPECT_FALSE(ScanDescriptorData("", 0, 0, 0, 16).isValid());
  EXPECT_FALSE(ScanDescriptorData("AI0", 10, 0, 0, 16).isValid());
  EXPECT_STREQ(ScanDescriptorData::getTypeName(6), "Unknown");
  EXPECT_STREQ(ScanDescriptorData::getTypeName(5), "BoardCounter/Sub");
  // Copies are deep.
  ScanDescriptorData original = withSubs("CNT0", 32);
  ScanDescriptorData copy = original;
  copy.getSubEntries()[0].setOffset(7);
  EXPECT_EQ(original.getSubEntries()[0].getOffset(), 96);
}

class ScanEnvelopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    createEnclosureMgr();
    createBoardMgr();
    getBoardMgr().createBoards();
    g_boardCount = 3;
  }
  void TearDown() override {
    releaseBoardMgr();
    releaseEnclosureMgr();
    g_boardCount = 0;
  }
};

TEST_F(ScanEnvelopeTest, EnvelopeCarriesVersionAndScanSizeInBits) {
  auto descriptor = std::make_shared<ScanDescriptorAvalon>(0, 8);
  // Not a board archetype with a descriptor of its own: the test installs one.
  KorvaBoard& board = *getBoardMgr().getBoard(2);
  ASSERT_EQ(board.getRawBoard(), &g_boardProps[2]);
  BoardChannelConfig config;
  config.entries[0] = {4, 4};
  board.setChannelConfig(config);
  board.setArchetype(19);
  korva_seams::makeScanDescriptor.fill(&makeScanDescriptor);
  board.createScanDescriptors();
  korva_seams::makeScanDescriptor.clear();
  ASSERT_EQ(board.updateScanDescriptor(0), 0);
  std::string out = "old";
  ASSERT_EQ(writeScanDescriptorXML(2, "<X/>", out, "1"), 0);
  EXPECT_EQ(out, R"(<?xml version="1.0" ?><ScanDescriptor><BoardId2><ScanDescription version="1" scan_size="128" )"
                 R"(byte_order="little_endian" unit="bit"><X/></ScanDescription></BoardId2></ScanDescriptor>)");
  pugi::xml_document parsed;
  EXPECT_TRUE(parsed.load_string(out.c_str()));
}

TEST_F(ScanEnvelopeTest, WithoutBoardManagerTheSingletonIsMissing) {
  releaseBoardMgr();
  std::string out;
  EXPECT_THROW(writeScanDescriptorXML(0, "", out, "2"), std::runtime_error);
  createBoardMgr();
}

}  // namespace
