// A simulated 5212 dACC through the exports: its bring-up leaves every
// channel's PCA9535 an output; an update writes each channel's switch word
// (range, filters, input, excitation; the amplifier connected on one side
// across a change of range group, on both after the post-update); the
// excitation current becomes the DAC8568 code of the base EEPROM's table
// (codes of reference/excitation_codes.txt); the reference expander takes
// the level and mode of the analog reference.
#include <string>
#include <utility>
#include <vector>

#include "boards_5212_entries.h"

namespace korva_host {
namespace {

constexpr uint32_t kConnected = 0x3000;  // bits 12 and 13
constexpr uint32_t kSourceOff = 0x10;    // bit 4
constexpr uint32_t kLowRange = 0x20;     // bit 5

class Dacc5212 : public Board5212Test {
 protected:
  void open(const std::string& logger = {}) { openBoard(simulated5212(kDaccModel, logger)); }
  std::string logAfterStop() {
    stop();
    return developerLog();
  }
};

const std::string kEntry = "BoardName=\"5212-dACC\"";
const std::string kDefaults = "BaseEEPROM Name=\"KORVA-5212-dACC\"";

TEST_F(Dacc5212, TheBoardOpensWithEveryChannelExpanderAnOutput) {
  ASSERT_NO_FATAL_FAILURE(open());
  int32_t state = 0;
  EXPECT_EQ(api().GetParam_i32(0, CMD_OPEN_BOARD, &state), 0);
  EXPECT_EQ(state, 1);
  for (int c = 0; c < 8; ++c) EXPECT_EQ(channelWord(c, "Configuration"), 0u) << "AI" << c;
}

// Range bits by the RangeDef ID (bit 16, ranges 0..2, not written), the
// low-pass (LPFlt ID1..3: 0x4000, 0x8000, 0xC000), the high-pass (HPFlt
// ID1..4: 0x001, 0x401, 0x801, 0xC01), the input (Short clears bits 6 and
// 7, CalSource sets 6 and clears 7, SE sets 3, DIFF 2 and 3), the source
// off without excitation, and the amplifier connected once settled.
TEST_F(Dacc5212, VoltageChannelsWriteTheirSwitchWords) {
  ASSERT_NO_FATAL_FAILURE(open());
  const struct Case {
    int channel;
    Settings settings;
    uint32_t word;
  } cases[] = {
      {0, {{"range", "0.05 V"}, {"lpfilter_val", "1000000"}, {"hpfilter_val", "0"}, {"InputType", "DIFF"}}, 0x00CE},
      {1, {{"range", "0.1 V"}, {"lpfilter_val", "100000"}, {"hpfilter_val", "0.1"}, {"InputType", "SE"}}, 0x40C9},
      {2, {{"range", "0.2 V"}, {"lpfilter_val", "30000"}, {"hpfilter_val", "1"}, {"InputType", "Short"}}, 0x8503},
      {3, {{"range", "0.5 V"}, {"lpfilter_val", "3000"}, {"hpfilter_val", "10"}, {"InputType", "CalSource"}}, 0xC843},
      {4, {{"range", "1 V"}, {"lpfilter_val", "1000000"}, {"hpfilter_val", "100"}, {"InputType", "DIFF"}}, 0x0C8D},
      {5, {{"range", "2 V"}, {"lpfilter_val", "1000000"}, {"hpfilter_val", "0"}}, 0x018E},
      {6, {{"range", "5 V"}, {"lpfilter_val", "1000000"}, {"hpfilter_val", "0"}}, 0x018C},
      {7, {{"range", "20 V"}, {"lpfilter_val", "1000000"}, {"hpfilter_val", "0"}}, 0x028C},
  };
  for (const Case& c : cases) {
    set(c.channel, {{"Used", "True"}, {"Mode", "Voltage"}, {"InputType", "DIFF"}});
    set(c.channel, c.settings);
  }
  ASSERT_EQ(update(), 0);
  for (const Case& c : cases) EXPECT_EQ(channelWord(c.channel), c.word | kSourceOff | kConnected) << "AI" << c.channel;
  // Range ID 7 is in the group of ID 6: settled at once.
  set(7, {{"range", "10 V"}});
  ASSERT_EQ(update(), 0);
  EXPECT_EQ(channelWord(7), 0x028Eu | kSourceOff | kConnected);
}

// Across a change of range group (bit 16) the amplifier is first connected
// on the new group's side only, the post-update connects both; within a
// group both at once, neither in the mode Resistance.
TEST_F(Dacc5212, AChangeOfRangeGroupConnectsOneSideFirst) {
  ASSERT_NO_FATAL_FAILURE(open(loggerSection("LogFuncCalls")));
  for (int c : {0, 1}) set(c, {{"Used", "True"}, {"Mode", "Voltage"}, {"InputType", "DIFF"}, {"range", "1 V"}});
  // 250 Ohm at 4 mA: 1 V.
  set(2, {{"Used", "True"}, {"Mode", "Resistance"}, {"range", "250 Ohm"}});
  for (int c : {0, 1, 2}) set(c, {{"lpfilter_val", "1000000"}, {"hpfilter_val", "0"}});
  ASSERT_EQ(update(), 0);
  set(0, {{"range", "0.1 V"}});    // ID 4 -> 1
  set(1, {{"range", "2 V"}});      // ID 4 -> 5
  set(2, {{"range", "500 Ohm"}});  // 1 V -> 2 V at 4 mA
  ASSERT_EQ(update(), 0);
  const std::string log = logAfterStop();
  const auto lastWrites = [&](int channel, std::size_t n) {
    const std::vector<uint32_t> all = channelWordWrites(log, channel);
    return all.size() < n ? all : std::vector<uint32_t>(all.end() - static_cast<std::ptrdiff_t>(n), all.end());
  };
  const uint32_t range1 = 0x00C0 | 0x0C | kSourceOff;
  EXPECT_EQ(lastWrites(0, 2), (std::vector<uint32_t>{range1 | 0x2000, range1 | kConnected}));
  const uint32_t range4 = 0x0080 | 0x0C | kSourceOff, range5 = 0x0182 | 0x0C | kSourceOff;
  EXPECT_EQ(lastWrites(1, 2), (std::vector<uint32_t>{range4 | kConnected, range5 | kConnected}))
      << "one write of the second update";
  // Resistance: DIFF, the 4 mA source in its low range.
  const uint32_t resistance = 0x0182 | 0x0C | kLowRange;
  EXPECT_EQ(lastWrites(2, 1), std::vector<uint32_t>{resistance});
}

// At 10 kHz the automatic low-pass asks for 58 kHz: the channel's next
// low-pass, 100 kHz, is LPFlt ID1; the channel still reads "Auto".
TEST_F(Dacc5212, AnAutomaticLowPassFollowsTheSampleRate) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "10000"), 0);
  set(3, {{"Used", "True"},
          {"Mode", "Voltage"},
          {"InputType", "DIFF"},
          {"range", "1 V"},
          {"lpfilter_val", "Auto"},
          {"hpfilter_val", "0"}});
  ASSERT_EQ(update(), 0);
  EXPECT_EQ(channelWord(3) & 0xC000u, 0x4000u);
  EXPECT_EQ(getText("BoardId0/AI3", "lpfilter_val").text, "Auto");
}

