// The linearization tables of a board property document: the table paths,
// the read into a lintable_t, the RTD points of a range and the lookups
// between temperature and resistance, and the KAD table steps. The tables
// are the fixture document tests/fixtures/lintable_board.xml (written by
// make_lintable_fixture.py from the IEC 60751 and NIST ITS-90 curves);
// expected values are read from its entries and interpolated here.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "CalFacet.h"
#include "KadAdapterData.h"
#include "KorvaBoardMgr.h"
#include "Linearization.h"
#include "one_board_fixture.h"

namespace linearization_test {
namespace {

using KorvaLinearization::TableBaseLinearization;

// The reader has to turn the unit texts of the document into these codes: the TC_K table is
// expected to give 0x80000 for its temperatures and 0x11003 for "mV".
constexpr uint32_t DegC = 0x80000u, MilliDegC = 0x81003u, Ohm = 0x30000u, mV = 0x11003u, V = 0x10000u;
// Codes 1 and 2 both lead to the PTX table, so kPtx stands for either of them. The fixture
// document has no table for kTypeT, which makes that code the "table missing" case in the tests
// below.
constexpr uint32_t kPtx = 2, kPtTest = 3, kTypeK = 4, kTypeJ = 5, kTypeT = 6;

// EXPECT_TRUE is used because an ASSERT_ macro cannot stand in a function that returns a value. If
// the load fails, the caller still gets a document, but an empty one, and the lookups after it
// fail as well.
std::shared_ptr<pugi::xml_document> fixture() {
  auto document = std::make_shared<pugi::xml_document>();
  EXPECT_TRUE(document->load_file(KORVA_LINTABLE_FIXTURE)) << KORVA_LINTABLE_FIXTURE;
  return document;
}

// Builds the smallest record the table functions need. InputOffset is left at the record's own
// default; a test that needs an offset or another sensor resistance sets it on the returned copy.
BOARD_AI_CHANNEL_PROP channel(uint32_t table, float low, float high, uint32_t unit = DegC) {
  BOARD_AI_CHANNEL_PROP c;
  c.Mode = 3;
  c.LinearisationTable = table;
  c.RangeMin = low;
  c.RangeMax = high;
  c.RangeUnit = unit;
  c.SensorRes0 = {100.0f, Ohm};
  return c;
}

class LinearizationTables : public cal_test::OneBoardTest {
 protected:
  void SetUp() override {
    OneBoardTest::SetUp();
    document = fixture();
    // Functions that take a board number find the tables through this document, while those that
    // take a node are given root() of the same one. Both ways therefore read the same entries.
    getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(document);
  }
  // A pugixml node is a handle into its document, so it is valid only as long as the member
  // `document` keeps that document alive.
  pugi::xml_node root() const { return document->document_element(); }
  // "Val" of the entry at a physical value of a fixture table.
  double valAt(const char* table, int phy) const {
    // The XPath compares PhyVal as text: an entry written "25.0" would not be found for 25. A miss
    // gives a null node, whose as_double() is 0, so the check below is what tells a missing entry
    // from a real 0.
    const pugi::xml_node entry = root()
                                     .select_node(("Variable/LinearizationTables/" + std::string(table) +
                                                   "/Entry[@PhyVal='" + std::to_string(phy) + "']")
                                                      .c_str())
                                     .node();
    EXPECT_TRUE(entry) << table << " " << phy;
    return entry.attribute("Val").as_double();
  }
  // The table line between two entries at t.
  double lineAt(const char* table, int phyA, int phyB, double t) const {
    // For t = 10 between 0 and 25 this is the value at 0 plus 10/25 of the step to the value at
    // 25. The difference of the values is a double, so dividing by the integer difference does not
    // truncate.
    return valAt(table, phyA) + (valAt(table, phyB) - valAt(table, phyA)) / (phyB - phyA) * (t - phyA);
  }
  std::shared_ptr<pugi::xml_document> document;
};

// A property document whose PTX table holds `count` entries PhyVal = Val
// = 0, 1, ... count - 1.
std::shared_ptr<pugi::xml_document> countingTable(int count) {
  // With PhyVal equal to Val, a collected point shows directly which entry it came from, and the
  // number of entries alone sets where the table ends.
  std::string text = "<P><Variable><LinearizationTables><PTX PhyValUnit='degC' ValUnit='Ohm' Res0='100 Ohm'>";
  for (int i = 0; i < count; ++i) text += "<Entry PhyVal='" + std::to_string(i) + "' Val='" + std::to_string(i) + "'/>";
  return cal_test::parse(text + "</PTX></LinearizationTables></Variable></P>");
}

TEST_F(LinearizationTables, EveryCodeHasItsPathOrNone) {
  const struct {
    uint32_t code;
    int result;
    const char* path;
  } cases[] = {
      {1, 0, "Variable/LinearizationTables/PTX"},
      {2, 0, "Variable/LinearizationTables/PTX"},
      {3, 0, "Variable/LinearizationTables/PT_TEST"},
      {4, 0, "Variable/LinearizationTables/TC_K"},
      {8, 0, "Variable/LinearizationTables/TC_N"},
      {14, 0, "Variable/LinearizationTables/TC_U"},
      {0, ERR_TARGET_UNKNOWN, ""},
      {15, ERR_TARGET_UNKNOWN, ""},
      {0x7FFFFC00u, ERR_TARGET_UNKNOWN, ""},
  };
  for (const auto& c : cases) {
    // The path starts with a text of its own, so the cases with an unknown code prove that the
    // function clears it and does not leave the caller's old path standing.
    std::string path = "old";
    EXPECT_EQ(TableBaseLinearization::GetTablePath(channel(c.code, 0, 1), path), c.result) << c.code;
    EXPECT_EQ(path, c.path) << c.code;
  }
}

TEST_F(LinearizationTables, TheTableIsReadWithItsUnitsAndAttributes) {
  lintable_t table;
  // This point and the attribute below show what a read does with a table already in use: the
  // points are replaced, giving 79 and not 80, while attributes the document does not name stay.
  table.points.push_back({{1.0f, DegC}, {1.0f, Ohm}});
  table.attributes["Kept"] = "yes";
  ASSERT_EQ(TableBaseLinearization::FillLinTableFromXML(channel(kTypeK, 0, 1), 0, table), ERR_NONE);
  ASSERT_EQ(table.size(), 79u);
  EXPECT_EQ(table.points[0].phy.Val, -200.0f);
  EXPECT_EQ(table.points[0].phy.Unit, DegC);
  // The table holds floats, so the double from the document must be narrowed before an exact
  // comparison.
  EXPECT_EQ(table.points[0].val.Val, static_cast<float>(valAt("TC_K", -200)));
  EXPECT_EQ(table.points[0].val.Unit, mV);
  EXPECT_EQ(table.attributes.at("ValUnit"), "mV");
  EXPECT_EQ(table.attributes.at("Kept"), "yes");
  // The second read goes into the same table, so the units and attributes of TC_K must give way to
  // those of PT_TEST.
  ASSERT_EQ(TableBaseLinearization::FillLinTableFromXML(channel(kPtTest, 0, 1), 0, table), ERR_NONE);
  EXPECT_EQ(table.points[0].val.Unit, 0x30003u);  // kOhm
  EXPECT_EQ(table.attributes.at("Res0"), "1 kOhm");
  EXPECT_EQ(table.attributes.at("Curve"), "IEC 60751");
}

TEST_F(LinearizationTables, ATableThatCannotBeReadFails) {
  const std::string head = "<P><Variable><LinearizationTables>";
  const std::string tail = "</LinearizationTables></Variable></P>";
  // The result depends on what is wrong. A missing unit, no entries or an entry without attributes
  // give ERR_INTERNAL_ERROR; a missing table, a missing Val or a number that does not parse to its
  // end give ERR_TARGET_UNKNOWN. Points are stored while reading, so the entry before "1x" stays
  // in the table although the call fails.
  const struct {
    const char* name;
    std::string table;
    int result;
    std::size_t pointsKept;
  } cases[] = {
      {"no table of the code", "<TC_K PhyValUnit='degC' ValUnit='mV'><Entry PhyVal='0' Val='0'/></TC_K>",
       ERR_TARGET_UNKNOWN, 0},
      {"no ValUnit", "<TC_T PhyValUnit='degC'><Entry PhyVal='0' Val='0'/></TC_T>", ERR_INTERNAL_ERROR, 0},
      {"no entries", "<TC_T PhyValUnit='degC' ValUnit='mV'/>", ERR_INTERNAL_ERROR, 0},
      {"entry without attributes", "<TC_T PhyValUnit='degC' ValUnit='mV'><Entry/></TC_T>", ERR_INTERNAL_ERROR, 0},
      {"a number with a tail",
       "<TC_T PhyValUnit='degC' ValUnit='mV'><Entry PhyVal='0' Val='0'/><Entry PhyVal='1x' Val='1'/></TC_T>",
       ERR_TARGET_UNKNOWN, 1},
      {"Val missing", "<TC_T PhyValUnit='degC' ValUnit='mV'><Note/><Entry PhyVal='1'/></TC_T>", ERR_TARGET_UNKNOWN, 0},
  };
  for (const auto& c : cases) {
    // Each case replaces the whole property document of board 0. The channel asks for TC_T
    // throughout, which is why a document with TC_K alone counts as having no table.
    getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(cal_test::parse(head + c.table + tail));
    lintable_t table;
    EXPECT_EQ(TableBaseLinearization::FillLinTableFromXML(channel(kTypeT, 0, 1), 0, table), c.result) << c.name;
    EXPECT_EQ(table.size(), c.pointsKept) << c.name;
  }
}

TEST_F(LinearizationTables, TheRtdPointsOfARangeBeginWithThePointBelowIt) {
  KorvaLinearization::RtdPoints val{};
  KorvaLinearization::RtdPoints phy{};
  int count = -1;
  // -200 is RangeMin: the previous point; 850 is RangeMax: a range point.
  ASSERT_EQ(TableBaseLinearization::CollectRtdPoints(root(), channel(kPtx, -200, 850), val, phy, count), ERR_NONE);
  // Entries stand 25 degrees apart: from -200 to 850 there are 42 steps and so 43 points, the last
  // at index 42.
  ASSERT_EQ(count, 43);
  EXPECT_EQ(phy[0], -200.0);
  EXPECT_EQ(val[0], valAt("PTX", -200));
  EXPECT_EQ(phy[1], -175.0);
  EXPECT_EQ(phy[42], 850.0);
  // A first entry above RangeMin: the point (0, 0) stands first.
  ASSERT_EQ(TableBaseLinearization::CollectRtdPoints(root(), channel(kPtx, -300, -150), val, phy, count), ERR_NONE);
  // The four points are (0, 0) and the entries at -200, -175 and -150.
  ASSERT_EQ(count, 4);
  EXPECT_EQ(phy[0], 0.0);
  EXPECT_EQ(val[0], 0.0);
  EXPECT_EQ(phy[1], -200.0);
  // A count that is still -1 afterwards shows that a failed table lookup leaves the output alone.
  // That differs from a range with too many points, which sets the count to 0.
  count = -1;
  EXPECT_EQ(TableBaseLinearization::CollectRtdPoints(root(), channel(kTypeT, 0, 1), val, phy, count),
            ERR_TARGET_UNKNOWN);
  EXPECT_EQ(count, -1);
}

TEST_F(LinearizationTables, AtMost129RtdPointsAreCollected) {
  // Entries run from 0 to 130, beyond both ranges used here, so the limit is reached by the range
  // and not by the end of the table.
  const auto table = countingTable(131);
  KorvaLinearization::RtdPoints val{};
  KorvaLinearization::RtdPoints phy{};
  int count = -1;
  // 0 is the point below the range, 1..128 the 128 range points.
  ASSERT_EQ(TableBaseLinearization::CollectRtdPoints(table->document_element(), channel(kPtx, 0, 128), val, phy, count),
            ERR_NONE);
  EXPECT_EQ(count, 129);
  EXPECT_EQ(phy[128], 128.0);
  // One degree more would need 130 points. The call then gives 1 and a count of 0, not a list cut
  // off at 129.
  EXPECT_EQ(TableBaseLinearization::CollectRtdPoints(table->document_element(), channel(kPtx, 0, 129), val, phy, count),
            1);
  EXPECT_EQ(count, 0);
}

TEST_F(LinearizationTables, TheResistanceAtATemperatureRange) {
  const struct {
    const char* name;
    BOARD_AI_CHANNEL_PROP channel;
    int result;
    double low, high;  // NaN: as on entry (-1)
  } cases[] = {
      {"table ends: the entries' own values", channel(kPtx, -200, 850), 0, valAt("PTX", -200), valAt("PTX", 850)},
      {"interpolated", channel(kPtx, 10, 60), 0, lineAt("PTX", 0, 25, 10), lineAt("PTX", 50, 75, 60)},
      {"above the table: kept", channel(kPtx, 10, 900), 0, lineAt("PTX", 0, 25, 10), -1.0},
      {"the range in millidegrees", channel(kPtx, 10000, 60000, MilliDegC), 0, lineAt("PTX", 0, 25, 10),
       lineAt("PTX", 50, 75, 60)},
      {"a range of another kind", channel(kPtx, 10, 60, Ohm), ERROR_AI_RANGE_NOT_VALID, -1.0, -1.0},
      {"no table", channel(kTypeT, 10, 60), ERR_TARGET_UNKNOWN, -1.0, -1.0},
  };
  for (const auto& c : cases) {
    // No entry has the resistance -1, so a bound that is still -1 was not written. For 10 to 900
    // degC the low bound is set and the high one stays, and the result is 0 all the same: a caller
    // can't tell from the result that a bound lies above the table.
    double low = -1.0;
    double high = -1.0;
    // Starting from 0 without a unit means that the 100 Ohm checked below must have been set by
    // the call.
    VALUEUNIT res0{0.0f, UNIT_NONE};
    ASSERT_EQ(TableBaseLinearization::GetRtdElectricalBounds(root(), c.channel, low, high, res0), c.result) << c.name;
    EXPECT_NEAR(low, c.low, 1e-9) << c.name;
    EXPECT_NEAR(high, c.high, 1e-9) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(res0.Val, 100.0f) << c.name;
      EXPECT_EQ(res0.Unit, Ohm) << c.name;
    }
  }
  // The input offset moves both bounds.
  BOARD_AI_CHANNEL_PROP offset = channel(kPtx, 0, 50);
  // The offset is added to the temperature before the lookup: 0 to 50 degC with an offset of 10
  // gives the resistances at 10 and 60 degC. GetRtdPhysicalBounds goes the other way and subtracts
  // it.
  offset.InputOffset = 10.0f;
  double low = 0.0, high = 0.0;
  VALUEUNIT res0{};
  ASSERT_EQ(TableBaseLinearization::GetRtdElectricalBounds(root(), offset, low, high, res0), ERR_NONE);
  EXPECT_NEAR(low, lineAt("PTX", 0, 25, 10), 1e-9);
  EXPECT_NEAR(high, lineAt("PTX", 50, 75, 60), 1e-9);
}

TEST_F(LinearizationTables, TheTemperatureAtAResistance) {
  const double r25 = valAt("PTX", 25);
  // 105 Ohm lies between 0 and 25 degC.
  const double t105 = 25.0 * (105.0 - 100.0) / (r25 - 100.0);
  // The expected value repeats the rounding to three decimals in float, half upwards, because the
  // results are compared exactly. With 109.73 Ohm at 25 degC, 105 Ohm gives about 12.84 degC.
  const float t105rounded = std::floor(static_cast<float>(t105 * 1000.0 + 0.5)) / 1000.0f;
  const struct {
    const char* name;
    double sensorOhm;
    float inputOffset;
    double low, high;
    float expectLow, expectHigh;
  } cases[] = {
      {"entries", 100.0, 0.0f, 100.0, r25, 0.0f, 25.0f},
      {"within 0.0001 of an entry", 100.0, 0.0f, 100.00009, r25 - 0.00009, 0.0f, 25.0f},
      {"less the input offset", 100.0, 2.0f, 100.0, r25, -2.0f, 23.0f},
      {"interpolated, three decimals", 100.0, 0.0f, 100.0, 105.0, 0.0f, t105rounded},
      {"a PT1000 sensor", 1000.0, 0.0f, 1000.0, 1050.0, 0.0f, t105rounded},
  };
  for (const auto& c : cases) {
    BOARD_AI_CHANNEL_PROP ch = channel(kPtx, 0, 0);
    // The resistances are scaled by the ratio of the table's nominal resistance to the sensor's. A
    // 1000 Ohm sensor at 1050 Ohm is looked up as 105 Ohm and must give the same temperature as a
    // 100 Ohm sensor at 105 Ohm.
    ch.SensorRes0 = {static_cast<float>(c.sensorOhm), Ohm};
    ch.InputOffset = c.inputOffset;
    double low = -1.0, high = -1.0;
    ASSERT_EQ(TableBaseLinearization::GetRtdPhysicalBounds(ch, 0, c.low, c.high, low, high), ERR_NONE) << c.name;
    EXPECT_EQ(low, c.expectLow) << c.name;
    EXPECT_EQ(high, c.expectHigh) << c.name;
  }
  BOARD_AI_CHANNEL_PROP none = channel(kPtx, 0, 0);
  // A nominal resistance of 0 allows no such ratio, so the call has to fail before it looks up a
  // temperature.
  none.SensorRes0 = {0.0f, Ohm};
  double low = 0.0, high = 0.0;
  EXPECT_EQ(TableBaseLinearization::GetRtdPhysicalBounds(none, 0, 100.0, 110.0, low, high), ERR_INTERNAL_ERROR);
  EXPECT_EQ(TableBaseLinearization::GetRtdPhysicalBounds(channel(kTypeT, 0, 0), 0, 100.0, 110.0, low, high),
            ERR_TARGET_UNKNOWN);
}

TEST_F(LinearizationTables, TheInterpolationPointsOfAnRtdSpan) {
  const BOARD_AI_CHANNEL_PROP ch = channel(kPtx, 0, 100);
  const double low = valAt("PTX", 0);
  const double high = valAt("PTX", 100);
  KorvaLinearization::InterpolPoints points{};
  // The 128 points divide the resistance span evenly and hold temperatures scaled to the range: 0
  // degC becomes -2147483392, and 50 degC, the middle of 0 to 100, becomes 0. Point k lies in
  // memory entry (k + 64) % 128.
  ASSERT_EQ(TableBaseLinearization::CalcRtdInterpolPoints(root(), ch, low, high, points), ERR_NONE);
  // Memory entry 64 is point 0, at RangeMin.
  EXPECT_EQ(points[64], -2147483392);
  // Memory entry 0 is point 64, the middle of the electrical span.
  const double xMid = low + 64 * ((high - low) * 0.0078125);
  // The curve is bent, so the middle of the resistance span is not exactly 50 degC and may lie on
  // either side of that entry. The expected value takes the table segment that holds it.
  const double t = xMid < valAt("PTX", 50)
                       ? 25.0 + 25.0 * (xMid - valAt("PTX", 25)) / (valAt("PTX", 50) - valAt("PTX", 25))
                       : 50.0 + 25.0 * (xMid - valAt("PTX", 50)) / (valAt("PTX", 75) - valAt("PTX", 50));
  // The tolerance is two counts of the scaled integer, on a scale where 50 degrees are 2147483392
  // counts.
  EXPECT_NEAR(points[0], (t - 50.0) / (50.0 / 2147483392.0), 2.0);
  // The points rise with the resistance in point order.
  for (int k = 1; k < 128; ++k) EXPECT_GT(points[(k + 64) % 128], points[(k + 63) % 128]) << k;
}

// An adapter that is either an RTD or a thermocouple type, as `rtd` says. Its physical limits are
// what the KAD step uses as the ends of the hardware range.
class TestAdapter : public IfKADData {
 public:
  TestAdapter(int32_t type, bool rtd, float minPhys, float maxPhys)
      : type_(type), rtd_(rtd), min_(minPhys), max_(maxPhys) {}
  int32_t getType() const override { return type_; }
  bool isChargeAdapter() const override { return false; }
  bool isVoltageAdapter() const override { return false; }
  bool isRTDAdapter() const override { return rtd_; }
  bool isThermocoupleAdapter() const override { return !rtd_; }
  float getMinPhysVal() const override { return min_; }
  float getMaxPhysVal() const override { return max_; }

