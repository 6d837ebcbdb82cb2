// The block reader and the details reader on rings of the test's own: the
// newest scans with the wrap, what is released, the start-up backlog, the
// overwrite recovery through every board, the check modes, the scaling,
// and the details with their failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "ai_calibration.h"
#include "calibration_functions.h"
#include "fake_measurement_device.h"
#include "korva_cal_measurement.h"
#include "meas_details.h"
#include "meas_results.h"
#include "measurement_job.h"

namespace korva_cal_test {
namespace {

using namespace korva_cal;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The scan numbers a block holds (each scan starts with its number).
std::vector<std::int32_t> numbers(const std::vector<std::uint8_t>& block) {
  // The division counts whole scans, and an empty block gives an empty list. The numbers are
  // copied out with memcpy because a byte buffer promises no alignment for a 32-bit read.
  std::vector<std::int32_t> found(block.size() / FakeBoard::kScanSize);
  for (std::size_t i = 0; i < found.size(); ++i)
    std::memcpy(&found[i], block.data() + i * FakeBoard::kScanSize, sizeof found[i]);
  return found;
}

// Both ends belong to the range: range(50, 149) has 100 values, as many as a block of 100 scans.
// With first above last the list is empty.
std::vector<std::int32_t> range(std::int32_t first, std::int32_t last) {
  std::vector<std::int32_t> values;
  for (std::int32_t v = first; v <= last; ++v) values.push_back(v);
  return values;
}

// One fake board with a ring of 1000 scans. The tests move the ring by hand through fill and
// produce, call the reader, and then compare the block, the recorded device calls and the log
// lines.
class BlockAcquisition : public ::testing::Test {
 protected:
  // The geometry has to be in details before ai reads a block, since the reader works out ring
  // positions from it. The start also arms the release of the backlog, so a test's first read with
  // the flag set may give no block.
  void SetUp() override {
    ASSERT_EQ(CalibrationFunctions(device, details, results).readBufferGeometry(0), 0);
    ASSERT_EQ(details->scanSize, FakeBoard::kScanSize);
    ai.start();
  }
  // The log holds a pointer to the fixture, so whatever keeps it must not outlive the test. The
  // lock covers lines against a log call from another thread; the tests take the same lock before
  // they look at lines.
  MeasLog log() {
    return [this](const std::string& line) {
      std::lock_guard guard(linesMutex);
      lines.push_back(line);
    };
  }
  // Places the ring's oldest unread scan at `oldest` with `waiting` scans
  // numbered from 0 behind it.
  void fill(std::int32_t oldest, std::int32_t waiting) {
    {
      // board(0) hands out the board together with a held lock. The inner braces give it back
      // before produce is called on the device. Setting written to 0 restarts the scan numbers, so
      // a second fill in the same test counts from 0 again.
      auto board = device->board(0);
      board->oldest = oldest;
      board->waiting = 0;
      board->written = 0;
    }
    device->produce(0, waiting);
  }

