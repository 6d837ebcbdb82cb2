// The enclosure property document, the enclosure's listing key and the
// start's digests and option tables, over small enclosure listings written
// into a fresh library folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "ApiLog.h"
#include "DataFolders.h"
#include "EnclosurePropertyXML.h"
#include "KorvaEnclosureMgr.h"
#include "document_cache_fixture.h"
#include "korva_test/captured_dev_log.h"
#include "xpugi/serialize.h"

namespace {

// A listing with the default key (with a SystemInfo section), one named key
// without SystemInfo, a bare key, and two option tables. The second Option
// of the first table has no Tag after one that has; its third has no Value.
const char* const kEnclosureListing = R"(<EnclosureListing>
<BaseRevision><Version>1.2</Version></BaseRevision>
<Key2Name>
<KEY EncName="01FFFFF0" EncOption="00000000"><Name> Default rack </Name><UserSlotCnt>8</UserSlotCnt><SystemInfo><Bus>PXIe</Bus></SystemInfo></KEY>
<KEY EncName="1A2B3C40" EncOption="00000003"><Name>Rack A</Name><UserSlotCnt> 18 </UserSlotCnt><ImportFrom src="EnclosureListingXML:/EnclosureOptions/Table/Option[@Value='3']"/></KEY>
<KEY EncName="0000BEE0"/>
</Key2Name>
<EnclosureOptions>
<Table Type="1" Version="2">
<Option Value="1" Tag="Sync" Default="2"><Key Value="3"> T </Key><Key Value="0x4">PTP</Key><Key>no value</Key></Option>
<Option Value="5"><Key Value="1">Fibre</Key></Option>
<Option Tag="NoValue"/>
<Option Value="3" Tag="Supply"/>
</Table>
<Table Type="0x7FFFFFFF" Version="2147483647"><Option Value="1" Tag="Sync"><Key Value="1">NONE</Key></Option></Table>
</EnclosureOptions>
</EnclosureListing>)";

constexpr const char* kDefaultKeyChildren = "<Name> Default rack </Name><UserSlotCnt>8</UserSlotCnt>";

class EnclosurePropertyXmlTest : public DocumentCacheFixture {
 protected:
  void SetUp() override {
    DocumentCacheFixture::SetUp();
    createEnclosureMgr();
  }
  void TearDown() override {
    if (enclosureMgrExists()) releaseEnclosureMgr();
    DocumentCacheFixture::TearDown();
  }

  // The cache over the listing (none for an empty text) with its option
  // tables loaded.
  void useListing(const std::string& text = kEnclosureListing) {
    if (!text.empty()) writeLibraryFile("EnclosureListing.xml", text);
    startCache();
    loadEnclosureOptionsTable();
  }
  static KorvaEnclosure& enclosure(std::size_t index) { return getEnclosureMgr().getEnclosure(index); }
  // Enclosure 0 of one, named by the default key, of type 1 version 2.
  static KorvaEnclosure& identifiedEnclosure() {
    getEnclosureMgr().setEnclosureCount(1);
    KorvaEnclosure& e = enclosure(0);
    e.EncName = 0x01FFFFF0u;
    e.EncType = 1;
    e.EncVersion = 2;
    e.SerialNumber = 0xAB;
    e.UserData = "CAFE";
    e.pciVendorId = 0x12D8;
    e.pciDeviceId = 0xE110;
    e.DevNumber = 4;
    e.busCount = 1;
    e.pciBuses = {7, 3};
    return e;
  }
  std::filesystem::path systemXmlFile(const std::string& name) const {
    std::string folder;
    EXPECT_EQ(getSystemXMLFolder(folder), 0);
    return std::filesystem::path(folder) / name;
  }
  static std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  static std::string text(const std::shared_ptr<pugi::xml_document>& document) {
    return document ? xpugi::toString(document->document_element(), false) : "(none)";
  }
  static std::string errorTexts(const korva_test::CapturedDevLog& log) {
    std::string all;
    for (const korva_test::LogRecord& r : log.recordsAt(SpdLevel::err)) all += r.text + "\n";
    return all;
  }
};

