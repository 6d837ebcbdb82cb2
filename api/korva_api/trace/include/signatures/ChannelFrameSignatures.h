// Traced argument lists of the channel-property frame: the float rounding
// and limit helpers, the value-node search of the board property document,
// and the whole-record handlers of the counter, digital, board-counter, CAN,
// CAN FD and UART kinds (their default setters and record setters, which
// trace at 3; the kinds add their record setters' sites as they come).
#pragma once
#include <cstdint>

#include "FunctionTraceScope.h"
#include "TraceSite.h"

namespace korva_trace {

// The roundings of a requested float to an allowed value trace at 3, the
// programmable-limit check at 4.
using ChannelFloatAdjustTrace =
    FunctionTraceScope<TraceIntPtr<"uint8* pChangeFlag", std::uint8_t>, TraceFloatPtr<"float* pTarget">,
                       TraceFloat<"float fValueToSet">, TraceOpaque<"Property rProp">>;
inline constexpr TraceSite kChannelFloatAdjustSites[] = {
    {"AdjustFloatToHigher", 3},
    {"CheckProgMinMax", 4},
};

using ChannelFloatLowerTrace =
    FunctionTraceScope<TraceIntPtr<"uint8* pChangeFlag", std::uint8_t>, TraceFloatPtr<"float* pTarget">,
                       TraceFloat<"float fValueToSet">, TraceOpaque<"Property rProp">, TraceHex32<"uint32 bAllowZero">>;
inline constexpr TraceSite kChannelFloatLowerSites[] = {{"AdjustFloatToLower", 3}};

// The value node of a board's property document, and below a given node.
using XmlNodeEqualBoardTrace = FunctionTraceScope<TraceDec<"int board_no">, TraceCString<"const char* node_path">,
                                                  TraceFloat<"float val">, TraceHandle<"_sValNode* val_node">>;
inline constexpr TraceSite kXmlNodeEqualBoardSites[] = {{"GetXMLNodeEqual", 4}};

using XmlNodeEqualNodeTrace =
    FunctionTraceScope<TraceNode<"pugi::xml_node pParentNode">, TraceCString<"const char* node_path">,
                       TraceFloat<"float val">, TraceHandle<"_sValNode* val_node">>;
inline constexpr TraceSite kXmlNodeEqualNodeSites[] = {{"GetXMLNodeEqual", 4}};

// The whole-record handlers of each kind, with the kind's record. (The
// board counter's list is BoardCounterSetterTrace.)
template <Decl Record>
using KindRecordTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceOpaque<Record>>;

using DiRecordSetterTrace = KindRecordTrace<"BOARD_DI_CHANNEL_PROP DiChnProp">;
inline constexpr TraceSite kDiRecordSetterSites[] = {{"SetChannelPropDiDefault", 3}};

using CntRecordSetterTrace = KindRecordTrace<"BOARD_CNT_CHANNEL_PROP CntChnProp">;
inline constexpr TraceSite kCntRecordSetterSites[] = {{"SetChannelPropCntDefault", 3}};

using CanRecordSetterTrace = KindRecordTrace<"BOARD_CAN_CHANNEL_PROP_EX CanChnProp">;
inline constexpr TraceSite kCanRecordSetterSites[] = {
    {"SetChannelPropCANDefault", 3},    {"SetChannelPropCANMode", 3},
    {"SetChannelPropCANUsed", 3},       {"SetChannelPropCANBaudRate", 3},
    {"SetChannelPropCANListenOnly", 3}, {"SetChannelPropCANTermination", 3},
    {"SetChannelPropCANPhyLayer", 3},   {"SetChannelPropCANSyncCounter", 3},
    {"SetChannelPropCANLoopback", 3},   {"SetChannelPropCANWriteFrameRetransmit", 3}};

using CanFdRecordSetterTrace = KindRecordTrace<"BOARD_CANFD_CHANNEL_PROP_EX CanFDChnProp">;
inline constexpr TraceSite kCanFdRecordSetterSites[] = {{"SetChannelPropCANFDDefault", 3},
                                                        {"SetChannelPropCANFDMode", 3},
                                                        {"SetChannelPropCANFDUsed", 3},
                                                        {"SetChannelPropCANFDBaudRate", 3},
                                                        {"SetChannelPropCANFDBaudRateHigh", 3},
                                                        {"SetChannelPropCANFDListenOnly", 3},
                                                        {"SetChannelPropCANFDTermination", 3},
                                                        {"SetChannelPropCANFDPhyLayer", 3},
                                                        {"SetChannelPropCANFDSyncCounter", 3},
                                                        {"SetChannelPropCANFDLoopback", 3},
                                                        {"SetChannelPropCANFDWriteFrameRetransmit", 3}};

using UartRecordSetterTrace = KindRecordTrace<"tagBOARD_UART_CHANNEL_PROP_EX ChnProp">;
inline constexpr TraceSite kUartRecordSetterSites[] = {{"SetChannelPropUARTDefault", 3}};

}  // namespace korva_trace
