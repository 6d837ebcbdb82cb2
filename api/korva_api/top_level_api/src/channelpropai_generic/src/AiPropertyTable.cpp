// The property tables of the AI (kind 2), analog-reference (kind 13) and
// analog-output (kinds 5, 6 and 7) targets: one row per item, in the
// order the router searches them.
#include "AiPropertyTable.h"

#include <cstddef>

#include "ARefItems.h"
#include "AiAdcItems.h"
#include "AiBridgeItems.h"
#include "AiChannelAccess.h"
#include "AiExcitationItems.h"
#include "AiFilterItems.h"
#include "AiFirItems.h"
#include "AiInputItems.h"
#include "AiModeItems.h"
#include "AiRangeItems.h"
#include "AiScanDescriptorItems.h"
#include "AiTestItems.h"
#include "AoItems.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "LimitMonitorItems.h"
#include "PropertyTable.h"

namespace {

// Every addressed board and channel, through the kind's channel expander.
constexpr Fanout kAiChannels{kSelectorExpanded, expandBoardList, kSelectorExpanded, expandAIChannelList};
// Same board expansion as kAiChannels; the only difference is the channel expander, which resolves
// the channel part of an address as analog references rather than AI channels. A row bound to the
// wrong one of the two would still compile, as the Fanout type is the same, and would then address
// channels of the other kind. Both rows of the ARef table below use this one for setting and for
// reading.
constexpr Fanout kARefChannels{kSelectorExpanded, expandBoardList, kSelectorExpanded, expandARefChannelList};
// The board-wide sections (the output constants and pattern tables): every
// addressed board, the section number passed as given (none: -1), as no
// channel is addressed.
constexpr Fanout kBoardSections{kSelectorExpanded, expandBoardList, kSelectorPassed, nullptr};
// One call with the selectors as the host gave them; the handler checks them.
constexpr Fanout kSelectorsAsGiven{kSelectorPassed, nullptr, kSelectorPassed, nullptr};

}  // namespace

