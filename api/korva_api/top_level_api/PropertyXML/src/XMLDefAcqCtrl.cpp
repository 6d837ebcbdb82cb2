// The "DefaultAcqCtrl" element: for each role a board plays (master, slave,
// timing board) the default routing of its acquisition signals and the
// routing per mode, a mode being keyed "<ExtTrigger>|<ExtClk>".
#include <string>
#include <string_view>
#include <vector>

#include "AcqReaderSupport.h"
#include "AcqValueNames.h"
#include "AcquisitionPropReaders.h"
#include "ApiLog.h"
#include "ProcessNode.h"
#include "PropBoard.h"
#include "signatures/PropertyReaderSignatures.h"
#include "xpugi/text.h"

namespace {

using korva_trace::AcqControlReaderTrace;

// Reads a default-routing element into the board's per-role groups, descending one handler table
// per level. ProcessDefAcqCtrl dispatches on the role element, ProcessDefAcqCtrlRole turns that
// element's name into a role code, and the Default and Mode readers pick the group to fill. They
// hand the group's address to ProcessNode as the data pointer, and it arrives here as pData, where
// one signal becomes one property. The group must therefore exist before its children are walked.
// Duplicate signals and duplicate modes are logged and refused, so the first one stays.
uint32_t PropcessDefAcqCtrlModeProperty(pugi::xml_node pNode, Prop::Board* pBd, int nBoardRole, const void* pData) {
  AcqControlReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "PropcessDefAcqCtrlModeProperty", pNode,
                              static_cast<const void*>(pBd), nBoardRole);
  // The callback type carries const data, but the callers pass the address of a group they hold as
  // non-const, so writing through the cast pointer is allowed.
  auto* group = static_cast<Prop::NamedElements*>(const_cast<void*>(pData));
  if (group == nullptr) return kAcqReadNothing;
  const char* name = pNode.name();
  // The check has to come before getOrCreate, which would hand back the existing property and let
  // a second element mix its values into the first.
  if (group->properties.contains(name)) {
    KORVA_TRACE_LOG_TEXT(trace, LogOnError, acqKeyExistsText(name));
    return kAcqReadNothing;
  }
  Prop::Property& signal = group->properties.getOrCreate(name);
  copyXMLAttributes(signal.attributes, pNode);
  XML2NamedElements_DW(signal.namedElements, pNode, getAcqValueCode);
  readSettings(signal.settings, pNode);
  return 0;
}

// One table serves both Default and Mode elements. A name outside the list, such as TRIG8, has no
// row and leaves no property.
const HandlerTable& defAcqCtrlSignalTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    std::vector<NodeHandler> rows;
    for (const char* signal :
         {"TRIG0", "TRIG1", "TRIG2", "TRIG3", "TRIG4", "TRIG5",   "TRIG6",   "TRIG7",    "AUX",   "CLK1OUT",
          "LBR0",  "LBR1",  "LBR2",  "LBR3",  "LBR4",  "LBR5",    "LBR6",    "LBR7",     "STAR0", "STAR1",
          "STAR2", "STAR3", "STAR4", "STAR5", "STAR6", "StarHub", "AcqSync", "AcqStart", "AcqClk"}) {
      NodeHandler row;
      row.name = signal;
      row.onChannelData = PropcessDefAcqCtrlModeProperty;
      rows.push_back(row);
    }
    return rows;
  });
}

uint32_t ProcessDefAcqCtrlDefault(pugi::xml_node pNode, Prop::Board* pBd, int nBoardRole) {
  AcqControlReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessDefAcqCtrlDefault", pNode,
                              static_cast<const void*>(pBd), nBoardRole);
  if (pBd == nullptr) return kAcqReadNothing;
  // Repeated Default elements of one role get the same group: new signals are added and later
  // attributes overwrite earlier ones, while a signal already present is refused.
  Prop::NamedElements& defaults = pBd->roleDefaults(nBoardRole);
  copyXMLAttributes(defaults.attributes, pNode);
  return ProcessNode(pNode, defAcqCtrlSignalTable(), pBd, nBoardRole, &defaults);
}