// --- the enclosure's listing key --------------------------------------------

TEST_F(EnclosurePropertyXmlTest, ListingKeyOfTheNameCodeOrTheDefault) {
  const std::string listed = "<Key2Name><KEY EncName='1A2B3C40'/><KEY EncName='01FFFFF0'/></Key2Name>";
  const struct {
    const char* what;
    std::optional<std::string> listing;  // the listing's content; none: no listing
    std::uint32_t encName;
    const char* keyFound;  // EncName of the key found; empty: none
    std::vector<std::string> errors;
  } cases[] = {
      {"listed", listed, 0x1A2B3C40u, "1A2B3C40", {}},
      {"unlisted",
       listed,
       0x00C0FFEEu,
       "01FFFFF0",
       {"Enclosure Key (EncName = 00C0FFEE) not found in EnclosureListing.XML. Switching to Default."}},
      {"unlisted without default",
       "<Key2Name><KEY EncName='1A2B3C40'/></Key2Name>",
       0x00C0FFEEu,
       "",
       {"Enclosure Key (EncName = 00C0FFEE) not found in EnclosureListing.XML. Switching to Default.",
        "Default Enclosure Key not found in EnclosureListing.XML. Stopping."}},
      {"no section", "<BaseRevision/>", 0x1A2B3C40u, "", {"Key2Name section not found in EnclosureListing.XML"}},
      {"no listing", std::nullopt, 0x1A2B3C40u, "", {"Unable to open EnclosureListing.XML"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    useListing(c.listing ? "<EnclosureListing>" + *c.listing + "</EnclosureListing>" : "");
    enclosure(3).EncName = c.encName;
    korva_test::CapturedDevLog log(LogOnError);
    const pugi::xml_node key = Key2NodeEnclosure(3);
    EXPECT_STREQ(key.attribute("EncName").value(), c.keyFound);
    const std::vector<korva_test::LogRecord> errors = log.recordsAt(SpdLevel::err);
    ASSERT_EQ(errors.size(), c.errors.size()) << errorTexts(log);
    for (std::size_t i = 0; i < errors.size(); ++i) EXPECT_NE(errors[i].text.find(c.errors[i]), std::string::npos);
    // The records go through the scope, which names the enclosure.
    if (!errors.empty()) {
      EXPECT_NE(errors[0].text.find(" int nEnclosureNo = 3,"), std::string::npos);
    }
    stopCache();
    std::filesystem::remove(libraryPath("EnclosureListing.xml"));
  }
}

// --- the document --------------------------------------------------------

TEST_F(EnclosurePropertyXmlTest, DocumentOfAnIdentifiedEnclosure) {
  useListing();
  KorvaEnclosure& e = identifiedEnclosure();
  e.options = {
      {1, 0, {3}},               // Sync: the single value's key text
      {3, 0, {0x0001, 0x00FF}},  // Supply: several values in hexadecimal
      {3, 0, {}},                // no value: nothing
      {5, 0, {1}},               // the listing gave no tag: nothing
      {2, 0, {1}},               // not in the table: "Unknown" for both
  };
  const std::shared_ptr<pugi::xml_document> document = GenerateEnclosurePropertyXML(0);
  EXPECT_EQ(text(document),
            std::string("<Properties EnclosureID=\"0\"><BaseRevision><Version>1.2</Version></BaseRevision>"
                        "<EnclosureInfo EncName=\"01FFFFF0\" EncOption=\"00000000\">") +
                kDefaultKeyChildren +
                "<SystemInfo><Bus>PXIe</Bus><VendorId>12D8</VendorId><DeviceId>E110</DeviceId><PCIDevNo>4</PCIDevNo>"
                "<PCIBusNumbers><ID0>3</ID0><ID0>7</ID0></PCIBusNumbers></SystemInfo>"
                "<EncType>1</EncType><EncVersion>2</EncVersion><SerialNumber>000000AB</SerialNumber>"
                "<UserData>CAFE</UserData><Sync>T</Sync><Supply>000100ff</Supply><Unknown>Unknown</Unknown>"
                "</EnclosureInfo></Properties>");
}

// What one field of the enclosure makes of the document; each case changes
// the identified enclosure and names what the document then holds.
TEST_F(EnclosurePropertyXmlTest, FieldsOfTheEnclosureInTheDocument) {
  const struct {
    const char* what;
    std::function<void(KorvaEnclosure&)> change;
    std::vector<std::pair<const char*, std::optional<std::string>>> nodes;  // none: absent
  } cases[] = {
      {"unknown type",
       [](KorvaEnclosure& e) {
         e.EncType = -1;
         e.options = {{1, 0, {3}}};
       },
       {{"EncType", "-1"}, {"EncVersion", "2"}, {"Sync", std::nullopt}}},
      {"unknown version",
       [](KorvaEnclosure& e) {
         e.EncVersion = -1;
         e.options = {{1, 0, {3}}};
       },
       {{"EncVersion", "-1"}, {"Sync", std::nullopt}}},
      // Type and version are written whole, and name their option table.
      {"largest type and version",
       [](KorvaEnclosure& e) {
         e.EncType = e.EncVersion = 0x7FFFFFFF;
         e.options = {{1, 0, {1}}};
       },
       {{"EncType", "2147483647"}, {"EncVersion", "2147483647"}, {"Sync", "NONE"}}},
      {"single value 3",
       [](KorvaEnclosure& e) {
         e.options = {{1, 0, {3}}};
       },
       {{"Sync", "T"}}},
      {"single value without key",
       [](KorvaEnclosure& e) {
         e.options = {{1, 0, {9}}};
       },
       {{"Sync", "Unknown"}}},
      {"hexadecimal value key",
       [](KorvaEnclosure& e) {
         e.options = {{1, 0, {4}}};
       },
       {{"Sync", "PTP"}}},
      {"two values",
       [](KorvaEnclosure& e) {
         e.options = {{1, 0, {0x0001, 0x00FF}}};
       },
       {{"Sync", "000100ff"}}},
      {"empty value list",
       [](KorvaEnclosure& e) {
         e.options = {{1, 0, {}}};
       },
       {{"Sync", std::nullopt}}},
      {"no table for the type",
       [](KorvaEnclosure& e) {
         e.EncType = 9;
         e.options = {{1, 0, {3}}};
       },
       {{"Unknown", "Unknown"}}},
      {"empty user data", [](KorvaEnclosure& e) { e.UserData.clear(); }, {{"UserData", ""}}},
      {"serial number", [](KorvaEnclosure& e) { e.SerialNumber = 0xFFFFFFFFu; }, {{"SerialNumber", "FFFFFFFF"}}},
      {"KEY without SystemInfo",
       [](KorvaEnclosure& e) { e.EncName = 0x1A2B3C40u; },
       {{"SystemInfo", std::nullopt},
        {"SystemInfo/VendorId", std::nullopt},
        {"SystemInfo/DeviceId", std::nullopt},
        {"SystemInfo/PCIDevNo", std::nullopt},
        {"SystemInfo/PCIBusNumbers", std::nullopt},
        {"Name", "Rack A"}}},
      {"identification not read",
       [](KorvaEnclosure& e) { e.busCount = 0; },
       {{"SystemInfo/PCIBusNumbers", ""}, {"SystemInfo/PCIBusNumbers/ID0", std::nullopt}}},
      {"unknown PCI location",
       [](KorvaEnclosure& e) {
         e.DevNumber = -1;
         e.pciVendorId = e.pciDeviceId = 0xFFFF;
       },
       {{"SystemInfo/PCIDevNo", "-1"}, {"SystemInfo/VendorId", "FFFF"}, {"SystemInfo/DeviceId", "FFFF"}}},
  };
  useListing();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KorvaEnclosure& e = identifiedEnclosure();
    e.options.clear();
    e.propertyDocument.reset();
    c.change(e);
    const std::shared_ptr<pugi::xml_document> document = GenerateEnclosurePropertyXML(0);
    ASSERT_TRUE(document);
    const pugi::xml_node info = document->document_element().child("EnclosureInfo");
    for (const auto& [path, expected] : c.nodes) {
      const pugi::xml_node node = info.first_element_by_path(path);
      if (!expected) {
        EXPECT_FALSE(node) << path << " in " << text(document);
      } else {
        ASSERT_TRUE(node) << path << " in " << text(document);
        EXPECT_EQ(node.text().get(), *expected) << path;
      }
    }
  }
}

TEST_F(EnclosurePropertyXmlTest, VirtualEnclosureIsMadeAnewOnEveryCall) {
  useListing();
  ASSERT_EQ(getEnclosureMgr().getEnclosureCount(), 0u);
  KorvaEnclosure& virtualEnclosure = enclosure(kDemoEnclosure);
  virtualEnclosure.UserData = "01";
  const std::shared_ptr<pugi::xml_document> first = GenerateEnclosurePropertyXML(64);
  ASSERT_TRUE(first);
  EXPECT_STREQ(first->document_element().attribute("EnclosureID").value(), "64");
  // Even when it holds a document, the virtual enclosure's is made anew.
  virtualEnclosure.propertyDocument = first;
  virtualEnclosure.UserData = "02";
  const std::shared_ptr<pugi::xml_document> second = GenerateEnclosurePropertyXML(64);
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_STREQ(first->document_element().child("EnclosureInfo").child_value("UserData"), "01");
  EXPECT_STREQ(second->document_element().child("EnclosureInfo").child_value("UserData"), "02");
  EXPECT_NE(fileText(systemXmlFile("Enc64_Properties.xml")).find(text(second)), std::string::npos);
}

TEST_F(EnclosurePropertyXmlTest, StoredDocumentIsHandedBackAndSavedAgain) {
  useListing();
  getEnclosureMgr().setEnclosureCount(3);
  auto stored = std::make_shared<pugi::xml_document>();
  stored->load_string(
      "<Properties EnclosureID='2'><EnclosureInfo><UserData>AA</UserData></EnclosureInfo></Properties>");
  enclosure(2).propertyDocument = stored;
  enclosure(2).UserData = "BB";
  EXPECT_EQ(GenerateEnclosurePropertyXML(2), stored);
  const std::filesystem::path file = systemXmlFile("Enc2_Properties.xml");
  EXPECT_EQ(fileText(file).find(text(stored)) != std::string::npos, true) << fileText(file);
  // Saved again on every call.
  std::filesystem::remove(file);
  EXPECT_EQ(GenerateEnclosurePropertyXML(2), stored);
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_STREQ(stored->document_element().child("EnclosureInfo").child_value("UserData"), "AA");

  // An entry reset clears the stored document's content: it is made anew.
  enclosure(2).reset(true);
  const std::shared_ptr<pugi::xml_document> made = GenerateEnclosurePropertyXML(2);
  ASSERT_TRUE(made);
  EXPECT_NE(made, stored);
  EXPECT_STREQ(made->document_element().child("EnclosureInfo").attribute("EncName").value(), "01FFFFF0");
}

TEST_F(EnclosurePropertyXmlTest, NewDocumentIsWrittenUnformattedIntoSystemXml) {
  useListing();
  getEnclosureMgr().setEnclosureCount(3);
  enclosure(2).EncName = 0x0000BEE0u;
  const std::shared_ptr<pugi::xml_document> document = GenerateEnclosurePropertyXML(2);
  ASSERT_TRUE(document);
  const std::string written = fileText(systemXmlFile("Enc2_Properties.xml"));
  EXPECT_NE(written.find(text(document)), std::string::npos) << written;
  EXPECT_EQ(written.find('\t'), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(systemXmlFile("Enc0_Properties.xml")));
}

TEST_F(EnclosurePropertyXmlTest, FailuresGiveNoDocumentAndAnErrorRecord) {
  const struct {
    const char* what;
    std::optional<std::string> listing;
    int enclosureNo;
    const char* record;
  } cases[] = {
      {"enclosure beyond the count", kEnclosureListing, 1, "Invalid EnclosureNumber  int nEnclosureNo = 1,"},
      {"negative enclosure", kEnclosureListing, -1, "Invalid EnclosureNumber  int nEnclosureNo = -1,"},
      {"entry without enclosure", kEnclosureListing, 65, "Invalid EnclosureNumber  int nEnclosureNo = 65,"},
      {"no listing", std::nullopt, 0, "EnclosureListing.xml not found"},
      {"no version section", "<EnclosureListing><Key2Name><KEY EncName='01FFFFF0'/></Key2Name></EnclosureListing>", 0,
       "Version section not found in EnclosureListing.xml"},
      {"no key", "<EnclosureListing><BaseRevision/><Key2Name/></EnclosureListing>", 0,
       "Enclosure Key not found in EnclosureListing.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    useListing(c.listing.value_or(""));
    getEnclosureMgr().setEnclosureCount(1);
    korva_test::CapturedDevLog log(LogOnError);
    EXPECT_EQ(GenerateEnclosurePropertyXML(c.enclosureNo), nullptr);
    EXPECT_NE(errorTexts(log).find(c.record), std::string::npos) << errorTexts(log);
    EXPECT_FALSE(std::filesystem::exists(systemXmlFile("Enc" + std::to_string(c.enclosureNo) + "_Properties.xml")));
    stopCache();
    std::filesystem::remove(libraryPath("EnclosureListing.xml"));
  }
}

TEST_F(EnclosurePropertyXmlTest, MissingManagerOrCacheIsNotInstantiated) {
  const std::function<void()> calls[] = {[] { GenerateEnclosurePropertyXML(64); }, [] { Key2NodeEnclosure(0); },
                                         [] { ProcessEnclosureListing_Key2Name(); },
                                         [] { loadEnclosureOptionsTable(); }};
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Singleton not instantiated");
    }
  }
  startCache();
  releaseEnclosureMgr();
  EXPECT_THROW(GenerateEnclosurePropertyXML(64), std::runtime_error);
  EXPECT_THROW(loadEnclosureOptionsTable(), std::runtime_error);
}

