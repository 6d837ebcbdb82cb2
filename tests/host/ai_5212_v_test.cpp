// A simulated 5212 V through the exports: the front-end word an update
// sends through the shift-register master (range index in bits 0..2, the
// analog low-pass in bits 3..4, bit 5) to its channel, the automatic
// low-pass, a range without calibration, and the channel's IIR stage.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "acquired_channels.h"
#include "front_end_chips.h"
#include "sim_support.h"

namespace korva_host {
namespace {

constexpr uint32_t kShiftData = 0x200;
constexpr uint32_t kShiftControl = 0x204;

std::string oneSimulated5212V() {
  return simulatedBoards({"<KEY BaseModel='02000016' BaseVersion='01000' ConModel='FFFFFFFF' "
                          "FeatureSet='00000000'/><EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                         simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

class Board5212V : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(loggerSection("LogOnError") + oneSimulated5212V());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
    for (int c = 0; c < 8; ++c) set(c, "Used", "True");
    ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  }
  static void set(int channel, const std::string& item, const std::string& value) {
    EXPECT_EQ(setText("BoardId0/AI" + std::to_string(channel), item, value), 0)
        << channel << " " << item << " " << value;
  }
  // The word the master sent last, and the channels it went to.
  static uint32_t sentWord() { return simulatedBar1Register(kShiftData); }
  static uint32_t sentTo() { return simulatedBar1Register(kShiftControl) & 0xFFFFu; }
};

// Range node ID5 (5 V), low-pass node ID1 (10 kHz, bits 4/3 = 10): 0x05 |
// 0x10 | 0x20.
TEST_F(Board5212V, TheWordCarriesTheRangeAndTheLowPass) {
  const struct {
    const char* range;
    const char* lowPass;
    uint32_t word;
  } cases[] = {
      {"5 V", "10000", 0x35},
      {"0.1 V", "1000", 0x38},
      {"20 V", "100000", 0x2F},
      {"1 V", "1000000", 0x23},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    set(3, "range", c.range);
    set(3, "lpfilter_val", c.lowPass);
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 3), 0);
    EXPECT_EQ(sentWord(), c.word);
    EXPECT_EQ(sentTo(), 1u << 3);
  }
}

// "Auto" takes the node of the value the setter stores for 29/5 of the
// sample rate (580 kHz at 100 kHz), and stays automatic.
TEST_F(Board5212V, TheAutomaticLowPassFollowsTheSampleRate) {
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "100000"), 0);
  set(6, "range", "1 V");
  EXPECT_EQ(setText("BoardId0/AI6", "lpfilter_val", "580000"), WARNING_AI_LPFILTER_VAL_ADJUSTED);
  const std::string stored = getText("BoardId0/AI6", "lpfilter_val").text;
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 6), 0);
  const uint32_t manual = sentWord();
  set(6, "lpfilter_val", "1000");
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 6), 0);
  ASSERT_NE(sentWord(), manual);
  set(6, "lpfilter_val", "Auto");
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 6), 0);
  EXPECT_EQ(sentWord(), manual) << "the node of " << stored;
  EXPECT_EQ(getText("BoardId0/AI6", "lpfilter_val").text, "Auto");
}

// Without its calibrated ranges the channel has no range node: 121212 (the
// calibration that follows the update fails as well), and the low-pass bits
// and the IIR stage are still written.
TEST_F(Board5212V, ARangeWithoutCalibrationIsReportedAndTheRestWritten) {
  const std::filesystem::path file = root() / "base.xml";
  std::ofstream(file) << "<BaseEEProm><BoardInfo/><BaseCal/><SelfCal/></BaseEEProm>";
  ASSERT_EQ(setText("BoardId0", "baseeepromfile", file.string()), 0);
  set(2, "lpfilter_val", "100000");
  set(2, "iirfilter_val", "1000");
  EXPECT_GT(api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 2), 0);
  EXPECT_EQ(sentWord(), 0x28u) << "range bits 0, low-pass 01, bit 5";
  EXPECT_EQ(sentTo(), 1u << 2);
  EXPECT_FALSE(iirCapture(2, 0x2F0).empty());
  stop();
  EXPECT_NE(developerLog().find("ChannelUpdateAI_5212_V::updateChannel( int channelno = 2,) : "
                                "ERROR_AI_RANGE_NOT_VALID (121212)"),
            std::string::npos);
}

// An IIR stage whose registers would not change is not written again: the
// stage another writer left (the simulator captures a stage when its select
// register returns to 0) stays; after the board reset the same stage is
// written again.
TEST_F(Board5212V, AnUnchangedIirStageIsWrittenOnceUntilTheBoardReset) {
  const auto update = [](const char* range) {
    set(1, "range", range);
    set(1, "iirfilter_val", "1000");
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 1), 0);
  };
  update("5 V");
  const std::map<std::string, std::string> written = iirCapture(1, 0x2F0);
  ASSERT_FALSE(written.empty());
  for (const auto& [offset, value] : {std::pair{0x2F0u, 2}, std::pair{0x210u, 0x5A5A5A5A}, std::pair{0x2F0u, 0}})
    ASSERT_EQ(api().SetParam_i32(0, bar1Register(offset), value), 0);
  const std::map<std::string, std::string> other = iirCapture(1, 0x2F0);
  ASSERT_NE(other, written);
  update("1 V");
  EXPECT_EQ(iirCapture(1, 0x2F0), other) << "nothing changed, nothing written";
  ASSERT_EQ(api().SetParam_i32(0, CMD_RESET_BOARD, 0), 0);
  set(1, "Used", "True");
  update("5 V");
  EXPECT_EQ(iirCapture(1, 0x2F0), written);
}

TEST_F(Board5212V, EveryChannelAcquires) { expectEveryChannelAcquires(8); }

}  // namespace
}  // namespace korva_host
