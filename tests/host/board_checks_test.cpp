// The board checks of a simulated 4130 LV through the exports: the
// hardware check and the I2C check of the channel expanders its listing
// names, their result documents, the bad definitions a test listing gives
// them and the configuration the hardware check leaves as it found it.
#include <pugixml.hpp>
#include <regex>
#include <string>

#include "sim_support.h"

namespace korva_host {
namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\"?>";

struct Parsed {
  pugi::xml_document document;
  pugi::xml_node root;
};

// A one-line document with the 1.0 declaration, parsed.
void parse(const TextAnswer& answer, Parsed& parsed) {
  ASSERT_EQ(answer.result, 0);
  ASSERT_EQ(answer.text.rfind(kDeclaration, 0), 0u) << answer.text.substr(0, 80);
  ASSERT_EQ(answer.text.find('\n'), std::string::npos) << "one line";
  ASSERT_TRUE(parsed.document.load_string(answer.text.c_str()));
  parsed.root = parsed.document.document_element();
}

std::string lastAttributeName(const pugi::xml_node& node) { return node.last_attribute().name(); }

class BoardChecks : public OpenSimulated4130Lv {};

TEST_F(BoardChecks, BeforeAnyCheckEveryPartIsUndone) {
  Parsed p;
  ASSERT_NO_FATAL_FAILURE(parse(getText("BoardId0", "hardwarecheck"), p));
  EXPECT_STREQ(p.root.name(), "HardwareCheck");
  EXPECT_EQ(p.root.attribute("ApiVersion").value(), getText("driver/api", "version").text);
  pugi::xml_node board = p.root.child("BoardId0");
  ASSERT_TRUE(board);
  EXPECT_STREQ(board.attribute("BrdName").value(), "KORVA-4130-LV");
  EXPECT_TRUE(board.attribute("Slot"));
  EXPECT_TRUE(board.attribute("SerialNumber"));
  EXPECT_TRUE(std::regex_match(board.attribute("BaseFirmwareVersion").value(), std::regex("[0-9a-f]{4,}")));
  EXPECT_STREQ(board.attribute("Passed").value(), "Undone");
  EXPECT_EQ(lastAttributeName(board), "Passed");
  EXPECT_FALSE(board.attribute("MCUFirmwareVersion")) << "the 4130 LV has no microcontroller";
  std::vector<std::string> targets;
  for (pugi::xml_node check : board.children("Check")) {
    targets.emplace_back(check.attribute("Target").value());
    EXPECT_STREQ(check.attribute("Type").value(), "HardwareCheck");
    EXPECT_STREQ(check.attribute("Passed").value(), "Undone");
  }
  EXPECT_EQ(targets, (std::vector<std::string>{"Base", "AI0", "AI1", "AI2", "AI3", "AI4", "AI5", "AI6", "AI7"}));
}

TEST_F(BoardChecks, TheBaseCheckWritesOnePassedItemPerExpander) {
  ASSERT_EQ(setText("BoardId0/Base", "hardwarecheck", ""), 0);
  Parsed p;
  ASSERT_NO_FATAL_FAILURE(parse(getText("BoardId0/Base", "hardwarecheck"), p));
  pugi::xml_node board = p.root.child("BoardId0");
  EXPECT_STREQ(board.attribute("Passed").value(), "True");
  pugi::xml_node check = board.child("Check");
  EXPECT_STREQ(check.attribute("Target").value(), "Base");
  EXPECT_STREQ(check.attribute("Type").value(), "HardwareCheck");
  EXPECT_STREQ(check.attribute("Test").value(), "I2CCheck");
  EXPECT_STREQ(check.attribute("Passed").value(), "True");
  EXPECT_EQ(lastAttributeName(check), "Passed");
  EXPECT_TRUE(std::regex_match(check.child_value("Date"), std::regex("\\d\\d\\.\\d\\d\\.\\d{4}")));
  EXPECT_TRUE(std::regex_match(check.child_value("Time"), std::regex("\\d\\d:\\d\\d:\\d\\d")));
  // The LM73 of the base board at its power-on 25 degrees; no connector
  // board.
  EXPECT_STREQ(check.child_value("BaseBoardTemp"), "25.00");
  EXPECT_STREQ(check.child_value("ConPanelTemp"), "False");
  for (int i = 0; i < 8; ++i) {
    pugi::xml_node item = check.child(("ID" + std::to_string(i)).c_str());
    ASSERT_TRUE(item) << i;
    EXPECT_EQ(std::string(item.attribute("Device").value()), "AI" + std::to_string(i) + " channel expander");
    EXPECT_STREQ(item.attribute("Passed").value(), "True") << i;
    EXPECT_STREQ(item.attribute("TriesNeeded").value(), "1") << i;
  }
  EXPECT_FALSE(check.child("ID8"));
  // The AI channels have not been checked: the whole board is undone.
  Parsed whole;
  ASSERT_NO_FATAL_FAILURE(parse(getText("BoardId0", "hardwarecheck"), whole));
  EXPECT_STREQ(whole.root.child("BoardId0").attribute("Passed").value(), "Undone");
}

// The board's description carries its place: the check document names the
// slot the host reads for the board, and its property document the
// enclosure.
TEST_F(BoardChecks, TheDocumentsNameTheBoardsSlot) {
  ASSERT_EQ(setText("BoardId0/Base", "hardwarecheck", ""), 0);
  Parsed p;
  ASSERT_NO_FATAL_FAILURE(parse(getText("BoardId0/Base", "hardwarecheck"), p));
  const TextAnswer slot = getText("BoardId0", "slotno");
  ASSERT_EQ(slot.result, 0);
  EXPECT_EQ(slot.text, "2");
  EXPECT_EQ(std::string(p.root.child("BoardId0").attribute("Slot").value()), slot.text) << p.root.first_child().name();
  Parsed properties;
  ASSERT_NO_FATAL_FAILURE(parse(getText("BoardId0", "boardproperties", 1 << 22), properties));
  EXPECT_STREQ(properties.root.child("SystemInfo").child_value("SlotNo"), "2");
  EXPECT_STREQ(properties.root.child("SystemInfo").child_value("ChassisNo"), "0");
}

TEST_F(BoardChecks, TheCheckRestoresTheConfiguration) {
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "5000"), 0);
  ASSERT_EQ(setText("BoardId0/AI0", "Range", "1 V"), 0);
  const std::string rate = getText("BoardId0/AcqProp", "SampleRate").text;
  const std::string range = getText("BoardId0/AI0", "Range").text;
  ASSERT_EQ(setText("BoardId0/Base", "hardwarecheck", ""), 0);
  EXPECT_EQ(getText("BoardId0/AcqProp", "SampleRate").text, rate);
  EXPECT_EQ(getText("BoardId0/AI0", "Range").text, range);
  EXPECT_EQ(getText("BoardId0", "configresult").text.rfind(std::string(kDeclaration) + "<Results", 0), 0u);
}

