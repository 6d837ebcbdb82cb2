// A simulated 4130 LV whose description names the XK27R connector block
// ("Teds_XK27R"): the start looks for the block through the board's
// connector-block access and its SC18IM700 EEPROM access. The 4130 LV has
// no board UART back end to set the bridge's rate with, so no block
// answers: the board keeps its own description, and the developer log
// names what was missing. The listed 4312 dLV names the block too; a
// simulated one whose simulation entry names it carries it behind its
// register UART: the start reads the block's identification record from
// its EEPROM, and the channels' TEDS come through the block's 1-Wire
// bridges.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pugixml.hpp>
#include <string>

#include "sim_support.h"

namespace korva_host {
namespace {

namespace fs = std::filesystem;

std::string connectorBlock4130(const std::string& logger) {
  return logger + simulatedBoards({"<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' "
                                   "FeatureSet='00000000'/><EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                                  simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

class ConnectorBlockBoard : public HostTest {
 protected:
  // Runs the test on a copy of the library whose board listing gives the
  // 4130 LV the XK27R connector block.
  bool runWithConnectorBlockListing() {
    if (inInstalledCopy()) return false;
    const fs::path folder = fs::path(libraryPath()).parent_path();
    std::string listing = readFile(folder / "BoardListing.xml");
    const std::string own = "<TedsType>Teds_4130</TedsType>";
    const std::size_t at = listing.find(own);
    EXPECT_NE(at, std::string::npos) << "the built listing no longer describes the 4130's TEDS";
    if (at != std::string::npos) listing.replace(at, own.size(), "<TedsType>Teds_XK27R</TedsType>");
    return runInInstalledCopy(
        KORVA_HOST_TEST_BINARY,
        {{"BoardListing.xml", listing}, {"EnclosureListing.xml", readFile(folder / "EnclosureListing.xml")}});
  }
};

TEST_F(ConnectorBlockBoard, TheStartLooksForTheBlockAndKeepsTheBoardsDescription) {
  if (runWithConnectorBlockListing()) return;
  writeConfiguration(connectorBlock4130(loggerSection("LogFuncCalls")));
  const Start s = start();
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(getText("BoardId0/ai", "channels").text, "8");
  const TextAnswer name = getXml("BoardId0/BoardProperties", "BoardSetup/BaseBoard/TedsType");
  EXPECT_EQ(name.result, 0);
  EXPECT_NE(name.text.find("Teds_XK27R"), std::string::npos) << name.text;
  stop();

  const std::string log = developerLog();
  EXPECT_FALSE(linesWith(log, "Entering xk27r::XK27RAccess::detectDevice(void)").empty()) << log;
  EXPECT_TRUE(linesWith(log, "Seam not filled: makeXK27RE2PRomAccess").empty()) << log;
  EXPECT_FALSE(linesWith(log, "Unable to set baud rate to HW").empty()) << log;
  EXPECT_TRUE(linesWith(log, "Identifier valid").empty());
}

// The listed 16-channel 4312 dLV reads its TEDS through the block and
// drives it with its UART back end.
using ConnectorBlock4312dLV = HostTest;

TEST_F(ConnectorBlock4312dLV, TheStartReadsTheBlocksIdentificationRecord) {
  writeConfiguration(loggerSection("LogDeveloperDebug") +
                     simulatedBoards({"<KEY BaseModel='02000005' BaseVersion='01000' ConModel='FFFFFFFF' "
                                      "FeatureSet='00000000'/><EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"
                                      "<ConnectorBlock>XK27R</ConnectorBlock>"},
                                     simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"})));
  ASSERT_EQ(start().result, 0);
  EXPECT_EQ(getText("BoardId0/ai", "channels").text, "16");
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  // The open names the block by the record it read.
  const TextAnswer device = getText("BoardId0/DeviceEEPROM0", "read");
  EXPECT_EQ(device.result, 0);
  pugi::xml_document record;
  ASSERT_TRUE(record.load_string(device.text.c_str())) << device.text;
  EXPECT_STREQ(record.child("EEPROM").child_value("DisplayName"), "KORVA-X-DLV-XK27-D9");
  EXPECT_STREQ(record.child("EEPROM").child_value("Model"), "00XK27R0");
  stop();

  const std::string log = developerLog();
  EXPECT_TRUE(linesWith(log, "Unable to set baud rate to HW").empty()) << log;
  EXPECT_FALSE(linesWith(log, "Identifier valid").empty()) << log;
  // The record's device text, as the EEPROM holds it.
  const std::vector<std::string> content = linesWith(log, "E2P content");
  ASSERT_FALSE(content.empty()) << log;
  EXPECT_NE(content.front().find("<DisplayName>KORVA-X-DLV-XK27-D9</DisplayName>"), std::string::npos)
      << content.front();
  EXPECT_NE(content.front().find("<SerialNumber>12345678</SerialNumber>"), std::string::npos) << content.front();
  EXPECT_TRUE(linesWith(log, "XML validation failed").empty()) << log;
}

// The block's sensors: ten DS2431 on the two DS2482-800 bridges, sensor i
// (serial 0x6B2D00 + i) on AI channel i, each with a template-30 TEDS that
// reads back field by field; the channels beyond have none.
struct BlockSensor {
  int channel;
  const char* serial;  // empty: no sensor
  const char* model;
  uint32_t minimum;  // single-precision bits of the physical limits
  uint32_t maximum;
};

// The bits of the single-precision value a TEDS text gives.
uint32_t floatBits(const char* text) {
  const float value = std::strtof(text, nullptr);
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

void PrintTo(const BlockSensor& s, std::ostream* os) { *os << "AI" << s.channel; }

class ConnectorBlockSensors : public HostTest, public ::testing::WithParamInterface<BlockSensor> {};

TEST_P(ConnectorBlockSensors, TheChannelsTedsIsReadThroughTheBlock) {
  writeConfiguration(simulatedBoards({"<KEY BaseModel='02000005' BaseVersion='01000' ConModel='FFFFFFFF' "
                                      "FeatureSet='00000000'/><EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"
                                      "<ConnectorBlock>XK27R</ConnectorBlock>"},
                                     simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"})));
  ASSERT_EQ(setText("driver/api/config/sleeps", "skip", "true"), 0);
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  const BlockSensor& sensor = GetParam();
  const TextAnswer answer = getText("BoardId0/AI" + std::to_string(sensor.channel), "tedsreadex", 1 << 20);
  ASSERT_EQ(answer.result, 0);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
  const pugi::xml_node teds = document.child("TEDSData");
  if (*sensor.serial == '\0') {
    EXPECT_STREQ(teds.child_value("TEDSType"), "") << answer.text;
    EXPECT_FALSE(teds.child("TEDSInfo")) << answer.text;
    return;
  }
  EXPECT_STREQ(teds.child_value("TEDSType"), "DS2431");
  EXPECT_STREQ(teds.child_value("SerialNumber"), sensor.serial);
  const pugi::xml_node info = teds.child("TEDSInfo");
  EXPECT_STREQ(info.attribute("Model").value(), sensor.model) << answer.text;
  EXPECT_STREQ(info.attribute("Serial").value(), "123456");
  const pugi::xml_node templ = info.child("Template");
  EXPECT_STREQ(templ.attribute("Number").value(), "30");
  EXPECT_EQ(floatBits(templ.find_child_by_attribute("Property", "Name", "MinPhysVal").text().get()), sensor.minimum);
  EXPECT_EQ(floatBits(templ.find_child_by_attribute("Property", "Name", "MaxPhysVal").text().get()), sensor.maximum);
  // The fields after the limits: the electrical range, the voltage range
  // in 10 mV steps; the calibration the block's images carry.
  const auto property = [&templ](const char* name) {
    return std::string(templ.find_child_by_attribute("Property", "Name", name).text().get());
  };
  const auto volts = [](uint32_t bits) {
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return static_cast<double>(value);
  };
  EXPECT_NEAR(std::strtod(property("MinElecVal").c_str(), nullptr), volts(sensor.minimum), 0.005);
  EXPECT_NEAR(std::strtod(property("MaxElecVal").c_str(), nullptr), volts(sensor.maximum), 0.005);
  EXPECT_EQ(property("CalInitials"), "VLM");
  EXPECT_EQ(property("CalPeriod"), "730");
  EXPECT_EQ(property("MeasID"), "874");
}

INSTANTIATE_TEST_SUITE_P(Listed4312dLV, ConnectorBlockSensors,
                         ::testing::Values(BlockSensor{0, "0000006B2D00", "4", 0xC1200000, 0x41200000},
                                           BlockSensor{7, "0000006B2D07", "51", 0xC03F2B02, 0x40417F63},
                                           BlockSensor{9, "0000006B2D09", "7", 0x00000000, 0x40F00000},
                                           BlockSensor{10, "", "", 0, 0}),
                         PrintedCaseName());

}  // namespace
}  // namespace korva_host
