// The 41xx AI channel updater on a recording bus: the expander words it
// sends to each channel's TCA6424 and in which order, the post-update
// word, the channel without a bus, and the IIR registers it writes only
// when they change.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardProp.h"
#include "CalAccess.h"
#include "ChannelUpdateAI_41xx_xxx.h"
#include "IirFilterHwSetup.h"
#include "KorvaBackends.h"
#include "LowVoltageTrims.h"
#include "bring_up_fixture.h"
#include "paramupdateai.h"

namespace board_init_test {
namespace {

constexpr float kNotSupported = 2147482624.0f;  // 0x7FFFFC00
constexpr std::uint32_t kDiff = 4, kShort = 0, kCalSource = 1, kVoltage = 1;

// The TCA6424 at 8-bit address 0x44: output ports (0x84) or configuration
// (0x8C), port 0 first.
std::string expanderWrite(std::uint8_t command, std::uint32_t word) {
  return fmt::format("S 44 {:02X} {:02X} {:02X} {:02X} P", command, word & 0xFF, (word >> 8) & 0xFF,
                     (word >> 16) & 0xFF);
}
std::string outputs(std::uint32_t word) { return expanderWrite(0x84, word); }
std::string configuration(std::uint32_t word) { return expanderWrite(0x8C, word); }

// The hardware ranges the calibration access answers, by channel; a
// negative entry makes the lookup fail.
class FixedRangeAccess : public cal::CalAccessBase {
 public:
  explicit FixedRangeAccess(std::vector<int>& ids) : ids_(ids) {}
  int getHWRangeNode(int, int channel, int source, std::vector<float>, _sValNode& node) override {
    const int id = ids_.at(static_cast<std::size_t>(channel));
    if (id == kFails) return ERR_INTERNAL_ERROR;
    node = {id, source == cal::eHWRRANGEDEF ? 1.0f : 2.0f};
    return 0;
  }
  static constexpr int kFails = -100;

 private:
  std::vector<int>& ids_;
};

class ChannelUpdateAI41xxTest : public BringUpFixture {
 protected:
  void SetUp() override {
    BringUpFixture::SetUp();
    // The analog filter corners and a third high-pass entry the family has
    // no bit for.
    getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(korva_test::parseDocument(
        "<BoardProperties><Variable><LPFlt><ID0>10000</ID0><ID1>30000</ID1><ID2>100000</ID2><ID3>300000</ID3>"
        "<ID4>1000000</ID4></LPFlt><HPFlt><ID0>0</ID0><ID1>1</ID1><ID2>10</ID2></HPFlt></Variable>"
        "</BoardProperties>"));
    backendFactories().calAccess.setDefault([this](int) { return std::make_shared<FixedRangeAccess>(rangeIds); });
    getBoardMgr().partAt<BoardBackendAccess>(0)->getBackends()->createAll(0);

    BOARD_PROP& record = g_boardProps[0];
    record.FeatureInfo.Board.MaxChannelCountAI = 8;
    record.FeatureInfo.Declared.AI = 8;
    record.SampleRateInfo[0].SampleRate = 100000.0f;
    for (int ch = 0; ch < 8; ++ch) {
      BOARD_AI_CHANNEL_PROP& prop = record.AiChnProp[ch];
      prop.Used = 1;
      prop.Mode = kVoltage;
      prop.InputType = kDiff;
      prop.LPFilterVal = 30000.0f;
      prop.HPFilterVal = 0.0f;
      prop.IIRFilterVal = 5000.0f;
      prop.IIRFilterOrder = 2;
      prop.Excitation = kNotSupported;
      prop.ExcitationUnit = UNIT_NONE_MARKER;
    }
    bus->clear();
    boards[0]->clearRequests();
  }

  // The BAR1 writes of the IIR stages (0x200..0x2F0), in order.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> iirWrites() const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> writes;
    for (const korva_test::RecordedRequest& r : boards[0]->requests())
      if (r.code == KORVA_BAR_SET && r.input.u32(8) == 1 && r.input.u32(12) >= 0x200 && r.input.u32(12) <= 0x2F0)
        writes.emplace_back(r.input.u32(12), r.input.u32(16));
    return writes;
  }