TEST_F(BoardChecks, AnAcquiringBoardIsNotChecked) {
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "5000"), 0);
  const std::string rate = getText("BoardId0/AcqProp", "SampleRate").text;
  // No DMA ring: the start does not wait for one.
  ASSERT_EQ(setText("BoardId0/AcqProp", "DMABuffer0Enabled", "False"), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), 0);
  EXPECT_EQ(setText("BoardId0/Base", "hardwarecheck", ""), ERR_COMMAND_NOT_ALLOWED);
  EXPECT_EQ(getText("BoardId0/AcqProp", "SampleRate").text, rate);
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), 0);
}

TEST_F(BoardChecks, TheI2CCheckHasItsOwnDocument) {
  ASSERT_EQ(setText("BoardId0", "i2ccheck", ""), 0);
  Parsed p;
  ASSERT_NO_FATAL_FAILURE(parse(getText("BoardId0", "i2ccheck"), p));
  EXPECT_STREQ(p.root.name(), "I2CCheck");
  pugi::xml_node base = p.root.child("BoardId0").child("BaseBoard");
  pugi::xml_node check = base.child("Check");
  EXPECT_STREQ(check.attribute("Type").value(), "I2CCheck");
  EXPECT_STREQ(check.attribute("Passed").value(), "True");
  EXPECT_STREQ(base.attribute("Passed").value(), check.attribute("Passed").value());
  EXPECT_STREQ(check.child("ID7").attribute("Passed").value(), "True");
}

