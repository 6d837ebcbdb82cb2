// The connector panel's production test on a scripted board: every bus
// item, register access, update command, preparation and check run is
// recorded in order, the reads answer from the script, and single calls or
// checks can be made to fail.
#include "board_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace korva_cal_test {
namespace {

using korva_cal::BoardChecks;

// The texts in this file spell the number out, as in "BoardId2", "BrdNr: 2" and "prepare 2", so
// changing it here alone breaks the comparisons.
constexpr int kBoard = 2;
const std::string kI2c = "BoardId2/I2C";

// Width 0 adds no padding and 4 pads to four digits: 0x20 becomes 0x20 or 0x0020. Register offsets
// are recorded with 4 and values with 0, and the failing prefixes further down must be spelled the
// same way.
std::string hex(std::uint32_t value, int width = 0) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", width, value);
  return text;
}

// The defaults describe a board that passes, so a test changes just the answer or call it is
// about. The three ByteNoStop bytes stand twice because the EEPROM is read before and after the
// write back. The second answer of 0x40AC has extra high bits to show that the low 16 are
// compared.
struct Script {
  // Lower case on purpose of the comparison: the log names the board in capitals, and a passing
  // run shows that case does not count.
  std::string boardName = "korva-6716-base_basecp";
  // Answers of the bus reads per item, in order; the last one repeats.
  std::map<std::string, std::deque<std::string>> i2c = {
      {"WordStop", {"1900"}}, {"ByteNoStop", {"12", "34", "56", "12", "34", "56"}}, {"ByteStop", {"78"}}};
  // Register reads per offset, in order; the last one repeats.
  std::map<std::uint32_t, std::deque<std::uint32_t>> registers = {{0x40AC, {0x0000, 0x12345555, 0xAAAA, 0xFFFF}},
                                                                  {0x00BC, {0x51102}}};
  // Calls whose record begins with one of these answer 1.
  std::vector<std::string> failing;
  // Only the n-th call (from 1) beginning with the text answers 1.
  std::pair<std::string, int> failingOnce{"", 0};
  // A mode without an entry answers 0, which is a pass.
  std::map<int, std::int32_t> checkResults;
};

// Stands in for the device and keeps one list of calls. Reads fill in their answer before record
// decides the return code, so a failing read still delivers a good value. Code that looked at the
// value and not at the code would then wrongly pass.
class ScriptedBoard final : public korva_cal::PanelTestDevice {
 public:
  explicit ScriptedBoard(Script& script) : script_(script) {}

  std::int32_t boardName(int board, std::string& name) override {
    name = script_.boardName;
    return record("name " + std::to_string(board));
  }
  std::int32_t setParamStruct_Str(const std::string& target, const std::string& item,
                                  const std::string& value) override {
    return record("set " + target + " " + item + " " + value);
  }
  std::int32_t getParamStruct_Str(const std::string& target, const std::string& item, std::string& value) override {
    // Answers are found by item alone; the target is just recorded. An unknown item gets an empty
    // list from operator[] and reads as an empty text.
    auto& answers = script_.i2c[item];
    // Copied before pop_front destroys the front element. The last answer is not popped, which
    // makes it repeat.
    value = answers.empty() ? "" : answers.front();
    if (answers.size() > 1) answers.pop_front();
    return record("get " + target + " " + item);
  }
  std::int32_t getParamXML_Str(const std::string& target, const std::string& item, std::string& value) override {
    value = "1.07";
    return record("xml " + target + " " + item);
  }
  std::int32_t setParam_i32(int board, std::uint32_t command, std::int32_t value) override {
    EXPECT_EQ(board, kBoard);
    // A register access packs two things into command: the low 16 bits are the register command
    // and the high 16 bits the offset. A write of 0x55 to 0x40AC is recorded as "reg 0x40AC :=
    // 0x55"; other commands are recorded in decimal, such as "cmd 24 0".
    if ((command & 0xFFFF) == BoardChecks::kRegisterCommand)
      return record("reg " + hex(command >> 16, 4) + " := " + hex(static_cast<std::uint32_t>(value)));
    return record("cmd " + std::to_string(command) + " " + std::to_string(value));
  }
  std::int32_t getParam_i32(int board, std::uint32_t command, std::int32_t& value) override {
    EXPECT_EQ(board, kBoard);
    EXPECT_EQ(command & 0xFFFF, BoardChecks::kRegisterCommand);
    auto& answers = script_.registers[command >> 16];
    value = static_cast<std::int32_t>(answers.empty() ? 0 : answers.front());
    if (answers.size() > 1) answers.pop_front();
    return record("read " + hex(command >> 16, 4));
  }

