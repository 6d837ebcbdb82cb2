// The ADC bypass clear-out: its dummy acquisition, the first error it
// keeps and the save and restore of the board's "Config" around it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardReset.h"
#include "reset_fixture.h"

namespace reset_test {
namespace {

class ClearOut : public ResetFixture {};

// Refusing the first item, "OperationMode", ends the set-up there, so that case lists it alone. A
// warning on the last item, "SampleRate", still lets the rest of the sequence run.
const CallList kSetUp = {"AcqProp.OperationMode=Slave", "AcqProp.ExtClk=False", "AcqProp.ExtTrigger=False",
                         "AcqProp.SampleRate=50000"};

CallList join(std::vector<CallList> parts) {
  CallList all;
  for (const CallList& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Every case compares the complete call list, so an extra, missing or reordered call fails it. The
// script and the list are emptied per case, which keeps the cases independent of each other.
TEST_F(ClearOut, RunsOneDummyAcquisitionBetweenSaveAndRestore) {
  const CallList geometry = {"AI100000.Used=True", "cmd(0x102,1000)", "cmd(0x107,200)"};
  // Command 0x10 goes out on both sides of the cache clear. After a refusal in the set-up or the
  // geometry only the cache clear is left of these three.
  const CallList updates = {"cmd(0x10,0)", "clearPendingChannelUpdates", "cmd(0x10,0)"};
  // The number that 0x25 reports is handed on as the value of 0x27: an unscripted "available"
  // gives 0 and "cmd(0x27,0)", a scripted 17 gives "cmd(0x27,17)".
  const CallList acquisition = {"cmd(0x4,0)", "get(0x25)", "cmd(0x27,0)", "cmd(0x5,0)"};
  // Expected at the end of each case whose save did not fail, whatever went wrong in between; 0x12
  // follows even when setting "Config" is refused.
  const CallList restore = {"Board.Config=", "cmd(0x12,0)"};
  struct Case {
    const char* name;
    // Pairs of script key and code. A key leaves out channel and value, so "AcqProp.SampleRate"
    // answers the call "AcqProp.SampleRate=50000"; keys not listed answer 0.
    std::vector<std::pair<const char*, int>> answers;
    int result;
    CallList expected;
  };
  // Warnings are negative and let the sequence go on; errors are positive and replace a warning
  // kept before. With -4 from "SampleRate" and then 100007 from 0x4 the result is 100007.
  const std::vector<Case> cases = {
      {"everything succeeds; 0 samples are freed with 0",
       {},
       ERR_NONE,
       join({{"Board.get Config="}, kSetUp, geometry, updates, acquisition, restore})},
      {"17 available samples are freed",
       {{"available", 17}},
       ERR_NONE,
       join({{"Board.get Config="},
             kSetUp,
             geometry,
             updates,
             {"cmd(0x4,0)", "get(0x25)", "cmd(0x27,17)", "cmd(0x5,0)"},
             restore})},
      {"\"Slave\" refused: nothing more set, no start, restored",
       {{"AcqProp.OperationMode", 100005}},
       100005,
       join({{"Board.get Config=", "AcqProp.OperationMode=Slave", "clearPendingChannelUpdates"}, restore})},
      {"a SampleRate warning is kept",
       {{"AcqProp.SampleRate", -4}},
       -4,
       join({{"Board.get Config="}, kSetUp, geometry, updates, acquisition, restore})},
      {"a warning, then a start error: the error; no samples, no stop",
       {{"AcqProp.SampleRate", -4}, {"cmd 0x4", 100007}},
       100007,
       join({{"Board.get Config="}, kSetUp, geometry, updates, {"cmd(0x4,0)"}, restore})},
      {"a refused sample query: no release, the stop still sent",
       {{"get 0x25", 100030}},
       100030,
       join({{"Board.get Config="}, kSetUp, geometry, updates, {"cmd(0x4,0)", "get(0x25)", "cmd(0x5,0)"}, restore})},
      {"a refused block size: the count still set, the rest skipped",
       {{"cmd 0x102", 100005}},
       100005,
       join({{"Board.get Config="}, kSetUp, geometry, {"clearPendingChannelUpdates"}, restore})},
      {"the first error stays when a later one comes",
       {{"cmd 0x107", 100005}, {"clearPendingChannelUpdates", 100004}, {"Board.Config", 100007}},
       100005,
       join({{"Board.get Config="}, kSetUp, geometry, {"clearPendingChannelUpdates"}, restore})},
      {"the AI updater's cache is only logged",
       {{"clearPendingChannelUpdates", 100004}},
       ERR_NONE,
       join({{"Board.get Config="}, kSetUp, geometry, updates, acquisition, restore})},
      {"a failed restore is only logged by the restore",
       {{"Board.Config", 100007}},
       ERR_NONE,
       join({{"Board.get Config="}, kSetUp, geometry, updates, acquisition, restore})},
      {"a failed save: nothing else",
       {{"Board.get Config", ERR_INTERNAL_ERROR}},
       ERR_INTERNAL_ERROR,
       {"Board.get Config="}},
      {"a warning of the save is not kept",
       {{"Board.get Config", -3}},
       ERR_NONE,
       join({{"Board.get Config="}, kSetUp, geometry, updates, acquisition, restore})},
  };
  // Raises the declared AI count to at least 1; with 0 the clear-out would return before its first
  // call.
  addChannel(Prop::kChannelAI, 0, {"Voltage"}, "Voltage");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scriptedResults().clear();
    for (const auto& [key, code] : c.answers) scriptedResults()[key].push_back(code);
    calls.clear();
    EXPECT_EQ(clearOutADCByPass(0), c.result);
    EXPECT_EQ(calls, c.expected);
  }
}

// The count is zeroed after SetUp, and not even the save of "Config" may be recorded then.
TEST_F(ClearOut, ABoardWithoutDescribedAiChannelsIsLeftAlone) {
  record().FeatureInfo.Declared.AI = 0;
  EXPECT_EQ(clearOutADCByPass(0), ERR_NONE);
  EXPECT_EQ(calls, CallList{});
}

}  // namespace
}  // namespace reset_test