  std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>(1, 1000);
  // Shared with ai, so a test that changes a field later, such as totalMemSize or avgBlockCount,
  // changes what the next read works with.
  std::shared_ptr<MeasDetails> details = std::make_shared<MeasDetails>();
  std::shared_ptr<MeasResults> results = std::make_shared<MeasResults>();
  std::mutex linesMutex;
  std::vector<std::string> lines;
  // Declared last because it is built from the members above and logs into lines: they must exist
  // before it and be destroyed after it.
  AI_Calibration ai{device, details, results, 0, log()};
};

TEST_F(BlockAcquisition, TheNewestScansAreCopiedAcrossTheRingsEndAndAllWaitingAreReleased) {
  // With 150 waiting and 100 asked, the 50 oldest are skipped. From position 900 the copy
  // therefore begins at 950 and continues at 0 after 999, while the scan numbers still run from 50
  // to 149. The last case ends at position 999 exactly, the boundary where no second piece is
  // needed.
  const struct {
    const char* name;
    std::int32_t oldest;
    std::int32_t waiting;
    std::vector<std::int32_t> copied;
  } cases[] = {
      // Ring scans 950..999, then 0..49.
      {"wrap", 950, 100, range(0, 99)},
      {"newest of more", 0, 150, range(50, 149)},
      {"newest of more, position wraps", 900, 150, range(50, 149)},
      {"exactly at the end", 900, 100, range(0, 99)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fill(c.oldest, c.waiting);
    device->clearCalls();
    std::int32_t available = 0;
    std::vector<std::uint8_t> block;
    EXPECT_EQ(ai.readBlock(100, available, true, block), 0);
    EXPECT_EQ(available, c.waiting);
    EXPECT_EQ(numbers(block), c.copied);
    // One call releases the full number waiting, not just the 100 copied: for 150 waiting the
    // record is "free 0 150". The 50 older scans are dropped and will not turn up in a later
    // block.
    EXPECT_EQ(device->calls(), std::vector<std::string>{"free 0 " + std::to_string(c.waiting)});
  }
  // Fewer than asked: nothing copied, nothing released.
  fill(10, 99);
  device->clearCalls();
  std::int32_t available = 0;
  std::vector<std::uint8_t> block;
  EXPECT_EQ(ai.readBlock(100, available, true, block), 0);
  // The number waiting is still reported. Result 0 with an empty block means too few scans so far,
  // not a failure.
  EXPECT_EQ(available, 99);
  EXPECT_TRUE(block.empty());
  EXPECT_TRUE(device->calls().empty());
}

TEST_F(BlockAcquisition, TheBacklogRightAfterAStartIsReleasedOnceWithoutABlock) {
  fill(0, 250);
  // Starts at a value the reader must overwrite, so the 0 expected below cannot be left over from
  // here.
  std::int32_t available = -1;
  std::vector<std::uint8_t> block;
  EXPECT_EQ(ai.readBlock(100, available, true, block), 0);
  EXPECT_EQ(available, 0);
  EXPECT_TRUE(block.empty());
  EXPECT_EQ(device->calls("free"), std::vector<std::string>{"free 0 250"});
  // Once per start: the next read takes what arrived after the flush.
  device->produce(0, 300);
  EXPECT_EQ(ai.readBlock(100, available, true, block), 0);
  // The flush took scans 0 to 249, so the 300 new ones are 250 to 549 and the newest 100 begin at
  // 450.
  EXPECT_EQ(numbers(block), range(450, 549));
  // A check reads with the flag clear: no flush at all.
  ai.start();
  device->produce(0, 250);
  EXPECT_EQ(ai.readBlock(100, available, false, block), 0);
  // The read before released its 300 scans, so the 250 waiting now are 550 to 799. The same number
  // was flushed after the first start; here the clear flag alone makes the difference.
  EXPECT_EQ(numbers(block), range(700, 799));
}

TEST_F(BlockAcquisition, AnOverwrittenRingRestartsEveryBoardAndReadingGoesOn) {
  std::vector<std::string> order;
  // The recovery is handed in as two calls because an overwrite on one board restarts the whole
  // set, which this reader of board 0 cannot do by itself.
  ai.setRecovery({[&] { order.push_back("stop all"); }, [&] { order.push_back("start all"); }});
  fill(0, 300);
  results->setValid(true);
  device->board(0)->errors[CMD_BUFFER_AVAIL_NO_SAMPLE] = AI_Calibration::kBufferOverwrite;
  std::int32_t available = -1;
  std::vector<std::uint8_t> block;
  const auto start = Clock::now();
  // The overwrite is handled inside the read and is no error to the caller: result 0, nothing
  // available, no block. The pause is part of the same call, so a caller is held up for at least
  // 400 ms.
  EXPECT_EQ(ai.readBlock(100, available, true, block), 0);
  EXPECT_GE(Clock::now() - start, 400ms);
  EXPECT_EQ(available, 0);
  EXPECT_TRUE(block.empty());
  EXPECT_EQ(order, (std::vector<std::string>{"stop all", "start all"}));
  EXPECT_TRUE(device->calls("start").empty()) << "the board is not restarted on its own";
  std::lock_guard guard(linesMutex);
  EXPECT_EQ(lines.back(), "WARNING: BUFFER OVERFLOW/OVERWRITE OCCURED -> MEASUREMENT is RESTARTED [Board LOOP]");
  EXPECT_FALSE(results->isValid()) << "the restart begins the results anew";
}

TEST_F(BlockAcquisition, AFailedQueryStopsTheBoardAndEndsTheCycle) {
  // The wording tells the two queries apart: "with error" for the number waiting, "with error
  // code" for the ring position. The text before the brackets is the device's error text, the
  // number in them the raw code.
  const struct {
    std::uint32_t command;
    std::string line;
  } cases[] = {
      {CMD_BUFFER_AVAIL_NO_SAMPLE, "ERROR: Acquisition stopped with error: E256 [256]"},
      {CMD_BUFFER_ACT_SAMPLE_POS, "ERROR: Acquisition stopped with error code: E256 [256]"},
  };
  for (const auto& c : cases) {
    fill(0, 100);
    device->clearCalls();
    // The fake uses an entry up with the query it fails. That is why the second case gets past the
    // first query although nothing is cleared in between.
    device->board(0)->errors[c.command] = ERR_BOARD_NOT_FOUND;
    bool evaluated = true;
    EXPECT_EQ(ai.readAndEvaluate(evaluated), -1);
    EXPECT_FALSE(evaluated);
    EXPECT_EQ(device->calls(), std::vector<std::string>{"stop 0"});
    std::lock_guard guard(linesMutex);
    EXPECT_EQ(lines.back(), c.line);
  }
}

TEST_F(BlockAcquisition, AGeometryThatDoesNotHoldTheBlockIsRefusedBeforeAnyCopy) {
  fill(0, 600);
  std::int32_t available = 0;
  std::vector<std::uint8_t> block;
  ai.readBlock(1, available, true, block);  // the backlog
  device->produce(0, 1000);
  // More scans asked than the ring holds: nothing is read past its end.
  EXPECT_EQ(ai.readBlock(1001, available, true, block), 0) << "fewer wait than asked";
  // Shrinks the ring in details to 500 scans while 1000 wait on the board. A request for 600
  // passes the check on waiting scans but would copy beyond the ring, so it must give -1, leave
  // the block empty and stop the board.
  details->totalMemSize = 500 * FakeBoard::kScanSize;
  EXPECT_EQ(ai.readBlock(600, available, true, block), -1);
  EXPECT_TRUE(block.empty());
  EXPECT_EQ(device->calls("stop"), std::vector<std::string>{"stop 0"});
}

TEST_F(BlockAcquisition, AnEvaluatedCycleScalesTheSamplesAndMarksTheResultsValid) {
  {
    auto board = device->board(0);
    board->channelStrings["AI0 scalevalue"] = "0.5";
    board->channelStrings["AI0 scaleoffset"] = "1";
  }
  auto job =
      std::make_shared<KorvaCalAnalogJob>("AI0", entry(ScanEntry::kAnalog, 0, 0), 0, 0, details, results, true, log());
  // Jobs go in before the start because the start queries their scaling. The start in SetUp ran
  // without jobs, so a second one is needed here.
  ai.setJobs({job});
  ASSERT_EQ(ai.start(), 0);
  details->avgBlockCount = 2;
  fill(0, 500);
  bool evaluated = true;
  EXPECT_EQ(ai.readAndEvaluate(evaluated), 0);
  EXPECT_FALSE(evaluated) << "the backlog goes first";
  device->produce(0, 250);
  EXPECT_EQ(ai.readAndEvaluate(evaluated), 0);
  EXPECT_TRUE(evaluated);
  EXPECT_TRUE(results->isValid());
  // Scans 550..749: the newest 200.
  EXPECT_EQ(results->resultText("AI0", "ACT"), "375.5");
  // Scaled as raw * 0.5 + 1: the first scan of the block gives 550 * 0.5 + 1 = 276. ACT is the
  // newest scan, 749 * 0.5 + 1 = 375.5, not the mean, which would be 325.75.
  EXPECT_EQ(results->resultText("AI0", "MIN"), "276");
}

TEST_F(BlockAcquisition, AFailedScalingQueryFailsTheStartInsteadOfMeasuringZeros) {
  {
    auto board = device->board(0);
    // The first of the two queries answers and the second fails, so checking the first result
    // alone would not pass this test.
    board->channelStrings["AI3 scalevalue"] = "2";
    board->channelErrors["AI3 scaleoffset"] = ERR_INVALID_CHANNEL_NO;
  }
  auto job =
      std::make_shared<KorvaCalAnalogJob>("AI3", entry(ScanEntry::kAnalog, 3, 0), 2, 0, details, results, true, log());
  ai.setJobs({job});
  EXPECT_EQ(ai.start(), ERR_INVALID_CHANNEL_NO);
  std::lock_guard guard(linesMutex);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ERROR: scaling of AI3: \"scaleoffset\" query failed: E769 [769]"),
            lines.end());
}

TEST_F(BlockAcquisition, UpdatesResetTheirKindAndAnyOtherRestarts) {
  // The names overlap on purpose of the checks below: an update for CNT channel 3 must reach CNT3
  // and SubCNT3 but not CNT4, and one for AI must leave BoardCNT0 alone.
  for (const char* name : {"AI0", "AI1", "CNT3", "SubCNT3", "CNT4", "BoardCNT0"})
    results->access().channelResults(name).ACT = 7;
  results->setValid(true);
  ai.invalidate(CMD_UPDATE_PARAM_CNT, 3);
  EXPECT_EQ(results->resultText("CNT3", "ACT"), MeasResults::kNoResult);
  EXPECT_EQ(results->resultText("SubCNT3", "ACT"), MeasResults::kNoResult);
  EXPECT_EQ(results->channelResults("CNT4").ACT, 7);
  EXPECT_TRUE(results->isValid());
  ai.invalidate(CMD_UPDATE_PARAM_AI, MeasResults::kAllChannels);
  EXPECT_EQ(results->resultText("AI0", "ACT"), MeasResults::kNoResult);
  EXPECT_EQ(results->resultText("AI1", "ACT"), MeasResults::kNoResult);
  EXPECT_EQ(results->channelResults("BoardCNT0").ACT, 7);
  EXPECT_TRUE(results->isValid());
  // An update of a kind not handled on its own drops the results as a whole, including the valid
  // flag that the two updates before left set.
  ai.invalidate(CMD_UPDATE_PARAM_CHN_ALL, 0);
  EXPECT_FALSE(results->isValid());
  EXPECT_EQ(results->resultText("BoardCNT0", "ACT"), MeasResults::kNoResult);
}

struct CheckCase {
  int mode;
  std::vector<std::pair<ScanEntry, std::int32_t>> jobs;  // entry, the value its samples read
  std::int32_t result;
};

struct CheckRun {
  std::int32_t result = -1;
  Clock::duration took{};
  std::vector<std::string> calls;
};

// A check on a board of its own whose every scan reads the case's values.
CheckRun runCheckCase(const CheckCase& c) {
  auto device = std::make_shared<FakeDevice>(1, 1000);
  auto details = std::make_shared<MeasDetails>();
  auto results = std::make_shared<MeasResults>();
  CalibrationFunctions(device, details, results).readBufferGeometry(0);
  const MeasLog log = [](const std::string&) {};
  AI_Calibration ai(device, details, results, 0, log);
  AI_Calibration::Jobs jobs;
  // Starts as zeros; the values are then placed at their entry's byte, so bit offset 32 lands at
  // byte 4.
  std::vector<std::uint8_t> scan(FakeBoard::kScanSize);
  for (const auto& [e, value] : c.jobs) {
    jobs.push_back(std::make_shared<KorvaCalCounterJob>(makeJobName(e), e, results, false, log));
    std::memcpy(scan.data() + e.bitOffset / 8, &value, sizeof value);
  }
  ai.setJobs(jobs);
  // This start sends no start command to the board. The recorded calls of a check therefore begin
  // with the one runCheck makes.
  ai.start();
  {
    auto board = device->board(0);
    // The whole ring gets the same scan, so the values do not depend on which positions the check
    // reads.
    for (std::int32_t s = 0; s < board->scans(); ++s)
      std::memcpy(board->ring->data() + std::size_t(s) * FakeBoard::kScanSize, scan.data(), scan.size());
    board->waiting = 100;
  }
  CheckRun run;
  const auto start = Clock::now();
  run.result = ai.runCheck(c.mode);
  run.took = Clock::now() - start;
  run.calls = device->calls();
  return run;
}

TEST(CheckMeasurement, ModesPassOnlyInsideTheirExclusiveWindows) {
  // The pairs mark the window edges: mode 1 takes 81 and refuses 82, mode 2 takes 800000 and
  // refuses 800001, mode 4 refuses 1440 and takes 1759. Modes 1 and 2 also fail when the value
  // sits in the wrong kind of counter. Mode 5 fails with 1500, which lies inside mode 4's window.
  const CheckCase cases[] = {
      {1, {{entry(ScanEntry::kCounter, 0, 0), 80}, {entry(ScanEntry::kCounter, 1, 32), 81}}, 0},
      {1, {{entry(ScanEntry::kCounter, 0, 0), 80}, {entry(ScanEntry::kCounter, 1, 32), 82}}, 1},
      {1, {{entry(ScanEntry::kCounter, 0, 0), 80}, {entry(ScanEntry::kBoardCounter, 1, 32), 81}}, 1},
      {2, {{entry(ScanEntry::kBoardCounter, 0, 0), 800000}}, 0},
      {2, {{entry(ScanEntry::kBoardCounter, 0, 0), 800001}}, 1},
      {2, {{entry(ScanEntry::kCounter, 0, 0), 800000}}, 1},
      {3, {{entry(ScanEntry::kBoardCounter, 0, 0), 4319}}, 0},
      {4, {{entry(ScanEntry::kBoardCounter, 0, 0), 1440}}, 1},
      {4, {{entry(ScanEntry::kBoardCounter, 0, 0), 1759}}, 0},
      {5, {{entry(ScanEntry::kBoardCounter, 0, 0), 1500}}, 1},
  };
  // A check that never passes reads for 5 s: the cases run side by side.
  std::vector<std::future<CheckRun>> runs;
  // The async policy forces a thread per case; a deferred one would run inside get, one after the
  // other, and the six failing cases would need 30 s. cases is passed by reference and is declared
  // before runs, so it outlives the futures, whose destructors wait for their threads.
  for (const auto& c : cases) runs.push_back(std::async(std::launch::async, runCheckCase, std::cref(c)));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const CheckCase& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i) + ", mode " + std::to_string(c.mode));
    const CheckRun run = runs[i].get();
    EXPECT_EQ(run.result, c.result);
    // Has to end the test here, because front and back on an empty list are undefined.
    ASSERT_FALSE(run.calls.empty());
    EXPECT_EQ(run.calls.front(), "start 0");
    EXPECT_EQ(run.calls.back(), "stop 0");
    if (c.result == 0)
      EXPECT_EQ(run.calls.size(), 3u) << "a pass ends the check after its block";
    else
      EXPECT_GE(run.took, 200 * 25ms) << "a check without a pass reads 200 times";
  }
}

