// Excitation DAC codes from calibration tables of a base EEPROM document:
// table choice, windows and extrapolation, refused codes, the dual-DAC
// handler, and the node helpers of the AI updaters.
#include <gtest/gtest.h>

#include <boost/algorithm/hex.hpp>

#include "ApiErrorCodes.h"
#include "DualDacExcitationHandler.h"
#include "ExcitationCalculator.h"
#include "ValueText.h"
#include "update_ai_test_board.h"

namespace {

using namespace paramupdateai;

constexpr std::uint32_t kExcVolt = 0x10000, kExcMilliVolt = 0x11003, kExcMilliAmpere = 0x21003,
                        kExcMicroAmpere = 0x21006;

// Channel 0: voltage tables (tag 5 "mV" is skipped, tag 1 serves 0..20 V,
// tag 2 above), the current table tag 3. Channel 1 lacks the codes of ID2.
const std::string kExcitationE2Prom =
    "<E2PromData><CalMethod>"
    "<AI_ExcVoltage Unit='mV' Tag='5'><ID0>10</ID0><ID1>1</ID1></AI_ExcVoltage>"
    "<AI_ExcVoltage Unit=' V ' Min='0' Max='20' Tag='1'><ID0>10</ID0><ID1>5</ID1><Note/><ID2>1</ID2></AI_ExcVoltage>"
    "<AI_ExcVoltage Unit='V' Min='20' Max='30' Tag='2'><ID0>30</ID0><ID1>25</ID1></AI_ExcVoltage>"
    "<AI_SensorSupplyVoltage Unit='V' Min='100' Tag='4'><ID0>200</ID0><ID1>100</ID1></AI_SensorSupplyVoltage>"
    "<AI_ExcCur Unit='mA' Tag='3'><ID0>20</ID0><ID1>4</ID1></AI_ExcCur>"
    "<AI_BridgeShunt Unit='uA' Tag='4294967295'><ID0>20</ID0><ID1>4</ID1></AI_BridgeShunt>"
    "<AI_IEPEExcCur Unit='mA' Tag='6'><ID0>4</ID0></AI_IEPEExcCur>"
    "</CalMethod><BaseCal>"
    "<AI0><ExcVoltage Tag='1'><ID0>40000</ID0><ID1>20000</ID1><ID2>4000</ID2></ExcVoltage>"
    "<ExcVoltage Tag='2'><ID0>60000</ID0><ID1>50000</ID1></ExcVoltage>"
    "<SensorSupplyVoltage Tag='4'><ID0>1000</ID0><ID1>500</ID1></SensorSupplyVoltage>"
    "<ExcCur Tag='3'><ID0>30000</ID0><ID1>6000</ID1></ExcCur></AI0>"
    "<AI1><ExcVoltage Tag='1'><ID0>50000</ID0><ID1>20000</ID1></ExcVoltage></AI1>"
    "<AI2><ExcVoltage Tag='1'><ID0>50000</ID0><ID1>20000</ID1><ID2>4000</ID2></ExcVoltage></AI2>"
    "<AI3><ExcVoltage Tag='1'><ID0>4000</ID0><ID1>20000</ID1><ID2>40000</ID2></ExcVoltage></AI3>"
    "</BaseCal></E2PromData>";

// Every test starts with the document above loaded; a test that needs another one calls describe
// again, which replaces it.
class Excitation : public update_ai_test::CalBoard {
 protected:
  void SetUp() override {
    CalBoard::SetUp();
    describe("<BoardProperties/>", kExcitationE2Prom);
  }
  // The unit fixes the quantity served, the second argument names the tables under CalMethod
  // (points and ranges), the third the elements of a channel under BaseCal (codes). The two sides
  // are joined by equal Tag attributes, and a point and its code by equal ID numbers.
  const ExcitationCalculator voltage{kExcVolt, "AI_ExcVoltage", "ExcVoltage"};
};

// A code lies on the line through two neighbouring points of the chosen table. For 2.5 V the
// points are 5 V with 20000 and 1 V with 4000, so 4000 + 1.5 * 4000 = 10000. The same line goes on
// below the last point: 0.5 V gives 4000 - 0.5 * 4000 = 2000. For 26 V the second table serves:
// 50000 + 1 * 2000 = 52000.
TEST_F(Excitation, CodesBetweenAndBeyondThePoints) {
  const struct Case {
    const char* name;
    int channel;
    VALUEUNIT request;
    int tag;
    std::uint32_t code;
  } cases[] = {
      {"between 5 V and 1 V", 0, {2.5f, kExcVolt}, 1, 10000},
      {"in millivolts", 0, {2500.0f, kExcMilliVolt}, 1, 10000},
      {"on a point", 0, {5.0f, kExcVolt}, 1, 20000},
      {"on the top point", 0, {10.0f, kExcVolt}, 1, 40000},
      {"below the last point: the last two", 0, {0.5f, kExcVolt}, 1, 2000},
      {"the table of the range", 0, {26.0f, kExcVolt}, 2, 52000},
      // The top segment, not the secant from the last to the first point:
      // 20000 + (12 - 5) * 6000.
      {"above the top point", 2, {12.0f, kExcVolt}, 1, 62000},
  };
  for (const Case& c : cases) {
    ExcVals dac;
    int tag = -1;
    EXPECT_EQ(voltage.calculateDac(0, c.channel, c.request, dac, tag), ERR_NONE) << c.name;
    EXPECT_EQ(tag, c.tag) << c.name;
    EXPECT_EQ(dac.dac, c.code) << c.name;
    // The result repeats the request in the caller's own unit: 2500 mV stays 2500 mV, although the
    // table is in volts.
    EXPECT_EQ(dac.excitation.Val, c.request.Val) << c.name;
    EXPECT_EQ(dac.excitation.Unit, c.request.Unit) << c.name;
  }
  // A table with Min only serves any value.
  const ExcitationCalculator supply{kExcVolt, "AI_SensorSupplyVoltage", "SensorSupplyVoltage"};
  ExcVals dac;
  int tag = -1;
  // 50 V lies below the table's Min of 100, yet without a Max the range is not applied. The line
  // through 200 V with 1000 and 100 V with 500 gives 250.
  EXPECT_EQ(supply.calculateDac(0, 0, {50.0f, kExcVolt}, dac, tag), ERR_NONE);
  EXPECT_EQ(tag, 4);
  EXPECT_EQ(dac.dac, 250u);
}

// The refusals share one error code; the tag tells how far the calculation came. It stays -1 when
// no usable table was found, and holds the table's tag when only the channel's codes failed.
TEST_F(Excitation, Refusals) {
  // The tag 4294967295 of this table is -1 as a signed 32-bit number, the same value that means no
  // table was chosen, so the table cannot be used.
  const ExcitationCalculator shunt{kExcMicroAmpere, "AI_BridgeShunt", "BridgeShunt"};
  const ExcitationCalculator iepe{kExcMilliAmpere, "AI_IEPEExcCur", "IEPEExcCur"};
  const ExcitationCalculator missing{kExcVolt, "AI_NoSuchTable", "NoSuchTable"};
  const struct Case {
    const char* name;
    const ExcitationCalculator* calculator;
    int channel;
    VALUEUNIT request;
    int tag;
  } cases[] = {
      {"another quantity", &voltage, 0, {4.0f, kExcMilliAmpere}, -1},
      {"no table element", &missing, 0, {4.0f, kExcVolt}, -1},
      {"outside every range", &voltage, 0, {50.0f, kExcVolt}, -1},
      {"a table of one point", &iepe, 0, {4.0f, kExcMilliAmpere}, -1},
      {"the tag of no table", &shunt, 0, {10.0f, kExcMicroAmpere}, -1},
      {"no codes of the channel", &voltage, 5, {2.5f, kExcVolt}, 1},
      {"a point without its code", &voltage, 1, {2.5f, kExcVolt}, 1},
      // 4000 + (0 - 1) * 4000 * ... falls below 0 on a rising table.
      {"a code below 0", &voltage, 3, {12.0f, kExcVolt}, 1},
  };
  // The last case on channel 3: the codes fall from 20000 at 5 V to 4000 at 10 V, so 12 V gives
  // 20000 + 7 * -3200 = -2400, which an unsigned DAC code cannot hold.
  for (const Case& c : cases) {
    // Filled beforehand to show that a refusal leaves the caller's previous code and excitation as
    // they were.
    ExcVals dac{{9.0f, kExcVolt}, 77};
    int tag = -1;
    EXPECT_EQ(c.calculator->calculateDac(0, c.channel, c.request, dac, tag), ERR_INTERNAL_ERROR) << c.name;
    EXPECT_EQ(dac.dac, 77u) << c.name;
    EXPECT_EQ(dac.excitation.Val, 9.0f) << c.name;
    EXPECT_EQ(tag, c.tag) << c.name;
  }
}

TEST_F(Excitation, BrokenNumbersThrow) {
  describe("",
           "<E2PromData><CalMethod><AI_ExcVoltage Unit='V' Tag='1'><ID0>ten</ID0><ID1>1</ID1>"
           "</AI_ExcVoltage></CalMethod></E2PromData>");
  ExcVals dac;
  int tag = -1;
  // A point that is no number throws, unlike the refusals above, which return a code. Callers
  // therefore have to be ready for both.
  EXPECT_ANY_THROW(voltage.calculateDac(0, 0, {2.0f, kExcVolt}, dac, tag));
}

TEST_F(Excitation, Windows) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string("<T><ID0>10</ID0><x/><ID1>5</ID1><IDx>3</IDx><ID2>1</ID2></T>"));
  const struct Case {
    float value;
    std::vector<std::int32_t> ids;
  } cases[] = {{7.0f, {0, 1}}, {5.0f, {1, 2}}, {11.0f, {0, 1}}, {1.0f, {1, 2}}, {0.0f, {1, 2}}};
  // The points run from high to low. A value on an inner point opens the window at that point (5
  // gives 1 and 2), and values beyond either end take the nearest two points. The elements x and
  // IDx are passed over, and the id comes from the element's name, not from its position.
  for (const Case& c : cases) {
    std::vector<CalPoint> window;
    EXPECT_EQ(ExcitationCalculator::getCalValWindow(doc.child("T"), c.value, window), ERR_NONE) << c.value;
    std::vector<std::int32_t> ids;
    for (const CalPoint& p : window) ids.push_back(p.id);
    EXPECT_EQ(ids, c.ids) << c.value;
  }
}

