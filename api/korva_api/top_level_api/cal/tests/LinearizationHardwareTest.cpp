// The interpolation memory's writes on a board whose BAR 1 registers are
// recorded: the order of page selects and data, the enable bits of the
// other channels, the scaling of a kept table onto the channel's range,
// switching a channel off, and what a failing register leaves behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <pugixml.hpp>
#include <utility>
#include <vector>

#include "ApiErrorCodes.h"
#include "Linearization.h"
#include "UpdateBoardFixture.h"

namespace linearization_hw_test {
namespace {

using KorvaLinearization::TableBaseLinearization;
using Writes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

constexpr uint32_t DegC = 0x80000u, Ohm = 0x30000u;

// The writes of one channel's memory: sixteen page selects, each with its
// eight points, then the enable word.
Writes expectedWrites(std::uint32_t control, int hw, const KorvaLinearization::InterpolPoints& points) {
  Writes writes;
  const std::uint32_t select = (control & 0xFFu) | (1u << (hw + 8));
  for (std::uint32_t i = 0; i < 128; ++i) {
    if (i % 8 == 0) writes.emplace_back(0x250, 0xFF000000u | (i << 16) | select);
    writes.emplace_back(0x254 + 4 * (i % 8), static_cast<std::uint32_t>(points[i]));
  }
  writes.emplace_back(0x250, (1u << hw) | (control & 0xFFu));
  return writes;
}

BOARD_AI_CHANNEL_PROP channel(uint32_t table, float low, float high) {
  BOARD_AI_CHANNEL_PROP c;
  c.LinearisationTable = table;
  c.RangeMin = low;
  c.RangeMax = high;
  c.RangeUnit = DegC;
  c.SensorRes0 = {100.0f, Ohm};
  return c;
}

// 129 points whose physical values run from `low` (point 0) to `high`
// (point 127) in equal steps.
lintable_t rampTable(float low, float high, std::size_t size = 129) {
  lintable_t t;
  for (std::size_t i = 0; i < size; ++i)
    t.points.push_back({{low + (high - low) * static_cast<float>(i) / 127.0f, DegC}, {static_cast<float>(i), Ohm}});
  return t;
}

class LinearizationHardware : public update_test::UpdateBoardTest {};

TEST_F(LinearizationHardware, PagesAreWrittenThenTheChannelIsEnabled) {
  registers->values[0x250] = 0x00000005;  // channels 0 and 2 enabled
  KorvaLinearization::InterpolPoints points{};
  for (int i = 0; i < 128; ++i) points[i] = i * 1000 - 64000;
  ASSERT_EQ(KorvaLinearization::WriteInterpolPointsToHW(0, 3, points), ERR_NONE);
  EXPECT_EQ(registers->writes, expectedWrites(0x5, 3, points));
  EXPECT_EQ(registers->values[0x250], 0x0000000Du);
}

TEST_F(LinearizationHardware, AFailedControlReadWritesNothing) {
  registers->failReads.insert(0x250);
  KorvaLinearization::InterpolPoints points{};
  EXPECT_EQ(KorvaLinearization::WriteInterpolPointsToHW(0, 1, points), ERR_GET_VALUE);
  TableBaseLinearization::DefaultUpdater updater;
  EXPECT_EQ(updater.update(lintable_t{}, pugi::xml_node(), channel(1, 0, 100), 0, 1), ERR_GET_VALUE);
  EXPECT_TRUE(registers->writes.empty());
}

TEST_F(LinearizationHardware, AFailedWriteEndsTheWriteOut) {
  registers->failWrites.insert(0x254 + 4 * 3);
  KorvaLinearization::InterpolPoints points{};
  EXPECT_EQ(KorvaLinearization::WriteInterpolPointsToHW(0, 0, points), ERR_SET_VALUE);
  // The page select and the first three points.
  EXPECT_EQ(registers->writes.size(), 4u);
  EXPECT_EQ(KorvaLinearization::WriteInterpolPointsToHW(0, 8, points), ERR_PARAM_INVALID);
  EXPECT_EQ(registers->writes.size(), 4u);
}

TEST_F(LinearizationHardware, AKeptTableIsScaledOntoTheRange) {
  // 0..100 degC: RangeMin -> -0x7FFFFF00, RangeMax -> +0x7FFFFF00, the
  // middle 50 degC -> 0; point 64 lies at 50.3937 degC.
  const lintable_t table = rampTable(0.0f, 100.0f);
  ASSERT_EQ(TableBaseLinearization::WriteTableToHW(table, channel(4, 0, 100), 0, 2), ERR_NONE);
  const Writes& w = registers->writes;
  ASSERT_EQ(w.size(), 145u);
  // Entries 0..63 hold points 64..127, entries 64..127 points 0..63.
  const auto entry = [&w](int j) { return static_cast<std::int32_t>(w[1 + (j / 8) * 9 + j % 8].second); };
  EXPECT_EQ(entry(64), -2147483392);
  EXPECT_EQ(entry(63), 2147483392);
  const double phy64 = static_cast<double>(table.points[64].phy.Val);
  EXPECT_EQ(entry(0), static_cast<std::int32_t>((phy64 - 50.0) / (50.0 / 2147483392.0)));
}

TEST_F(LinearizationHardware, PointsBeyondTheInt32RangeSaturate) {
  // 0..1 degC with points from -100 to 100 degC: point 127 lies far
  // beyond +0x7FFFFFFF, point 0 far below -0x80000000.
  ASSERT_EQ(TableBaseLinearization::WriteTableToHW(rampTable(-100.0f, 100.0f), channel(4, 0, 1), 0, 0), ERR_NONE);
  const Writes& w = registers->writes;
  ASSERT_EQ(w.size(), 145u);
  const auto entry = [&w](int j) { return static_cast<std::int32_t>(w[1 + (j / 8) * 9 + j % 8].second); };
  EXPECT_EQ(entry(63), 2147483647);       // point 127
  EXPECT_EQ(entry(64), -2147483647 - 1);  // point 0
}

TEST_F(LinearizationHardware, OnlyA129PointTableIsWritten) {
  for (std::size_t size : {128u, 130u}) {
    EXPECT_EQ(TableBaseLinearization::WriteTableToHW(rampTable(0, 100, size), channel(4, 0, 100), 0, 0),
              ERR_INTERNAL_ERROR)
        << size;
  }
  EXPECT_TRUE(registers->writes.empty());
}

TEST_F(LinearizationHardware, TheUpdaterSwitchesOrWritesByTheTableCode) {
  TableBaseLinearization::DefaultUpdater updater;
  const lintable_t table = rampTable(0.0f, 100.0f);
  const struct {
    const char* name;
    uint32_t code;
    int channel;
    int result;
    std::size_t writes;
  } cases[] = {
      {"none: only the channel's enable bit", 1, 2, ERR_NONE, 1},
      {"not supported: the same", 0x7FFFFC00u, 2, ERR_NONE, 1},
      {"a thermocouple table: the kept table", 4, 2, ERR_NONE, 145},
      {"no table code", 0, 2, ERR_FUNCTION_NOT_IMPLEMENTED, 0},
      {"beyond the codes", 15, 2, ERR_FUNCTION_NOT_IMPLEMENTED, 0},
      {"a channel without memory", 1, 8, ERR_PARAM_INVALID, 0},
  };
  for (const auto& c : cases) {
    registers->writes.clear();
    registers->values[0x250] = 0x0000000F;
    EXPECT_EQ(updater.update(table, pugi::xml_node(), channel(c.code, 0, 100), 0, c.channel), c.result) << c.name;
    EXPECT_EQ(registers->writes.size(), c.writes) << c.name;
    if (c.writes == 1) {
      EXPECT_EQ(registers->writes[0], std::make_pair(0x250u, 0x0000000Bu)) << c.name;
    }
  }
}

TEST_F(LinearizationHardware, AnRtdChannelIsWrittenFromItsTable) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(
      "<P><Variable><LinearizationTables><PTX PhyValUnit='degC' ValUnit='Ohm' Res0='100 Ohm'>"
      "<Entry PhyVal='-200' Val='18.52'/><Entry PhyVal='0' Val='100'/><Entry PhyVal='100' Val='138.51'/>"
      "<Entry PhyVal='200' Val='175.86'/></PTX></LinearizationTables></Variable></P>"));
  BOARD_AI_CHANNEL_PROP rtd = channel(2, 0, 100);
  rtd.Mode = 3;
  KorvaLinearization::InterpolPoints points{};
  ASSERT_EQ(TableBaseLinearization::CalcRtdInterpolPoints(document.document_element(), rtd, 100.0, 138.51, points),
            ERR_NONE);
  TableBaseLinearization::DefaultUpdater updater;
  ASSERT_EQ(updater.update(lintable_t{}, document.document_element(), rtd, 0, 4), ERR_NONE);
  EXPECT_EQ(registers->writes, expectedWrites(0, 4, points));
  // One straight segment: point 64 lies at 50 degC, the middle.
  EXPECT_EQ(points[64], -2147483392);
  EXPECT_EQ(points[0], 0);
}

}  // namespace
}  // namespace linearization_hw_test
