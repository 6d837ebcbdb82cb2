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
  // Packed layout, version 2: the sample's own offset.
  EXPECT_EQ(ScanDescriptorData("AI0", 0, 0, 0, 24).toXMLString(2),
            R"(<Channel type="Analog" index="0" name="AI0"><Sample offset="0" size="24"/></Channel>)");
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

TEST(ScanDocumentTest, VersionOneNamesTheWordOnlyOfA24BitSampleInItsUpperBytes) {
  // A 24-bit sample in bits 8..31 of a word (the Cyclone III slot) is named
  // by the word's start; a packed one (Avalon at 0, a network node at 64 or
  // 88) lies where it is and keeps its offset.
  const struct {
    std::int32_t offset;
    std::int32_t reported;
  } cases[] = {{8, 0}, {40, 32}, {0, 0}, {24, 24}, {32, 32}, {64, 64}, {88, 88}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    const std::string text = ScanDescriptorData("AI1", 0, 1, c.offset, 24).toXMLString(1);
    EXPECT_EQ(text, R"(<Channel type="Analog" index="1" name="AI1"><Sample offset=")" + std::to_string(c.reported) +
                        R"(" size="24"/></Channel>)");
  }
}

TEST(ScanDocumentTest, TheDocumentHoldsOnlyTheChannelElement) {
  const auto document = ScanDescriptorData("BoardCNT0", 4, 0, 0, 32).toXML(2);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(std::distance(document->children().begin(), document->children().end()), 1);
  const pugi::xml_node channel = document->first_child();
  EXPECT_STREQ(channel.name(), "Channel");
  EXPECT_STREQ(channel.attribute("type").value(), "BoardCounter");
  EXPECT_STREQ(channel.child("Sample").attribute("size").value(), "32");
}

TEST(ScanDocumentTest, SampleSlotsCarryTheSampleBitsWithinTheirWord) {
  const struct {
    std::int32_t offset, size;
    std::uint64_t mask;
  } cases[] = {
      {32, 32, 0xFFFFFFFFu},      // a whole word
      {35, 1, 0x8u},              // bit 35 = bit 3 of the second word
      {16, 16, 0xFFFF0000u},      // the upper half
      {88, 24, 0xFFFFFF000000u},  // 88 mod 32 = 24: the sample runs 8 bits into the next word
      {40, 24, 0xFFFFFF00u},      // 40 mod 32 = 8
      {0, 40, 0xFFFFFFFFu},       // wider than a word: the word's 32 bits
      {7, 0, 0},                  // no sample
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + "/" + std::to_string(c.size));
    const ScanSampleSlot slot = ScanDescriptorData("CNT3", 2, 3, c.offset, c.size, 5).toSampleSlot();
    EXPECT_EQ(slot, (ScanSampleSlot{2, 3, c.offset, c.mask, c.size, -1}));
  }
}

TEST(ScanDocumentTest, VersionThreeSortsSamplesAndCountsListPositions) {
  // Entries at 96, 0 and 32 come out at 0, 32, 96 with their list places.
  EXPECT_EQ(scanDescriptorListToXML({ScanDescriptorData("AI3", 0, 3, 96, 32), ScanDescriptorData("AI3", 0, 3, 0, 32),
                                     ScanDescriptorData("AI3", 0, 3, 32, 32)}),
            R"(<Channel type="Analog" index="3" name="AI3"><Sample pos="1" offset="0" size="32" index="3"/>)"
            R"(<Sample pos="2" offset="32" size="32" index="3"/><Sample pos="0" offset="96" size="32" index="3"/>)"
            R"(</Channel>)");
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
  for (int unknown : {6, 10, -1}) EXPECT_STREQ(ScanDescriptorData::getTypeName(unknown), "Unknown");
  EXPECT_STREQ(ScanDescriptorData::getTypeName(5), "BoardCounter/Sub");
  // Copies are deep.
  ScanDescriptorData original = withSubs("CNT0", 32);
  ScanDescriptorData copy = original;
  copy.getSubEntries()[0].setOffset(7);
  EXPECT_EQ(original.getSubEntries()[0].getOffset(), 96);
}

using ScanEnvelopeTest = scan_test::BoardManagerTest;

TEST_F(ScanEnvelopeTest, EnvelopeCarriesVersionAndScanSizeInBits) {
  auto descriptor = std::make_shared<ScanDescriptorAvalon>(0, 8);
  // Not a board archetype with a descriptor of its own: the test installs one.
  const auto identity = getBoardMgr().part<BoardIdentity>(2);
  const auto rings = getBoardMgr().part<BoardRings>(2);
  ASSERT_EQ(identity->getRawBoard(), &g_boardProps[2]);
  BoardChannelConfig config;
  config.entries[0] = {4, 4};
  rings->setChannelConfig(config);
  identity->setArchetype(19);
  std::shared_ptr<IfScanDescriptor> made;
  ASSERT_EQ(makeScanDescriptor(ScanDescriptorKind::Avalon, 0, made), 0);
  rings->setScanDescriptor(0, made);
  ASSERT_EQ(rings->getScanDescriptor(0)->update({*identity, *rings}), 0);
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
