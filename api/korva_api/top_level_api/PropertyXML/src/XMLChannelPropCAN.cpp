// The CAN and CAN FD ports: the "CAN<n>" and "CANFD<n>" elements with their
// "Mode" and "Used" elements, into the channel elements of type CAN (4) and
// CAN FD (5). Both use the CAN keyword table.
#include <sstream>
#include <string>
#include <vector>

#include "CanKeywordTable.h"
#include "ChannelPropCANReaders.h"
#include "PortReaderSupport.h"
#include "signatures/PropertyReaderSignatures.h"

namespace {

constexpr uint32_t kCanUsedContext = 0x20000u;
constexpr uint32_t kCanAnyGroup = 0xFFFF0000u;

constexpr PortReaderKind kCanPort{Prop::kChannelCAN, lookupCANKeywordCode, 0x10000u, &BOARD_DECLARED_COUNTS::CAN};
constexpr PortReaderKind kCanFdPort{Prop::kChannelCANFD, lookupCANKeywordCode, 0x10000u, &BOARD_DECLARED_COUNTS::CANFD};

const HandlerTable& canChannelTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    return std::vector<NodeHandler>{NodeHandler::plain("Mode", portChannelRow<ProcessChannelPropCANMode>),
                                    NodeHandler::plain("Used", portChannelRow<ProcessChannelPropCANUsed>)};
  });
}

const HandlerTable& canFdChannelTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    return std::vector<NodeHandler>{NodeHandler::plain("Mode", portChannelRow<ProcessChannelPropCANFDMode>),
                                    NodeHandler::plain("Used", portChannelRow<ProcessChannelPropCANFDUsed>)};
  });
}

// A mode row of a keyword group, bound to the generic handler.
NodeHandler canKeywordRow(const char* name, uint32_t channelType, uint32_t group) {
  return NodeHandler::general(
      name, false,
      [name, channelType, group](pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szModeName) {
        return genericProcessChannelProp_DW(pNode, pBd, nChannelNo, szModeName, name, channelType, group << 16);
      });
}

// A mode row of float values, bound to the generic handler.
NodeHandler canFloatRow(const char* name, uint32_t channelType) {
  return NodeHandler::general(
      name, false, [name, channelType](pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szModeName) {
        return genericProcessChannelProp_F(pNode, pBd, nChannelNo, szModeName, name, channelType);
      });
}

// The rows after the baud rates, shared by CAN and CAN FD.
void appendCanKeywordRows(std::vector<NodeHandler>& rows, uint32_t channelType) {
  struct CanKeywordRowEntry {
    const char* name;
    uint32_t group;
  };
  constexpr CanKeywordRowEntry kRowEntries[] = {
      {"ListenOnly", 0x03}, {"Termination", 0x04},          {"PhyLayer", 0x05},          {"SyncCounter", 0x06},
      {"Loopback", 0x07},   {"WriteFrameRetransmit", 0x08}, {"TxSelfAcknowledge", 0x09}, {"StatusMessages", 0x0A},
  };
  for (const CanKeywordRowEntry& entry : kRowEntries)
    rows.push_back(canKeywordRow(entry.name, channelType, entry.group));
}

const HandlerTable& canModeTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    std::vector<NodeHandler> rows{canFloatRow("BaudRate", Prop::kChannelCAN)};
    appendCanKeywordRows(rows, Prop::kChannelCAN);
    return rows;
  });
}

const HandlerTable& canFdModeTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    std::vector<NodeHandler> rows{
        canFloatRow("BaudRate", Prop::kChannelCANFD),
        NodeHandler::general("BitTiming", false, ProcessChannelPropCANFDTiming),
        canFloatRow("BaudRateHigh", Prop::kChannelCANFD),
        NodeHandler::general("BitTimingHigh", false, ProcessChannelPropCANFDTiming),
    };
    appendCanKeywordRows(rows, Prop::kChannelCANFD);
    return rows;
  });
}

// What tells the CAN and the CAN FD readers apart.
struct CanPortForm {
  const PortReaderKind& kind;
  const HandlerTable& (*channelTable)();
  const HandlerTable& (*modeTable)();
  const char* portTrace;
  const char* insideText;
  const char* modeTrace;
  const char* usedTrace;
};

const CanPortForm kCanPortForm{kCanPort,
                               canChannelTable,
                               canModeTable,
                               "ProcessChannelPropCAN",
                               "Inside ProcessChannelPropCAN",
                               "ProcessChannelPropCANMode",
                               "ProcessChannelPropCANUsed"};
