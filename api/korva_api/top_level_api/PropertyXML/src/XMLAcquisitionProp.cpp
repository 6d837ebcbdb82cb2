// The "AcquisitionProperties" section: section "AcqProp" with its
// properties, the DMA ring geometry ("DMABuffer0", "DMABuffer1") and one
// section per signal group. "Timing" and "DefaultAcqCtrl" have readers of
// their own; "SyncSettings" belongs to the synchronisation properties.
#include <string>
#include <vector>

#include "AcqReaderSupport.h"
#include "AcquisitionPropReaders.h"
#include "ApiLog.h"
#include "ProcessNode.h"
#include "PropBoard.h"
#include "korva_core/Seams.h"
#include "signatures/PropertyReaderSignatures.h"

namespace {

using korva_trace::NodeBoardTrace;

// One member of the property handler family: its trace name and how its
// value list is read.
struct AcqPropertyHandlerForm {
  // Used for the trace alone; the property is named after the element. That lets "SampleRate" and
  // "StartDelay" share a single form.
  const char* name;
  AcqValueListForm list;
};

// The property element pattern: property N of the section its parent names.
uint32_t readAcqPropertyInParentSection(const AcqPropertyHandlerForm& form, pugi::xml_node pNode, Prop::Board* pBd) {
  NodeBoardTrace trace(getDevLogger(), 3, __FILE__, __LINE__, form.name, pNode, static_cast<const void*>(pBd));
  if (pBd == nullptr) return kAcqReadNothing;
  const char* name = pNode.name();
  // The parent element decides the section, so one handler serves many groups: "Source" inside
  // "TRIG_IN0" becomes property "Source" of section "TRIG_IN0", and "SampleRate" inside "AcqProp"
  // goes to section "AcqProp".
  const char* section = pNode.parent().name();
  // Uniqueness holds per section. "Source" may appear in both "TRIG_IN0" and "TRIG_IN1", but a
  // second one inside the same group is logged and skipped.
  if (pBd->findSectionProperty(section, name) != nullptr) {
    KORVA_TRACE_LOG_TEXT(trace, LogOnError, acqKeyExistsText(name));
    return kAcqReadNothing;
  }
  // The section normally exists by now, since readAcqSectionElement creates it before it walks the
  // children; indexing would otherwise create it here.
  readAcqPropertyElement(pBd->sections[section].properties.getOrCreate(name), pNode, form.list);
  return 0;
}

// Turns a form into a function of its own with the row signature, because a table row has no place
// for the form. The shared work stays in the untemplated function.
template <const AcqPropertyHandlerForm& Form>
uint32_t acqPropertyHandler(pugi::xml_node pNode, Prop::Board* pBd, uint32_t) {
  return readAcqPropertyInParentSection(Form, pNode, pBd);
}

// Paired with false as the last list member, while the forms with a value group pass true.
constexpr uint32_t kPlainNumbers = 0xFFFF0000u;
using AcqList = AcqValueListForm;

constexpr AcqPropertyHandlerForm kBoardFloat{"ProcessAcqPropBoard_f", {AcqList::kFloat, kPlainNumbers, false}};
constexpr AcqPropertyHandlerForm kBoardDword{"ProcessAcqPropBoard_ui32", {AcqList::kDword, kPlainNumbers, false}};
constexpr AcqPropertyHandlerForm kOperationMode{"ProcessAcqPropOperationMode", {AcqList::kDword, 0x10000, true}};
constexpr AcqPropertyHandlerForm kExtTrigger{"ProcessAcqPropExtTrigger", {AcqList::kDword, 0x20000, true}};
constexpr AcqPropertyHandlerForm kExtClk{"ProcessAcqPropExtClk", {AcqList::kDword, 0x30000, true}};
constexpr AcqPropertyHandlerForm kStartCond{"ProcessAcqPropStartCond", {AcqList::kDword, 0x40000, true}};
constexpr AcqPropertyHandlerForm kSignalSource{"ProcessAcqPropAcqSignalSource", {AcqList::kDword, 0x50000, true}};
// Same value group as kSignalSource, kept as a separate form so that the trace names the DMA
// handler.
constexpr AcqPropertyHandlerForm kDmaBufferDetail{"ProcessAcqPropDMABufferDetail", {AcqList::kDword, 0x50000, true}};
constexpr AcqPropertyHandlerForm kRoutingToggle{"ProcessAcqPropAcqSignalRoutingToggle",
                                                {AcqList::kDword, 0x60000, true}};
constexpr AcqPropertyHandlerForm kOversampling{"ProcessAcqOversampling", {AcqList::kDword, 0xC0000, true}};
constexpr AcqPropertyHandlerForm kFilter{"ProcessAcqFilter", {AcqList::kFloat, 0xD0000, true}};
constexpr AcqPropertyHandlerForm kDmaBuffer0Enabled{"ProcessAcqPropDMABuffer0Enabled",
                                                    {AcqList::kDword, 0xE0000, true}};
constexpr AcqPropertyHandlerForm kClockSelect{"ProcessAcqPropClockSelect", {AcqList::kDword, 0xF0000, true}};
constexpr AcqPropertyHandlerForm kRoutingFloat{"ProcessAcqPropAcqSignalRoutingFloat",
                                               {AcqList::kFloat, kPlainNumbers, false}};

// The section element pattern: section N with the element's attributes,
// then its children through the table. DMA buffers name their duplicate by
// the section key, the others by the element's name.
template <class Trace>
uint32_t readAcqSectionElement(Trace& trace, pugi::xml_node pNode, Prop::Board* pBd, const HandlerTable& table,
                               const void* pData, bool keyRootLine) {
  if (pBd == nullptr) return kAcqReadNothing;
  const char* name = pNode.name();
  // This test must precede the indexing of sections below, which would create the entry and make
  // every element look like a duplicate. A repeated section is dropped together with its children.
  if (pBd->findSection(name) != nullptr) {
    // Affects the wording of the log line only; both branches refuse the element.
    if (keyRootLine) {
      KORVA_TRACE_LOG_TEXT(trace, LogOnError,
                           acqKeyExistsText<korva_trace::TraceString<"std::string key_root">>(std::string(name)));
    } else {
      KORVA_TRACE_LOG_TEXT(trace, LogOnError, acqKeyExistsText(name));
    }
    return kAcqReadNothing;
  }
  // Indexing creates the section even when the element has no attributes, so an empty element
  // still leaves an entry that later duplicates are checked against.
  copyXMLAttributes(pBd->sections[name].attributes, pNode);
  return ProcessNode(pNode, table, pBd, 0, pData);
}

// One table for all signal groups, numbered or not. It can be shared because its handlers take the
// section name from the parent element and keep nothing of their own.
const HandlerTable& signalGroupTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    return std::vector<NodeHandler>{
        NodeHandler::plain("Source", acqPropertyHandler<kSignalSource>),
        NodeHandler::plain("TrigSource", acqPropertyHandler<kSignalSource>),
        NodeHandler::plain("Inverted", acqPropertyHandler<kRoutingToggle>),
        NodeHandler::plain("Inverted_Input", acqPropertyHandler<kRoutingToggle>),
        NodeHandler::plain("StartSync", acqPropertyHandler<kRoutingToggle>),
        NodeHandler::plain("GlitchFilt", acqPropertyHandler<kRoutingToggle>),
        NodeHandler::plain("ContinuousOutput", acqPropertyHandler<kRoutingToggle>),
        NodeHandler::plain("Divider", acqPropertyHandler<kRoutingFloat>),
        NodeHandler::plain("DivHigh", acqPropertyHandler<kRoutingFloat>),
        NodeHandler::plain("ClkInterval", acqPropertyHandler<kRoutingFloat>),
        NodeHandler::plain("ClkDenom", acqPropertyHandler<kRoutingFloat>),
        NodeHandler::plain("ClkNum", acqPropertyHandler<kRoutingFloat>),
    };
  });
}

