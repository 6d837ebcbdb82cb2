// The counter update pass and the counter thresholds on a simulated board
// of the assembled library: the registers are read back from the simulated
// BAR1, the threshold DACs and the high-pass expander from the simulator's
// AD5627R and PCA9554 models.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/rational.hpp>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "BoardRings.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "ParamUpdateChannelCnt.h"
#include "ParamUpdateCntItf.h"
#include "board_sim/KorvaBoardSim.h"
#include "korva_core/Seams.h"
#include "simulated_library.h"
#include "system_sim/SimulatorSingleton.h"

namespace {

using Rational = boost::rational<std::int64_t>;

// An AD5627R that keeps every transfer addressed to it: command byte, high
// and low data byte.
class RecordingAd5627r : public IfI2CDevice {
 public:
  explicit RecordingAd5627r(std::uint8_t address7) : chip_(false) { chip_.setAddress(address7); }
  // The 16-bit codes written to DAC channel 0 and 1, in order.
  std::vector<int> codes(int dacChannel) const {
    std::lock_guard lock(mutex_);
    std::vector<int> out;
    for (const auto& t : transfers_)
      if (t.size() == 3 && (t[0] & 0x07) == dacChannel) out.push_back(t[1] << 8 | t[2]);
    return out;
  }
  std::size_t transferCount() const {
    std::lock_guard lock(mutex_);
    return transfers_.size();
  }

  // The write transfers addressed to the DAC are recorded, then the DAC
  // model takes every byte.
  std::uint32_t writeByte(std::uint8_t data, bool start, bool stop) override {
    {
      std::lock_guard lock(mutex_);
      if (start) {
        recording_ = (data >> 1) == chip_.address() && (data & 1) == 0;
        if (recording_) transfers_.emplace_back();
      } else if (recording_) {
        transfers_.back().push_back(data);
      }
      if (stop) recording_ = false;
    }
    return chip_.writeByte(data, start, stop);
  }
  pugi::xml_node describe(pugi::xml_node parent) override { return chip_.describe(parent); }
  bool setAddress(std::uint8_t address) override { return chip_.setAddress(address); }
  std::uint8_t address() const override { return chip_.address(); }
  std::uint32_t readByte(std::uint8_t* out, bool start, bool stop) override { return chip_.readByte(out, start, stop); }
  bool drivesNextRead() const override { return chip_.drivesNextRead(); }

 private:
  korva_api_sim::ad5627r::Device chip_;
  mutable std::mutex mutex_;  // guards the recording below
  bool recording_ = false;
  std::vector<std::vector<int>> transfers_;
};

constexpr std::uint32_t kNotSupported = 0x7FFFFC00u;

class CounterUpdateTest : public korva_test::SimulatedLibraryFixture {
 protected:
  void SetUp() override {
    korva_test::SimulatedLibraryFixture::SetUp();
    setCntUpdateType("CntUpdate_STD");
  }
  // The board description names the counter family; the board's back ends
  // are rebuilt from it.
  static void setCntUpdateType(const char* name) {
    pugi::xml_node updater = getBoardMgr().part<BoardDocuments>(0)->getBaseBoardNode().child("Updater");
    ASSERT_TRUE(updater);
    pugi::xml_node key = updater.child("CntUpdateType");
    if (!key) key = updater.append_child("CntUpdateType");
    key.text().set(name);
    getBoardMgr().part<BoardBackendAccess>(0)->getBackends()->createAll(0);
  }
  void TearDown() override {
    registerCntThresholdUpdaters();
    korva_seams::getHWRangeNode.clear();
    korva_test::SimulatedLibraryFixture::TearDown();
  }
  static BoardIdentity& identity() { return *getBoardMgr().part<BoardIdentity>(0); }
  static BOARD_PROP& record() { return *identity().getRawBoard(); }
  static std::uint32_t bar1(std::uint32_t offset) { return RtReadRegister(0, 1, static_cast<int>(offset)); }

