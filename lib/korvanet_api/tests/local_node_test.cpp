// The local node over the assembled library (forced simulation, two 4130 LV
// boards) and over the stand-ins: the start and its retry while the
// hardware is in use, the sized string reads, the command codes it passes
// and the ones it refuses, and its answers while nothing is bound.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "korvanet_api/device_api.h"
#include "korvanet_api/local_client_node.h"
#include "node_test_support.h"

namespace korvanet_test {
namespace {

using korvanet_api::KORVANetLocalClientNode;

TEST_F(DeviceLibraryTest, LocalNodeStartsTheSimulatedBoardsAndReadsWholeDocuments) {
  KORVANetLocalClientNode node(0, 0);
  EXPECT_EQ(node.getName(), "LocalNode");
  ASSERT_EQ(node.loadLibrary(), 6);
  int32_t boards = 0;
  ASSERT_EQ(node.initDriver(boards), 0);
  EXPECT_EQ(boards, -2);
  EXPECT_EQ(node.getNrBoards(), 2);

  std::string version;
  ASSERT_EQ(node.getParamStruct_Str("driver/api", "version", version), 0);
  EXPECT_FALSE(version.empty());
  EXPECT_EQ(version, directRead("driver/api", "version"));

  std::string properties;
  ASSERT_EQ(node.getParamStruct_Str("BoardID0", "boardproperties", properties), 0);
  EXPECT_GT(properties.size(), 64u);
  EXPECT_EQ(properties.rfind("<?xml", 0), 0u);
  EXPECT_NE(properties.find("</Properties>", properties.size() - 16), std::string::npos);
  EXPECT_EQ(properties, directRead("BoardID0", "boardproperties"));

  // The XML read takes the same steps over its own length query.
  std::string enclosure;
  ASSERT_EQ(node.getParamXML_Str("EnclosureId0/EncProperties", "EnclosureInfo", enclosure), 0);
  EXPECT_GT(enclosure.size(), 64u);
  EXPECT_EQ(enclosure.rfind("<EnclosureInfo", 0), 0u) << enclosure;
  EXPECT_NE(enclosure.find("</EnclosureInfo>"), std::string::npos) << enclosure;

  EXPECT_EQ(node.setParam_i32(0, CMD_OPEN_BOARD_ALL, 0), 0);
  EXPECT_EQ(node.setParam_i32(0, 0x7777, 0), korvanet_api::kUnknownCommand);
  EXPECT_EQ(node.setParam_i32(0, CMD_CLOSE_BOARD_ALL, 0), 0);
  EXPECT_EQ(node.deInitDriver(), 0);
  EXPECT_EQ(node.getNrBoards(), 0);
}

class LocalNodeTest : public NodeTest {
 protected:
  void SetUp() override {
    NodeTest::SetUp();
    // The node binds by the library's name; the stand-in bound first is
    // the one it then finds bound.
    ASSERT_EQ(loadDeviceApi(fakeLibrary("no_uart").c_str()), 5);
    ASSERT_EQ(node.loadLibrary(), 5);
  }
  KORVANetLocalClientNode node{0, 0};
};

TEST_F(LocalNodeTest, CommandCodesPassUnchangedAndOthersReachNoLibraryCall) {
  EXPECT_EQ(node.setParam_i32(0, CMD_OPEN_BOARD_ALL, 0), 0);
  EXPECT_EQ(node.setParam_i32(1, CMD_BUFFER_1_BLOCK_COUNT, 200), 0);
  int32_t value = 0;
  EXPECT_EQ(node.getParam_i32(1, CMD_ACQ_STATE, value), 0);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(fakeCalls("VeMaSetParam_i32"),
            (std::vector<std::string>{"VeMaSetParam_i32 0 1104 0", "VeMaSetParam_i32 1 1569 200"}));
  EXPECT_EQ(fakeCalls("VeMaGetParam_i32"), std::vector<std::string>{"VeMaGetParam_i32 1 50"});

  // The raw register word reaches the library with its register offset in
  // the high bits, as do the codes the library serves without a name.
  EXPECT_EQ(node.getParam_i32(0, 0x00040502, value), 0);
  EXPECT_EQ(node.setParam_i32(2, 0x00300501, 7), 0);
  EXPECT_EQ(node.setParam_i32(0, 0x0414, 0), 0);
  // Unknown codes, and high bits on a code that takes no argument.
  for (int32_t command : {0x7777, 0x0504, 0x00300017, -1}) {
    SCOPED_TRACE(command);
    value = 5;
    EXPECT_EQ(node.setParam_i32(0, command, 0), korvanet_api::kUnknownCommand);
    EXPECT_EQ(node.getParam_i32(0, command, value), korvanet_api::kUnknownCommand);
    EXPECT_EQ(value, 5);
  }
  EXPECT_EQ(fakeCalls("VeMaSetParam_i32"),
            (std::vector<std::string>{"VeMaSetParam_i32 0 1104 0", "VeMaSetParam_i32 1 1569 200",
                                      "VeMaSetParam_i32 2 3147009 7", "VeMaSetParam_i32 0 1044 0"}));
  EXPECT_EQ(fakeCalls("VeMaGetParam_i32"),
            (std::vector<std::string>{"VeMaGetParam_i32 1 50", "VeMaGetParam_i32 0 263426"}));
}

TEST_F(LocalNodeTest, InitDriverTriesThreeTimesWhileTheHardwareIsInUse) {
  ::setenv("KORVA_FAKE_API_INIT", "1", 1);
  KorvanetLog log;
  int32_t boards = 9;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(node.initDriver(boards), ERR_HARDWARE_ALREADY_IN_USE);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  // Two waits of a second; the upper bound only catches a hang.
  EXPECT_GE(elapsed, std::chrono::milliseconds(1900));
  EXPECT_LT(elapsed, std::chrono::seconds(30));
  EXPECT_EQ(boards, 0) << "the count of a failed start";
  EXPECT_EQ(node.getNrBoards(), 0);
  EXPECT_EQ(fakeCalls("VeMaDriverInit").size(), 3u);
  EXPECT_EQ(log.find(UniLogSeverityLevel::warning, "Hardware already in use. Will try again in 1 second.").size(), 2u);
  EXPECT_EQ(log.find(UniLogSeverityLevel::error, "Hardware still in use").size(), 1u);
  // Each retry starts from the mode read before the first attempt.
  EXPECT_EQ(fakeCalls("VeMaSetParamStruct_str"),
            std::vector<std::string>(2, "VeMaSetParamStruct_str driver/api/config/simulation mode SIMMODE_FORCE"));
}

TEST_F(LocalNodeTest, InitDriverPassesOtherAnswersAtOnceAndCountsOnlyAStartedDriver) {
  const struct {
    const char* answer;
    int32_t result, boards, count;
  } cases[] = {
      {"0", 0, -3, 3},
      {"-5", -5, -3, 3},  // a warning: the driver runs
      {"100010", 100010, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ::setenv("KORVA_FAKE_API_INIT", c.answer, 1);
    int32_t boards = 9;
    EXPECT_EQ(node.initDriver(boards), c.result);
    EXPECT_EQ(boards, c.boards);
    EXPECT_EQ(node.getNrBoards(), c.count);
  }
  EXPECT_EQ(fakeCalls("VeMaDriverInit").size(), 3u);
  EXPECT_TRUE(fakeCalls("VeMaSetParamStruct_str").empty());
}

TEST_F(LocalNodeTest, ALongAnswerIsReadOnceMoreWithExactlyItsLength) {
  std::string text;
  ASSERT_EQ(node.getParamStruct_Str("long", "item", text), 0);
  EXPECT_EQ(text, std::string(1000, 'x'));
  EXPECT_EQ(fakeCalls(),
            (std::vector<std::string>{"VeMaGetParamStruct_str long item 64", "VeMaGetParamStruct_strLEN long item",
                                      "VeMaGetParamStruct_str long item 1001"}));
}

// The library makes the whole answer for every read: the next long answer
// (the following board's properties) is read in one call, and a shorter
// answer after it, read with an input text, carries nothing of the long one.
TEST_F(LocalNodeTest, LaterLongAnswersAreReadInOneCall) {
  std::string first, second;
  ASSERT_EQ(node.getParamStruct_Str("long", "item", first), 0);
  ASSERT_EQ(node.getParamStruct_Str("long", "item", second), 0);
  EXPECT_EQ(second, std::string(1000, 'x'));
  std::string mode(3, 'i');
  ASSERT_EQ(node.getParamStruct_Str("driver/api/config/simulation", "mode", mode), 0);
  EXPECT_EQ(mode, "SIMMODE_FORCE");
  EXPECT_EQ(fakeCalls(),
            (std::vector<std::string>{"VeMaGetParamStruct_str long item 64", "VeMaGetParamStruct_strLEN long item",
                                      "VeMaGetParamStruct_str long item 1001", "VeMaGetParamStruct_str long item 1001",
                                      "VeMaGetParamStruct_str driver/api/config/simulation mode 1001"}));
}

TEST_F(LocalNodeTest, ALongAnswerWithAWarningIsReadInFull) {
  std::string text;
  ASSERT_EQ(node.getParamStruct_Str("longwarning", "item", text), -7);
  EXPECT_EQ(text, std::string(1000, 'x'));
  EXPECT_EQ(fakeCalls("VeMaGetParamStruct_str "),
            (std::vector<std::string>{"VeMaGetParamStruct_str longwarning item 64",
                                      "VeMaGetParamStruct_str longwarning item 1001"}));
}

TEST_F(LocalNodeTest, AnAnswerThatKeepsGrowingIsReadTwiceMoreAtMost) {
  std::string text = "input";
  EXPECT_EQ(node.getParamStruct_Str("grow", "item", text), ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ(text, "input");
  EXPECT_EQ(fakeCalls("VeMaGetParamStruct_str "),
            (std::vector<std::string>{"VeMaGetParamStruct_str grow item 64", "VeMaGetParamStruct_str grow item 201",
                                      "VeMaGetParamStruct_str grow item 301"}));
}

TEST_F(LocalNodeTest, TheInputTextTravelsInABufferThatHoldsIt) {
  std::string text(100, 'i');
  ASSERT_EQ(node.getParamStruct_Str("driver/api/config/simulation", "mode", text), 0);
  EXPECT_EQ(text, "SIMMODE_FORCE");
  EXPECT_EQ(fakeCalls(), std::vector<std::string>{"VeMaGetParamStruct_str driver/api/config/simulation mode 101"});
}

TEST_F(LocalNodeTest, AFailedReadOrLengthQueryLeavesTheText) {
  std::string text = "kept";
  EXPECT_EQ(node.getParamStruct_Str("unknown", "item", text), ERR_TARGET_UNKNOWN);
  EXPECT_EQ(text, "kept");
}

TEST(LocalNodeUnbound, EveryRequestAnswersNotBoundWithoutTouchingItsOutputs) {
  KORVANetLocalClientNode node(0, 0);
  std::string text = "kept";
  int32_t value = 5;
  const struct {
    const char* name;
    std::function<int32_t()> call;
  } requests[] = {
      {"getParamStruct_Str", [&] { return node.getParamStruct_Str("driver/api", "version", text); }},
      {"setParamStruct_Str", [&] { return node.setParamStruct_Str("driver/api", "version", "x"); }},
      {"getParamXML_Str", [&] { return node.getParamXML_Str("BoardID0", "/", text); }},
      {"setParamXML_Str", [&] { return node.setParamXML_Str("BoardID0", "/", "x"); }},
      {"getParam_i32", [&] { return node.getParam_i32(0, CMD_ACQ_STATE, value); }},
      {"setParam_i32", [&] { return node.setParam_i32(0, CMD_OPEN_BOARD_ALL, 0); }},
      // The missing library is the first answer, before the code's.
      {"getParam_i32 of an unknown code", [&] { return node.getParam_i32(0, 0x7777, value); }},
      {"setParam_i32 of an unknown code", [&] { return node.setParam_i32(0, 0x7777, 0); }},
      {"initDriver", [&] { return node.initDriver(value); }},
  };
  for (const auto& request : requests) {
    SCOPED_TRACE(request.name);
    value = 5;
    EXPECT_EQ(request.call(), korvanet_api::kNotBound);
    EXPECT_EQ(text, "kept");
    if (std::string(request.name) != "initDriver") {
      EXPECT_EQ(value, 5);
    }
  }
  EXPECT_EQ(value, 0) << "initDriver's count without a library";
  EXPECT_EQ(node.deInitDriver(), 0);
  EXPECT_EQ(node.getErrorText(1), "");
}

}  // namespace
}  // namespace korvanet_test