TEST_F(BoardChecks, TargetsOtherThanBaseAndConAreRefused) {
  EXPECT_EQ(setText("BoardId0/mcu", "hardwarecheck", ""), ERR_TARGET_UNKNOWN);
  EXPECT_EQ(getText("BoardId0/mcu", "hardwarecheck").result, ERR_TARGET_UNKNOWN);
  EXPECT_EQ(setText("BoardId0/mcu", "i2ccheck", ""), ERR_TARGET_UNKNOWN);
  EXPECT_EQ(setText("BoardId0/BoardInfo", "i2ccheck", ""), ERR_TARGET_UNKNOWN);
  // The data-transfer check is a check of the base board.
  EXPECT_EQ(setText("BoardId0", "datatransfercheck", "TransferCheck"), ERR_TARGET_UNKNOWN);
  EXPECT_EQ(getText("BoardId0", "datatransfercheck").result, ERR_TARGET_UNKNOWN);
}

TEST_F(BoardChecks, ADataTransferCheckNeedsItsDefinition) {
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "5000"), 0);
  const std::string rate = getText("BoardId0/AcqProp", "SampleRate").text;
  // The phases compare with case; the listing defines no data-transfer test.
  for (const char* phase : {"configbrds", "TransferCheck"}) {
    EXPECT_EQ(setText("BoardId0/Base", "datatransfercheck", phase), 0) << phase;
    EXPECT_EQ(getText("BoardId0/AcqProp", "SampleRate").text, rate) << phase;
  }
  Parsed p;
  ASSERT_NO_FATAL_FAILURE(parse(getText("BoardId0/Base", "datatransfercheck"), p));
  EXPECT_STREQ(p.root.name(), "DataTransferCheck");
  pugi::xml_node board = p.root.child("BoardId0");
  EXPECT_STREQ(board.attribute("Passed").value(), "Undone") << "no document";
  EXPECT_STREQ(board.child("Check").attribute("Type").value(), "DataTransferCheck");
  EXPECT_STREQ(board.child("Check").attribute("Passed").value(), "Undone");
}

// Before any range check its document holds the channel undone.
TEST_F(BoardChecks, BeforeAnyRangeCheckTheChannelIsUndone) {
  Parsed p;
  ASSERT_NO_FATAL_FAILURE(parse(getText("BoardId0/AI0", "hardwarecheckrange"), p));
  EXPECT_STREQ(p.root.name(), "HardwareCheckRange");
  const pugi::xml_node check = p.root.child("BoardId0").child("Check");
  EXPECT_STREQ(check.attribute("Target").value(), "AI0");
  EXPECT_STREQ(check.attribute("Passed").value(), "Undone");
}

// A listing whose first expander check writes three digits and whose
// second has no hexadecimal address: both fail before the bus is touched.
// The third becomes a common-mode potentiometer test of two steps, which
// that procedure cannot run.
class BadCheckDefinitions : public HostTest {
 protected:
  bool runWithBadListing() {
    return runInInstalledCopy(
        KORVA_HOST_TEST_BINARY,
        listingsWithEdits(
            {{"BoardName=\"4130-LV\"", "CMD=\"0x00\" SCLSource=\"0x10000\"", "CMD=\"0x123\" SCLSource=\"0x10000\""},
             {"BoardName=\"4130-LV\"", "Adress=\"0x44\" CMD=\"0x00\" SCLSource=\"0x20000\"",
              "Adress=\"zz\" CMD=\"0x00\" SCLSource=\"0x20000\""},
             {"BoardName=\"4130-LV\"", "Adress=\"0x44\" CMD=\"0x00\" SCLSource=\"0x40000\">AI2 channel expander",
              "Name=\"CMR Poti dACC 0\"><TestStep Adress=\"0x5C\" CMD=\"0x00\"/><TestStep Adress=\"0x5C\" "
              "CMD=\"0x01\"/>"}}));
  }
};

