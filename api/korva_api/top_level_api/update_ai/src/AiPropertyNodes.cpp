// The AI channel's property nodes in the board description and the
// calibration numbers of the board's documents.
#include "AiPropertyNodes.h"

#include "AiCalSupport.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "ChannelPropSupport.h"
#include "KorvaBoardMgr.h"
#include "XMLSupport.h"
#include "signatures/CanFilterCalSignatures.h"
#include "xpugi/text.h"

namespace paramupdateai {
namespace {

using namespace detail;

// The lists lie below the document element of the board property
// document ("Variable" is a child of the description's root).
int lookUp(int board, const char* list, float value, XMLNodeMatch* out) {
  const pugi::xml_document* document = getBoardMgr().part<BoardDocuments>(board)->getPropertiesXML();
  if (!document) return ERR_TARGET_UNKNOWN;
  _sValNode node;
  const int rc = GetXMLNodeEqual(document->document_element(), list, value, &node);
  if (rc == ERR_NONE) *out = {node.index, node.value};
  return rc;
}

// The channel's value of the list, looked up; the board and channel checked
// before the record is read.
template <class Value>
int lookUpChannel(int board, int channel, const char* list, XMLNodeMatch* out, Value value) {
  if (board < 0 || board >= kBoardPropCount) return ERR_INTERNAL_ERROR;
  if (!out) return ERR_PARAM_INVALID;
  if (channel < 0 || channel >= kAiChannels) return ERR_INTERNAL_ERROR;
  return lookUp(board, list, value(g_boardProps[board].AiChnProp[channel]), out);
}

}  // namespace

int GetBridgeResNode(int board, int channel, XMLNodeMatch* out) {
  korva_trace::ResistorNodeTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "paramupdateai::GetBridgeResNode", board,
                                       channel, out);
  return lookUpChannel(board, channel, "Variable/BridgeRes", out,
                       [](const BOARD_AI_CHANNEL_PROP& r) { return r.BridgeResistance; });
}

int GetShuntResNode(int board, int channel, XMLNodeMatch* out) {
  korva_trace::ResistorNodeTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "paramupdateai::GetShuntResNode", board,
                                       channel, out);
  return lookUpChannel(board, channel, "Variable/ShuntRes", out,
                       [](const BOARD_AI_CHANNEL_PROP& r) { return r.ShuntResistance.Val; });
}

int GetHPFFilterNode(int board, int channel, XMLNodeMatch* out) {
  korva_trace::FilterNodeTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "paramupdateai::GetHPFFilterNode", board,
                                     channel, out);
  return lookUpChannel(board, channel, "Variable/HPFlt", out,
                       [](const BOARD_AI_CHANNEL_PROP& r) { return r.HPFilterVal; });
}

int GetLPFFilterNode(int board, int channel, XMLNodeMatch* out) {
  korva_trace::FilterNodeTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "paramupdateai::GetLPFFilterNode", board,
                                     channel, out);
  return lookUpChannel(board, channel, "Variable/LPFlt", out,
                       [](const BOARD_AI_CHANNEL_PROP& r) { return r.LPFilterVal; });
}

int GetBridgeResNodeForValue(int board, const VALUEUNIT& value, XMLNodeMatch* out) {
  korva_trace::BridgeResValueNodeTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                             "paramupdateai::GetBridgeResNodeForValue", board, value, out);
  if (board < 0 || board >= kBoardPropCount) return ERR_INTERNAL_ERROR;
  if (!out) return ERR_PARAM_INVALID;
  return lookUp(board, "Variable/BridgeRes", convertValueUnit(value, kOhm).Val, out);
}

int readCalValue(int board, const std::string& path, int kind, double& out) {
  std::shared_ptr<pugi::xml_document> document;
  if (kind == kCalDocumentBaseE2Prom) {
    document = getBoardMgr().part<BoardFacetAccess>(board)->getBaseE2PromXML();
  } else if (kind == kCalDocumentProperties) {
    document = getBoardMgr().part<BoardDocuments>(board)->getPropertiesXMLShared();
  }
  if (!document) return ERR_TARGET_UNKNOWN;
  const pugi::xml_node node = selectXPathNode(document->document_element(), path);
  if (!node) return ERR_TARGET_UNKNOWN;
  if (!detail::readWholeNumber(xpugi::getText(node), out)) {
    out = 0.0;
    return ERR_INTERNAL_ERROR;
  }
  return ERR_NONE;
}

}  // namespace paramupdateai