  std::int32_t record(const std::string& call) {
    // Recorded before the outcome is decided, so a failed call is in the list too.
    calls.push_back(call);
    // The order of the conditions matters: the counter goes down just for calls that begin with
    // the text. With a count of 2 the first match leaves 1 and passes, the second reaches 0 and
    // fails, and later ones go below 0 and pass again.
    if (!script_.failingOnce.first.empty() && call.rfind(script_.failingOnce.first, 0) == 0 &&
        --script_.failingOnce.second == 0)
      return 1;
    // A prefix hits repeated calls: "reg 0x00D4" fails writes to that register whatever the value.
    for (const std::string& prefix : script_.failing)
      if (call.rfind(prefix, 0) == 0) return 1;
    return 0;
  }

  std::vector<std::string> calls;

 private:
  Script& script_;
};

struct Outcome {
  std::int32_t result = -1;
  std::vector<std::string> calls;
  std::vector<std::string> lines;
  long long sleptMs = 0;
};

// The script is taken by value because the board uses its answers up; the caller can change its
// copy and run again. The board refers to this copy, which lives until the function returns.
Outcome run(Script script) {
  auto board = std::make_shared<ScriptedBoard>(script);
  Outcome outcome;
  korva_cal::PanelTestMeasurement steps;
  // Preparation, checks and pauses go through the board's record, so their place among the bus and
  // register calls can be compared in one list.
  steps.prepare = [&](int b) { return board->record("prepare " + std::to_string(b)); };
  // The return code of record is dropped here, so a failing prefix cannot fail a check;
  // checkResults does that.
  steps.runCheck = [&](int mode) {
    board->record("check " + std::to_string(mode));
    return script.checkResults.count(mode) ? script.checkResults[mode] : 0;
  };
  // No time passes: the pause is just noted, which keeps a run with six pauses of 1000 ms quick.
  steps.sleep = [&](std::chrono::milliseconds pause) {
    outcome.sleptMs += pause.count();
    board->record("sleep " + std::to_string(pause.count()));
  };
  BoardChecks checks(board, steps, [&](const std::string& line) { outcome.lines.push_back(line); });
  outcome.result = checks.runBaseConnectorPanelTest(kBoard);
  outcome.calls = board->calls;
  return outcome;
}

std::string brd(const std::string& suffix) { return "BrdNr: 2 Test Panel " + suffix; }

// The order is part of the expectation. The failure tests derive their lines from this list and
// rely on the last two being the verdict and the reset.
const std::vector<std::string> kPassingLines = {"BaseVersion: 1.07",
                                                "BASE CONNECTOR PANEL PRODUCTION TEST for BoardNr: 2",
                                                brd("I2C TESTS PASSED"),
                                                brd("TESTS 02 PASSED"),
                                                brd("PERIOD TEST 03 A PASSED"),
                                                brd("PERIOD TEST 03 B PASSED"),
                                                brd("PERIOD TEST 03 C PASSED"),
                                                brd("IRIG TEST 04 PASSED"),
                                                brd("TEST 05 PASSED"),
                                                brd("IRIG TEST 06 A PASSED"),
                                                brd("IRIG TEST 06 B PASSED"),
                                                "-----> BASE CONNECTOR PANEL PRODUCTION TEST PASSED: BoardNr: 2",
                                                "BrdNr: 2 Board reset after the panel test"};