TEST_F(BadCheckDefinitions, FailInTheDocument) {
  if (runWithBadListing()) return;
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/Base", "hardwarecheck", ""), 0);
  Parsed p;
  ASSERT_NO_FATAL_FAILURE(parse(getText("BoardId0/Base", "hardwarecheck"), p));
  pugi::xml_node board = p.root.child("BoardId0");
  pugi::xml_node check = board.child("Check");
  for (const char* id : {"ID0", "ID1", "ID2"}) {
    EXPECT_STREQ(check.child(id).attribute("Passed").value(), "HardwareError") << id;
    EXPECT_STREQ(check.child(id).attribute("TriesNeeded").value(), "UnknownText") << id;
  }
  EXPECT_STREQ(check.child("ID3").attribute("Passed").value(), "True");
  EXPECT_STREQ(check.attribute("Passed").value(), "HardwareError");
  EXPECT_STREQ(board.attribute("Passed").value(), "HardwareError");
}

// A step that names no bus (no "SCLSource", or 0) selects none: it fails
// instead of writing on the bus the step before it selected, where the same
// expander answers.
class ChecksWithoutABus : public HostTest {
 protected:
  bool runWithoutBuses() {
    return runInInstalledCopy(
        KORVA_HOST_TEST_BINARY,
        listingsWithEdits({{"BoardName=\"4130-LV\"", "CMD=\"0x00\" SCLSource=\"0x20000\"", "CMD=\"0x00\""},
                           {"BoardName=\"4130-LV\"", "SCLSource=\"0x40000\"", "SCLSource=\"0x0\""}}));
  }
};

TEST_F(ChecksWithoutABus, FailInsteadOfUsingTheBusSelectedBefore) {
  if (runWithoutBuses()) return;
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  ASSERT_EQ(setText("BoardId0", "i2ccheck", ""), 0);
  Parsed p;
  ASSERT_NO_FATAL_FAILURE(parse(getText("BoardId0", "i2ccheck"), p));
  pugi::xml_node check = p.root.child("BoardId0").child("BaseBoard").child("Check");
  EXPECT_STREQ(check.child("ID0").attribute("Passed").value(), "True");
  for (const char* id : {"ID1", "ID2"}) EXPECT_STRNE(check.child(id).attribute("Passed").value(), "True") << id;
  EXPECT_STREQ(check.child("ID3").attribute("Passed").value(), "True");
  EXPECT_STRNE(check.attribute("Passed").value(), "True");
}

// A listing whose 4130 LV defines the board RAM test twice (the second
// name differs only in case) and the geographic-address test; with
// `avalon` its FPGA is an Avalon one.
class CommandTestDefinitions : public HostTest {
 protected:
  bool runWithCommandTests(bool avalon) {
    std::vector<ListingEdit> edits = {{"BoardName=\"4130-LV\"", "<Expander0 ",
                                       "<Ram Type=\"Command\" CMD=\"BoardRamCheck\">Board RAM</Ram>"
                                       "<RamAgain Type=\"Command\" CMD=\"boardramcheck\">Board RAM again</RamAgain>"
                                       "<Pins Type=\"Command\" CMD=\"GA_PIN_Check\">Slot pins</Pins><Expander0 "}};
    if (avalon) edits.push_back({"BoardName=\"4130-LV\"", "<McuType>", "<FpgaType>Avalon</FpgaType><McuType>"});
    return runInInstalledCopy(KORVA_HOST_TEST_BINARY, listingsWithEdits(edits));
  }
  // The command tests' items of the base document after a base check.
  void checkCommandItems(const char* passed) {
    writeConfiguration(oneSimulated4130Lv());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    ASSERT_EQ(setText("BoardId0/Base", "hardwarecheck", ""), 0);
    Parsed p;
    ASSERT_NO_FATAL_FAILURE(parse(getText("BoardId0/Base", "hardwarecheck"), p));
    pugi::xml_node check = p.root.child("BoardId0").child("Check");
    // The eight expander checks come first.
    EXPECT_STREQ(check.child("ID8").attribute("Device").value(), "Board RAM");
    EXPECT_STREQ(check.child("ID8").attribute("Passed").value(), passed);
    EXPECT_STREQ(check.child("ID9").attribute("Device").value(), "Slot pins");
    EXPECT_STREQ(check.child("ID9").attribute("Passed").value(), passed);
    EXPECT_FALSE(check.child("ID10")) << "one RAM test, whatever the case of its name";
  }
};