TEST(EnclosureOptionValuesHex, FourLowerCaseDigitsEach) {
  const struct {
    std::vector<std::uint16_t> values;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{0}, "0000"},
      {{0x0012, 0xABCD}, "0012abcd"},
      {{0x0001, 0x00FF}, "000100ff"},
      {{0xFFFF, 0x1}, "ffff0001"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatOptionValuesHex(c.values), c.text);
}

// --- the start's digests and option tables ------------------------------

TEST_F(EnclosurePropertyXmlTest, DigestOfTheListingKeys) {
  useListing();
  EXPECT_EQ(text(ProcessEnclosureListing_Key2Name()),
            "<Entries>"
            "<Key2Name><Name>Default rack</Name><EncName>01FFFFF0</EncName><EncOption>00000000</EncOption>"
            "<UserSlotCnt>8</UserSlotCnt></Key2Name>"
            "<Key2Name><Name>Rack A</Name><EncName>1A2B3C40</EncName><EncOption>00000003</EncOption>"
            "<UserSlotCnt>18</UserSlotCnt></Key2Name>"
            "<Key2Name><EncName>0000BEE0</EncName></Key2Name>"
            "</Entries>");
}

TEST_F(EnclosurePropertyXmlTest, ResolvedCopyOfTheListing) {
  useListing();
  const std::shared_ptr<pugi::xml_document> raw = ProcessEnclosureListing_Key2NameRaw();
  ASSERT_TRUE(raw);
  const pugi::xml_node rackA = raw->document_element().child("Key2Name").find_child_by_attribute("EncName", "1A2B3C40");
  EXPECT_EQ(xpugi::toString(rackA, false),
            "<KEY EncName=\"1A2B3C40\" EncOption=\"00000003\"><Name>Rack A</Name><UserSlotCnt> 18 </UserSlotCnt>"
            "<Option Value=\"3\" Tag=\"Supply\"/></KEY>");
  // The rest is a copy; the cached listing keeps its import.
  EXPECT_TRUE(raw->document_element().child("EnclosureOptions").child("Table"));
  const pugi::xml_node cached = getEnclosureListingDocument()
                                    ->document_element()
                                    .child("Key2Name")
                                    .find_child_by_attribute("EncName", "1A2B3C40");
  EXPECT_TRUE(cached.child("ImportFrom"));
}

