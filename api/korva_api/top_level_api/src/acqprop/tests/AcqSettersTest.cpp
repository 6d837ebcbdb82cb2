// The board-level, routing, internal-signal and frequency-output setters
// through the string router: validation against the description, exact
// limits, unchanged values, refused words and keywords, and the flags.
#include <cstdint>
#include <string>

#include "AcqPropFixture.h"
#include "ApiErrorCodes.h"

namespace acqprop_test {
namespace {

using AcqSetters = AcqPropTest;

struct SetCase {
  const char* target;
  const char* item;
  const char* value;
  int result;
};

void expectSets(std::initializer_list<SetCase> cases) {
  for (const SetCase& c : cases) {
    EXPECT_EQ(InternalSetParamStruct_str(c.target, c.item, c.value), c.result)
        << c.target << " " << c.item << " = " << c.value;
  }
}

TEST_F(AcqSetters, RangeItemsCompareExactlyWithTheirLimits) {
  record().AcqProp.SampleRateDivider = 50;
  expectSets({
      {"BoardID0/AcqProp", "SampleRateDivider", "0", 190311},
      {"BoardID0/AcqProp", "SampleRateDivider", "101", 190310},
      {"BoardID0/AcqProp", "SampleRateDivider", "-1", ERR_PARAM_INVALID},
      {"BoardID0/AcqProp", "SampleRateDivider", "abc", ERR_PARAM_INVALID},
      // 16777217 is no float: it must not pass as 16777216.
      {"BoardID0/AcqProp", "StartCounter", "16777217", 190410},
      {"BoardID0/AcqProp", "StartCounter", "4294967296", ERR_PARAM_INVALID},
  });
  EXPECT_EQ(record().AcqProp.SampleRateDivider, 50u);
  EXPECT_EQ(record().UpdateState.AcqUpdate, 0u) << "a refused value raises no flag";
  expectSets(
      {{"BoardID0/AcqProp", "SampleRateDivider", "100", 0}, {"BoardID0/AcqProp", "StartCounter", "16777216", 0}});
  EXPECT_EQ(record().AcqProp.SampleRateDivider, 100u);
  EXPECT_EQ(record().AcqProp.StartCounter, 16777216u);
  EXPECT_EQ(record().UpdateState.AcqUpdate, 1u);

  record().AcqProp.StartCounter = 0x7FFFFC00;
  expectSets({{"BoardID0/AcqProp", "StartCounter", "5", -190410}});
  // A range without ProgMax stores nothing: an internal error, not a success.
  expectSets({{"BoardID0/IntSig0", "DivHigh", "5", ERR_INTERNAL_ERROR}});
  EXPECT_EQ(record().SigRouting.IntSig[0].DivHigh, 0u);
}

TEST_F(AcqSetters, StartDelayIsRoundedUpToTheResolutionInTheRequestsUnit) {
  expectSets({
      {"BoardID0/AcqProp", "StartDelay", "1.5 ms", WARNING_STARTDELAY_ADJUSTED},
      {"BoardID0/AcqProp", "StartDelay", "2 msec", 0},  // already stored
      {"BoardID0/AcqProp", "StartDelay", "1.5", ERROR_STARTDELAY_NOT_VALID},
      {"BoardID0/AcqProp", "StartDelay", "3 V", ERROR_STARTDELAY_NOT_VALID},
      {"BoardID0/AcqProp", "StartDelay", "12 sec", ERROR_STARTDELAY_TOO_HIGH},
  });
  EXPECT_FLOAT_EQ(record().AcqProp.StartDelay.value, 2.0f);
  EXPECT_EQ(record().AcqProp.StartDelay.unit, unitFromName("ms"));
  EXPECT_EQ(get("BoardID0/AcqProp", "StartDelay"), "2 msec");

  // A resolution of 0 leaves the value as it came.
  model().sections["AcqProp"].properties.find("StartDelay")->attributes.set("Resolution", Prop::ValueVariant("0"));
  expectSets({{"BoardID0/AcqProp", "StartDelay", "1.5 ms", 0}});
  EXPECT_FLOAT_EQ(record().AcqProp.StartDelay.value, 1.5f);
}

TEST_F(AcqSetters, CodedItemsTakeListedWordsOnly) {
  record().SystemInfo.SlotNo = 5;
  expectSets({
      {"BoardID0/AcqProp", "OperationMode", "Timing", ERROR_OPERATIONMODE_NOT_VALID},  // not the star-hub slot
      {"BoardID0/AcqProp", "ExtClk", "False", 0},                                      // already stored
      {"BoardID0/AcqProp", "ClockSelect", "ClkExtIn", 193312},
      {"BoardID0/AcqProp", "StartCondition", "Master", 190912},
      {"BoardID0/AcqProp", "DMABuffer0Enabled", "Tru", ERR_PARAM_INVALID},
      {"BoardID0/AcqProp", "DMABuffer0Enabled", "", ERR_PARAM_INVALID},
      {"BoardID0/AcqProp", "ResolutionAI", "16", ERROR_RESOLUTIONAI_NOT_VALID},
      {"BoardID0/AcqProp", "ResolutionAI", "bits", ERROR_RESOLUTIONAI_NOT_VALID},
  });
  EXPECT_EQ(record().AcqProp.OperationMode, 0u);
  EXPECT_EQ(record().AcqProp.syncDmaEnabled, 0u);
  EXPECT_EQ(record().UpdateState.AcqUpdate, 0u);
  EXPECT_EQ(record().UpdateState.SigRouteUpdate, 0u);

  expectSets({{"BoardID0/AcqProp", "DMABuffer0Enabled", "true", 0},
              {"BoardID0/AcqProp", "ClockSelect", "Auto", 0},
              {"BoardID0/AcqProp", "ResolutionAI", "24", 0}});
  EXPECT_EQ(record().AcqProp.syncDmaEnabled, 1u);
  EXPECT_EQ(record().AcqProp.ClockSelect, 3u);
  EXPECT_EQ(record().SampleRateInfo[0].Resolution, 24u);
  EXPECT_EQ(record().UpdateState.AcqUpdate, 1u);
  EXPECT_EQ(record().UpdateState.SigRouteUpdate, 1u) << "the clock selection also reroutes";

  // In the enclosure's star-hub slot (2 without an enclosure) the timing
  // mode would be taken, but its role has no defaults here: refused, the
  // mode stays.
  record().SystemInfo.SlotNo = 2;
  const uint32_t mode = record().AcqProp.OperationMode;
  ASSERT_NE(mode, 3u);
  expectSets({{"BoardID0/AcqProp", "OperationMode", "Timing", ERR_INTERNAL_ERROR}});
  EXPECT_EQ(record().AcqProp.OperationMode, mode);
}

TEST_F(AcqSetters, SignalItemsFollowTheirKeywordAndIndex) {
  expectSets({
      {"BoardID0/FreqOut2", "TrigSource", "IntSig0", ERR_SIGROUTE_CHANNEL_NOT_VALID},
      {"BoardID0/TRIG_IN2", "GlitchFilt", "True", ERR_TARGET_UNKNOWN},
      {"BoardID0/FreqOut0", "Source", "TRIG0", ERR_TARGET_UNKNOWN},
      {"BoardID0/Star13", "Inverted", "True", ERR_SIGROUTE_CHANNEL_NOT_VALID},
      {"BoardID0/IntSig0", "ClkNum", "5", ERR_TARGET_UNKNOWN},
      {"BoardID0/IntSig0", "ContinuousOutput", "True", ERR_INTERNAL_ERROR},
      {"BoardID0/IntSig2", "Source", "IntSig0", ERR_INTSIG_CHANNEL_NOT_VALID},
      // An unknown flag word is refused, never stored as "False".
      {"BoardID0/TRIG0", "Inverted", "Ture", ERR_SIGROUTE_ITEM_NOT_VALID},
      {"BoardID0/IntSig0", "Inverted", "Ture", ERR_INTSIG_ITEM_NOT_VALID},
      {"BoardID0/IntSig0", "Inverted_Input", "Ture", ERR_PARAM_INVALID},
      {"BoardID0/IntSig0", "Divider", "-1", ERR_PARAM_INVALID},
      {"BoardID0/IntSig0", "DivHigh", "abc", ERROR_INTSIG_DIVHIGH_NOT_VALID},
      {"BoardID0/TRIG0", "Source", "EXT_CLK", ERR_SIGROUTE_ITEM_NOT_VALID},
      // No section: "Item not found", the item is not used on the board.
      {"BoardID0/TRIG5", "Source", "TRIG1", WARNING_SIGROUTE_SOURCE_NOT_USED},
      {"BoardID0/IntSig0", "Divider", "101", 181310},
  });
  record().SigRouting.Trig[0].Inverted = 1;
  expectSets({{"BoardID0/TRIG0", "Inverted", "Ture", ERR_SIGROUTE_ITEM_NOT_VALID}});
  EXPECT_EQ(record().SigRouting.Trig[0].Inverted, 1u);
  EXPECT_EQ(record().UpdateState.SigRouteUpdate, 0u);
  EXPECT_EQ(record().UpdateState.IntSigUpdate[0], 0u);

  expectSets({
      {"BoardID0/TRIG1", "Source", "ACQ_CLK", 0},
      {"BoardID0/IntSig1", "Source", "EXT_TRG", 0},
      {"BoardID0/IntSig1", "Inverted_Input", "True", 0},
      {"BoardID0/FreqOut0", "TrigSource", "IntSig0", 0},
      {"BoardID0/FreqOut0", "Inverted", "True", 0},
      {"BoardID0/ExtSync3", "Source", "ACQ_CLK", 0},  // section "ExtSync03"
  });
  EXPECT_EQ(record().SigRouting.ExtSync[3].Source, 0x0Eu);
  EXPECT_EQ(record().SigRouting.Trig[1].Source, 0x0Eu);
  EXPECT_EQ(record().SigRouting.IntSig[1].Source, 0x31u);
  EXPECT_EQ(record().SigRouting.IntSig[1].InvertedInput, 1u);
  EXPECT_EQ(record().SigRouting.FreqOut[0].TrigSource, 0x10u);
  EXPECT_EQ(record().SigRouting.FreqOut[0].Inverted, 1u);
  EXPECT_EQ(record().UpdateState.SigRouteUpdate, 1u);
  EXPECT_EQ(record().UpdateState.IntSigUpdate[1], 1u);
  EXPECT_EQ(record().UpdateState.IntSigUpdate[0], 0u);
}

}  // namespace
}  // namespace acqprop_test
