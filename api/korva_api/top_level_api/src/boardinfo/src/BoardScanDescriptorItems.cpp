// The board-level scan descriptor items: one document for the whole board,
// joined from the "ScanDescriptor" items of each channel kind that has
// them, and the document of the board's second DMA buffer from that
// buffer's descriptor entries.
#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "BoardSaveLoad.h"
#include "KorvaBoardMgr.h"
#include "ScanDescriptor.h"
#include "StringUtils.h"
#include "XMLSupport.h"
#include "boardInfoSystemInfo.h"
#include "signatures/ConfigDocumentSignatures.h"
#include "signatures/PropertyHandlerSignatures.h"
#include "xpugi/copy.h"
#include "xpugi/serialize.h"

namespace {

// The channel kinds whose descriptors join the board's, in document order.
constexpr const char* kChannelKinds[] = {"AIALL", "CNTALL", "DISCRETALL", "BoardCNTAll"};

// The name of a code 0 or 1; empty for any other.
const char* nameOfCode(int code, const char* zero, const char* one) { return code == 0 ? zero : code == 1 ? one : ""; }

const char* bufferDirectionName(int direction) { return nameOfCode(direction, "from_korva_board", "to_korva_board"); }

// The document's frame up to its ScanDescription, with the attributes of
// the buffer's descriptor (none: a scan of size 0 leaving the board).
pugi::xml_node describeBuffer(pugi::xml_document& document, const std::string& boardElement, int version, int buffer,
                              const IfScanDescriptor* descriptor) {
  pugi::xml_node description =
      document.append_child("ScanDescriptor").append_child(boardElement.c_str()).append_child("ScanDescription");
  description.append_attribute("version") = version;
  description.append_attribute("buffer") = nameOfCode(buffer, "BUFFER0", "BUFFER1");
  description.append_attribute("buffer_direction") = bufferDirectionName(descriptor ? descriptor->getDirection() : 0);
  const std::int64_t scanBytes = descriptor ? descriptor->getScanSize() : 0;
  description.append_attribute("scan_size") = std::to_string(scanBytes * 8).c_str();
  description.append_attribute("byte_order") = "little_endian";
  description.append_attribute("unit") = "bit";
  return description;
}

const char* perKindItem(int version) {
  switch (version) {
    case 1:
      return "ScanDescriptor";
    case 2:
      return "ScanDescriptor_v2";
    case 3:
      return "ScanDescriptor_v3";
    default:
      return nullptr;
  }
}

// The Channel elements of one kind's descriptor appended to `description`.
// A kind whose descriptor cannot be had is left out, logged, as the
// board's other kinds still describe their samples.
template <class Scope>
void appendKindChannels(Scope& trace, const std::string& boardElement, const char* kind, const char* item,
                        pugi::xml_node description) {
  const std::string sTarget = boardElement + "/" + kind;
  int32_t length = 0;
  if (InternalGetParamStruct_strLEN(sTarget, item, &length) > 0) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Failed to retrieve Length information");
    return;
  }
  if (length == 0) return;
  std::string text;
  if (InternalGetParamStruct_str(sTarget, item, text) > 0) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                    "Failed retrieving Scandescriptor for  const char* (const char*)sTarget.c_str() = '{}' ({}),",
                    sTarget, static_cast<const void*>(sTarget.c_str()));
    return;
  }
  pugi::xml_document parsed;
  const pugi::xml_parse_result result = parsed.load_string(text.c_str());
  if (!result) {
    LogParsingErrors(result);
    return;
  }
  const pugi::xml_node kindDescription = selectXPathNode(parsed.document_element(), boardElement + "/ScanDescription");
  for (const pugi::xml_node channel : kindDescription.children("Channel"))
    xpugi::appendCopy(description, channel, true);
}

// Runs a builder; an exception it raises (no board manager) is logged and
// answered 100010 with the result untouched.
template <class Scope, class Build>
int guardedScanDocument(Scope& trace, Build build) {
  try {
    return build();
  } catch (...) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Unknown Error on Logging");
  }
  return ERR_INTERNAL_ERROR;
}

