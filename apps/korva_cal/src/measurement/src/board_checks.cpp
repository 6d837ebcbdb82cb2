/*
 * Runs a production test on one panel board through I2C parameters, raw register writes and
 * counter readings, and answers 0 for passed or 1 for failed. The entry point first checks the
 * board's name, then hands over to a Run object that lives for this one test and executes the
 * steps in a fixed order. A failed step is logged and remembered while the later steps still run,
 * so one run can report several failures. The steps share the board's settings, so some build on
 * what earlier ones left, and the closing reset comes after the verdict line.
 */
#include "board_checks.h"

#include <boost/algorithm/string/predicate.hpp>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "korva_cal/korva_access.h"
#include "vmpxi_api_codes.h"

namespace korva_cal {
namespace {

using std::chrono::milliseconds;

struct RegisterWrite {
  std::uint32_t offset;
  std::uint32_t value;
};

// Keeps the low byte and leaves the other three places as xx: 0x1A5 gives "A5 xx xx xx".
std::string byteText(std::uint32_t value) {
  char text[30];
  std::snprintf(text, sizeof text, "%02X xx xx xx", value & 0xFFu);
  return text;
}

}  // namespace

// One run's state and the calls every step shares.
class BoardChecks::Run {
 public:
  // Holds references into owner, so a Run must not outlive it.
  Run(BoardChecks& owner, int board)
      : device_(*owner.device_),
        measurement_(owner.measurement_),
        log_(owner.log_),
        board_(board),
        prefix_("BrdNr: " + std::to_string(board)),
        i2c_("BoardId" + std::to_string(board) + "/I2C"),
        cnt0_(target("CNT0")),
        cnt1_(target("CNT1")),
        boardCnt0_(target("BoardCNT0")) {}

  // The order matters: i2cVerdict needs the flag that temperature sets, and period tests B and C
  // rely on A having asked for the board counter to be switched off.
  std::int32_t execute() {
    header();
    temperature();
    expander();
    const bool eepromCommunication = eeprom();
    i2cVerdict(eepromCommunication);
    tests02();
    periodTest('A', 0x4804040);
    periodTest('B', 0x4814040);
    periodTest('C', 0x4824040);
    irigTest04();
    test05();
    irigTest06('A', 0x90000000, 3);
    irigTest06('B', 0x91000000, 4);
    return verdict();
  }

 private:
  std::string target(const char* name) const {
    char text[50];
    std::snprintf(text, sizeof text, "BoardId%i/%s", board_, name);
    return text;
  }
  void line(const std::string& suffix) { log_(prefix_ + suffix); }
  void fail(const std::string& suffix) {
    testFailed_ = true;
    line(suffix);
  }

  std::int32_t setI2c(const char* item, const std::string& value) {
    return device_.setParamStruct_Str(i2c_, item, value);
  }
  std::int32_t getI2c(const char* item, std::uint32_t& value) {
    std::string text;
    const std::int32_t result = device_.getParamStruct_Str(i2c_, item, text);
    value = hexStringToUInt(text);
    return result;
  }
  // The register offset travels in the upper 16 bits of the command: 0x40AC becomes 0x40AC0000
  // plus kRegisterCommand. It must stay below 0x10000 or the product wraps.
  std::int32_t writeRegister(std::uint32_t offset, std::uint32_t value) {
    return device_.setParam_i32(board_, offset * 65536u + kRegisterCommand, static_cast<std::int32_t>(value));
  }
  // A list of writes; true when every one succeeded. All are written.
  bool writeRegisters(std::initializer_list<RegisterWrite> writes) {
    bool ok = true;
    // The call stands left of && so that it runs even after a failure; with ok first, the
    // remaining writes would be skipped. The other ok chains here keep the same order.
    for (const RegisterWrite& w : writes) ok = writeRegister(w.offset, w.value) == 0 && ok;
    return ok;
  }
  std::int32_t readRegister(std::uint32_t offset, std::uint32_t& value) {
    std::int32_t raw = 0;
    const std::int32_t result = device_.getParam_i32(board_, offset * 65536u + kRegisterCommand, raw);
    value = static_cast<std::uint32_t>(raw);
    return result;
  }
  std::int32_t update(std::uint32_t command, std::int32_t value) {
    return device_.setParam_i32(board_, command, value);
  }
  void sleep(int ms) { measurement_.sleep(milliseconds(ms)); }

