// Every acquisition item of the library through the exports on the listed
// 4130 LV: what it reads after the open (the listing's default, or
// PARAM_NOT_USED for what the board does not have), what a set answers and
// what the item reads then; and the registers the acquisition update writes
// from the settings. The default acquisition control routes the board by
// its role and its external trigger and clock.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <pugixml.hpp>
#include <string>

#include "sim_support.h"

namespace korva_host {
namespace {

class Listed4130LvItems : public OpenSimulated4130Lv {};

struct ItemCase {
  const char* target;  // behind "BoardId0/"
  const char* item;
  const char* reads;  // before the set; null: any text
  const char* value;
  int result;
  const char* readsAfter;
};

void expectItems(std::initializer_list<ItemCase> cases) {
  for (const ItemCase& c : cases) {
    const std::string target = std::string("BoardId0/") + c.target;
    const TextAnswer before = getText(target, c.item);
    EXPECT_EQ(before.result, 0) << c.target << " " << c.item;
    if (c.reads) {
      EXPECT_EQ(before.text, c.reads) << c.target << " " << c.item;
    }
    EXPECT_EQ(setText(target, c.item, c.value), c.result) << c.target << " " << c.item << " = " << c.value;
    if (c.readsAfter) {
      EXPECT_EQ(getText(target, c.item).text, c.readsAfter) << c.target << " " << c.item << " = " << c.value;
    }
  }
}

TEST_F(Listed4130LvItems, TheBoardItemsReadTheirDefaultsAndTakeWhatTheListingOffers) {
  expectItems({
      {"AcqProp", "SampleRate", "1000", "2000", 0, "2000"},
      {"AcqProp", "ResolutionAI", "24", "16", 0, "16"},
      {"AcqProp", "ResolutionAI", "16", "20", ERROR_RESOLUTIONAI_NOT_VALID, "16"},
      {"AcqProp", "StartCounter", "0", "1000", 0, "1000"},
      {"AcqProp", "StartCounter", "1000", "16777216", ERROR_STARTCOUNTER_TOO_HIGH, "1000"},
      {"AcqProp", "StartDelay", "0 sec", "2 ms", 0, "2 msec"},
      {"AcqProp", "FilterExtClk", "Off", "5", 0, "5"},
      {"AcqProp", "FilterExtTrg", "Off", "0.3", WARNING_FILTER_EXT_ADJUSTED, "0.2"},
      {"AcqProp", "StartCondition", "False", "IntSig0", 0, "IntSig0"},
      {"AcqProp", "DMABuffer0Enabled", "True", "False", 0, "False"},
      {"AcqProp", "ClockSelect", "OnBoard", "ClkPXIStar", 0, "ClkPXIStar"},
      {"AcqProp", "OperationMode", "Master", "Master", 0, "Master"},
      {"AcqProp", "ExtTrigger", "False", "False", 0, "False"},
      {"AcqProp", "ExtClk", "False", "False", 0, "False"},
      // No analog output on the board.
      {"AcqProp", "ResolutionAO", "PARAM_NOT_USED", "16", WARNING_RESOLUTIONAI_NOT_USED, "PARAM_NOT_USED"},
      {"AcqProp", "acqclkchaininfo", nullptr, "1", ERR_COMMAND_NOT_ALLOWED, nullptr},
      // Not a timing board.
      {"AcqProp/Timing", "TimeSource", "PARAM_NOT_USED", "GPS", WARNING_TIMESOURCE_NOT_USED, "PARAM_NOT_USED"},
      {"AcqProp/Timing", "PropCoeff", "PARAM_NOT_USED", "1", WARNING_PROPCOEF_NOT_USED, "PARAM_NOT_USED"},
  });
  // The two checks take a rate in the answer and cannot be set.
  for (const char* check : {"sampleratecheck", "afspancheck"}) {
    char answer[64] = "5000";
    EXPECT_EQ(api().GetParamStruct_str("BoardId0/AcqProp", check, answer, sizeof answer), 0) << check;
    EXPECT_NE(std::string(answer), "") << check;
    EXPECT_EQ(setText("BoardId0/AcqProp", check, "5000"), ERR_COMMAND_INVALID) << check;
  }
}

TEST_F(Listed4130LvItems, TheRoutedLinesReadTheirDefaultsAndTakeTheirSources) {
  expectItems({
      // The master's default control sends start and clock to TRIG0 and
      // TRIG1; the other trigger lines are not driven.
      {"TRIG0", "Source", "ACQ_Start", "ACQ_Start", 0, "ACQ_Start"},
      {"TRIG1", "Source", "ACQ_CLK", "ACQ_CLK", 0, "ACQ_CLK"},
      {"TRIG2", "Source", "Disable", "IntSig0", 0, "IntSig0"},
      {"TRIG3", "Source", "Disable", "EXT_CLK", ERR_SIGROUTE_ITEM_NOT_VALID, "Disable"},
      {"TRIG7", "Source", "Disable", "ACQ_SYNC", 0, "ACQ_SYNC"},
      {"TRIG4", "Inverted", "False", "True", 0, "True"},
      {"TRIG5", "GlitchFilt", "False", "True", 0, "True"},
      {"AcqClk", "Source", "PLL_CLK", "TRIG1", 0, "TRIG1"},
      {"AcqClk", "GlitchFilt", "False", "True", 0, "True"},
      {"AcqStart", "Source", "TRIG0", "EXT_TRG", 0, "EXT_TRG"},
      {"AcqStart", "Inverted", "False", "True", 0, "True"},
      {"AcqSync", "Source", "Disable", "TRIG2", 0, "TRIG2"},
      {"IntSig0", "Source", "Disable", "ACQ_CLK", 0, "ACQ_CLK"},
      {"IntSig0", "Divider", "1", "1000", 0, "1000"},
      {"IntSig0", "DivHigh", "0", "500", 0, "500"},
      {"IntSig0", "Inverted_Input", "False", "True", 0, "True"},
      {"IntSig0", "StartSync", "False", "True", 0, "True"},
      {"IntSig1", "Divider", "1", "16777216", ERROR_INTSIG_DIVIDER_TOO_HIGH, "1"},
      {"IntSig1", "Inverted", "False", "True", 0, "True"},
      // What the board does not have stays not used.
      {"Star0", "Source", "PARAM_NOT_USED", "TRIG0", WARNING_SIGROUTE_SOURCE_NOT_USED, "PARAM_NOT_USED"},
      {"LBR0", "Source", "PARAM_NOT_USED", "TRIG0", WARNING_SIGROUTE_SOURCE_NOT_USED, "PARAM_NOT_USED"},
      {"ExtSync3", "Source", "PARAM_NOT_USED", "TRIG0", WARNING_SIGROUTE_SOURCE_NOT_USED, "PARAM_NOT_USED"},
      {"TRIG_IN0", "Source", "PARAM_NOT_USED", "TRIG0", WARNING_SIGROUTE_SOURCE_NOT_USED, "PARAM_NOT_USED"},
      {"AUX", "Source", "PARAM_NOT_USED", "TRIG0", WARNING_SIGROUTE_SOURCE_NOT_USED, "PARAM_NOT_USED"},
      {"StarHub", "Source", "PARAM_NOT_USED", "TRIG0", WARNING_SIGROUTE_SOURCE_NOT_USED, "PARAM_NOT_USED"},
      {"IRIG_IO", "Source", "PARAM_NOT_USED", "TRIG0", WARNING_SIGROUTE_SOURCE_NOT_USED, "PARAM_NOT_USED"},
      {"FreqOut0", "TrigSource", "PARAM_NOT_USED", "TRIG0", WARNING_SIGROUTE_SOURCE_NOT_USED, "PARAM_NOT_USED"},
  });
}

// The update of the acquisition writes what was set: the routing of the
// acquisition inputs, the ADC control word (master, start on internal
// signal 0, 16-bit output), the start delay in 10 us steps and the filter
// codes; the start writes the start counter.
TEST_F(Listed4130LvItems, TheAcquisitionUpdateWritesTheSettings) {
  const struct {
    const char* target;
    const char* item;
    const char* value;
  } settings[] = {
      {"AcqClk", "Source", "TRIG1"},      {"AcqClk", "GlitchFilt", "True"},
      {"AcqStart", "Source", "EXT_TRG"},  {"AcqStart", "Inverted", "True"},
      {"AcqSync", "Source", "TRIG2"},     {"AcqProp", "ResolutionAI", "16"},
      {"AcqProp", "StartDelay", "2 ms"},  {"AcqProp", "FilterExtClk", "5"},
      {"AcqProp", "FilterExtTrg", "0.2"}, {"AcqProp", "StartCondition", "IntSig0"},
  };
  for (const auto& s : settings)
    ASSERT_EQ(setText(std::string("BoardId0/") + s.target, s.item, s.value), 0) << s.target << " " << s.item;
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ, 0), 0);
  EXPECT_EQ(simulatedBar1Register(0x78), 0x413902u)
      << "AcqClk TRIG1 filtered, AcqStart EXT_TRG inverted, AcqSync TRIG2";
  EXPECT_EQ(simulatedBar1Register(0x7C), 0x101041u) << "bits 0, 6, 12 and 20";
  EXPECT_EQ(simulatedBar1Register(0x84) >> 16, 200u) << "2 ms in 10 us steps";
  EXPECT_EQ(simulatedBar1Register(0x40B4) & 0xFF, 0x25u) << "trigger filter code 2, clock filter code 5";
}

