// The binding over the assembled library on two simulated boards, and over
// the network stand-in for what the real library cannot show: sizes that
// grow, failing length queries, failed starts, old versions and the calls
// that reach the library.
#include "korva_cal/korva_access.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QtCore/QMetaMethod>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cal_log.h"
#include "korvanet_api/device_api.h"
#include "node_test_support.h"
#include "vmpxi_api_codes.h"

namespace korva_cal_test {
namespace {
namespace fs = std::filesystem;
using korvanet_test::DeviceLibraryTest;
using korvanet_test::directRead;

const std::string kDoubleRule(38, '=');
const std::string kSingleRule(37, '-');

class BindingTest : public DeviceLibraryTest {
 protected:
  void TearDown() override {
    KorvaAccess access;
    unbindNetwork(access);
    DeviceLibraryTest::TearDown();
  }

  // Unbound, and no library of the network kind left for the next case.
  static void unbindNetwork(KorvaAccess& access) {
    access.releaseBackend();
    std::error_code ec;
    fs::remove(fs::path(korvanet_test::privateLibraryFolder()) / "libvmpxi_netapi.so", ec);
  }

  // Puts a stand-in where "vmpxi_netapi_x64.dll" is found and binds it.
  void bindNetwork(KorvaAccess& access, const char* standIn = "libkorva_cal_fake_netapi.so", int level = 6) {
    fs::create_symlink(fs::path(KORVA_CAL_STAND_INS) / standIn,
                       fs::path(korvanet_test::privateLibraryFolder()) / "libvmpxi_netapi.so");
    access.setBackend(KorvaAccess::Network);
    ASSERT_EQ(access.loadBackend(), level);
  }

  std::vector<std::string> callsOf(const std::string& call) const { return fakeCalls(call); }
};

TEST_F(BindingTest, OpenSystemStartsOpensAndResetsTheSimulatedBoards) {
  CalLog log;
  KorvaAccess access;
  access.setBackend(KorvaAccess::Local);
  ASSERT_EQ(access.loadBackend(), 6);
  EXPECT_EQ(access.openSystem(), 0);
  EXPECT_EQ(access.getBoardCount(), 2);
  const std::vector<std::string> lines = log.messages();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), kDoubleRule);
  EXPECT_EQ(log.find("API DLL Loaded -> "),
            std::vector<std::string>{"API DLL Loaded -> " + directRead("driver/api", "VersionEx")});
  EXPECT_EQ(log.find("BOARDCOUNT: "), std::vector<std::string>{"BOARDCOUNT: 2"});
  EXPECT_TRUE(log.find("Return: ").empty());

  // The boards are open: their properties answer.
  std::string name;
  EXPECT_EQ(access.getBoardString(1, "", "boardname", name), 0);
  EXPECT_EQ(name, directRead("BoardID1", "boardname"));
}

TEST_F(BindingTest, BoardOverviewNamesEachBoardBetweenRules) {
  KorvaAccess access;
  access.setBackend(KorvaAccess::Local);
  ASSERT_EQ(access.loadBackend(), 6);
  ASSERT_EQ(access.openSystem(), 0);
  CalLog log;
  access.logBoardOverview();
  const std::vector<std::string> lines = log.messages();
  ASSERT_EQ(lines.size(), 12u);
  for (int b = 0; b < 2; ++b) {
    const std::string board = "BoardID" + std::to_string(b);
    BOARD_DATA data;
    access.getBoardData(&data, b);
    EXPECT_EQ(data.boardName, directRead(board, "boardname"));
    EXPECT_EQ(data.serialNumber, directRead(board, "serialnumber"));
    EXPECT_EQ(data.slotNumber, std::to_string(b + 2)) << "the configuration puts the boards into slots 2 and 3";
    std::int32_t firmware = -1;
    EXPECT_EQ(access.getParam_i32(b, 0x40502, firmware), 0);
    const std::size_t at = 6 * b;
    EXPECT_EQ(lines[at], "BOARD[" + std::to_string(b) + "] " + data.boardName);
    EXPECT_EQ(lines[at + 1], "FW Version: " + std::to_string(firmware));
    EXPECT_EQ(lines[at + 2], "Mode:       " + directRead(board + "/AcqProp", "OperationMode"));
    EXPECT_EQ(lines[at + 3], "SerialNr:   " + data.serialNumber);
    EXPECT_EQ(lines[at + 4], "SlotNr:     " + data.slotNumber);
  }
  EXPECT_EQ(lines[5], kSingleRule);
  EXPECT_EQ(lines[11], kDoubleRule);
}

