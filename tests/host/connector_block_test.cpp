// A simulated 4130 LV whose description names the XK27R connector block
// ("Teds_XK27R"): the start looks for the block through the board's
// connector-block access and its SC18IM700 EEPROM access. The 4130 LV has
// no board UART back end to set the bridge's rate with, so no block
// answers: the board keeps its own description, and the developer log
// names what was missing. A simulated 4312 dLV whose simulation entry names
// the block carries it behind its register UART: with the 4312 dLV's UART
// back end the start reads the block's identification record from its
// EEPROM.
#include <filesystem>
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

class ConnectorBlock4312dLV : public HostTest {
 protected:
  // Runs the test on a copy of the library whose board listing gives the
  // 16-channel 4312 dLV the XK27R connector block and its UART back end.
  bool runWithConnectorBlockListing() {
    if (inInstalledCopy()) return false;
    const fs::path folder = fs::path(libraryPath()).parent_path();
    std::string listing = readFile(folder / "BoardListing.xml");
    const std::size_t board = listing.find("BoardName=\"4312-dLV\"");
    const std::string idLed = "<IdLedType>IdLed_4312_DLV</IdLedType>";
    const std::string updater = "<Updater>";
    const std::size_t led = listing.find(idLed, board);
    EXPECT_NE(led, std::string::npos) << "the built listing's 4312 dLV entry has no LED type";
    if (led == std::string::npos) return false;
    listing.insert(led + idLed.size(), "<TedsType>Teds_XK27R</TedsType>");
    const std::size_t updaters = listing.find(updater, led);
    EXPECT_NE(updaters, std::string::npos);
    if (updaters == std::string::npos) return false;
    listing.insert(updaters + updater.size(), "<UartUpdateType>UartUpdate_43xx_dlv</UartUpdateType>");
    return runInInstalledCopy(
        KORVA_HOST_TEST_BINARY,
        {{"BoardListing.xml", listing}, {"EnclosureListing.xml", readFile(folder / "EnclosureListing.xml")}});
  }
};

TEST_F(ConnectorBlock4312dLV, TheStartReadsTheBlocksIdentificationRecord) {
  if (runWithConnectorBlockListing()) return;
  writeConfiguration(loggerSection("LogDeveloperDebug") +
                     simulatedBoards({"<KEY BaseModel='02000005' BaseVersion='01000' ConModel='FFFFFFFF' "
                                      "FeatureSet='00000000'/><EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"
                                      "<ConnectorBlock>XK27R</ConnectorBlock>"},
                                     simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"})));
  ASSERT_EQ(start().result, 0);
  EXPECT_EQ(getText("BoardId0/ai", "channels").text, "16");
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

}  // namespace
}  // namespace korva_host
