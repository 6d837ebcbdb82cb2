// The command result line of the numeric frame: written exactly when the
// level lets it through, and then with the true duration of the call, also
// when the call was started at a level that writes nothing for success and
// when the level changed while the call ran.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiLogSettings.h"
#include "CommandCodes.h"
#include "korva_core/Seams.h"
#include "vmpxi_api.h"

namespace {

// What the numeric handler double does: wait, maybe change the level, answer.
struct SlowHandlerPlan {
  int sleepMs = 0;
  int levelDuringCall = -1;  // -1: leave the level alone
  int result = 0;
};
SlowHandlerPlan g_slowHandlerPlan;

int answerAfterThePlan(int, int, int32_t* value) {
  std::this_thread::sleep_for(std::chrono::milliseconds(g_slowHandlerPlan.sleepMs));
  if (g_slowHandlerPlan.levelDuringCall >= 0) setLogLevel(g_slowHandlerPlan.levelDuringCall);
  *value = 1;
  return g_slowHandlerPlan.result;
}

// The durations of the result lines of the command log, after a stop.
std::vector<int> resultLineDurations() {
  const std::string path = getCmdLogFileLocation();
  shutdownApiLogging();
  std::vector<int> durations;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (line.find(" T [I] ") == std::string::npos) continue;
    const std::size_t at = line.find("(d: ");
    if (at == std::string::npos) continue;
    durations.push_back(std::stoi(line.substr(at + 4)));
  }
  std::error_code ec;
  std::filesystem::remove(path, ec);
  return durations;
}

class FrameResultLine : public ::testing::Test {
 protected:
  void SetUp() override {
    korva_seams::clearAllSeams();
    korva_seams::getParam_i32.refill(&answerAfterThePlan);
  }
  void TearDown() override {
    shutdownApiLogging();
    setLogLevel(0);
    korva_seams::clearAllSeams();
  }
};

TEST_F(FrameResultLine, AWrittenLineCarriesTheTrueDurationOfThePollingCall) {
  struct Case {
    const char* name;
    int levelAtStart;
    SlowHandlerPlan plan;
    bool written;
  } cases[] = {
      {"success at LogOnError", LogOnError, {30, -1, 0}, false},
      {"error at LogOnError", LogOnError, {30, -1, ERR_PARAM_INVALID}, true},
      {"warning at LogOnWarning", LogOnWarning, {30, -1, -121211}, true},
      {"success at LogCommand", LogCommand, {30, -1, 0}, true},
      {"level raised by the call itself", LogOff, {30, LogCommand, 0}, true},
      {"fast error at LogOnError", LogOnError, {0, -1, ERR_PARAM_INVALID}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(initApiLogging(), 0);
    setLogLevel(c.levelAtStart);
    g_slowHandlerPlan = c.plan;
    int32_t value = 0;
    const auto wallStart = std::chrono::steady_clock::now();
    EXPECT_EQ(VeMaGetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &value), c.plan.result);
    const auto wallMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wallStart).count();
    const std::vector<int> durations = resultLineDurations();
    ASSERT_EQ(durations.size(), c.written ? 1u : 0u);
    if (!c.written) continue;
    // Whole milliseconds of the tick: at most one below what was slept.
    EXPECT_GE(durations[0], c.plan.sleepMs - 1);
    EXPECT_LE(durations[0], wallMs + 1);
  }
}

}  // namespace
