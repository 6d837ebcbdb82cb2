// The legacy timing updater on a board with scripted registers: the
// registers its settings program, the timing mode word, the
// resynchronisation pulse and the slots it leaves out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ValueUnit.h"
#include "timing_fixture.h"

namespace timing_test {
namespace {

using Words = std::vector<std::uint32_t>;

class LegacyUpdaterTest : public TimingBoardTest {
 protected:
  // A microsecond correction limit of resolution `resolution` us.
  void describeCorrLimit(const std::string& resolution) {
    giveBoardTiming(true, {{"Unit", "us"}, {"Resolution", resolution}, {"ResolutionUnit", "us"}});
  }
  BOARD_ACQUISITION_PROP& timing() { return record().AcqProp; }
};

TEST_F(LegacyUpdaterTest, ABoardWithoutTimingIsLeftAlone) {
  timing().TimeSource = 1;
  timing().Enable = 1;
  timing().ControlValue = 5.0f;
  EXPECT_FALSE(legacy.hasBoardTiming(0));
  EXPECT_EQ(legacy.updateHardware(0), 0);
  EXPECT_TRUE(registers->writes.empty());
}

TEST_F(LegacyUpdaterTest, SettingsThatAreNotSetWriteOnlyAZeroCorrectionLimit) {
  // Not even the correction limit's description is needed then.
  giveBoardTiming();
  EXPECT_EQ(legacy.updateHardware(0), 0);
  EXPECT_EQ(registers->writes, (decltype(registers->writes){{0xAC, 0}}));
}

TEST_F(LegacyUpdaterTest, TheTimePresetNeedsYearDayAndSecond) {
  giveBoardTiming();
  timing().Year = 2024.0f;
  timing().Second = 3723.0f;
  EXPECT_EQ(legacy.updateHardware(0), 0);
  for (std::uint32_t offset : {0xA0u, 0xA4u, 0xA8u}) EXPECT_TRUE(writesTo(offset).empty()) << std::hex << offset;

  timing().Day = 45.0f;
  EXPECT_EQ(legacy.updateHardware(0), 0);
  // The coding itself is checked with the BCD words' own test.
  EXPECT_EQ(writesTo(0xA0), Words{0x08A04103});
  EXPECT_EQ(writesTo(0xA4), Words{0x0024});
  EXPECT_EQ(writesTo(0xA8), Words{3723});
}

TEST_F(LegacyUpdaterTest, TheCorrectionLimitIsRoundedUpToWholeSteps) {
  describeCorrLimit("1");
  const struct {
    float value;
    const char* unit;
    std::uint32_t steps;
    int result;
  } cases[] = {
      {1.5f, "us", 2, 0},     // ceil(1.5 / 1), not rounded to nearest
      {0.0015f, "ms", 2, 0},  // 1.5 us
      {3.0f, "us", 3, 0},     // whole steps stay
      // No negative step count: -4 in 32 bits, and the update answers 100010.
      {-4.0f, "us", 0xFFFFFFFC, ERR_INTERNAL_ERROR},
      {2.0f, "", 0, 0},  // no unit: 0
  };
  for (const auto& c : cases) {
    registers->writes.clear();
    timing().CorrLimit = BoardValueWithUnit{c.value, *c.unit ? unitFromName(c.unit) : kNoUnitCode};
    EXPECT_EQ(legacy.updateHardware(0), c.result) << c.value << c.unit;
    EXPECT_EQ(writesTo(0xAC), Words{c.steps}) << c.value << c.unit;
  }
}

TEST_F(LegacyUpdaterTest, ACorrectionLimitTheDescriptionCannotScaleStopsTheUpdate) {
  timing().CorrLimit = BoardValueWithUnit{1.5f, unitFromName("us")};
  timing().ControlValue = 7.0f;  // would be written after the limit
  const struct {
    const char* name;
    bool corrLimit;
    std::vector<std::pair<std::string, std::string>> attributes;
  } cases[] = {
      {"no CorrLimit item", false, {}},
      {"no Unit", true, {{"Resolution", "1"}, {"ResolutionUnit", "us"}}},
      {"no Resolution", true, {{"Unit", "us"}, {"ResolutionUnit", "us"}}},
      {"no ResolutionUnit", true, {{"Unit", "us"}, {"Resolution", "1"}}},
      {"Resolution 0", true, {{"Unit", "us"}, {"Resolution", "0"}, {"ResolutionUnit", "us"}}},
      {"Resolution below 0", true, {{"Unit", "us"}, {"Resolution", "-2"}, {"ResolutionUnit", "us"}}},
      {"ResolutionUnit of another kind", true, {{"Unit", "us"}, {"Resolution", "1"}, {"ResolutionUnit", "V"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    registers->writes.clear();
    giveBoardTiming(c.corrLimit, c.attributes);
    EXPECT_EQ(legacy.updateHardware(0), ERR_INTERNAL_ERROR);
    EXPECT_TRUE(registers->writes.empty());
  }
}

TEST_F(LegacyUpdaterTest, TheDelayCompensationSplitsMillisecondsAndClockCycles) {
  giveBoardTiming();
  timing().SystemClk = 100.0f;  // MHz
  const struct {
    const char* name;
    std::uint32_t irigIoSource;
    float delayComp, irigOutDelayComp;
    Words written;
    int result;
  } cases[] = {
      // -0.25 ms + 1000 = 999.75: 999 << 20 = 0x3E700000, and 0.75 x 100
      // x 10^6 x 0.001 = 75000 = 0x124F8 cycles: 0x3E7124F8.
      {"negative delay", 0, -0.25f, kUnsetFloat, {0x3E7124F8}, 0},
      // 2.5 ms: 2 << 20 = 0x00200000, 0.5 x 100 x 1000 = 50000 = 0xC350.
      {"positive delay", 0, 2.5f, kUnsetFloat, {0x0020C350}, 0},
      // The IRIG line carries the output: its compensation, 0.125 ms =
      // 12500 = 0x30D4 cycles.
      {"IRIG output", 21, 2.5f, 0.125f, {0x000030D4}, 0},
      {"IRIG output not set", 21, 2.5f, kUnsetFloat, {}, 0},
      // 5000 ms does not fit 12 bits: masked to 5000 & 0xFFF = 0x388, the
      // fraction stays (0.5 -> 0xC350); the update answers 100010.
      {"beyond the field", 0, 5000.5f, kUnsetFloat, {0x3880C350}, ERR_INTERNAL_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    registers->writes.clear();
    record().SigRouting.IrigIO.Source = c.irigIoSource;
    timing().DelayComp = c.delayComp;
    timing().IrigOutDelayComp = c.irigOutDelayComp;
    EXPECT_EQ(legacy.updateHardware(0), c.result);
    EXPECT_EQ(writesTo(0xCC), c.written);
  }
}

TEST_F(LegacyUpdaterTest, CoefficientsDividerAndControlValueAreMaskedToTheirFields) {
  giveBoardTiming();
  const struct {
    const char* name;
    float propCoeff, intCoeff, extClkDiv, controlValue;
    Words coefficients, divider, control;
    int result;
  } cases[] = {
      // IntCoeff in bits 31..16, PropCoeff in 15..0: 3 << 16 | 5.
      {"both set", 5.9f, 3.2f, 1000.0f, 42.0f, {0x00030005}, {1000}, {42}, 0},
      // A partner that is not set contributes 0, not its marker.
      {"IntCoeff not set", 5.0f, kUnsetFloat, kUnsetFloat, kUnsetFloat, {0x00000005}, {}, {}, 0},
      {"PropCoeff not set", kUnsetFloat, 7.0f, kUnsetFloat, kUnsetFloat, {0x00070000}, {}, {}, 0},
      // Beyond 16 bits, 24 bits or negative: the whole part masked to the
      // field (70000 & 0xFFFF = 0x1170, -3 & 0xFFFF = 0xFFFD, 2^24 & 0xFFFFFF
      // = 0, -1 as 32 bits), and the update answers 100010.
      {"out of range", 70000.0f, -3.0f, 16777216.0f, -1.0f, {0xFFFD1170}, {0}, {0xFFFFFFFF}, ERR_INTERNAL_ERROR},
      // 20 000 000 & 0xFFFFFF = 0x312D00; 2^32 as 32 bits is 0.
      {"divider and control value too big",
       kUnsetFloat,
       kUnsetFloat,
       20000000.0f,
       4294967296.0f,
       {},
       {0x312D00},
       {0},
       ERR_INTERNAL_ERROR},
      {"largest fitting", 65535.0f, 65535.0f, 16777215.0f, 4294967040.0f, {0xFFFFFFFF}, {0xFFFFFF}, {0xFFFFFF00}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    registers->writes.clear();
    timing().PropCoeff = c.propCoeff;
    timing().IntCoeff = c.intCoeff;
    timing().OptionExtClkDiv = c.extClkDiv;
    timing().ControlValue = c.controlValue;
    EXPECT_EQ(legacy.updateHardware(0), c.result);
    EXPECT_EQ(writesTo(0xD0), c.coefficients);
    EXPECT_EQ(writesTo(0xC8), c.divider);
    EXPECT_EQ(writesTo(0xD4), c.control);
  }
}

TEST_F(LegacyUpdaterTest, TheTimingModeWordFollowsTheTimeSourceAndItsRoutes) {
  giveBoardTiming();
  const struct {
    const char* name;
    std::uint32_t timeSource, optionIrig, enable, irigIo, trig3;
    std::uint32_t word;
  } cases[] = {
      // IRIG in: coupling bit 4 (0x10), time format bit 8 (0x100), source
      // 01 (0x1000); Enable adds bit 1 (0x2).
      {"IRIG in", 0, 2, 0, 255, 0, 0x1110},
      {"IRIG in, enabled", 0, 2, 1, 255, 0, 0x1112},
      // Coupling bit 5 (0x20), format bit 8 clear for OptionIrig 4.
      {"IRIG in, option 4", 0, 4, 0, 255, 0, 0x1020},
      // IRIG out: no enable for source 2, format bit 8, source 10 (0x2000).
      {"IRIG out", 2, 3, 1, 21, 0, 0x2100},
      // GPS: format bit 8 by default, source 00.
      {"GPS", 1, 0, 1, 0, 0, 0x0102},
      // A timing input on TRIG3: source 11 (0x3000).
      {"timing input", 2, 0, 0, 0, 23, 0x3100},
      {"source 2 without route", 2, 0, 0, 0, 0, 0x1100},
      {"source 3 on IRIG in", 3, 0, 0, 255, 0, 0x3100},
      // An invalid option sets neither coupling bit but the format bit.
      {"IRIG in, option 9", 0, 9, 0, 255, 0, 0x1100},
      // An Enable that is not set is no enable.
      {"GPS, Enable not set", 1, 0, kUnsetCode, 0, 0, 0x0100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    registers->writes.clear();
    timing().TimeSource = c.timeSource;
    timing().OptionIrig = c.optionIrig;
    timing().Enable = c.enable;
    record().SigRouting.IrigIO.Source = c.irigIo;
    record().SigRouting.Trig[3].Source = c.trig3;
    EXPECT_EQ(legacy.updateHardware(0), 0);
    EXPECT_EQ(writesTo(0xBC), Words{c.word});
  }
}

TEST_F(LegacyUpdaterTest, AFailedWriteIsReportedAndTheRestStillWritten) {
  giveBoardTiming();
  timing().Year = 2024.0f;
  timing().Day = 45.0f;
  timing().Second = 3723.0f;
  timing().TimeSource = 1;
  registers->failWrites.insert(0xA0);
  EXPECT_EQ(legacy.updateHardware(0), ERROR_REGISTER_WRITE_FAILED);
  EXPECT_EQ(writesTo(0xA4), Words{0x0024});
  EXPECT_EQ(writesTo(0xBC), Words{0x0100});
}

TEST_F(LegacyUpdaterTest, TheResyncRequestIsKeptOrPulsedByTheTimeSource) {
  const struct {
    const char* name;
    std::uint32_t timeSource, irigIo;
    Words written;
  } cases[] = {
      {"GPS keeps the request", 1, 0, {0x00050101}},
      {"IRIG in keeps it", 0, 255, {0x00050101}},
      {"IRIG out line keeps it", 0, 21, {0x00050101}},
      {"source 2 pulses", 2, 21, {0x00050101, 0x00050100}},
      {"source 3 off IRIG in pulses", 3, 0, {0x00050101, 0x00050100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    registers->writes.clear();
    registers->values[0xBC] = 0x00050100;
    timing().TimeSource = c.timeSource;
    record().SigRouting.IrigIO.Source = c.irigIo;
    EXPECT_EQ(legacy.issueResync(0), 0);
    EXPECT_EQ(writesTo(0xBC), c.written);
  }

  // A control word that cannot be read is not overwritten.
  registers->writes.clear();
  registers->failReads.insert(0xBC);
  EXPECT_EQ(legacy.issueResync(0), ERROR_REGISTER_READ_FAILED);
  EXPECT_TRUE(registers->writes.empty());
  registers->failReads.clear();
  registers->failWrites.insert(0xBC);
  EXPECT_EQ(legacy.issueResync(0), ERROR_REGISTER_WRITE_FAILED);
}

TEST_F(LegacyUpdaterTest, TheSlotsItLeavesOutTouchNothing) {
  EXPECT_FALSE(legacy.isBoardInTimingMode(0));
  timing().OperationMode = 3;
  EXPECT_TRUE(legacy.isBoardInTimingMode(0));

  record().AcqProp.AcqStartTime[0] = 7;
  EXPECT_EQ(legacy.updateAcqStartTimeStruct(0), WARNING_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(record().AcqProp.AcqStartTime[0], 7u);
  std::uint8_t byte = 0x5A;
  EXPECT_EQ(legacy.readMcuByte(0, 0x00FF0010, &byte), WARNING_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(byte, 0x5A);
  EXPECT_EQ(legacy.writeMcuByte(0, 0x00FF0010, 1), WARNING_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(legacy.getPtp4lConfig(), "");
  EXPECT_FALSE(legacy.getPersistentSettings().has_value());
  EXPECT_TRUE(registers->writes.empty());
}

}  // namespace
}  // namespace timing_test
