// The AI self-test executors of the driver's self-test singleton as the AI
// channel test items reach them: the hardware checks, the three mode-check
// executors, the self-adjustment and the two offset measurements. Board and
// channel may be selectors (all boards 100010, all channels 100000, the
// channel group 100001); the executor expands them. Every call answers the
// executor's result code.
#pragma once

#include <string>
#include <vector>

#include "ValueUnit.h"

enum class ModeCheckExecutor { ModeChecks, CompletionVoltageMeasurement, LineResistanceMeasurement };

// One test case of the AI range check's test list as its progress is read:
// the board, the state (0 to 3 unfinished, 4 and above finished) and the two
// estimated durations.
struct RangeCheckCase {
  int board = 0;
  int state = 0;
  VALUEUNIT estimates[2] = {};
};

class IfSelfTestAI {
 public:
  virtual ~IfSelfTestAI() = default;
  // selection: 1 standard, 2 factory, 3 excitation, 4 IEPE of the
  // high-speed multi-input boards (the range check: 1 or 2).
  virtual int performHWCheckAI(int board, int channel, int selection) = 0;
  virtual int performHWCheckRangeAI(int board, int channel, int selection) = 0;
  virtual int performModeChecks(ModeCheckExecutor executor, int board, int channel) = 0;
  virtual int performSelfJustageAI(int board, int channel) = 0;
  virtual int performThreeWireOffsetMeasurement(int board, int channel) = 0;
  virtual int performOffsetCompensationMeasurement(int board, int channel) = 0;
  // The result documents of the last runs, for the channel keyword of the target.
  virtual int getThreeWireOffsetMeasurementResult(int board, int channel, const std::string& keyword,
                                                  std::string& result) = 0;
  virtual int getOffsetCompensationMeasurementResult(int board, int channel, const std::string& keyword,
                                                     std::string& result) = 0;
  // The test cases of the range check's test list, in list order.
  virtual std::vector<RangeCheckCase> rangeCheckCases() = 0;
};
