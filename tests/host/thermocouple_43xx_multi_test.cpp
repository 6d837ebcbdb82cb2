// The thermocouple modes of the 43XX_MULTI boards through the exports: a
// channel with its adapter plugged in, set to a span, writes the 128
// points of its table into the FPGA's linearization memory at its
// hardware channel and enables it, and supplies the adapter; "none"
// switches it off and leaves the points; two channels keep their own. The
// points are checked against reference/thermocouple_points.py, which
// computes them in double precision from the listing's tables.
#include <cstdint>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "front_end_chips.h"
#include "multi_43xx_entries.h"
#include "sim_support.h"

namespace korva_host {
namespace {

using namespace multi_43xx;

using Points = std::vector<int64_t>;

// "table lo hi" -> the reference points in memory order.
const std::map<std::string, Points>& referencePoints() {
  static const std::map<std::string, Points> points = [] {
    std::map<std::string, Points> read;
    std::ifstream file(KORVA_THERMOCOUPLE_POINTS);
    std::string line;
    while (std::getline(file, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string table, lo, hi;
      fields >> table >> lo >> hi;
      Points values;
      for (int64_t v = 0; fields >> v;) values.push_back(v);
      read[table + " " + lo + " " + hi] = values;
    }
    return read;
  }();
  return points;
}

struct Memory {
  bool enabled = false;
  Points points;
};

Memory interpolationMemory(int hwChannel) {
  const TextAnswer answer = getText(kSystemSim, "<boardstate board=\"0\"/>");
  EXPECT_EQ(answer.result, 0);
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
  const pugi::xml_node element =
      document.child("BoardState")
          .find_child_by_attribute("InterpolationMemory", "Channel", std::to_string(hwChannel).c_str());
  EXPECT_TRUE(element) << "hardware channel " << hwChannel;
  Memory memory;
  memory.enabled = element.attribute("Enabled").as_bool();
  std::istringstream text(element.text().get());
  for (int64_t v = 0; text >> v;) memory.points.push_back(v);
  return memory;
}

// A channel in a thermocouple mode with its adapter plugged in.
void setThermocouple(int channel, const char* mode, const char* table, const char* span) {
  const std::string ai = "BoardId0/AI" + std::to_string(channel);
  ASSERT_EQ(setText(kSystemSim1Wire, ai, mode), 0);
  ASSERT_EQ(setText(ai, "Used", "True"), 0);
  ASSERT_EQ(setText(ai, "Mode", mode), 0);
  ASSERT_EQ(setText(ai, "LinearisationTable", table), 0);
  ASSERT_LE(setText(ai, "Range", span), 0);
  ASSERT_EQ(getText(ai, "Range").text, span);
}

// The memory holds the points of the reference row.
void expectReferencePoints(const Memory& memory, const std::string& reference) {
  const auto found = referencePoints().find(reference);
  ASSERT_NE(found, referencePoints().end()) << reference;
  const Points& expected = found->second;
  ASSERT_EQ(memory.points.size(), 128u);
  ASSERT_EQ(expected.size(), 128u);
  // Entry 64 holds point 0, the span's lower end: -0x7FFFFF00 (not
  // -0x7FFFFFFF), up to the rounding of a single-precision temperature.
  EXPECT_NEAR(memory.points[64], -2147483392, 2);
  // The board fits the table in single precision: temperatures and
  // voltages each within a few 2^-24 of their size, which is within 2^-20
  // of the full scale (2048 of 2^31, 0.0007 degC on a 1400 degC span); a
  // point taken from a neighbouring voltage is off by 2^25 and more.
  for (int j = 0; j < 128; ++j) EXPECT_NEAR(memory.points[j], expected[j], 2048) << "entry " << j;
}

int updateAi() { return api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 100000); }

struct ThermocoupleCase {
  const char* name;
  const Entry* entry;
  int channel;
  const char* bus;  // the channel's I2C bus and multiplexer port
  int port;
  int hwChannel;  // the channel's location
  const char* mode;
  const char* table;  // "LinearisationTable"
  const char* span;
  const char* reference;  // its row of the reference table
};

void PrintTo(const ThermocoupleCase& c, std::ostream* os) { *os << c.name; }

const ThermocoupleCase kCases[] = {
    {"K_0_500_on_AI1", &k4, 1, "40000", 1, 1, "KAD-BR-TH-K", "TypeK", "0..500 degC", "TC_K 0 500"},
    // Span ends between table entries.
    {"K_m50_150_on_AI2_of_HF", &k4Hf, 2, "40000", 2, 2, "KAD-BR-TH-K", "TypeK", "-50..150 degC", "TC_K -50 150"},
    // An odd channel of the eight-channel board sits at location 4 + 1.
    {"J_m200_1200_on_AI3_of_8", &k8, 3, "80000", 1, 5, "KAD-BR-TH-J", "TypeJ", "-200..1200 degC", "TC_J -200 1200"},
    {"T_0_100_on_AI6_of_8", &k8, 6, "40000", 3, 3, "KAD-BR-TH-T", "TypeT", "0..100 degC", "TC_T 0 100"},
};

class Thermocouple43xxMulti : public OneEntryTest, public ::testing::WithParamInterface<ThermocoupleCase> {};

TEST_P(Thermocouple43xxMulti, TheUpdateWritesTheTablesPointsAndNoneSwitchesThemOff) {
  const ThermocoupleCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(open(*c.entry));
  ASSERT_NO_FATAL_FAILURE(setThermocouple(c.channel, c.mode, c.table, c.span));
  EXPECT_FALSE(interpolationMemory(c.hwChannel).enabled);
  ASSERT_EQ(updateAi(), 0) << developerLog();

  // The adapter's 5 V supply on the listing's neutral AD5667 calibration
  // (0..24 V on codes 0..60000; up to 5 V the whole 100 mA limit, the top
  // of 5..100 mA on codes 3000..60000).
  EXPECT_EQ(ad5667Codes(c.bus, c.port), std::make_pair(12500u, 60000u));

  const Memory memory = interpolationMemory(c.hwChannel);
  EXPECT_TRUE(memory.enabled);
  expectReferencePoints(memory, c.reference);
  for (int h = 0; h < 8; ++h) {
    if (h != c.hwChannel) {
      EXPECT_FALSE(interpolationMemory(h).enabled) << "hardware channel " << h;
    }
  }

  ASSERT_EQ(setText("BoardId0/AI" + std::to_string(c.channel), "LinearisationTable", "none"), 0);
  ASSERT_EQ(updateAi(), 0);
  const Memory off = interpolationMemory(c.hwChannel);
  EXPECT_FALSE(off.enabled);
  EXPECT_EQ(off.points, memory.points) << "switching off leaves the points";
}

INSTANTIATE_TEST_SUITE_P(Modes, Thermocouple43xxMulti, ::testing::ValuesIn(kCases), PrintedCaseName());

// Two channels in one pass: each page goes to its own channel only, and
// switching one off keeps the other's enable bit.
class ThermocoupleChannels43xxMulti : public OneEntryTest {};

TEST_F(ThermocoupleChannels43xxMulti, TwoChannelsKeepTheirOwnTables) {
  ASSERT_NO_FATAL_FAILURE(open(k4));
  ASSERT_NO_FATAL_FAILURE(setThermocouple(0, "KAD-BR-TH-K", "TypeK", "0..500 degC"));
  ASSERT_NO_FATAL_FAILURE(setThermocouple(3, "KAD-BR-TH-K", "TypeK", "-50..150 degC"));
  ASSERT_EQ(updateAi(), 0);
  const Memory first = interpolationMemory(0);
  EXPECT_TRUE(first.enabled);
  expectReferencePoints(first, "TC_K 0 500");
  EXPECT_TRUE(interpolationMemory(3).enabled);
  expectReferencePoints(interpolationMemory(3), "TC_K -50 150");

  ASSERT_EQ(setText("BoardId0/AI0", "LinearisationTable", "none"), 0);
  ASSERT_EQ(updateAi(), 0);
  EXPECT_FALSE(interpolationMemory(0).enabled);
  EXPECT_EQ(interpolationMemory(0).points, first.points);
  EXPECT_TRUE(interpolationMemory(3).enabled);
  expectReferencePoints(interpolationMemory(3), "TC_K -50 150");
}

}  // namespace
}  // namespace korva_host
