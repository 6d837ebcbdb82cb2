// The device EEPROM items through the real router on a device list set on
// the board object: the device's document, the fallback of a device
// without valid XML, and the texts a write refuses before touching the
// connector block.
#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "E2PromFacet.h"
#include "KorvaBoardMgr.h"
#include "config_rows.h"
#include "korva_core/Seams.h"

namespace config_test {
namespace {

// Puts two devices on an open board: the first has a document, the second has none and so takes
// the fallback path.
class DeviceEEPromItems : public ConfigDocumentTest {
 protected:
  void SetUp() override {
    ConfigDocumentTest::SetUp();
    useOneItemsBoard();
    g_boardProps[0].Opened = true;
    auto document = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(document->load_string("<EEPROM><DisplayName>XK27R</DisplayName><Model>0000ABCD</Model></EEPROM>"));
    // The model numbers matter to the tests: reads show them as eight hexadecimal digits, 0x12EF
    // as 000012EF.
    devices() = {{0xABCD, "XK27R", document}, {0x12EF, "TOLVA-27R", nullptr}};
  }
  void TearDown() override {
    g_boardProps[0].Opened = false;
    korva_seams::ResetBoardLogical.clear();
    ConfigDocumentTest::TearDown();
  }
  // Returns a reference to the board's own list, so the assignment in SetUp changes what the
  // router sees.
  static std::vector<E2PromDataProcessorEntry>& devices() {
    return getBoardMgr().part<BoardFacetAccess>(0)->facet<E2PromFacet>().dataProcessors();
  }
  static int get(const char* target, std::string& text) { return InternalGetParamStruct_str(target, "read", text); }
};

// The list has two entries, so index 2 is the first one outside it, for reads and writes alike.
// Closing the board makes even the valid index 0 fail.
TEST_F(DeviceEEPromItems, ReadGivesTheDocumentOrTheDevicesNameAndModel) {
  std::string text;
  ASSERT_EQ(get("BoardId0/DeviceEEPROM0", text), 0);
  EXPECT_EQ(text, "<?xml version=\"1.0\"?><EEPROM><DisplayName>XK27R</DisplayName><Model>0000ABCD</Model></EEPROM>");
  ASSERT_EQ(get("BoardId0/DeviceEEPROM1", text), 0);
  EXPECT_EQ(text,
            "<?xml version=\"1.0\"?><EEPROM><DisplayName>TOLVA-27R</DisplayName><Model>000012EF</Model></EEPROM>");
  EXPECT_EQ(get("BoardId0/DeviceEEPROM2", text), ERROR_EEPROM_READ_FAILED) << "one beyond the list";
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0/DeviceEEPROM2", "write", "<EEPROM/>"), ERROR_EEPROM_WRITE_FAILED);
  g_boardProps[0].Opened = false;
  EXPECT_EQ(get("BoardId0/DeviceEEPROM0", text), ERROR_EEPROM_READ_FAILED) << "a closed board";
}

TEST_F(DeviceEEPromItems, AWriteRefusesTextsThatAreNotTheBlocksDescription) {
  int writes = 0;
  // Both doubles would let a write through, so a text that is not refused early enough raises the
  // count.
  korva_seams::connectorBlockAccessConfirmed.fill([](xk27r::XK27RAccess&, bool& flag) {
    flag = true;
    return 0;
  });
  korva_seams::connectorBlockSetDeviceXML.fill([&writes](xk27r::XK27RAccess&, const std::string&, bool& written) {
    ++writes;
    written = true;
    return 0;
  });
  // Well-formed and with the right model; what sets this text apart is its length of more than
  // 2100 characters.
  const std::string big = "<EEPROM><Model>0000ABCD</Model><Pad>" + std::string(2100, 'x') + "</Pad></EEPROM>";
  // In order: no XML, an unclosed root, the model of another device, no model at all, and the
  // overlong text.
  const std::string refused[] = {
      "not xml",
      "<EEPROM><Model>0000ABCD</Model>",
      "<EEPROM><Model>00001234</Model></EEPROM>",
      "<EEPROM><DisplayName>XK27R</DisplayName></EEPROM>",
      big,
  };
  for (const std::string& text : refused)
    EXPECT_EQ(InternalSetParamStruct_str("BoardId0/DeviceEEPROM0", "write", text), ERROR_EEPROM_WRITE_FAILED)
        << text.substr(0, 60);
  // The board object of the test has no connector block either.
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0/DeviceEEPROM0", "write", "<EEPROM><Model>ABCD</Model></EEPROM>"),
            ERROR_EEPROM_WRITE_FAILED);
  EXPECT_EQ(writes, 0) << "nothing reached the block";
  // The write double refers to the local counter, so it must be gone before the test returns.
  korva_seams::connectorBlockAccessConfirmed.clear();
  korva_seams::connectorBlockSetDeviceXML.clear();
}

}  // namespace
}  // namespace config_test
