// A host that polls a ring that ran over, at the level a host runs
// (LogOnError), on the simulated board and on the board driver: every poll
// answers the overrun, and a second of polls adds a few lines to each log,
// the command log, the developer log and the driver's lines: each kind of
// line once, then a count at most once a second, and the rest when the
// library ends.
#include <chrono>
#include <cstdint>
#include <regex>
#include <string>
#include <thread>

#include "driver_machine.h"
#include "sim_support.h"
#include "standard_error.h"

namespace korva_host {
namespace {

enum class Mode { Simulated, Driver };

// The lines of a log and the answers they stand for (a count line stands
// for its count).
struct Lines {
  std::size_t lines = 0;
  std::uint64_t answers = 0;
};

// The lines of `text` that contain `part` (all with an empty part).
Lines linesOfLog(const std::string& text, const std::string& part) {
  Lines l;
  const std::regex count(R"(\(repeated (\d+) times\))");
  for (const std::string& line : linesOf(text)) {
    if (line.find(part) == std::string::npos) continue;
    ++l.lines;
    std::smatch m;
    l.answers += std::regex_search(line, m, count) ? std::stoull(m[1]) : 1;
  }
  return l;
}

class OverrunRingPolls : public HostTest, public testing::WithParamInterface<Mode> {};

TEST_P(OverrunRingPolls, ASecondOfPollsAddsAFewLinesToEveryLog) {
  if (GetParam() == Mode::Driver) {
    writeDriverMachine(root(), driverDevice(kLegacyFunctionA, kSlot2Entry, 2));
    writeConfiguration(loggerSection("LogOnError") + kBoardsOnTheDriver);
  } else {
    writeConfiguration(oneSimulated4130Lv(loggerSection("LogOnError")));
  }
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "10000"), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/AI0", "Used", "True"), ERR_NONE);
  ASSERT_LE(buildRingOfBoard0(1000, 4), ERR_NONE);
  ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
  // 400 ms of scans fill the ring.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  int polls = 0, overruns = 0;
  const std::string driverLines = standardErrorOf(root() / "stderr.txt", [&] {
    const auto begin = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - begin < std::chrono::seconds(1)) {
      int32_t scans = 0;
      ++polls;
      if (api().GetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &scans) == ERR_BUFFER_OVERWRITE) ++overruns;
    }
    api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0);
    stop();
  });
  EXPECT_EQ(overruns, polls) << "every poll of the overrun ring answers its overrun";
  const std::string command = commandLog(), developer = developerLog();
  const Lines commandLines = linesOfLog(command, ""), polled = linesOfLog(command, "CMD_BUFFER_AVAIL_NO_SAMPLE");
  const Lines developerLines = linesOfLog(developer, "");
  EXPECT_EQ(polled.answers, static_cast<std::uint64_t>(polls)) << "each poll written or counted";
  EXPECT_LE(commandLines.lines, 50u) << polls << " polls";
  EXPECT_LE(developerLines.lines, 50u) << polls << " polls\n"
                                       << developer.substr(developer.size() > 3000 ? developer.size() - 3000 : 0);
  EXPECT_LE(linesOfLog(driverLines, "korva_sys").lines, 50u) << polls << " polls";
  RecordProperty("polls", polls);
  RecordProperty("command_log_lines", static_cast<int>(commandLines.lines));
  RecordProperty("developer_log_lines", static_cast<int>(developerLines.lines));
  RecordProperty("driver_lines", static_cast<int>(linesOfLog(driverLines, "korva_sys").lines));
}

INSTANTIATE_TEST_SUITE_P(Modes, OverrunRingPolls, testing::Values(Mode::Simulated, Mode::Driver),
                         [](const testing::TestParamInfo<Mode>& info) {
                           return info.param == Mode::Driver ? std::string("Driver") : std::string("Simulated");
                         });

}  // namespace
}  // namespace korva_host