// A range the switch table does not know: the word of range 0, and the
// update says so.
TEST_F(Dacc5212, ARangeBeyondTheSwitchTableTakesTheFirstRange) {
  const std::string fifty = "<ID8>20</ID8><ID9>50</ID9>";
  // RangeDef, the Voltage mode's ranges and the calibrated ranges.
  if (inEditedCopy({{kEntry, "<ID8>20</ID8>", fifty},
                    {kEntry, "<ID8>20</ID8>\n              </range>", fifty + "\n              </range>"},
                    {kDefaults, "<ID8>20</ID8>", fifty},
                    // AI0's calibration of range 9 after that of range 8.
                    {kDefaults, "<Offset>-0.0008</Offset>\n              </ID8>",
                     "<Offset>-0.0008</Offset>\n              </ID8><ID9><Gain>1</Gain><Offset>0</Offset></ID9>"}}))
    return;
  ASSERT_NO_FATAL_FAILURE(open());
  set(0, {{"Used", "True"},
          {"Mode", "Voltage"},
          {"InputType", "DIFF"},
          {"range", "50 V"},
          {"lpfilter_val", "1000000"},
          {"hpfilter_val", "0"}});
  EXPECT_EQ(update(), ERROR_AI_RANGE_NOT_VALID);
  EXPECT_EQ(channelWord(0), (0x00C2u | 0x0C | kSourceOff | kConnected));
}

