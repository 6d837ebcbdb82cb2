// The board-information items of the timing microcontroller, the channel
// groups and the board UART on a simulated 4130 LV (no timing
// microcontroller, no UART) and on the listed TIMING-3 (STM32 timing
// microcontroller) through the exports, and the board's built-in variables
// as a listing copy's property template imports them.
#include <algorithm>
#include <pugixml.hpp>
#include <string>

#include "sim_support.h"

namespace korva_host {
namespace {

using BoardItems = OpenSimulated4130Lv;

TEST_F(BoardItems, WithoutTimingMicrocontrollerTheMcuItemsAreInternalErrors) {
  for (const char* item : {"clockcompensationvalue", "ptpmacaddress"}) {
    const TextAnswer read = getText("BoardId0", item);
    EXPECT_EQ(read.result, ERR_INTERNAL_ERROR) << item;
    EXPECT_EQ(read.text, "") << item;
    EXPECT_EQ(setText("BoardId0", item, "1"), ERR_INTERNAL_ERROR) << item;
  }
}

TEST_F(BoardItems, AGroupIsReadAsItsIndicesEachFollowedByASemicolon) {
  const struct {
    const char* value;
    int result;
    const char* read;
  } cases[] = {
      {"0;2;5", 0, "0;2;5;"},          {"3;;1;", 0, "3;1;"}, {"4x", 0, "4;"},    {"0;99", ERR_PARAM_INVALID, "4;"},
      {"-1", ERR_PARAM_INVALID, "4;"}, {"", 0, ""},          {"7;7", 0, "7;7;"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(setText("BoardId0", "groupai", c.value), c.result) << c.value;
    const TextAnswer read = getText("BoardId0", "groupai");
    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(read.text, c.read) << "after " << c.value;
  }
  for (const char* item : {"grouparef", "groupcnt", "groupbdcnt", "groupdiscret"}) {
    EXPECT_EQ(getText("BoardId0", item).text, "") << item;
    EXPECT_EQ(setText("BoardId0", item, "99"), ERR_PARAM_INVALID) << item << ": beyond the board's channels";
  }
  // The router turns a board number beyond the virtual board away before
  // any handler sees it.
  EXPECT_NE(getText("BoardId129", "groupai").result, 0);
}

TEST_F(BoardItems, TheGroupSelectorReachesExactlyTheListedChannels) {
  for (int channel = 0; channel < 8; ++channel)
    ASSERT_EQ(setText("BoardId0/AI" + std::to_string(channel), "Used", "False"), 0) << channel;
  ASSERT_EQ(setText("BoardId0", "groupai", "5;0;2"), 0);
  ASSERT_EQ(setText("BoardId0/AIGRP", "Used", "True"), 0);
  for (int channel = 0; channel < 8; ++channel) {
    const bool listed = channel == 0 || channel == 2 || channel == 5;
    EXPECT_EQ(getText("BoardId0/AI" + std::to_string(channel), "Used").text, listed ? "True" : "False") << channel;
  }
}

TEST_F(BoardItems, ReadUartOnABoardWithoutUartAnswersItsUartResultAtOnce) {
  const TextAnswer read = getText("BoardId0", "ReadUart");
  EXPECT_NE(read.result, 0);
  EXPECT_NE(read.result, ERR_FUNCTION_NOT_IMPLEMENTED);
  // No polling without a UART: the answer is the UART's own, neither an
  // empty read nor the time-out of one (100010), which are repeated.
  EXPECT_NE(read.result, ERR_INTERNAL_ERROR) << "a polled read's time-out";
  EXPECT_NE(setText("BoardId0", "WriteUart", "abc"), 0);
  EXPECT_NE(setText("BoardId0", "WriteUart", "abc"), ERR_FUNCTION_NOT_IMPLEMENTED);
}

// The rows that the listing copy's property template imports into its
// "BoardInfo".
const char* const kImportedRows[] = {
    "BoardID",
    "BoardName",
    "BoardFWRevision",
    "MCUMACAddress",
    "ConFWRevision",
    "BoardPCIDeviceID",
    "BoardChassisNo",
    "ConE2PromStatus",
    "ConE2PromHeaderStatus",
    "ConE2PromHeaderSerialNo",
    "ConE2PromAutoBackupFile",
    "ConE2PromE2PromUsage",
    "ConE2PromFormatVersion",
    "BaseE2PromHeaderSerialNo",
    "BaseE2PromHeaderStatus",
};

std::string importedRows() {
  std::string text;
  for (const char* row : kImportedRows)
    text += std::string("<") + row + "><ImportFrom src=\"__API:string(/__API/Board/" + row + ")\"/></" + row + ">";
  return text;
}

class BuiltInVariables : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    if (!inInstalledCopy()) return;
    writeConfiguration(oneSimulated4130Lv());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  }
};

TEST_F(BuiltInVariables, TheListingImportsTheBoardsRunTimeValues) {
  if (!inInstalledCopy()) {
    // The property template's own "BoardInfo" takes the imports.
    runInInstalledCopy(KORVA_HOST_TEST_BINARY,
                       listingsWithEdits({{"<PropertyTemplate>", "<BoardInfo>", "<BoardInfo>" + importedRows()}}));
    return;
  }
  const TextAnswer properties = getText("BoardId0", "boardproperties", 1 << 22);
  ASSERT_EQ(properties.result, 0);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(properties.text.c_str()));
  const pugi::xml_node info = document.document_element().child("BoardInfo");
  ASSERT_TRUE(info) << properties.text.substr(0, 400);
  const TextAnswer revision = getText("BoardId0", "basefwrevision");
  ASSERT_EQ(revision.result, 0);
  const std::string chassis = getText("BoardId0", "chassisno").text;
  const struct {
    const char* row;
    std::string text;
  } cases[] = {
      {"BoardID", "0"},
      {"BoardName", "KORVA-4130-LV"},
      {"BoardFWRevision", std::string(8 - std::min<std::size_t>(8, revision.text.size()), '0') + revision.text},
      {"MCUMACAddress", "00:00:00:00:00:00"},
      {"ConFWRevision", "00000000"},
      {"BoardPCIDeviceID", "Currently not available within API"},
      {"BoardChassisNo", chassis},
      {"ConE2PromStatus", "NA"},
      {"ConE2PromHeaderStatus", "NA"},
      {"ConE2PromHeaderSerialNo", "NA"},
      {"ConE2PromAutoBackupFile", "NA"},
      {"ConE2PromE2PromUsage", "NA"},
      {"ConE2PromFormatVersion", "NA"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::string(info.child_value(c.row)), c.text) << c.row;
  EXPECT_EQ(std::string(info.child_value("BoardFWRevision")).find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(chassis, "0") << "the simulated enclosure";
  // The simulated base EEPROM document keeps the serial number of its
  // listing default until the simulated EEPROM's reader writes its own;
  // the header check follows whichever it holds.
  const std::string serial = info.child_value("BaseE2PromHeaderSerialNo");
  EXPECT_EQ(serial, getText("BoardId0", "serialnumber").text);
  EXPECT_EQ(std::string(info.child_value("BaseE2PromHeaderStatus")), serial == "12345678" ? "ERROR" : "OK");
}

// The listed TIMING-3 board, whose description names the STM32 timing
// microcontroller: the items reach the simulator's boot-loader model. Its
// memory-map variant serves the PTP address window (6 bytes at 8) but no
// clock compensation window; the address is written as its 6 bytes, which
// the window takes.
class Timing3BoardItems : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(
        simulatedBoards({"<KEY BaseModel='0200000B' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"}));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(getText("BoardId0", "boardname").text, "KORVA-TIMING-3");
  }
};