// The calls of a passing run as the test's table lists them.
std::vector<std::string> passingCalls() {
  // Written out separately from the code under test, so a change to a step, value or pause there
  // has to be repeated here. The small helpers stand for groups of calls that recur.
  std::vector<std::string> c;
  const auto i2c = [&](const std::string& item, const std::string& value) {
    c.push_back("set " + kI2c + " " + item + " " + value);
  };
  const auto get = [&](const std::string& item) { c.push_back("get " + kI2c + " " + item); };
  const auto reg = [&](std::uint32_t offset, std::uint32_t value) {
    c.push_back("reg " + hex(offset, 4) + " := " + hex(value));
  };
  // The update command comes after the settings it applies to. The period checks pass repeat as
  // true, the time-code checks as false.
  const auto counter = [&](const std::string& name, int channel, const char* used, bool repeat) {
    const std::string t = "set BoardId2/" + name + " ";
    c.push_back(t + "Mode Period");
    c.push_back(t + "Source_A Acq_Clk");
    if (repeat) c.push_back(t + "RepeatLastValue True");
    c.push_back(t + "Used " + used);
    c.push_back("cmd 24 " + std::to_string(channel));
  };
  const auto boardCounter = [&](const char* used) {
    c.push_back(std::string("set BoardId2/BoardCNT0 Used ") + used);
    c.push_back("cmd 26 0");
  };
  // Belongs after the counter settings and before the register writes in each check that measures.
  const auto prepare = [&] {
    c.push_back("cmd 17 0");
    c.push_back("prepare 2");
  };
  // Used before and after the write back. Each use takes three ByteNoStop answers and one ByteStop
  // answer from the script.
  const auto readEeprom = [&] {
    i2c("CtrlWordStop", "A0 0020 xx");
    i2c("CtrlNoStop", "A1 xx xx xx");
    get("ByteNoStop");
    get("ByteNoStop");
    get("ByteNoStop");
    get("ByteStop");
  };
  c.push_back("name 2");
  c.push_back("xml BoardId2/BaseEEPROM/BoardInfo BaseVersion");
  i2c("I2CCHANNEL", "08000000");
  i2c("CtrlByteStop", "92 00 xx xx");
  i2c("CtrlNoStop", "93 xx xx xx");
  get("WordStop");
  i2c("I2CCHANNEL", "08000000");
  i2c("CtrlWordStop", "70 0100 xx");
  i2c("CtrlWordStop", "70 0200 xx");
  i2c("CtrlWordStop", "70 0300 xx");
  readEeprom();
  c.push_back("sleep 5");
  i2c("CtrlWordNoStop", "A0 0020 xx");
  // The four bytes written are the ones just read, 12 34 56 78, so a passing test leaves the
  // stored content as it was.
  i2c("ByteNoStop", "12 xx xx xx");
  i2c("ByteNoStop", "34 xx xx xx");
  i2c("ByteNoStop", "56 xx xx xx");
  i2c("ByteStop", "78 xx xx xx");
  c.push_back("sleep 50");
  readEeprom();
  // Each inner list holds pairs of offset and value, so its length must be even. The first step
  // makes two writes, the other two make one; all three then pause and read 0x40AC.
  for (const std::vector<std::uint32_t>& writes :
       std::vector<std::vector<std::uint32_t>>{{0x40A4, 0xFF, 0x40AC, 0x00}, {0x40AC, 0x55}, {0x40AC, 0xAA}}) {
    for (std::size_t i = 0; i < writes.size(); i += 2) reg(writes[i], writes[i + 1]);
    c.push_back("sleep 5");
    c.push_back("read 0x40AC");
  }
  i2c("I2CCHANNEL", "08000000");
  // The fourth read of 0x40AC follows a bus command instead of a register write, so it depends on
  // the expander and not on the register that the three steps before used.
  i2c("CtrlWordStop", "70 01FF xx");
  c.push_back("sleep 5");
  c.push_back("read 0x40AC");
  // The three periods go through the same steps and the same check mode. They differ in the value
  // written to both 0x4000 and 0x4004, and the board counter is switched off just before the
  // first.
  for (std::uint32_t period : {0x4804040u, 0x4814040u, 0x4824040u}) {
    if (period == 0x4804040u) boardCounter("False");
    counter("CNT0", 0, "True", true);
    counter("CNT1", 1, "True", true);
    prepare();
    reg(0x0020, 0x92000009);
    reg(0x0028, 0x1000005);
    reg(0x00D8, 0xB0B0B0);
    reg(0x4000, period);
    reg(0x4004, period);
    c.push_back("check 1");
  }
  // The board counter was switched off for the period checks and has to be on again for check 2.
  boardCounter("True");
  counter("CNT0", 0, "True", false);
  counter("CNT1", 1, "True", false);
  prepare();
  for (const auto& [offset, value] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x00E0, 0xB6},
                                                                                          {0x00BC, 0x81100},
                                                                                          {0x40B0, 0x1},
                                                                                          {0x0044, 0x0},
                                                                                          {0x00D0, 0x3330800},
                                                                                          {0x00D4, 0x1D5A},
                                                                                          {0x00AC, 0x100000},
                                                                                          {0x00CC, 0x0},
                                                                                          {0x0060, 0x48A4040},
                                                                                          {0x0064, 0x402C1D}})
    reg(offset, value);
  c.push_back("check 2");
  reg(0x00E0, 0x0);
  reg(0x00BC, 0x81102);
  reg(0x40B0, 0x0);
  reg(0x0044, 0xB6000000);
  // The pause comes before the read, also the first time. The scripted register matches at once,
  // so a passing run polls a single time.
  c.push_back("sleep 1000");
  c.push_back("read 0x00BC");
  // Both passes repeat the full set-up. They differ in the value written to 0x0024 and in the
  // check mode.
  for (const auto& [q, mode] : std::vector<std::pair<std::uint32_t, int>>{{0x90000000, 3}, {0x91000000, 4}}) {
    boardCounter("True");
    counter("CNT0", 0, "False", false);
    counter("CNT1", 1, "False", false);
    prepare();
    reg(0x0020, 0x9200270F);
    reg(0x0028, 0x1001388);
    reg(0x0044, 0xB0000000);
    reg(0x0024, q);
    reg(0x002C, 0x1000000);
    reg(0x0060, 0x48A0091);
    reg(0x0064, 0x402025);
    c.push_back("check " + std::to_string(mode));
  }
  // The reset ends the run, after the last check.
  c.push_back("cmd 3 0");
  return c;
}