// Fills the AI table. Each row holds a setter, a getter, the item name and optionally
// kMatchPrefix; kNoCall in the setter's place makes the item read-only. The template argument of
// callSpec names the handler's signature: GetterForm1 is board, channel and result text, while
// GetterForm2 also passes the item text, as the handlers of "range" and "rangemin" show. The
// fanout is chosen for each call. "rangemin", "scalevalue" and the test items take
// kSelectorsAsGiven, so their handlers get the raw board and channel and have to refuse a bad
// address themselves.
void registerAiProperties(PropertyTableBuilder& tables) {
  // Search order matters once a prefix row is involved: a new item such as "rangemax_raw" has to
  // stand above "rangemax", or the prefix row takes it first. "range" has no kMatchPrefix, so it
  // can stand above "rangemin" and "rangeunit" without hiding them. Indexed items come in two
  // styles. The FIR cut-off and skipper rows fix their index as a template argument, so a plain
  // SetterForm1 is enough. Coefficient0 to Coefficient8 share one handler pair and differ in
  // nothing but the name, so the index has to come from the item text.
  static constexpr PropertyTableEntry kRows[] = {
      {callSpec<SetterForm1>(SetChannelPropAiUsed_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiUsed_Str, kAiChannels), "Used"},
      {callSpec<SetterForm1>(SetChannelPropAiMode_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiMode_Str, kAiChannels), "Mode"},
      {callSpec<SetterForm1>(SetChannelPropAiRange_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiRange_Str, kAiChannels), "range"},
      {kNoCall, callSpec<GetterForm2>(GetChannelPropAiRangeMin_Str, kSelectorsAsGiven), "rangemin", kMatchPrefix},
      {kNoCall, callSpec<GetterForm2>(GetChannelPropAiRangeMax_Str, kSelectorsAsGiven), "rangemax", kMatchPrefix},
      {kNoCall, callSpec<GetterForm1>(GetChannelPropAiRangeUnit_Str, kAiChannels), "rangeunit"},
      {kNoCall, callSpec<GetterForm1>(GetChannelPropAiScaleValue_Str, kSelectorsAsGiven), "scalevalue"},
      {kNoCall, callSpec<GetterForm1>(GetChannelPropAiScaleOffset_Str, kSelectorsAsGiven), "scaleoffset"},
      {callSpec<SetterForm1>(SetChannelPropAiLPFilterVal_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiLPFilterVal_Str, kAiChannels), "lpfilter_val"},
      {callSpec<SetterForm1>(SetChannelPropAiLPFilterType_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiLPFilterType_Str, kAiChannels), "lpfilter_type"},
      {callSpec<SetterForm1>(SetChannelPropAiLPFilterOrder_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiLPFilterOrder_Str, kAiChannels), "lpfilter_order"},
      {callSpec<SetterForm1>(SetChannelPropAiHPFilterVal_Str, kAiChannels),
       callSpec<GetterForm2>(GetChannelPropAiHPFilterVal_Str, kAiChannels), "hpfilter_val", kMatchPrefix},
      {callSpec<SetterForm1>(SetChannelPropAiHPFilterType_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiHPFilterType_Str, kAiChannels), "hpfilter_type"},
      {callSpec<SetterForm1>(SetChannelPropAiHPFilterOrder_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiHPFilterOrder_Str, kAiChannels), "hpfilter_order"},
      {callSpec<SetterForm1>(SetChannelPropAiIIRFilterVal_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiIIRFilterVal_Str, kAiChannels), "iirfilter_val"},
      {callSpec<SetterForm1>(SetChannelPropAiIIRFilterType_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiIIRFilterType_Str, kAiChannels), "iirfilter_type"},
      {callSpec<SetterForm1>(SetChannelPropAiIIRFilterOrder_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiIIRFilterOrder_Str, kAiChannels), "iirfilter_order"},
      {kNoCall, callSpec<GetterForm1>(GetChannelPropAiIIRFilterDelay_Str, kAiChannels), "iirfilter_delay"},
      {callSpec<SetterForm1>(SetChannelPropAiIIRFilterDelayCompensation_Str, kAiChannels),
       callSpec<GetterForm2>(GetChannelPropAiIIRFilterDelayCompensation_Str, kAiChannels),
       "iirfilterdelaycompensationenabled"},
      {callSpec<SetterForm1>(SetChannelPropAiHPIIRFilterVal_Str, kAiChannels),
       callSpec<GetterForm2>(GetChannelPropAiHPIIRFilterVal_Str, kAiChannels), "hpiirfilter_val", kMatchPrefix},
      {callSpec<SetterForm1>(SetChannelPropAiHPIIRFilterType_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiHPIIRFilterType_Str, kAiChannels), "hpiirfilter_type"},
      {callSpec<SetterForm1>(SetChannelPropAiHPIIRFilterOrder_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiHPIIRFilterOrder_Str, kAiChannels), "hpiirfilter_order"},
      {callSpec<SetterForm1>(SetChannelPropAiFIRAdvAntiAliasing_Str, kAiChannels),
       callSpec<GetterForm2>(GetChannelPropAiFIRAdvAntiAliasing_Str, kAiChannels), "firfilter_advantialiasing"},
      {callSpec<SetterForm1>(SetChannelPropAiFIRDelayCompensation_Str, kAiChannels),
       callSpec<GetterForm2>(GetChannelPropAiFIRDelayCompensation_Str, kAiChannels), "firfilter_delaycompensation"},
      {kNoCall, callSpec<GetterForm1>(GetChannelPropAiFIRDelay_Str, kAiChannels), "firfilter_delay"},
      {kNoCall, callSpec<GetterForm1>(GetChannelPropAiFIRPassFreq_Str, kAiChannels), "firfilter_passfreq"},
      {callSpec<SetterForm1>(SetChannelPropAiFIRType_Str, kAiChannels),
       callSpec<GetterForm2>(GetChannelPropAiFIRType_Str, kAiChannels), "firfilter_type"},
      {callSpec<SetterForm1>(SetChannelPropAiFIRLowCutOffFreq_Str<0>, kAiChannels),
       callSpec<GetterForm2>(GetChannelPropAiFIRLowCutOffFreq_Str<0>, kAiChannels), "firfilter_lowcutofffreq_0"},
      {callSpec<SetterForm1>(SetChannelPropAiFIRHighCutOffFreq_Str<0>, kAiChannels),
       callSpec<GetterForm2>(GetChannelPropAiFIRHighCutOffFreq_Str<0>, kAiChannels), "firfilter_highcutofffreq_0"},
      {callSpec<SetterForm1>(SetChannelPropAiFIRLowCutOffFreq_Str<1>, kAiChannels),
       callSpec<GetterForm2>(GetChannelPropAiFIRLowCutOffFreq_Str<1>, kAiChannels), "firfilter_lowcutofffreq_1"},
      {callSpec<SetterForm1>(SetChannelPropAiFIRHighCutOffFreq_Str<1>, kAiChannels),
       callSpec<GetterForm2>(GetChannelPropAiFIRHighCutOffFreq_Str<1>, kAiChannels), "firfilter_highcutofffreq_1"},
      {callSpec<SetterForm1>(SetChannelPropAiFIRLowCutOffFreq_Str<2>, kAiChannels),
       callSpec<GetterForm2>(GetChannelPropAiFIRLowCutOffFreq_Str<2>, kAiChannels), "firfilter_lowcutofffreq_2"},
      {callSpec<SetterForm1>(SetChannelPropAiFIRHighCutOffFreq_Str<2>, kAiChannels),
       callSpec<GetterForm2>(GetChannelPropAiFIRHighCutOffFreq_Str<2>, kAiChannels), "firfilter_highcutofffreq_2"},
      {callSpec<SetterForm1>(SetChannelPropAiFIRSkipper_Str<0>, kAiChannels),
       callSpec<GetterForm2>(GetChannelPropAiFIRSkipper_Str<0>, kAiChannels), "firfilter_skipper_0"},
      {callSpec<SetterForm1>(SetChannelPropAiFIRSkipper_Str<1>, kAiChannels),
       callSpec<GetterForm2>(GetChannelPropAiFIRSkipper_Str<1>, kAiChannels), "firfilter_skipper_1"},
      {callSpec<SetterForm1>(SetChannelPropAiFIRSkipper_Str<2>, kAiChannels),
       callSpec<GetterForm2>(GetChannelPropAiFIRSkipper_Str<2>, kAiChannels), "firfilter_skipper_2"},
      {callSpec<SetterForm1>(SetChannelPropAiFIRWindow_Str, kAiChannels),
       callSpec<GetterForm2>(GetChannelPropAiFIRWindow_Str, kAiChannels), "firfilter_window"},
      {callSpec<SetterForm1>(SetChannelPropAiFIRTapsLength_Str, kAiChannels),
       callSpec<GetterForm2>(GetChannelPropAiFIRTapsLength_Str, kAiChannels), "firfilter_length"},
      {callSpec<SetterForm1>(SetChannelPropAiInputType_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiInputType_Str, kAiChannels), "InputType"},
      {callSpec<SetterForm1>(SetChannelPropAiExcitation_Str, kAiChannels),
       callSpec<GetterForm2>(GetChannelPropAiExcitation_Str, kAiChannels), "Excitation", kMatchPrefix},
      {callSpec<SetterForm1>(SetChannelPropAiSensorSupply_Str, kAiChannels),
       callSpec<GetterForm2>(GetChannelPropAiSensorSupply_Str, kAiChannels), "SensorSupply", kMatchPrefix},
      {callSpec<SetterForm1>(SetChannelPropAiBridgeResistance_Str, kAiChannels),
       callSpec<GetterForm2>(GetChannelPropAiBridgeResistance_Str, kAiChannels), "bridgeres", kMatchPrefix},
      {callSpec<SetterForm1>(SetChannelPropAiShuntType_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiShuntType_Str, kAiChannels), "shunttype"},
      {callSpec<SetterForm1>(SetChannelPropAiShuntResistance_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiShuntResistance_Str, kAiChannels), "shuntresistance"},
      {callSpec<SetterForm1>(SetChannelPropAiShuntTarget_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiShuntTarget_Str, kAiChannels), "ShuntTarget"},
      {callSpec<SetterForm1>(SetChannelPropAiInputOffset_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiInputOffset_Str, kAiChannels), "inputoffset"},
      {callSpec<SetterForm1>(SetChannelPropAiPowerPeak_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiPowerPeak_Str, kAiChannels), "powerpeak"},
      {callSpec<SetterForm1>(SetChannelPropAiPowerContinous_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiPowerContinous_Str, kAiChannels), "powercontinous"},
      {callSpec<SetterForm1>(SetChannelPropAiSensorType_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiSensorType_Str, kAiChannels), "SensorType"},
      {callSpec<SetterForm1>(SetChannelPropAiLinearisationTable_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiLinearisationTable_Str, kAiChannels), "LinearisationTable"},
      {callSpec<SetterForm1>(SetChannelPropAiSensorRes0_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiSensorRes0_Str, kAiChannels), "SensorRes0"},
      {callSpec<SetterForm1>(SetChannelPropAiAdcMode_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiAdcMode_Str, kAiChannels), "adcmode"},
      {callSpec<SetterForm1>(SetChannelPropAiInputImpedance_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiInputImpedance_Str, kAiChannels), "inputimpedance"},
      {kNoCall, callSpec<GetterForm1>(GetChannelPropAiAdcMaxSampleRate_Str, kAiChannels), "adcmaxsamplerate"},
      {kNoCall, callSpec<GetterForm1>(GetChannelPropAiAdcPhaseCompensation_Str, kAiChannels), "adcphasecompensation"},
      {callSpec<SetterForm1>(SetChannelPropAiDelayCompensation_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiDelayCompensation_Str, kAiChannels), "delaycompensation"},
      {kNoCall, callSpec<GetterForm1>(GetChannelPropAiEffectiveDelayCompensation_Str, kAiChannels),
       "effectivedelaycompensation"},
      {kNoCall, callSpec<GetterForm1>(GetChannelPropAiChannelModule_Str, kAiChannels), "channelmodule"},
      {kNoCall, callSpec<GetterForm1>(GetChannelPropAiModuleSerialNumber_Str, kAiChannels), "moduleserialnumber"},
      {callSpec<SetterForm1>(SetChannelPropAiZeroPaddingMode_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAiZeroPaddingMode_Str, kAiChannels), "zeropaddingmode"},
      {kNoCall, callSpec<GetterForm1>(GetChannelPropAiUpsampling_Str, kAiChannels), "upsampling"},
      {callSpec<SetterForm1>(SetChannelPropAoOutputMode_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAoOutputMode_Str, kAiChannels), "OutputMode"},
      {callSpec<SetterForm1>(SetChannelPropAoSourceChannel_A_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAoSourceChannel_A_Str, kAiChannels), "sourcechannel_a"},
      {callSpec<SetterForm1>(SetChannelPropAoSourceChannel_B_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAoSourceChannel_B_Str, kAiChannels), "sourcechannel_b"},
      {callSpec<SetterForm1>(SetChannelPropAoMathOperation_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAoMathOperation_Str, kAiChannels), "MathOperation"},
      {callSpec<SetterForm1>(SetChannelPropAoOutputValueType_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAoOutputValueType_Str, kAiChannels), "OutputValueType"},
      {callSpec<SetterForm1>(SetChannelPropAoOutputValueWindowType_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAoOutputValueWindowType_Str, kAiChannels), "OutputValueWindowType"},
      {callSpec<SetterForm1>(SetChannelPropAoOutputValueWindow_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAoOutputValueWindow_Str, kAiChannels), "OutputValueWindow"},
      {callSpec<SetterForm1>(SetChannelPropAoFullScaleGain_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAoFullScaleGain_Str, kAiChannels), "fullscalegain"},
      {callSpec<SetterForm1>(SetChannelPropAoDirection_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAoDirection_Str, kAiChannels), "Direction"},
      {callSpec<SetterForm1>(SetChannelPropAoWaveform_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAoWaveform_Str, kAiChannels), "WaveForm"},
      {callSpec<SetterForm1>(SetChannelPropAoPhase_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAoPhase_Str, kAiChannels), "Phase"},
      {callSpec<SetterForm1>(SetChannelPropAoFrequency_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAoFrequency_Str, kAiChannels), "Frequency"},
      {callSpec<SetterForm1>(SetChannelPropAoDutycycle_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAoDutycycle_Str, kAiChannels), "DutyCycle"},
      {callSpec<SetterForm1>(SetChannelPropAoSymmetry_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAoSymmetry_Str, kAiChannels), "Symmetry"},
      {callSpec<SetterForm4>(SetChannelPropAoCoefficient_Str, kAiChannels),
       callSpec<GetterForm4>(GetChannelPropAoCoefficient_Str, kAiChannels), "Coefficient0"},
      {callSpec<SetterForm4>(SetChannelPropAoCoefficient_Str, kAiChannels),
       callSpec<GetterForm4>(GetChannelPropAoCoefficient_Str, kAiChannels), "Coefficient1"},
      {callSpec<SetterForm4>(SetChannelPropAoCoefficient_Str, kAiChannels),
       callSpec<GetterForm4>(GetChannelPropAoCoefficient_Str, kAiChannels), "Coefficient2"},
      {callSpec<SetterForm4>(SetChannelPropAoCoefficient_Str, kAiChannels),
       callSpec<GetterForm4>(GetChannelPropAoCoefficient_Str, kAiChannels), "Coefficient3"},
      {callSpec<SetterForm4>(SetChannelPropAoCoefficient_Str, kAiChannels),
       callSpec<GetterForm4>(GetChannelPropAoCoefficient_Str, kAiChannels), "Coefficient4"},
      {callSpec<SetterForm4>(SetChannelPropAoCoefficient_Str, kAiChannels),
       callSpec<GetterForm4>(GetChannelPropAoCoefficient_Str, kAiChannels), "Coefficient5"},
      {callSpec<SetterForm4>(SetChannelPropAoCoefficient_Str, kAiChannels),
       callSpec<GetterForm4>(GetChannelPropAoCoefficient_Str, kAiChannels), "Coefficient6"},
      {callSpec<SetterForm4>(SetChannelPropAoCoefficient_Str, kAiChannels),
       callSpec<GetterForm4>(GetChannelPropAoCoefficient_Str, kAiChannels), "Coefficient7"},
      {callSpec<SetterForm4>(SetChannelPropAoCoefficient_Str, kAiChannels),
       callSpec<GetterForm4>(GetChannelPropAoCoefficient_Str, kAiChannels), "Coefficient8"},
      {callSpec<SetterForm1>(SetChannelPropAoAmplitude_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAoAmplitude_Str, kAiChannels), "Amplitude"},
      {callSpec<SetterForm1>(SetChannelPropAoOffset_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAoOffset_Str, kAiChannels), "Offset"},
      {callSpec<SetterForm1>(SetChannelPropAutoRanging_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropAutoRanging_Str, kAiChannels), "AutoRanging"},
      {callSpec<SetterForm1>(SetChannelPropSmallRangeSampleCount_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropSmallRangeSampleCount_Str, kAiChannels), "SmallRangeSampleCount"},
      {callSpec<SetterForm1>(SetChannelPropSamplerateDivider_Str, kAiChannels),
       callSpec<GetterForm1>(GetChannelPropSamplerateDivider_Str, kAiChannels), "SampleRateDivider"},
      {kNoCall, callSpec<GetterForm1>(GetInputPositiveADC_Str, kSelectorsAsGiven), "InputPos"},
      {kNoCall, callSpec<GetterForm1>(GetInputNegativeADC_Str, kSelectorsAsGiven), "InputNeg"},
      {kNoCall, callSpec<GetterForm1>(GetInputPositiveADCScaled_Str, kSelectorsAsGiven), "InputPosScaled"},
      {kNoCall, callSpec<GetterForm1>(GetInputNegativeADCScaled_Str, kSelectorsAsGiven), "InputNegScaled"},
      {kNoCall, callSpec<GetterForm1>(GetLimitsPositiveADCScaled_Str, kSelectorsAsGiven), "LimitsPosScaled"},
      {kNoCall, callSpec<GetterForm1>(GetLimitsNegativeADCScaled_Str, kSelectorsAsGiven), "LimitsNegScaled"},
      {callSpec<SetterForm1>(SetSensorOffsetTest_Str, kSelectorsAsGiven),
       callSpec<GetterForm1>(GetSensorOffsetTest_Str, kSelectorsAsGiven), "sensoroffset"},
      {callSpec<SetterForm1>(SetAmplifierOffsetTest_Str, kSelectorsAsGiven),
       callSpec<GetterForm1>(GetAmplifierOffsetTest_Str, kSelectorsAsGiven), "amplifieroffset"},
      {callSpec<SetterForm1>(SetChannelAIHardwareCheck_Str, kSelectorsAsGiven),
       callSpec<GetterForm4>(GetChannelAIHardwareCheck_Str, kSelectorsAsGiven), "hardwarecheck"},
      {callSpec<SetterForm1>(SetChannelAIHardwareCheckRange_Str, kSelectorsAsGiven),
       callSpec<GetterForm4>(GetChannelAIHardwareCheckRange_Str, kSelectorsAsGiven), "hardwarecheckrange"},
      {callSpec<SetterForm1>(SetChannelAIThreeWireInternalLineResistance_Str, kSelectorsAsGiven),
       callSpec<GetterForm4>(GetChannelAIThreeWireInternalLineResistance_Str, kSelectorsAsGiven),
       "ThreeWireInternalLineResistance"},
      {callSpec<SetterForm1>(SetChannelAIOffsetCompensation_Str, kAiChannels),
       callSpec<GetterForm4>(GetChannelAIOffsetCompensation_Str, kAiChannels), "OffsetCompensation"},
      {callSpec<SetterForm1>(SetChannelAIOffsetCompensationMeasurement_Str, kSelectorsAsGiven),
       callSpec<GetterForm4>(GetChannelAIOffsetCompensationMeasurement_Str, kSelectorsAsGiven),
       "OffsetCompensationMeasurement"},
      {callSpec<SetterForm1>(SetChannelAISelfJustage_Str, kSelectorsAsGiven),
       callSpec<GetterForm4>(GetChannelAISelfJustage_Str, kSelectorsAsGiven), "selfjustage"},
      {callSpec<SetterForm1>(SetChannelAIModeCheck_Str, kSelectorsAsGiven),
       callSpec<GetterForm1>(GetChannelAIModeCheck_Str, kSelectorsAsGiven), "modecheck"},
      {callSpec<SetterForm1>(SetChannelAICompletionVoltageMeasurement_Str, kSelectorsAsGiven),
       callSpec<GetterForm1>(GetChannelAICompletionVoltageMeasurement_Str, kSelectorsAsGiven),
       "CompletionVoltageMeasurement"},
      {callSpec<SetterForm1>(SetChannelAILineResitance_Str, kSelectorsAsGiven),
       callSpec<GetterForm1>(GetChannelAILineResitance_Str, kSelectorsAsGiven), "LineResistanceMeasurement"},
      {kNoCall, callSpec<GetterForm4>(GetChannelAIScanDescriptor_Str, kSelectorsAsGiven), "scandescriptor"},
      {kNoCall, callSpec<GetterForm4>(GetChannelAIScanDescriptorV2_Str, kSelectorsAsGiven), "scandescriptor_v2"},
      {kNoCall, callSpec<GetterForm4>(GetChannelAIScanDescriptorV3_Str, kSelectorsAsGiven), "scandescriptor_v3"},
  };
  // The count is fixed on purpose: a row lost or doubled while editing stops the build instead of
  // changing which items the host can reach. Adding or removing an item means changing this number
  // in the same edit. It checks the count alone, so a swapped order, a wrong handler or a misspelt
  // name still compiles and has to be checked by eye.
  static_assert(std::size(kRows) == 109);
  // The rows are static constexpr, so they have static storage and stay valid after this function
  // returns, whether the builder copies them or keeps a reference. The AI target has this single
  // table, which is why the output items with Ao handlers, from "OutputMode" to "Offset", sit
  // among the input items and go through the AI channel expander too.
  tables.add(TargetKind::AI, kRows);
}