// Reads a signal group into the section named by the full element name. The context is passed on
// by address, although the handlers in the table ignore it.
uint32_t ProcessAcqPropSignalsNoIndex(pugi::xml_node pNode, Prop::Board* pBd, uint32_t context) {
  NodeBoardTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessAcqPropSignalsNoIndex", pNode,
                       static_cast<const void*>(pBd));
  return readAcqSectionElement(trace, pNode, pBd, signalGroupTable(), &context, false);
}

// Drops the channel and the parsed number on purpose of the key: the section is named after the
// whole element, so "TRIG_IN3" keeps its 3 there.
uint32_t numberedSignalGroup(pugi::xml_node pNode, Prop::Board* pBd, int, int, uint32_t context) {
  return ProcessAcqPropSignalsNoIndex(pNode, pBd, context);
}

const HandlerTable& dmaBufferTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    return std::vector<NodeHandler>{
        NodeHandler::plain("BlockSize", acqPropertyHandler<kDmaBufferDetail>),
        NodeHandler::plain("BlockCount", acqPropertyHandler<kDmaBufferDetail>),
    };
  });
}

uint32_t ProcessAcqPropDMABuffer(pugi::xml_node pNode, Prop::Board* pBd, uint32_t) {
  NodeBoardTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessAcqPropDMABuffer", pNode,
                       static_cast<const void*>(pBd));
  // No data is passed, which gives the rows a context of 0; the property handlers do not use it.
  return readAcqSectionElement(trace, pNode, pBd, dmaBufferTable(), nullptr, true);
}