TEST(ConnectorPanelTest, APassingRunMakesTheTablesCallsInOrderAndResetsTheBoard) {
  const Outcome outcome = run(Script{});
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.lines, kPassingLines);
  const std::vector<std::string> expected = passingCalls();
  // Stops on a different length, because the loop below indexes both lists. Comparing call by call
  // then names the first position that differs.
  ASSERT_EQ(outcome.calls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(outcome.calls[i], expected[i]) << "call " << i;
  // The failing row for period check B uses this text as its prefix; if it were not in a passing
  // run, that row would make nothing fail.
  EXPECT_NE(std::find(outcome.calls.begin(), outcome.calls.end(), "reg 0x4000 := 0x4814040"), outcome.calls.end());
}

// change is a plain function pointer, so the lambdas in the table cannot capture; they can still
// use kI2c and the values they write out.
struct FailingStep {
  const char* name;
  void (*change)(Script&);
  // The lines a passing run does not have, and the passing lines it lacks.
  std::vector<std::string> added, missing;
};

class ConnectorPanelFailures : public ::testing::TestWithParam<FailingStep> {};

// Every failure gives the FAILED line and 1; all steps still run and log.
TEST_P(ConnectorPanelFailures, LogTheStepAndFailTheRun) {
  const FailingStep& step = GetParam();
  Script script;
  step.change(script);
  const Outcome outcome = run(script);
  std::vector<std::string> expected;
  // Takes the lines this failure suppresses out of the passing list. The verdict and the reset
  // must not be listed as missing, since both are handled by position further down.
  for (const std::string& line : kPassingLines)
    if (std::find(step.missing.begin(), step.missing.end(), line) == step.missing.end()) expected.push_back(line);
  EXPECT_EQ(outcome.result, 1);
  ASSERT_GE(outcome.lines.size(), 2u);
  EXPECT_EQ(outcome.lines[outcome.lines.size() - 2], "-----> BASE CONNECTOR PANEL PRODUCTION TEST FAILED: BoardNr: 2");
  EXPECT_EQ(outcome.lines.back(), "BrdNr: 2 Board reset after the panel test");
  for (const std::string& line : step.added)
    EXPECT_NE(std::find(outcome.lines.begin(), outcome.lines.end(), line), outcome.lines.end()) << line;
  for (const std::string& line : step.missing)
    EXPECT_EQ(std::find(outcome.lines.begin(), outcome.lines.end(), line), outcome.lines.end()) << line;
  // The verdict lines of every other step are there, in the run's order.
  std::vector<std::string> kept;
  // Dropping the added lines must leave the passing list without the missing ones. For a failed
  // period check B, 13 lines are logged, one of them added; the 12 kept equal the 13 passing lines
  // less one.
  for (const std::string& line : outcome.lines)
    if (std::find(step.added.begin(), step.added.end(), line) == step.added.end()) kept.push_back(line);
  // The last two places are set by hand: the reset line stays and the verdict turns to FAILED.
  expected.back() = "BrdNr: 2 Board reset after the panel test";
  expected[expected.size() - 2] = "-----> BASE CONNECTOR PANEL PRODUCTION TEST FAILED: BoardNr: 2";
  EXPECT_EQ(kept, expected);
}

