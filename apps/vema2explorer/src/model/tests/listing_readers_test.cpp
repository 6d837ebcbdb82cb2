// The listing readers and the whole-text number reads on small listings.
#include "exq/listing_readers.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "exq/enclosure_option_mgr.h"
#include "exq/number_text.h"
#include "exq_log.h"

namespace exq {
namespace {

TEST(NumberText, OnlyAWholeNumberOfItsKindReads) {
  const std::vector<std::tuple<const char*, std::uint32_t, std::uint32_t, std::int32_t>> cases = {
      // text, hex, unsigned decimal, signed decimal (fallback 0)
      {"1A2B", 0x1A2B, 0, 0},
      {"0xa5c3", 0xA5C3, 0, 0},
      {" 0XFF ", 0xFF, 0, 0},
      {"12", 0x12, 12, 12},
      {" 2 ", 0x2, 2, 2},
      {"+7", 0, 7, 7},
      {"-7", 0, 0, -7},
      {"FFFFFFFF", 0xFFFFFFFF, 0, 0},
      {"4294967295", 0, 4294967295u, 0},
      {"-2147483648", 0, 0, INT32_MIN},
      {"100000000", 0, 100000000, 100000000},
      {"1FFFFFFFF", 0, 0, 0},
      {"2147483648", 0, 2147483648u, 0},
      {"G12", 0, 0, 0},
      {"A5C3Z", 0, 0, 0},
      {"0x", 0, 0, 0},
      {"x12", 0, 0, 0},
      {"1 2", 0, 0, 0},
      {"two", 0, 0, 0},
      {"", 0, 0, 0},
      {"  ", 0, 0, 0},
      {"--1", 0, 0, 0},
      {"+-1", 0, 0, 0},
  };
  for (const auto& [text, hex, unsignedValue, signedValue] : cases) {
    EXPECT_EQ(readHexNumber(text), hex) << "'" << text << "'";
    EXPECT_EQ(readUnsignedNumber(text), unsignedValue) << "'" << text << "'";
    EXPECT_EQ(readSignedNumber(text), signedValue) << "'" << text << "'";
  }
  EXPECT_EQ(readSignedNumber("x", -1), -1);
}

TEST(ListingReaders, ADocumentIsParsedOrNull) {
  EXPECT_EQ(parseXmlDocument(""), nullptr);
  EXPECT_EQ(parseXmlDocument("<a>"), nullptr);
  const auto document = parseXmlDocument("<a><b/></a>");
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(document->child("a").child("b"));
}

TEST(ListingReaders, EepromEntriesAppendInTheirFieldOrder) {
  const std::string text = R"(<Entries>
      <E BaseModel="4130" Name="LV" BaseVersion="2" ConModel="C1" ConVersion="3"/>
      between
      <E BaseModel="4131" Name="HV"/></Entries>)";
  std::vector<EepromListingEntry> base;
  ASSERT_EQ(parseBaseEepromEntries(text, base), 0);
  ASSERT_EQ(base.size(), 2u);
  EXPECT_EQ(base[0].first, "4130");
  EXPECT_EQ(base[0].second, "LV");
  EXPECT_EQ(base[0].third, "2");
  EXPECT_EQ(base[1].third, "");
  ASSERT_EQ(parseBaseEepromEntries(text, base), 0);
  EXPECT_EQ(base.size(), 4u);

  std::vector<EepromListingEntry> con;
  ASSERT_EQ(parseConEepromEntries(text, con), 0);
  ASSERT_EQ(con.size(), 2u);
  EXPECT_EQ(con[0].first, "LV");
  EXPECT_EQ(con[0].second, "C1");
  EXPECT_EQ(con[0].third, "3");
  EXPECT_EQ(parseConEepromEntries("<E", con), kNotXml);
  EXPECT_EQ(con.size(), 2u);
}

TEST(ListingReaders, BoardKeysCarryTheirNumbersAndRawKey) {
  const std::string text = R"(<Key2Name>
      <KEY BaseModel="1A2B" BaseVersion="0x10" ConModel="G12" FeatureSet=" 3 ">
        <DisplayName> 4130 LV </DisplayName><FamilyName>41XX</FamilyName>
      </KEY>
      <Other/>
      <KEY/></Key2Name>)";
  std::vector<BoardKeyEntry> keys;
  ASSERT_EQ(parseBoardKey2Name(text, keys), 0);
  ASSERT_EQ(parseBoardKey2Name(text, keys), 0);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].displayName, "4130 LV");
  EXPECT_EQ(keys[0].familyName, "41XX");
  EXPECT_EQ(keys[0].baseModel, 0x1A2Bu);
  EXPECT_EQ(keys[0].baseVersion, 0x10u);
  EXPECT_EQ(keys[0].conModel, 0u);
  EXPECT_EQ(keys[0].conVersion, 0u);
  EXPECT_EQ(keys[0].featureSet, 3u);
  EXPECT_EQ(keys[0].keyText,
            R"(<KEY BaseModel="1A2B" BaseVersion="0x10" ConModel="G12" FeatureSet=" 3 "><DisplayName> 4130 LV )"
            R"(</DisplayName><FamilyName>41XX</FamilyName></KEY>)");
  EXPECT_EQ(keys[1].keyText, "<KEY/>");
  // A text that does not parse leaves the list empty.
  EXPECT_EQ(parseBoardKey2Name("<Key2Name>", keys), kNotXml);
  EXPECT_TRUE(keys.empty());
}

