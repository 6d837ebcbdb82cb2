// The SUB module calibration updaters through the exports: a channel whose
// module TEDS data (supplied by the test host) hold template 57 is scaled
// by the current-transducer updater (amplifier type 13) or the voltage
// module updater (any other type). The words are those of
// reference/sub_module_scaling.py; the SUB configuration registers are
// those the simulator keeps for the channel selected in 0x350.
//
// The update of a channel with such a module also runs the AI channel
// updater's SUB module step, which another part of the library serves:
// the tests read the calibration's own answer from SetCalData.
#include "cal_43xx_power_host.h"

namespace korva_host {
namespace {

// The simulated KORVA-SUB-CT's two ranges.
const std::vector<ModuleRange> kCtModule = {{"-2.2", "2.2", "-2", "2"}, {"-0.65", "0.65", "-0.5", "0.5"}};

struct CtCase {
  const char* name;
  std::vector<ModuleRange> ranges;
  const char* range;  // the channel's
  int result;
  Scaling scaling;
  const char* simulated = nullptr;  // the simulated module instead of `ranges`
};
void PrintTo(const CtCase& c, std::ostream* os) { *os << c.name; }

class CurrentTransducer : public FamilyBoardTest, public ::testing::WithParamInterface<CtCase> {};

TEST_P(CurrentTransducer, ScalesItsChannelFromTheCoveringRange) {
  const CtCase& c = GetParam();
  openWithModule(kPower, 0, c.simulated, multiRangeTemplate("13", c.ranges));
  set(0, "range", c.range);
  presetScaling(0, kUntouchedWord);
  api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0);
  EXPECT_EQ(scalingOf(0), c.scaling);
  EXPECT_EQ(api().SetParam_i32(0, kCalDataCommand, 0), c.result);
  EXPECT_EQ(simulatedBar1Register(0x350), 0u) << "the channel selected";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurrentTransducer,
    ::testing::Values(
        // Both ranges cover 0.5 V: the second decides.
        CtCase{"bothCover", kCtModule, "0.5 V", 0, {0x00000000, 0x000A6665}},
        CtCase{"onlyTheFirstCovers", kCtModule, "1 V", 0, {0x00000000, 0x00119997}},
        CtCase{"noneCovers", kCtModule, "5 V", ERR_INTERNAL_ERROR, kNothingWritten},
        // The simulated module's TEDS carry the same two ranges (and two
        // empty ones).
        CtCase{"simulatedBothCover", {}, "0.5 V", 0, {0x00000000, 0x000A6665}, "KORVA-SUB-CT"},
        CtCase{"simulatedOnlyTheFirstCovers", {}, "1 V", 0, {0x00000000, 0x00119997}, "KORVA-SUB-CT"},
        CtCase{"simulatedNoneCovers", {}, "5 V", ERR_INTERNAL_ERROR, kNothingWritten, "KORVA-SUB-CT"},
        // An application gain of 40 is halved once; an offset of 1.5 steps
        // gives -1 step.
        CtCase{"gainForty",
               {{"-2.2", "2.2", "-2", "2"}, {"-20", "20", "-0.4999964237213134765625", "0.5000035762786865234375"}},
               "0.5 V",
               0,
               {0x00FFFFFF, 0x019FFFEC}},
        CtCase{"unityGain",
               {{"-2.2", "2.2", "-2", "2"}, {"-0.5", "0.5", "-0.5", "0.5"}},
               "0.5 V",
               0,
               {0x00000000, 0x0007FFFF}},
        // A falling line: the register has no sign for it.
        CtCase{"negativeGain",
               {{"2.2", "-2.2", "-2", "2"}, {"0.65", "-0.65", "-0.5", "0.5"}},
               "0.5 V",
               ERR_INTERNAL_ERROR,
               kNothingWritten},
        // An offset beyond the 24-bit word saturates instead of wrapping.
        CtCase{"offsetBeyondTheWord",
               {{"-2.2", "2.2", "-2", "2"}, {"-0.5", "0.5", "-0.5", "1e6"}},
               "0.5 V",
               0,
               {0x00800000, 0x0007FFFF}},
        // A range without all four values leaves the module one short.
        CtCase{"aRangeShort", {{"-2.2", "2.2", "-2", "2"}}, "0.5 V", ERR_INTERNAL_ERROR, kNothingWritten},
        CtCase{"equalAdcValues",
               {{"-2.2", "2.2", "-2", "2"}, {"1", "1", "-0.5", "0.5"}},
               "0.5 V",
               ERR_INTERNAL_ERROR,
               kNothingWritten}),
    [](const auto& info) { return std::string(info.param.name); });

// A leading plus sign still names the current transducer; a text that is
// no whole number, or none, names the voltage module, which writes unity scaling
// for the channel.
TEST_F(FamilyBoardTest, TheAmplifierTypeChoosesTheUpdater) {
  open(kPower);
  set(0, "range", "0.5 V");
  const struct {
    const char* type;
    Scaling scaling;
  } cases[] = {{"+13", {0x00000000, 0x000A6665}},
               {"13x", {0x00000000, 0x0007FFFF}},
               {"", {0x00000000, 0x0007FFFF}},
               {nullptr, {0x00000000, 0x0007FFFF}}};  // no amplifier type at all
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type ? c.type : "none");
    std::vector<ModuleRange> ranges = kCtModule;
    ranges.push_back({"-10", "10", "-10", "10"});
    ranges.push_back({"-1", "1", "-1", "1"});
    const std::optional<std::string> type = c.type ? std::optional<std::string>(c.type) : std::nullopt;
    ASSERT_EQ(supplyModule(0, multiRangeTemplate(type, ranges)), 0);
    presetScaling(0, kUntouchedWord);
    api().SetParam_i32(0, kCalDataCommand, 0);
    EXPECT_EQ(scalingOf(0), c.scaling);
  }
}