// The item's buffer selector: its second "/"-separated part.
template <int Version>
int scanDescriptorOfItem(const TargetInfo& target, const TargetInfo& subTarget, const char* item, std::string& sval) {
  const std::vector<std::string> parts = splitPath(item ? item : "");
  if (parts.size() < 2 || StringUtils::equalsNoCase(parts[1], "buffer0"))
    return GetBoardScanDescriptorGeneric_Str(target, subTarget, item, sval, Version);
  if (StringUtils::equalsNoCase(parts[1], "buffer1"))
    return GetBoardScanDescriptorAdditionalBuffers_Str(target, subTarget, item, sval, Version, 1);
  return ERR_TARGET_UNKNOWN;
}

}  // namespace

int GetBoardScanDescriptorGeneric_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*,
                                      std::string& sval, int version) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetBoardScanDescriptorGeneric_Str",
                                       target.nNo, subTarget.nNo, sval);
  if (target.nNo == kAllBoards || subTarget.nNo == kAllChannels || subTarget.nNo == kChannelGroup)
    return ERR_TARGET_UNKNOWN;
  return guardedScanDocument(trace, [&]() -> int {
    const int board = target.nNo;
    const std::string boardElement = fmt::format("BoardId{}", board);
    const std::shared_ptr<IfScanDescriptor> descriptor = getBoardMgr().part<BoardRings>(board)->getScanDescriptor(0);
    pugi::xml_document document;
    const pugi::xml_node description = describeBuffer(document, boardElement, version, 0, descriptor.get());
    const char* item = perKindItem(version);
    if (!item) return ERR_INTERNAL_ERROR;
    for (const char* kind : kChannelKinds) appendKindChannels(trace, boardElement, kind, item, description);
    sval = xpugi::documentToString(document, false);
    return ERR_NONE;
  });
}

int GetBoardScanDescriptorAdditionalBuffers_Str(const TargetInfo& target, const TargetInfo&, const char*,
                                                std::string& sval, int version, int buffer_sel) {
  korva_trace::ScanBufferTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                     "GetBoardScanDescriptorAdditionalBuffers_Str", static_cast<int>(buffer_sel));
  // Only version 2 describes further buffers.
  if (version != 2) return ERR_TARGET_UNKNOWN;
  return guardedScanDocument(trace, [&]() -> int {
    const int board = target.nNo;
    const auto rings = getBoardMgr().part<BoardRings>(board);
    const std::shared_ptr<IfScanDescriptor> descriptor = rings->getScanDescriptor(buffer_sel);
    if (!descriptor) return ERR_INTERNAL_ERROR;
    pugi::xml_document document;
    const pugi::xml_node description =
        describeBuffer(document, fmt::format("BoardId{}", board), 2, buffer_sel, descriptor.get());
    const std::uint32_t channels = g_boardProps[board].FeatureInfo.Declared.AI;
    for (std::uint32_t channel = 0; channel < channels; ++channel) {
      const ScanDescriptorEntries& entries = rings->getScanDescriptorProperty(buffer_sel, fmt::format("AI{}", channel));
      if (entries.empty()) continue;
      if (entries.size() > 1) return ERR_INTERNAL_ERROR;
      if (!entries.front().isValid()) continue;
      const std::shared_ptr<pugi::xml_document> xml = entries.front().toXML(2);
      if (xml) xpugi::appendCopy(description, xml->document_element(), true);
    }
    sval = xpugi::documentToString(document, false);
    return ERR_NONE;
  });
}

int GetBoardScanDescriptorV1_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                 std::string& sval) {
  return GetBoardScanDescriptorGeneric_Str(target, subTarget, item, sval, 1);
}

int GetBoardScanDescriptorV2_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                 std::string& sval) {
  return scanDescriptorOfItem<2>(target, subTarget, item, sval);
}

int GetBoardScanDescriptorV3_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                 std::string& sval) {
  return scanDescriptorOfItem<3>(target, subTarget, item, sval);
}
