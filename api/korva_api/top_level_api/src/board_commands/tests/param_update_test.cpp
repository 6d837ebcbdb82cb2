// The update-parameter commands: which passes run in which order under the
// update-needed flags and the force setting, and how their results merge.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "ApiConfig.h"
#include "ApiErrorCodes.h"
#include "KorvaBackends.h"
#include "ParamUpdate.h"
#include "board_commands_fixture.h"
#include "korva_core/Seams.h"

namespace board_commands_test {
namespace {

// Each entry names the pass, the board and, where there is one, a hexadecimal argument. The lists
// are compared as sequences, so a changed order fails just as a missing pass does.
const CallList kMuxPasses = {"routingGroup(0,0x4000)", "routingSignal(0,0x35)", "routingHook(0)"};
// 0x186a0 is 100000, the value that the 0x0023 case further down sets and finds again in its CANFD
// entry.
const CallList kChannelPasses = {"AI(0,0x186a0)",    "ARef(0,0x186a0)", "CNT(0,0x186a0)",   "DI(0,0x186a0)",
                                 "BdCNT(0,0x186a0)", "CAN(0,0x186a0)",  "CANFD(0,0x186a0)", "UART(0,0x186a0)"};

CallList joined(std::initializer_list<CallList> parts) {
  CallList all;
  for (const CallList& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class ParamUpdateTest : public BoardCommandsFixture {
 protected:
  // A reference into the record of board 0, so an assignment through it is what the next command
  // on that board sees.
  BOARD_UPDATE_STATE& flags() { return g_boardProps[0].UpdateState; }
  // The API configuration document with the given ParamUpdate section.
  static void applyParamUpdate(const std::string& section) {
    pugi::xml_document document;
    const std::string text = "<vmpxi_api_config><Configuration><ParamUpdate>" + section +
                             "</ParamUpdate></Configuration></vmpxi_api_config>";
    // The ASSERT macros return from the enclosing function, which must therefore be void; text
    // that does not parse is never applied.
    ASSERT_TRUE(document.load_string(text.c_str()));
    applyApiConfigurationDocument(&document);
  }
};

// A flag counts only when it is exactly 1, so the value 2 runs nothing. Forcing works with both
// flags at 0 and also fixes the order: the acquisition's routing group first, then the multiplexer
// passes, then the remaining acquisition passes.
TEST_F(ParamUpdateTest, TheAcquisitionUpdateRunsTheFlaggedPassesEveryTime) {
  const CallList acquisitionPasses = {"extFilter(0)", "clockPath(0)", "adcControl(0)"};
  struct Case {
    const char* name;
    std::uint32_t acqFlag;
    std::uint32_t routeFlag;
    const char* force;
    CallList passes;
  } const cases[] = {
      {"no flag", 0, 0, "False", {}},
      {"a flag that is not exactly 1", 2, 2, "False", {}},
      {"the routing flag", 0, 1, "False", kMuxPasses},
      {"the acquisition flag", 1, 0, "False", joined({{"routingGroup(0,0x8000)"}, acquisitionPasses})},
      {"forced", 0, 0, "TRUE", joined({{"routingGroup(0,0x8000)"}, kMuxPasses, acquisitionPasses})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flags().AcqUpdate = c.acqFlag;
    flags().SigRouteUpdate = c.routeFlag;
    applyParamUpdate(fmt::format("<ForceUpdateAcquisition>{}</ForceUpdateAcquisition>", c.force));
    // The second round shows that the command does not use up its flag: if it cleared AcqUpdate,
    // round 0 would match and round 1 would find no calls.
    for (int round = 0; round < 2; ++round) {
      calls.clear();
      EXPECT_EQ(set(0, 0x0013, 0), ERR_NONE);
      EXPECT_EQ(calls, c.passes) << "round " << round;
    }
    EXPECT_EQ(flags().AcqUpdate, c.acqFlag) << "the command leaves the flags as they were";
  }
}

// The refusal has to come before the first pass, even with the update flag raised. Clearing
// AcqRunning is then enough for 0x0041 to run, and it runs the clock path alone.
TEST_F(ParamUpdateTest, ARunningAcquisitionKeepsTheAcquisitionPassesAway) {
  flags().AcqUpdate = 1;
  markRunning();
  for (uint32_t code : {0x0013u, 0x0041u, 0x0042u}) EXPECT_EQ(set(0, code, 0), ERR_COMMAND_NOT_ALLOWED) << code;
  EXPECT_TRUE(calls.empty()) << "the clock path is not touched";

  g_boardProps[0].AcqRunning = false;
  EXPECT_EQ(set(0, 0x0041, 0), ERR_NONE);
  EXPECT_EQ(calls, CallList{"clockPath(0)"});
}

// The refused acquisition part sets the return code but does not end the bundle: the pattern,
// channel, routing, scaling and threshold passes still run, in this order.
TEST_F(ParamUpdateTest, UpdateAllDuringAnAcquisitionStillUpdatesTheChannels) {
  markRunning();
  const CallList expected =
      joined({{"AOPattern(0,0x186a0)"},
              kChannelPasses,
              {"routingSignal(0,0xd1)", "routingSignal(0,0xd2)", "calData(0,0x186a0)", "thresholdDacs(0)"}});
  EXPECT_EQ(set(0, 0x0010, 0), ERR_COMMAND_NOT_ALLOWED);
  EXPECT_EQ(calls, expected);

  // The scaling and the threshold DACs count like every other pass.
  calls.clear();
  // This error comes after the refusal and replaces it in the result. A scripted result serves one
  // call only, or the next run below would report ERR_SET_VALUE again.
  passResults["thresholdDacs"] = {ERR_SET_VALUE};
  EXPECT_EQ(set(0, 0x0010, 0), ERR_SET_VALUE);
  calls.clear();
  passResults["calData"] = {-100017};
  EXPECT_EQ(set(0, 0x0010, 0), ERR_COMMAND_NOT_ALLOWED) << "a warning does not hide the error";
}

// Both bundles are given 100015, -1 and 3 in that order. 0x0011 must answer 100015 and 0x0012 must
// answer 3, so the two cannot share one merge rule.
TEST_F(ParamUpdateTest, TheBundlesMergeByTheirRules) {
  EXPECT_EQ(mergeKeepingFirstError(mergeKeepingFirstError(100015, -1), 3), 100015);
  EXPECT_EQ(mergeKeepingFirstError(mergeKeepingFirstError(0, -1), -2), -2) << "the latest warning until an error";

  // 0x0011: 0x0013 refused (100015), the multiplexer's hook warns (-1),
  // internal signal 0 fails (3): the first error stays.
  markRunning();
  flags().SigRouteUpdate = 1;
  flags().IntSigUpdate[0] = 1;
  passResults["routingHook"] = {-1};
  // Results are handed out in call order: the multiplexer's 0x35 call gets 0 and the 0xc1 call
  // gets 3. The calls for 0xd1 and 0xd2 still follow that failure.
  passResults["routingSignal"] = {0, 3};
  EXPECT_EQ(set(0, 0x0011, 0), 100015);
  EXPECT_EQ(calls, joined({kMuxPasses, {"routingSignal(0,0xc1)", "routingSignal(0,0xd1)", "routingSignal(0,0xd2)"}}));

  // 0x0012: the same sequence from the channel passes: a later error wins.
  calls.clear();
  passResults["AI"] = {100015};
  passResults["ARef"] = {-1};
  passResults["CNT"] = {3};
  EXPECT_EQ(set(0, 0x0012, 0), 3);
  EXPECT_EQ(calls, kChannelPasses);
}

// One pass fails at a time, so a result dropped from the merge shows up as a wrong 0. The fourth
// case pairs an error in the group pass with a later warning from the hook, and the error must
// remain.
TEST_F(ParamUpdateTest, TheMultiplexerUpdateReportsEveryFailedPass) {
  struct Case {
    int group, signal, hook, result;
  } const cases[] = {
      {ERR_SET_VALUE, 0, 0, ERR_SET_VALUE},  {0, -1, 0, -1}, {0, 0, -5, -5},
      {ERR_SET_VALUE, 0, -1, ERR_SET_VALUE}, {0, 0, 0, 0},
  };
  flags().SigRouteUpdate = 1;
  for (const Case& c : cases) {
    // All three results are set again for each case, zeros included, so nothing is left over from
    // the case before.
    passResults["routingGroup"] = {c.group};
    passResults["routingSignal"] = {c.signal};
    passResults["routingHook"] = {c.hook};
    EXPECT_EQ(set(0, 0x0014, 0), c.result) << c.group << " " << c.signal << " " << c.hook;
  }
}

// With flag 0 raised, 0x0016 must succeed without a call, which it would not do if the signals
// shared a flag. 0x0015 then routes 0xc1 and returns the warning -4 unchanged.
TEST_F(ParamUpdateTest, EachInternalSignalFollowsItsOwnFlag) {
  flags().IntSigUpdate[0] = 1;
  EXPECT_EQ(set(0, 0x0016, 0), ERR_NONE);
  EXPECT_TRUE(calls.empty());
  passResults["routingSignal"] = {-4};
  EXPECT_EQ(set(0, 0x0015, 0), -4);
  EXPECT_EQ(calls, CallList{"routingSignal(0,0xc1)"});
}

// No update flag is raised and the board is marked as running, yet each pass must run. For the CAN
// and CANFD commands the value becomes the pass argument, 2 giving 0x2; the routing commands get
// value 0 and pass an argument of their own, such as 0x8000.
TEST_F(ParamUpdateTest, TheUnflaggedCommandsRunTheirPassAlways) {
  struct Case {
    uint32_t code;
    int32_t value;
    CallList passes;
  } const cases[] = {
      {0x0103, 0, {"routingGroup(0,0x8000)"}}, {0x0036, 0, {"routingSignal(0,0xd1)"}},
      {0x0037, 0, {"routingSignal(0,0xd2)"}},  {0x001B, 2, {"CAN(0,0x2)"}},
      {0x0023, 100000, {"CANFD(0,0x186a0)"}},
  };
  markRunning();
  for (const Case& c : cases) {
    calls.clear();
    EXPECT_EQ(set(0, c.code, c.value), ERR_NONE) << c.code;
    EXPECT_EQ(calls, c.passes) << c.code;
  }
  EXPECT_EQ(CmdUpdateParamFreqOutExtTrig(0, 0x0035), ERR_DAQ_CANNOT_START);

  // With the seam emptied, the command has to report the missing pass instead of counting it as
  // done.
  korva_seams::signalRoutingUpdateGroup.clear();
  EXPECT_EQ(set(0, 0x0103, 0), ERR_FUNCTION_NOT_IMPLEMENTED) << "a pass nobody provides";
}

TEST_F(ParamUpdateTest, OnlyAnEnabledSyncDmaSetsUpTheRings) {
  // The board has no data path: a ring set-up answers 100010, a close 0.
  makeScanRings(16, 16);
  // The return code reveals the way taken. 0x7FFFFC00 is not zero but must end like 0, so a
  // command that merely tested for nonzero would fail the third case.
  const std::pair<std::uint32_t, int> cases[] = {{1, ERR_INTERNAL_ERROR}, {0, ERR_NONE}, {0x7FFFFC00u, ERR_NONE}};
  for (auto [enabled, result] : cases) {
    g_boardProps[0].AcqProp.syncDmaEnabled = enabled;
    EXPECT_EQ(set(0, 0x0042, 0), result) << enabled;
  }
}

// Notes the board of each hardware update and answers -3, a code the test can recognise in the
// command's result. The other members only complete the interface with fixed answers.
class RecordingTiming : public param_update_timing::IfUpdateTiming {
 public:
  int updateHardware(int board) override {
    boards.push_back(board);
    return -3;
  }
  bool hasBoardTiming(int) override { return true; }
  bool isBoardInTimingMode(int) override { return false; }
  int issueResync(int) override { return 0; }
  int getTimingState(int, std::int32_t*) override { return 0; }
  int updateSystemTimeStruct(int) override { return 0; }
  int updateAcqStartTimeStruct(int) override { return 0; }
  int readMcuByte(int, std::uint32_t, std::uint8_t*) override { return -100011; }
  int writeMcuByte(int, std::uint32_t, std::uint8_t) override { return -100011; }
  std::string getPtp4lConfig() const override { return {}; }
  std::vector<int> boards;
};

// The factories are changed first and makeBackends is called afterwards, both times, so that the
// board's backends are made from the changed registrations.
TEST_F(ParamUpdateTest, TheTimingUpdateNeedsTheBoardsTimingUpdater) {
  // Without any timing updater, not even the default one.
  backendFactories().updateTiming.clear();
  makeBackends();
  EXPECT_EQ(set(0, 0x001E, 0), ERR_INTERNAL_ERROR);
  auto timing = std::make_shared<RecordingTiming>();
  // The lambda holds a copy of the shared pointer and returns the same object for any board, so
  // the test can read the recorded boards through its own pointer.
  backendFactories().updateTiming.setDefault([timing](int) { return timing; });
  makeBackends();
  EXPECT_EQ(set(0, 0x001E, 0), -3);
  EXPECT_EQ(timing->boards, std::vector<int>{0});
}

// These calls bypass the switch, so each handler must refuse the index itself before it reaches a
// record. 129 is the first index past the virtual board 128, and -1 covers the lower end.
TEST_F(ParamUpdateTest, HandlersCalledWithoutTheSwitchCheckTheRecordIndex) {
  EXPECT_EQ(CmdUpdateParamAll(129, 0x0010, 0, true), ERR_BOARD_NOT_FOUND);
  EXPECT_EQ(CmdUpdateParamAcq(-1, 0x0013, 0, true), ERR_BOARD_NOT_FOUND);
  EXPECT_EQ(CmdUpdateParamMux(200, 0x0014, 0), ERR_BOARD_NOT_FOUND);
  EXPECT_EQ(CmdUpdateParamAcqBuffer(129, 0x0042, 0, true), ERR_BOARD_NOT_FOUND);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace board_commands_test