TEST_F(Excitation, DualDacHandler) {
  // The family's circuit: 1 mA per 0.5 V.
  std::vector<VALUEUNIT> conversions;
  // The first function turns a current into the voltage, the second a voltage into the current.
  // Both have the same signature, so swapping them would still compile. Each logs its input, which
  // lets the test count conversions.
  const DualDacExcitationHandler handler(
      [&](const VALUEUNIT& in, VALUEUNIT& out) {
        conversions.push_back(in);
        out = {convertValueUnit(in, kExcMilliAmpere).Val * 0.5f, kExcVolt};
        return 0;
      },
      [&](const VALUEUNIT& in, VALUEUNIT& out) {
        conversions.push_back(in);
        out = {in.Val * 2.0f, kExcMilliAmpere};
        return -5;
      });
  ExcVals a, b;
  int tagA = -1, tagB = -1;
  // 5 V: voltage code 20000; 10 mA: 6000 + (10 - 4) * 1500 = 15000.
  EXPECT_EQ(handler.GetExcitationDACValues_Volt(0, 0, {5.0f, kExcVolt}, false, a, b, tagA, tagB), -5);
  EXPECT_EQ(a.dac, 20000u);
  EXPECT_EQ(b.dac, 15000u);
  EXPECT_EQ(b.excitation.Val, 10.0f);
  EXPECT_EQ(tagA, 1);
  EXPECT_EQ(tagB, 3);
  // Given: only the requested quantity.
  ExcVals untouched{{1.0f, kExcVolt}, 9};
  b = untouched;
  conversions.clear();
  // With the flag set the handler neither converts nor touches the other DAC, so b keeps its 9 and
  // the -5 of the converter cannot appear.
  EXPECT_EQ(handler.GetExcitationDACValues_Volt(0, 0, {2.5f, kExcVolt}, true, a, b, tagA, tagB), 0);
  EXPECT_EQ(a.dac, 10000u);
  EXPECT_EQ(b.dac, 9u);
  EXPECT_TRUE(conversions.empty());
  // The stored excitation, a current: 20 mA and 10 V.
  channel(0).Excitation = 20.0f;
  channel(0).ExcitationUnit = kExcMilliAmpere;
  // The first result is the voltage DAC and the second the current DAC, whichever quantity is
  // stored. Here 20 mA is converted to 20 * 0.5 = 10 V, the top point of both tables.
  EXPECT_EQ(handler.GetExcitationDACValues(0, 0, a, b, tagA, tagB), 0);
  EXPECT_EQ(b.dac, 30000u);
  EXPECT_EQ(a.dac, 40000u);
  // A unit that is neither a voltage nor a current is refused. For the marker below, the unit is
  // set back to volts, so that the value alone causes the refusal.
  channel(0).ExcitationUnit = 0x30000;
  EXPECT_EQ(handler.GetExcitationDACValues(0, 0, a, b, tagA, tagB), ERR_INTERNAL_ERROR);
  channel(0).Excitation = static_cast<float>(PROP_MARKER_NOT_SUPPORTED);
  channel(0).ExcitationUnit = kExcVolt;
  EXPECT_EQ(handler.GetExcitationDACValues(0, 0, a, b, tagA, tagB), ERR_INTERNAL_ERROR);
  // A failed first DAC stops before the conversion.
  conversions.clear();
  // 30 uA is 0.03 mA and gives 6000 - 3.97 * 1500 = 45; its voltage of 0.015 V gives 4000 - 0.985
  // * 4000 = 60. Both codes stay above 0, so this call succeeds and adds one conversion.
  EXPECT_EQ(handler.GetExcitationDACValues_Current(0, 0, {30.0f, kExcMicroAmpere}, false, a, b, tagA, tagB), ERR_NONE);
  EXPECT_EQ(handler.GetExcitationDACValues_Current(0, 5, {10.0f, kExcMilliAmpere}, false, a, b, tagA, tagB),
            ERR_INTERNAL_ERROR);
  // Only the successful call converted; channel 5 has no current codes, so its call ended at the
  // first DAC.
  EXPECT_TRUE(conversions.size() == 1u);
}

