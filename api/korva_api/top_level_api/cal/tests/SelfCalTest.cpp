// The self-calibration data of one board's documents: the hardware range a
// requested range maps to, reading and storing gain and offsets, the
// administration data, the high-pass bounds of the calibration mode, and
// the texts the values are stored as.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "CalAccess.h"
#include "KorvaBackends.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "SelfCal.h"
#include "korva_test/captured_dev_log.h"
#include "one_board_fixture.h"

namespace self_cal_test {
namespace {

using cal_test::parse;

// Channel 0 calibrated in three ranges (1, 10 and 100); the self
// calibration holds range 1 of channel 0 with the given children.
class SelfCalTest : public cal_test::OneBoardTest {
 protected:
  // The order matters: the calibration backend is registered before createAll builds the backends
  // of board 0, and the two calibration documents are set last, on a board that is complete.
  void SetUp() override {
    OneBoardTest::SetUp();
    cal::registerCalAccessBackend();
    board().setPropertiesXML(parse("<BoardProperties/>"));
    board().getBackends()->createAll(0);
    calibrate("<ID0>1</ID0><ID1>10</ID1><ID2>100</ID2>");
    selfCalibrate("<Gain>1.5</Gain><Offset>0.25</Offset><OffsetAC>-0.125</OffsetAC>");
  }
  // Replaces the whole base document. The number in an element's name is the index of the range
  // and its text is the range's limit, so "<ID1>10</ID1>" is range 1, up to 10.
  void calibrate(const std::string& ranges) {
    board().setBaseE2PromXML(
        parse("<BaseEEPROM><CalMethod><AI_ADC><Range>" + ranges + "</Range></AI_ADC></CalMethod></BaseEEPROM>"), 0);
  }
  // The values hang below ID1 because that is the index a request of 5 leads to: 10 is the first
  // limit not below 5. The document has two SelfCal elements, one at the top for the values and
  // one below BoardInfo for the administration data.
  void selfCalibrate(
      const std::string& range1,
      const std::string& admin = "<Date/><Time/><BaseBoardTemp/><ConPanelTemp/><FeatureSet>0</FeatureSet>") {
    board().setSelfCalE2PromXML(parse("<BaseEEPROM><SelfCal><AI0><ADC><Range><ID1>" + range1 +
                                      "</ID1></Range></ADC></AI0></SelfCal><BoardInfo><SelfCal>" + admin +
                                      "</SelfCal></BoardInfo></BaseEEPROM>"),
                                0);
  }
  // A path that leads nowhere and an element without text both give "", so a check through this
  // helper needs a text that is not empty to prove that an element exists.
  std::string selfCalText(const std::string& path) {
    return board().getSelfCalE2PromXML()->document_element().first_element_by_path(path.c_str()).child_value();
  }
  KorvaBoard& board() { return *getBoardMgr().boardAt(0); }
};

TEST_F(SelfCalTest, TheFirstRangeNotBelowTheRequestIsChosen) {
  const struct {
    float request;
    int result;
    std::int32_t id;
    float value;
  } cases[] = {{10.0f, 0, 1, 10.0f}, {10.5f, 0, 2, 100.0f}, {0.5f, 0, 0, 1.0f}, {200.0f, ERR_INTERNAL_ERROR, -1, 0.0f}};
  // A limit equal to the request still holds it: 10 gives range 1, while 10.5 goes on to range 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    // The node starts with values no case expects, so the index -1 after the request of 200 shows
    // that a failed search writes the index too.
    _sValNode node{7, 7.0f};
    EXPECT_EQ(getHWRangeNode(0, 0, c.request, &node), c.result);
    EXPECT_EQ(node.index, c.id);
    if (c.result == 0) {
      EXPECT_EQ(node.value, c.value);
    }
  }
  _sValNode node;
  EXPECT_EQ(getHWRangeNode(0, 0, 1.0f, nullptr), ERR_PARAM_INVALID);
  // Here a board number out of range gives ERR_INTERNAL_ERROR, whereas GetSelfCalData reports
  // ERR_BOARD_NOT_FOUND for board 129.
  EXPECT_EQ(getHWRangeNode(129, 0, 1.0f, &node), ERR_INTERNAL_ERROR);
  EXPECT_EQ(getHWRangeNode(-1, 0, 1.0f, &node), ERR_INTERNAL_ERROR);
}

TEST_F(SelfCalTest, AnElementThatIsNoRangeIdIsLoggedAndSkipped) {
  korva_test::CapturedDevLog log(LogOnError);
  // IDx stands first with a limit of 50, so it would win for a request of 40 if it were not
  // skipped. The index 3 comes from the name ID3, not from the element's position.
  calibrate("<IDx>50</IDx><ID0>1</ID0><ID3>60</ID3>");
  _sValNode node;
  EXPECT_EQ(getHWRangeNode(0, 0, 40.0f, &node), 0);
  EXPECT_EQ(node.index, 3);
  // The text is compared up to "(0x" because what follows is a pointer value that changes from run
  // to run.
  EXPECT_NE(log.all().find("ID not parsable const char* (pItem.name()) = 'IDx' (0x"), std::string::npos) << log.all();
}

TEST_F(SelfCalTest, ReadingGivesTheStoredValuesOrTheDefaults) {
  float gain = 9, offset = 9, offsetAC = 9;
  EXPECT_EQ(GetSelfCalData(0, 0, 5.0f, &gain, &offset, &offsetAC), 0);
  EXPECT_EQ(gain, 1.5f);
  EXPECT_EQ(offset, 0.25f);
  EXPECT_EQ(offsetAC, -0.125f);

  // Gain and offsets are treated differently. An offset that is missing or no number becomes 0 and
  // the read goes on; a gain that is no number fails the read, and the offset of 0.5 beside it is
  // not delivered. A missing gain is no error and gives 1.
  const struct {
    const char* name;
    std::string range1;
    int result;
    float gain, offset, offsetAC;
  } cases[] = {
      {"no offsets", "<Gain>2</Gain>", 0, 2.0f, 0.0f, 0.0f},
      {"offset no number", "<Gain>2</Gain><Offset>abc</Offset><OffsetAC>0.5</OffsetAC>", 0, 2.0f, 0.0f, 0.5f},
      {"gain no number", "<Gain>x</Gain><Offset>0.5</Offset>", ERR_INTERNAL_ERROR, 1.0f, 0.0f, 0.0f},
      {"no gain", "<Offset>0.5</Offset>", 0, 1.0f, 0.5f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    selfCalibrate(c.range1);
    gain = offset = offsetAC = 9;
    EXPECT_EQ(GetSelfCalData(0, 0, 5.0f, &gain, &offset, &offsetAC), c.result);
    EXPECT_EQ(gain, c.gain);
    EXPECT_EQ(offset, c.offset);
    EXPECT_EQ(offsetAC, c.offsetAC);
  }
}

// Whatever fails, a caller's outputs hold the defaults afterwards.
TEST_F(SelfCalTest, EveryReadDefinesTheOutputs) {
  // The last two cases fail at different steps: 500 is above the largest limit of 100, while 50
  // finds range 2, for which the self calibration has no element.
  const struct {
    const char* name;
    int board;
    float range;
    int result;
  } cases[] = {
      {"board outside the records", 129, 5.0f, ERR_BOARD_NOT_FOUND},
      {"no range holds it", 0, 500.0f, ERR_INTERNAL_ERROR},
      {"no range element", 0, 50.0f, ERR_INTERNAL_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    float gain = 9, offset = 9, offsetAC = 9;
    EXPECT_EQ(GetSelfCalData(c.board, 0, c.range, &gain, &offset, &offsetAC), c.result);
    EXPECT_EQ(gain, 1.0f);
    EXPECT_EQ(offset, 0.0f);
    EXPECT_EQ(offsetAC, 0.0f);
  }
  // Without a "SelfCal" element: 0 and the defaults.
  board().setSelfCalE2PromXML(parse("<BaseEEPROM><BoardInfo/></BaseEEPROM>"), 0);
  float gain = 9, offset = 9;
  // A null pointer leaves out a value the caller does not want. The result 0 means that a caller
  // can't tell defaults from stored values here; storing into the same document fails instead.
  EXPECT_EQ(GetSelfCalData(0, 0, 5.0f, &gain, &offset, nullptr), 0);
  EXPECT_EQ(gain, 1.0f);
  EXPECT_EQ(offset, 0.0f);
}

TEST_F(SelfCalTest, StoringWritesOnlyTheGivenValues) {
  const float offset = 0.5f;
  // A null pointer means "leave this value as it is", so one value can be stored without reading
  // the others first.
  EXPECT_EQ(SetSelfCalData(0, 0, 5.0f, nullptr, &offset, nullptr), 0);
  EXPECT_EQ(selfCalText("SelfCal/AI0/ADC/Range/ID1/Offset"), "0.5");
  EXPECT_EQ(selfCalText("SelfCal/AI0/ADC/Range/ID1/Gain"), "1.5");
  EXPECT_EQ(selfCalText("SelfCal/AI0/ADC/Range/ID1/OffsetAC"), "-0.125");

  // A missing child ends the store; what came before it stays.
  selfCalibrate("<Gain>1</Gain><OffsetAC>0</OffsetAC>");
  const float gain = 2.0f;
  // The values are stored in the order gain, offset, AC offset. The missing Offset element stops
  // the call after the gain has become 2, so an error does not mean that the document is
  // unchanged.
  EXPECT_EQ(SetSelfCalData(0, 0, 5.0f, &gain, &offset, &offset), ERR_INTERNAL_ERROR);
  EXPECT_EQ(selfCalText("SelfCal/AI0/ADC/Range/ID1/Gain"), "2");
  EXPECT_EQ(selfCalText("SelfCal/AI0/ADC/Range/ID1/OffsetAC"), "0");
}

// A store that has nowhere to go is a failure, not a success that loses
// the self-calibration results.
TEST_F(SelfCalTest, StoringWithoutSelfCalElementFails) {
  board().setSelfCalE2PromXML(parse("<BaseEEPROM><BoardInfo/></BaseEEPROM>"), 0);
  const float gain = 0.99f;
  EXPECT_EQ(SetSelfCalData(0, 0, 5.0f, &gain, nullptr, nullptr), ERR_INTERNAL_ERROR);
  EXPECT_EQ(SetSelfCalData(0, 0, 500.0f, &gain, nullptr, nullptr), ERR_INTERNAL_ERROR);
  EXPECT_EQ(SetSelfCalData(129, 0, 5.0f, &gain, nullptr, nullptr), ERR_INTERNAL_ERROR);
}

TEST_F(SelfCalTest, ValuesAreStoredAsTheShortestTextThatReadsBack) {
  // The short form is bounded by reading back, not by a fixed number of digits: 1.0000123 keeps
  // all eight. 123456 is written plainly, while 1234567 takes an exponent. The last two rows are
  // the largest float and the smallest one above zero.
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.5f, "0.5"},
      {0.000123457f, "0.000123457"},
      {1e-07f, "1e-07"},
      {1.0000123f, "1.0000123"},
      {1234567.0f, "1.234567e+06"},
      {123456.0f, "123456"},
      {-0.00001f, "-1e-05"},
      {0.0f, "0"},
      {100.0f, "100"},
      {-2.5e12f, "-2.5e+12"},
      {3.4028235e38f, "3.4028235e+38"},
      {1e-45f, "1e-45"},
  };
  for (const auto& c : cases) EXPECT_EQ(selfCalFloatText(c.value), c.text) << c.text;

  // Every float of a sweep over the exponents reads back from its text
  // exactly, and a stored value reads back through GetSelfCalData.
  for (float value = 1.17549435e-38f; value < 3e38f; value *= 1.37f) {
    for (const float v : {value, -value, value * 1.0000001f}) {
      const std::string text = selfCalFloatText(v);
      ASSERT_EQ(std::strtof(text.c_str(), nullptr), v) << text;
    }
  }
  // Six digits would store this gain as 1.00001 and lose the rest, so the equality below covers
  // the whole way through the document.
  const float gain = 1.0000123f;
  ASSERT_EQ(SetSelfCalData(0, 0, 5.0f, &gain, nullptr, nullptr), 0);
  float read = 0;
  EXPECT_EQ(GetSelfCalData(0, 0, 5.0f, &read, nullptr, nullptr), 0);
  EXPECT_EQ(read, gain);
}

TEST_F(SelfCalTest, AdministrationDataSetsEveryChildThatExists) {
  // The temperatures come before date and time in the argument list, and all four are texts that
  // are stored unchanged: "29.0" keeps its zero.
  EXPECT_EQ(SetSelfCalAdminData(0, "31.5", "29.0", "2024-05-01", "12:30:00"), 0);
  EXPECT_EQ(selfCalText("BoardInfo/SelfCal/Date"), "2024-05-01");
  EXPECT_EQ(selfCalText("BoardInfo/SelfCal/Time"), "12:30:00");
  EXPECT_EQ(selfCalText("BoardInfo/SelfCal/BaseBoardTemp"), "31.5");
  EXPECT_EQ(selfCalText("BoardInfo/SelfCal/ConPanelTemp"), "29.0");

  // Without a Date element the call reports an error but still sets the three others.
  // SetSelfCalData behaves differently and stops at the first missing child.
  selfCalibrate("<Gain>1</Gain>", "<Time/><BaseBoardTemp/><ConPanelTemp/>");
  EXPECT_EQ(SetSelfCalAdminData(0, "31.5", "29.0", "2024-05-01", "12:30:00"), ERR_INTERNAL_ERROR);
  EXPECT_EQ(selfCalText("BoardInfo/SelfCal/Time"), "12:30:00");
  EXPECT_EQ(selfCalText("BoardInfo/SelfCal/BaseBoardTemp"), "31.5");
  EXPECT_EQ(selfCalText("BoardInfo/SelfCal/ConPanelTemp"), "29.0");

  EXPECT_EQ(SetSelfCalAdminData(129, "", "", "", ""), ERR_BOARD_NOT_FOUND);
  // The SelfCal element at the top does not help here, as the administration data needs the one
  // below BoardInfo.
  board().setSelfCalE2PromXML(parse("<BaseEEPROM><SelfCal/></BaseEEPROM>"), 0);
  EXPECT_EQ(SetSelfCalAdminData(0, "", "", "", ""), ERR_INTERNAL_ERROR);
}

// The bounds of the calibration mode's "hpfilter_val" list.
TEST_F(SelfCalTest, TheHighPassBoundsAreThoseOfTheCalibrationMode) {
  auto model = std::make_shared<Prop::Board>(0);
  ASSERT_EQ(model->addChannel(0, 0), 0);
  ASSERT_EQ(model->addMode(0, 0, "Calibration"), 0);
  // The board shares this model and does not copy it, so the property added to it further down is
  // seen by the later calls without setting it again.
  board().setPropBoard(model);
  float low = 9, high = 9;
  korva_test::CapturedDevLog log(LogOnError);
  EXPECT_EQ(GetHighestLowestHPF_Val(0, 0, &low, &high), WARNING_AI_HPFILTER_VAL_NOT_USED);
  EXPECT_NE(log.all().find("Mode not found"), std::string::npos) << log.all();
  // When no bounds are found the outputs keep the caller's values, unlike GetSelfCalData, which
  // puts defaults in them.
  EXPECT_EQ(low, 9.0f);

  Prop::Property& property = model->findMode(0, 0, "Calibration")->properties.getOrCreate("hpfilter_val");
  EXPECT_EQ(GetHighestLowestHPF_Val(0, 0, &low, &high), WARNING_AI_HPFILTER_VAL_NOT_USED) << "no allowed value";
  // The values are not in order, so the bounds must come from comparing them all; the first and
  // last entries would give 1 and 10.
  for (const float v : {1.0f, 0.1f, 10.0f}) property.appendValue(Prop::ValueVariant(v));
  EXPECT_EQ(GetHighestLowestHPF_Val(0, 0, &low, &high), 0);
  EXPECT_EQ(low, 0.1f);
  EXPECT_EQ(high, 10.0f);

  // By now the same call succeeds for board 0 and channel 0, so each of these errors comes from
  // the one argument that was changed.
  EXPECT_EQ(GetHighestLowestHPF_Val(129, 0, &low, &high), ERR_BOARD_NOT_FOUND);
  EXPECT_EQ(GetHighestLowestHPF_Val(0, 32, &low, &high), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(GetHighestLowestHPF_Val(0, 0, nullptr, &high), ERR_PARAM_INVALID);
}

}  // namespace
}  // namespace self_cal_test
