// The 67xx AO family on a recording bus and the board driver model: the
// bring-up of the channel modules in its order, the two chip operations,
// and the output-path steps whose faults only a test host can provoke.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AoModules67xx.h"
#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "ChannelUpdateAI_67xx_AO.h"
#include "InitKorva67xxAo.h"
#include "KorvaConfig.h"
#include "UpdateStreamDataEn67xxAo.h"
#include "ValueUnit.h"
#include "bring_up_fixture.h"

namespace board_init_test {
namespace {

using paramupdateai::ChannelUpdateAI_67xx_AO;

class Ao67xxModules : public TransportBringUpFixture {
 protected:
  void SetUp() override {
    TransportBringUpFixture::SetUp();
    g_boardProps[0].FeatureInfo.Declared.AI = 4;
    g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 4;
    ASSERT_NO_FATAL_FAILURE(describeUpdaters("<AiUpdateType>AiUpdate_67xx_AO</AiUpdateType>"));
  }
  // The events of one run of `step`, from a fresh record.
  template <class Step>
  std::vector<std::string> eventsOf(Step step) {
    flush();
    events.clear();
    step();
    flush();
    return events;
  }
  static ao_67xx::MuxSelection selectionOf(int channel) {
    ao_67xx::MuxSelection selection;
    EXPECT_TRUE(ao_67xx::aoChannelMuxSelection(false, channel, selection));
    return selection;
  }
};

// The multiplexer (7-bit 0x70) connecting port `channel` alone, and
// releasing every port.
std::string select(int channel) { return "writeByte(112,0x40000,0x0" + std::to_string(1 << channel) + ")"; }
const std::string kDeselect = "writeByte(112,0x40000,0x00)";
const std::string kBurst = "S 20 00 0C 22 00 FF FF 02 00 02 00 00 0D 0C 00 P";
const std::string kRelease = "S 20 00 0D P";
const std::string kExpanderRead = "S 40 01 S 41 r";

// Per channel: path, all pins outputs, then the module's own set-up with
// the path selected again: expander 0x03, 0x06, bit 0 set, 20 ms, bit 0
// cleared (each a read of the port and its write), the codec's register
// file in one burst, register 0 released alone, the path released.
TEST_F(Ao67xxModules, EveryChannelsModuleIsBroughtUpInOrder) {
  recordPauses = true;
  KorvaConfig::getInstance().setValue("sleeps/skip", "false");
  // The expander's port as each read finds it: what the write before left.
  for (int c = 0; c < 4; ++c) bus->reads.insert(bus->reads.end(), {0x00, 0x03, 0x06, 0x07});
  const std::vector<std::string> seen = eventsOf([] { EXPECT_EQ(initKorva_67xx_AO(0), 0); });
  std::vector<std::string> expected{"75 ms"};
  for (int c = 0; c < 4; ++c) {
    expected.push_back(select(c));
    expected.push_back("writeCommandByte(32,0x40000,0x03,0x00)");
    expected.push_back(select(c));
    for (int port : {0x03, 0x06, 0x07}) {
      expected.push_back(kExpanderRead + "__ P");
      char text[64];
      std::snprintf(text, sizeof text, "writeCommandByte(32,0x40000,0x01,0x%02X)", port);
      expected.push_back(text);
    }
    // The recorder lists the bus bytes before the pause that preceded
    // them, up to the next transport call.
    expected.push_back(kExpanderRead + "__ P");
    expected.push_back("20 ms");
    expected.push_back("writeCommandByte(32,0x40000,0x01,0x06)");
    expected.push_back(kBurst + " " + kRelease);
    expected.push_back(kDeselect);
  }
  // The read bytes are the script's; only the shape of a read is checked.
  std::vector<std::string> shaped = seen;
  for (std::string& e : shaped)
    if (e.rfind(kExpanderRead, 0) == 0 && e.size() == kExpanderRead.size() + 4)
      e.replace(kExpanderRead.size(), 2, "__");
  EXPECT_EQ(shaped, expected);
  EXPECT_EQ(bar1Writes(0x140), std::vector<std::uint32_t>{0x100000});
}

TEST_F(Ao67xxModules, ABoardWithoutChannelsWritesOnlyTheControlRegister) {
  g_boardProps[0].FeatureInfo.Declared.AI = 0;
  recordPauses = true;
  EXPECT_EQ(eventsOf([] { EXPECT_EQ(initKorva_67xx_AO(0), 0); }), std::vector<std::string>{"75 ms"});
  EXPECT_EQ(bar1Writes(0x140), std::vector<std::uint32_t>{0x100000});
  EXPECT_TRUE(bar1Writes(0x310).empty());
}

// A refused path skips that channel only; its code is the result.
TEST_F(Ao67xxModules, AFailedPathSkipsItsChannelOnly) {
  const std::vector<std::string> normal = eventsOf([] { initKorva_67xx_AO(0); });
  std::size_t index = 0;
  while (index < normal.size() && normal[index] != select(1)) ++index;
  ASSERT_LT(index, normal.size());
  // Results go by transport call; the bus bytes in between are no calls.
  int calls = 0;
  for (std::size_t i = 0; i < index; ++i) calls += normal[i].find('(') != std::string::npos ? 1 : 0;
  transport->results.assign(static_cast<std::size_t>(calls), 0);
  transport->results.push_back(ERR_SET_VALUE);
  const std::vector<std::string> seen = eventsOf([] { EXPECT_EQ(initKorva_67xx_AO(0), ERR_SET_VALUE); });
  int bursts = 0;
  for (const std::string& e : seen) bursts += e.find(kBurst) != std::string::npos ? 1 : 0;
  EXPECT_EQ(bursts, 3) << "channels 0, 2 and 3";
  ASSERT_GT(seen.size(), index + 1);
  EXPECT_EQ(seen[index + 1], select(2)) << "no direction, no set-up on channel 1";
}

// A list of all 13 registers goes out in one burst; a list with register 0
// alone is one single-register write; a list beyond register 0x0C writes
// nothing.
TEST_F(Ao67xxModules, TheCodecListDecidesBurstOrSingleWrites) {
  const param_update::ChannelUpdater_67xx_AO modules(0);
  const ao_67xx::MuxSelection selection = selectionOf(2);
  const i2c_generic::PCA9546ChannelGuard guard(0, 0, selection.address, selection.busWord);
  const struct {
    std::size_t size;
    bool allFlagged;
    int result;
    std::vector<std::string> bus;
  } cases[] = {
      {13, true, 0, {"S 20 00 01 01 01 01 01 01 01 01 01 01 01 01 01 P"}},
      {13, false, 0, {"S 20 00 01 P"}},
      {14, true, ERR_INTERNAL_ERROR, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::vector<std::string> seen = eventsOf([&] {
      EXPECT_EQ(modules.updateAK4452(selection, guard,
                                     [&c](ao_67xx::AK4452RegList& list) {
                                       list.assign(c.size, {0x01, c.allFlagged});
                                       if (!c.allFlagged) list[0].changed = true;
                                       return 0;
                                     }),
                c.result);
    });
    EXPECT_EQ(seen, c.bus);
  }
}

// A port that cannot be read is neither modified nor written; a modifier's
// error still has its port written.
TEST_F(Ao67xxModules, TheExpanderIsRewrittenOnlyFromARead) {
  const param_update::ChannelUpdater_67xx_AO modules(0);
  const ao_67xx::MuxSelection selection = selectionOf(0);
  const i2c_generic::PCA9546ChannelGuard guard(0, 0, selection.address, selection.busWord);
  bool called = false;
  bus->refuse = [](const i2c_test::BusByte& b) { return b.start && b.byte == 0x41; };
  EXPECT_GT(modules.updateTCA6408(selection, guard,
                                  [&called](int&) {
                                    called = true;
                                    return 0;
                                  }),
            0);
  EXPECT_FALSE(called);
  bus->refuse = nullptr;
  EXPECT_EQ(transport->count("writeCommandByte"), 0);
  EXPECT_EQ(modules.updateTCA6408(selection, guard,
                                  [](int& port) {
                                    port = 0x5A;
                                    return static_cast<int>(WARNING_AO_COEFFICIENT_TOO_HIGH);
                                  }),
            WARNING_AO_COEFFICIENT_TOO_HIGH);
  EXPECT_EQ(transport->calls.back(), "writeCommandByte(32,0x40000,0x01,0x5A)");
}

TEST_F(Ao67xxModules, AChannelBeyondTheOutputPathsIsRefused) {
  ao_67xx::MuxSelection selection{0x11, 7, 3};
  EXPECT_FALSE(ao_67xx::aoChannelMuxSelection(true, 8, selection));
  EXPECT_EQ(selection.address, 0x11);
  EXPECT_EQ(selection.muxChannel, 3);
  ChannelUpdateAI_67xx_AO updater(0);
  EXPECT_EQ(updater.updateChannel(8), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(updater.updateChannel(-1), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_TRUE(transport->calls.empty());
}

// Only the low 24 bits of a constant reach its slot.
TEST_F(Ao67xxModules, AConstantKeepsItsLow24Bits) {
  g_boardProps[0].AiChnProp[0].Used = 1;
  g_boardProps[0].AoConstantValues["Const0"] = 0x1234567;
  ChannelUpdateAI_67xx_AO updater(0);
  EXPECT_EQ(updater.updateConstValues(), 0);
  EXPECT_EQ(bar1Writes(0x520), std::vector<std::uint32_t>{0x234567});
}

// The generator is held while a "FunctionGenerator" channel is rewritten,
// also when a step fails.
TEST_F(Ao67xxModules, TheGeneratorIsHeldAroundItsChannel) {
  BOARD_AI_CHANNEL_PROP& record = g_boardProps[0].AiChnProp[3];
  record.Used = 1;
  record.Mode = paramupdateai::ao_codes::kFunctionGenerator;
  record.OutputValueType = 7;  // none: the averaging step fails
  ChannelUpdateAI_67xx_AO updater(0);
  EXPECT_GT(updater.updateChannel(3), 0);
  EXPECT_EQ(bar1Writes(0xAE8), (std::vector<std::uint32_t>{0xFF, 0}));
  EXPECT_EQ(bar1Writes(0x50C), std::vector<std::uint32_t>{0x00080000});
  record.Mode = paramupdateai::ao_codes::kStreamOutput;
  updater.updateChannel(3);
  EXPECT_EQ(bar1Writes(0xAE8).size(), 2u);
}

// A window below one output sample has nothing to average over, and a gain
// that cannot be brought into range leaves the range adjustment as it was.
TEST_F(Ao67xxModules, WindowsAndGainsThatCannotBeWrittenLeaveTheRegisters) {
  ChannelUpdateAI_67xx_AO updater(0);
  BOARD_AI_CHANNEL_PROP record;
  record.OutputValueType = 1;
  record.OutputValueWindowType = 0;
  record.OutputValueWindow = VALUEUNIT{1.0e-8f, 0x70000};
  float gain = 1.0f;
  EXPECT_EQ(updater.updateRmsAvg(1, record, gain), ERR_INTERNAL_ERROR);
  EXPECT_EQ(gain, 1.0f);
  EXPECT_TRUE(bar1Writes(0x544).empty());
  record.FullScaleGain = 1.0e30f;
  EXPECT_GT(updater.updateRangeAdj(1, record, 1.0f), 0);
  EXPECT_TRUE(bar1Writes(0x18C).empty());
  EXPECT_TRUE(bar1Writes(0x188).empty());
}

// A board reset empties the IIR cache of every instance of the board: an
// unchanged stage is written once, and again after the reset, whichever
// instance writes it.
TEST_F(Ao67xxModules, ABoardResetEmptiesEveryInstancesIirCache) {
  ChannelUpdateAI_67xx_AO channels(0);
  ChannelUpdateAI_67xx_AO patterns(0);
  ASSERT_EQ(patterns.updateDigitalFilters(0), 0);
  const std::size_t once = bar1Writes(0x2F0).size();
  ASSERT_GT(once, 0u);
  ASSERT_EQ(patterns.updateDigitalFilters(0), 0);
  EXPECT_EQ(bar1Writes(0x2F0).size(), once) << "cached";
  EXPECT_EQ(channels.resetUpdater(), 0);
  ASSERT_EQ(patterns.updateDigitalFilters(0), 0);
  EXPECT_EQ(bar1Writes(0x2F0).size(), 2 * once);
}

// A resolution without a stream code stops every stream; a streaming
// channel that is not used contributes nothing.
TEST_F(Ao67xxModules, TheStreamEnableFollowsResolutionAndUse) {
  for (int c : {1, 2}) g_boardProps[0].AiChnProp[c].Mode = paramupdateai::ao_codes::kStreamOutput;
  g_boardProps[0].AiChnProp[1].Used = 1;
  paramupdateai::UpdateStreamDataEn_67xx_AO_Reg enable(0);
  const struct {
    std::uint32_t resolution;
    std::uint32_t word;
  } cases[] = {{32, 0x0C}, {24, 0x04}, {20, 0}, {16, 0x08}};
  for (const auto& c : cases) {
    g_boardProps[0].SampleRateInfo[1].Resolution = c.resolution;
    EXPECT_EQ(enable.updateStreamDataEn(), 0);
    EXPECT_EQ(bar1Writes(0x90).back(), c.word) << c.resolution;
  }
}

// A pattern memory that reads as no size gives the accumulator no scale:
// both phase words 0 and 100010, where log2(0) would have reached them.
// The sine table keeps its own size.
TEST_F(Ao67xxModules, APatternWithoutMemorySizeGetsNoPhaseWords) {
  ChannelUpdateAI_67xx_AO updater(0);
  BOARD_AI_CHANNEL_PROP record;
  record.Mode = paramupdateai::ao_codes::kFunctionGenerator;
  record.Frequency = VALUEUNIT{1000.0f, makeUnitCode(UNITKIND_FREQUENCY, 0)};
  record.Phase = VALUEUNIT{90.0f, makeUnitCode(UNITKIND_ANGLE, 0)};
  const struct {
    std::uint32_t waveform;
    int result;
    std::uint32_t incrementHigh, phaseHigh;
  } cases[] = {{3, ERR_INTERNAL_ERROR, 0, 0}, {6, ERR_INTERNAL_ERROR, 0, 0}, {0, 0, 0xD1B, 0x400000}};
  for (const auto& c : cases) {
    record.Waveform = c.waveform;
    EXPECT_EQ(updater.updatePhaseIncrement(1, record), c.result) << c.waveform;
    EXPECT_EQ(updater.updatePhaseOffset(1, record), c.result) << c.waveform;
    ASSERT_FALSE(bar1Writes(0x884).empty());
    EXPECT_EQ(bar1Writes(0x804).back(), c.waveform == 0 ? 0x71758Eu : 0u) << c.waveform;
    EXPECT_EQ(bar1Writes(0x884).back(), c.incrementHigh) << c.waveform;
    EXPECT_EQ(bar1Writes(0x844).back(), 0u) << c.waveform;
    EXPECT_EQ(bar1Writes(0x8C4).back(), c.phaseHigh) << c.waveform;
  }
}

}  // namespace
}  // namespace board_init_test