TEST_F(BindingTest, AcquisitionDefaultsReachTheSimulatedBoards) {
  KorvaAccess access;
  access.setBackend(KorvaAccess::Local);
  ASSERT_EQ(access.loadBackend(), 6);
  ASSERT_EQ(access.openSystem(), 0);
  EXPECT_EQ(access.applyAcquisitionDefaults(), 0);
  for (int b = 0; b < 2; ++b) {
    const std::string props = "BoardID" + std::to_string(b) + "/AcqProp";
    EXPECT_EQ(directRead(props, "OperationMode"), "Slave") << b;
    EXPECT_GT(std::stod(directRead(props, "SampleRate")), 0) << b;
  }
}

TEST_F(BindingTest, AcquisitionDefaultsTakeTheBlockSizeFromTheRateTheBoardTook) {
  const struct {
    const char* rate;
    std::vector<std::string> numbers;  // the numeric writes of each board
  } cases[] = {
      {"1250000.7", {"VeMaSetParam_i32 %d 258 12500", "VeMaSetParam_i32 %d 263 200", "VeMaSetParam_i32 %d 16 0"}},
      // Not a number: no block size, the rest still goes out.
      {"fast", {"VeMaSetParam_i32 %d 263 200", "VeMaSetParam_i32 %d 16 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    ::setenv("KORVA_FAKE_API_RATE", c.rate, 1);
    KorvaAccess access;
    bindNetwork(access);
    ASSERT_EQ(access.openSystem(), 0);
    std::filesystem::remove(root() / "fake_calls.txt");
    EXPECT_EQ(access.applyAcquisitionDefaults(), 0);
    std::vector<std::string> want;
    for (int b = 0; b < 3; ++b) {
      const std::string props = "VeMaSetParamStruct_str BoardID" + std::to_string(b) + "/AcqProp ";
      for (const char* set :
           {"SampleRate 50000000", "SampleRateDivider 1", "OperationMode Slave", "ExtTrigger False", "ExtClk False"})
        want.push_back(props + set);
      for (std::string number : c.numbers) want.push_back(number.replace(number.find("%d"), 2, std::to_string(b)));
    }
    EXPECT_EQ(callsOf("VeMaSetParam"), want);
    EXPECT_EQ(callsOf("VeMaGetParamStruct_str BoardID1/AcqProp SampleRate").size(), 1u);
    unbindNetwork(access);
  }
  ::unsetenv("KORVA_FAKE_API_RATE");
}

TEST_F(BindingTest, OpenSystemDecidesTheThreadSettingByTheLibraryVersion) {
  const struct {
    const char* version;
    bool threads;
  } cases[] = {{"2.3.9", false}, {"2.4.0", true}, {"3.0", true}, {"beta", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    ::setenv("KORVA_FAKE_API_VERSION", c.version, 1);
    std::filesystem::remove(root() / "fake_calls.txt");
    KorvaAccess access;
    bindNetwork(access);
    EXPECT_EQ(access.openSystem(), 0);
    EXPECT_EQ(access.getBoardCount(), 3) << "the stand-in reports three simulated boards as -3";
    const std::vector<std::string> sets = callsOf("VeMaSetParam");
    std::vector<std::string> want;
    if (c.threads) want.push_back("VeMaSetParamStruct_str driver/api/config/thread Enabled true");
    want.push_back("VeMaSetParamStruct_str driver/api/config/xml AllowCachedMergeResult false");
    want.push_back("VeMaSetParam_i32 0 1104 0");
    want.push_back("VeMaSetParam_i32 0 1106 0");
    EXPECT_EQ(sets, want);
    unbindNetwork(access);
  }
  ::unsetenv("KORVA_FAKE_API_VERSION");
}

TEST_F(BindingTest, AStartThatFailedIsReportedAndOpensNothing) {
  const struct {
    const char* init;
    bool opens;
  } cases[] = {{"1", false}, {"100010", false}, {"100019", false}, {"-5", true}, {"300", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.init);
    ::setenv("KORVA_FAKE_API_INIT", c.init, 1);
    std::filesystem::remove(root() / "fake_calls.txt");
    CalLog log;
    KorvaAccess access;
    bindNetwork(access);
    const std::int32_t r = access.openSystem();
    EXPECT_EQ(log.find("DriverInit Return: "),
              std::vector<std::string>{std::string("DriverInit Return: FAKE_CODE (") + c.init + ")"});
    if (c.opens) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(access.getBoardCount(), 3);
      EXPECT_EQ(callsOf("VeMaSetParam_i32 0 1104").size(), 1u);
    } else {
      EXPECT_EQ(r, std::stoi(c.init));
      EXPECT_EQ(access.getBoardCount(), 0);
      EXPECT_TRUE(callsOf("VeMaSetParam_i32").empty());
      EXPECT_TRUE(log.find("initialization successfull").empty());
    }
    unbindNetwork(access);
  }
  ::unsetenv("KORVA_FAKE_API_INIT");
}

TEST_F(BindingTest, StringReadsGrowTheBufferAsAskedAndGiveUpOnAValueThatKeepsGrowing) {
  KorvaAccess access;
  bindNetwork(access);
  // Longer than any read before in this process: one refusal, one length query.
  ::setenv("KORVA_FAKE_API_LONG", "20000", 1);
  std::string text;
  EXPECT_EQ(access.getParamStruct_Str("long", "x", text), 0);
  EXPECT_EQ(text, std::string(20000, 'x'));
  EXPECT_EQ(callsOf("VeMaGetParamStruct_str long").size(), 2u);
  EXPECT_EQ(callsOf("VeMaGetParamStruct_strLEN long").size(), 1u);

  text = "kept";
  EXPECT_EQ(access.getParamStruct_Str("nolen", "x", text), 100008);
  EXPECT_EQ(text, "kept");

  // Each read answers 100 bytes more than the length query before it said.
  ::setenv("KORVA_FAKE_API_LONG", "30000", 1);
  EXPECT_EQ(access.getParamStruct_Str("grow", "x", text), 230001);
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(callsOf("VeMaGetParamStruct_strLEN grow").size(), 4u);
  EXPECT_EQ(callsOf("VeMaGetParamStruct_str grow").size(), 5u);
  ::unsetenv("KORVA_FAKE_API_LONG");
}

TEST_F(BindingTest, TargetsAreBuiltFromBoardTargetAndChannel) {
  KorvaAccess access;
  bindNetwork(access);
  std::string text = "old";
  access.getBoardString(2, "", "boardname", text);
  access.getBoardString(2, nullptr, "boardname", text);
  access.getBoardString(2, "AcqProp", "SampleRate", text);
  access.getChannelString(0, "AI", 3, "Range", text);
  EXPECT_EQ(text, "") << "the result is cleared before the read";
  const std::vector<std::string> reads = callsOf("VeMaGetParamStruct_str ");
  ASSERT_EQ(reads.size(), 4u);
  EXPECT_EQ(reads[0].rfind("VeMaGetParamStruct_str BoardID2 boardname ", 0), 0u) << reads[0];
  EXPECT_EQ(reads[1].rfind("VeMaGetParamStruct_str BoardID2 boardname ", 0), 0u) << reads[1];
  EXPECT_EQ(reads[2].rfind("VeMaGetParamStruct_str BoardID2/AcqProp SampleRate ", 0), 0u) << reads[2];
  EXPECT_EQ(reads[3].rfind("VeMaGetParamStruct_str BoardID0/AI3 Range ", 0), 0u) << reads[3];
}

TEST_F(BindingTest, SelectingTheSameKindAgainClosesAndUnloadsButKeepsTheBackEnd) {
  KorvaAccess access;
  bindNetwork(access);
  access.setBackend(KorvaAccess::Network);
  EXPECT_EQ(callsOf("VeMaSetParam_i32"), std::vector<std::string>{"VeMaSetParam_i32 0 1105 0"});
  EXPECT_EQ(callsOf("VeMaDriverDeInit").size(), 1u);
  EXPECT_EQ(korvanet_api::deviceApiLevel(), 0);
  EXPECT_EQ(access.loadBackend(), 6) << "the back end stays to be loaded again";
  EXPECT_EQ(access.toError(7), "FAKE_CODE (7)");
}

TEST_F(BindingTest, AfterAFailedLoadEveryWrapperAnswers100010AndCallsNothing) {
  CalLog log;
  KorvaAccess access;
  bindNetwork(access, "libkorva_cal_fake_netapi_broken.so", 0);
  std::string text = "kept";
  std::int32_t i32 = 7;
  std::int64_t i64 = 7;
  std::uint32_t len = 7;
  std::size_t frames = 0;
  BOARD_CAN_FD_FRAME fd[1];
  BOARD_CAN_FD_FRAME_NG ng[1];
  const std::vector<std::pair<const char*, std::function<std::int32_t()>>> wrappers = {
      {"setParam_i32", [&] { return access.setParam_i32(0, 16, 0); }},
      {"getParam_i32", [&] { return access.getParam_i32(0, 10, i32); }},
      {"setParam_i64", [&] { return access.setParam_i64(0, 10, 0); }},
      {"getParam_i64", [&] { return access.getParam_i64(0, 10, i64); }},
      {"setParamStruct_Str", [&] { return access.setParamStruct_Str("a", "b", "c"); }},
      {"getParamStruct_Str", [&] { return access.getParamStruct_Str("a", "b", text); }},
      {"getParamStruct_StrLen", [&] { return access.getParamStruct_StrLen("a", "b", len); }},
      {"setParamXML_Str", [&] { return access.setParamXML_Str("a", "b", "c"); }},
      {"getParamXML_Str", [&] { return access.getParamXML_Str("a", "b", text); }},
      {"getParamXML_StrLen", [&] { return access.getParamXML_StrLen("a", "b", len); }},
      {"getAPIVersion", [&] { return access.getAPIVersion(text); }},
      {"setBoardString", [&] { return access.setBoardString(0, "AcqProp", "x", "1"); }},
      {"setChannelString", [&] { return access.setChannelString(0, "AI", 1, "x", "1"); }},
      {"getBoardStringXML", [&] { return access.getBoardStringXML(0, "AcqProp", "x", text); }},
      {"readCANEx", [&] { return access.readCANEx(0, fd, 1, frames); }},
      {"readCANNg", [&] { return access.readCANNg(0, ng, 1, frames); }},
      {"readCANRawFrameEx", [&] { return access.readCANRawFrameEx(0, nullptr, 1, frames); }},
      {"openSystem", [&] { return access.openSystem(); }},
      {"applyAcquisitionDefaults", [&] { return access.applyAcquisitionDefaults(); }},
  };
  for (const auto& [name, call] : wrappers) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call(), ERR_INTERNAL_ERROR);
  }
  access.logBoardOverview();
  EXPECT_EQ(text, "");  // only the reads that clear it first did
  EXPECT_EQ(i32, 7);
  EXPECT_EQ(i64, 7);
  EXPECT_EQ(len, 7u);
  EXPECT_EQ(log.find("Api not loaded").size(), wrappers.size() + 1);
  EXPECT_TRUE(fakeCalls().empty());
}

