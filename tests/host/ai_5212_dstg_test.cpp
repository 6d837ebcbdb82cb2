// A simulated 5212 dSTG through the exports: its bring-up leaves every
// channel's PCA9535 an output; an update writes the switch word of the
// board's base version (the newer one releases bit 8 and then adds the
// low-pass bits in a post-update), loads the voltage and current
// excitation DACs (codes of reference/excitation_codes.txt) and writes each
// channel's nibble of its connector-panel expander once it changed; the
// analog reference leaves its mode bits out while AI0 measures the
// excitation current.
#include <string>
#include <utility>
#include <vector>

#include "boards_5212_entries.h"

namespace korva_host {
namespace {

constexpr uint32_t kSourceOn = 0x10;      // bit 4
constexpr uint32_t kLowPassHold = 0x100;  // bit 8
constexpr uint32_t kLowPass = 0xC000;

const std::string kEntry = "BoardName=\"5212-dSTG\"";
const std::string kDefaults = "BaseEEPROM Name=\"KORVA-5212-dSTG\"";
const std::string kPanelWrite = "i2c_generic::PCA9554::SetPCA9554( int nBoardNo = 0, int HWaddress = ";

class Dstg5212 : public Board5212Test {
 protected:
  void open(const std::string& baseVersion = "01000") {
    openBoard(simulated5212(kDstgModel, loggerSection("LogFuncCalls"), baseVersion));
  }
  // What the last full update wrote into the developer log.
  std::string updateLog() {
    stop();
    return lastCommandLog(developerLog(), "CMD_UPDATE_PARAM_ALL");
  }
  static std::size_t panelWrites(const std::string& log) {
    std::size_t n = 0;
    for (const std::string& line : linesOf(log))
      n += line.find("Entering " + kPanelWrite) != std::string::npos &&
           line.find("i2cclk = 0x08000000") != std::string::npos;
    return n;
  }
  template <class T>
  static T last(const std::vector<T>& values) {
    EXPECT_FALSE(values.empty());
    return values.empty() ? T{} : values.back();
  }
};

TEST_F(Dstg5212, TheBoardOpensWithEveryExpanderAnOutput) {
  ASSERT_NO_FATAL_FAILURE(open());
  int32_t state = 0;
  EXPECT_EQ(api().GetParam_i32(0, CMD_OPEN_BOARD, &state), 0);
  EXPECT_EQ(state, 1);
  for (int c = 0; c < 8; ++c) EXPECT_EQ(channelWord(c, "Configuration"), 0u) << "AI" << c;
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(expanderRegisters(0x70u + 2u * k, kPanelBus, "Configuration"), 0u) << "panel expander " << k;
}

// IEPE: both DACs at 0 and no excitation bit. An unused channel: 0 V, the
// current DAC at its idle code and the voltage DAC at the table's code of
// 0 V. 1 mA in the mode Resistance at +-10 V: the voltage DAC at the
// compliance of 12.05 V, the current DAC at the table's code of 1 mA.
TEST_F(Dstg5212, TheExcitationDacsFollowModeAndUse) {
  ASSERT_NO_FATAL_FAILURE(open());
  set(0, {{"Used", "True"}, {"Mode", "IEPE"}});
  set(1, {{"Used", "True"}, {"Mode", "Resistance"}, {"range", "10000 Ohm"}});
  set(3, {{"Used", "False"}});
  ASSERT_EQ(update(), 0);
  EXPECT_EQ(channelWord(0) & kSourceOn, 0u);
  EXPECT_EQ(channelWord(1) & kSourceOn, kSourceOn);
  EXPECT_EQ(channelWord(3) & kSourceOn, kSourceOn);
  const std::string log = updateLog();
  EXPECT_EQ(last(dacLoads(log, "SPI_SetDAC8568_STG_V", 0)), 0u);
  EXPECT_EQ(last(dacLoads(log, "SPI_SetDAC8568_STG_I", 0)), 0u);
  EXPECT_EQ(last(dacLoads(log, "SPI_SetDAC8568_STG_V", 1)), 52646u);
  EXPECT_EQ(last(dacLoads(log, "SPI_SetDAC8568_STG_I", 1)), 2613u);
  EXPECT_EQ(last(dacLoads(log, "SPI_SetDAC8568_STG_I", 3)), 20000u);
  EXPECT_EQ(last(dacLoads(log, "SPI_SetDAC8568_STG_V", 3)), 34u);
}

// A voltage excitation: the current DAC idle first, then the voltage DAC
// from the table (the DAC8568 word of the pass's last channel, AI7, at its
// 0 V).
TEST_F(Dstg5212, AVoltageExcitationLoadsTheVoltageTable) {
  ASSERT_NO_FATAL_FAILURE(open());
  set(1, {{"Used", "True"}, {"Mode", "Voltage"}, {"InputType", "SE"}, {"Excitation", "5 V"}});
  ASSERT_EQ(update(), 0);
  EXPECT_EQ(channelWord(1) & kSourceOn, kSourceOn);
  EXPECT_EQ(lastDacWord().channel, 7u);
  EXPECT_EQ(lastDacWord().code, 54u);
  const std::string log = updateLog();
  EXPECT_EQ(dacLoads(log, "SPI_SetDAC8568_STG_I", 1), std::vector<uint32_t>{20000});
  EXPECT_EQ(dacLoads(log, "SPI_SetDAC8568_STG_V", 1), std::vector<uint32_t>{21878});
}

// An excitation of another kind (ohm) sets no source bit and loads no DAC.
TEST_F(Dstg5212, AnExcitationOfAnotherKindIsRefused) {
  if (inEditedCopy({{kEntry, "<Excitation Unit=\"V\" Default=\"0\" ProgMin=\"0\" ProgMax=\"10\">",
                     "<Excitation Unit=\"Ohm\" Default=\"0\" ProgMin=\"0\" ProgMax=\"10\">"}}))
    return;
  ASSERT_NO_FATAL_FAILURE(open());
  set(2, {{"Used", "True"}, {"Mode", "Voltage"}, {"InputType", "SE"}, {"Excitation", "5 Ohm"}});
  EXPECT_EQ(update(), ERROR_AI_EXCITATION_NOT_VALID);
  EXPECT_EQ(channelWord(2) & kSourceOn, 0u);
  const std::string log = updateLog();
  EXPECT_EQ(dacLoads(log, "SPI_SetDAC8568_STG_V", 2), std::vector<uint32_t>{});
  EXPECT_EQ(dacLoads(log, "SPI_SetDAC8568_STG_I", 2), std::vector<uint32_t>{});
  EXPECT_NE(log.find("No UNIT Dec for STG Excitation found"), std::string::npos);
}

// A voltage table of one point gives no line: the excitation is refused and
// the voltage DAC keeps its code.
TEST_F(Dstg5212, AVoltageTableWithoutAPairIsRefused) {
  if (inEditedCopy(
          {{kDefaults, "<ID0>10</ID0>\n            <ID1>5</ID1>\n            <ID2>2.5</ID2>\n            <ID3>0</ID3>",
            "<ID0>10</ID0>"}}))
    return;
  ASSERT_NO_FATAL_FAILURE(open());
  set(1, {{"Used", "True"}, {"Mode", "Voltage"}, {"InputType", "SE"}, {"Excitation", "5 V"}});
  EXPECT_EQ(update(), ERR_INTERNAL_ERROR);
  const std::string log = updateLog();
  EXPECT_EQ(dacLoads(log, "SPI_SetDAC8568_STG_I", 1), std::vector<uint32_t>{20000});
  EXPECT_EQ(dacLoads(log, "SPI_SetDAC8568_STG_V", 1), std::vector<uint32_t>{});
}

// The newer base board (version above 10): the word goes out with bit 8
// and without the low-pass bits; the post-update releases bit 8, then adds
// them.
TEST_F(Dstg5212, ANewBaseBoardAddsTheLowPassAfterReleasingBit8) {
  ASSERT_NO_FATAL_FAILURE(open());
  set(4, {{"Used", "True"},
          {"Mode", "Voltage"},
          {"InputType", "SE"},
          {"range", "10 V"},
          {"lpfilter_val", "3000"},
          {"hpfilter_val", "100"}});
  ASSERT_EQ(update(), 0);
  const std::vector<uint32_t> writes = channelWordWrites(updateLog(), 4);
  // Range ID 7 0x9100, high-pass ID 4 0xE00, SE, the 0 V source on.
  const uint32_t word = 0x9100 | 0xE00 | kSourceOn;
  EXPECT_EQ(writes, (std::vector<uint32_t>{word, word & ~kLowPassHold, (word & ~kLowPassHold) | kLowPass}));
}

// The older base board: the low-pass bits in the one write, its high-pass
// table without node 4.
TEST_F(Dstg5212, AnOldBaseBoardWritesOnceAndKnowsFourHighPasses) {
  // The board's key and EEPROM default of base version 00010.
  if (inEditedCopy({{"<KEY BaseModel=\"02000004\"", "BaseVersion=\"01000\"", "BaseVersion=\"00010\""},
                    {kDefaults, "<BaseVersion>01100</BaseVersion>", "<BaseVersion>00010</BaseVersion>"}}))
    return;
  ASSERT_NO_FATAL_FAILURE(open("00010"));
  set(4, {{"Used", "True"},
          {"Mode", "Voltage"},
          {"InputType", "SE"},
          {"range", "10 V"},
          {"lpfilter_val", "3000"},
          {"hpfilter_val", "10"}});
  ASSERT_EQ(update(), 0);
  // Range ID 7 0x1200, high-pass ID 3 0xC00, SE, the source on.
  EXPECT_EQ(channelWord(4), 0x1200u | 0xC00 | kSourceOn | kLowPass);
  set(4, {{"hpfilter_val", "100"}});
  EXPECT_EQ(update(), ERROR_AI_HPFILTER_VAL_NOT_VALID);
  EXPECT_EQ(channelWord(4), 0x1200u | kSourceOn | kLowPass) << "no high-pass bits";
}

// The panel nibble of AI0 (low nibble of the expander at 7-bit 0x38): the
// internal shunt of ShuntRes/ID0 0x8, the bridge of BridgeRes/ID0 0; AI1's
// high nibble is its own. A nibble of 0 is written on the first update too;
// an unchanged nibble is not written again.
TEST_F(Dstg5212, TheConnectorPanelTakesEachChannelsNibbleOnce) {
  ASSERT_NO_FATAL_FAILURE(open());
  set(0, {{"Used", "True"},
          {"Mode", "Bridge"},
          {"InputType", "BRHALF"},
          {"shunttype", "Internal"},
          {"bridgeres", "350 Ohm"}});
  set(1, {{"Used", "True"}, {"Mode", "Voltage"}, {"InputType", "SE"}});
  set(2, {{"Used", "True"},
          {"Mode", "Bridge"},
          {"InputType", "BRHALF"},
          {"shunttype", "External"},
          {"bridgeres", "350 Ohm"}});
  ASSERT_EQ(update(), 0);
  // AI1 and AI3 without bridge: shunt 0xC, completion 0x3.
  EXPECT_EQ(panelByte(0), 0xF8u);
  EXPECT_EQ(panelByte(1), 0xF0u);
  set(0, {{"lpfilter_val", "3000"}});  // an update of AI0 with the same panel settings
  ASSERT_EQ(update(), 0);
  const std::string log = updateLog();
  EXPECT_FALSE(channelWordWrites(log, 0).empty()) << "AI0 was updated";
  EXPECT_EQ(panelWrites(log), 0u);
}

// A board named without panel ("...-oem") writes no panel expander.
TEST_F(Dstg5212, ABoardWithoutPanelLeavesThePanelAlone) {
  if (inEditedCopy({{"<DisplayName>KORVA-5212-dSTG</DisplayName>", "KORVA-5212-dSTG", "KORVA-5212-dSTG-oem"},
                    {"BaseEEPROM Name=", "KORVA-5212-dSTG", "KORVA-5212-dSTG-oem"}}))
    return;
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(getText("BoardId0", "boardname").text, "KORVA-5212-dSTG-oem");
  set(0, {{"Used", "True"}, {"Mode", "Bridge"}, {"InputType", "BRHALF"}});
  ASSERT_EQ(update(), 0);
  EXPECT_EQ(panelByte(0), 0xFFu);
  stop();
  EXPECT_EQ(panelWrites(developerLog()), 0u);
}

// While AI0 measures the excitation current the reference byte is the
// level code alone, whatever the mode.
TEST_F(Dstg5212, TheReferenceLeavesItsModeToTheExcitationCurrent) {
  if (inEditedCopy({{kEntry, "<Mode Mode=\"RefExtDiff\">",
                     "<Mode Mode=\"RefPos\"><Value Unit=\"V\" Default=\"0\"><ID0>5</ID0></Value></Mode>"
                     "<Mode Mode=\"RefExtDiff\">"}}))
    return;
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(setText("BoardId0/ARef0", "Mode", "RefPos"), 0);
  ASSERT_EQ(setText("BoardId0/ARef0", "Value", "5 V"), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 100000), ERROR_INTCAL_REF_MODE_NOT_VALID);
  set(0, {{"Used", "True"}, {"Mode", "Voltage"}, {"InputType", "EXCCUR"}});
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 100000), 0);
  EXPECT_EQ(referenceByte(), 0xE0u) << "the AI update routes the current";
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 100000), 0);
  EXPECT_EQ(referenceByte(), 0x07u) << "5 V: level code 7";
  EXPECT_EQ(api().SetParam_i32(0, 0x0433, 5), ERR_COMMAND_INVALID);
}

// The board acquires; the first two channels carry the simulator's sines of
// R / 100 and R / 40 Hz, every channel its generator's signal.
TEST_F(Dstg5212, EveryChannelCarriesItsGeneratorsSignal) {
  ASSERT_NO_FATAL_FAILURE(open());
  expectEveryChannelCarriesItsGeneratorsSignal();
}

}  // namespace
}  // namespace korva_host
