// A host's road through the acquisition properties of a simulated 4130 LV
// board before the start: the sample rate, the sync DMA, the operation
// mode with its default routing, the external trigger and clock, and the
// rate read back; and the refusals a host meets on the way.
#include "sim_support.h"

namespace korva_host {
namespace {

using AcqProperties = StartedSimulated4130Lv;

// One set of an item of a target, its answer and what the item reads after
// it.
struct AcqStep {
  const char* item;
  const char* value;
  int result;
  const char* readBack;
};
void expectAcqRoad(const std::string& target, std::initializer_list<AcqStep> road) {
  for (const AcqStep& step : road) {
    EXPECT_EQ(setText(target, step.item, step.value), step.result) << step.item << " = " << step.value;
    const TextAnswer answer = getText(target, step.item);
    EXPECT_EQ(answer.result, 0) << step.item;
    EXPECT_EQ(answer.text, step.readBack) << step.item << " = " << step.value;
  }
}

TEST_F(AcqProperties, AHostSetsUpTheAcquisitionAndReadsTheRateBack) {
  expectAcqRoad("BoardId0/AcqProp",
                {
                    {"SampleRate", "1000", 0, "1000"},
                    {"DMABuffer0Enabled", "True", 0, "True"},
                    {"OperationMode", "Master", 0, "Master"},
                    {"ExtTrigger", "PosEdge", 0, "PosEdge"},
                    {"ExtClk", "False", 0, "False"},
                    {"SampleRate", "250000", WARNING_SAMPLERATE_ADJUSTED, "200000"},  // clamped to ProgMax
                    {"samplerate", "2000", 0, "2000"},
                });
  EXPECT_EQ(getText("BoardId0/IntSig1", "SampleRate").text, "2000");
  EXPECT_EQ(getText("BoardId0/ai", "channels").text, "8");

  // The ADC delay of the open board's description: none at a clock that
  // has not been programmed. The open applies the board's default
  // configuration in full (0).
  EXPECT_EQ(getNumber(0, CMD_BOARD_ADC_DELAY).result, ERR_BOARD_NOT_OPEN);
  EXPECT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  const NumberAnswer delay = getNumber(0, CMD_BOARD_ADC_DELAY);
  EXPECT_EQ(delay.result, 0);
  EXPECT_EQ(delay.value, 0);
}

TEST_F(AcqProperties, RefusedValuesLeaveTheBoardAsItWas) {
  const std::string acq = "BoardId0/AcqProp";
  ASSERT_EQ(setText(acq, "SampleRate", "5000"), 0);
  // The driver start left the description's default: DMA rings asked for.
  const std::string dmaBefore = getText(acq, "DMABuffer0Enabled").text;
  EXPECT_EQ(dmaBefore, "True");
  const struct {
    const char* target;
    const char* item;
    const char* value;
    int result;
  } refused[] = {
      {"BoardId0/AcqProp", "SampleRate", "abc", ERROR_SAMPLERATE_NOT_VALID},
      {"BoardId0/AcqProp", "SampleRate", "1000abc", ERROR_SAMPLERATE_NOT_VALID},
      {"BoardId0/AcqProp", "DMABuffer0Enabled", "Ture", ERR_PARAM_INVALID},
      {"BoardId0/AcqProp", "OperationMode", "Timing", ERROR_OPERATIONMODE_NOT_VALID},
      {"BoardId0/AcqProp", "ExtTrigger", "Rising", 190712},
      {"BoardId0/AcqProp", "acqclkchaininfo", "x", ERR_COMMAND_NOT_ALLOWED},
      {"BoardId0/AcqProp/Timing", "Year", "2024", ERROR_ACQUISITION_ITEM_NOT_VALID},
      {"BoardId1/AcqProp", "SampleRate", "1000", ERR_BOARD_NO_NOT_VALID},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(setText(c.target, c.item, c.value), c.result) << c.target << " " << c.item << " = " << c.value;
  }
  EXPECT_EQ(getText(acq, "SampleRate").text, "5000");
  EXPECT_EQ(getText(acq, "DMABuffer0Enabled").text, dmaBefore);
  EXPECT_EQ(getText(acq, "adcmode").result, ERR_FUNCTION_NOT_IMPLEMENTED);
}

TEST_F(AcqProperties, TheRoutingOfTheBoardReadsBackByKeywordAndIndex) {
  // The listing gives the trigger lines their defaults, and the master's
  // default control sends the clock to TRIG1: it reads ACQ_CLK already.
  ASSERT_EQ(setText("BoardId0/TRIG1", "Source", "ACQ_CLK"), 0);
  ASSERT_EQ(setText("BoardId0/TRIG1", "Inverted", "True"), 0);
  const struct {
    const char* target;
    const char* item;
    int result;
    const char* answer;  // null: any answer
  } reads[] = {
      {"BoardId0/TRIG1", "source", 0, "ACQ_CLK"},
      {"BoardId0/TRIG1", "Inverted", 0, "True"},
      {"BoardId0/TRIG_IN7", "source", 0, nullptr},
      {"BoardId0/TRIG_IN8", "Source", ERR_SIGROUTE_CHANNEL_NOT_VALID, ""},
      {"BoardId0/Star12", "Source", 0, nullptr},
      {"BoardId0/Star13", "Source", ERR_SIGROUTE_CHANNEL_NOT_VALID, ""},
      {"BoardId0/ExtSync31", "Inverted", 0, nullptr},
      {"BoardId0/ExtSync32", "Inverted", ERR_SIGROUTE_CHANNEL_NOT_VALID, ""},
      {"BoardId0/TRIG_OUT2", "GlitchFilt", ERR_TARGET_UNKNOWN, ""},
      {"BoardId0/IntSig2", "DivHigh", ERR_INTSIG_CHANNEL_NOT_VALID, ""},
      {"BoardId0/IntSig1", "DivHigh", 0, nullptr},
      {"BoardId0/FreqOut2", "ContinuousOutput", ERR_SIGROUTE_CHANNEL_NOT_VALID, ""},
      {"BoardId0/FreqOut2", "Inverted", ERR_INTSIG_CHANNEL_NOT_VALID, ""},
      {"BoardId0/AUX", "Divider", ERR_TARGET_UNKNOWN, ""},
      // The trigger source of frequency output [index] whatever the
      // keyword: the board describes none.
      {"BoardId0/FreqOut1", "TrigSource", 0, "PARAM_NOT_USED"},
      {"BoardId0/TRIG1", "TrigSource", 0, "PARAM_NOT_USED"},
      {"BoardId0/TRIG2", "TrigSource", ERR_SIGROUTE_CHANNEL_NOT_VALID, ""},
      {"BoardId0/FreqOut2", "TrigSource", ERR_SIGROUTE_CHANNEL_NOT_VALID, ""},
  };
  for (const auto& c : reads) {
    const TextAnswer answer = getText(c.target, c.item);
    EXPECT_EQ(answer.result, c.result) << c.target << " " << c.item;
    if (c.answer) {
      EXPECT_EQ(answer.text, c.answer) << c.target << " " << c.item;
    }
  }
}

TEST_F(AcqProperties, TheTimingItemsAnswerOnTheBoard) {
  const std::string timing = "BoardId0/AcqProp/Timing";
  ASSERT_EQ(setText(timing + "/SystemTime", "Year", "2024"), 0);
  EXPECT_EQ(getText(timing + "/SystemTime", "Year").text, "2024");
  const struct {
    std::string target;
    const char* item;
  } reads[] = {
      {timing, "TimeSource"},
      {timing, "OptionIrig"},
      {timing, "OptionGPS"},
      {timing, "OptionGPSUart"},
      {timing, "OptionExtClkSrc"},
      {timing, "OptionExtClkDiv"},
      {timing, "IrigOut"},
      {timing, "Enable"},
      {timing, "PropCoeff"},
      {timing, "IntCoeff"},
      {timing, "ControlValue"},
      {timing, "CorrLimit"},
      {timing, "DelayComp"},
      {timing + "/SystemTime", "Day"},
      {timing + "/SystemTime", "Sec"},
      {timing + "/SystemTime", "SubSec"},
  };
  for (const auto& c : reads) EXPECT_EQ(getText(c.target, c.item).result, 0) << c.target << " " << c.item;

  // A time stamp reads as seconds with at least one decimal.
  for (const char* stamp : {"/SystemTime", "/AcqStartTime"}) {
    const TextAnswer answer = getText(timing + stamp, "UnixTimestamp");
    EXPECT_EQ(answer.result, 0) << stamp;
    const std::size_t point = answer.text.find('.');
    ASSERT_NE(point, std::string::npos) << answer.text;
    EXPECT_GT(point, 0u) << answer.text;
    EXPECT_LT(point + 1, answer.text.size()) << answer.text;
    for (std::size_t i = 0; i < answer.text.size(); ++i) {
      if (i != point) {
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(answer.text[i]))) << answer.text;
      }
    }
  }
}

