// The RTD and KAD range conversions through the seams the wiring fills, on
// a simulated 4130 LV whose property document carries the fixture tables
// of tests/fixtures/lintable_board.xml (no listed board has an RTD or
// thermocouple mode yet). The electrical range is the PTX table's.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

#include "AmplifierRange.h"
#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "CalFacet.h"
#include "KorvaBoardMgr.h"
#include "Linearization.h"
#include "simulated_library.h"

namespace simulated_linearization_test {
namespace {

constexpr int kChannel = 2;
constexpr std::uint32_t DegC = 0x80000u, MilliDegC = 0x81003u, V = 0x10000u, Ohm = 0x30000u, mA = 0x21003u;

class SimulatedLinearizationRange : public korva_test::SimulatedLibraryFixture {
 protected:
  void SetUp() override {
    korva_test::SimulatedLibraryFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tables.load_file(KORVA_LINTABLE_FIXTURE));
    pugi::xml_document* properties = getBoardMgr().part<BoardDocuments>(0)->getPropertiesXML();
    ASSERT_NE(properties, nullptr);
    pugi::xml_node root = properties->document_element();
    pugi::xml_node variable = root.child("Variable") ? root.child("Variable") : root.append_child("Variable");
    variable.append_copy(tables.document_element().child("Variable").child("LinearizationTables"));
  }
  double ptxVal(int phy) const {
    return tables.select_node(("//PTX/Entry[@PhyVal='" + std::to_string(phy) + "']").c_str())
        .node()
        .attribute("Val")
        .as_double();
  }
  // A PT100 at 1 mA on the PTX table.
  static BOARD_AI_CHANNEL_PROP pt100(float low, float high, std::uint32_t unit) {
    BOARD_AI_CHANNEL_PROP record = g_boardProps[0].AiChnProp[kChannel];
    record.Mode = 3;
    record.LinearisationTable = 2;
    record.Excitation = 1.0f;
    record.ExcitationUnit = mA;
    record.SensorRes0 = {100.0f, Ohm};
    record.InputOffset = 0.0f;
    record.RangeMin = low;
    record.RangeMax = high;
    record.RangeUnit = unit;
    return record;
  }
  pugi::xml_document tables;
};

TEST_F(SimulatedLinearizationRange, AnRtdRangeGetsTheTablesResistances) {
  for (const auto& [low, high, unit] :
       {std::tuple{-200.0f, 850.0f, DegC}, std::tuple{-200000.0f, 850000.0f, MilliDegC}}) {
    BOARD_AI_CHANNEL_PROP record = pt100(low, high, unit);
    ASSERT_EQ(amplifierrange::LogicalRangeToAmplifierRange(0, kChannel, record), ERR_NONE) << unit;
    // I x R(T) / Res0 x R0 = 0.001 A x R(T).
    EXPECT_FLOAT_EQ(record.HWRangeMin, static_cast<float>(0.001 * ptxVal(-200))) << unit;
    EXPECT_FLOAT_EQ(record.HWRangeMax, static_cast<float>(0.001 * ptxVal(850))) << unit;
    EXPECT_EQ(record.HWInputOffset, 0.0f);
    // And back to the temperatures, in the range's unit.
    record.RangeMin = record.RangeMax = 0.0f;
    ASSERT_EQ(amplifierrange::AmplifierRangeToLogicalRange(0, kChannel, record), ERR_NONE) << unit;
    EXPECT_EQ(record.RangeMin, low) << unit;
    EXPECT_EQ(record.RangeMax, high) << unit;
  }
  BOARD_AI_CHANNEL_PROP volts = pt100(-1.0f, 1.0f, V);
  volts.HWRangeMin = 7.0f;
  EXPECT_EQ(amplifierrange::LogicalRangeToAmplifierRange(0, kChannel, volts), ERROR_AI_RANGE_NOT_VALID);
  EXPECT_EQ(volts.HWRangeMin, 7.0f);
}

TEST_F(SimulatedLinearizationRange, TheKadTableStepsKeepTheChannelsTable) {
  BOARD_AI_CHANNEL_PROP record = pt100(0.0f, 1000.0f, DegC);
  record.Mode = 13;  // "KAD-BR-TH-K"
  record.LinearisationTable = 4;
  ASSERT_EQ(KorvaLinearization::kadLinearizedRange(0, kChannel, record, nullptr), ERR_NONE);
  const lintable_t& kept = getBoardMgr().part<BoardFacetAccess>(0)->facet<CalFacet>().channelLinTable(kChannel);
  ASSERT_EQ(kept.size(), 129u);
  EXPECT_EQ(kept.points.front().phy.Val, 0.0f);
  EXPECT_FLOAT_EQ(kept.points.back().phy.Val, 1000.0f);
  EXPECT_FLOAT_EQ(record.HWRangeMax, kept.points.back().val.Val / 1000.0f);
}

}  // namespace
}  // namespace simulated_linearization_test
