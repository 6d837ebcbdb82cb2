// A program that gets the same refusal again and again from the board
// driver does not flood the standard error stream: each request and cause
// writes its line once, whatever numbers it carries, then a count at most
// once a second while it goes on, and the rest when the files close; a
// flood of every request writes at most a line a kind the driver counts. Another process's diagnostics and
// register writes while the library acquires on a legacy 4130 LV, and the
// library's own polls of a ring that overran.
#include <chrono>
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "driver_machine.h"
#include "line_repeats/line_repeats.h"
#include "other_process_on_the_driver.h"
#include "sim_support.h"
#include "standard_error.h"

namespace korva_host {
namespace {

// How often the driver answered with the line `text`: its full lines and
// the counts of its count lines; and how many lines it wrote for it.
struct Written {
  uint64_t answers = 0;
  std::size_t lines = 0;
};

// Calls `each` with every line of the driver in `stderrText`.
template <class Each>
void forEachDriverLine(const std::string& stderrText, Each each) {
  std::size_t begin = 0;
  while (begin < stderrText.size()) {
    std::size_t end = stderrText.find('\n', begin);
    if (end == std::string::npos) end = stderrText.size();
    const std::string line = stderrText.substr(begin, end - begin);
    begin = end + 1;
    if (line.find("korva_sys") != std::string::npos) each(line);
  }
}

Written writtenFor(const std::string& stderrText, const std::string& text) {
  Written w;
  const std::regex count(R"(\(repeated (\d+) times\))");
  forEachDriverLine(stderrText, [&](const std::string& line) {
    if (line.find(text) == std::string::npos) return;
    ++w.lines;
    std::smatch m;
    w.answers += std::regex_search(line, m, count) ? std::stoull(m[1]) : 1;
  });
  return w;
}

struct Refusal {
  const char* name;
  uint32_t code, layout;
  std::vector<uint32_t> words;
  const char* line;  // a part of the driver's line
  // The send's second word moves on by 4 each time over this many offsets
  // (a line of each kind carries its offset).
  uint32_t offsets = 1;
};

const Refusal kRefusals[] = {
    {"DiagnosticWait", 0x2220FC, kLayoutWords, {1000}, "the board's contexts are owned by process"},
    {"AcquisitionControlWrite", kBarSet, kLayoutBar, {1, 0x7C, 0}, "a context it runs is owned by process"},
    {"Bar0WritesOverMoreOffsetsThanTheTableHoldsKinds",
     kBarSet,
     kLayoutBar,
     {0, 0, 0},
     "a context it runs is owned by process",
     33},
};

class RepeatedAnswersOnTheDriver : public HostTest {
 protected:
  void startAcquiring(int32_t blockSize, int32_t blocks) {
    writeDriverMachine(root(), driverDevice(kLegacyFunctionA, kSlot2Entry, 2));
    writeConfiguration(kBoardsOnTheDriver);
    const Start s = start();
    ASSERT_EQ(s.result, 0);
    ASSERT_EQ(s.boards, 1);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "10000"), ERR_NONE);
    ASSERT_EQ(setText("BoardId0/AI0", "Used", "True"), ERR_NONE);
    ASSERT_LE(buildRingOfBoard0(blockSize, blocks), ERR_NONE);
    ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
  }
};