 private:
  int32_t type_;
  bool rtd_;
  float min_, max_;
};

// The table is looked up again on each call, so a test sees what the last kadLinearizedRange left
// for that channel of board 0.
const lintable_t& keptTable(int channel) {
  return getBoardMgr().partAt<BoardFacetAccess>(0)->facet<CalFacet>().channelLinTable(channel);
}

TEST_F(LinearizationTables, TheKadStepsKeepA129PointTable) {
  // Type K thermocouple without adapter data: the table's own mV.
  BOARD_AI_CHANNEL_PROP k = channel(kTypeK, 0, 1000);
  k.Mode = 13;
  // Without adapter data the bounds come from the table alone. Its values are in mV and the
  // hardware range is in V, hence the division by 1000 below.
  ASSERT_EQ(KorvaLinearization::kadLinearizedRange(0, 5, k, nullptr), ERR_NONE);
  EXPECT_FLOAT_EQ(k.HWRangeMin, static_cast<float>(valAt("TC_K", 0) / 1000.0));
  EXPECT_FLOAT_EQ(k.HWRangeMax, static_cast<float>(valAt("TC_K", 1000) / 1000.0));
  ASSERT_EQ(keptTable(5).size(), 129u);
  EXPECT_FLOAT_EQ(keptTable(5).points.back().phy.Val, 1000.0f);
  // With adapter data the table spans the adapter's physical values.
  const TestAdapter tc(3, false, -10.0f, 10.0f);
  BOARD_AI_CHANNEL_PROP j = channel(kTypeJ, -200, 1200);
  j.Mode = 14;
  ASSERT_EQ(KorvaLinearization::kadLinearizedRange(0, 6, j, &tc), ERR_NONE);
  EXPECT_FLOAT_EQ(j.HWRangeMin, -10.0f);
  EXPECT_FLOAT_EQ(j.HWRangeMax, 10.0f);
  // An RTD adapter whose transfer line is the identity on 0..6000 Ohm, a
  // PT1000 sensor on the PT100 table: resistances ten times the table's.
  const TestAdapter pt(11, true, 0.0f, 7.5f);
  // The adapter gives 7.5 V for 6000 Ohm, or 0.00125 V per Ohm. At 0 degC the sensor has 1000 Ohm,
  // which makes 1.25 V; at 100 degC it has ten times the PTX entry.
  BOARD_AI_CHANNEL_PROP r = channel(kPtx, 0, 100);
  r.Mode = 34;
  r.SensorRes0 = {1000.0f, Ohm};
  ASSERT_EQ(KorvaLinearization::kadLinearizedRange(0, 7, r, &pt), ERR_NONE);
  EXPECT_NEAR(r.HWRangeMin, 1000.0 * 0.00125, 1e-5);
  EXPECT_NEAR(r.HWRangeMax, valAt("PTX", 100) * 10.0 * 0.00125, 1e-5);
  EXPECT_EQ(keptTable(7).size(), 129u);
  // The thermocouple above managed without adapter data, but an RTD needs the adapter's transfer
  // line to get from Ohm to volts, so here a null pointer ends in a warning code.
  EXPECT_EQ(KorvaLinearization::kadLinearizedRange(0, 7, r, nullptr), WARNING_AI_MODE_KAD_NO_KAD_DATA);
  // A range beyond the table keeps the table stored before.
  BOARD_AI_CHANNEL_PROP beyond = r;
  // 2000 degC lies above the last PTX entry at 850, so no upper bound can be found and the call
  // has to fail before it stores a table.
  beyond.RangeMax = 2000.0f;
  EXPECT_EQ(KorvaLinearization::kadLinearizedRange(0, 7, beyond, &pt), ERR_INTERNAL_ERROR);
  EXPECT_EQ(keptTable(7).size(), 129u);
}

}  // namespace
}  // namespace linearization_test