// The IEPE source: off at 0 mA with the DAC at 0; refused above the high
// range without a DAC load; its code from the calibration table.
TEST_F(Dacc5212, TheExcitationCurrentLoadsItsCalibratedCode) {
  // A source that may be asked for up to 40 mA, beyond the high range.
  if (inEditedCopy({{kEntry, "ProgMin=\"0\" ProgMax=\"30\"", "ProgMin=\"0\" ProgMax=\"40\""}})) return;
  ASSERT_NO_FATAL_FAILURE(open());
  set(0, {{"Used", "True"}, {"Mode", "IEPE"}, {"range", "1 V"}, {"hpfilter_val", "0.1"}});
  const struct Case {
    const char* excitation;
    uint32_t bits;  // bits 4 and 5
    uint32_t code;  // of AI0's DAC
  } cases[] = {
      {"0 mA", kSourceOff, 0},
      {"6 mA", 0, 14586},  // between 10 and 4 mA
      {"4 mA", kLowRange, 9790},
      {"25 mA", 0, 60210}  // beyond 20 and 10 mA
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.excitation);
    set(0, {{"Excitation", c.excitation}});
    ASSERT_EQ(update(), 0);
    EXPECT_EQ(channelWord(0) & (kSourceOff | kLowRange), c.bits);
    EXPECT_EQ(lastDacWord().channel, 0u);
    EXPECT_EQ(lastDacWord().code, c.code);
  }
  // 30 mA: the line beyond 20 mA leaves the DAC's 16 bits, the code is
  // limited and the update says so.
  set(0, {{"Excitation", "30 mA"}});
  EXPECT_EQ(update(), WARNING_AI_EXCITATION_ADJUSTED);
  EXPECT_EQ(lastDacWord().code, 65535u);
  // 35 mA is beyond the top of the high range (30 mA): refused, and the
  // DAC keeps its code.
  set(0, {{"Excitation", "35 mA"}});
  EXPECT_EQ(update(), ERROR_AI_EXCITATION_NOT_VALID);
  EXPECT_EQ(lastDacWord().code, 65535u);
}

// An excitation that is no current leaves the source off and its DAC alone.
TEST_F(Dacc5212, AnExcitationInVoltsTurnsTheSourceOff) {
  if (inEditedCopy({{kEntry, "Unit=\"mA\" Default=\"1\" ProgMin=\"0\" ProgMax=\"30\"",
                     "Unit=\"V\" Default=\"1\" ProgMin=\"0\" ProgMax=\"30\""}}))
    return;
  ASSERT_NO_FATAL_FAILURE(open(loggerSection("LogFuncCalls")));
  set(0, {{"Used", "True"}, {"Mode", "IEPE"}, {"range", "1 V"}, {"hpfilter_val", "0.1"}, {"Excitation", "5 V"}});
  ASSERT_EQ(update(), 0);
  EXPECT_EQ(channelWord(0) & (kSourceOff | kLowRange), kSourceOff);
  stop();
  EXPECT_EQ(dacLoads(lastCommandLog(developerLog(), "CMD_UPDATE_PARAM_ALL"), "SPI_SetDAC8568", 0),
            std::vector<uint32_t>{});
}

// With the low range up to 5 mA a pair of points never spans 5 mA: 6 mA
// lies on the line of 20 and 10 mA, 4.5 mA on that of 4 and 2 mA.
TEST_F(Dacc5212, NoPairOfPointsSpansTheTopOfTheLowRange) {
  if (inEditedCopy({{kDefaults, "<ID1>4</ID1>", "<ID1>5</ID1>"}})) return;
  ASSERT_NO_FATAL_FAILURE(open());
  set(0, {{"Used", "True"}, {"Mode", "IEPE"}, {"range", "1 V"}, {"hpfilter_val", "0.1"}});
  for (const auto& [excitation, code] : {std::pair{"6 mA", 14572u}, std::pair{"4.5 mA", 10990u}}) {
    set(0, {{"Excitation", excitation}});
    ASSERT_EQ(update(), 0) << excitation;
    EXPECT_EQ(lastDacWord().code, code) << excitation;
  }
}

// A table whose only point under the request lies below the top of the
// low range leaves no pair on the request's side: refused, no DAC load.
TEST_F(Dacc5212, ATableWithoutAPairRefusesTheCurrent) {
  // Points 10 and 4 mA, the low range up to 5 mA.
  if (inEditedCopy({{kDefaults, "<ID0>30</ID0>\n            <ID1>4</ID1>", "<ID0>30</ID0>\n            <ID1>5</ID1>"},
                    {kDefaults,
                     "<ID0>20</ID0>\n            <ID1>10</ID1>\n            <ID2>4</ID2>\n            <ID3>2</ID3>\n"
                     "            <ID4>1</ID4>",
                     "<ID0>10</ID0>\n            <ID1>4</ID1>"}}))
    return;
  ASSERT_NO_FATAL_FAILURE(open(loggerSection("LogFuncCalls")));
  set(0, {{"Used", "True"}, {"Mode", "IEPE"}, {"range", "1 V"}, {"hpfilter_val", "0.1"}, {"Excitation", "6 mA"}});
  EXPECT_EQ(update(), ERR_INTERNAL_ERROR);
  EXPECT_EQ(dacLoads(logAfterStop(), "SPI_SetDAC8568", 0), std::vector<uint32_t>{});
}

