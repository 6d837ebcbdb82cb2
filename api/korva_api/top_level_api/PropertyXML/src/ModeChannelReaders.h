// What the channel readers with modes share (counter, board counter,
// digital, analog reference): one family record (channel type, keyword
// lookups, trace names, count) drives the same steps for every kind.
#pragma once

#include <cstdint>
#include <pugixml.hpp>
#include <vector>

#include "AcqReaderSupport.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "ElementConverters.h"
#include "FunctionTraceScope.h"
#include "ProcessNode.h"

namespace Prop {
class Board;
class Property;
}  // namespace Prop

// How a setting element's "ID" children become values: kNumber is the
// dword converter without a lookup.
enum class SettingValues { kDword, kFloat, kNumber };

// One setting element of a mode.
struct ModeSettingElement {
  const char* element;        // also the property name
  const char* handlerSuffix;  // after the family's handler prefix
  SettingValues values;
  uint32_t group;  // as context: group << 16
  bool replaces;   // a repeat replaces the earlier one
};

struct ModeChannelFamily {
  uint32_t channelType;
  LookupFunction lookup;
  LookupFunction floatLookup;  // for the float lists
  uint32_t modeGroup;          // the context of the mode names
  const char* modeTraceName;
  const char* handlerPrefix;  // before the element part of a handler name
  uint32_t BOARD_DECLARED_COUNTS::*declaredCount;
  bool reportsMissingChannel;  // a replacing element logs "Channel not found"
};

// Reads one "Mode" element of channel nChannelNo through the family's table.
uint32_t readFamilyMode(const ModeChannelFamily& family, const HandlerTable& table, pugi::xml_node pNode,
                        Prop::Board* pBd, int nChannelNo);
// The rows of a mode table, one per element.
std::vector<NodeHandler> familyModeRows(const ModeChannelFamily& family,
                                        const std::vector<ModeSettingElement>& elements);
// The 18 setting elements of a counter mode, in table order.
const std::vector<ModeSettingElement>& counterModeElements();
// The levels of the counter's own inputs that its mode defaults name
// (thresholds of B and Z under the old spelling "Treshold_" as well).
const std::vector<ModeSettingElement>& counterInputLevelElements();

// Adds channel nIndex, reads its children through the table and raises the
// board record's count of the family; 0xFFFFFFFF when nothing was read.
uint32_t readFamilyChannel(const ModeChannelFamily& family, const HandlerTable& table, pugi::xml_node pNode,
                           Prop::Board* pBd, int nIndex);
// Stores the channel-level list property name (group << 16) of the channel,
// or logs "Key already exists : " and answers 0xFFFFFFFF.
uint32_t readFamilyChannelList(const ModeChannelFamily& family, const char* traceName, pugi::xml_node pNode,
                               Prop::Board* pBd, int nChannelNo, const char* name, uint32_t group);

// Creates a new empty property name in the channel's properties, or logs
// "Key already exists : " and gives null (also null without the channel).
template <class Trace>
Prop::Property* newFamilyChannelProperty(Trace& trace, uint32_t channelType, Prop::Board* pBd, int nChannelNo,
                                         const char* name);

// Attributes, values with the converter and lookup, then settings.
void fillFamilyProperty(Prop::Property& property, pugi::xml_node pNode, SettingValues values, uint32_t context,
                        LookupFunction lookup);

// ---------------------------------------------------------------------------

#include "AcqReaderSupport.h"
#include "PropBoard.h"

template <class Trace>
Prop::Property* newFamilyChannelProperty(Trace& trace, uint32_t channelType, Prop::Board* pBd, int nChannelNo,
                                         const char* name) {
  if (pBd->findChannelProperty(nChannelNo, channelType, name) != nullptr) {
    KORVA_TRACE_LOG_TEXT(trace, LogOnError, acqKeyExistsText<korva_trace::TraceCString<"const char* Key">>(name));
    return nullptr;
  }
  Prop::ChannelElement* channel = pBd->findChannelElement(nChannelNo, channelType);
  if (channel == nullptr) return nullptr;
  Prop::Property& property = channel->properties.getOrCreate(name);
  property = Prop::Property{};
  return &property;
}
