// The channel-property frame of the router on a simulated 4130 LV, through
// the string exports: a selector the board refuses (a channel or board it
// does not have) answers the kind's code and calls no handler, while a
// channel it has reaches the row's handler once. A mode change resets the
// channel to the mode's defaults, whose trace scope writes its entry line
// at LogFuncCalls: one line per handler call that got through.
#include "sim_support.h"

namespace korva_host {
namespace {

class ChannelFrame : public HostTest {};

TEST_F(ChannelFrame, ARefusedSelectorCallsNoHandler) {
  writeConfiguration(oneSimulated4130Lv(loggerSection("LogFuncCalls")));
  ASSERT_EQ(start().result, 0);
  const struct {
    const char* target;
    int result;
  } cases[] = {
      {"BoardId0/AI7", ERR_NONE},
      {"BoardId0/AI8", ERR_AI_CHANNEL_NOT_VALID},
      {"BoardId0/AI100", ERR_AI_CHANNEL_NOT_VALID},
      // A negative index is no target the parser reads.
      {"BoardId0/AI-1", ERR_TARGET_UNKNOWN},
      {"BoardId1/AI0", ERR_BOARD_NO_NOT_VALID},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(setText(c.target, "Mode", "Voltage"), c.result) << c.target;
    EXPECT_EQ(getText(c.target, "Mode").result, c.result) << c.target;
  }
  stop();
  const std::string log = developerLog();
  // The resets of the driver start give every channel its defaults the
  // same number of times; beyond that only AI7's set reached the handler,
  // and no handler ran for the refused selectors.
  const auto callsFor = [&log](const std::string& arguments) {
    return linesWith(log, "Entering setChannelPropAiDefault( " + arguments).size();
  };
  EXPECT_EQ(callsFor("int nBoardNo = 0, int nChannelNo = 7,"), callsFor("int nBoardNo = 0, int nChannelNo = 6,") + 1)
      << log;
  for (const char* refused : {"int nBoardNo = 0, int nChannelNo = 8,", "int nBoardNo = 0, int nChannelNo = 100,",
                              "int nBoardNo = 0, int nChannelNo = -1,", "int nBoardNo = 1,"}) {
    EXPECT_EQ(callsFor(refused), 0u) << refused;
  }
}

}  // namespace
}  // namespace korva_host
