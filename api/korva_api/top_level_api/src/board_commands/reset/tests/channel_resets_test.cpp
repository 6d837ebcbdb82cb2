// The channel resets set the description's defaults through the router.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardReset.h"
#include "korva_test/captured_dev_log.h"
#include "reset_fixture.h"

namespace reset_test {
namespace {

using Reset = int (*)(int, int);

// One row of a test table. Rows are filled by position, so a new field belongs at the end with a
// default value; put further up, it would shift the values of the existing rows.
struct ChannelCase {
  const char* name;
  std::function<void(ResetFixture&)> describe;  // model, counts and scripts
  Reset reset;
  int channel;
  // Compared exactly: 0, a positive error code or a negative warning code.
  int result;
  CallList calls;           // the router items set, in order
  const char* logged = "";  // a text the developer log must hold
  bool silent = false;      // nothing at warning or error severity
};

class ChannelResets : public ResetFixture {
 protected:
  // Runs one row on board 0. The rows of a test share one fixture object, so what the row before
  // left behind is cleared first, and only then does describe set up its own model, counts and
  // scripts.
  void run(const ChannelCase& c) {
    // The checks below are non-fatal and the loop goes on after a failed row; the row's name in
    // the message tells which one failed.
    SCOPED_TRACE(c.name);
    calls.clear();
    // Answers are appended per item key. Two neighbouring rows both script "AI.Mode", so a
    // leftover answer could otherwise reach the wrong row.
    scriptedResults().clear();
    model().clear();
    // Resets the declared counts only; per-channel records such as AiChnProp are not touched by
    // this line.
    record().FeatureInfo.Declared = {};
    c.describe(*this);
    korva_test::CapturedDevLog log(6);
    EXPECT_EQ(c.reset(0, c.channel), c.result);
    EXPECT_EQ(calls, c.calls);
    // An empty text means no check. The pointer is dereferenced here, so a row must not pass null.
    if (*c.logged) {
      EXPECT_NE(log.all().find(c.logged), std::string::npos) << log.all();
    }
    // Stricter than the text check: the whole captured log must be empty.
    if (c.silent) {
      EXPECT_EQ(log.all(), "");
    }
  }
};

TEST_F(ChannelResets, SetTheDescribedDefaultModeAndSelection) {
  const std::vector<ChannelCase> cases = {
      {"the Default mode, no Used property",
       [](ResetFixture& f) {
         // The default is listed second on purpose: a reset that simply took the first listed mode
         // would set Current and fail the row.
         f.addChannel(Prop::kChannelAI, 0, {"Current", "Voltage"}, "Voltage");
       },
       &_ResetChannelAI,
       0,
       ERR_NONE,
       {"AI0.Mode=Voltage", "AI0.Used=False"}},
      {"no Default: the byte-wise first mode (upper case before lower case)",
       [](ResetFixture& f) {
         // By bytes 'C' (0x43) comes before 'V' (0x56) and 'b' (0x62), so Current is expected.
         // List order would give Voltage, and an order that ignores case would give bridge.
         f.addChannel(Prop::kChannelAI, 0, {"Voltage", "bridge", "Current"});
       },
       &_ResetChannelAI,
       0,
       ERR_NONE,
       {"AI0.Mode=Current", "AI0.Used=False"},
       "No Default-Mode found - trying to use 'first' Mode as default."},
      {"a Used default code names its value in the AI table (kind 9)",
       [](ResetFixture& f) {
         f.addChannel(Prop::kChannelAI, 2, {"Voltage"}, "Voltage");
         // The value 1 is expected as "True"; the rows above, without this property, expect
         // "False".
         f.addChannelDefault(Prop::kChannelAI, 2, "Used", 1);
       },
       &_ResetChannelAI,
       2,
       ERR_NONE,
       {"AI2.Mode=Voltage", "AI2.Used=True"}},
      {"counter: Used then UsedSub, both from the counter table (kind 0x16)",
       [](ResetFixture& f) {
         f.addChannel(Prop::kChannelCNT, 1, {"Counting"}, "Counting");
         // Used and UsedSub get different values, so a reset that mixed them up would not pass.
         f.addChannelDefault(Prop::kChannelCNT, 1, "Used", 1);
         f.addChannelDefault(Prop::kChannelCNT, 1, "UsedSub", 0);
       },
       &_ResetChannelCNT,
       1,
       ERR_NONE,
       {"CNT1.CounterMode=Counting", "CNT1.Used=True", "CNT1.UsedSub=False"}},
      {"digital input: item \"mode\", Used from the DI table (kind 2)",
       [](ResetFixture& f) {
         f.addChannel(Prop::kChannelDiscret, 3, {"Input"}, "Input");
         f.addChannelDefault(Prop::kChannelDiscret, 3, "Used", 1);
       },
       &_ResetChannelDI,
       3,
       ERR_NONE,
       {"DI3.mode=Input", "DI3.Used=True"}},
      {"analog reference: the mode only",
       [](ResetFixture& f) { f.addChannel(Prop::kChannelARef, 0, {"Constant"}, "Constant"); },
       &_ResetChannelARef,
       0,
       ERR_NONE,
       {"ARef0.Mode=Constant"}},
  };
  for (const ChannelCase& c : cases) run(c);
}

// The declared count decides how a missing element is answered. With one AI channel declared,
// channel 0 without an element is an error, while a channel past the count gives 0. In either case
// no item may be set.
TEST_F(ChannelResets, MissingElementsAndModes) {
  const std::vector<ChannelCase> cases = {
      {"UART 0 on a board without UART: 0, nothing logged",
       [](ResetFixture&) {},
       &_ResetChannelUART,
       0,
       ERR_NONE,
       {},
       "",
       true},
      {"ARef beyond the described count: the message, 0",
       [](ResetFixture& f) { f.record().FeatureInfo.Declared.ARef = 1; },
       &_ResetChannelARef,
       1,
       ERR_NONE,
       {},
       "Channel Configuration AREF not retrievable"},
      {"a described AI channel without element: 100010",
       [](ResetFixture& f) { f.record().FeatureInfo.Declared.AI = 1; },
       &_ResetChannelAI,
       0,
       ERR_INTERNAL_ERROR,
       {},
       "Channel Configuration AI not retrievable"},
      {"AI beyond the described count: 0 without message",
       [](ResetFixture&) {},
       &_ResetChannelAI,
       4,
       ERR_NONE,
       {},
       "",
       true},
      {"no Default and no modes: 100010, nothing set",
       [](ResetFixture& f) { f.addChannel(Prop::kChannelCAN, 0, {}); },
       &_ResetChannelCAN,
       0,
       ERR_INTERNAL_ERROR,
       {},
       "Channel has no Modes at all - no default settable"},
  };
  for (const ChannelCase& c : cases) run(c);
}

// With no channel described the resets answer 0, yet they still have to clear the selection in the
// board record.
TEST_F(ChannelResets, AMissingElementClearsTheSelection) {
  // Set before the resets, so that the zeros checked below can only come from them.
  record().AiChnProp[1].Used = 1;
  record().CntChnProp[2].Used = record().CntChnProp[2].UsedSub = 1;
  // Nonzero, so a reset that also cleared the mode would be noticed.
  record().CntChnProp[2].Mode = 7;  // the mode stays
  record().UartChnProp[0].Used = 1;
  EXPECT_EQ(_ResetChannelAI(0, 1), ERR_NONE);
  EXPECT_EQ(_ResetChannelCNT(0, 2), ERR_NONE);
  EXPECT_EQ(_ResetChannelUART(0, 0), ERR_NONE);
  EXPECT_EQ(record().AiChnProp[1].Used, 0u);
  EXPECT_EQ(record().CntChnProp[2].Used, 0u);
  EXPECT_EQ(record().CntChnProp[2].UsedSub, 0u);
  EXPECT_EQ(record().CntChnProp[2].Mode, 7u);
  EXPECT_EQ(record().UartChnProp[0].Used, 0u);
  // An index beyond the record's channels has nothing to clear.
  EXPECT_EQ(_ResetChannelAI(0, 1000), ERR_NONE);
}

// How errors (positive) and warnings (-1) of single items shape the answer differs by channel
// type. AI and counter stop at an error and drop warnings. The board counter sets its remaining
// items after a refused mode, and a later error replaces an earlier one: 100005 then 100007 gives
// 100007. The digital input also sets both items; an error outranks a warning in either order, and
// a lone warning is returned.
TEST_F(ChannelResets, RefusedItems) {
  const auto counter = [](std::uint32_t type) {
    return [type](ResetFixture& f) { f.addChannel(type, 0, {"Counting"}, "Counting"); };
  };
  // Wraps a description so that the answers are queued when the row runs. Queued while the table
  // is built, they would be lost to the clearing at the start of run.
  const auto script = [](std::function<void(ResetFixture&)> describe,
                         std::vector<std::pair<const char*, int>> answers) {
    // Captured by copy, because the parameters are gone by the time the row calls this.
    return [describe, answers](ResetFixture& f) {
      describe(f);
      for (const auto& [key, code] : answers) scriptedResults()[key].push_back(code);
    };
  };
  const auto ai = [](ResetFixture& f) { f.addChannel(Prop::kChannelAI, 0, {"Voltage"}, "Voltage"); };
  const auto di = [](ResetFixture& f) { f.addChannel(Prop::kChannelDiscret, 0, {"Input"}, "Input"); };
  // A refused item still appears in the expected calls, since it was tried; a stop shows in the
  // items missing after it.
  const std::vector<ChannelCase> cases = {
      {"AI: a refused mode is answered, Used untouched",
       script(ai, {{"AI.Mode", ERR_INTERNAL_ERROR}}),
       &_ResetChannelAI,
       0,
       ERR_INTERNAL_ERROR,
       {"AI0.Mode=Voltage"}},
      {"AI: a mode warning is dropped",
       script(ai, {{"AI.Mode", -1}}),
       &_ResetChannelAI,
       0,
       ERR_NONE,
       {"AI0.Mode=Voltage", "AI0.Used=False"}},
      {"counter: a Used error is answered, UsedSub untouched",
       script(counter(Prop::kChannelCNT), {{"CNT.Used", 100005}}),
       &_ResetChannelCNT,
       0,
       100005,
       {"CNT0.CounterMode=Counting", "CNT0.Used=False"}},
      {"counter: a Used warning is dropped, UsedSub set",
       script(counter(Prop::kChannelCNT), {{"CNT.Used", -1}}),
       &_ResetChannelCNT,
       0,
       ERR_NONE,
       {"CNT0.CounterMode=Counting", "CNT0.Used=False", "CNT0.UsedSub=False"}},
      {"board counter: a refused mode is answered, Used and UsedSub still set",
       script(counter(Prop::kChannelBoardCNT), {{"BoardCNT.CounterMode", 100005}}),
       &_ResetChannelBDCNT,
       0,
       100005,
       {"BoardCNT0.CounterMode=Counting", "BoardCNT0.Used=False", "BoardCNT0.UsedSub=False"}},
      {"board counter: a later UsedSub error wins over the mode's",
       script(counter(Prop::kChannelBoardCNT), {{"BoardCNT.CounterMode", 100005}, {"BoardCNT.UsedSub", 100007}}),
       &_ResetChannelBDCNT,
       0,
       100007,
       {"BoardCNT0.CounterMode=Counting", "BoardCNT0.Used=False", "BoardCNT0.UsedSub=False"}},
      {"digital input: a Used warning does not hide a mode error",
       script(di, {{"DI.mode", 100005}, {"DI.Used", -1}}),
       &_ResetChannelDI,
       0,
       100005,
       {"DI0.mode=Input", "DI0.Used=False"}},
      {"digital input: a mode warning is answered",
       script(di, {{"DI.mode", -1}}),
       &_ResetChannelDI,
       0,
       -1,
       {"DI0.mode=Input", "DI0.Used=False"}},
      {"digital input: a Used error wins over a mode warning",
       script(di, {{"DI.mode", -1}, {"DI.Used", 100005}}),
       &_ResetChannelDI,
       0,
       100005,
       {"DI0.mode=Input", "DI0.Used=False"}},
  };
  for (const ChannelCase& c : cases) run(c);
}

}  // namespace
}  // namespace reset_test