// Creates no section for "DMA" itself. The buffers inside it become sections of the board in their
// own right, so "BlockSize" of the first buffer is found under section "DMABuffer0" and not below
// "DMA".
uint32_t ProcessAcqPropDMA(pugi::xml_node pNode, Prop::Board* pBd, uint32_t) {
  NodeBoardTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessAcqPropDMA", pNode,
                       static_cast<const void*>(pBd));
  if (pBd == nullptr) return kAcqReadNothing;
  static HandlerTable table;
  table.buildOnce([] {
    return std::vector<NodeHandler>{
        NodeHandler::plain("DMABuffer0", ProcessAcqPropDMABuffer),
        NodeHandler::plain("DMABuffer1", ProcessAcqPropDMABuffer),
    };
  });
  return ProcessNode(pNode, table, pBd, 0, nullptr);
}

// Filled by the synchronisation properties; until then it answers 100011.
uint32_t callAcqSyncSettings(pugi::xml_node pNode, Prop::Board* pBd, uint32_t context) {
  // The cast keeps the bit pattern, and ProcessNode converts back to signed, so a negative answer
  // is still logged as a warning.
  return static_cast<uint32_t>(korva_seams::ProcessAcqSyncSettings(pNode, pBd, context));
}

// Rows for the children of "AcqProp". None is numbered, so a trailing digit prevents a match:
// "StartDelay1" is cut to "StartDelay", whose row refuses the suffix. "DMABuffer0Enabled" is
// unaffected because its digit is not at the end.
const HandlerTable& acqPropTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    return std::vector<NodeHandler>{
        NodeHandler::plain("DMA", ProcessAcqPropDMA),
        NodeHandler::plain("DMABuffer0Enabled", acqPropertyHandler<kDmaBuffer0Enabled>),
        NodeHandler::plain("SystemClk", acqPropertyHandler<kBoardFloat>),
        NodeHandler::plain("SampleRate", acqPropertyHandler<kBoardFloat>),
        NodeHandler::plain("OutputSampleRate", acqPropertyHandler<kBoardFloat>),
        NodeHandler::plain("OverSampling", acqPropertyHandler<kOversampling>),
        NodeHandler::plain("ADCFeatures", acqPropertyHandler<kBoardFloat>),
        NodeHandler::plain("SampleRateDivider", acqPropertyHandler<kBoardDword>),
        NodeHandler::plain("StartCounter", acqPropertyHandler<kBoardDword>),
        NodeHandler::plain("StartDelay", acqPropertyHandler<kBoardFloat>),
        NodeHandler::plain("ResolutionAI", acqPropertyHandler<kBoardDword>),
        NodeHandler::plain("ResolutionAO", acqPropertyHandler<kBoardDword>),
        NodeHandler::plain("OperationMode", acqPropertyHandler<kOperationMode>),
        NodeHandler::plain("ExtTrigger", acqPropertyHandler<kExtTrigger>),
        NodeHandler::plain("ExtClk", acqPropertyHandler<kExtClk>),
        NodeHandler::plain("StartCondition", acqPropertyHandler<kStartCond>),
        NodeHandler::plain("FilterExtClk", acqPropertyHandler<kFilter>),
        NodeHandler::plain("FilterExtTrg", acqPropertyHandler<kFilter>),
        NodeHandler::plain("Timing", ProcessAcqPropTiming),
        NodeHandler::plain("SyncSettings", callAcqSyncSettings),
        NodeHandler::plain("ClockSelect", acqPropertyHandler<kClockSelect>),
    };
  });
}

