// The property-node lookups of a channel's values and the calibration
// numbers of the board's documents.
#include <gtest/gtest.h>

#include <cmath>

#include "AiPropertyNodes.h"
#include "ApiErrorCodes.h"
#include "ValueText.h"
#include "update_ai_test_board.h"

namespace {

using namespace paramupdateai;

// IDs 2 and 3 both hold 350, so a look-up has to settle which equal element wins. "x" is no number
// and must not end the search before the elements behind it, and LPFlt starts at ID3, so an
// element's number differs from its position.
constexpr const char* kProperties =
    "<BoardProperties><Variable>"
    "<BridgeRes><ID0>120</ID0><ID1>x</ID1><ID2>350</ID2><ID3>350</ID3><ID4>1000</ID4></BridgeRes>"
    "<HPFlt><ID0>0.1</ID0><ID1>OFF</ID1><ID2>10</ID2></HPFlt>"
    "<LPFlt><ID3>100</ID3><ID4>off</ID4></LPFlt>"
    "<ShuntRes><ID0>100000</ID0><ID7>59880</ID7></ShuntRes>"
    "</Variable><Cal><Gain>1.25</Gain><Bad>1.2x</Bad></Cal></BoardProperties>";

class PropertyNodes : public update_ai_test::CalBoard {};

TEST_F(PropertyNodes, ChannelValuesFindTheirElements) {
  describe(kProperties, "");
  // The marker is the number that stands for a filter switched off; the look-up matches it to the
  // text "OFF" and answers ID1.
  const float off = static_cast<float>(PROP_MARKER_OTHER);
  channel(1).BridgeResistance = 350.0f;
  channel(1).HPFilterVal = off;
  channel(1).LPFilterVal = 100.0f;
  channel(1).ShuntResistance = {59880.0f, 0x30000};
  const struct Case {
    const char* name;
    int (*lookUp)(int, int, XMLNodeMatch*);
    int id;
    float value;
  } cases[] = {
      {"bridge: the first of two equal elements", GetBridgeResNode, 2, 350.0f},
      {"high-pass off", GetHPFFilterNode, 1, off},
      {"low-pass", GetLPFFilterNode, 3, 100.0f},
      {"shunt", GetShuntResNode, 7, 59880.0f},
  };
  for (const Case& c : cases) {
    XMLNodeMatch match;
    EXPECT_EQ(c.lookUp(0, 1, &match), ERR_NONE) << c.name;
    EXPECT_EQ(match.id, c.id) << c.name;
    EXPECT_EQ(match.value, c.value) << c.name;
  }
  XMLNodeMatch match;
  // The value is converted to the document's unit before the comparison: 1.0 becomes 1000, the
  // text of ID4.
  EXPECT_EQ(GetBridgeResNodeForValue(0, {1.0f, 0x30003}, &match), ERR_NONE);  // 1 kOhm
  EXPECT_EQ(match.id, 4);
}

TEST_F(PropertyNodes, Failures) {
  channel(0).BridgeResistance = 351.0f;
  XMLNodeMatch match;
  // This call must come before describe: with a document loaded, 351 would only be a value without
  // an element and answer ERR_INTERNAL_ERROR.
  EXPECT_EQ(GetBridgeResNode(0, 0, &match), ERR_TARGET_UNKNOWN);  // no description
  describe(kProperties, "");
  const struct Case {
    const char* name;
    int board, channel;
    bool out;
    int result;
  } cases[] = {
      {"no element of the value", 0, 0, true, ERR_INTERNAL_ERROR},
      {"board past 128", 129, 0, true, ERR_INTERNAL_ERROR},
      {"negative board", -1, 0, true, ERR_INTERNAL_ERROR},
      {"channel past the record", 0, 32, true, ERR_INTERNAL_ERROR},
      {"no out record", 0, 0, false, ERR_PARAM_INVALID},
  };
  for (const Case& c : cases) {
    // A fresh record for each case. The case that passes null never hands m over, so -1 and NaN
    // are also the values a new record starts with.
    XMLNodeMatch m;
    EXPECT_EQ(GetBridgeResNode(c.board, c.channel, c.out ? &m : nullptr), c.result) << c.name;
    EXPECT_EQ(m.id, -1) << c.name;
    EXPECT_TRUE(std::isnan(m.value)) << c.name;
  }
  // A value of another kind looks up 0.
  EXPECT_EQ(GetBridgeResNodeForValue(0, {350.0f, 0x10000}, &match), ERR_INTERNAL_ERROR);
}

TEST_F(PropertyNodes, CalibrationNumbers) {
  describe(kProperties, "<E2PromData><BaseCal><AI3><Gain> 0.5 </Gain></AI3></BaseCal></E2PromData>");
  const struct Case {
    const char* path;
    int kind, result;
    double out;
  } cases[] = {
      {"BaseCal/AI3/Gain", kCalDocumentBaseE2Prom, ERR_NONE, 0.5},
      {"Cal/Gain", kCalDocumentProperties, ERR_NONE, 1.25},
      {"Cal/Bad", kCalDocumentProperties, ERR_INTERNAL_ERROR, 0.0},
      {"Cal/Missing", kCalDocumentProperties, ERR_TARGET_UNKNOWN, -7.0},
      {"Cal/Gain", 2, ERR_TARGET_UNKNOWN, -7.0},
  };
  for (const Case& c : cases) {
    // -7 shows whether the reader wrote to out: a missing path or an unknown kind leaves it alone,
    // while text that is no number sets it to 0. Blanks around a number are accepted, as in " 0.5
    // ".
    double out = -7.0;
    EXPECT_EQ(readCalValue(0, c.path, c.kind, out), c.result) << c.path;
    EXPECT_EQ(out, c.out) << c.path;
  }
}

// A plain TEST, so no CalBoard prepares a board manager; the look-up then throws instead of
// returning a code.
TEST(PropertyNodesNoManager, Throws) {
  XMLNodeMatch match;
  EXPECT_THROW(GetBridgeResNode(0, 0, &match), std::runtime_error);
}

}  // namespace
