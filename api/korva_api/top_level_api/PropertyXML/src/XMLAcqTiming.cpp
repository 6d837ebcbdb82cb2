// The "Timing" element of "AcqProp": property "Timing" of section "AcqProp"
// with one sub-property per option of the time-keeping block.
#include <vector>

#include "AcqReaderSupport.h"
#include "AcquisitionPropReaders.h"
#include "ApiLog.h"
#include "ProcessNode.h"
#include "PropBoard.h"
#include "signatures/PropertyReaderSignatures.h"

namespace {

using korva_trace::NodeBoardTrace;

// Reads the "Timing" element into one property whose sub-properties are its child elements.
// ProcessAcqPropTiming creates the property, copies attributes and settings, and then walks the
// children through timingTable. Each row there is an instance of acqTimingHandler, which adds a
// single sub-property and refuses a name that is already present. Both levels write to the same
// fixed section and property of the board, so the outer reader has to create the property before
// the children are read.
constexpr const char* kTimingSection = "AcqProp";
constexpr const char* kTimingProperty = "Timing";

// Serves as a template argument by reference, so each constant of this type yields its own
// function with the plain row signature and needs no extra data at run time. The constants must
// keep static storage for that.
struct AcqTimingHandlerForm {
  const char* name;
  AcqValueListForm list;
};

// The timing sub-property pattern: always under "AcqProp"/"Timing",
// whatever the element's parent is.
template <const AcqTimingHandlerForm& Form>
uint32_t acqTimingHandler(pugi::xml_node pNode, Prop::Board* pBd, uint32_t) {
  NodeBoardTrace trace(getDevLogger(), 3, __FILE__, __LINE__, Form.name, pNode, static_cast<const void*>(pBd));
  if (pBd == nullptr) return kAcqReadNothing;
  const char* name = pNode.name();
  // The first element of a name is kept; a repeat is logged and leaves the stored values as they
  // were.
  if (pBd->findSectionSubProperty(kTimingSection, kTimingProperty, name) != nullptr) {
    KORVA_TRACE_LOG_TEXT(trace, LogOnError, acqKeyExistsText(name));
    return kAcqReadNothing;
  }
  Prop::Property& timing = pBd->sections[kTimingSection].properties.getOrCreate(kTimingProperty);
  // The sub-property takes the element's own spelling as its key, not the spelling in the table,
  // which matches without regard to case.
  readAcqPropertyElement(timing.subProperties.getOrCreate(name), pNode, Form.list);
  return 0;
}

using AcqList = AcqValueListForm;
// Goes with false as the last list member; forms that name a value group, such as 0x70000, pass
// true.
constexpr uint32_t kTimingPlainNumbers = 0xFFFF0000u;

constexpr AcqTimingHandlerForm kTimeSource{"ProcessAcqTimTimeSource", {AcqList::kDword, 0x70000, true}};
constexpr AcqTimingHandlerForm kOptionIrig{"ProcessAcqTimOptionIrig", {AcqList::kDword, 0x80000, true}};
constexpr AcqTimingHandlerForm kOptionGps{"ProcessAcqTimOptionGPS", {AcqList::kDword, 0x90000, true}};
constexpr AcqTimingHandlerForm kOptionExtClkSrc{"ProcessAcqTimOptionExtClkSrc", {AcqList::kDword, 0xA0000, true}};
constexpr AcqTimingHandlerForm kTimingFloat{"ProcessAcqTimFloat", {AcqList::kFloat, kTimingPlainNumbers, false}};
constexpr AcqTimingHandlerForm kStringList{"ProcessAcqTimStringlist", {AcqList::kText, kTimingPlainNumbers, false}};
constexpr AcqTimingHandlerForm kIrigOut{"ProcessAcqTimIrigOut", {AcqList::kDword, 0x60000, true}};
// Same value group as kIrigOut; the two forms differ just in the name that the trace shows.
constexpr AcqTimingHandlerForm kEnable{"ProcessAcqTimEnable", {AcqList::kDword, 0x60000, true}};

const HandlerTable& timingTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    std::vector<NodeHandler> rows{
        NodeHandler::plain("TimeSource", acqTimingHandler<kTimeSource>),
        NodeHandler::plain("OptionIrig", acqTimingHandler<kOptionIrig>),
        NodeHandler::plain("OptionGPS", acqTimingHandler<kOptionGps>),
        NodeHandler::plain("OptionGPSUart", acqTimingHandler<kTimingFloat>),
        NodeHandler::plain("OptionExtClkSrc", acqTimingHandler<kOptionExtClkSrc>),
        NodeHandler::plain("OptionExtClkDiv", acqTimingHandler<kTimingFloat>),
        NodeHandler::plain("GPSReset", acqTimingHandler<kStringList>),
        NodeHandler::plain("GPSReceiverInit", acqTimingHandler<kStringList>),
        NodeHandler::plain("IrigOut", acqTimingHandler<kIrigOut>),
        NodeHandler::plain("Enable", acqTimingHandler<kEnable>),
    };
    // These five share one form, so their trace lines carry the same handler name and only the
    // node tells them apart. With the ten rows above, the table holds 15 rows in 32 slots.
    for (const char* coefficient : {"PropCoeff", "IntCoeff", "ControlValue", "CorrLimit", "DelayComp"}) {
      rows.push_back(NodeHandler::plain(coefficient, acqTimingHandler<kTimingFloat>));
    }
    return rows;
  });
}

}  // namespace

uint32_t ProcessAcqPropTiming(pugi::xml_node pNode, Prop::Board* pBd, uint32_t context) {
  NodeBoardTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessAcqPropTiming", pNode,
                       static_cast<const void*>(pBd));
  if (pBd == nullptr) return kAcqReadNothing;
  // A second "Timing" element is refused as a whole: neither its attributes nor its children are
  // read.
  if (pBd->findSectionProperty(kTimingSection, kTimingProperty) != nullptr) {
    KORVA_TRACE_LOG_TEXT(trace, LogOnError,
                         acqKeyExistsText<korva_trace::TraceCString<"const char* \"Timing\"">>(kTimingProperty));
    return kAcqReadNothing;
  }
  Prop::Property& timing = pBd->sections[kTimingSection].properties.getOrCreate(kTimingProperty);
  copyXMLAttributes(timing.attributes, pNode);
  readSettings(timing.settings, pNode);
  // The context is handed on by address and stays alive until the walk returns. The timing
  // handlers ignore its value.
  return ProcessNode(pNode, timingTable(), pBd, 0, &context);
}
