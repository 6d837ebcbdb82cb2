// The listing items through the exports on a started driver with a
// simulated 4130 LV: the key table and raw sections of the board listing,
// the EEPROM entries and the default document of one entry, and the
// peripherals of a listing without any.
#include <pugixml.hpp>
#include <sstream>
#include <string>

#include "sim_support.h"

namespace korva_host {
namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\"?>";

// The document's root as an element text, as a host composes an entry.
std::string xmlText(const pugi::xml_document& document) {
  std::ostringstream out;
  document.document_element().print(out, "", pugi::format_raw);
  return out.str();
}

class BoardListingItems : public StartedSimulated4130Lv {
 protected:
  static pugi::xml_node parsed(pugi::xml_document& document, const TextAnswer& answer) {
    EXPECT_EQ(answer.result, 0);
    EXPECT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
    return document.document_element();
  }
};

TEST_F(BoardListingItems, TheKeyTableNamesEveryKeyOnOneLine) {
  const TextAnswer entries = getText("BoardListing/Key2Name", "entries");
  EXPECT_EQ(entries.text.find_first_of("\r\n"), std::string::npos);
  pugi::xml_document document;
  const pugi::xml_node root = parsed(document, entries);
  EXPECT_STREQ(root.name(), "Entries");
  const struct {
    const char* name;
    const char* version;
  } cases[] = {{"KORVA-4130-LV", "01000"}, {"KORVA-4130-LV-L1B", "01100"}};
  for (const auto& c : cases) {
    const pugi::xml_node key = root.find_child_by_attribute("Key2Name", "Name", c.name);
    ASSERT_TRUE(key) << c.name;
    EXPECT_STREQ(key.attribute("BaseModel").value(), "02000001");
    EXPECT_STREQ(key.attribute("BaseVersion").value(), c.version);
    EXPECT_STREQ(key.attribute("ConModel").value(), "FFFFFFFF");
  }
  EXPECT_EQ(setText("BoardListing/Key2Name", "entries", "x"), ERR_COMMAND_NOT_ALLOWED);
}

TEST_F(BoardListingItems, TheRawItemsAreTheListingSectionsAlone) {
  const struct {
    const char* target;
    const char* root;
  } cases[] = {{"BoardListing/Key2Name", "Key2Name"}, {"BoardListing/Listing", "Listing"}};
  // The whole listing section: a host offers room for all of it.
  constexpr std::size_t kRoom = 1 << 21;
  for (const auto& c : cases) {
    const TextAnswer raw = getText(c.target, "raw", kRoom);
    EXPECT_EQ(raw.result, 0) << c.target;
    EXPECT_EQ(raw.text.rfind(std::string("<") + c.root + ">", 0), 0u) << raw.text.substr(0, 80);
  }
  pugi::xml_document document;
  EXPECT_TRUE(
      parsed(document, getText("BoardListing/Key2Name", "raw")).find_child_by_attribute("KEY", "BaseVersion", "01100"));
}

TEST_F(BoardListingItems, AnEntrySentBackGivesItsResolvedDefaultDocument) {
  pugi::xml_document shortList;
  const pugi::xml_node shortRoot = parsed(shortList, getText("BoardListing/BaseEEPROM", "entriesshort"));
  int models4130 = 0;
  for (pugi::xml_node entry : shortRoot.children("BaseEEPROM"))
    models4130 += std::string(entry.attribute("BaseModel").value()) == "02000001";
  EXPECT_EQ(models4130, 1) << "one element per base model";

  pugi::xml_document entries;
  const pugi::xml_node entry =
      parsed(entries, getText("BoardListing/BaseEEPROM", "entries")).find_child_by_attribute("Name", "KORVA-4130-LV");
  ASSERT_TRUE(entry);
  pugi::xml_document one;
  one.append_copy(entry);
  const std::string entryText = xmlText(one);
  for (const char* prefix : {"default/", "DEFAULT/"}) {
    const TextAnswer answer = getText("BoardListing/BaseEEPROM", prefix + entryText);
    ASSERT_EQ(answer.result, 0) << prefix;
    EXPECT_EQ(answer.text.rfind(kDeclaration, 0), 0u);
    pugi::xml_document document;
    const pugi::xml_node root = parsed(document, answer);
    EXPECT_STREQ(root.attribute("Name").value(), "KORVA-4130-LV");
    EXPECT_STREQ(root.child("BoardInfo").child_value("BaseVersion"), "01000");
    EXPECT_FALSE(root.select_node(".//ImportFrom")) << "the imports are resolved";
  }
  const auto withAttribute = [&](const char* name, const char* value) {
    pugi::xml_document copy;
    copy.reset(one);
    copy.document_element().attribute(name).set_value(value);
    return xmlText(copy);
  };
  const std::string refused[] = {
      "default/" + withAttribute("BaseVersion", "09000"),
      "default/" + withAttribute("BaseModel", "0200'0001"),
      "default/<ConEEPROM ConModel=\"FFFFFFFF\" ConVersion=\"01000\"/>",
      "default/<BaseEEPROM BaseModel=\"02000001\"/>",
      "default/not xml",
  };
  for (const std::string& item : refused)
    EXPECT_EQ(getText("BoardListing/BaseEEPROM", item).result, ERR_PARAM_INVALID) << item;
}

TEST_F(BoardListingItems, TheEnclosureKeyTableAndItsSection) {
  const TextAnswer entries = getText("EnclosureListing/Key2Name", "entries");
  EXPECT_EQ(entries.text.find_first_of("\r\n"), std::string::npos);
  pugi::xml_document document;
  const pugi::xml_node root = parsed(document, entries);
  EXPECT_STREQ(root.name(), "Entries");
  EXPECT_TRUE(root.child("Key2Name")) << entries.text;
  const TextAnswer raw = getText("EnclosureListing/Key2Name", "raw");
  EXPECT_EQ(raw.result, 0);
  EXPECT_EQ(raw.text.rfind("<Key2Name>", 0), 0u) << raw.text.substr(0, 80);
}

TEST_F(BoardListingItems, AListingWithoutPeripheralsAnswersEmptyTexts) {
  const TextAnswer entries = getText("BoardListing/Peripherals", "entries");
  EXPECT_EQ(entries.result, 0);
  EXPECT_EQ(entries.text, "");
  const TextAnswer device = getText("BoardListing/Peripherals", "default/<DeviceEEPROM BaseModel=\"12345678\"/>");
  EXPECT_EQ(device.result, 0);
  EXPECT_EQ(device.text, "");
}

}  // namespace
}  // namespace korva_host