// The reference expander (7-bit 0x39): the level code ((n + 6) mod 8) of
// the highest BaseCal/IntRef level (10, 5, 1 V) not above the value, and
// the mode bits.
TEST_F(Dacc5212, TheReferenceTakesTheHighestLevelNotAboveItsValue) {
  ASSERT_NO_FATAL_FAILURE(open());
  const auto reference = [](const char* mode, const char* value) {
    EXPECT_EQ(setText("BoardId0/ARef0", "Mode", mode), 0) << mode;
    if (value) {
      EXPECT_EQ(setText("BoardId0/ARef0", "Value", value), 0) << value;
    }
    return api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 100000);
  };
  EXPECT_EQ(reference("RefPosOutEn", "6 V"), 0);
  EXPECT_EQ(referenceByte(), 0xCFu) << "5 V (ID1, code 7), mode bits 0xC8";
  EXPECT_EQ(reference("RefNegOutDis", "10 V"), 0);
  EXPECT_EQ(referenceByte(), 0xE6u) << "10 V (ID0, code 6)";
  EXPECT_EQ(reference("RefPosOutEn", "5000 mV"), 0);
  EXPECT_EQ(referenceByte(), 0xCFu) << "5 V is not above 5000 mV";
  EXPECT_EQ(setText("BoardId0/ARef0", "Value", "0.5 V"), ERROR_AREF_VALUE_NOT_VALID) << "no level low enough";
  EXPECT_EQ(getText("BoardId0/ARef0", "Value").text, "5000 mV");
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 100000), 0);
  EXPECT_EQ(referenceByte(), 0xCFu);
  EXPECT_EQ(reference("Disable", nullptr), 0);
  EXPECT_EQ(referenceByte(), 0x00u);
  EXPECT_EQ(api().SetParam_i32(0, 0x0433, 5), ERR_COMMAND_INVALID) << "no calibration PWM";
}

// "Disable" writes 0 without reading the levels; a mode without mode bits
// is refused after the level was found; a level whose index has no code is
// refused; neither writes.
TEST_F(Dacc5212, TheReferenceRefusesWhatItCannotSwitch) {
  if (inEditedCopy({{kDefaults, "<IntRef>\n          <ID0>10</ID0>", "<IntRef>\n          <ID9>10</ID9>"},
                    {"<ARef0 Default=\"Disable\">", "<Mode Mode=\"RefExtDiff\">",
                     "<Mode Mode=\"RefPos\"><Value Unit=\"V\" Default=\"0\"><ID0>5</ID0></Value></Mode>"
                     "<Mode Mode=\"RefExtDiff\">"}}))
    return;
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(setText("BoardId0/ARef0", "Mode", "RefPosOutEn"), 0);
  ASSERT_EQ(setText("BoardId0/ARef0", "Value", "5 V"), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 100000), 0);
  ASSERT_EQ(referenceByte(), 0xCFu);
  ASSERT_EQ(setText("BoardId0/ARef0", "Mode", "RefPos"), 0);
  ASSERT_EQ(setText("BoardId0/ARef0", "Value", "5 V"), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 100000), ERROR_INTCAL_REF_MODE_NOT_VALID);
  EXPECT_EQ(referenceByte(), 0xCFu);
  ASSERT_EQ(setText("BoardId0/ARef0", "Mode", "RefPosOutEn"), 0);
  ASSERT_EQ(setText("BoardId0/ARef0", "Value", "10 V"), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 100000), ERROR_INTCAL_REF_VAL_NOT_VALID) << "ID9";
  EXPECT_EQ(referenceByte(), 0xCFu);
}

TEST_F(Dacc5212, DisableNeedsNoReferenceLevels) {
  if (inEditedCopy(
          {{kDefaults,
            "<IntRef>\n          <ID0>10</ID0>\n          <ID1>5</ID1>\n          <ID2>1</ID2>\n        </IntRef>",
            ""}}))
    return;
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(setText("BoardId0/ARef0", "Mode", "RefPosOutEn"), 0);
  EXPECT_EQ(setText("BoardId0/ARef0", "Value", "5 V"), ERROR_AREF_VALUE_NOT_VALID) << "no levels";
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 100000), ERR_INTERNAL_ERROR) << "the default has none";
  ASSERT_EQ(setText("BoardId0/ARef0", "Mode", "Disable"), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 100000), 0);
  EXPECT_EQ(referenceByte(), 0x00u);
}

// The board acquires; the first two channels carry the simulator's sines of
// R / 100 and R / 40 Hz, every channel its generator's signal.
TEST_F(Dacc5212, EveryChannelCarriesItsGeneratorsSignal) {
  ASSERT_NO_FATAL_FAILURE(open());
  expectEveryChannelCarriesItsGeneratorsSignal();
}

}  // namespace
}  // namespace korva_host