  std::vector<int> rangeIds = std::vector<int>(32, 7);
  paramupdateai::ChannelUpdateAI_41xx_xxx updater{0};
};

TEST_F(ChannelUpdateAI41xxTest, AChannelWordIsWrittenThenWrittenAgainWithItsControlLineAfterTenMs) {
  korva_test::CapturedDevLog log(LogDeveloperDebug);
  ASSERT_EQ(updater.updateChannel(2), 0);
  // Range ID 7 0x42100 | low-pass node 30 kHz 0x400 | bits 20, 21 0x300000
  // = 0x342500; DIFF sets no input bit; all pins outputs.
  EXPECT_EQ(bus->log(), outputs(0x342500) + " " + configuration(0));
  EXPECT_EQ(busSelectWrites(), std::vector<std::uint32_t>(2, 0x40000)) << "channel 2's own bus";
  const BOARD_CHANNEL_UPDATE_ENTRY& entry = g_boardProps[0].UpdateState.AiChannel[2];
  EXPECT_EQ(entry.FamilyState, 0x342500u);
  EXPECT_EQ(entry.PostUpdateNeeded, 1);
  EXPECT_EQ(entry.PostUpdateWaitMs, 10);
  EXPECT_NE(log.all().find("Unknwon InputType"), std::string::npos);
  const BOARD_AI_CHANNEL_PROP& prop = g_boardProps[0].AiChnProp[2];
  EXPECT_EQ(prop.RangeDefNode.Index, 7);
  EXPECT_EQ(prop.BaseCalRangeNode.Value, 2.0f) << "the calibrated range's node";

  bus->clear();
  ASSERT_EQ(updater.postUpdateChannel(2), 0);
  // Range group bits 18, 19 (0x40000) cleared, control line 16 set:
  // 0x342500 - 0x40000 + 0x10000 = 0x312500.
  EXPECT_EQ(bus->log(), outputs(0x312500));
  EXPECT_EQ(entry.FamilyState, 0x312500u);
  EXPECT_TRUE(clock.sleeps.empty()) << "the engine waits between the two";
}

TEST_F(ChannelUpdateAI41xxTest, AnAiPassWritesEachWordTwiceAndEndsWithChannelZero) {
  // The family's registration unit entered the name while the test loaded.
  getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(korva_test::parseDocument(
      "<BoardProperties><Variable><LPFlt><ID0>30000</ID0></LPFlt><HPFlt><ID0>0</ID0></HPFlt></Variable>"
      "<BoardSetup><BaseBoard><Updater><AiUpdateType>AiUpdate_41xx_xxx</AiUpdateType></Updater></BaseBoard>"
      "</BoardSetup></BoardProperties>"));
  getBoardMgr().partAt<BoardBackendAccess>(0)->getBackends()->createAll(0);
  ASSERT_NE(dynamic_cast<paramupdateai::ChannelUpdateAI_41xx_xxx*>(
                getBoardMgr().partAt<BoardBackendAccess>(0)->getBackends()->getChannelUpdateAI().get()),
            nullptr);
  g_boardProps[0].UpdateState.AiChannel[2].UpdateNeeded = 1;
  bus->clear();
  ASSERT_EQ(paramupdateai::ParamUpdateChannelAI(0, paramupdateai::kAllAiChannels), 0);
  // Channel 2: its word, the engine's 10 ms, the post-update word, 10 ms.
  // Then channel 0 (the same settings): the word before its board-wide
  // lines, 10 ms, with bit 23 (no shorted input) 0xB42500, 10 ms, and the
  // post-update word.
  EXPECT_EQ(bus->log(), outputs(0x342500) + " " + configuration(0) + " " + outputs(0x312500) + " " + outputs(0x342500) +
                            " " + outputs(0xB42500) + " " + configuration(0) + " " + outputs(0x312500));
  EXPECT_EQ(clock.sleeps, (std::vector<std::uint32_t>{10, 10, 10, 10}));
  EXPECT_EQ(g_boardProps[0].UpdateState.AiChannel[2].PostUpdateNeeded, 0) << "the engine's";
  EXPECT_EQ(g_boardProps[0].UpdateState.AiChannel[0].PostUpdateNeeded, 1) << "the next pass post-updates it again";
}

TEST_F(ChannelUpdateAI41xxTest, ChannelZeroIsWrittenBeforeAndAfterItsBoardWideLines) {
  const struct Case {
    const char* name;
    std::uint32_t input0, input3;
    std::uint32_t first, last, post;
  } cases[] = {
      // Range ID 0 0x84000 | low-pass off 0x8000 | 0x300000, then Short
      // bit 0: 0x38C001; board-wide bit 22 for a Short: 0x78C001; the post
      // word drops bits 0, 19, 22 and raises 16: 0x30C000 + 0x10000.
      {"Short on channel 0", kShort, kDiff, 0x38C001, 0x78C001, 0x31C000},
      // No Short or CalSource anywhere: bit 23.
      {"no shorted input", kDiff, kDiff, 0x38C000, 0xB8C000, 0x31C000},
      // A CalSource on channel 3: bit 22 first, bits 22 and 23 after the
      // post-update (0x31C000 + 0xC00000).
      {"CalSource on channel 3", kDiff, kCalSource, 0x38C000, 0x78C000, 0xF1C000},
  };
  rangeIds[0] = 0;
  g_boardProps[0].AiChnProp[0].LPFilterVal = kNotSupported;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_boardProps[0].AiChnProp[0].InputType = c.input0;
    g_boardProps[0].AiChnProp[3].InputType = c.input3;
    bus->clear();
    clock.sleeps.clear();
    EXPECT_EQ(updater.updateChannel(0), 0);
    EXPECT_EQ(bus->log(), outputs(c.first) + " " + outputs(c.last) + " " + configuration(0));
    EXPECT_EQ(clock.sleeps, std::vector<std::uint32_t>{10}) << "between the two writes";
    bus->clear();
    EXPECT_EQ(updater.postUpdateChannel(0), 0);
    EXPECT_EQ(bus->log(), outputs(c.post));
  }
}

