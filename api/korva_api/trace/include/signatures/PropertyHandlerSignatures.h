// Traced argument lists of the property handlers: the acquisition
// properties and the string getters and setters of the channel,
// board-information, board-feature, virtual-target, I2C-command, firmware
// and API property units. Setters of the acquisition properties trace at 3,
// string getters at 4.
#pragma once
#include "FunctionTraceScope.h"
#include "TraceSite.h"

namespace korva_trace {

// The acquisition string getters.
using AcqGetterTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nTargetNo">, TraceString<"std::string sval">>;
inline constexpr TraceSite kAcqGetterSites[] = {
    {"GetACQCLKChainInfo_Str", 4},      {"GetAcqSampleRateDivider_Str", 4},
    {"GetAcqStartCounter_Str", 4},      {"GetAcqStartDelay_Str", 4},
    {"GetBoardClockSelect_Str", 4},     {"GetBoardEnableSyncDma_Str", 4},
    {"GetBoardExtClk_Str", 4},          {"GetBoardExtTrig_Str", 4},
    {"GetBoardOperationMode_Str", 4},   {"GetBoardResolutionAI_Str", 4},
    {"GetBoardResolutionAO_Str", 4},    {"GetBoardStartCond_Str", 4},
    {"GetOversampling_Str", 4},         {"GetTimingAcqStartTime_UnixTimestamp_Str", 4},
    {"GetTimingControlValue_Str", 4},   {"GetTimingCorrLimitValue_Str", 4},
    {"GetTimingDelayCompValue_Str", 4}, {"GetTimingEnable_Str", 4},
    {"GetTimingExtClkDiv_Str", 4},      {"GetTimingExtClkSrc_Str", 4},
    {"GetTimingIntCoef_Str", 4},        {"GetTimingIrigOut_Str", 4},
    {"GetTimingOptionGPS_Str", 4},      {"GetTimingOptionGPSUart_Str", 4},
    {"GetTimingOptionIrig_Str", 4},     {"GetTimingPropCoef_Str", 4},
    {"GetTimingSysTimeDay_Str", 4},     {"GetTimingSysTimeSecond_Str", 4},
    {"GetTimingSysTimeSubSec_Str", 4},  {"GetTimingSysTimeTime_UnixTimestamp_Str", 4},
    {"GetTimingSysTimeYear_Str", 4},    {"GetTimingTimeSource_Str", 4},
};

// The acquisition setters on the board's acquisition record.
using AcqSetterTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nTargetNo">,
                                          TraceOpaque<"BOARD_ACQUISITION_PROP BrdAcqProp">>;
inline constexpr TraceSite kAcqSetterSites[] = {
    {"SetAcqSampleRateDivider", 3}, {"SetAcqStartCounter", 3},      {"SetAcqStartDelay", 3},
    {"SetBoardClockSelect", 3},     {"SetBoardExtClk", 3},          {"SetBoardExtTrig", 3},
    {"SetBoardOperationMode", 3},   {"SetBoardStartCond", 3},       {"SetOversampling", 3},
    {"SetTimingControlValue", 3},   {"SetTimingCorrLimitValue", 3}, {"SetTimingDelayCompValue", 3},
    {"SetTimingEnable", 3},         {"SetTimingExtClkDiv", 3},      {"SetTimingExtClkSrc", 3},
    {"SetTimingIntCoef", 3},        {"SetTimingIrigOut", 3},        {"SetTimingOptionGPS", 3},
    {"SetTimingOptionGPSUart", 3},  {"SetTimingOptionIrig", 3},     {"SetTimingPropCoef", 3},
    {"SetTimingSysTimeDay", 3},     {"SetTimingSysTimeSecond", 3},  {"SetTimingSysTimeYear", 3},
    {"SetTimingTimeSource", 4},
};

using AnalogResolutionTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nTargetNo">,
                                                 TraceDec<"uint32 resolution">, TraceDec<"int bs">>;
inline constexpr TraceSite kAnalogResolutionSites[] = {{"SetBoardResolutionAnalog", 3}};

// The internal signal setters.
using IntSigSetterTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nTargetNo">,
                                             TraceOpaque<"BOARD_INT_SIG_PROP BrdIntSigProp">>;
inline constexpr TraceSite kIntSigSetterSites[] = {
    {"SetAcqClkDenom", 3},         {"SetAcqClkInterval", 3},     {"SetAcqClkNum", 3},
    {"SetAcqFreqOutDivider", 3},   {"SetAcqIntSigDivHigh", 3},   {"SetAcqIntSigDivider", 3},
    {"SetAcqIntSigGlitchFilt", 3}, {"SetAcqIntSigInverted", 3},  {"SetAcqIntSigInvertedInput", 3},
    {"SetAcqIntSigSource", 3},     {"SetAcqIntSigStartSync", 3},
};

// The site passes Target.nNo and SubTarget.nNo of its target descriptors.
using SigRouteGetterTrace = FunctionTraceScope<TraceDec<"int Target.nNo">, TraceDec<"int SubTarget.nNo">,
                                               TraceCString<"const char* pcTarget">, TraceString<"std::string sval">>;
inline constexpr TraceSite kSigRouteGetterSites[] = {
    {"GetAcqSigRouteClkDenom_Str", 4},
    {"GetAcqSigRouteClkInterval_Str", 4},
    {"GetAcqSigRouteClkNum_Str", 4},
    {"GetAcqSigRouteContOut_Str", 4},
    {"GetAcqSigRouteDivHigh_Str", 4},
    {"GetAcqSigRouteDivider_Str", 4},
    {"GetAcqSigRouteGlitchFilt_Str", 4},
    {"GetAcqSigRouteInvertedInput_Str", 4},
    {"GetAcqSigRouteSource_Str", 4},
    {"GetAcqSigRouteStartSync_Str", 4},
    {"GetAcqSigRouteTrigSource_Str", 4},
    {"GetChannelPropUARTNMEMsg_Str", 4},
    {"GetChannelPropUARTNMEMsgUpdateRate_Str", 4},
};

using AdcDelayForRateTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceFloat<"float fSR">, TraceIntPtr<"int* nADCDelay">>;
inline constexpr TraceSite kAdcDelayForRateSites[] = {{"getADCDelayForSamplerate", 3}};

// The string setters. The four UART enumeration setters share one site; their
// names differ in the template arguments only.
using StringSetterTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceCString<"const char* String">>;
inline constexpr TraceSite kStringSetterSites[] = {
    // ChannelPropCAN
    {"SetChannelPropCANMode_Str", 4},
    {"SetChannelPropCANUsed_Str", 4},
    {"SetChannelPropCANBaudRate_Str", 4},
    {"SetChannelPropCANListenOnly_Str", 4},
    {"SetChannelPropCANTermination_Str", 4},
    {"SetChannelPropCANPhyLayer_Str", 4},
    {"SetChannelPropCANSyncCounter_Str", 4},
    {"SetChannelPropCANLoopback_Str", 4},
    {"SetChannelPropCANWriteFrameRetransmit_Str", 4},
    {"SetChannelPropCANStatusMessages", 4},
    // ChannelPropCANFD
    {"SetChannelPropCANFDMode", 4},
    {"SetChannelPropCANFDUsed_Str", 4},
    {"SetChannelPropCANFDBaudRate_Str", 4},
    {"SetChannelPropCANFDBaudRateHigh_Str", 4},
    {"SetChannelPropCANFDListenOnly_Str", 4},
    {"SetChannelPropCANFDTermination_Str", 4},
    {"SetChannelPropCANFDPhyLayer_Str", 4},
    {"SetChannelPropCANFDSyncCounter_Str", 4},
    {"SetChannelPropCANFDLoopback_Str", 4},
    {"SetChannelPropCANFDWriteFrameRetransmit_Str", 4},
    {"SetChannelPropCANFDTxAcknowledge", 4},
    {"SetChannelPropCANFDStatusMessages", 4},
    {"SetChannelPropCANFDBitTiming_Str", 4},
    {"SetChannelPropCANFDBitTimingHigh_Str", 4},
    // AcquisitionProp
    {"SetSampleRate_Str", 3},
    {"SetOutputSampleRate_Str", 3},
    // ChannelPropAi
    {"SetChannelPropAiRange_Str", 4},
    {"SetChannelPropAoAmplitude_Str", 4},
    {"SetChannelPropAiPowerContinous_Str", 4},
    {"SetChannelPropAiPowerPeak_Str", 4},
    // ChannelPropARef
    {"SetChannelPropARefValue_Str", 4},
    // boardInfoSystemInfo
    {"SetBaseEEPromXML_Str", 3},
    // i2c_str: the two set items that select the bus themselves
    {"SetClkCtrlByteStop_str", 4},
    {"SetClkCtrlWordStop_str", 4},
    // ChannelPropUART
    {"`anonymous-namespace'::UART_ChannelPropEnumAccess<struct tagBOARD_UART_CHANNEL_PROP_EX,unsigned "
     "int,32,786432,0>::setValue_str",
     4},
    {"`anonymous-namespace'::UART_ChannelPropEnumAccess<struct tagBOARD_UART_CHANNEL_PROP_EX,unsigned "
     "int,36,851968,1>::setValue_str",
     4},
    {"`anonymous-namespace'::UART_ChannelPropEnumAccess<struct tagBOARD_UART_CHANNEL_PROP_EX,unsigned "
     "int,40,917504,2>::setValue_str",
     4},
    {"`anonymous-namespace'::UART_ChannelPropEnumAccess<struct tagBOARD_UART_CHANNEL_PROP_EX,unsigned "
     "int,44,983040,3>::setValue_str",
     4},
};

using AdcDelayTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceIntPtr<"int* nADCDelay">>;
inline constexpr TraceSite kAdcDelaySites[] = {{"GetADCDelay", 3}};

using AdcFeaturesNodeTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceFloat<"float fSR">>;
inline constexpr TraceSite kAdcFeaturesNodeSites[] = {{"getADCFeaturesNode", 3}};

using SampleRateSetterTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nTargetNo">,
                                                 TraceOpaque<"ANALOG_DATA_ACQUISITION_PARAMETER BrdAcqProp">>;
inline constexpr TraceSite kSampleRateSetterSites[] = {
    {"SetOutputSampleRate", 3},
    {"SetSampleRate", 3},
};

// The timing microcontroller's getters of boardInfoSystemInfo, at 4.
using ClockCompensationGetterTrace =
    FunctionTraceScope<TraceDec<"int board_no">, TraceDec<"int channel_no">, TraceString<"std::string cc_value">>;
inline constexpr TraceSite kClockCompensationGetterSites[] = {{"GetBoardInfoClockCompensationValue_Str", 4}};
using PtpMacAddressGetterTrace =
    FunctionTraceScope<TraceDec<"int board_no">, TraceDec<"int channel_no">, TraceString<"std::string address">>;
inline constexpr TraceSite kPtpMacAddressGetterSites[] = {{"GetBoardInfoPTPMacAddress_Str", 4}};

// The string getters of board and channel: 263 sites in ChannelPropAi (67),
// boardInfoSystemInfo (49), ChannelPropBdCnt (32), ChannelPropCnt (32),
// ApiProp (14), ChannelPropCANFD (14), ChannelPropDi (14), ChannelPropCAN
// (10), ChannelPropUART (7), VirtualTarget (6), BoardFeatures (5),
// I2CStrCommands (5), AcquisitionProp (4), ChannelPropARef (3) and
// FirmwareUpdate (1), all at 4 but the six level-3 sites listed first.
// GetChannelPropARefValue_Str opens a second scope of this list named
// GetChannelPropARefValueUnit_Str.
using StringGetterTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceString<"std::string sval">>;
inline constexpr TraceSite kStringGetterSites[] = {
    {"GetChannelPropCANMode_Str", 4},
    {"GetChannelPropCANUsed_Str", 4},
    {"GetChannelPropCANBaudRate_Str", 4},
    {"GetChannelPropCANListenOnly_Str", 4},
    {"GetChannelPropCANTermination_Str", 4},
    {"GetChannelPropCANPhyLayer_Str", 4},
    {"GetChannelPropCANSyncCounter_Str", 4},
    {"GetChannelPropCANLoopback_Str", 4},
    {"GetChannelPropCANWriteFrameRetransmit_Str", 4},
    {"GetChannelPropCANStatusMessages_Str", 4},
    {"GetChannelPropCANFDMode_Str", 4},
    {"GetChannelPropCANFDUsed_Str", 4},
    {"GetChannelPropCANFDBaudRate_Str", 4},
    {"GetChannelPropCANFDBaudRateHigh_Str", 4},
    {"GetChannelPropCANFDListenOnly_Str", 4},
    {"GetChannelPropCANFDTermination_Str", 4},
    {"GetChannelPropCANFDPhyLayer_Str", 4},
    {"GetChannelPropCANFDSyncCounter_Str", 4},
    {"GetChannelPropCANFDLoopback_Str", 4},
    {"GetChannelPropCANFDWriteFrameRetransmit_Str", 4},
    {"GetChannelPropCANFDTxSelfAcknowledge_Str", 4},
    {"GetChannelPropCANFDStatusMessages_Str", 4},
    {"GetChannelPropCANFDBitTiming_Str", 4},
    {"GetChannelPropCANFDBitTimingHigh_Str", 4},
    {"GetSampleRate_Str", 3},
    {"GetOutputSampleRate_Str", 3},
    {"GetSampleRateCheck_Str", 3},
    {"GetAFSpanCheck_Str", 3},
    {"GetLimitsNegativeADCScaled_Str", 3},
    {"GetLimitsPositiveADCScaled_Str", 3},
    {"GetChannelPropAiRange_Str", 4},
    {"GetBoardTypeInfoSerialNumber_Str", 4},
    {"GetBoardTypeInfoBoardName_Str", 4},
    {"GetBoardConfigXML_Str", 4},
    {"GetLastBoardConfigXML_Str", 4},
    {"GetBoardConfigResultXMLFile_Str", 4},
    {"GetVersion_Str", 4},
    {"GetBoardFeaturesAIChannels_Str", 4},
    {"GetVirtualBoardKey_Str", 4},
    {"GetVirtualBoardProperties_Str", 4},
    {"GetVirtualBoardConfigXML_Str", 4},
    {"GetVirtualBoardFirmware_Str", 4},
    {"GetVirtualBoardCheckResult_Str", 4},
    {"GetVirtualBoardSelfTest_Str", 4},
    {"GetByteStop_str", 4},
    {"GetByteNoStop_str", 4},
    {"GetWordStop_str", 4},
    {"GetWordNoStop_str", 4},
    {"GetI2CChannel_str", 4},
    {"GetFirmwareFileListing_Str", 4},
    {"GetChannelPropARefValue_Str", 4},
    {"GetChannelPropARefValueUnit_Str", 4},
    {"`anonymous-namespace'::UART_ChannelPropEnumAccess<struct tagBOARD_UART_CHANNEL_PROP_EX,unsigned "
     "int,32,786432,0>::getValue_str",
     4},
    {"`anonymous-namespace'::UART_ChannelPropEnumAccess<struct tagBOARD_UART_CHANNEL_PROP_EX,unsigned "
     "int,36,851968,1>::getValue_str",
     4},
    {"`anonymous-namespace'::UART_ChannelPropEnumAccess<struct tagBOARD_UART_CHANNEL_PROP_EX,unsigned "
     "int,40,917504,2>::getValue_str",
     4},
    {"`anonymous-namespace'::UART_ChannelPropEnumAccess<struct tagBOARD_UART_CHANNEL_PROP_EX,unsigned "
     "int,44,983040,3>::getValue_str",
     4},
};

using ExternalFilterGetterTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nTargetNo">>;
inline constexpr TraceSite kExternalFilterGetterSites[] = {
    {"GetFilterExtClk_Str", 4},
    {"GetFilterExtTrg_Str", 4},
};

using SigRouteSetterTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nTargetNo">,
                                               TraceOpaque<"BOARD_SIG_ROUTE_PROP BrdRouteProp">>;
inline constexpr TraceSite kSigRouteSetterSites[] = {
    {"SetAcqSigRouteSource", 3},     {"SetAcqSigRouteTrigSource", 3}, {"SetAcqSigRouteInverted", 3},
    {"SetAcqSigRouteGlitchFilt", 3}, {"SetAcqSigRouteContOut", 3},
};

using ExternalFilterSetterTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nTargetNo">, TraceCString<"const char* pcVal">>;
inline constexpr TraceSite kExternalFilterSetterSites[] = {
    {"SetFilterExtClk_Str", 4},
    {"SetFilterExtTrg_Str", 4},
};

using AfSpanForRateTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceFloat<"float fSR">, TraceFloatPtr<"float* pAFSpan">>;
inline constexpr TraceSite kAfSpanForRateSites[] = {{"getAFSpanForSamplerate", 3}};

}  // namespace korva_trace
