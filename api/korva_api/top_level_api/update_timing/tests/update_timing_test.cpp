// The factory of the timing updaters, the timing state from the control
// word, the board time and its BCD coding, and the microcontroller values,
// on a board with scripted registers.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "McuAccess.h"
#include "timing_fixture.h"

namespace timing_test {
namespace {

using namespace param_update_timing;

TEST_F(TimingBoardTest, TheFactoryMakesTheLegacyUpdaterUnlessTheIndexIsOutOfRange) {
  const struct {
    const char* keys;  // the board's "Updater" element
  } descriptions[] = {
      {""},
      {"<TimingUpdateType>TimingUpdate_Legacy</TimingUpdateType>"},
      {"<TimingUpdateType>timingupdate_LEGACY</TimingUpdateType>"},
      {"<TimingUpdateType>TimingUpdate_Unknown</TimingUpdateType>"},
  };
  for (const auto& d : descriptions) {
    SCOPED_TRACE(d.keys);
    describe(d.keys);
    EXPECT_NE(std::dynamic_pointer_cast<UpdateTimingLegacy>(createUpdateTiming(0)), nullptr);
    // The board's back ends hold the same kind.
    EXPECT_NE(std::dynamic_pointer_cast<UpdateTimingLegacy>(backendAccess().getBackends()->getUpdateTiming()), nullptr);
  }
  EXPECT_EQ(createUpdateTiming(-1), nullptr);
  EXPECT_EQ(createUpdateTiming(129), nullptr);
}

TEST_F(TimingBoardTest, TheStateFollowsTheStatusBitsOfTheControlWord) {
  giveBoardTiming();
  const struct {
    std::uint32_t word;
    std::int32_t state;
  } cases[] = {
      {0x00010001, 2}, {0x00000001, 3}, {0x00090000, 5}, {0x000D0000, 6},
      {0x00070000, 4}, {0x00050000, 1}, {0x00000000, 3},
  };
  for (const auto& c : cases) {
    registers->values[0xBC] = c.word;
    std::int32_t state = -1;
    EXPECT_EQ(korva_base_compatible::getTimingState(legacy, 0, &state), 0) << std::hex << c.word;
    EXPECT_EQ(state, c.state) << std::hex << c.word;
  }
}

TEST_F(TimingBoardTest, TheStateOfABoardWithoutTimingOrAnUnreadableWordIsNoState) {
  registers->values[0xBC] = 0x00050000;
  std::int32_t state = -1;
  EXPECT_EQ(legacy.getTimingState(0, &state), WARNING_TIMINGSTATE_NOTIMINGMODE);
  EXPECT_EQ(state, 0xFFFF);

  // A failed read is no control word of 0 (which would be state 3).
  giveBoardTiming();
  registers->failReads.insert(0xBC);
  state = -1;
  EXPECT_EQ(legacy.getTimingState(0, &state), ERROR_REGISTER_READ_FAILED);
  EXPECT_EQ(state, 0);
}

TEST(BoardTimeCoding, YearDayAndSecondBecomeTheThreePresetWords) {
  const struct {
    float year, day, second;
    std::uint32_t timeWord, yearWord, secondWord;
  } cases[] = {
      // Day 045, 3723 s = 01:02:03. Digits by field: day tens 4 << 25 =
      // 0x08000000, day units 5 << 21 = 0x00A00000, hour units 1 << 14 =
      // 0x4000, minute units 2 << 7 = 0x100, second units 3: 0x08A04103.
      {2024.0f, 45.0f, 3723.0f, 0x08A04103, 0x0024, 3723},
      // Day 366, 86399 s = 23:59:59. 3 << 29 = 0x60000000, 6 << 25 =
      // 0x0C000000, 6 << 21 = 0x00C00000, 2 << 18 = 0x80000, 3 << 14 =
      // 0xC000, 5 << 11 = 0x2800, 9 << 7 = 0x480, 5 << 4 = 0x50, 9:
      // 0x6CC8ECD9. Year 2000 + 99 gives BCD 0x0099.
      {2099.0f, 366.0f, 86399.0f, 0x6CC8ECD9, 0x0099, 86399},
      // Fractions are dropped: 59.9 s is second 59 (5 << 4 | 9 = 0x59) of
      // day 001 (1 << 21 = 0x00200000).
      {2000.0f, 1.0f, 59.9f, 0x00200059, 0x0000, 59},
  };
  for (const auto& c : cases) {
    BOARD_ACQUISITION_PROP time;
    time.Year = c.year;
    time.Day = c.day;
    time.Second = c.second;
    std::uint32_t timeWord = 0, yearWord = 0, secondWord = 0;
    encodeTimeBcd(time, timeWord, yearWord, secondWord);
    EXPECT_EQ(timeWord, c.timeWord) << c.day << " " << c.second;
    EXPECT_EQ(yearWord, c.yearWord) << c.year;
    EXPECT_EQ(secondWord, c.secondWord) << c.second;
  }
  // 1234: thousands 1 << 12, hundreds 2 << 8, tens 3 << 4, units 4.
  EXPECT_EQ(encodeYearBcd(1234), 0x1234u);
}

TEST_F(TimingBoardTest, TheBoardTimeIsReadWhenTwoReadingsAgree) {
  registers->values[0xA0] = 0x6CC8ECD9;  // day 366, 23:59:59
  registers->values[0xA4] = 0x0124;      // only the two low digits count: 24
  registers->values[0xB8] = 0x84D20000;  // bits 27..16 = 0x4D2 = 1234 -> 234 ms
  BOARD_ACQUISITION_PROP time;
  EXPECT_EQ(readBoardTime(0, time), 0);
  EXPECT_EQ(time.Year, 2024.0f);
  EXPECT_EQ(time.Day, 366.0f);
  EXPECT_EQ(time.Second, 23.0f * 3600 + 59 * 60 + 59);
  EXPECT_EQ(time.SubSecValue, 234.0f);

  // Through the updater, into the board's record.
  EXPECT_EQ(legacy.updateSystemTimeStruct(0), 0);
  EXPECT_EQ(record().AcqProp.Second, 86399.0f);
  EXPECT_TRUE(registers->writes.empty());
}

// The time word changes on every read.
class RunningClockEntries : public update_test::RegisterEntries {
 public:
  std::int32_t SimDevRegisterRead(plat::HANDLE handle, std::uint32_t bar, std::uint32_t offset,
                                  std::uint32_t* value) override {
    if (bar == 1 && offset == 0xA0) {
      ++timeReads;
      values[0xA0] = 0x00200000u + timeReads % 10;  // day 1, second 0..9
    }
    return RegisterEntries::SimDevRegisterRead(handle, bar, offset, value);
  }
  int timeReads = 0;
};

TEST_F(TimingBoardTest, ABoardTimeThatNeverSettlesOrCannotBeReadIsAnError) {
  auto entries = std::make_shared<RunningClockEntries>();
  sim::installSimulatorDeviceAccess(entries);
  BOARD_ACQUISITION_PROP time;
  EXPECT_EQ(readBoardTime(0, time), ERR_INTERNAL_ERROR);
  EXPECT_EQ(entries->timeReads, 6);  // the first reading and one per round
  EXPECT_EQ(time.Second, 5.0f);      // the last round's reading kept

  entries->failReads.insert(0xB8);
  EXPECT_EQ(readBoardTime(0, time), ERROR_REGISTER_READ_FAILED);
}

TEST(McuValues, ReadModifyWriteWritesOnlyAChangedValueLittleEndian) {
  MemoryMcu mcu;
  mcu.memory = {{0x100, 0x34}, {0x101, 0x12}, {0x102, 0xFF}};
  EXPECT_EQ(readMcuValue(mcu, 0x100, 2), (std::pair<bool, std::uint32_t>{true, 0x1234}));

  int seenBoard = -1;
  const auto setBit9 = [&](std::uint32_t& value, int board) {
    value |= 0x200;
    seenBoard = board;
  };
  // 0x1234 already has bit 9 (0x200): nothing to write.
  EXPECT_EQ(updateMcuValue(3, mcu, 0x100, 2, setBit9), (std::pair<int, bool>{0, false}));
  EXPECT_EQ(seenBoard, 3);
  EXPECT_TRUE(mcu.writes.empty());

  mcu.memory[0x101] = 0x10;  // 0x1034
  EXPECT_EQ(updateMcuValue(3, mcu, 0x100, 2, setBit9), (std::pair<int, bool>{0, true}));
  ASSERT_EQ(mcu.writes.size(), 1u);
  EXPECT_EQ(mcu.writes[0].first, 0x100u);
  EXPECT_EQ(mcu.writes[0].second, (std::vector<std::uint8_t>{0x34, 0x12}));
  EXPECT_EQ(mcu.memory[0x102], 0xFF);  // beyond the length: untouched

  mcu.memory[0x101] = 0x10;
  mcu.failWrites = true;
  EXPECT_EQ(updateMcuValue(3, mcu, 0x100, 2, setBit9), (std::pair<int, bool>{ERROR_REGISTER_WRITE_FAILED, false}));
  mcu.failReads = true;
  EXPECT_EQ(updateMcuValue(3, mcu, 0x100, 2, setBit9), (std::pair<int, bool>{ERROR_REGISTER_READ_FAILED, false}));
  EXPECT_EQ(readMcuValue(mcu, 0x100, 4), (std::pair<bool, std::uint32_t>{false, 0}));

  // The configuration is applied by a read of 0x00FF1100.
  EXPECT_EQ(applyMcuConfig(mcu), ERROR_REGISTER_READ_FAILED);
  mcu.failReads = false;
  EXPECT_EQ(applyMcuConfig(mcu), 0);
  EXPECT_EQ(mcu.reads.back(), 0x00FF1100u);
}

TEST_F(TimingBoardTest, TheSharedMicrocontrollerByteBodiesNeedTheBoardsAccess) {
  std::uint8_t byte = 0x5A;
  EXPECT_EQ(readMcuByteOfBoard(0, 0x00FF0010, &byte), ERR_INTERNAL_ERROR);
  EXPECT_EQ(writeMcuByteOfBoard(0, 0x00FF0010, 1), ERR_INTERNAL_ERROR);

  auto mcu = std::make_shared<MemoryMcu>();
  mcu->memory[0x00FF0010] = 0xC3;
  backendFactories().mcuAccess.registerType("MCU_TEST", [mcu](int) { return mcu; });
  auto document = std::make_shared<pugi::xml_document>();
  ASSERT_TRUE(
      document->load_string("<Properties><BoardSetup><BaseBoard><McuType>MCU_TEST</McuType>"
                            "</BaseBoard></BoardSetup></Properties>"));
  documents().setPropertiesXML(document);
  backendAccess().getBackends()->createMcuAccess(0);

  EXPECT_EQ(readMcuByteOfBoard(0, 0x00FF0010, &byte), 0);
  EXPECT_EQ(byte, 0xC3);
  EXPECT_EQ(writeMcuByteOfBoard(0, 0x00FF0011, 0x7E), 0);
  EXPECT_EQ(mcu->memory[0x00FF0011], 0x7E);
  mcu->failReads = mcu->failWrites = true;
  byte = 0x5A;
  EXPECT_EQ(readMcuByteOfBoard(0, 0x00FF0010, &byte), ERROR_REGISTER_READ_FAILED);
  EXPECT_EQ(byte, 0x5A);
  EXPECT_EQ(writeMcuByteOfBoard(0, 0x00FF0010, 1), ERROR_REGISTER_WRITE_FAILED);
}

TEST(PtpIntervals, CodesGiveTheBaseTwoLogarithm) {
  // Codes 0..8 stand for 1/8 s .. 32 s: log2 from -3 to 5.
  for (std::uint32_t code = 0; code <= 8; ++code)
    EXPECT_EQ(ptpLogIntervalCode(code), static_cast<int>(code) - 3) << code;
  EXPECT_EQ(ptpLogIntervalCode(9), 0);
  EXPECT_EQ(ptpLogIntervalCode(0xFFFFFFFF), 0);
}

}  // namespace
}  // namespace timing_test