TEST_F(ChannelUpdateAI41xxTest, TheExcitationCurrentSetsBitsTwoAndThree) {
  constexpr std::uint32_t mA = 0x21003, uA = 0x21006, A = 0x20000, V = 0x10000;
  const struct Case {
    const char* name;
    std::uint32_t input;
    float value;
    std::uint32_t unit;
    std::uint32_t lowNibble;
    const char* message;
  } cases[] = {
      {"8 mA, single-ended", 3, 8.0f, mA, 0x6, nullptr},  // SE 0x2 | 8 mA 0x4
      {"4 mA", kDiff, 4.0f, mA, 0x8, nullptr},
      {"12 mA", kDiff, 12.0f, mA, 0xC, nullptr},
      // Other powers of ten, and a current a float conversion leaves a
      // little off (11999.99 uA = 11.99999 mA, 0.01 uA from 12 mA): the
      // supported currents are matched within 0.1 uA, not exactly.
      {"4000 uA", kDiff, 4000.0f, uA, 0x8, nullptr},
      {"12000 uA", kDiff, 12000.0f, uA, 0xC, nullptr},
      {"0.012 A", kDiff, 0.012f, A, 0xC, nullptr},
      {"11999.99 uA", kDiff, 11999.99f, uA, 0xC, nullptr},
      {"12.01 mA", kDiff, 12.01f, mA, 0x0, "Unsupported Exitation:  float fExcitationCur = 12.010000,"},
      {"6 mA", kDiff, 6.0f, mA, 0x0, "Unsupported Exitation:  float fExcitationCur = 6.000000,"},
      {"volts", kDiff, 5.0f, V, 0x0, "Excitation Unit not convert able to mA?"},
      {"shorted input", kShort, 8.0f, mA, 0x1, nullptr},
      {"not supported", kDiff, kNotSupported, UNIT_NONE_MARKER, 0x0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BOARD_AI_CHANNEL_PROP& prop = g_boardProps[0].AiChnProp[2];
    prop.InputType = c.input;
    prop.Excitation = c.value;
    prop.ExcitationUnit = c.unit;
    korva_test::CapturedDevLog log(LogDeveloperDebug);
    EXPECT_EQ(updater.updateChannel(2), 0);
    EXPECT_EQ(g_boardProps[0].UpdateState.AiChannel[2].FamilyState & 0xF, c.lowNibble);
    if (c.message) {
      EXPECT_NE(log.all().find(c.message), std::string::npos) << log.all();
    }
  }
}

TEST_F(ChannelUpdateAI41xxTest, ARangeOutsideTheTableWritesTheBitsOfIdZero) {
  const struct Case {
    const char* name;
    int id;
  } cases[] = {{"ID 14", 14}, {"no range (-1)", -1}, {"the lookup failed", FixedRangeAccess::kFails}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rangeIds[2] = c.id;
    bus->clear();
    EXPECT_EQ(updater.updateChannel(2), ERROR_AI_RANGE_NOT_VALID);
    // 0x342500 with range ID 7's 0x42100 replaced by ID 0's 0x84000.
    EXPECT_EQ(bus->log(), outputs(0x384400) + " " + configuration(0));
  }
  const BOARD_AI_CHANNEL_PROP& prop = g_boardProps[0].AiChnProp[2];
  EXPECT_EQ(prop.RangeDefNode.Index, -1) << "a failed lookup stores no range";
  EXPECT_TRUE(std::isnan(prop.BaseCalRangeNode.Value));
}

TEST_F(ChannelUpdateAI41xxTest, AChannelWithoutItsOwnBusIsRefusedAndNothingIsStored) {
  g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 9;
  g_boardProps[0].FeatureInfo.Declared.AI = 9;
  g_boardProps[0].AiChnProp[8] = g_boardProps[0].AiChnProp[2];
  for (int channel : {8, 31, 32, -1}) EXPECT_EQ(updater.updateChannel(channel), ERR_INVALID_CHANNEL_NO) << channel;
  EXPECT_EQ(g_boardProps[0].UpdateState.AiChannel[8].FamilyState, 0u);
  EXPECT_EQ(g_boardProps[0].UpdateState.AiChannel[8].PostUpdateNeeded, 0);
  // The post-update keeps its word, but has no bus to send it on either.
  for (int channel : {8, 31, 32, -1}) EXPECT_EQ(updater.postUpdateChannel(channel), ERR_INVALID_CHANNEL_NO) << channel;
  EXPECT_EQ(bus->log(), "");
}

TEST_F(ChannelUpdateAI41xxTest, AnUnchangedFilterIsWrittenOnceAndAgainAfterAReset) {
  ASSERT_EQ(updater.updateDigitalFilters(2), 0);
  const auto first = iirWrites();
  ASSERT_FALSE(first.empty());
  // The stage is selected (1 << 2) before its registers and released after.
  EXPECT_EQ(first.front(), std::make_pair(0x2F0u, 0x4u));
  EXPECT_EQ(first.back(), std::make_pair(0x2F0u, 0x0u));

  boards[0]->clearRequests();
  ASSERT_EQ(updater.updateDigitalFilters(2), 0);
  ASSERT_EQ(updater.updateChannel(2), 0);
  EXPECT_TRUE(iirWrites().empty()) << "the same registers again";

  ASSERT_EQ(updater.resetUpdater(), 0);
  ASSERT_EQ(updater.updateDigitalFilters(2), 0);
  EXPECT_EQ(iirWrites(), first);
  // Channel 3's stage has a cache of its own.
  boards[0]->clearRequests();
  ASSERT_EQ(updater.updateDigitalFilters(3), 0);
  EXPECT_EQ(iirWrites().size(), first.size());
  // No stage beyond the board's channels.
  EXPECT_EQ(updater.updateDigitalFilters(8), ERR_INVALID_CHANNEL_NO);
}

TEST_F(ChannelUpdateAI41xxTest, ACutOffAtThreeTenthsOfTheRateOrAboveBypassesTheStage) {
  // The bypass as the filter writer makes it, on its own cache.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> bypass;
  korva_iir::IIRRegisterSet cache;
  ASSERT_EQ(korva_iir::UpdateIIRFilter_Bypass(0, 2, false, {0x2F0, {0x200, 0x210, 0x220, 0x230}, 0x240}, &cache,
                                              [&](int, int, std::uint32_t offset, std::uint32_t value) {
                                                bypass.emplace_back(offset, value);
                                                return 1;
                                              }),
            0);
  // 0.3 x 100 kHz = 30 kHz.
  const struct Case {
    float cutOff;
    bool bypassed;
  } cases[] = {{31000.0f, true}, {29000.0f, false}, {5000.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cutOff);
    g_boardProps[0].AiChnProp[2].IIRFilterVal = c.cutOff;
    ASSERT_EQ(updater.resetUpdater(), 0);
    boards[0]->clearRequests();
    ASSERT_EQ(updater.updateDigitalFilters(2), 0);
    EXPECT_EQ(iirWrites() == bypass, c.bypassed);
  }
}

TEST_F(ChannelUpdateAI41xxTest, TheSpecialCorrectionsAreNeutral) {
  BOARD_AI_CHANNEL_PROP& prop = g_boardProps[0].AiChnProp[5];
  prop.SpecialGain = 3.0f;
  prop.SpecialOffset = 2.0f;
  EXPECT_EQ(updater.updateSpecialGain(5), 0);
  EXPECT_EQ(updater.updateSpecialOffset(5), 0);
  EXPECT_EQ(prop.SpecialGain, 1.0f);
  EXPECT_EQ(prop.SpecialOffset, 0.0f);
  EXPECT_EQ(updater.updateSpecialGain(32), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(paramupdateai::ChannelUpdateAI_41xx_xxx(129).updateSpecialOffset(0), ERR_BOARD_NOT_FOUND);
}

TEST_F(ChannelUpdateAI41xxTest, TheHighPassTestFollowsTheChannelsHighPassValue) {
  const struct Case {
    float value;
    bool active;
  } cases[] = {{0.0f, false},
               {kNotSupported, false},
               {2147480064.0f, false},  // 0x7FFFF200
               {1.0f, true},
               {std::numeric_limits<float>::quiet_NaN(), true}};
  for (const Case& c : cases) {
    g_boardProps[0].AiChnProp[1].HPFilterVal = c.value;
    EXPECT_EQ(updater.isHighPassActive(1), c.active) << c.value;
  }
}

}  // namespace
}  // namespace board_init_test
