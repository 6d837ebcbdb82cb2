// Traced argument lists of the readers of the board property document: the
// node processor, the ID element readers, and the acquisition, board feature,
// channel, signal source and synchronisation property readers. Node items
// show the element name ("*NA*" for an empty handle).
#pragma once
#include "FunctionTraceScope.h"
#include "TraceSite.h"

namespace korva_trace {

using ProcessNodeTrace =
    FunctionTraceScope<TraceNode<"pugi::xml_node pNode">, TraceAddress<"void* pBd">, TraceDec<"int nChannelNo">>;
inline constexpr TraceSite kProcessNodeSites[] = {{"ProcessNode", 4}};

using ElementsTrace = FunctionTraceScope<TraceOpaque<"IDElementVec& Elm">, TraceNode<"pugi::xml_node pNode">>;
inline constexpr TraceSite kElementsSites[] = {
    {"XML2Elements_RationalScalar", 3},
    {"XML2Elements_STR", 3},
    {"XML2Elements_Span", 3},
};

using ElementsLookupTrace =
    FunctionTraceScope<TraceOpaque<"IDElementVec& Elm">, TraceNode<"pugi::xml_node pNode">,
                       TraceHex32<"uint32 dwContext">, TraceHandle<"(funcp) fpFloatStringLookup LookupFunction">>;
inline constexpr TraceSite kElementsLookupSites[] = {
    {"XML2Elements_DW", 3},
    {"XML2Elements_F", 3},
};

using NamedElementsTrace = FunctionTraceScope<TraceOpaque<"NamedElement& Elm">, TraceNode<"pugi::xml_node pNode">>;
inline constexpr TraceSite kNamedElementsSites[] = {{"XML2NamedElements_DW", 3}};

using AcqControlReaderTrace =
    FunctionTraceScope<TraceNode<"pugi::xml_node pNode">, TraceAddress<"void* pBd">, TraceDec<"int nBoardRole">>;
inline constexpr TraceSite kAcqControlReaderSites[] = {
    {"ProcessDefAcqCtrl", 3},     {"ProcessDefAcqCtrlDefault", 3},       {"ProcessDefAcqCtrlMode", 3},
    {"ProcessDefAcqCtrlRole", 3}, {"PropcessDefAcqCtrlModeProperty", 3},
};

// The acquisition, board feature, channel and sync-in section readers.
using NodeBoardTrace = FunctionTraceScope<TraceNode<"pugi::xml_node pNode">, TraceAddress<"void* pBd">>;
inline constexpr TraceSite kNodeBoardSites[] = {
    // XMLAcquisitionProp
    {"ProcessAcqCtrlProp", 3},
    {"ProcessAcqFilter", 3},
    {"ProcessAcqOversampling", 3},
    {"ProcessAcqPropAcqSignalRoutingFloat", 3},
    {"ProcessAcqPropAcqSignalRoutingToggle", 3},
    {"ProcessAcqPropAcqSignalSource", 3},
    {"ProcessAcqPropBoard_f", 3},
    {"ProcessAcqPropBoard_ui32", 3},
    {"ProcessAcqPropClockSelect", 3},
    {"ProcessAcqPropDMA", 3},
    {"ProcessAcqPropDMABuffer", 3},
    {"ProcessAcqPropDMABuffer0Enabled", 3},
    {"ProcessAcqPropDMABufferDetail", 3},
    {"ProcessAcqPropExtClk", 3},
    {"ProcessAcqPropExtTrigger", 3},
    {"ProcessAcqPropOperationMode", 3},
    {"ProcessAcqPropSignalsNoIndex", 3},
    {"ProcessAcqPropStartCond", 3},
    {"ProcessAcqPropTiming", 3},
    {"ProcessAcqTimEnable", 3},
    {"ProcessAcqTimFloat", 3},
    {"ProcessAcqTimIrigOut", 3},
    {"ProcessAcqTimOptionExtClkSrc", 3},
    {"ProcessAcqTimOptionGPS", 3},
    {"ProcessAcqTimOptionIrig", 3},
    {"ProcessAcqTimStringlist", 3},
    {"ProcessAcqTimTimeSource", 3},
    {"ProcessAcquisitionProp", 4},
    // XMLBoardFeatures
    {"ProcessBoardFeatures", 4},
    {"ProcessBoardFeaturesAI", 4},
    {"ProcessBoardFeaturesBoardCNT", 4},
    {"ProcessBoardFeaturesCAN", 4},
    {"ProcessBoardFeaturesCNT", 4},
    {"ProcessBoardFeaturesDIO", 4},
    {"ProcessBoardFeaturesDiscrete", 4},
    // XMLRead
    {"ProcessChannelProp", 4},
    {"ProcessSharedChannelProp", 4},
    // sync_in_prop
    {"ProcessAcqSyncSettingsMode", 3},
    {"ProcessAcqSyncSettings_", 3},
};

using BoardFeatureChannelsTrace =
    FunctionTraceScope<TraceNode<"pugi::xml_node pNode">, TraceAddress<"void* pBd">, TraceHex32<"uint32 nChannelType">>;
inline constexpr TraceSite kBoardFeatureChannelsSites[] = {{"ProcessBoardFeaturesChannels", 4}};

// The channel property value readers. ProcessChannelPropUART stands for four
// readers of that one name.
using ChannelModeReaderTrace = FunctionTraceScope<TraceNode<"pugi::xml_node pNode">, TraceAddress<"void* pBd">,
                                                  TraceDec<"int nChannelNo">, TraceCString<"const char* szModeName">>;
inline constexpr TraceSite kChannelModeReaderSites[] = {
    // XMLChannelPropAI
    {"ProcessChannelFeaturesAI", 3},
    {"ProcessChannelPropAIBridgeRes", 3},
    {"ProcessChannelPropAIExcitation", 3},
    {"ProcessChannelPropAIHPFilter_Order", 3},
    {"ProcessChannelPropAIHPFilter_Type", 3},
    {"ProcessChannelPropAIHPIIRFilter_Order", 3},
    {"ProcessChannelPropAIHPIIRFilter_Type", 3},
    {"ProcessChannelPropAIIIRFilter_Order", 3},
    {"ProcessChannelPropAIIIRFilter_Type", 3},
    {"ProcessChannelPropAIIIRFilter_Val", 3},
    {"ProcessChannelPropAIInputImpedance", 3},
    {"ProcessChannelPropAIInputType", 3},
    {"ProcessChannelPropAILPFilter_Order", 3},
    {"ProcessChannelPropAILPFilter_Type", 3},
    {"ProcessChannelPropAILPFilter_Val", 3},
    {"ProcessChannelPropAILinearisationTable", 3},
    {"ProcessChannelPropAIPowerContinous", 3},
    {"ProcessChannelPropAIPowerPeak", 3},
    {"ProcessChannelPropAIRange", 3},
    {"ProcessChannelPropAISensorRes0", 3},
    {"ProcessChannelPropAISensorSupply", 3},
    {"ProcessChannelPropAISensorType", 3},
    {"ProcessChannelPropAIShuntRes", 3},
    {"ProcessChannelPropAIShuntTarget", 3},
    // XMLChannelPropARef
    {"ProcessChannelPropARefValue", 3},
    // XMLChannelPropBoardCNT
    {"ProcessChannelPropBoardCNTCountDown", 3},
    {"ProcessChannelPropBoardCNTEncoderMode", 3},
    {"ProcessChannelPropBoardCNTEncoderReset", 3},
    {"ProcessChannelPropBoardCNTFilter_A", 3},
    {"ProcessChannelPropBoardCNTFilter_B", 3},
    {"ProcessChannelPropBoardCNTFilter_Z", 3},
    {"ProcessChannelPropBoardCNTInverted_A", 3},
    {"ProcessChannelPropBoardCNTInverted_B", 3},
    {"ProcessChannelPropBoardCNTInverted_Z", 3},
    {"ProcessChannelPropBoardCNTRepeatLastValue", 3},
    {"ProcessChannelPropBoardCNTReset", 3},
    {"ProcessChannelPropBoardCNTSource_A", 3},
    {"ProcessChannelPropBoardCNTSource_B", 3},
    {"ProcessChannelPropBoardCNTSource_Z", 3},
    {"ProcessChannelPropBoardCNT_SC_HPFilterVal_A", 3},
    {"ProcessChannelPropBoardCNT_SC_Retrigger", 3},
    {"ProcessChannelPropBoardCNT_SC_Threshold", 3},
    // XMLChannelPropCAN
    {"genericProcessChannelProp_DW", 3},
    {"genericProcessChannelProp_F", 3},
    // XMLChannelPropCNT
    {"ProcessChannelPropCNTCountDown", 3},
    {"ProcessChannelPropCNTEncoderMode", 3},
    {"ProcessChannelPropCNTEncoderReset", 3},
    {"ProcessChannelPropCNTFilter_A", 3},
    {"ProcessChannelPropCNTFilter_B", 3},
    {"ProcessChannelPropCNTFilter_Z", 3},
    {"ProcessChannelPropCNTInverted_A", 3},
    {"ProcessChannelPropCNTInverted_B", 3},
    {"ProcessChannelPropCNTInverted_Z", 3},
    {"ProcessChannelPropCNTRepeatLastValue", 3},
    {"ProcessChannelPropCNTReset", 3},
    {"ProcessChannelPropCNTSampleRateDivider", 3},
    {"ProcessChannelPropCNTSource_A", 3},
    {"ProcessChannelPropCNTSource_B", 3},
    {"ProcessChannelPropCNTSource_Z", 3},
    {"ProcessChannelPropCNT_SC_HPFilterVal_A", 3},
    {"ProcessChannelPropCNT_SC_Retrigger", 3},
    {"ProcessChannelPropCNT_SC_Threshold", 3},
    // XMLChannelPropDIO
    {"ProcessChannelPropBoardDIO_Filter", 3},
    {"ProcessChannelPropBoardDIO_SC_ReTrigger", 3},
    {"ProcessChannelPropBoardDIO_SC_Threshold", 3},
    {"ProcessChannelPropDIODirection", 3},
    {"ProcessChannelPropDIOFrequencyClockContinuousOutput", 3},
    {"ProcessChannelPropDIOFrequencyClockFrequency", 3},
    {"ProcessChannelPropDIOInvertSignal", 3},
    {"ProcessChannelPropDIOIrigCode", 3},
    {"ProcessChannelPropDIOIrigSource", 3},
    {"ProcessChannelPropDIOSampleRateDivider", 3},
    {"ProcessChannelPropDIOSource", 3},
    // XMLChannelPropUART
    {"ProcessChannelPropUART", 3},
    {"ProcessChannelPropUARTBaudRate", 3},
    {"ProcessChannelPropUARTGGAUpdateRate", 3},
    {"ProcessChannelPropUARTGLLUpdateRate", 3},
    {"ProcessChannelPropUARTGSAUpdateRate", 3},
    {"ProcessChannelPropUARTGSVUpdateRate", 3},
    {"ProcessChannelPropUARTRMCUpdateRate", 3},
    {"ProcessChannelPropUARTSyncCounter", 3},
    {"ProcessChannelPropUARTVTGUpdateRate", 3},
    {"ProcessChannelPropUARTZDAUpdateRate", 3},
};

using GenericAiReaderTrace =
    FunctionTraceScope<TraceNode<"pugi::xml_node pNode">, TraceAddress<"void* pBd">, TraceDec<"int nChannelNo">,
                       TraceCString<"const char* nPassThroughParameter">>;
inline constexpr TraceSite kGenericAiReaderSites[] = {
    {"genericProcessChannelPropAIWithRef_T", 3},
    {"genericProcessChannelPropAI_DW", 3},
    {"genericProcessChannelPropAI_F", 3},
};

using ChannelSectionReaderTrace =
    FunctionTraceScope<TraceNode<"pugi::xml_node pNode">, TraceAddress<"void* pBd">, TraceDec<"int nIndex">>;
inline constexpr TraceSite kChannelSectionReaderSites[] = {
    {"ProcessChannelPropAI", 4},
    {"ProcessChannelPropARef", 4},
    {"ProcessChannelPropDIO", 4},
};

using AiModeReaderTrace =
    FunctionTraceScope<TraceNode<"pugi::xml_node pNode">, TraceAddress<"void* pBd">, TraceDec<"int channel_id">>;
inline constexpr TraceSite kAiModeReaderSites[] = {{"ProcessChannelPropAIMode", 4}};

// The channel use, mode and signal source readers.
using ChannelReaderTrace =
    FunctionTraceScope<TraceNode<"pugi::xml_node pNode">, TraceAddress<"void* pBd">, TraceDec<"int nChannelNo">>;
inline constexpr TraceSite kChannelReaderSites[] = {
    // XMLChannelPropAI
    {"ProcessAIUsed", 3},
    // XMLChannelPropARef
    {"ProcessChannelPropARefMode", 4},
    // XMLChannelPropBoardCNT
    {"ProcessBoardCNTNodeModeSub", 3},
    {"ProcessBoardCNTNodeSourceSub", 3},
    {"ProcessBoardCNTUsed", 3},
    {"ProcessBoardCNTUsedSub", 3},
    {"ProcessChannelPropBoardCNTMode", 4},
    // XMLChannelPropCAN
    {"ProcessChannelPropCANFDMode", 4},
    {"ProcessChannelPropCANFDTiming", 3},
    {"ProcessChannelPropCANFDUsed", 3},
    {"ProcessChannelPropCANMode", 4},
    {"ProcessChannelPropCANUsed", 3},
    // XMLChannelPropCNT
    {"ProcessCNTNodeModeSub", 3},
    {"ProcessCNTNodeSourceSub", 3},
    {"ProcessCNTSignalSource", 3},
    {"ProcessCNTUsed", 3},
    {"ProcessCNTUsedSub", 3},
    {"ProcessChannelPropCNTMode", 4},
    // XMLChannelPropDIO
    {"ProcessChannelPropDIOMode", 4},
    {"ProcessDIUsed", 3},
    // XMLChannelPropUART
    {"ProcessChannelPropUARTMode", 4},
    {"ProcessChannelPropUARTReceiverType", 3},
    {"ProcessChannelPropUARTUsed", 3},
};

using ChannelSectionPassThroughTrace =
    FunctionTraceScope<TraceNode<"pugi::xml_node pNode">, TraceAddress<"void* pBd">, TraceDec<"int nIndex">,
                       TraceDec<"int nPassThroughParameter">>;
inline constexpr TraceSite kChannelSectionPassThroughSites[] = {
    {"ProcessChannelPropBoardCNT", 4}, {"ProcessChannelPropCAN", 4},  {"ProcessChannelPropCANFD", 4},
    {"ProcessChannelPropCNT", 4},      {"ProcessChannelPropUART", 4},
};

using NmeaMessageReaderTrace = FunctionTraceScope<TraceNode<"pugi::xml_node pNode">, TraceAddress<"void* pBd">,
                                                  TraceDec<"int nChannelNo">, TraceCString<"const char* szModeName">,
                                                  TraceCString<"const char* Key">, TraceHex32<"uint32 usedmasked">>;
inline constexpr TraceSite kNmeaMessageReaderSites[] = {{"ProcessChannelPropUARTNMEAMSG", 3}};

using NmeaUpdateRateReaderTrace =
    FunctionTraceScope<TraceNode<"pugi::xml_node pNode">, TraceAddress<"void* pBd">, TraceDec<"int nChannelNo">,
                       TraceCString<"const char* szModeName">, TraceCString<"const char* Key">>;
inline constexpr TraceSite kNmeaUpdateRateReaderSites[] = {{"ProcessChannelPropUARTNMEAMSG_UpdateRate", 3}};

using SignalSourcesTrace = FunctionTraceScope<TraceNode<"pugi::xml_node xml_node">, TraceAddress<"void* board_prop">>;
inline constexpr TraceSite kSignalSourcesSites[] = {
    {"xml_const_signalsources::process_const_signalsources", 3},
    {"xml_const_signalsources::process_fgen_properties", 3},
    {"xml_signalsources::process_signalsources", 3},
    {"xml_signalsources::process_signalsources_signal", 3},
};

using SignalThresholdRetriggerTrace =
    FunctionTraceScope<TraceNode<"pugi::xml_node xml_node">, TraceAddress<"void* board_prop">,
                       TraceCString<"const char* mode_name">>;
inline constexpr TraceSite kSignalThresholdRetriggerSites[] = {
    {"xml_signalsources::process_signalsources_signal_threshold_retrigger", 3},
};

}  // namespace korva_trace