  template <class Chip>
  static std::shared_ptr<Chip> addChip(std::uint32_t bus, std::shared_ptr<Chip> chip) {
    sim::systemSimulator().getBoardSim(0).i2c().addDevice((bus >> 16) & 0xFFF, chip);
    return chip;
  }
  // A text at a path below the base EEPROM document's element.
  static void putCal(const std::string& path, const std::string& item, const std::string& text) {
    const auto document = getBoardMgr().part<BoardFacetAccess>(0)->getBaseE2PromXML();
    ASSERT_TRUE(document) << "the simulated board holds a base EEPROM document";
    pugi::xml_node node = document->document_element();
    std::string rest = path;
    while (!rest.empty()) {
      const std::size_t slash = rest.find('/');
      const std::string name = rest.substr(0, slash);
      rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
      pugi::xml_node child = node.child(name.c_str());
      node = child ? child : node.append_child(name.c_str());
    }
    pugi::xml_node leaf = node.child(item.c_str());
    if (!leaf) leaf = node.append_child(item.c_str());
    leaf.text().set(text.c_str());
  }
};

TEST_F(CounterUpdateTest, TheStandardSelectorsOfEachSourceAndInversion) {
  const struct {
    std::uint32_t source, inverted;
    std::uint8_t selector;
  } cases[] = {
      {21, 1, 0xC1},                                           // "Input_B" inverted
      {20, 0, 0x80},                                           // "Input_A"
      {12, 0, 0x40},                                           // "AcqStart" whatever the inversion
      {12, 1, 0x40}, {kNotSupported, 0, 0x40}, {26, 1, 0xD3},  // "40MHz"
      {1, 0, 0x00},                                            // "Trig0" is no source of the standard inputs
      {21, 7, 0x00},                                           // an inversion the map does not hold
  };
  for (const auto& c : cases)
    EXPECT_EQ(selectCntInput(0, 3, c.source, c.inverted), c.selector) << c.source << "/" << c.inverted;
}

TEST_F(CounterUpdateTest, AllChannelsProgramsTheFirstSixteenAndKeepsTheirFlags) {
  BOARD_PROP& r = record();
  r.FeatureInfo.Board.MaxChannelCountCNT = 20;
  for (int i = 0; i < 20; ++i) {
    BOARD_CNT_CHANNEL_PROP& c = r.CntChnProp[i < 16 ? i : 15];
    c = BOARD_CNT_CHANNEL_PROP{};
    c.Used = i % 2 == 0;
    c.SourceA = 20;
    c.SourceB = 21;
    c.InvertedB = 1;
    c.SourceZ = 22;
    c.Mode = 3;  // "Period"
    c.RepeatLastVal = 1;
    r.UpdateState.CntChannel[i < 16 ? i : 15] = 1;
  }
  EXPECT_EQ(ParamUpdateChannelCNT(0, 100000), 0);
  for (std::uint32_t ch : {0u, 5u, 15u}) {
    const CntRegisterAddresses at = cntRegisterAddresses(identity().getArchetype(), static_cast<int>(ch));
    const std::uint32_t sel = bar1(at.sel);
    EXPECT_EQ((sel >> 16) & 0xFF, 0x80u) << ch;
    EXPECT_EQ((sel >> 8) & 0xFF, 0x82u) << ch;
    EXPECT_EQ(sel & 0xFF, 0xC1u) << ch;
    EXPECT_EQ((sel >> 26) & 1, ch % 2 == 0 ? 1u : 0u) << ch;
    EXPECT_EQ((bar1(at.mode) >> 2) & 0xF, 7u) << "period, repeating the last value";
    EXPECT_EQ(r.UpdateState.CntChannel[ch], 1) << "the flag stays";
  }
  const BoardChannelConfig config = getBoardMgr().part<BoardRings>(0)->getChannelConfig();
  EXPECT_EQ(config.entries[1].count, 8) << "the used counters among the sixteen records";
  EXPECT_EQ(config.entries[1].size, 4);
}

TEST_F(CounterUpdateTest, UnflaggedOrUnknownChannelsProgramNothing) {
  BOARD_PROP& r = record();
  r.FeatureInfo.Board.MaxChannelCountCNT = 4;
  r.CntChnProp[1] = BOARD_CNT_CHANNEL_PROP{};
  r.CntChnProp[1].SourceA = 20;
  r.UpdateState.CntChannel[1] = 0;
  ASSERT_TRUE(RtWriteRegister(0, 1, 0x4004, 0x12345678));
  for (int selector : {1, 100000, 4, 17, 100001}) {
    EXPECT_EQ(ParamUpdateChannelCNT(0, selector), 0) << selector;
    EXPECT_EQ(bar1(0x4004), 0x12345678u) << selector;
  }
}

int g_thresholdCalls = 0;

TEST_F(CounterUpdateTest, UnchangedRegistersStillHaveTheirThresholdsSet) {
  registerCntThresholdUpdater("CntUpdate_STD", [](int, int) {
    ++g_thresholdCalls;
    return 0;
  });
  BOARD_PROP& r = record();
  r.CntChnProp[2] = BOARD_CNT_CHANNEL_PROP{};
  r.CntChnProp[2].Mode = 1;
  g_thresholdCalls = 0;
  EXPECT_EQ(updateCntRegister(0, 2), 0);
  const CntRegisterAddresses at = cntRegisterAddresses(identity().getArchetype(), 2);
  const std::uint32_t sel = bar1(at.sel), mode = bar1(at.mode);
  EXPECT_EQ(updateCntRegister(0, 2), 0);
  EXPECT_EQ(bar1(at.sel), sel);
  EXPECT_EQ(bar1(at.mode), mode);
  EXPECT_EQ(g_thresholdCalls, 2);
}

TEST_F(CounterUpdateTest, RefusedRegistersAreReported) {
  BOARD_PROP& r = record();
  r.FeatureInfo.Board.MaxChannelCountCNT = 2;
  r.UpdateState.CntChannel[0] = 1;
  r.UpdateState.CntChannel[1] = 1;
  sim::systemSimulator().closeDevice(0);
  EXPECT_EQ(updateCntRegister(0, 0), ERR_INTERNAL_ERROR) << "no register is composed from an unknown state";
  EXPECT_EQ(ParamUpdateChannelCNT(0, 100000), ERR_INTERNAL_ERROR);
  sim::systemSimulator().openDevice(0);
  EXPECT_EQ(ParamUpdateChannelCNT(0, 100000), 0);
}

TEST_F(CounterUpdateTest, ThresholdsOfTheCounterBoardFromItsTwoPointTables) {
  setCntUpdateType("CntUpdate_CNT");
  BOARD_PROP& r = record();
  r.FeatureInfo.Board.MaxChannelCountCNT = 4;
  putCal("CalMethod/CNT_Threshold/Table", "ID0", "0");
  putCal("CalMethod/CNT_Threshold/Table", "ID1", "10");
  putCal("BaseCal/CNT2/Threshold", "ID0", "1000");
  putCal("BaseCal/CNT2/Threshold", "ID1", "3000");
  putCal("CalMethod/CNT_ReTrigger/Table", "ID0", "0");
  putCal("CalMethod/CNT_ReTrigger/Table", "ID1", "8");
  putCal("BaseCal/CNT2/ReTrigger", "ID0", "500");
  putCal("BaseCal/CNT2/ReTrigger", "ID1", "2100");
  auto dac = addChip(0x10000u << 2, std::make_shared<RecordingAd5627r>(0x0C));
  auto expander = addChip(0x4000000u, std::make_shared<korva_api_sim::pca9554::Device>(0x3E));
  expander->setAddress(0x3E);

  // The line through the calibration points, exactly, then limited and
  // masked as the DAC takes it.
  const auto line = [](Rational x0, Rational y0, Rational x1, Rational y1, Rational x) {
    const Rational value = y0 + (y1 - y0) / (x1 - x0) * (x - x0);
    const std::int64_t code = value.numerator() / value.denominator();
    return static_cast<int>(std::clamp<std::int64_t>(code, 0, 0xFFF0) & 0xFFF0);
  };
  const struct {
    float threshold, reTrigger;
    Rational effective;
    float highPass;
    std::uint8_t expanderAfter;
  } cases[] = {
      {5.0f, 2.0f, 5, 0.0f, 0xFB},              // 2000
      {15.0f, 2.0f, 15, 1.0f, 0xFF},            // 4000, beyond the points
      {1.0f, 2.0f, 4, 0.0f, 0xFB},              // not above the retrigger level: twice it
      {50.0f, 2.0f, 50, 0.0f, 0xFB},            // 11000
      {400.0f, 2.0f, 400, 0.0f, 0xFB},          // beyond the DAC: its top code
      {-6.0f, -7.0f, -6, std::nanf(""), 0xFF},  // below 0: code 0; NaN switches on
  };
  ASSERT_EQ(i2c_generic::PCA9554::SetPCA9554(0, 6, 0x4000000, 1, 0xFF), 0);
  for (const auto& c : cases) {
    r.CntChnProp[2] = BOARD_CNT_CHANNEL_PROP{};
    r.CntChnProp[2].Threshold = c.threshold;
    r.CntChnProp[2].ReTrigger = c.reTrigger;
    r.CntChnProp[2].HPFilterA = c.highPass;
    ASSERT_EQ(SetThresholdTrigger(0, 2), 0) << c.threshold;
    ASSERT_FALSE(dac->codes(0).empty());
    EXPECT_EQ(dac->codes(0).back(), line(0, 1000, 10, 3000, c.effective)) << c.threshold;
    const Rational reTrigger(static_cast<std::int64_t>(c.reTrigger));
    EXPECT_EQ(dac->codes(1).back(), line(0, 500, 8, 2100, reTrigger)) << c.threshold;
    EXPECT_EQ(expander->registerValue(1), c.expanderAfter) << c.threshold;
  }
}

// Channels 6 and 7 switch their high-pass bit both ways, as the lower
// channels do; the switch follows whatever the DAC step answered.
TEST_F(CounterUpdateTest, TheUpperChannelsSwitchTheirHighPassBothWays) {
  setCntUpdateType("CntUpdate_CNT");
  BOARD_PROP& r = record();
  r.FeatureInfo.Board.MaxChannelCountCNT = 8;
  auto expander = addChip(0x4000000u, std::make_shared<korva_api_sim::pca9554::Device>(0x3E));
  expander->setAddress(0x3E);
  ASSERT_EQ(i2c_generic::PCA9554::SetPCA9554(0, 6, 0x4000000, 1, 0xFF), 0);
  const struct {
    int channel;
    float highPass;
    std::uint8_t expanderAfter;
  } cases[] = {{6, 0.0f, 0xBF}, {7, 0.0f, 0x3F}, {6, 1.0f, 0x7F}, {7, 1.0f, 0xFF}};
  for (const auto& c : cases) {
    r.CntChnProp[c.channel].HPFilterA = c.highPass;
    EXPECT_EQ(SetThresholdTrigger(0, c.channel), ERR_TARGET_UNKNOWN) << "no threshold codes for " << c.channel;
    EXPECT_EQ(expander->registerValue(1), c.expanderAfter) << c.channel << " " << c.highPass;
  }
}

TEST_F(CounterUpdateTest, CounterBoardCalibrationFaultsWriteNoDac) {
  setCntUpdateType("CntUpdate_CNT");
  BOARD_PROP& r = record();
  r.FeatureInfo.Board.MaxChannelCountCNT = 16;
  auto dac1 = addChip(0x10000u << 1, std::make_shared<RecordingAd5627r>(0x0C));
  auto dac3 = addChip(0x10000u << 3, std::make_shared<RecordingAd5627r>(0x0C));
  putCal("CalMethod/CNT_Threshold/Table", "ID0", "0");
  putCal("CalMethod/CNT_Threshold/Table", "ID1", "10");
  putCal("BaseCal/CNT1/Threshold", "ID0", "1000");
  putCal("BaseCal/CNT1/Threshold", "ID1", "3000");
  putCal("CalMethod/CNT_ReTrigger/Table", "ID0", "0");
  putCal("CalMethod/CNT_ReTrigger/Table", "ID1", "8");
  putCal("BaseCal/CNT1/ReTrigger", "ID0", "500");
  putCal("BaseCal/CNT1/ReTrigger", "ID1", "2100");
  putCal("BaseCal/CNT3/ReTrigger", "ID0", "500");
  putCal("BaseCal/CNT3/ReTrigger", "ID1", "2100");
  r.CntChnProp[1].Threshold = 5.0f;
  r.CntChnProp[3].Threshold = 5.0f;

  // Without expander 6 its outputs are not written back from nothing; the
  // DACs are written all the same.
  EXPECT_GT(SetThresholdTrigger(0, 1), 0) << "the expander read fails";
  EXPECT_EQ(dac1->transferCount(), 2u);
  addChip(0x4000000u, std::make_shared<korva_api_sim::pca9554::Device>(0x3E))->setAddress(0x3E);
  EXPECT_EQ(SetThresholdTrigger(0, 1), 0);
  EXPECT_EQ(dac1->transferCount(), 4u);

  EXPECT_EQ(SetThresholdTrigger(0, 3), ERR_TARGET_UNKNOWN) << "channel 3 has no threshold codes";
  EXPECT_EQ(dac3->transferCount(), 0u);
  putCal("CalMethod/CNT_Threshold/Table", "ID1", "0");
  EXPECT_EQ(SetThresholdTrigger(0, 1), ERR_INTERNAL_ERROR) << "coinciding points";
  EXPECT_EQ(dac1->transferCount(), 4u);
  for (int channel : {8, 15, -1})
    EXPECT_EQ(SetThresholdTrigger(0, channel), ERR_INTERNAL_ERROR) << "no DAC segment of its own: " << channel;
}

TEST_F(CounterUpdateTest, DaccThresholdsFromTheInputRange) {
  setCntUpdateType("CntUpdate_DACC");
  BOARD_PROP& r = record();
  r.FeatureInfo.Board.MaxChannelCountCNT = 2;
  r.FeatureInfo.Declared.CNT = 2;
  r.CntChannelMap["Input_AI1"] = {75.0f, 25.0f};
  r.CntChannelMap["Input_AI2"] = {50.0f, 10.0f};
  korva_seams::getHWRangeNode.refill([](int, int, int32_t& index, float& value) {
    index = 3;
    value = 10.0f;
    return 0;
  });
  for (const char* row : {"ID0", "ID1", "ID2"})
    putCal("CalMethod/CNT_Threshold/Range", row,
           row == std::string("ID0")   ? "50"
           : row == std::string("ID1") ? "10"
                                       : "1");
  putCal("CalMethod/CNT_ReTrigger/Range", "ID1", "10");
  for (int ch : {0, 1}) {
    const std::string base = "BaseCal/CNT" + std::to_string(ch) + "/Range/ID1/";
    putCal(base + "Threshold", "ID0", "4000");
    putCal(base + "Threshold", "ID1", "0");
    putCal(base + "ReTrigger", "ID0", "2000");
    putCal(base + "ReTrigger", "ID1", "100");
  }
  auto dac24 = addChip(0x4000000u, std::make_shared<RecordingAd5627r>(0x0C));
  auto dac30 = addChip(0x4000000u, std::make_shared<RecordingAd5627r>(0x0F));

  // Row "ID1" (10 V): the line through (10 V, code) and (0 V, code at 0 V).
  const auto code = [](Rational atRange, Rational atZero, Rational volts) {
    const Rational value = atZero + (atRange - atZero) / Rational(10) * volts;
    return static_cast<int>((value.numerator() / value.denominator()) & 0xFFF0);
  };
  EXPECT_EQ(SetThresholdTrigger(0, 0), 0);
  ASSERT_EQ(dac24->codes(0).size(), 1u);
  EXPECT_EQ(dac24->codes(0)[0], code(4000, 0, Rational(15, 2))) << "75 % of 10 V";
  EXPECT_EQ(dac24->codes(1)[0], code(2000, 100, Rational(5, 2))) << "25 % of 10 V";
  EXPECT_EQ(dac30->transferCount(), 0u);

  EXPECT_EQ(SetThresholdTrigger(0, 1), 0);
  ASSERT_EQ(dac30->codes(0).size(), 1u);
  EXPECT_EQ(dac30->codes(0)[0], code(4000, 0, 5));
  EXPECT_EQ(dac30->codes(1)[0], code(2000, 100, 1));

  // The calibration access fails: its code, nothing written.
  korva_seams::getHWRangeNode.refill([](int, int, int32_t&, float&) { return ERR_INTERNAL_ERROR; });
  EXPECT_EQ(SetThresholdTrigger(0, 0), ERR_INTERNAL_ERROR);
  EXPECT_EQ(dac24->transferCount(), 2u);
  // A channel the counter commands do not accept: nothing to do.
  EXPECT_EQ(SetThresholdTrigger(0, 2), 0);
}

TEST_F(CounterUpdateTest, AllChannelThresholdsKeepAnErrorBeforeALaterWarning) {
  // Channel 0 fails with 100010, channel 1 answers a warning.
  registerCntThresholdUpdater("CntUpdate_STD", [](int, int channel) {
    return channel == 0 ? ERR_INTERNAL_ERROR : channel == 1 ? WARNING_CNT_THRESHOLD_ADJUSTED : 0;
  });
  record().FeatureInfo.Board.MaxChannelCountCNT = 3;
  EXPECT_EQ(SetThresholdTriggerALLDAC(0), ERR_INTERNAL_ERROR);
  registerCntThresholdUpdater("CntUpdate_STD", nullptr);
  EXPECT_EQ(SetThresholdTrigger(0, 0), ERR_INTERNAL_ERROR) << "no threshold updater";
  EXPECT_EQ(SetThresholdTrigger(129, 0), ERR_BOARD_NOT_FOUND);
}

// A register-level family: two named inputs with level registers of their
// own; the threshold table also holds a name the family does not list.
class LevelRegisterCounters final : public param_update_cnt::IfChannelUpdateCnt {
 public:
  using IfChannelUpdateCnt::IfChannelUpdateCnt;
  param_update_cnt::SourceSelectMap getSourceSelectMap(int) const override { return {}; }
  param_update_cnt::InvertSelectMap getInvertSelectMap() const override { return {}; }
  const param_update_cnt::AnalogCounterInputMap& levelRegisters() const override {
    static const param_update_cnt::AnalogCounterInputMap map{{"In_A", {0x4B0, 0x4B4}}, {"In_B", {0x4C0, 0x4C4}}};
    return map;
  }
};

TEST_F(CounterUpdateTest, RegisterLevelsGoToTheRegistersTheFamilyNames) {
  backendFactories().channelUpdateCnt.registerType(
      "CntUpdate_LevelRegisterTest", [](int board) { return std::make_shared<LevelRegisterCounters>(board); });
  registerCntThresholdUpdater("CntUpdate_LevelRegisterTest", &UpdateCNTKorva_HighSpeed_Multi);
  setCntUpdateType("CntUpdate_LevelRegisterTest");
  record().CntChannelMap = {{"In_A", {87.5f, 62.5f}}, {"In_B", {50.0f, 100.0f}}, {"Other", {25.0f, 25.0f}}};
  RtWriteRegister(0, 1, 0x4D0, 0x12345678u);
  // Whichever channel it is made for, every listed level is written.
  EXPECT_EQ(SetThresholdTrigger(0, 7), 0);
  EXPECT_EQ(bar1(0x4B0), 0x5FFFFFFFu);
  EXPECT_EQ(bar1(0x4B4), 0x1FFFFFFFu);
  EXPECT_EQ(bar1(0x4C0), 0u);
  EXPECT_EQ(bar1(0x4C4), 0x7FFFFFFFu);
  EXPECT_EQ(bar1(0x4D0), 0x12345678u) << "an unlisted name writes nothing";

  // Refused writes are reported; no strategy, no levels.
  sim::systemSimulator().closeDevice(0);
  EXPECT_EQ(writeCntLevelRegisters(0), ERROR_REGISTER_WRITE_FAILED);
  sim::systemSimulator().openDevice(0);
  setCntUpdateType("CntUpdate_NoSuchFamily");
  EXPECT_EQ(writeCntLevelRegisters(0), ERR_INTERNAL_ERROR);
  registerCntThresholdUpdater("CntUpdate_LevelRegisterTest", nullptr);
}

}  // namespace