// Registers four small tables, one for the analog references and three for the output kinds. The
// rows are grouped by the kind they are added under, not by handler: "mode" here is the
// reference's mode and is separate from the "Mode" row of the AI table, although the two names
// differ only in case. Each kind is searched in its own table, so the same item name may appear
// under several kinds.
void registerARefProperties(PropertyTableBuilder& tables) {
  // Both items can be set and read, and both use the plain forms without item text, so neither
  // handler can tell which spelling the host used. Neither row is a prefix row, so their order has
  // no effect on which one is found. No count is asserted for this table, unlike the AI one, so a
  // dropped row would go unnoticed by the build.
  static constexpr PropertyTableEntry kARefRows[] = {
      {callSpec<SetterForm1>(SetChannelPropARefMode_Str, kARefChannels),
       callSpec<GetterForm1>(GetChannelPropARefMode_Str, kARefChannels), "mode"},
      {callSpec<SetterForm1>(SetChannelPropARefValue_Str, kARefChannels),
       callSpec<GetterForm1>(GetChannelPropARefValue_Str, kARefChannels), "value"},
  };
  // Registered under its own kind, so an item of the AI table, "range" for example, is not found
  // for a reference unless a row for it is added here.
  tables.add(TargetKind::ARef, kARefRows);
  // The analog-output one-row kinds; no target keyword selects kind 7.
  static constexpr PropertyTableEntry kConstRows[] = {
      {callSpec<SetterForm4>(SetChannelPropAoConst_Str, kBoardSections),
       callSpec<GetterForm4>(GetChannelPropAoConst_Str, kBoardSections), "const", kMatchPrefix},
  };
  // Like the constants, the lookup table belongs to the board and not to a channel: kBoardSections
  // repeats the call for each addressed board and hands the section number through unchanged, -1
  // when the address has none. A handler behind this fanout therefore has to accept -1 as a valid
  // argument. The prefix match lets text follow "lookupcsv", and Form4 is used in both directions
  // here, as for the other prefix rows of the output kinds.
  static constexpr PropertyTableEntry kLookupRows[] = {
      {callSpec<SetterForm4>(SetChannelPropAoLookupCsv_Str, kBoardSections),
       callSpec<GetterForm4>(GetChannelPropAoLookupCsv_Str, kBoardSections), "lookupcsv", kMatchPrefix},
  };
  // One prefix row does here what nine exact rows, Coefficient0 to Coefficient8, do in the AI
  // table, and both lead to the same handler pair. The prefix also lets through names the AI table
  // would not match, such as "coefficient9", so for this kind the range of the index is left to
  // the handler. Coefficients belong to a channel, so the row uses kAiChannels and not the
  // kBoardSections of the two tables above.
  static constexpr PropertyTableEntry kCoefficientRows[] = {
      {callSpec<SetterForm4>(SetChannelPropAoCoefficient_Str, kAiChannels),
       callSpec<GetterForm4>(GetChannelPropAoCoefficient_Str, kAiChannels), "coefficient", kMatchPrefix},
  };
  // Each of the three output tables goes under its own kind. The pairing of kind and rows is made
  // only in these calls: the arrays have the same type, so exchanging two of them would compile
  // and send the items of one kind to the handlers of another.
  tables.add(TargetKind::SourceChannelConst, kConstRows);
  // This table has a single prefix row, so an item for this kind that does not begin with
  // "lookupcsv" finds no row here.
  tables.add(TargetKind::FGenProperties, kLookupRows);
  // This kind is given by a named constant and not by a TargetKind member. As no keyword in an
  // address leads to it, a caller has to name the kind itself to reach this row; a host that
  // writes an AI address gets the nine exact coefficient rows instead.
  tables.add(kAoCoefficientKind, kCoefficientRows);
}