TEST_F(AcqProperties, TheDayOfTheYearTakesZeroTo366) {
  expectAcqRoad("BoardId0/AcqProp/Timing/SystemTime", {
                                                          {"Day", "0", 0, "0"},
                                                          {"Day", "366.9", 0, "366.9"},
                                                          {"Day", "367", ERROR_SYSTIME_DAY_NOT_VALID, "366.9"},
                                                          {"Day", "-1", ERROR_SYSTIME_DAY_NOT_VALID, "366.9"},
                                                          {"Day", "1", 0, "1"},
                                                      });
}

// A 4130 LV whose listing has more than the built one: the parent process
// only installs the copy with that listing and runs the child.
class ExtendedListing : public AcqProperties {
 protected:
  void SetUp() override {
    if (inInstalledCopy()) {
      AcqProperties::SetUp();
    } else {
      HostTest::SetUp();
    }
  }
};

// A 4130 LV whose listing describes the external filters and a start
// delay of 10 us steps, in seconds.
class DescribedAcqControl : public ExtendedListing {
 protected:
  bool runWithAcqControlListing() {
    if (inInstalledCopy()) return false;
    const std::string filter = "Default='0'><ID0>Off</ID0><ID1>0.1</ID1><ID2>1</ID2><ID3>5</ID3>";
    return runInInstalledCopy(
        KORVA_HOST_TEST_BINARY,
        listingsWith4130LvInsert("</AcqProp>", "<FilterExtClk " + filter + "</FilterExtClk><FilterExtTrg " + filter +
                                                   "</FilterExtTrg><StartDelay Unit='sec' Resolution='0.00001' "
                                                   "Default='0' ProgMin='0' ProgMax='0.65535'><ID0>0</ID0>"
                                                   "</StartDelay>"));
  }
};