TEST_F(RepeatedAnswersOnTheDriver, AnotherProcessesRefusedRequestsWriteOneLineAndACountEachSecond) {
  constexpr int kSends = 3000;
  ASSERT_NO_FATAL_FAILURE(startAcquiring(1000, 4));
  OtherProcess other;
  ASSERT_TRUE(other.attach());
  ASSERT_TRUE(other.open(kLegacyFunctionA));
  std::vector<double> seconds;
  const std::string lines = standardErrorOf(root() / "stderr.txt", [&] {
    for (const Refusal& r : kRefusals) {
      const auto begin = std::chrono::steady_clock::now();
      std::vector<uint32_t> words = r.words;
      for (int i = 0; i < kSends; ++i) {
        if (r.offsets > 1) words[1] = r.words[1] + 4 * (static_cast<uint32_t>(i) % r.offsets);
        ASSERT_EQ(other.send(r.code, r.layout, words), kApiNotOwner) << r.name << ", send " << i;
      }
      seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    // The counts not written yet follow when the files close.
    other.detach();
    EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
    stop();
  });
  // The refusals of one cause are one kind of line, whatever register or
  // offset their numbers name (the two register writes).
  std::map<std::string, std::pair<uint64_t, double>> sendsAndSeconds;
  for (std::size_t i = 0; i < std::size(kRefusals); ++i) {
    sendsAndSeconds[kRefusals[i].line].first += kSends;
    sendsAndSeconds[kRefusals[i].line].second += seconds[i];
  }
  for (const auto& [line, sent] : sendsAndSeconds) {
    SCOPED_TRACE(line);
    const Written w = writtenFor(lines, line);
    EXPECT_EQ(w.answers, sent.first) << lines.substr(0, 4000);
    // The line, a count a second at most, and the count at the close.
    EXPECT_GE(w.lines, 2u);
    EXPECT_LE(w.lines, 2u + static_cast<std::size_t>(sent.second)) << sent.second << " s";
  }
}

// Another process sends every request code, its words 0, round after
// round for a second and a half while the library acquires: the driver
// writes at most a line a second for each kind of line it counts, at most
// a line a second for the kinds beyond them, and their counts when the
// files close; no kind's line is written in full again within its second
// (before: 9,573 lines, one line 110 times).
TEST_F(RepeatedAnswersOnTheDriver, AFloodOfEveryRequestWritesAtMostOneLineAKindEachSecond) {
  ASSERT_NO_FATAL_FAILURE(startAcquiring(1000, 4));
  OtherProcess other;
  ASSERT_TRUE(other.attach());
  ASSERT_TRUE(other.open(kLegacyFunctionA));
  uint64_t sent = 0;
  double seconds = 0;
  const std::string lines = standardErrorOf(root() / "stderr.txt", [&] {
    // Every request twice at least, for 1.5 s at least; the time counted
    // is that of everything that writes lines, up to the close.
    const auto begin = std::chrono::steady_clock::now();
    for (int pass = 0; pass < 2 || std::chrono::steady_clock::now() - begin < std::chrono::milliseconds(1500); ++pass) {
      for (uint32_t n = 0; n < 140; ++n, ++sent) other.send(driverRequestCode(n), kLayoutWords, {0, 0, 0, 0, 0, 0});
    }
    other.detach();
    EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
    stop();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  });
  std::size_t written = 0;
  std::map<std::string, std::size_t> inFull;
  forEachDriverLine(lines, [&](const std::string& line) {
    ++written;
    if (line.find(" (repeated ") == std::string::npos && line.find(" left out") == std::string::npos) ++inFull[line];
  });
  // A line a kind and its count each second, and the counts at the close.
  const std::size_t perSecond = 2 * (line_repeats::kEntries + 1);
  EXPECT_LE(written, perSecond * (static_cast<std::size_t>(seconds) + 2)) << sent << " requests in " << seconds << " s";
  // A line is one kind for each request that writes it (the CAN FD
  // transmitter's requests on a board without one share theirs): a few
  // requests' lines a second, never a line per request.
  constexpr std::size_t kRequestsOfALine = 16;
  for (const auto& [line, times] : inFull)
    EXPECT_LE(times, kRequestsOfALine * (static_cast<std::size_t>(seconds) + 1)) << line;
}

TEST_F(RepeatedAnswersOnTheDriver, PollsOfARingThatOverranWriteOneLineAndACount) {
  constexpr int kPolls = 2000;
  // 400 ms of scans fill the ring.
  ASSERT_NO_FATAL_FAILURE(startAcquiring(1000, 4));
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  int refused = 0;
  const std::string lines = standardErrorOf(root() / "stderr.txt", [&] {
    for (int i = 0; i < kPolls; ++i)
      if (getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE).result != ERR_NONE) ++refused;
    api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0);
    stop();
  });
  EXPECT_EQ(refused, kPolls) << "every poll of the overrun ring answers its overrun";
  const Written w = writtenFor(lines, ": overflow");
  EXPECT_EQ(w.answers, static_cast<uint64_t>(kPolls)) << lines.substr(0, 4000);
  EXPECT_LE(w.lines, 4u) << lines.substr(0, 4000);
}

}  // namespace
}  // namespace korva_host