TEST_F(Timing3BoardItems, TheMicrocontrollerItemsReachTheSimulatedBootLoader) {
  const TextAnswer mac = getText("BoardId0", "ptpmacaddress");
  EXPECT_EQ(mac.result, 0);
  EXPECT_EQ(mac.text, "00:00:00:00:00:00") << "a fresh model's window";
  EXPECT_EQ(setText("BoardId0", "ptpmacaddress", "001122AABBCC"), 0);
  EXPECT_EQ(getText("BoardId0", "ptpmacaddress").text, "00:11:22:AA:BB:CC");
  const TextAnswer compensation = getText("BoardId0", "clockcompensationvalue");
  EXPECT_EQ(compensation.result, ERROR_REGISTER_READ_FAILED);
  EXPECT_EQ(compensation.text, "");
  // The text checks come before any traffic.
  EXPECT_EQ(setText("BoardId0", "ptpmacaddress", "00:11:22:AA:BB:C"), ERR_INVALID_VALUE);
  EXPECT_EQ(setText("BoardId0", "clockcompensationvalue", "2147483648"), ERR_INVALID_VALUE);
}

TEST_F(Timing3BoardItems, AClosedBoardIsOpenedForTheReadAndClosedAgain) {
  // The start, which built the built-in variables and read the address
  // for them, left the board closed.
  ASSERT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), WARNING_BOARD_NOT_OPEN);
  EXPECT_EQ(getText("BoardId0", "ptpmacaddress").result, 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), WARNING_BOARD_NOT_OPEN) << "closed again";
  // The open and the close answer for the timing board's default
  // configuration, which the listing does not hold; the board is open in
  // between all the same.
  api().SetParam_i32(0, CMD_OPEN_BOARD, 0);
  EXPECT_EQ(getText("BoardId0", "ptpmacaddress").result, 0);
  EXPECT_NE(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), WARNING_BOARD_NOT_OPEN) << "an open board stays open";
}

}  // namespace
}  // namespace korva_host