TEST(DetailsText, ToIntReadsTheWholeTextOrGivesZero) {
  // A text that is not a number throughout gives 0, and so does one out of range: 2147483648 is
  // not cut down to the maximum. A caller cannot tell such a 0 from a real one. The smallest value
  // is written as a difference because 2147483648 does not fit an int literal.
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {{"24", 24},
               {"-7", -7},
               {"+16", 16},
               {"", 0},
               {"24 bits", 0},
               {" 24", 0},
               {"24 ", 0},
               {"+", 0},
               {"-", 0},
               {"+-3", 0},
               {"2147483647", 2147483647},
               {"2147483648", 0},
               {"-2147483648", -2147483647 - 1},
               {"0x10", 0},
               {"1e3", 0}};
  for (const auto& c : cases) EXPECT_EQ(toInt(c.text), c.value) << '"' << c.text << '"';
}

class DetailsReader : public ::testing::Test {
 protected:
  std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>(1, 1000);
  std::shared_ptr<MeasDetails> details = std::make_shared<MeasDetails>();
  CalibrationFunctions functions{device, details, std::make_shared<MeasResults>()};
};

TEST_F(DetailsReader, TheResolutionGivesTheSampleWidthOnlyForItsThreeValues) {
  // An answer that is none of the three widths keeps the old sampleBytes: "18" leaves 2 and "24
  // bits" leaves 4. A failed query does not keep it but sets 4, which the last case shows by
  // starting from 2.
  const struct {
    const char* resolution;  // null: the query fails
    std::int32_t start;
    std::int32_t bytes;
  } cases[] = {{"16", 4, 2}, {"24", 4, 3}, {"32", 2, 4}, {"18", 2, 2}, {"24 bits", 4, 4}, {nullptr, 2, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resolution ? c.resolution : "failed");
    auto board = device->board(0);
    if (c.resolution)
      board->boardStrings["AcqProp ResolutionAI"] = c.resolution;
    else
      board->boardStrings.erase("AcqProp ResolutionAI");
    board->boardStrings[" BoardProperties"] = "<Board/>";
    // The board object lives until the end of the loop body, so its lock is given back by hand;
    // the read below needs the board and would otherwise wait for this same thread.
    board.lock.unlock();
    details->sampleBytes = c.start;
    EXPECT_EQ(functions.readMeasDetails(0), 0);
    EXPECT_EQ(details->sampleBytes, c.bytes);
    EXPECT_EQ(details->totalMemSize, 8000) << "the rest still runs";
  }
}