// A row whose second list is empty fails the run without taking a passing line away: a failed
// expander set-up still logs that the I2C tests passed. Check mode 1 serves the three period
// checks, so one bad result fails A, B and C together. The row name becomes the test name and must
// be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, ConnectorPanelFailures,
    ::testing::Values(
        FailingStep{"TemperatureWordZero",
                    [](Script& s) { s.i2c["WordStop"] = {"0000"}; },
                    {brd("TEMPERATURE TEST FAILED"), brd("I2C TESTS FAILED")},
                    {brd("I2C TESTS PASSED")}},
        FailingStep{"TemperatureWordAllOnes",
                    [](Script& s) { s.i2c["WordStop"] = {"FFFF"}; },
                    {brd("TEMPERATURE TEST FAILED"), brd("I2C TESTS FAILED")},
                    {brd("I2C TESTS PASSED")}},
        FailingStep{"TemperatureReadFails",
                    [](Script& s) { s.failing = {"get " + kI2c + " WordStop"}; },
                    {brd("TEMPERATURE TEST FAILED"), brd("I2C TESTS FAILED")},
                    {brd("I2C TESTS PASSED")}},
        FailingStep{"ExpanderSetUpFails",
                    [](Script& s) { s.failing = {"set " + kI2c + " CtrlWordStop 70 0200"}; },
                    {brd("I2C Expander Adjust FAILED")},
                    {}},
        // A mismatch alone leaves the bus verdict passed.
        FailingStep{"EepromReadsBackDifferent",
                    [](Script& s) {
                      // 78 answers the read before the write back and 79 the one after, so just
                      // the fourth byte differs.
                      s.i2c["ByteStop"] = {"78", "79"};
                    },
                    {brd("EEPROM TEST FAILED")},
                    {}},
        FailingStep{"EepromSecondReadFails",
                    [](Script& s) {
                      // The second call with this prefix is the read after the write back; the
                      // first read and the writing succeed.
                      s.failingOnce = {"get " + kI2c + " ByteStop", 2};
                    },
                    {brd("EEPROM TEST FAILED"), brd("I2C TESTS FAILED")},
                    {brd("I2C TESTS PASSED")}},
        FailingStep{"PanelLinesStuckForC",
                    [](Script& s) {
                      // The third answer repeats the second, as if the lines had not followed the
                      // write of 0xAA.
                      s.registers[0x40AC] = {0x0000, 0x5555, 0x5555, 0xFFFF};
                    },
                    {brd("TESTS 02 [C] FAILED"), brd("TESTS 02 FAILED")},
                    {brd("TESTS 02 PASSED")}},
        FailingStep{"PanelLineHighForA",
                    [](Script& s) {
                      // A single line high where 0x0000 is expected is enough to fail.
                      s.registers[0x40AC] = {0x0001, 0x5555, 0xAAAA, 0xFFFF};
                    },
                    {brd("TESTS 02 [A] FAILED"), brd("TESTS 02 FAILED")},
                    {brd("TESTS 02 PASSED")}},
        FailingStep{"ExpanderLinesLowForD",
                    [](Script& s) {
                      // Bit 15 alone is low, so the step has to compare the full 16 bits.
                      s.registers[0x40AC] = {0x0000, 0x5555, 0xAAAA, 0x7FFF};
                    },
                    {brd("TESTS 02 [D] FAILED"), brd("TESTS 02 FAILED")},
                    {brd("TESTS 02 PASSED")}},
        FailingStep{"PeriodCheckBFails",
                    [](Script& s) { s.failing = {"reg 0x4000 := 0x4814040"}; },
                    {brd("PERIOD TEST 03 B FAILED")},
                    {brd("PERIOD TEST 03 B PASSED")}},
        FailingStep{"PeriodMeasurementFails",
                    [](Script& s) { s.checkResults[1] = -1; },
                    {brd("PERIOD TEST 03 A FAILED"), brd("PERIOD TEST 03 B FAILED"), brd("PERIOD TEST 03 C FAILED")},
                    {brd("PERIOD TEST 03 A PASSED"), brd("PERIOD TEST 03 B PASSED"), brd("PERIOD TEST 03 C PASSED")}},
        FailingStep{"TimeCodeRegisterFails",
                    [](Script& s) { s.failing = {"reg 0x00D4"}; },
                    {brd("IRIG TEST 04 FAILED")},
                    {brd("IRIG TEST 04 PASSED")}},
        FailingStep{"TimeCodeCheckFails",
                    [](Script& s) { s.checkResults[2] = 1; },
                    {brd("IRIG TEST 04 FAILED")},
                    {brd("IRIG TEST 04 PASSED")}},
        FailingStep{"Test05NeverMatches",
                    [](Script& s) { s.registers[0x00BC] = {0x41102}; },
                    {brd("TEST 05 FAILED")},
                    {brd("TEST 05 PASSED")}},
        FailingStep{"Test05WriteFails",
                    [](Script& s) { s.failing = {"reg 0x40B0 := 0x0"}; },
                    {brd("TEST 05 FAILED")},
                    {brd("TEST 05 PASSED")}},
        FailingStep{"Test05ReadFails",
                    [](Script& s) { s.failing = {"read 0x00BC"}; },
                    {brd("TEST 05 FAILED")},
                    {brd("TEST 05 PASSED")}},
        FailingStep{"TimeCode06BCheckFails",
                    [](Script& s) { s.checkResults[4] = 1; },
                    {brd("IRIG TEST 06 B FAILED")},
                    {brd("IRIG TEST 06 B PASSED")}},
        FailingStep{"TimeCode06PreparationFails",
                    [](Script& s) { s.failing = {"set BoardId2/CNT1 Used False"}; },
                    {brd("IRIG TEST 06 A FAILED"), brd("IRIG TEST 06 B FAILED")},
                    {brd("IRIG TEST 06 A PASSED"), brd("IRIG TEST 06 B PASSED")}}),
    [](const ::testing::TestParamInfo<FailingStep>& info) { return std::string(info.param.name); });