// The simulated KORVA-SUB-XV's four ranges, and four lines of gain 1.
const std::vector<ModuleRange> kXvModule = {{"-1000.12", "1000.34", "-1000", "1000"},
                                            {"-100.12", "100.34", "-100", "100"},
                                            {"-10.12", "10.34", "-10", "10"},
                                            {"-1.12", "1.34", "-1", "1"}};
const std::vector<ModuleRange> kUnitLines = {{"-1000", "1000", "-1000", "1000"},
                                             {"-100", "100", "-100", "100"},
                                             {"-10", "10", "-10", "10"},
                                             {"-1", "1", "-1", "1"}};
// The limit words of both modules in register order 0x360, 0x364, 0x370,
// 0x374, 0x378, 0x37C.
const std::vector<uint32_t> kXvLimits = {0x0CE90000, 0xF35E0000, 0x0CCF0000, 0xF3370000, 0x0DE30000, 0xF4DD0000};
const std::vector<uint32_t> kUnitLimits = {0x0CCC0000, 0xF3330000, 0x0CCC0000, 0xF3330000, 0x0CCC0000, 0xF3330000};

struct XvCase {
  const char* name;
  FamilyBoard board;
  int channel;
  std::vector<ModuleRange> ranges;
  const char* autoRanging;
  std::vector<uint32_t> words;  // offset and gain word of ranges 0..3
  std::vector<uint32_t> limits;
  const char* simulated = nullptr;  // the simulated module instead of `ranges`
};
void PrintTo(const XvCase& c, std::ostream* os) { *os << c.name; }

class VoltageModule : public FamilyBoardTest, public ::testing::WithParamInterface<XvCase> {};

