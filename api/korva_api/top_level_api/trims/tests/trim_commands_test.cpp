// The trim update commands: the strategy the description names, the stored
// values of the base EEPROM description and what reaches the channel
// hardware.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "KorvaBackends.h"
#include "TrimCommands.h"
#include "i2c_bus_fixture.h"

namespace i2c_test {
namespace {

// Runs the trim commands against board 0 with a recorded I2C bus, recorded bus selections and a
// recording transport. Nothing is trimmed until describe() has given the board a description, and
// a test may call it again to go on with another one.
class TrimCommandTest : public I2CBusFixture {
 protected:
  void SetUp() override {
    I2CBusFixture::SetUp();
    // Four analog inputs: the all-channel commands below (channel 100000) visit channels 0 to 3,
    // and channel 4 is the first one the board lacks.
    g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 4;
  }
  void TearDown() override {
    // Registered strategies outlive a test. Without the reset the BRESK name would stay registered
    // for later tests that expect it to be missing, and its function would still refer to a vector
    // local to the finished test.
    resetTrimStrategies();
    I2CBusFixture::TearDown();
  }
  // `updater` inside the base board's "Updater" (no base board for nullptr),
  // `baseCal` inside the base EEPROM's "BaseCal"; the recording transport
  // as the board's I2C transport.
  void describe(const char* updater, const std::string& baseCal) {
    auto properties = std::make_shared<pugi::xml_document>();
    // A null updater leaves BoardSetup without a BaseBoard element, which is a different case from
    // a BaseBoard whose Updater lacks the wanted key.
    const std::string base = updater ? std::string("<BaseBoard><Updater>") + updater + "</Updater></BaseBoard>" : "";
    const std::string xml = "<BoardProperties><BoardSetup>" + base + "</BoardSetup></BoardProperties>";
    // A failed ASSERT leaves only describe(), not the calling test, so a malformed literal shows
    // up as this failure followed by further ones from the command.
    ASSERT_TRUE(properties->load_string(xml.c_str()));
    getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(properties);
    auto e2prom = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(e2prom->load_string(("<E2PromData><BaseCal>" + baseCal + "</BaseCal></E2PromData>").c_str()));
    getBoardMgr().partAt<BoardFacetAccess>(0)->setBaseE2PromXML(e2prom, 0);
    // The default has to be in place before createAll builds the board's back ends, or they would
    // be made without the recording transport.
    backendFactories().i2cAccess.setDefault([this](int) { return transport; });
    getBoardMgr().partAt<BoardBackendAccess>(0)->getBackends()->createAll(0);
  }
};

// Builds one channel element of the calibration data: trimChannel(1, "x") gives <AI1>x</AI1>.
// Empty content still creates the node, which the 41XX strategy treats differently from a missing
// one: the first is skipped, the second ends the command with 100010.
std::string trimChannel(int channel, const std::string& content) {
  return "<AI" + std::to_string(channel) + ">" + content + "</AI" + std::to_string(channel) + ">";
}

TEST_F(TrimCommandTest, TheNamedStrategyWritesTheStoredValues) {
  const std::string oneStep = "<CMRCap><ID0>1</ID0></CMRCap>";
  // One description, one command and what it must leave behind. `reads` are the bytes the bus
  // answers with, and a `log` of "*" leaves the bus traffic unchecked. A 41XX selection is 0x10000
  // shifted by the channel, so channel 3 gives 0x80000. In the MULTI case the fallback 64 is sent
  // as 0x40 and -2 as 0xFE; channels 1 and 3 are written although 0 and 2 have no node, while the
  // result still reports the error.
  const struct Case {
    const char* name;
    const char* updater;
    std::string baseCal;
    std::function<int()> command;
    std::deque<std::uint8_t> reads;
    int result;
    std::string log;
    std::vector<std::uint32_t> selections;
    std::vector<std::string> transportCalls;
  } cases[] = {
      {"a strategy name differing only in case",
       "<ResCmrUpdateType>resCmrUpdate_NONE</ResCmrUpdateType>",
       trimChannel(0, "<CMR><ID0>5</ID0></CMR>"),
       [] { return CmdUpdateResCMR(0, 0x430, 100000); },
       {},
       ERR_NONE,
       "",
       {},
       {}},
      {"no C-trim key",
       "<ResCmrUpdateType>ResCmrUpdate_MULTI</ResCmrUpdateType>",
       "",
       [] { return CmdUpdateCTRIMM(0, 0x431, 100000); },
       {},
       ERR_TARGET_UNKNOWN,
       "",
       {},
       {}},
      {"no CMR key",
       "<CtrimmUpdateType>CtrimmUpdate_41XX</CtrimmUpdateType>",
       "",
       [] { return CmdUpdateResCMR(0, 0x430, 100000); },
       {},
       ERR_NONE,
       "",
       {},
       {}},
      {"no base board", nullptr, "", [] { return CmdUpdateCTRIMM(0, 0x431, 100000); }, {}, ERR_NONE, "", {}, {}},
      {"an unknown name",
       "<CtrimmUpdateType>CtrimmUpdate_Other</CtrimmUpdateType>",
       "",
       [] { return CmdUpdateCTRIMM(0, 0x431, 100000); },
       {},
       ERR_INTERNAL_ERROR,
       "",
       {},
       {}},
      // No family is linked into this program.
      {"a family's strategy its family has not registered",
       "<ResCmrUpdateType>ResCmrUpdate_BRESK</ResCmrUpdateType>",
       "",
       [] { return CmdUpdateResCMR(0, 0x430, 1); },
       {},
       ERR_INTERNAL_ERROR,
       "",
       {},
       {}},
      // Channel 2 has no stored value: 0, 1 and 3 are trimmed, each with its
      // own bus selected three times (trim, select, deselect).
      {"41XX C-trim of all channels, channel 2 without a value",
       "<CtrimmUpdateType>CtrimmUpdate_41XX</CtrimmUpdateType>",
       trimChannel(0, oneStep) + trimChannel(1, oneStep) + trimChannel(2, "") + trimChannel(3, oneStep),
       [] { return CmdUpdateCTRIMM(0, 0x431, 100000); },
       {},
       ERR_NONE,
       "*",
       {0x10000, 0x10000, 0x10000, 0x20000, 0x20000, 0x20000, 0x80000, 0x80000, 0x80000},
       {}},
      {"41XX C-trim, channel 1 without a node: channel 0 written, 100010",
       "<CtrimmUpdateType>CtrimmUpdate_41XX</CtrimmUpdateType>",
       trimChannel(0, oneStep) + trimChannel(2, oneStep),
       [] { return CmdUpdateCTRIMM(0, 0x431, 100000); },
       {},
       ERR_INTERNAL_ERROR,
       "*",
       {0x10000, 0x10000, 0x10000},
       {}},
      {"41XX, a value that is no integer: 16 steps",
       "<CtrimmUpdateType>CtrimmUpdate_41XX</CtrimmUpdateType>",
       trimChannel(1, "<CMRCap><ID0>1.5</ID0></CMRCap>"),
       [] { return CmdUpdateCTRIMM(0, 0x431, 1); },
       {},
       ERR_NONE,
       "*",
       {0x20000, 0x20000, 0x20000},
       {}},
      {"5212 MULTI, a value that is no integer: 64",
       "<ResCmrUpdateType>ResCmrUpdate_MULTI</ResCmrUpdateType>",
       trimChannel(1, "<CMR><ID0>x</ID0></CMR>") + trimChannel(3, "<CMR><ID0> -2 </ID0></CMR>"),
       [] { return CmdUpdateResCMR(0, 0x430, 100000); },
       {},
       ERR_INTERNAL_ERROR,
       "",
       {},
       {"writeCommandByte(46,0x20000,0x00,0x40)", "writeCommandByte(46,0x80000,0x00,0xFE)"}},
      {"5212 dACC, one channel, a value that is no integer: 128",
       "<ResCmrUpdateType>ResCmrUpdate_DACC</ResCmrUpdateType>",
       trimChannel(1, "<CMR><ID0>+</ID0></CMR>"),
       [] { return CmdUpdateResCMR(0, 0x430, 1); },
       {0x00, 0x0F},
       ERR_NONE,
       "S 42 00 P S 43 r00 r0F P S 42 02 00 0F P S 42 02 00 3F P S 5A 00 80 P S 42 02 00 0F P S 42 02 00 0F P",
       std::vector<std::uint32_t>(6, 0x4000000),
       {}},
      {"5212 dACC, a channel the board lacks: only the bus selection",
       "<ResCmrUpdateType>ResCmrUpdate_DACC</ResCmrUpdateType>",
       "",
       [] { return CmdUpdateResCMR(0, 0x430, 4); },
       {},
       ERR_NONE,
       "",
       {0x4000000},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    describe(c.updater, c.baseCal);
    // The records are cleared after describe(), so that the comparisons see the command's own
    // traffic and nothing from the set-up or the previous case.
    bus->clear();
    bus->reads = c.reads;
    boards[0]->clearRequests();
    transport->calls.clear();
    EXPECT_EQ(c.command(), c.result);
    // The selections and transport calls are compared even where the bus log is not.
    if (c.log != "*") {
      EXPECT_EQ(bus->log(), c.log);
    }
    EXPECT_EQ(busSelectWrites(), c.selections);
    EXPECT_EQ(transport->calls, c.transportCalls);
  }
}

// "abc" is no integer, so the strategy falls back to 16 steps. The expected 35 starts prove that
// count, which the "*" log of the table above leaves open.
TEST_F(TrimCommandTest, A41xxTrimOfSixteenStepsPulsesSixteenTimes) {
  describe("<CtrimmUpdateType>CtrimmUpdate_41XX</CtrimmUpdateType>", trimChannel(1, "<CMRCap><ID0>abc</ID0></CMRCap>"));
  EXPECT_EQ(CmdUpdateCTRIMM(0, 0x431, 1), ERR_NONE);
  // Data clear, select, 16 pulses of two writes, deselect.
  EXPECT_EQ(bus->starts(), 2 + 2 * 16 + 1);
}

// A missing value must not leave the shared potentiometer connected: the
// outputs are restored before 100010; I2C failures are part of the result.
TEST_F(TrimCommandTest, The5212DaccTrimRestoresTheExpandersAndReportsFailures) {
  // With two channels the all-channel command touches both expanders: channel 0 sits behind 40/41
  // and channel 1 behind 42/43.
  g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 2;
  describe("<ResCmrUpdateType>ResCmrUpdate_DACC</ResCmrUpdateType>", trimChannel(1, "<CMR><ID0>7</ID0></CMR>"));
  // Two bytes for each expander, channel 0 first. The second pair differs from the first, so
  // restoring 34 02 at 42 shows that each expander gets its own outputs back.
  bus->reads = {0x00, 0x0F, 0x34, 0x02};
  // Channel 1 has the value 7, yet the log holds no write to the potentiometer at 5A: the command
  // ends at channel 0, after the outputs are restored.
  EXPECT_EQ(CmdUpdateResCMR(0, 0x430, 100000), ERR_INTERNAL_ERROR);
  EXPECT_EQ(bus->log(),
            "S 40 00 P S 41 r00 r0F P S 40 02 00 0F P "
            "S 42 00 P S 43 r34 r02 P S 42 02 34 02 P "
            "S 40 02 00 3F P "  // channel 0 connected, then found without a node
            "S 40 02 00 0F P S 42 02 34 02 P");

  describe("<ResCmrUpdateType>ResCmrUpdate_DACC</ResCmrUpdateType>", trimChannel(1, "<CMR><ID0>7</ID0></CMR>"));
  bus->clear();
  // Only one pair of answers, because a command for a single channel reads that channel's expander
  // alone.
  bus->reads = {0x00, 0x0F};
  // The potentiometer never answers.
  bus->refuse = [](const BusByte& b) { return b.start && b.byte == 0x5A; };
  EXPECT_EQ(CmdUpdateResCMR(0, 0x430, 1), ERR_SET_VALUE);
  EXPECT_EQ(bus->log(), "S 42 00 P S 43 r00 r0F P S 42 02 00 0F P S 42 02 00 3F P S 42 02 00 0F P S 42 02 00 0F P");
}

// Registration fills a name that is already known but has no function yet. The name is given in
// another case than in the description, so the match must ignore case in both places.
TEST_F(TrimCommandTest, AFamilyRegistersItsStrategyUnderAKnownName) {
  describe("<ResCmrUpdateType>ResCmrUpdate_BRESK</ResCmrUpdateType>", "");
  EXPECT_EQ(CmdUpdateResCMR(0, 0x430, 3), ERR_INTERNAL_ERROR) << "not registered yet";
  std::vector<int> calls;
  EXPECT_TRUE(registerTrimStrategy(TrimKind::ResCmr, "resCmrUpdate_bresk", [&](int board, int channel) {
    // Packs both arguments into one number: board 0 and channel 3 give 3, while a swapped pair
    // would give 3000.
    calls.push_back(board * 1000 + channel);
    // No error code of the library, so getting -5 back shows that the command passes the
    // strategy's result through unchanged.
    return -5;
  }));
  EXPECT_EQ(CmdUpdateResCMR(0, 0x430, 3), -5);
  EXPECT_EQ(calls, std::vector<int>{3});
  // A name outside the known list is refused, so a misspelt registration is told to its caller by
  // the false result.
  EXPECT_FALSE(registerTrimStrategy(TrimKind::ResCmr, "ResCmrUpdate_Other", [](int, int) { return 0; }));
  EXPECT_FALSE(registerTrimStrategy(TrimKind::CTrimm, "CtrimmUpdate_41XX", [](int, int) { return 0; }))
      << "the library's own strategies stay";
}

}  // namespace
}  // namespace i2c_test
