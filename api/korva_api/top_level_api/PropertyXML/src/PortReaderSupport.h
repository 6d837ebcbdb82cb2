// What the readers of the serial-bus ports share (the "CAN<n>", "CANFD<n>"
// and "UART<n>" elements): the port element with its channel table, the
// "Mode" elements with the mode name looked up in the port's keyword table,
// the port-level properties and the property elements of a mode.
#pragma once

#include <cstdint>
#include <pugixml.hpp>
#include <string>

#include "AcqReaderSupport.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "ElementConverters.h"
#include "FunctionTraceScope.h"
#include "ProcessNode.h"
#include "PropBoard.h"

// One kind of port: its channel type, keyword lookup, the context of its
// mode names and the count of the board record it raises.
struct PortReaderKind {
  uint32_t channelType;
  LookupFunction lookup;
  uint32_t modeContext;
  uint32_t BOARD_DECLARED_COUNTS::*count;
};

// How the "ID" children of a port's property element become values.
struct PortValueForm {
  enum Converter { kDword, kFloat };
  Converter converter;
  uint32_t context;
  LookupFunction lookup;  // null: every text is read as a number
};

inline constexpr uint32_t kPortReadNothing = 0xFFFFFFFFu;

// A channel table row of a port: the reader of the child with the channel
// index that the row receives as its context.
template <uint32_t (*Reader)(pugi::xml_node, Prop::Board*, int)>
uint32_t portChannelRow(pugi::xml_node pNode, Prop::Board* pBd, uint32_t channel) {
  return Reader(pNode, pBd, static_cast<int>(channel));
}

// Copies the element's attributes, converts its
// "ID" children and reads its "Setting" children. The converter's result is
// not passed on.
void fillPortProperty(Prop::Property& property, pugi::xml_node element, const PortValueForm& form);

// True when a and b are the same name without regard to case.
bool portNamesEqualIgnoringCase(const char* a, const char* b);

using PortModeNameItem = korva_trace::TraceCString<"const char* (pModeNode.value())">;
using PortKeyItem = korva_trace::TraceCString<"const char* Key">;

// The port element: creates the channel element, reads its children through
// the channel table (each row gets the index as its context) and raises the
// board's count of that port kind. A repeated index reads nothing.
template <class Trace>
uint32_t readPortElement(Trace& trace, pugi::xml_node pNode, Prop::Board* pBd, int nIndex, const HandlerTable& table,
                         const PortReaderKind& kind) {
  (void)trace;
  if (pBd == nullptr) return kPortReadNothing;
  if (nIndex < 0 || pBd->addChannel(nIndex, kind.channelType) == -1) return kPortReadNothing;
  const auto channel = static_cast<uint32_t>(nIndex);
  ProcessNode(pNode, table, pBd, 0, &channel);
  const int board = pBd->boardIndex();
  if (board >= 0 && board < kBoardPropCount) ++(g_boardProps[board].FeatureInfo.Declared.*kind.count);
  return 0;
}

// One "Mode" element: the mode named by its "Mode" attribute, the port's
// "Default" when it names this mode, then the mode's children.
template <class Trace>
uint32_t readPortMode(Trace& trace, pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const HandlerTable& table,
                      const PortReaderKind& kind) {
  if (pBd == nullptr) return kPortReadNothing;
  const pugi::xml_attribute modeAttribute = pNode.attribute("Mode");
  if (!modeAttribute) {
    KORVA_TRACE_LOG_TEXT(trace, LogOnError, "Attribute 'Mode' not found");
    return kPortReadNothing;
  }
  const char* modeName = modeAttribute.value();
  if (kind.lookup(modeName, kind.modeContext) == 0x7FFFF800u) {
    KORVA_TRACE_LOG_TEXT(trace, LogOnError,
                         traceItemText<PortModeNameItem>("Unmapable Value within XML: ", modeAttribute.value()));
    return 0;
  }
  if (pBd->addMode(nChannelNo, kind.channelType, modeName) == -1) return kPortReadNothing;
  const pugi::xml_attribute defaultMode = pNode.parent().attribute("Default");
  if (defaultMode && portNamesEqualIgnoringCase(defaultMode.value(), modeName)) {
    pBd->findChannelElement(nChannelNo, kind.channelType)->attributes.set("Default", Prop::ValueVariant(modeName));
  }
  if (pBd->findModePropertyMap(nChannelNo, kind.channelType, modeName) == nullptr) return kPortReadNothing;
  return ProcessNode(pNode, table, pBd, nChannelNo, modeName);
}

// A port-level property ("Used", "ReceiverType"); a second one of the name
// is refused with "Key already exists : ".
template <class Trace>
uint32_t readPortLevelProperty(Trace& trace, pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* key,
                               uint32_t channelType, const PortValueForm& form) {
  if (pBd == nullptr) return kPortReadNothing;
  Prop::ChannelElement* channel = pBd->findChannelElement(nChannelNo, channelType);
  if (channel == nullptr) return kPortReadNothing;
  if (channel->properties.contains(key)) {
    KORVA_TRACE_LOG_TEXT(trace, LogOnError, acqKeyExistsText<PortKeyItem>(key));
    return kPortReadNothing;
  }
  fillPortProperty(channel->properties.getOrCreate(key), pNode, form);
  return 0;
}

// The mode's property of that key, emptied (a repeat in one mode replaces
// the earlier element); null when the mode is missing or the port holds a
// port-level property of the key (logged).
template <class Trace>
Prop::Property* emptiedPortModeProperty(Trace& trace, Prop::Board* pBd, int nChannelNo, const char* szModeName,
                                        const std::string& key, uint32_t channelType) {
  if (pBd == nullptr || szModeName == nullptr) return nullptr;
  if (pBd->findChannelProperty(nChannelNo, channelType, key) != nullptr) {
    KORVA_TRACE_LOG_TEXT(trace, LogOnError, acqKeyExistsText<PortKeyItem>(key.c_str()));
    return nullptr;
  }
  Prop::NamedElements* mode = pBd->findMode(nChannelNo, channelType, szModeName);
  if (mode == nullptr) return nullptr;
  Prop::Property& property = mode->properties.getOrCreate(key);
  property = Prop::Property{};
  return &property;
}

// A property element of a mode, stored under key.
template <class Trace>
uint32_t readPortModeProperty(Trace& trace, pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo,
                              const char* szModeName, const char* key, uint32_t channelType,
                              const PortValueForm& form) {
  Prop::Property* property = emptiedPortModeProperty(trace, pBd, nChannelNo, szModeName, key, channelType);
  if (property == nullptr) return kPortReadNothing;
  fillPortProperty(*property, pNode, form);
  return 0;
}