TEST_P(VoltageModule, WritesItsRangesLimitsAndSampleCount) {
  const XvCase& c = GetParam();
  openWithModule(c.board, c.channel, c.simulated, multiRangeTemplate("11", c.ranges));
  set(c.channel, "AutoRanging", c.autoRanging);
  set(c.channel, "SmallRangeSampleCount", "1234");
  presetScaling(c.channel, kUntouchedWord);
  api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0);
  EXPECT_EQ(simulatedBar1Register(0x350), static_cast<uint32_t>(c.channel));
  const std::map<uint32_t, uint32_t> sub = subRegisters(c.channel);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(sub.at(0x380 + 8 * i), c.words[2 * i]) << "offset word of range " << i;
    EXPECT_EQ(sub.at(0x384 + 8 * i), c.words[2 * i + 1]) << "gain word of range " << i;
  }
  const uint32_t limitRegisters[] = {0x360, 0x364, 0x370, 0x374, 0x378, 0x37C};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(sub.at(limitRegisters[i]), c.limits[i]) << limitRegisters[i];
  EXPECT_EQ(sub.at(0x358), 1234u);
  EXPECT_EQ(scalingOf(c.channel), (Scaling{0, 0x7FFFF})) << "unity for the channel itself";
  EXPECT_EQ(api().SetParam_i32(0, kCalDataCommand, c.channel), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VoltageModule,
    ::testing::Values(
        XvCase{"moduleFixedRange",
               kPower,
               0,
               kXvModule,
               "False",
               {0x0000039A, 0x00080079, 0x000023F6, 0x000804B6, 0x00016058, 0x00082F1B, 0x000B7278, 0x0009D70A},
               kXvLimits},
        XvCase{"moduleAutoRanging",
               kPower,
               3,
               kXvModule,
               "True",
               {0x0000039A, 0x00080079, 0x000023F6, 0x040CD456, 0x00016058, 0x070A79BC, 0x000B7278, 0x0A0A137E},
               kXvLimits},
        // The simulated module's TEDS carry the ranges of
        // kXvModule; on the SUB board's channel 6 the module
        // registers are those of a channel beyond the first four.
        XvCase{"simulatedModuleAutoRanging",
               kPower,
               3,
               {},
               "True",
               {0x0000039A, 0x00080079, 0x000023F6, 0x040CD456, 0x00016058, 0x070A79BC, 0x000B7278, 0x0A0A137E},
               kXvLimits,
               "KORVA-SUB-XV"},
        XvCase{"simulatedModuleOnTheSubBoard",
               kSub,
               6,
               {},
               "False",
               {0x0000039A, 0x00080079, 0x000023F6, 0x000804B6, 0x00016058, 0x00082F1B, 0x000B7278, 0x0009D70A},
               kXvLimits,
               "KORVA-SUB-XV"},
        // Unit gain: 2^19 with the fixed range; with auto-ranging
        // range i carries the multiplier 10^i (D 4, M 838860 for
        // range 1).
        XvCase{"unitLinesFixedRange",
               kSub,
               6,
               kUnitLines,
               "False",
               {0, 0x00080000, 0, 0x00080000, 0, 0x00080000, 0, 0x00080000},
               kUnitLimits},
        XvCase{"unitLinesAutoRanging",
               kSub,
               6,
               kUnitLines,
               "True",
               {0, 0x00080000, 0, 0x040CCCCC, 0, 0x070A3D70, 0, 0x0A083126},
               kUnitLimits}),
    [](const auto& info) { return std::string(info.param.name); });

// Channel 6 of the SUB board: a falling range line has no gain word, so no
// scaling word of the module is written; the limits and the sample count
// still are, and the update answers 100010.
TEST_F(FamilyBoardTest, AFallingVoltageRangeWritesNoScaling) {
  open(kSub);
  std::vector<ModuleRange> ranges = kUnitLines;
  ranges[2] = {"10", "-10", "-10", "10"};
  ASSERT_EQ(supplyModule(6, multiRangeTemplate("11", ranges)), 0);
  presetScaling(6, kUntouchedWord);
  EXPECT_EQ(api().SetParam_i32(0, kCalDataCommand, 6), ERR_INTERNAL_ERROR);
  const std::map<uint32_t, uint32_t> sub = subRegisters(6);
  for (uint32_t offset = 0x380; offset < 0x3A0; offset += 4) EXPECT_EQ(sub.at(offset), 0u) << offset;
  EXPECT_EQ(sub.at(0x360), kUnitLimits[0]);
  EXPECT_EQ(sub.at(0x358), 1000u) << "the listing's default count";
  EXPECT_EQ(scalingOf(6), kNothingWritten);
}

// A board whose description offers no small-range sample count: the module
// gets its scaling and limits, 0x358 stays as it was and the calibration
// answers 100010.
TEST_F(FamilyBoardTest, AnUnsetSampleCountIsReported) {
  if (runInInstalledCopy(
          KORVA_HOST_TEST_BINARY,
          listingsWithEdits({{R"(BoardName="43xx-SUB")", R"(<smallrangesamplecount Default="0")",
                              R"(<unusedsamplecount Default="0")"},
                             {R"(BoardName="43xx-SUB")", "</smallrangesamplecount>", "</unusedsamplecount>"}})))
    return;
  open(kSub);
  ASSERT_EQ(supplyModule(6, multiRangeTemplate("11", kUnitLines)), 0);
  EXPECT_EQ(api().SetParam_i32(0, kCalDataCommand, 6), ERR_INTERNAL_ERROR);
  const std::map<uint32_t, uint32_t> sub = subRegisters(6);
  EXPECT_EQ(sub.at(0x38C), 0x00080000u);
  EXPECT_EQ(sub.at(0x360), kUnitLimits[0]);
  EXPECT_EQ(sub.at(0x358), 0u);
  EXPECT_EQ(scalingOf(6), (Scaling{0, 0x7FFFF}));
}

}  // namespace
}  // namespace korva_host