uint32_t ProcessDefAcqCtrlMode(pugi::xml_node pNode, Prop::Board* pBd, int nBoardRole) {
  AcqControlReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessDefAcqCtrlMode", pNode,
                              static_cast<const void*>(pBd), nBoardRole);
  if (pBd == nullptr) return kAcqReadNothing;
  auto& modes = pBd->roleModes(nBoardRole);
  // An absent attribute contributes an empty part, so a Mode with neither attribute gets the key
  // "|" and a second such Mode counts as a duplicate.
  const std::string key =
      xpugi::getValue(pNode.attribute("ExtTrigger")) + "|" + xpugi::getValue(pNode.attribute("ExtClk"));
  if (modes.find(key) != modes.end()) {
    KORVA_TRACE_LOG_TEXT(trace, LogOnError,
                         acqKeyExistsText<korva_trace::TraceCString<"const char* sName.c_str()">>(key.c_str()));
    return kAcqReadNothing;
  }
  // Created only after the duplicate check, so a refused Mode changes neither the attributes nor
  // the signals of the first.
  Prop::NamedElements& mode = modes[key];
  copyXMLAttributes(mode.attributes, pNode);
  return ProcessNode(pNode, defAcqCtrlSignalTable(), pBd, nBoardRole, &mode);
}

bool acqRoleNameIs(std::string_view name, std::string_view role) {
  // Equal lengths turn the prefix test into a whole-name comparison: "timing" matches "Timing",
  // while "Masters" fails on size.
  return name.size() == role.size() && Prop::startsWithIgnoringCase(name, role);
}

// The role table admits only the three role names, in any case.
int32_t acqRoleCodeOf(std::string_view name) {
  if (acqRoleNameIs(name, "Master")) return kAcqRoleMaster;
  if (acqRoleNameIs(name, "Slave")) return kAcqRoleSlave;
  if (acqRoleNameIs(name, "Timing")) return kAcqRoleTiming;
  return 0;
}

// Adapts a three-argument reader to the table's callback form by dropping the trailing text
// argument, which these readers have no use for.
NodeHandler defAcqCtrlRow(const char* name, uint32_t (*reader)(pugi::xml_node, Prop::Board*, int)) {
  return NodeHandler::general(name, false, [reader](pugi::xml_node node, Prop::Board* board, int channel, const char*) {
    return reader(node, board, channel);
  });
}

uint32_t ProcessDefAcqCtrlRole(pugi::xml_node pNode, Prop::Board* pBd, int nBoardRole) {
  AcqControlReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessDefAcqCtrlRole", pNode,
                              static_cast<const void*>(pBd), nBoardRole);
  static HandlerTable table;
  table.buildOnce([] {
    return std::vector<NodeHandler>{defAcqCtrlRow("Default", ProcessDefAcqCtrlDefault),
                                    defAcqCtrlRow("Mode", ProcessDefAcqCtrlMode)};
  });
  // The incoming number is replaced by the code of the element's own name; from here down the
  // channel argument means the role. Under Slave, for instance, the Default reader calls
  // roleDefaults(kAcqRoleSlave).
  ProcessNode(pNode, table, pBd, acqRoleCodeOf(pNode.name()), nullptr);
  return 0;
}

}  // namespace

uint32_t ProcessDefAcqCtrl(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  AcqControlReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessDefAcqCtrl", pNode,
                              static_cast<const void*>(pBd), nChannelNo);
  static HandlerTable table;
  table.buildOnce([] {
    std::vector<NodeHandler> rows;
    for (const char* role : {"Master", "Slave", "Timing"}) rows.push_back(defAcqCtrlRow(role, ProcessDefAcqCtrlRole));
    return rows;
  });
  ProcessNode(pNode, table, pBd, nChannelNo, nullptr);
  return 0;
}