TEST(ExcitationHelpers, NodeSettingsAndBytes) {
  pugi::xml_document doc;
  ASSERT_TRUE(
      doc.load_string("<N><A><Property Name='AmplifierType'>+13</Property></A>"
                      "<B><Property Name='AmplifierType'>-2</Property></B>"
                      "<C><Property Name='AmplifierType'>99999999999</Property></C>"
                      "<D><Property Name='AmplifierType'>1x</Property></D>"
                      "<E><Property Name='Other'>3</Property></E>"
                      "<AI3><PortIOROMCodeRaw>0aFF10</PortIOROMCodeRaw></AI3>"
                      "<AI4><PortIOROMCodeRaw>abc</PortIOROMCodeRaw></AI4></N>"));
  const pugi::xml_node n = doc.child("N");
  // The whole text has to be a number with an optional sign that fits an int. Overflow, trailing
  // text and a missing property all give -1, while -2 shows that a negative type is passed
  // through.
  EXPECT_EQ(getAmplifierType(n.child("A")), 13);
  EXPECT_EQ(getAmplifierType(n.child("B")), -2);
  EXPECT_EQ(getAmplifierType(n.child("C")), -1);
  EXPECT_EQ(getAmplifierType(n.child("D")), -1);
  EXPECT_EQ(getAmplifierType(n.child("E")), -1);
  // Two hex digits of either case make one byte, in the order of the text. A missing channel
  // element gives an empty list, but an odd number of digits throws.
  EXPECT_EQ(readPortIOROMCodeRaw(n, 3), (std::vector<std::uint8_t>{0x0A, 0xFF, 0x10}));
  EXPECT_TRUE(readPortIOROMCodeRaw(n, 5).empty());
  EXPECT_THROW(readPortIOROMCodeRaw(n, 4), boost::algorithm::hex_decode_error);
  // Byte 0 is the lowest, so index 1 replaces 0x33. An index above 3 returns the word unchanged.
  EXPECT_EQ(insertByte(0x11223344u, 1, 0xAB), 0x1122AB44u);
  EXPECT_EQ(insertByte(0x11223344u, 3, 0x00), 0x00223344u);
  EXPECT_EQ(insertByte(0x11223344u, 4, 0xAB), 0x11223344u);
}

}  // namespace