  void header() {
    std::string version;
    device_.getParamXML_Str("BoardId" + std::to_string(board_) + "/BaseEEPROM/BoardInfo", "BaseVersion", version);
    log_("BaseVersion: " + version);
    log_("BASE CONNECTOR PANEL PRODUCTION TEST for BoardNr: " + std::to_string(board_));
  }

  // A word of 0 or 0xFFFF fails even when all calls succeed. Only temperatureFailed_ is set here;
  // i2cVerdict turns it into a failed test.
  void temperature() {
    bool ok = setI2c("I2CCHANNEL", "08000000") == 0;
    ok = setI2c("CtrlByteStop", "92 00 xx xx") == 0 && ok;
    ok = setI2c("CtrlNoStop", "93 xx xx xx") == 0 && ok;
    std::uint32_t word = 0;
    ok = getI2c("WordStop", word) == 0 && ok;
    if (!ok || word == 0xFFFF || word == 0) {
      temperatureFailed_ = true;
      line(" Test Panel TEMPERATURE TEST FAILED");
    }
  }

  void expander() {
    bool ok = setI2c("I2CCHANNEL", "08000000") == 0;
    for (const char* value : {"70 0100 xx", "70 0200 xx", "70 0300 xx"}) ok = setI2c("CtrlWordStop", value) == 0 && ok;
    if (!ok) fail(" Test Panel I2C Expander Adjust FAILED");
  }

  // The four bytes at 0x0020; true when every call succeeded.
  bool readEeprom(std::uint32_t (&bytes)[4]) {
    bool ok = setI2c("CtrlWordStop", "A0 0020 xx") == 0;
    ok = setI2c("CtrlNoStop", "A1 xx xx xx") == 0 && ok;
    // The first three bytes use ByteNoStop and the last ByteStop, which ends the transfer, so the
    // loop runs to its end even after an error.
    for (int i = 0; i < 4; ++i) ok = getI2c(i < 3 ? "ByteNoStop" : "ByteStop", bytes[i]) == 0 && ok;
    return ok;
  }

  // False on a communication failure.
  bool eeprom() {
    std::uint32_t first[4] = {};
    // Bytes that could not be read are not the panel's: writing them back
    // would overwrite its EEPROM.
    if (!readEeprom(first)) {
      fail(" Test Panel EEPROM TEST FAILED");
      return false;
    }
    sleep(5);
    setI2c("CtrlWordNoStop", "A0 0020 xx");
    for (int i = 0; i < 4; ++i) setI2c(i < 3 ? "ByteNoStop" : "ByteStop", byteText(first[i]));
    // An EEPROM needs time to finish a write before it answers again, so the second read has to
    // wait.
    sleep(50);
    std::uint32_t second[4] = {};
    const bool ok = readEeprom(second);
    bool same = true;
    for (int i = 0; i < 4; ++i) same = same && first[i] == second[i];
    // Differing bytes fail the test but still return true, because the communication worked:
    // i2cVerdict may then log PASSED for I2C while the run as a whole fails.
    if (!ok || !same) fail(" Test Panel EEPROM TEST FAILED");
    return ok;
  }

  void i2cVerdict(bool eepromCommunication) {
    if (!eepromCommunication || temperatureFailed_)
      fail(" Test Panel I2C TESTS FAILED");
    else
      line(" Test Panel I2C TESTS PASSED");
  }

  // The low 16 bits of register 0x40AC after the writes, checked.
  bool panelLines(bool written, std::uint32_t expected) {
    // The caller's writes were made while the argument was evaluated, so this pause lies between
    // them and the read. Only the low 16 bits count: 0x12345555 matches 0x5555.
    sleep(5);
    std::uint32_t value = 0;
    const bool read = readRegister(0x40AC, value) == 0;
    return written && read && (value & 0xFFFFu) == expected;
  }