TEST(ListingReaders, EnclosureKeysLeaveOutThePlaceholders) {
  const std::string text = R"(<Key2Name>
      <E EncName="A5C3"><Name>Standard-Enclosure</Name></E>
      <E EncName="1"><Name>VEMA2-Unknown</Name></E>
      <E EncName="0x1F"><Name>standard-enclosure</Name><Hint>lower</Hint></E>
      <E EncName="rack"><Name>KR-8</Name></E></Key2Name>)";
  std::vector<EnclosureKeyEntry> enclosures{{7, "stale", "", ""}};
  ASSERT_EQ(parseEnclosureKey2Name(text, enclosures), 0);
  ASSERT_EQ(enclosures.size(), 2u);
  EXPECT_EQ(enclosures[0].name, "standard-enclosure");
  EXPECT_EQ(enclosures[0].hint, "lower");
  EXPECT_EQ(enclosures[0].modelCode, 0x1F);
  EXPECT_EQ(enclosures[0].keyText, R"(<E EncName="0x1F"><Name>standard-enclosure</Name><Hint>lower</Hint></E>)");
  EXPECT_EQ(enclosures[1].name, "KR-8");
  EXPECT_EQ(enclosures[1].hint, "");
  // No hexadecimal name: no model code rather than an unset one.
  EXPECT_EQ(enclosures[1].modelCode, 0);
  EXPECT_EQ(parseEnclosureKey2Name("", enclosures), kNotXml);
  EXPECT_TRUE(enclosures.empty());
}

TEST(ListingReaders, PeripheralsKeepTheirDisplayNameUntrimmed) {
  std::vector<PeripheralEntry> peripherals{{"kept", "0"}};
  ASSERT_EQ(parsePeripheralEntries(R"(<P><KEY Model="12"><DisplayName> Probe <b/>x</DisplayName></KEY>
                                       <KEY><DisplayName><![CDATA[Clamp]]></DisplayName></KEY></P>)",
                                   peripherals),
            0);
  ASSERT_EQ(peripherals.size(), 3u);
  EXPECT_EQ(peripherals[1].displayName, " Probe ");
  EXPECT_EQ(peripherals[1].model, "12");
  EXPECT_EQ(peripherals[2].displayName, "Clamp");
  EXPECT_EQ(peripherals[2].model, "");
}

// A text between the entries once ended the explorer's start with an
// exception; it is passed over and named in the log once.
TEST(ListingReaders, SystemVersionsPassOverText) {
  exq_test::ExqLog log;
  std::vector<SystemVersionEntry> versions;
  ASSERT_EQ(parseSystemVersions(R"(<Versions>stray<C Description="API" FileName="libvmpxi_api.so"
                                   Version="8.3" Comment="c"/>more<C Version="1"/></Versions>)",
                                versions),
            0);
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(versions[0].description, "API");
  EXPECT_EQ(versions[0].fileName, "libvmpxi_api.so");
  EXPECT_EQ(versions[0].version, "8.3");
  EXPECT_EQ(versions[0].comment, "c");
  EXPECT_EQ(versions[1].version, "1");
  ASSERT_EQ(log.warnings().size(), 1u);
  EXPECT_NE(log.warnings()[0].find("stray"), std::string::npos) << log.warnings()[0];
  EXPECT_EQ(parseSystemVersions("<<", versions), kNotXml);
  EXPECT_EQ(versions.size(), 2u);
}

TEST(ListingReaders, FirmwareFilesReplaceTheListOnlyWhenTheTextParses) {
  std::vector<std::string> files{"old.bin"};
  EXPECT_EQ(parseFirmwareFileList("<<", files), kNotXml);
  EXPECT_EQ(files, (std::vector<std::string>{"old.bin"}));
  ASSERT_EQ(parseFirmwareFileList("<Files><File> a.bin </File><Dir>x</Dir><File>b.bin</File></Files>", files), 0);
  EXPECT_EQ(files, (std::vector<std::string>{"a.bin", "b.bin"}));
  ASSERT_EQ(parseFirmwareFileList("<Files/>", files), 0);
  EXPECT_TRUE(files.empty());
}

TEST(ListingReaders, SlotWidthIsAWholeNumberOrOne) {
  const std::vector<std::pair<const char*, std::int32_t>> cases = {
      {"<KEY><NumSlots> 2 </NumSlots></KEY>", 2},
      {"<KEY><NumSlots>3</NumSlots></KEY>", 3},
      {"<KEY><NumSlots>two</NumSlots></KEY>", 1},
      {"<KEY><NumSlots>2x</NumSlots></KEY>", 1},
      {"<KEY><NumSlots>0</NumSlots></KEY>", 1},
      {"<KEY><NumSlots>-2</NumSlots></KEY>", 1},
      {"<KEY><NumSlots>99999999999</NumSlots></KEY>", 1},
      {"<KEY><Other>2</Other></KEY>", 1},
      {"<KEY>", 1},
      {"", 1},
  };
  for (const auto& [key, width] : cases) EXPECT_EQ(readSlotWidth(key), width) << key;
}

TEST(ListingReaders, TheEnclosureListingReplacesTheManagersDocument) {
  auto manager = std::make_shared<VxEnclosureOptionMgr>();
  const std::string listing = R"(<EnclosureListing><EnclosureOptions><Table Type="1" Version="1">
      <Option Tag="Sync"/></Table></EnclosureOptions></EnclosureListing>)";
  ASSERT_EQ(loadEnclosureListing(listing, manager), 0);
  EXPECT_EQ(manager->getOptions(1, 1).options.size(), 1u);
  EXPECT_EQ(loadEnclosureListing("<EnclosureListing>", manager), kNotXml);
  EXPECT_EQ(manager->getOptions(1, 1).options.size(), 1u);
  ASSERT_EQ(loadEnclosureListing("<EnclosureListing/>", manager), 0);
  EXPECT_TRUE(manager->getOptions(1, 1).options.empty());
}

}  // namespace
}  // namespace exq