TEST(ConnectorPanelTest, AFailedFirstEepromReadWritesNothingBack) {
  Script script;
  // Fails the command that starts the read, so no byte is known yet. Writing back at this point
  // would replace stored content with something that was not read.
  script.failing = {"set " + kI2c + " CtrlNoStop A1"};
  const Outcome outcome = run(script);
  EXPECT_EQ(outcome.result, 1);
  // CtrlWordNoStop occurs in the write back and nowhere else in a run, so none of it means the
  // writing was not even begun.
  EXPECT_EQ(std::count_if(outcome.calls.begin(), outcome.calls.end(),
                          [](const std::string& c) { return c.find("CtrlWordNoStop") != std::string::npos; }),
            0);
  EXPECT_EQ(std::count(outcome.calls.begin(), outcome.calls.end(), "set " + kI2c + " ByteStop 78 xx xx xx"), 0);
  EXPECT_NE(std::find(outcome.lines.begin(), outcome.lines.end(), brd("EEPROM TEST FAILED")), outcome.lines.end());
  EXPECT_NE(std::find(outcome.lines.begin(), outcome.lines.end(), brd("I2C TESTS FAILED")), outcome.lines.end());
}

TEST(ConnectorPanelTest, Test05PollsSixTimesAtMostAndPassesOnTheSixth) {
  Script script;
  // The bits above the 19 compared ones do not count.
  script.registers[0x00BC] = {0, 0, 0, 0, 0, 0xFFF51102u};
  Outcome outcome = run(script);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(std::count(outcome.calls.begin(), outcome.calls.end(), "read 0x00BC"), 6);

  // The match now stands in seventh place and is not reached: the test gives up after the sixth
  // read.
  script.registers[0x00BC] = {0, 0, 0, 0, 0, 0, 0x51102};
  outcome = run(script);
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(std::count(outcome.calls.begin(), outcome.calls.end(), "read 0x00BC"), 6);
  // One pause before each read and none after the last, so the wait is 6 s at most.
  EXPECT_EQ(std::count(outcome.calls.begin(), outcome.calls.end(), "sleep 1000"), 6);
}

