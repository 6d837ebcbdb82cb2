// A host that polls a ring that ran over, at the level a host runs
// (LogOnError), on the simulated board and on the board driver: every poll
// answers the overrun, and a second of polls adds a few lines to each log,
// the command log, the developer log and the driver's lines (those stamped
// within the second, and the counts the end of the library writes): each
// line once, then a count at most once a second, and the rest at the end.
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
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

// A time as the logs stamp their lines ("2026-12-31 11:51:20.293188", local
// time): stamps compare as texts.
std::string stampOf(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[40];
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count() % 1000000;
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%06lld", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<long long>(micros));
  return text;
}

// The lines a log gained from `from` to `to` and the counts written after
// them (at the end of the library), of those that contain `part`.
Lines linesOfLog(const std::string& text, const std::string& part, const std::string& from = {},
                 const std::string& to = "9") {
  Lines l;
  const std::regex count(R"(\(repeated (\d+) times\))");
  for (const std::string& line : linesOf(text)) {
    if (line.find(part) == std::string::npos) continue;
    const std::string stamp = line.substr(0, from.size());
    const bool counted = line.find(" (repeated ") != std::string::npos;
    if (stamp < from || (stamp > to && !counted)) continue;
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
  std::string from, to;
  const std::string driverLines = standardErrorOf(root() / "stderr.txt", [&] {
    from = stampOf(std::chrono::system_clock::now());
    const auto begin = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - begin < std::chrono::seconds(1)) {
      int32_t scans = 0;
      ++polls;
      if (api().GetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &scans) == ERR_BUFFER_OVERWRITE) ++overruns;
    }
    to = stampOf(std::chrono::system_clock::now());
    api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0);
    stop();
  });
  EXPECT_EQ(overruns, polls) << "every poll of the overrun ring answers its overrun";
  const std::string command = commandLog(), developer = developerLog();
  const Lines commandLines = linesOfLog(command, "", from, to);
  const Lines polled = linesOfLog(command, "CMD_BUFFER_AVAIL_NO_SAMPLE");
  const Lines developerLines = linesOfLog(developer, "", from, to);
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
