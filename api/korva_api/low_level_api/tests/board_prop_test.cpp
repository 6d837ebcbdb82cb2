// Reset defaults of the per-board record.
#include <gtest/gtest.h>

#include <cstring>

#include "BoardProp.h"

// Fills a record with values that differ from the defaults, resets it with initBoardProp() and
// reads the fields back. The reset is selective and not a plain assignment of a new record: the
// maps for output constants and patterns and the trigger source of a frequency output keep their
// content. Code that needs those gone has to clear them itself.
TEST(BoardProp, ResetGivesTheDefaultsAndKeepsTheOutputMaps) {
  static BOARD_PROP record;  // large; kept off the stack
  record.hDevice = reinterpret_cast<plat::HANDLE>(0x55);
  std::strcpy(record.DriverName, "KorvaPxi");
  record.Opened = record.AcqRunning = record.NoDeviceAccess = true;
  record.TypeInfo.BaseModel = 7;
  record.SystemInfo.ChassisNo = 3;
  // High indexes show that the reset goes through the array and does not stop at the first
  // element.
  record.AiChnProp[31].HWInputOffset = 9.0f;
  record.CanChnProp[3].Mode = 2;
  record.UpdateState.BoardPresent = 1;
  record.ChannelGroups.AI = {1, 2};
  // Also a map, but it is emptied with the rest, unlike the two output maps that follow.
  record.CntChannelMap["Gate"] = {87.5f, 62.5f};
  record.AoConstantValues["Level"] = 5;
  record.AoPatternMemory["Pattern"].values = {1, 2, 3};
  record.SigRouting.FreqOut[1].ClkInterval = 11;
  record.SigRouting.FreqOut[1].TrigSource = 12;
  record.ARefChnProp.Value.unit = 0x1234;
  record.DeviceIndex = 4;

  initBoardProp(nullptr, record);
  EXPECT_EQ(record.hDevice, nullptr);
  EXPECT_STREQ(record.DriverName, "");
  EXPECT_FALSE(record.Opened || record.AcqRunning || record.NoDeviceAccess || record.Simulated);
  for (std::uint32_t v : {record.TypeInfo.BaseModel, record.TypeInfo.BaseVersion, record.TypeInfo.ConModel,
                          record.TypeInfo.ConVersion, record.TypeInfo.BaseFWRevision, record.TypeInfo.FeatureSet})
    EXPECT_EQ(v, 0xFFFFFFFFu);
  EXPECT_EQ(record.TypeInfo.FPGAType, 0u);
  const BOARD_SYSTEM_INFO& s = record.SystemInfo;
  for (std::int32_t v : {s.PCIBusNo, s.DevNo, s.SlotNo, s.BoardInternalSegmentNo, s.ChassisNo, record.DeviceIndex})
    EXPECT_EQ(v, -1);
  EXPECT_EQ(record.AiChnProp[31].HWInputOffset, 0.0f);
  EXPECT_EQ(record.CanChnProp[3].Mode, 0u);
  EXPECT_EQ(record.UpdateState.BoardPresent, 0u);
  EXPECT_TRUE(record.ChannelGroups.AI.empty());
  EXPECT_TRUE(record.CntChannelMap.empty());
  EXPECT_EQ(record.AcqProp.StartDelay.unit, kNoUnitCode);
  EXPECT_EQ(record.AcqProp.CorrLimit.unit, kNoUnitCode);
  // This unit goes back to 0 and not to kNoUnitCode, which the two acquisition units above get.
  EXPECT_EQ(record.ARefChnProp.Value.unit, 0u);
  EXPECT_EQ(record.SigRouting.FreqOut[1].ClkInterval, 0u);
  EXPECT_EQ(record.SigRouting.FreqOut[1].TrigSource, 12u) << "the frequency outputs keep their trigger source";
  EXPECT_EQ(record.AoConstantValues.at("Level"), 5);
  EXPECT_EQ(record.AoPatternMemory.at("Pattern").values.size(), 3u);
}