const CanPortForm kCanFdPortForm{kCanFdPort,
                                 canFdChannelTable,
                                 canFdModeTable,
                                 "ProcessChannelPropCANFD",
                                 "Inside ProcessChannelPropCANFD",
                                 "ProcessChannelPropCANFDMode",
                                 "ProcessChannelPropCANFDUsed"};

uint32_t readCanPort(const CanPortForm& form, pugi::xml_node pNode, Prop::Board* pBd, int nIndex,
                     int nPassThroughParameter) {
  korva_trace::ChannelSectionPassThroughTrace trace(getDevLogger(), 4, __FILE__, __LINE__, form.portTrace, pNode,
                                                    static_cast<const void*>(pBd), nIndex, nPassThroughParameter);
  const HandlerTable& table = form.channelTable();
  KORVA_TRACE_LOG_TEXT(trace, LogDeveloperDebug, form.insideText);
  return readPortElement(trace, pNode, pBd, nIndex, table, form.kind);
}

uint32_t readCanPortMode(const CanPortForm& form, pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  korva_trace::ChannelReaderTrace trace(getDevLogger(), 4, __FILE__, __LINE__, form.modeTrace, pNode,
                                        static_cast<const void*>(pBd), nChannelNo);
  return readPortMode(trace, pNode, pBd, nChannelNo, form.modeTable(), form.kind);
}

uint32_t readCanPortUsed(const CanPortForm& form, pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  korva_trace::ChannelReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, form.usedTrace, pNode,
                                        static_cast<const void*>(pBd), nChannelNo);
  return readPortLevelProperty(trace, pNode, pBd, nChannelNo, "Used", form.kind.channelType,
                               {PortValueForm::kDword, kCanUsedContext, lookupCANKeywordCode});
}

}  // namespace

uint32_t ProcessChannelPropCAN(pugi::xml_node pNode, Prop::Board* pBd, int nIndex, int nPassThroughParameter) {
  return readCanPort(kCanPortForm, pNode, pBd, nIndex, nPassThroughParameter);
}

uint32_t ProcessChannelPropCANMode(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  return readCanPortMode(kCanPortForm, pNode, pBd, nChannelNo);
}

uint32_t ProcessChannelPropCANUsed(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  return readCanPortUsed(kCanPortForm, pNode, pBd, nChannelNo);
}

uint32_t ProcessChannelPropCANFD(pugi::xml_node pNode, Prop::Board* pBd, int nIndex, int nPassThroughParameter) {
  return readCanPort(kCanFdPortForm, pNode, pBd, nIndex, nPassThroughParameter);
}

uint32_t ProcessChannelPropCANFDMode(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  return readCanPortMode(kCanFdPortForm, pNode, pBd, nChannelNo);
}

uint32_t ProcessChannelPropCANFDUsed(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  return readCanPortUsed(kCanFdPortForm, pNode, pBd, nChannelNo);
}

uint32_t ProcessChannelPropCANFDTiming(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szModeName) {
  korva_trace::ChannelReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessChannelPropCANFDTiming", pNode,
                                        static_cast<const void*>(pBd), nChannelNo);
  const std::string key = pNode.name();
  Prop::Property* property = emptiedPortModeProperty(trace, pBd, nChannelNo, szModeName, key, Prop::kChannelCANFD);
  if (property == nullptr) return kPortReadNothing;
  for (pugi::xml_node child = pNode.child("CANBitTimingParameters"); child;
       child = child.next_sibling("CANBitTimingParameters")) {
    std::ostringstream text;
    child.print(text, "", pugi::format_raw);
    property->values.push_back(Prop::IDElement{Prop::ValueVariant(text.str()), {}});
  }
  return 0;
}

uint32_t genericProcessChannelProp_DW(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szModeName,
                                      const char* propertyName, uint32_t channelType, uint32_t context) {
  korva_trace::ChannelModeReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "genericProcessChannelProp_DW",
                                            pNode, static_cast<const void*>(pBd), nChannelNo, szModeName);
  return readPortModeProperty(trace, pNode, pBd, nChannelNo, szModeName, propertyName, channelType,
                              {PortValueForm::kDword, context, lookupCANKeywordCode});
}

uint32_t genericProcessChannelProp_F(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szModeName,
                                     const char* propertyName, uint32_t channelType) {
  korva_trace::ChannelModeReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "genericProcessChannelProp_F", pNode,
                                            static_cast<const void*>(pBd), nChannelNo, szModeName);
  return readPortModeProperty(trace, pNode, pBd, nChannelNo, szModeName, propertyName, channelType,
                              {PortValueForm::kFloat, kCanAnyGroup, lookupCANKeywordCode});
}