// The role and the external trigger and clock choose the routes.
TEST_F(Listed4130LvItems, TheDefaultControlRoutesByRoleAndMode) {
  const struct {
    const char* mode;
    const char* trigger;
    const char* clock;
    const char* start;
    const char* startInverted;
    const char* clk;
    const char* clkInverted;
    const char* trig0;
    const char* trig1;
  } cases[] = {
      {"Master", "False", "False", "TRIG0", "False", "PLL_CLK", "False", "ACQ_Start", "ACQ_CLK"},
      {"Master", "NegEdge", "False", "EXT_TRG", "True", "PLL_CLK", "False", "ACQ_Start", "ACQ_CLK"},
      {"Master", "PosEdge", "NegEdge", "EXT_TRG", "False", "EXT_CLK", "True", "ACQ_Start", "ACQ_CLK"},
      {"Master", "False", "PosEdge", "TRIG0", "False", "EXT_CLK", "False", "ACQ_Start", "ACQ_CLK"},
      {"Master", "False", "False", "TRIG0", "False", "PLL_CLK", "False", "ACQ_Start", "ACQ_CLK"},
      {"Slave", "False", "False", "TRIG0", "False", "TRIG1", "False", "Disable", "Disable"},
      {"Master", "False", "False", "TRIG0", "False", "PLL_CLK", "False", "ACQ_Start", "ACQ_CLK"},
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.mode) + " " + c.trigger + "|" + c.clock;
    EXPECT_EQ(setText("BoardId0/AcqProp", "ExtTrigger", c.trigger), 0) << name;
    EXPECT_EQ(setText("BoardId0/AcqProp", "ExtClk", c.clock), 0) << name;
    EXPECT_EQ(setText("BoardId0/AcqProp", "OperationMode", c.mode), 0) << name;
    EXPECT_EQ(getText("BoardId0/AcqStart", "Source").text, c.start) << name;
    EXPECT_EQ(getText("BoardId0/AcqStart", "Inverted").text, c.startInverted) << name;
    EXPECT_EQ(getText("BoardId0/AcqClk", "Source").text, c.clk) << name;
    EXPECT_EQ(getText("BoardId0/AcqClk", "Inverted").text, c.clkInverted) << name;
    EXPECT_EQ(getText("BoardId0/TRIG0", "Source").text, c.trig0) << name;
    EXPECT_EQ(getText("BoardId0/TRIG1", "Source").text, c.trig1) << name;
  }
}

}  // namespace
}  // namespace korva_host
