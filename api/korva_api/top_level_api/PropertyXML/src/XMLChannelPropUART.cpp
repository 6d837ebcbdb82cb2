// A UART (GNSS receiver) port: the "UART<n>" element with its
// "ReceiverType", "Used" and "Mode" elements, into the channel element of
// type UART (7). Value names come from the UART keyword table.
#include <vector>

#include "ChannelPropUARTReaders.h"
#include "PortReaderSupport.h"
#include "SharedHelpers.h"
#include "UartKeywordTable.h"
#include "signatures/PropertyReaderSignatures.h"

namespace {

constexpr uint32_t kUartUsedContext = 0x20000u;
constexpr uint32_t kUartReceiverTypeContext = 0xA0000u;
constexpr uint32_t kUartSyncCounterContext = 0xB0000u;
constexpr uint32_t kUartUpdateRateContext = 0u;
constexpr uint32_t kUartAnyGroup = 0xFFFF0000u;

constexpr PortReaderKind kUartPort{Prop::kChannelUART, lookupUARTKeywordCode, 0x10000u, &BOARD_DECLARED_COUNTS::UART};

const HandlerTable& uartChannelTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    return std::vector<NodeHandler>{
        NodeHandler::plain("ReceiverType", portChannelRow<ProcessChannelPropUARTReceiverType>),
        NodeHandler::plain("Mode", portChannelRow<ProcessChannelPropUARTMode>),
        NodeHandler::plain("Used", portChannelRow<ProcessChannelPropUARTUsed>)};
  });
}

// A sentence-switch row: its element name and keyword group.
NodeHandler uartSentenceSwitchRow(const char* name, uint32_t group) {
  return NodeHandler::general(
      name, false, [name, group](pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szModeName) {
        if (pBd == nullptr) return kPortReadNothing;
        return ProcessChannelPropUARTNMEAMSG(pNode, pBd, nChannelNo, szModeName, name, group << 16);
      });
}

// An update-rate row: a scope of its own name around the update-rate reader.
template <const char* TraceName, const char* Element>
uint32_t uartUpdateRateRow(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szModeName) {
  korva_trace::ChannelModeReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, TraceName, pNode,
                                            static_cast<const void*>(pBd), nChannelNo, szModeName);
  if (pBd == nullptr) return kPortReadNothing;
  return ProcessChannelPropUARTNMEAMSG_UpdateRate(pNode, pBd, nChannelNo, szModeName, Element);
}

constexpr char kZdaRateTrace[] = "ProcessChannelPropUARTZDAUpdateRate";
constexpr char kGgaRateTrace[] = "ProcessChannelPropUARTGGAUpdateRate";
constexpr char kGllRateTrace[] = "ProcessChannelPropUARTGLLUpdateRate";
constexpr char kGsaRateTrace[] = "ProcessChannelPropUARTGSAUpdateRate";
constexpr char kGsvRateTrace[] = "ProcessChannelPropUARTGSVUpdateRate";
constexpr char kRmcRateTrace[] = "ProcessChannelPropUARTRMCUpdateRate";
constexpr char kVtgRateTrace[] = "ProcessChannelPropUARTVTGUpdateRate";
constexpr char kZdaRate[] = "zda_updaterate";
constexpr char kGgaRate[] = "gga_updaterate";
constexpr char kGllRate[] = "gll_updaterate";
constexpr char kGsaRate[] = "gsa_updaterate";
constexpr char kGsvRate[] = "gsv_updaterate";
constexpr char kRmcRate[] = "rmc_updaterate";
constexpr char kVtgRate[] = "vtg_updaterate";

const HandlerTable& uartModeTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    return std::vector<NodeHandler>{
        uartSentenceSwitchRow("zda_msg", 0x03),
        NodeHandler::general(kZdaRate, false, uartUpdateRateRow<kZdaRateTrace, kZdaRate>),
        uartSentenceSwitchRow("gga_msg", 0x04),
        NodeHandler::general(kGgaRate, false, uartUpdateRateRow<kGgaRateTrace, kGgaRate>),
        uartSentenceSwitchRow("gll_msg", 0x05),
        NodeHandler::general(kGllRate, false, uartUpdateRateRow<kGllRateTrace, kGllRate>),
        uartSentenceSwitchRow("gsa_msg", 0x06),
        NodeHandler::general(kGsaRate, false, uartUpdateRateRow<kGsaRateTrace, kGsaRate>),
        uartSentenceSwitchRow("gsv_msg", 0x07),
        NodeHandler::general(kGsvRate, false, uartUpdateRateRow<kGsvRateTrace, kGsvRate>),
        uartSentenceSwitchRow("rmc_msg", 0x08),
        NodeHandler::general(kRmcRate, false, uartUpdateRateRow<kRmcRateTrace, kRmcRate>),
        uartSentenceSwitchRow("vtg_msg", 0x09),
        NodeHandler::general(kVtgRate, false, uartUpdateRateRow<kVtgRateTrace, kVtgRate>),
        NodeHandler::general("BaudRate", false, ProcessChannelPropUARTBaudRate),
        NodeHandler::general("SyncCounter", false, ProcessChannelPropUARTSyncCounter),
        NodeHandler::general(gpsReceiverSettingName(0), false, ProcessChannelPropUART<0>),
        NodeHandler::general(gpsReceiverSettingName(1), false, ProcessChannelPropUART<1>),
        NodeHandler::general(gpsReceiverSettingName(2), false, ProcessChannelPropUART<2>),
        NodeHandler::general(gpsReceiverSettingName(3), false, ProcessChannelPropUART<3>),
    };
  });
}

}  // namespace

