// Traced argument lists of the analog input channel properties (with the
// generic property templates), the counter channel setters, the board
// EEPROM data functions, the XML merge helpers and the hardware checks.
//
// EEPROM data arrive as raw byte buffers that need not end in a NUL: their
// items are TraceBytes, and the site passes traceBytes(pointer, length) so
// that no more than the buffer's length is ever read.
#pragma once
#include "FunctionTraceScope.h"
#include "TraceSite.h"

namespace korva_trace {

using LimitMonitorAdcTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">,
                                                TraceDec<"int ePolarity">, TraceIntPtr<"int* RawADC">>;
inline constexpr TraceSite kLimitMonitorAdcSites[] = {{"ReadLimitMonitorADC", 4}};

using LimitMonitorLimitTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceDec<"int ePolarity">,
                       TraceIntPtr<"int* LimLow">, TraceIntPtr<"int* LimHigh">>;
inline constexpr TraceSite kLimitMonitorLimitSites[] = {{"ReadLimitMonitorLimit", 4}};

// 32 sites in ChannelPropAi, all at 3 but SetChannelPropAiRange.
using AiChannelSetterTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">,
                                                TraceOpaque<"BOARD_AI_CHANNEL_PROP AiChnProp">>;
inline constexpr TraceSite kAiChannelSetterSites[] = {
    {"SetChannelPropAiUsed", 3},
    {"SetChannelPropAiInputType", 3},
    {"setChannelPropAiDefault", 3},
    {"SetChannelPropAiRange", 4},
    {"SetChannelPropAiExcitation", 3},
    {"SetChannelPropAiSensorSupply", 3},
    {"SetChannelPropAiBridgeResistance", 3},
    {"SetChannelPropAiShuntType", 3},
    {"SetChannelPropAiShuntResistance", 3},
    {"SetChannelPropAiShuntTarget", 3},
    {"SetChannelPropAiSensorType", 3},
    {"SetChannelPropAiSensorRes0", 3},
    {"SetChannelPropAiInputImpedance", 3},
    {"SetChannelPropAiInputOffset", 3},
};

// 19 sites in ChannelPropAi, all at 4.
using AiItemGetterTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">,
                                             TraceCString<"char* pcItem">, TraceString<"std::string sval">>;
inline constexpr TraceSite kAiItemGetterSites[] = {
    {"GetChannelPropAiExcitation_Str", 4},
    {"GetChannelPropAiFIRType_Str", 4},
    {"GetChannelPropAiSensorSupply_Str", 4},
    {"GetChannelPropAiBridgeResistance_Str", 4},
};

// The AI getters without the item text, all at 4.
using AiValueGetterTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceString<"std::string sval">>;
inline constexpr TraceSite kAiValueGetterSites[] = {
    {"GetChannelPropAiShuntType_Str", 4},
    {"GetChannelPropAiShuntResistance_Str", 4},
    {"GetChannelPropAiShuntTarget_Str", 4},
    {"GetChannelPropAiSensorType_Str", 4},
    {"GetChannelPropAiSensorRes0_Str", 4},
    {"GetChannelPropAiUsed_Str", 4},
    {"GetChannelPropAiMode_Str", 4},
    {"GetChannelPropAiInputType_Str", 4},
    {"GetChannelPropAiInputImpedance_Str", 4},
    {"GetChannelPropAiInputOffset_Str", 4},
    {"GetChannelAIScanDescriptorGeneric_Str", 4},
};

// The excitation steps the range setter runs, at 4.
using AiExcitationStepTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">>;
inline constexpr TraceSite kAiExcitationStepSites[] = {
    {"_setExcitationForBridge", 4},
    {"_setExcitationForResistance", 4},
};

// 6 sites in ChannelPropAi, all at 4. The site passes Target.nNo and
// SubTarget.nNo of its target descriptors.
using AiCheckGetterTrace = FunctionTraceScope<TraceDec<"int Target.nNo">, TraceDec<"int SubTarget.nNo">,
                                              TraceCString<"const char* pcItem">, TraceString<"std::string sval">>;
inline constexpr TraceSite kAiCheckGetterSites[] = {
    {"GetChannelAIHardwareCheck_Str", 4},
    {"GetChannelAIOffsetCompensation_Str", 4},
    {"GetChannelAISelfJustage_Str", 4},
};

// 5 sites in ChannelPropAi, all at 3.
using AiTestGetterTrace =
    FunctionTraceScope<TraceDec<"int nTarget">, TraceDec<"int nSubTarget">, TraceString<"std::string sval">>;
inline constexpr TraceSite kAiTestGetterSites[] = {
    {"GetAmplifierOffsetTest_Str", 3},
    {"GetSensorOffsetTest_Str", 3},
    {"GetChannelAIModeCheck_Str", 3},
};

using AiTestSetterTrace = FunctionTraceScope<TraceDec<"int BoardNo">, TraceDec<"int ChannelNo">>;
inline constexpr TraceSite kAiTestSetterSites[] = {
    {"SetAmplifierOffsetTest_Str", 3},
    {"SetSensorOffsetTest_Str", 3},
};

using OffsetCompensationSetterTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceCString<"char* string">>;
inline constexpr TraceSite kOffsetCompensationSetterSites[] = {{"SetChannelAIOffsetCompensation_Str", 4}};

using AiFeatureTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceCString<"const char* szFeature">>;
inline constexpr TraceSite kAiFeatureSites[] = {{"isChannelAIFeatureSupported", 3}};

// The generic property templates: one name stands for every instantiation
// (13 sites: setChannelPropGeneric 3, ...DependentNode 4, ...ReferenceNode 5,
// setChannelPropGenericDi 1).
using GenericSetterTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">>;
inline constexpr TraceSite kGenericSetterSites[] = {
    {"setChannelPropGeneric", 3},
    {"setChannelPropGenericDependentNode", 3},
    {"setChannelPropGenericReferenceNode", 3},
    {"setChannelPropGenericDi", 3},
};

using GenericGetterTrace = FunctionTraceScope<TraceCString<"char* pcItem">, TraceString<"std::string sval">>;
inline constexpr TraceSite kGenericGetterSites[] = {{"getChannelPropGeneric", 4}};

// 22 sites in ChannelPropBdCnt, all at 3.
using BoardCounterSetterTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">,
                                                   TraceOpaque<"BOARD_CNT_CHANNEL_PROP BdCntChnProp">>;
inline constexpr TraceSite kBoardCounterSetterSites[] = {
    {"SetChannelPropBdCntUsed", 3},
    {"SetChannelPropBdCntSourceA", 3},
    {"SetChannelPropBdCntDefault", 3},
};

// The board counter's effective threshold.
using BdCntThresholdTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceAddress<"void* pEffThresHold">>;
inline constexpr TraceSite kBdCntThresholdSites[] = {{"CheckBdCntThreshHold", 3}};

// The site passes traceBytes(pEepromData, nFileSize) and the address of
// BinStream.
using EepromDataTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nFileSize">,
                                           TraceBytes<"char* pEepromData">, TraceHex32<"uint32 dwI2CClk">,
                                           TraceHandle<"char* BinStream">, TraceUnsigned<"size_t dwBinStreamSize">>;
inline constexpr TraceSite kEepromDataSites[] = {{"DevGetEepromData", 4}};

// The site passes traceBytes(BinStream, dwBinStreamSize).
using EepromHeaderTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceAddressOnly<"int* pFileSize">, TraceHex32<"uint32 dwI2CClk">,
                       TraceBytes<"const char* BinStream">, TraceUnsigned<"size_t dwBinStreamSize">,
                       TraceString<"std::string serial_number">>;
inline constexpr TraceSite kEepromHeaderSites[] = {{"DevCheckEepromHeader", 4}};

using EepromStreamWriteTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceHex32<"uint32 dwI2CClk">>;
inline constexpr TraceSite kEepromStreamWriteSites[] = {{"DevWriteEEPromStream", 4}};

using EepromXmlTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int eEEPromType">>;
inline constexpr TraceSite kEepromXmlSites[] = {
    {"_getEEPromXML", 3},
    {"DevReadEepromXmlFile", 4},
    {"HaveEEPROMBackup", 4},
};

using EepromDestroyTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceHex32<"uint32 eEEPromType">>;
inline constexpr TraceSite kEepromDestroySites[] = {{"destroyEEPROM", 4}};

using EepromRestoreTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceString<"std::string backup_file_path">>;
inline constexpr TraceSite kEepromRestoreSites[] = {{"RestoreEEPROMBackup", 4}};

// The site passes the board object's index for its `KorvaBoard& board`.
using DefaultBaseEEPromTrace = FunctionTraceScope<TraceDec<"int board.getBoardId()">, TraceBool<"bool bMatchVersion">>;
inline constexpr TraceSite kDefaultBaseEEPromSites[] = {{"DefaultE2PromLoader::FindDefaultBaseEEPromXML", 4}};

using ZipStreamTrace = FunctionTraceScope<TraceString<"std::string pZipFileName">>;
inline constexpr TraceSite kZipStreamSites[] = {{"_generateBinStreamFromZip", 4}};

// XML merging.

using ExpandBlockTrace = FunctionTraceScope<TraceNode<"pugi::xml_node pNode">>;
inline constexpr TraceSite kExpandBlockSites[] = {{"expandBlockCnt", 3}};

using MergeAllTrace =
    FunctionTraceScope<TraceNode<"xpugi::xml_element pGeneralNode">, TraceNode<"xpugi::xml_element pSubTypeNode">>;
inline constexpr TraceSite kMergeAllSites[] = {{"mergeAllToDocument", 3}};

using MergeNodesTrace =
    FunctionTraceScope<TraceNode<"xpugi::xml_element pBaseNode">, TraceNode<"xpugi::xml_element pOverrideNode">>;
inline constexpr TraceSite kMergeNodesSites[] = {{"mergeNodes", 4}};

using ReplaceGeneralTrace =
    FunctionTraceScope<TraceNode<"pugi::xml_node pResultNode">, TraceNode<"pugi::xml_node pOverrideNode">>;
inline constexpr TraceSite kReplaceGeneralSites[] = {{"replaceGeneralNode", 4}};

// Hardware checks.

using HardwareCheckSetterTrace = FunctionTraceScope<TraceDec<"int BrdNo">, TraceDec<"int TargetNo">,
                                                    TraceString<"std::string Target">, TraceString<"std::string Val">>;
inline constexpr TraceSite kHardwareCheckSetterSites[] = {
    {"SetDataTransferCheck", 4},
    {"SetHardwareCheck", 4},
    {"SetI2CCheck", 4},
};

using CanCheckSetterTrace = FunctionTraceScope<TraceDec<"int board_no">, TraceDec<"int TargetNo">,
                                               TraceString<"std::string Target">, TraceString<"std::string Val">>;
inline constexpr TraceSite kCanCheckSetterSites[] = {{"SetCANCheck", 4}};

using CheckResultXmlTrace = FunctionTraceScope<TraceDec<"int BrdNo">, TraceDec<"int TargetNo">, TraceDec<"int Target">>;
inline constexpr TraceSite kCheckResultXmlSites[] = {
    {"hwcheck::GenerateResultXML_CAN", 4},
    {"hwcheck::GenerateResultXML_HWCHECK", 4},
    {"hwcheck::GenerateResultXML_I2C", 4},
};

using DataTransferResultXmlTrace = FunctionTraceScope<TraceDec<"int BrdNo">, TraceDec<"int TargetNo">>;
inline constexpr TraceSite kDataTransferResultXmlSites[] = {{"hwcheck::GenerateResultXML_DataTrans", 4}};

using BoardCommandTestTrace = FunctionTraceScope<TraceDec<"int BrdNo">>;
inline constexpr TraceSite kBoardCommandTestSites[] = {
    {"executeCMDTests_BoardRam", 4},
    {"executeCMDTests_GA_PIN", 4},
};

using DataTransferAcquisitionTrace =
    FunctionTraceScope<TraceOpaque<"vector<int> vBoards">, TraceHandle<"Brd_Test pTestMaparr">,
                       TraceUnsigned<"size_t time_out_sec">>;
inline constexpr TraceSite kDataTransferAcquisitionSites[] = {{"dt_test::doAcquisition", 4}};

}  // namespace korva_trace