TEST_F(CommandTestDefinitions, TheRegisterTestsDoNotApplyToALegacyFpga) {
  if (runWithCommandTests(false)) return;
  ASSERT_NO_FATAL_FAILURE(checkCommandItems("NA"));
}

TEST_F(CommandTestDefinitions, SimulatedAvalonBoardsPassTheRegisterTests) {
  if (runWithCommandTests(true)) return;
  ASSERT_NO_FATAL_FAILURE(checkCommandItems("True"));
}

// A listing whose CAN-4 defines one loopback check: one check per channel.
// The simulated channels loop the frames back, but the check's set-up
// needs a board counter (the CAN-4 has none) and a reset and update the
// CAN-4 does not provide yet, so its outcome is not asserted here; the
// loopback's own logic is tested over scripted calls beside the module.
// The listed CAN-4 defines a loopback check for each of its channels.
class CanChecks : public HostTest {};

TEST_F(CanChecks, EveryChannelGetsItsItemAndAnOpenSessionIsKept) {
  writeConfiguration(simulatedCan4And4130Lv());
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/CAN1", "BaudRate", "250000"), 0);
  const std::string rate = getText("BoardId0/CAN1", "BaudRate").text;
  ASSERT_EQ(setText("BoardId0", "cancheck", ""), 0);
  // The check's loopback settings do not outlive it.
  EXPECT_EQ(getText("BoardId0/CAN1", "BaudRate").text, rate);
  EXPECT_EQ(getText("BoardId0/CAN1", "Loopback").text, "False");
  Parsed p;
  ASSERT_NO_FATAL_FAILURE(parse(getText("BoardId0", "cancheck"), p));
  pugi::xml_node check = p.root.child("BoardId0").child("BaseBoard").child("Check");
  EXPECT_STREQ(check.attribute("Type").value(), "CANCheck");
  for (int i = 0; i < 4; ++i) {
    pugi::xml_node item = check.child(("ID" + std::to_string(i)).c_str());
    EXPECT_EQ(std::string(item.attribute("Channel").value()), "CAN" + std::to_string(i));
  }
  // A host's open CAN session is not ended by a check.
  ASSERT_EQ(api().OpenCAN(0), ERR_NONE);
  EXPECT_EQ(setText("BoardId0", "cancheck", ""), ERR_DAQ_ALREADY_STARTED);
  EXPECT_EQ(api().CloseCAN(0), ERR_NONE);
}

class TwoBoardChecks : public HostTest {};

TEST_F(TwoBoardChecks, AllBoardsGetOneDocumentEach) {
  writeConfiguration(
      simulatedBoards({"<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' "
                       "FeatureSet='00000000'/>",
                       "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' "
                       "FeatureSet='00000000'/>"}));
  ASSERT_EQ(start().result, 0);
  for (int32_t board : {0, 1}) ASSERT_EQ(api().SetParam_i32(board, CMD_OPEN_BOARD, 0), ERR_NONE);
  ASSERT_EQ(setText("BoardIdAll/Base", "hardwarecheck", ""), 0);
  Parsed p;
  ASSERT_NO_FATAL_FAILURE(parse(getText("BoardIdAll/Base", "hardwarecheck"), p));
  for (const char* board : {"BoardId0", "BoardId1"}) {
    pugi::xml_node check = p.root.child(board).child("Check");
    EXPECT_STREQ(check.attribute("Passed").value(), "True") << board;
    EXPECT_TRUE(check.child("ID7")) << board;
  }
}

}  // namespace
}  // namespace korva_host