const HandlerTable& acquisitionPropertiesTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    std::vector<NodeHandler> rows{NodeHandler::plain("AcqProp", ProcessAcqCtrlProp)};
    // These groups occur several times with an index. The lookup cuts off all trailing digits
    // before it searches, so "TRIG7" reaches "TRIG" while "TRIG_IN7" reaches "TRIG_IN", and the
    // order of the names does not matter.
    for (const char* numbered :
         {"TRIG_IN", "TRIG_OUT", "TRIG", "SYNC_OUT", "Star", "LBR", "ExtSync", "IntSig", "FreqOut"}) {
      NodeHandler row;
      row.name = numbered;
      row.numbered = true;
      // The only callable set on the row, so callRow passes over the empty onNumbered and takes
      // this one.
      row.onNumberedChannel = numberedSignalGroup;
      rows.push_back(row);
    }
    // Groups without an index: "AUX" matches and "AUX1" is skipped. "CLK1OUT" belongs here because
    // its digit stands inside the name.
    for (const char* plain : {"StarHub", "AUX", "CLK1OUT", "IRIG_IO", "AcqSync", "AcqStart", "AcqClk"}) {
      rows.push_back(NodeHandler::plain(plain, ProcessAcqPropSignalsNoIndex));
    }
    // The lambda drops the text argument that ProcessDefAcqCtrl does not take. The channel it
    // forwards is 0, as ProcessAcquisitionProp passes that to the walk.
    rows.push_back(NodeHandler::general("DefaultAcqCtrl", false,
                                        [](pugi::xml_node node, Prop::Board* board, int channel, const char*) {
                                          return ProcessDefAcqCtrl(node, board, channel);
                                        }));
    return rows;
  });
}

}  // namespace

// Creates the section before its children are read, so that their handlers add to an existing
// entry. Because the section is checked for duplicates first, a second element of the same name
// contributes no properties.
uint32_t ProcessAcqCtrlProp(pugi::xml_node pNode, Prop::Board* pBd, uint32_t context) {
  NodeBoardTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessAcqCtrlProp", pNode,
                       static_cast<const void*>(pBd));
  return readAcqSectionElement(trace, pNode, pBd, acqPropTable(), &context, false);
}

// Entry point of the section. It creates nothing itself: each child becomes a section through its
// own reader. Apart from a null board the answer is the 0 of ProcessNode, even when individual
// children were refused, so a caller learns of those from the log alone.
uint32_t ProcessAcquisitionProp(pugi::xml_node pNode, Prop::Board* pBd) {
  NodeBoardTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ProcessAcquisitionProp", pNode,
                       static_cast<const void*>(pBd));
  if (pBd == nullptr) return kAcqReadNothing;
  return ProcessNode(pNode, acquisitionPropertiesTable(), pBd, 0, nullptr);
}