  // A to C expect the byte written to 0x40AC in both halves of the low 16 bits, so 0x55 must read
  // as 0x5555. D writes no register but sets the expander and expects 0xFFFF there. Any failing
  // part fails the whole group once, in the summary line.
  void tests02() {
    bool failed02 = false;
    if (!panelLines(writeRegisters({{0x40A4, 0xFF}, {0x40AC, 0x00}}), 0x0000)) {
      line(" Test Panel TESTS 02 [A] FAILED");
      failed02 = true;
    }
    if (!panelLines(writeRegisters({{0x40AC, 0x55}}), 0x5555)) {
      line(" Test Panel TESTS 02 [B] FAILED");
      failed02 = true;
    }
    if (!panelLines(writeRegisters({{0x40AC, 0xAA}}), 0xAAAA)) {
      line(" Test Panel TESTS 02 [C] FAILED");
      failed02 = true;
    }
    bool expanderSet = setI2c("I2CCHANNEL", "08000000") == 0;
    expanderSet = setI2c("CtrlWordStop", "70 01FF xx") == 0 && expanderSet;
    if (!panelLines(expanderSet, 0xFFFF)) {
      line(" Test Panel TESTS 02 [D] FAILED");
      failed02 = true;
    }
    if (failed02)
      fail(" Test Panel TESTS 02 FAILED");
    else
      line(" Test Panel TESTS 02 PASSED");
  }

  // The counters' settings; true when every call succeeded.
  bool setCounter(const std::string& counter, int channel, const char* used, bool repeatLastValue) {
    // The update comes last so that it follows the settings it is meant to apply, and it is sent
    // even if one of them failed. Without repeatLastValue that property is left as it is, not set
    // to False.
    bool ok = device_.setParamStruct_Str(counter, "Mode", "Period") == 0;
    ok = device_.setParamStruct_Str(counter, "Source_A", "Acq_Clk") == 0 && ok;
    if (repeatLastValue) ok = device_.setParamStruct_Str(counter, "RepeatLastValue", "True") == 0 && ok;
    ok = device_.setParamStruct_Str(counter, "Used", used) == 0 && ok;
    return update(CMD_UPDATE_PARAM_CNT, channel) == 0 && ok;
  }
  bool setBoardCounter(const char* used) {
    const bool ok = device_.setParamStruct_Str(boardCnt0_, "Used", used) == 0;
    return update(CMD_UPDATE_PARAM_BOARD_CNT, 0) == 0 && ok;
  }
  // The acquisition update and the preparation; true when both succeeded.
  bool prepare() {
    const bool updated = update(CMD_UPDATE_PARAM_ACQ_ALL, 0) == 0;
    return measurement_.prepare(board_) == 0 && updated;
  }
  void verdictLine(const std::string& name, bool passed) {
    if (passed)
      line(" Test Panel " + name + " PASSED");
    else
      fail(" Test Panel " + name + " FAILED");
  }

  // Only the register writes and the check count: the counters' property
  // settings differ between board variants without changing the periods.
  void periodTest(char which, std::uint32_t period) {
    if (which == 'A') setBoardCounter("False");
    setCounter(cnt0_, 0, "True", true);
    setCounter(cnt1_, 1, "True", true);
    prepare();
    // Written after prepare, so that nothing the preparation sets can replace these values. The
    // check runs even if a write failed, but the test passes only when both succeed.
    const bool written = writeRegisters(
        {{0x0020, 0x92000009}, {0x0028, 0x1000005}, {0x00D8, 0xB0B0B0}, {0x4000, period}, {0x4004, period}});
    const bool checked = measurement_.runCheck(1) == 0;
    verdictLine(std::string("PERIOD TEST 03 ") + which, written && checked);
  }

  // Unlike in the period tests, each set-up call counts here: one failed setting fails the test
  // even if check 2 passes.
  void irigTest04() {
    bool ok = setBoardCounter("True");
    ok = setCounter(cnt0_, 0, "True", false) && ok;
    ok = setCounter(cnt1_, 1, "True", false) && ok;
    ok = prepare() && ok;
    ok = writeRegisters({{0x00E0, 0xB6},
                         {0x00BC, 0x81100},
                         {0x40B0, 0x1},
                         {0x0044, 0x0},
                         {0x00D0, 0x3330800},
                         {0x00D4, 0x1D5A},
                         {0x00AC, 0x100000},
                         {0x00CC, 0x0},
                         {0x0060, 0x48A4040},
                         {0x0064, 0x402C1D}}) &&
         ok;
    ok = measurement_.runCheck(2) == 0 && ok;
    verdictLine("IRIG TEST 04", ok);
  }