TEST_F(DetailsReader, AFailedReadStopsWithItsCodeAndLeavesTheRestAsItWas) {
  {
    auto board = device->board(0);
    board->blockSize = 50;
    board->errors[CMD_BUFFER_BLOCK_COUNT] = ERR_BUFFER_INVALID_BLOCK_COUNT;
    board->boardStrings[" BoardProperties"] = "<Board/>";
  }
  // Values are stored as they are read, not all at once at the end: blockSize is already the
  // board's 50, while blockCount keeps its 64 and the pointers and the XML are not reached. A
  // caller that gets an error may hold a mix of new and old details.
  EXPECT_EQ(functions.readMeasDetails(0), ERR_BUFFER_INVALID_BLOCK_COUNT);
  EXPECT_EQ(details->blockSize, 50);
  EXPECT_EQ(details->blockCount, 64);
  EXPECT_EQ(details->startPointer, 0);
  EXPECT_EQ(details->totalMemSize, 0);
  EXPECT_FALSE(details->boardProperties.document_element());
  EXPECT_EQ(device->calls("update"), std::vector<std::string>{"update 0"});

  // Then all goes through; a property text that is no XML leaves the
  // document empty and the read's result stands.
  device->board(0)->boardStrings[" BoardProperties"] = "<Board><unclosed></Board>";
  // The failure set above was used up by the first read, so this one gets the board's real block
  // count.
  EXPECT_EQ(functions.readMeasDetails(0), 0);
  EXPECT_EQ(details->blockCount, 20);
  EXPECT_EQ(details->scanSize, FakeBoard::kScanSize);
  EXPECT_EQ(details->endPointer - details->startPointer, 8000);
  EXPECT_FALSE(details->boardProperties.document_element());
}

}  // namespace
}  // namespace korva_cal_test