TEST_F(EnclosurePropertyXmlTest, DigestsOfIncompleteListingsAreEmpty) {
  const struct {
    const char* what;
    std::optional<std::string> listing;
    bool key2Name;
    bool raw;
  } cases[] = {
      {"no listing", std::nullopt, false, false},
      {"no key", "<EnclosureListing><Key2Name/><EnclosureOptions/></EnclosureListing>", false, true},
      {"no options", "<EnclosureListing><Key2Name><KEY EncName='01FFFFF0'/></Key2Name></EnclosureListing>", true,
       false},
      {"no Key2Name", "<EnclosureListing><EnclosureOptions/></EnclosureListing>", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    useListing(c.listing.value_or(""));
    EXPECT_EQ(static_cast<bool>(ProcessEnclosureListing_Key2Name()), c.key2Name);
    EXPECT_EQ(static_cast<bool>(ProcessEnclosureListing_Key2NameRaw()), c.raw);
    stopCache();
    std::filesystem::remove(libraryPath("EnclosureListing.xml"));
  }
}

TEST_F(EnclosurePropertyXmlTest, OptionTablesOfTheListing) {
  useListing();
  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  const EnclosureOptionTable* table = mgr.findOptionTable(1, 2);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->options.size(), 3u);  // the Option without Value is skipped
  const EnclosureOptionDef& sync = table->options[0];
  EXPECT_EQ(sync.code, 1);
  EXPECT_EQ(sync.name, "Sync");
  EXPECT_EQ(sync.defaultValue, 2);
  // Keys without Value are skipped; texts are trimmed; 0x is hexadecimal.
  const std::vector<std::pair<std::int32_t, std::string>> keys = {{3, "T"}, {4, "PTP"}};
  EXPECT_EQ(sync.values, keys);
  // No Tag after an option with one: an empty tag; no Default: 0.
  EXPECT_EQ(table->options[1].code, 5);
  EXPECT_EQ(table->options[1].name, "");
  EXPECT_EQ(table->options[1].defaultValue, 0);
  EXPECT_EQ(table->options[2].name, "Supply");
  EXPECT_NE(mgr.findOptionTable(0x7FFFFFFF, 0x7FFFFFFF), nullptr);

  // A listing without options leaves the tables as they are.
  stopCache();
  writeLibraryFile("EnclosureListing.xml", "<EnclosureListing><Key2Name/></EnclosureListing>");
  startCache();
  loadEnclosureOptionsTable();
  EXPECT_NE(mgr.findOptionTable(1, 2), nullptr);
  // One with an empty section empties them.
  stopCache();
  writeLibraryFile("EnclosureListing.xml", "<EnclosureListing><EnclosureOptions/></EnclosureListing>");
  startCache();
  loadEnclosureOptionsTable();
  EXPECT_EQ(mgr.findOptionTable(1, 2), nullptr);
}

}  // namespace