uint32_t ProcessChannelPropUART(pugi::xml_node pNode, Prop::Board* pBd, int nIndex, int nPassThroughParameter) {
  korva_trace::ChannelSectionPassThroughTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ProcessChannelPropUART",
                                                    pNode, static_cast<const void*>(pBd), nIndex,
                                                    nPassThroughParameter);
  return readPortElement(trace, pNode, pBd, nIndex, uartChannelTable(), kUartPort);
}

uint32_t ProcessChannelPropUARTMode(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  korva_trace::ChannelReaderTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ProcessChannelPropUARTMode", pNode,
                                        static_cast<const void*>(pBd), nChannelNo);
  return readPortMode(trace, pNode, pBd, nChannelNo, uartModeTable(), kUartPort);
}

uint32_t ProcessChannelPropUARTReceiverType(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  korva_trace::ChannelReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessChannelPropUARTReceiverType",
                                        pNode, static_cast<const void*>(pBd), nChannelNo);
  return readPortLevelProperty(trace, pNode, pBd, nChannelNo, "ReceiverType", Prop::kChannelUART,
                               {PortValueForm::kDword, kUartReceiverTypeContext, lookupUARTKeywordCode});
}

uint32_t ProcessChannelPropUARTUsed(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  korva_trace::ChannelReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessChannelPropUARTUsed", pNode,
                                        static_cast<const void*>(pBd), nChannelNo);
  return readPortLevelProperty(trace, pNode, pBd, nChannelNo, "Used", Prop::kChannelUART,
                               {PortValueForm::kDword, kUartUsedContext, lookupUARTKeywordCode});
}

uint32_t ProcessChannelPropUARTNMEAMSG(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szModeName,
                                       const char* Key, uint32_t usedmasked) {
  korva_trace::NmeaMessageReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessChannelPropUARTNMEAMSG",
                                            pNode, static_cast<const void*>(pBd), nChannelNo, szModeName, Key,
                                            usedmasked);
  return readPortModeProperty(trace, pNode, pBd, nChannelNo, szModeName, Key, Prop::kChannelUART,
                              {PortValueForm::kDword, usedmasked, lookupUARTKeywordCode});
}

uint32_t ProcessChannelPropUARTNMEAMSG_UpdateRate(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo,
                                                  const char* szModeName, const char* Key) {
  korva_trace::NmeaUpdateRateReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                               "ProcessChannelPropUARTNMEAMSG_UpdateRate", pNode,
                                               static_cast<const void*>(pBd), nChannelNo, szModeName, Key);
  return readPortModeProperty(trace, pNode, pBd, nChannelNo, szModeName, Key, Prop::kChannelUART,
                              {PortValueForm::kDword, kUartUpdateRateContext, lookupUARTKeywordCode});
}

uint32_t ProcessChannelPropUARTBaudRate(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo,
                                        const char* szModeName) {
  korva_trace::ChannelModeReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessChannelPropUARTBaudRate",
                                            pNode, static_cast<const void*>(pBd), nChannelNo, szModeName);
  return readPortModeProperty(trace, pNode, pBd, nChannelNo, szModeName, "BaudRate", Prop::kChannelUART,
                              {PortValueForm::kDword, kUartAnyGroup, nullptr});
}

uint32_t ProcessChannelPropUARTSyncCounter(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo,
                                           const char* szModeName) {
  korva_trace::ChannelModeReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessChannelPropUARTSyncCounter",
                                            pNode, static_cast<const void*>(pBd), nChannelNo, szModeName);
  return readPortModeProperty(trace, pNode, pBd, nChannelNo, szModeName, "SyncCounter", Prop::kChannelUART,
                              {PortValueForm::kDword, kUartSyncCounterContext, lookupUARTKeywordCode});
}

template <int Setting>
uint32_t ProcessChannelPropUART(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szModeName) {
  static_assert(Setting >= 0 && Setting <= 3, "four receiver settings");
  korva_trace::ChannelModeReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessChannelPropUART", pNode,
                                            static_cast<const void*>(pBd), nChannelNo, szModeName);
  constexpr uint32_t context = 0xC0000u + (static_cast<uint32_t>(Setting) << 16);
  return readPortModeProperty(trace, pNode, pBd, nChannelNo, szModeName, gpsReceiverSettingName(Setting),
                              Prop::kChannelUART, {PortValueForm::kDword, context, lookupUARTKeywordCode});
}

template uint32_t ProcessChannelPropUART<0>(pugi::xml_node, Prop::Board*, int, const char*);
template uint32_t ProcessChannelPropUART<1>(pugi::xml_node, Prop::Board*, int, const char*);
template uint32_t ProcessChannelPropUART<2>(pugi::xml_node, Prop::Board*, int, const char*);
template uint32_t ProcessChannelPropUART<3>(pugi::xml_node, Prop::Board*, int, const char*);