// The time-code checks count the same settings: they fail.
TEST(ConnectorPanelTest, AFailedPropertySettingFailsNoPeriodCheck) {
  Script script;
  // The board counter is switched off in the set-up of period check A alone, so the time-code
  // failures below come from the other two prefixes.
  script.failing = {"set BoardId2/CNT0 Mode", "set BoardId2/BoardCNT0 Used False", "cmd 24 1"};
  const Outcome outcome = run(script);
  const auto logged = [&](const std::string& line) {
    return std::find(outcome.lines.begin(), outcome.lines.end(), line) != outcome.lines.end();
  };
  for (char which : {'A', 'B', 'C'})
    EXPECT_TRUE(logged(brd(std::string("PERIOD TEST 03 ") + which + " PASSED"))) << which;
  EXPECT_TRUE(logged(brd("IRIG TEST 04 FAILED")));
  EXPECT_TRUE(logged(brd("IRIG TEST 06 A FAILED")));
  EXPECT_EQ(outcome.result, 1);
}

TEST(ConnectorPanelTest, AnotherBoardIsLeftUntouched) {
  for (const char* name : {"KORVA-4130-LV", ""}) {
    Script script;
    script.boardName = name;
    const Outcome outcome = run(script);
    EXPECT_EQ(outcome.result, 1);
    // The name query is the single call: on a board that does not match, not even the base version
    // is read, and no reset is sent.
    EXPECT_EQ(outcome.calls, std::vector<std::string>{"name 2"});
    EXPECT_EQ(outcome.lines, std::vector<std::string>{"BrdNr: 2 is no KORVA-6716-BASE_BASECP board"});
  }
  // The script still delivers the matching name here, so it is the failed return code that ends
  // the run.
  Script unreadable;
  unreadable.failing = {"name"};
  EXPECT_EQ(run(unreadable).calls, std::vector<std::string>{"name 2"});
}

}  // namespace
}  // namespace korva_cal_test