TEST(BindingWithoutBackEnd, ErrorTextsSayTheApiIsNotLoaded) {
  // A fresh process: the back end, once chosen, stays for the process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        KorvaAccess access;
        const bool ok = access.toError(0) == "Api not loaded" && access.loadBackend() == -1 &&
                        access.openSystem() == 0 && std::string(errorCodeText(0)) == "0";
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The window and the measurement call the operations by name, so their
// order, names and parameter names are part of the interface.
TEST(BindingMetaObject, TheOperationsAreInvokableByNameInTheirOrder) {
  struct Operation {
    const char* name;
    std::vector<const char*> parameters;
  };
  const std::vector<Operation> want = {
      {"getBoardCount", {}},
      {"getBoardData", {"BrdData", "BoardId"}},
      {"getAPIVersion", {"Version"}},
      {"getDriverVersion", {"Version"}},
      {"setParam_i32", {"board", "cmd_id", "val"}},
      {"getParam_i32", {"board", "cmd_id", "val"}},
      {"setParam_i64", {"board", "cmd_id", "val"}},
      {"getParam_i64", {"board", "cmd_id", "val"}},
      {"setParamStruct_Str", {"tgt", "cmd", "str"}},
      {"getParamStruct_Str", {"tgt", "cmd", "str"}},
      {"getParamStruct_StrLen", {"tgt", "cmd", "len"}},
      {"setParamXML_Str", {"tgt", "cmd", "str"}},
      {"getParamXML_Str", {"tgt", "cmd", "str"}},
      {"getParamXML_StrLen", {"tgt", "cmd", "len"}},
      {"getBoardString", {"board", "target", "item", "result"}},
      {"getBoardString", {"board", "target", "item", "input", "result"}},
      {"setBoardString", {"board", "target", "item", "value"}},
      {"getBoardStringXML", {"board", "target", "item", "result"}},
      {"setBoardStringXML", {"board", "target", "item", "value"}},
      {"setChannelString", {"board", "target", "channel", "item", "value"}},
      {"getChannelString", {"board", "target", "channel", "item", "result"}},
      {"readCANRawFrameEx", {"board", "frames", "max_frame_cnt", "frame_cnt"}},
      {"readCANEx", {"board", "frames", "max_frame_cnt", "frame_cnt"}},
      {"readCANNg", {"board", "frames", "max_frame_cnt", "frame_cnt"}},
      {"toError", {"err"}},
  };
  const QMetaObject& meta = KorvaAccess::staticMetaObject;
  std::vector<QMetaMethod> invokable;
  for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
    if (meta.method(i).methodType() == QMetaMethod::Method) invokable.push_back(meta.method(i));
  ASSERT_EQ(invokable.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(invokable[i].name().toStdString(), want[i].name);
    std::vector<std::string> names;
    for (const QByteArray& name : invokable[i].parameterNames()) names.push_back(name.toStdString());
    EXPECT_EQ(names, std::vector<std::string>(want[i].parameters.begin(), want[i].parameters.end()));
  }
}

TEST(BindingMetaObject, AnOperationCalledByNameRunsTheWrapper) {
  KorvaAccess access;
  std::int32_t count = -1;
  ASSERT_TRUE(
      QMetaObject::invokeMethod(&access, "getBoardCount", Qt::DirectConnection, Q_RETURN_ARG(std::int32_t, count)));
  EXPECT_EQ(count, 0);
  // The text depends on the back end an earlier case of this process chose.
  std::string text = "not called";
  ASSERT_TRUE(QMetaObject::invokeMethod(&access, "toError", Qt::DirectConnection, Q_RETURN_ARG(std::string, text),
                                        Q_ARG(std::uint32_t, 7u)));
  EXPECT_EQ(text, access.toError(7));
}

TEST(BindingHelpers, NumbersReadAsAStreamReadsThem) {
  EXPECT_EQ(boardTarget(2, "AcqProp"), "BoardID2/AcqProp");
  EXPECT_EQ(hexStringToUInt("0x1F"), 31u);
  EXPECT_EQ(hexStringToUInt("ff"), 255u);
  EXPECT_DOUBLE_EQ(stringToDouble("2.5e3 Hz"), 2500.0);
}

}  // namespace
}  // namespace korva_cal_test