TEST_F(DescribedAcqControl, FiltersAndStartDelayTakeWhatTheListingAllows) {
  if (runWithAcqControlListing()) return;
  expectAcqRoad("BoardId0/AcqProp",
                {
                    {"FilterExtClk", "5", 0, "5"},
                    {"FilterExtClk", "abc", ERROR_FILTER_EXT_TOO_LOW, "5"},  // no number: 0.0, below every filter
                    {"FilterExtTrg", "2", WARNING_FILTER_EXT_ADJUSTED, "1"},
                    {"FilterExtTrg", "Off", 0, "Off"},
                    // Whole steps of 10 us, however the float of the value falls.
                    {"StartDelay", "0.5 sec", 0, "0.5 sec"},
                    {"StartDelay", "3 ms", 0, "3 msec"},
                    {"StartDelay", "0.12345 sec", 0, "0.12345 sec"},
                    {"StartDelay", "3.004 ms", WARNING_STARTDELAY_ADJUSTED, "3.01 msec"},
                    {"StartDelay", "1 sec", ERROR_STARTDELAY_TOO_HIGH, "3.01 msec"},
                });
}

// A 4130 LV whose listing also describes a trigger input and a frequency
// output, each with a default so that the driver start's reset leaves them
// in use: what a host sets there reads back as it was set.
class DescribedRouting : public ExtendedListing {
 protected:
  bool runWithRoutingListing() {
    if (inInstalledCopy()) return false;
    return runInInstalledCopy(
        KORVA_HOST_TEST_BINARY,
        listingsWith4130LvInsert(
            "</AcquisitionProperties>",
            "<TRIG_IN3><Source Default='0'><ID0>TRIG0</ID0><ID1>TRIG5</ID1></Source></TRIG_IN3>"
            "<FreqOut1><TrigSource Default='0'><ID0>TRIG0</ID0><ID1>TRIG2</ID1></TrigSource></FreqOut1>"));
  }
};

TEST_F(DescribedRouting, WhatAHostSetsOnTheDescribedLinesReadsBack) {
  if (runWithRoutingListing()) return;
  const struct {
    const char* target;
    const char* item;
    const char* value;
    int result;
    const char* readBack;
  } road[] = {
      {"BoardID0/TRIG_IN3", "Source", "TRIG5", 0, "TRIG5"},
      {"BoardID0/TRIG_IN3", "Source", "TRIG7", ERR_SIGROUTE_ITEM_NOT_VALID, "TRIG5"},
      {"BoardID0/FreqOut1", "TrigSource", "TRIG2", 0, "TRIG2"},
  };
  for (const auto& step : road) {
    EXPECT_EQ(setText(step.target, step.item, step.value), step.result) << step.target << " " << step.value;
    const TextAnswer answer = getText(step.target, step.item);
    EXPECT_EQ(answer.result, 0) << step.target << " " << step.item;
    EXPECT_EQ(answer.text, step.readBack) << step.target << " " << step.item;
  }
  // Any keyword reads the trigger source of frequency output [index].
  for (const char* target : {"BoardID0/TRIG1", "BoardID0/IntSig1", "BoardID0/TRIG_IN1"}) {
    const TextAnswer answer = getText(target, "TrigSource");
    EXPECT_EQ(answer.result, 0) << target;
    EXPECT_EQ(answer.text, "TRIG2") << target;
  }
  EXPECT_EQ(getText("BoardID0/TRIG0", "TrigSource").text, "PARAM_NOT_USED") << "frequency output 0 is not described";
}

}  // namespace
}  // namespace korva_host
