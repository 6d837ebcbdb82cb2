// The command layer over a recording node: the requests each operation
// sends, in order, and how their results are mapped.
#include "exq/korva_node_util_wrapper.h"

#include <gtest/gtest.h>

#include <functional>

#include "exq/system_tree_item.h"
#include "exq_log.h"
#include "korvanet_api/korvanet_codes.h"
#include "recording_node.h"
#include "vmpxi_api_codes.h"

namespace exq {
namespace {

using exq_test::Answer;
using exq_test::RecordingNode;
using Lines = std::vector<std::string>;

class CommandLayerTest : public ::testing::Test {
 protected:
  exq_test::ExqLog log;

  std::shared_ptr<RecordingNode> node = std::make_shared<RecordingNode>();
  std::shared_ptr<KorvaNodeUtilWrapper> layer = exq_test::attachedLayer(node);
};

// Every operation that answers a code, called with plain arguments.
struct Operation {
  const char* name;
  std::function<std::int32_t(KorvaNodeUtilWrapper&)> call;
};

std::vector<Operation> codeOperations() {
  static std::string text;
  static std::string other;
  static std::string third;
  static std::int32_t value;
  static bool flag;
  static const EnclosureItem enclosure;
  return {
      {"getNrBoards", [](KorvaNodeUtilWrapper& l) { return l.getNrBoards(); }},
      {"restartServer", [](KorvaNodeUtilWrapper& l) { return l.restartServer(); }},
      {"restartSystem", [](KorvaNodeUtilWrapper& l) { return l.restartSystem(); }},
      {"getDateTime", [](KorvaNodeUtilWrapper& l) { return l.getDateTime(text); }},
      {"setDateTime", [](KorvaNodeUtilWrapper& l) { return l.setDateTime("2026-01-01T00:00:00Z"); }},
      {"getSystemVersions", [](KorvaNodeUtilWrapper& l) { return l.getSystemVersions(text); }},
      {"getApiConfigFile", [](KorvaNodeUtilWrapper& l) { return l.getApiConfigFile(text); }},
      {"getPeripheralEntries", [](KorvaNodeUtilWrapper& l) { return l.getPeripheralEntries(text); }},
      {"getBaseEepromEntries", [](KorvaNodeUtilWrapper& l) { return l.getBaseEepromEntries(text); }},
      {"getConEepromEntries", [](KorvaNodeUtilWrapper& l) { return l.getConEepromEntries(text); }},
      {"getBoardKey2Name", [](KorvaNodeUtilWrapper& l) { return l.getBoardKey2Name(text); }},
      {"getEnclosureKey2Name", [](KorvaNodeUtilWrapper& l) { return l.getEnclosureKey2Name(text); }},
      {"getEnclosureListing", [](KorvaNodeUtilWrapper& l) { return l.getEnclosureListing(text); }},
      {"getFirmwareFileList", [](KorvaNodeUtilWrapper& l) { return l.getFirmwareFileList(text); }},
      {"getVirtualBoardProperties",
       [](KorvaNodeUtilWrapper& l) { return l.getVirtualBoardProperties("<k/>", text, other, third); }},
      {"getVirtualEnclosureProperties",
       [](KorvaNodeUtilWrapper& l) { return l.getVirtualEnclosureProperties("<k/>", text); }},
      {"startVirtualBoardSelfTest", [](KorvaNodeUtilWrapper& l) { return l.startVirtualBoardSelfTest("r"); }},
      {"getVirtualBoardHardwareCheck", [](KorvaNodeUtilWrapper& l) { return l.getVirtualBoardHardwareCheck(text); }},
      {"getBoardProperties", [](KorvaNodeUtilWrapper& l) { return l.getBoardProperties(1, text); }},
      {"getBaseEepromXml", [](KorvaNodeUtilWrapper& l) { return l.getBaseEepromXml(1, text); }},
      {"getBoardKey", [](KorvaNodeUtilWrapper& l) { return l.getBoardKey(1, text); }},
      {"getEepromRevisions", [](KorvaNodeUtilWrapper& l) { return l.getEepromRevisions(1, text, other); }},
      {"readTedsChain", [](KorvaNodeUtilWrapper& l) { return l.readTedsChain(1, "AI", 0, text); }},
      {"readRegBar1", [](KorvaNodeUtilWrapper& l) { return l.readRegBar1(1, value); }},
      {"setFirmwareWriteProtect", [](KorvaNodeUtilWrapper& l) { return l.setFirmwareWriteProtect(1, true); }},
      {"checkBaseFirmware", [](KorvaNodeUtilWrapper& l) { return l.checkBaseFirmware(1, text); }},
      {"checkMcuFirmware", [](KorvaNodeUtilWrapper& l) { return l.checkMcuFirmware(1, text); }},
      {"updateBaseFirmware", [](KorvaNodeUtilWrapper& l) { return l.updateBaseFirmware(1, "r"); }},
      {"updateMcuFirmware", [](KorvaNodeUtilWrapper& l) { return l.updateMcuFirmware(1, "r"); }},
      {"startHardwareCheck", [](KorvaNodeUtilWrapper& l) { return l.startHardwareCheck(1, "r"); }},
      {"getHardwareCheckResult", [](KorvaNodeUtilWrapper& l) { return l.getHardwareCheckResult(1, text); }},
      {"getAiHardwareCheckResult", [](KorvaNodeUtilWrapper& l) { return l.getAiHardwareCheckResult(1, text); }},
      {"startAmplifierOffset", [](KorvaNodeUtilWrapper& l) { return l.startAmplifierOffset(1); }},
      {"getAmplifierOffsetResult", [](KorvaNodeUtilWrapper& l) { return l.getAmplifierOffsetResult(1, text); }},
      {"startSelfjustage", [](KorvaNodeUtilWrapper& l) { return l.startSelfjustage(1); }},
      {"getSelfjustageResult", [](KorvaNodeUtilWrapper& l) { return l.getSelfjustageResult(1, text); }},
      {"startThreeWireLineResistance", [](KorvaNodeUtilWrapper& l) { return l.startThreeWireLineResistance(1); }},
      {"getThreeWireLineResistanceResult",
       [](KorvaNodeUtilWrapper& l) { return l.getThreeWireLineResistanceResult(1, text); }},
      {"resetSelfCal", [](KorvaNodeUtilWrapper& l) { return l.resetSelfCal(1); }},
      {"resetSelfCalAll", [](KorvaNodeUtilWrapper& l) { return l.resetSelfCalAll(2); }},
      {"getEnclosureProperties", [](KorvaNodeUtilWrapper& l) { return l.getEnclosureProperties(0, text); }},
      {"getEnclosureKey", [](KorvaNodeUtilWrapper& l) { return l.getEnclosureKey(0, text); }},
      {"sendBoardCommand", [](KorvaNodeUtilWrapper& l) { return l.sendBoardCommand(1, 0x0404); }},
      {"backupBaseEeprom", [](KorvaNodeUtilWrapper& l) { return l.backupBaseEeprom(1, "/tmp"); }},
      {"backupConEeprom", [](KorvaNodeUtilWrapper& l) { return l.backupConEeprom(1, "/tmp"); }},
      {"restoreBaseEeprom", [](KorvaNodeUtilWrapper& l) { return l.restoreBaseEeprom(1, "<BaseEEPROM/>"); }},
      {"restoreConEeprom", [](KorvaNodeUtilWrapper& l) { return l.restoreConEeprom(1, "<ConEEPROM/>"); }},
      {"writeBaseEeprom", [](KorvaNodeUtilWrapper& l) { return l.writeBaseEeprom(1, "S", "", "M", "V"); }},
      {"writeConEeprom", [](KorvaNodeUtilWrapper& l) { return l.writeConEeprom(1, "S", "", "M", "V"); }},
      {"writeDeviceEeprom", [](KorvaNodeUtilWrapper& l) { return l.writeDeviceEeprom(1, "S", "", "M", "V"); }},
      {"readBaseEeprom", [](KorvaNodeUtilWrapper& l) { return l.readBaseEeprom(1, text, other, third, text, flag); }},
      {"readConEeprom", [](KorvaNodeUtilWrapper& l) { return l.readConEeprom(1, text, other, third, text, flag); }},
      {"readDeviceEeprom",
       [](KorvaNodeUtilWrapper& l) { return l.readDeviceEeprom(1, text, other, third, text, flag); }},
      {"eraseDeviceEeprom", [](KorvaNodeUtilWrapper& l) { return l.eraseDeviceEeprom(1); }},
      {"storeEnclosureData", [](KorvaNodeUtilWrapper& l) { return l.storeEnclosureData(enclosure); }},
      {"clearEnclosureData", [](KorvaNodeUtilWrapper& l) { return l.clearEnclosureData(enclosure); }},
  };
}

TEST_F(CommandLayerTest, NotAttachedEveryOperationAnswers5000AndSendsNothing) {
  layer->setAttached(false);
  for (const Operation& operation : codeOperations()) {
    SCOPED_TRACE(operation.name);
    EXPECT_EQ(operation.call(*layer), command_result::kNotAttached);
  }
  EXPECT_EQ(layer->getEnclosureCount(), 0);
  EXPECT_TRUE(layer->getTemperatures(0).empty());
  EXPECT_EQ(node->requests, Lines{});

  node->answers["setIPConfig 1 10.0.0.2 255.0.0.0"] = {7, ""};
  EXPECT_EQ(layer->setIPConfig(1, "10.0.0.2", "255.0.0.0"), 7);
  EXPECT_EQ(node->requests, Lines{"setIPConfig 1 10.0.0.2 255.0.0.0"});
}

TEST(CommandLayerWithoutNode, AnswersNotAttachedEvenWhereItWouldSend) {
  exq_test::ExqLog log;
  auto layer = KorvaNodeUtilWrapper::create();
  layer->setAttached(true);
  EXPECT_EQ(layer->setIPConfig(1, "10.0.0.2", "255.0.0.0"), command_result::kNotAttached);
  EXPECT_EQ(layer->sendHeldNodeCommand(1, 0x0420), command_result::kNotAttached);
  for (const Operation& operation : codeOperations()) {
    SCOPED_TRACE(operation.name);
    EXPECT_EQ(operation.call(*layer), command_result::kNotAttached);
  }
}

// One operation: what the node answers, what the operation answers, the
// requests it sent.
struct Exchange {
  const char* what;
  std::map<std::string, Answer> answers;
  std::function<std::int32_t(KorvaNodeUtilWrapper&, std::string&)> call;
  std::int32_t result;
  Lines requests;
  std::string text;
};

TEST_F(CommandLayerTest, RequestsAndResultMappings) {
  const Exchange exchanges[] = {
      {"board properties",
       {{"get BoardID1 boardproperties", {0, "<Properties/>"}}},
       [](auto& l, auto& t) { return l.getBoardProperties(1, t); },
       0,
       {"get BoardID1 boardproperties"},
       "<Properties/>"},
      {"board properties failing",
       {{"get BoardID1 boardproperties", {100003, ""}}},
       [](auto& l, auto& t) { return l.getBoardProperties(1, t); },
       200,
       {"get BoardID1 boardproperties"},
       ""},
      {"board properties with a warning",
       {{"get BoardID1 boardproperties", {-200001, ""}}},
       [](auto& l, auto& t) { return l.getBoardProperties(1, t); },
       200,
       {"get BoardID1 boardproperties"},
       ""},
      {"base EEPROM failing",
       {{"get BoardID0 baseeeprom", {5, ""}}},
       [](auto& l, auto& t) { return l.getBaseEepromXml(0, t); },
       201,
       {"get BoardID0 baseeeprom"},
       ""},
      {"board key failing",
       {{"get BoardID2 key", {5, ""}}},
       [](auto& l, auto& t) { return l.getBoardKey(2, t); },
       203,
       {"get BoardID2 key"},
       ""},
      {"system versions failing",
       {{"get driver/api SystemVersions", {5, ""}}},
       [](auto& l, auto& t) { return l.getSystemVersions(t); },
       100,
       {"get driver/api SystemVersions"},
       ""},
      {"board key-to-name failing",
       {{"get BoardListing/Key2Name Raw", {5, ""}}},
       [](auto& l, auto& t) { return l.getBoardKey2Name(t); },
       102,
       {"get BoardListing/Key2Name Raw"},
       ""},
      {"enclosure key-to-name failing",
       {{"get EnclosureListing/Key2Name Raw", {5, ""}}},
       [](auto& l, auto& t) { return l.getEnclosureKey2Name(t); },
       103,
       {"get EnclosureListing/Key2Name Raw"},
       ""},
      {"enclosure listing failing",
       {{"get EnclosureListing/Listing Raw", {5, ""}}},
       [](auto& l, auto& t) { return l.getEnclosureListing(t); },
       103,
       {"get EnclosureListing/Listing Raw"},
       ""},
      {"peripherals passed on",
       {{"get BoardListing/Peripherals entries", {9, ""}}},
       [](auto& l, auto& t) { return l.getPeripheralEntries(t); },
       9,
       {"get BoardListing/Peripherals entries"},
       ""},
      {"firmware files",
       {{"get FirmwareListing FileList", {0, "<Files/>"}}},
       [](auto& l, auto& t) { return l.getFirmwareFileList(t); },
       0,
       {"get FirmwareListing FileList"},
       "<Files/>"},
      {"base firmware error",
       {{"get BoardID1/Base FWCheck", {7, ""}}},
       [](auto& l, auto& t) { return l.checkBaseFirmware(1, t); },
       202,
       {"get BoardID1/Base FWCheck"},
       ""},
      {"base firmware old",
       {{"get BoardID1/Base FWCheck", {-260901, "<Firmware/>"}}},
       [](auto& l, auto& t) { return l.checkBaseFirmware(1, t); },
       -260901,
       {"get BoardID1/Base FWCheck"},
       "<Firmware/>"},
      {"microcontroller firmware error",
       {{"get BoardID1/MCU FWCheck", {1, ""}}},
       [](auto& l, auto& t) { return l.checkMcuFirmware(1, t); },
       202,
       {"get BoardID1/MCU FWCheck"},
       ""},
      {"firmware update",
       {{"set BoardID3/MCU FWUpdate <u/>", {11, ""}}},
       [](auto& l, auto&) { return l.updateMcuFirmware(3, "<u/>"); },
       11,
       {"set BoardID3/MCU FWUpdate <u/>"},
       ""},
      {"write protection the board has not",
       {{"seti32 1 1033 1", {100018, ""}}},
       [](auto& l, auto&) { return l.setFirmwareWriteProtect(1, true); },
       0,
       {"seti32 1 1033 1"},
       ""},
      {"write protection failing",
       {{"seti32 1 1033 0", {12, ""}}},
       [](auto& l, auto&) { return l.setFirmwareWriteProtect(1, false); },
       12,
       {"seti32 1 1033 0"},
       ""},
      {"hardware check refused",
       {{"set BoardID1 HardwareCheck <r/>", {100018, ""}}},
       [](auto& l, auto&) { return l.startHardwareCheck(1, "<r/>"); },
       100018,
       {"set BoardID1 HardwareCheck <r/>"},
       ""},
      {"AI check result",
       {{"get BoardID2/AiALL HardwareCheck", {0, "<HardwareCheck/>"}}},
       [](auto& l, auto& t) { return l.getAiHardwareCheckResult(2, t); },
       0,
       {"get BoardID2/AiALL HardwareCheck"},
       "<HardwareCheck/>"},
      {"amplifier offset start",
       {{"set BoardID2/AIAll AmplifierOffset 200 ms", {3, ""}}},
       [](auto& l, auto&) { return l.startAmplifierOffset(2); },
       3,
       {"set BoardID2/AIAll AmplifierOffset 200 ms"},
       ""},
      {"amplifier offset result",
       {},
       [](auto& l, auto& t) { return l.getAmplifierOffsetResult(2, t); },
       0,
       {"get BoardID2/AiALL AmplifierOffset"},
       ""},
      {"self adjustment start",
       {{"set BoardID0/AIAll Selfjustage ", {4, ""}}},
       [](auto& l, auto&) { return l.startSelfjustage(0); },
       4,
       {"set BoardID0/AIAll Selfjustage "},
       ""},
      {"self adjustment result",
       {},
       [](auto& l, auto& t) { return l.getSelfjustageResult(0, t); },
       0,
       {"get BoardID0/AiALL Selfjustage"},
       ""},
      {"line resistance start",
       {{"set BoardID0/AIAll ThreeWireInternalLineResistance ", {-5, ""}}},
       [](auto& l, auto&) { return l.startThreeWireLineResistance(0); },
       -5,
       {"set BoardID0/AIAll ThreeWireInternalLineResistance "},
       ""},
      {"line resistance result",
       {},
       [](auto& l, auto& t) { return l.getThreeWireLineResistanceResult(0, t); },
       0,
       {"get BoardID0/AiALL ThreeWireInternalLineResistance"},
       ""},
      {"virtual self test refused",
       {{"set virtualboard selftest <t/>", {6, ""}}},
       [](auto& l, auto&) { return l.startVirtualBoardSelfTest("<t/>"); },
       6,
       {"set virtualboard selftest <t/>"},
       ""},
      {"virtual check result",
       {},
       [](auto& l, auto& t) { return l.getVirtualBoardHardwareCheck(t); },
       0,
       {"get virtualboard HardwareCheck"},
       ""},
      {"EEPROM revisions: the connector's result",
       {{"getXML BoardID1/BaseEEPROM SVNRevision", {5, ""}}, {"getXML BoardID1/ConEEPROM SVNRevision", {0, "42"}}},
       [](auto& l, auto& t) {
         std::string base;
         return l.getEepromRevisions(1, base, t);
       },
       0,
       {"getXML BoardID1/BaseEEPROM SVNRevision", "getXML BoardID1/ConEEPROM SVNRevision"},
       "42"},
      {"TEDS chain failing",
       {{"get BoardID1/AI3 TedsReadExChain", {8, ""}}},
       [](auto& l, auto& t) { return l.readTedsChain(1, "AI", 3, t); },
       201,
       {"get BoardID1/AI3 TedsReadExChain"},
       ""},
      {"register read",
       {{"geti32 1 1282", {0, "77"}}},
       [](auto& l, auto& t) {
         std::int32_t value = -1;
         const std::int32_t result = l.readRegBar1(1, value);
         t = std::to_string(value);
         return result;
       },
       0,
       {"geti32 1 1282"},
       "77"},
      {"enclosure properties",
       {{"get EnclosureId1 enclosureproperties", {9, ""}}},
       [](auto& l, auto& t) { return l.getEnclosureProperties(1, t); },
       9,
       {"get EnclosureId1 enclosureproperties"},
       ""},
      {"enclosure key failing still 0",
       {{"get EnclosureId0 key", {9, "<partial"}}},
       [](auto& l, auto& t) { return l.getEnclosureKey(0, t); },
       0,
       {"get EnclosureId0 key"},
       ""},
      {"virtual board, all steps",
       {{"get virtualboard properties", {0, "<Properties/>"}}},
       [](auto& l, auto& t) {
         std::string config, firmware;
         return l.getVirtualBoardProperties("<k/>", t, config, firmware);
       },
       0,
       {"set virtualboard key <k/>", "get virtualboard properties", "get virtualboard config",
        "get virtualboard firmware"},
       "<Properties/>"},
      {"virtual board key refused",
       {{"set virtualboard key <k/>", {1, ""}}},
       [](auto& l, auto& t) {
         std::string config, firmware;
         return l.getVirtualBoardProperties("<k/>", t, config, firmware);
       },
       204,
       {"set virtualboard key <k/>"},
       ""},
      {"virtual board properties failing",
       {{"get virtualboard properties", {1, ""}}},
       [](auto& l, auto& t) {
         std::string config, firmware;
         return l.getVirtualBoardProperties("<k/>", t, config, firmware);
       },
       200,
       {"set virtualboard key <k/>", "get virtualboard properties"},
       ""},
      {"virtual board configuration failing",
       {{"get virtualboard config", {1, ""}}},
       [](auto& l, auto& t) {
         std::string config, firmware;
         return l.getVirtualBoardProperties("<k/>", t, config, firmware);
       },
       201,
       {"set virtualboard key <k/>", "get virtualboard properties", "get virtualboard config"},
       ""},
      {"virtual board firmware failing",
       {{"get virtualboard firmware", {-3, ""}}},
       [](auto& l, auto& t) {
         std::string config, firmware;
         return l.getVirtualBoardProperties("<k/>", t, config, firmware);
       },
       202,
       {"set virtualboard key <k/>", "get virtualboard properties", "get virtualboard config",
        "get virtualboard firmware"},
       ""},
      {"virtual enclosure key refused",
       {{"set virtualenclosure key <e/>", {1, ""}}},
       [](auto& l, auto& t) { return l.getVirtualEnclosureProperties("<e/>", t); },
       302,
       {"set virtualenclosure key <e/>"},
       ""},
      {"virtual enclosure properties failing",
       {{"get virtualenclosure properties", {1, ""}}},
       [](auto& l, auto& t) { return l.getVirtualEnclosureProperties("<e/>", t); },
       300,
       {"set virtualenclosure key <e/>", "get virtualenclosure properties"},
       ""},
      {"node restart",
       {{"restartSystem", {21, ""}}},
       [](auto& l, auto&) { return l.restartSystem(); },
       21,
       {"restartSystem"},
       ""},
      {"date and time",
       {{"getDateTime", {0, "2026-12-28T11:00:00Z"}}},
       [](auto& l, auto& t) { return l.getDateTime(t); },
       0,
       {"getDateTime"},
       "2026-12-28T11:00:00Z"},
  };
  for (const Exchange& exchange : exchanges) {
    SCOPED_TRACE(exchange.what);
    node->requests.clear();
    node->answers = exchange.answers;
    std::string text;
    EXPECT_EQ(exchange.call(*layer, text), exchange.result);
    EXPECT_EQ(node->requests, exchange.requests);
    EXPECT_EQ(text, exchange.text);
  }
}

TEST_F(CommandLayerTest, AStartOnABoardTheNodeHasNotIsRefusedWithoutARequest) {
  node->boards = 2;
  EXPECT_EQ(layer->startAmplifierOffset(5), korvanet_api::kRequestFailed);
  EXPECT_EQ(layer->startHardwareCheck(-1, "<r/>"), korvanet_api::kRequestFailed);
  EXPECT_EQ(node->requests, Lines{});
}

TEST_F(CommandLayerTest, TemperaturesLeaveOutSensorsTheBoardHasNot) {
  node->answers = {{"get BoardID1 BaseTemp", {0, "31.5"}},
                   {"get BoardID1 ConTemp", {261, "garbage"}},
                   {"get BoardID1 FpgaTemp", {ERR_FUNCTION_NOT_VALID_FOR_BOARD, ""}},
                   {"get BoardID1 CPUTemp", {ERR_FUNCTION_NOT_VALID_FOR_BOARD, ""}}};
  EXPECT_EQ(layer->getTemperatures(1), (KorvaNodeUtilWrapper::Temperatures{{"BaseTemp", "31.5"}, {"ConTemp", ""}}));
  EXPECT_EQ(node->requests,
            (Lines{"get BoardID1 BaseTemp", "get BoardID1 ConTemp", "get BoardID1 FpgaTemp", "get BoardID1 CPUTemp"}));
}

TEST_F(CommandLayerTest, EnclosureCountTakesOnlyAWholeSigned32BitNumber) {
  const struct {
    std::int32_t result;
    const char* text;
    std::int32_t count;
  } cases[] = {
      {0, "3", 3},
      {0, "+7", 7},
      {0, "-2147483648", -2147483648},
      {0, "2147483647", 2147483647},
      {0, "2147483648", 0},
      {0, "7x", 0},
      {0, "", 0},
      {0, " 7", 0},
      {0, "+", 0},
      {0, "-", 0},
      {0, "+-5", 0},
      {0, "--5", 0},
      {0, "0x10", 0},
      {5, "4", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    node->answers["get System EnclosureCount"] = {c.result, c.text};
    EXPECT_EQ(layer->getEnclosureCount(), c.count);
  }
  const std::vector<std::string> warnings = log.warnings();
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(warnings[0].find("'2147483648'"), std::string::npos) << warnings[0];
}

TEST_F(CommandLayerTest, ConfigFileIsTheDocumentInTheAnsweredFolder) {
  for (const char* folder : {"/opt/k/cfg", "/opt/k/cfg/"}) {
    SCOPED_TRACE(folder);
    node->answers["get System/Config Path"] = {0, folder};
    std::string path;
    EXPECT_EQ(layer->getApiConfigFile(path), 0);
    EXPECT_EQ(path, "/opt/k/cfg/vmpxi_api_config.xml");
  }
  node->answers["get System/Config Path"] = {3, ""};
  std::string path;
  EXPECT_EQ(layer->getApiConfigFile(path), 4);
}

TEST_F(CommandLayerTest, ResetResultsPerBoardAndNodeBound) {
  for (int board = 0; board < 4; ++board)
    node->answers["seti32 " + std::to_string(board) + " 773 0"] = {10 + board, ""};
  EXPECT_EQ(layer->resetSelfCalAll(4), 0);
  EXPECT_EQ(node->requests, (Lines{"seti32 0 773 0", "seti32 1 773 0", "seti32 2 773 0", "seti32 3 773 0"}));
  node->answers["seti32 3 773 0"] = {-9, ""};
  EXPECT_EQ(layer->resetSelfCal(3), 0);
  EXPECT_EQ(layer->getResetResult(0), 10);
  EXPECT_EQ(layer->getResetResult(2), 12);
  EXPECT_EQ(layer->getResetResult(3), -9);
  EXPECT_EQ(layer->getResetResult(4), 0);

  node->requests.clear();
  EXPECT_EQ(layer->resetSelfCalAll(0), 0);
  EXPECT_EQ(node->requests, Lines{});

  // Another node's boards start without results.
  layer->attachNode(std::make_shared<RecordingNode>());
  EXPECT_EQ(layer->getResetResult(0), 0);
  EXPECT_EQ(layer->getResetResult(3), 0);
}

TEST(CommandLayerTargets, BoardTargets) {
  EXPECT_EQ(KorvaNodeUtilWrapper::makeBoardTarget(3), "BoardID3");
  EXPECT_EQ(KorvaNodeUtilWrapper::makeBoardTarget(3, ""), "BoardID3");
  EXPECT_EQ(KorvaNodeUtilWrapper::makeBoardTarget(3, "AIAll"), "BoardID3/AIAll");
  EXPECT_EQ(KorvaNodeUtilWrapper::makeBoardTarget(-1, "ConEEPROM"), "BoardID4294967295/ConEEPROM");
}

}  // namespace
}  // namespace exq
