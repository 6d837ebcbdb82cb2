// The routing getters through the string router: which record a keyword
// and index pick, the index ranges and their codes, the items a keyword
// does not serve, and the words and numbers the fields read as.
#include <string>

#include "AcqPropFixture.h"
#include "ApiErrorCodes.h"
#include "TargetInfo.h"

namespace acqprop_test {
namespace {

using AcqSignalGetters = AcqPropTest;

TEST_F(AcqSignalGetters, KeywordAndIndexPickTheRecordAndItsField) {
  BOARD_SIG_ROUTING& r = record().SigRouting;
  r.TrigIn[7].Source = 0x0E;
  r.TrigIn[6].Source = 0x31;
  r.Trig[3].Source = 0x0C;  // no word in the kind
  r.Trig[0].GlitchFilt = 1;
  r.Trig[1].GlitchFilt = 0;
  r.Star[12].Source = 0x0B;
  r.ExtSync[31].Inverted = 1;
  r.AcqClk.GlitchFilt = 0x7FFFFC00;
  r.AcqSync.Source = 0x7FFFF200;
  r.StarHub.GlitchFilt = 1;
  r.IrigIO.Source = 0x0E;
  r.Lbr[7].Inverted = 1;
  r.IntSig[0].Source = 0x31;
  r.IntSig[0].Divider = 0xFFFFFFFFu;
  r.IntSig[1].Divider = 3;
  r.IntSig[1].DivHigh = 7;
  r.IntSig[1].GlitchFilt = 1;
  r.IntSig[1].InvertedInput = 1;
  r.IntSig[1].StartSync = 0;
  r.FreqOut[0].ClkDenom = 12;
  r.FreqOut[0].ClkInterval = 250;
  r.FreqOut[0].ClkNum = 5;
  r.FreqOut[1].Divider = 40;
  r.FreqOut[1].Inverted = 1;
  r.FreqOut[1].ContinuousOutput = 1;
  r.FreqOut[1].TrigSource = 0x0E;
  r.FreqOut[0].TrigSource = 0x31;

  const struct {
    const char* target;
    const char* item;
    int result;
    const char* answer;
  } cases[] = {
      {"BoardID0/TRIG_IN7", "source", 0, "ACQ_CLK"},
      {"BoardID0/TRIG_IN6", "Source", 0, "EXT_TRG"},
      {"BoardID0/TRIG3", "Source", 0, ""},
      {"BoardID0/TRIG0", "GlitchFilt", 0, "True"},
      {"BoardID0/TRIG1", "GlitchFilt", 0, "False"},
      {"BoardID0/Star12", "Source", 0, "ACQ_Start"},
      {"BoardID0/ExtSync31", "Inverted", 0, "True"},
      {"BoardID0/AcqClk", "GlitchFilt", 0, "PARAM_NOT_USED"},
      {"BoardID0/AcqSync", "Source", 0, "Off"},
      {"BoardID0/StarHub", "GlitchFilt", 0, "True"},
      {"BoardID0/IRIG_IO", "Source", 0, "ACQ_CLK"},
      {"BoardID0/LBR7", "Inverted", 0, "True"},
      {"BoardID0/IntSig0", "Source", 0, "EXT_TRG"},
      {"BoardID0/IntSig0", "Divider", 0, "4294967295"},
      {"BoardID0/IntSig1", "Divider", 0, "3"},
      {"BoardID0/IntSig1", "DivHigh", 0, "7"},
      {"BoardID0/IntSig1", "GlitchFilt", 0, "True"},
      {"BoardID0/IntSig1", "Inverted_Input", 0, "True"},
      {"BoardID0/IntSig1", "StartSync", 0, "False"},
      {"BoardID0/FreqOut0", "ClkDenom", 0, "12"},
      {"BoardID0/FreqOut0", "ClkInterval", 0, "250"},
      {"BoardID0/FreqOut0", "ClkNum", 0, "5"},
      {"BoardID0/FreqOut1", "Divider", 0, "40"},
      {"BoardID0/FreqOut1", "Inverted", 0, "True"},
      {"BoardID0/FreqOut1", "ContinuousOutput", 0, "True"},
      {"BoardID0/FreqOut1", "TrigSource", 0, "ACQ_CLK"},
      {"BoardID0/FreqOut0", "TrigSource", 0, "EXT_TRG"},
      // Any keyword: the index names the frequency output.
      {"BoardID0/TRIG1", "TrigSource", 0, "ACQ_CLK"},
      {"BoardID0/IntSig1", "TrigSource", 0, "ACQ_CLK"},
      {"BoardID0/Star0", "TrigSource", 0, "EXT_TRG"},
  };
  for (const auto& c : cases) EXPECT_EQ(get(c.target, c.item, c.result), c.answer) << c.target << " " << c.item;
  // The frequency outputs' trigger source and divider survive the reset
  // between tests.
  r.FreqOut[0] = r.FreqOut[1] = BOARD_FREQ_OUT_PROP{};
}

TEST_F(AcqSignalGetters, RefusedKeywordsAndIndicesAnswerTheirCodes) {
  const struct {
    const char* target;
    const char* item;
    int result;
  } cases[] = {
      {"BoardID0/TRIG_IN8", "Source", ERR_SIGROUTE_CHANNEL_NOT_VALID},
      {"BoardID0/Star13", "Source", ERR_SIGROUTE_CHANNEL_NOT_VALID},
      {"BoardID0/ExtSync32", "Inverted", ERR_SIGROUTE_CHANNEL_NOT_VALID},
      {"BoardID0/LBR8", "GlitchFilt", ERR_SIGROUTE_CHANNEL_NOT_VALID},
      // Glitch filters exist only on some lines.
      {"BoardID0/TRIG_OUT2", "GlitchFilt", ERR_TARGET_UNKNOWN},
      {"BoardID0/ExtSync3", "GlitchFilt", ERR_TARGET_UNKNOWN},
      {"BoardID0/CLK1OUT", "GlitchFilt", ERR_TARGET_UNKNOWN},
      {"BoardID0/IntSig2", "DivHigh", ERR_INTSIG_CHANNEL_NOT_VALID},
      {"BoardID0/IntSig2", "Source", ERR_INTSIG_CHANNEL_NOT_VALID},
      {"BoardID0/FreqOut2", "ContinuousOutput", ERR_SIGROUTE_CHANNEL_NOT_VALID},
      {"BoardID0/FreqOut2", "Inverted", ERR_INTSIG_CHANNEL_NOT_VALID},
      {"BoardID0/FreqOut2", "ClkDenom", ERR_INTSIG_CHANNEL_NOT_VALID},
      {"BoardID0/FreqOut2", "TrigSource", ERR_SIGROUTE_CHANNEL_NOT_VALID},
      {"BoardID0/AUX", "Divider", ERR_TARGET_UNKNOWN},
      {"BoardID0/FreqOut0", "Source", ERR_TARGET_UNKNOWN},
      {"BoardID0/FreqOut0", "DivHigh", ERR_TARGET_UNKNOWN},
      {"BoardID0/IntSig0", "ClkNum", ERR_TARGET_UNKNOWN},
      {"BoardID0/TRIG0", "Inverted_Input", ERR_TARGET_UNKNOWN},
      // A trigger source of any keyword names frequency output 0 or 1.
      {"BoardID0/TRIG2", "TrigSource", ERR_SIGROUTE_CHANNEL_NOT_VALID},
      {"BoardID0/IntSig2", "TrigSource", ERR_SIGROUTE_CHANNEL_NOT_VALID},
  };
  for (const auto& c : cases) EXPECT_EQ(get(c.target, c.item, c.result), "") << c.target << " " << c.item;
}

TEST_F(AcqSignalGetters, ABoardOutsideTheRecordsIsRefusedBeforeTheKeywordAndLeavesTheAnswer) {
  using Getter = int (*)(const TargetInfo&, const TargetInfo&, const char*, std::string&);
  const Getter getters[] = {
      &GetAcqSigRouteSource_Str,      &GetAcqSigRouteTrigSource_Str,    &GetAcqSigRouteInverted_Str,
      &GetAcqSigRouteGlitchFilt_Str,  &GetAcqSigRouteDivider_Str,       &GetAcqSigRouteDivHigh_Str,
      &GetAcqSigRouteClkInterval_Str, &GetAcqSigRouteClkDenom_Str,      &GetAcqSigRouteClkNum_Str,
      &GetAcqSigRouteContOut_Str,     &GetAcqSigRouteInvertedInput_Str, &GetAcqSigRouteStartSync_Str,
  };
  TargetInfo unknownKeyword;
  unknownKeyword.text = "NoSuchLine";
  for (int board : {129, -1}) {
    TargetInfo target;
    target.nNo = board;
    for (Getter getter : getters) {
      std::string answer = "kept";
      EXPECT_EQ(getter(target, unknownKeyword, "x", answer), ERR_BOARD_NOT_FOUND) << board;
      EXPECT_EQ(answer, "kept");
    }
  }
  // A refused keyword on a valid board leaves the answer as well.
  TargetInfo board0;
  std::string answer = "kept";
  EXPECT_EQ(GetAcqSigRouteSource_Str(board0, unknownKeyword, "x", answer), ERR_TARGET_UNKNOWN);
  EXPECT_EQ(answer, "kept");
}

TEST_F(AcqSignalGetters, WhatASetterStoresReadsBack) {
  const struct {
    const char* target;
    const char* item;
    const char* value;
  } cases[] = {
      {"BoardID0/TRIG2", "Source", "ACQ_CLK"},        {"BoardID0/TRIG2", "GlitchFilt", "True"},
      {"BoardID0/ExtSync3", "Inverted", "True"},      {"BoardID0/IntSig1", "Divider", "42"},
      {"BoardID0/IntSig0", "Inverted_Input", "True"}, {"BoardID0/FreqOut0", "TrigSource", "IntSig0"},
  };
  record().SigRouting.FreqOut[0] = BOARD_FREQ_OUT_PROP{};
  for (const auto& c : cases) {
    EXPECT_EQ(set(c.target, c.item, c.value), 0) << c.target << " " << c.item;
    EXPECT_EQ(get(c.target, c.item), c.value) << c.target << " " << c.item;
  }
  record().SigRouting.FreqOut[0] = BOARD_FREQ_OUT_PROP{};
}

}  // namespace
}  // namespace acqprop_test