  // A board that takes no register access fails at once: six seconds of
  // polls could not change that.
  void test05() {
    if (!writeRegisters({{0x00E0, 0x0}, {0x00BC, 0x81102}, {0x40B0, 0x0}, {0x0044, 0xB6000000}})) {
      fail(" Test Panel TEST 05 FAILED");
      return;
    }
    for (int polls = 0;;) {
      sleep(1000);
      std::uint32_t value = 0;
      if (readRegister(0x00BC, value) != 0) {
        fail(" Test Panel TEST 05 FAILED");
        return;
      }
      // The mask drops bit 19 and above. The 0x81102 written before would read as 0x01102 under
      // it, so the test passes only once the register has changed to show 0x51102; the sixth
      // reading without it fails.
      if ((value & 0x7FFFFu) == 0x51102u) {
        line(" Test Panel TEST 05 PASSED");
        return;
      }
      if (++polls >= 6) {
        fail(" Test Panel TEST 05 FAILED");
        return;
      }
    }
  }

  // Both counters are set unused and the board counter used, and q goes to register 0x0024. mode
  // picks the check that belongs to q, 3 with 0x90000000 and 4 with 0x91000000, so the two must be
  // changed together.
  void irigTest06(char which, std::uint32_t q, int mode) {
    bool ok = setBoardCounter("True");
    ok = setCounter(cnt0_, 0, "False", false) && ok;
    ok = setCounter(cnt1_, 1, "False", false) && ok;
    ok = prepare() && ok;
    ok = writeRegisters({{0x0020, 0x9200270F},
                         {0x0028, 0x1001388},
                         {0x0044, 0xB0000000},
                         {0x0024, q},
                         {0x002C, 0x1000000},
                         {0x0060, 0x48A0091},
                         {0x0064, 0x402025}}) &&
         ok;
    ok = measurement_.runCheck(mode) == 0 && ok;
    verdictLine(std::string("IRIG TEST 06 ") + which, ok);
  }

  std::int32_t verdict() {
    const std::string n = std::to_string(board_);
    log_(std::string("-----> BASE CONNECTOR PANEL PRODUCTION TEST ") + (testFailed_ ? "FAILED" : "PASSED") +
         ": BoardNr: " + n);
    // The test leaves its counter and register set-up behind; the verdict
    // stays the test's whatever the reset answers.
    const std::int32_t reset = update(CMD_RESET_BOARD, 0);
    if (reset == 0)
      line(" Board reset after the panel test");
    else
      line(" Board reset after the panel test FAILED [" + std::to_string(reset) + "]");
    return testFailed_ ? 1 : 0;
  }

  PanelTestDevice& device_;
  const PanelTestMeasurement& measurement_;
  const MeasLog& log_;
  // Must stay above the counter names: members are initialised in declaration order, and target()
  // reads board_ to build "BoardId3/CNT0" for board 3.
  const int board_;
  const std::string prefix_, i2c_, cnt0_, cnt1_, boardCnt0_;
  // Set by fail and never cleared; each test starts with a new Run and so with both flags false.
  bool testFailed_ = false;
  bool temperatureFailed_ = false;
};

BoardChecks::BoardChecks(std::shared_ptr<PanelTestDevice> device, PanelTestMeasurement measurement, MeasLog log)
    : device_(std::move(device)), measurement_(std::move(measurement)), log_(std::move(log)) {}

std::int32_t BoardChecks::runBaseConnectorPanelTest(int board) {
  // The host's text names the test, the board's own name says whether the
  // board carries the panel: raw register writes and an EEPROM rewrite on
  // any other board could damage it.
  std::string name;
  // A name that could not be read is treated like a wrong one; the comparison ignores case.
  // Returning here happens before any write, so this path needs no closing reset.
  const std::int32_t read = device_->boardName(board, name);
  if (read != 0 || !boost::algorithm::iequals(name, kBaseConnectorPanel)) {
    log_("BrdNr: " + std::to_string(board) + " is no " + kBaseConnectorPanel + " board");
    return 1;
  }
  return Run(*this, board).execute();
}

}  // namespace korva_cal
