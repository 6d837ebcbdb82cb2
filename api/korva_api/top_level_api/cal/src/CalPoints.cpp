// The calibration points of an AI channel read out of the board's EEPROM
// documents: the range and sample-rate points of the base board, the
// connector-panel point that fits the channel's current properties, the
// default IDs, the calibrated sample rates around the ADC rate and the gain
// polynomials. The calibration access object of the board says where the
// method, channel and range nodes lie, so a family variant's layout is
// followed. Number texts are read as the C library's atof reads them, but
// without regard to the host's locale.
#include "CalPoints.h"

#include <cctype>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "AcqProperties.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BoardBackendAccess.h"
#include "BoardFacetAccess.h"
#include "CalAccess.h"
#include "CalNumbers.h"
#include "ChannelBaseCalNode.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "XMLSupport.h"
#include "signatures/CanFilterCalSignatures.h"

namespace cal {
namespace {

// "<prefix><n>": the paths of the lookups are built from numbers only.
std::string numberedPath(const char* prefix, std::int32_t n) { return prefix + std::to_string(n); }

float textAsFloat(const pugi::xml_node& node) { return static_cast<float>(text::leadingDouble(node.text().get())); }

// The number of the named child; false when there is no such child.
bool childNumber(const pugi::xml_node& parent, const char* name, double& out) {
  const pugi::xml_node child = parent.child(name);
  if (!child) return false;
  out = text::leadingDouble(child.text().get());
  return true;
}

// The gain and the offset (in thousandths) of a calibrated entry into the
// point; false when one of them is missing, the gain written when it is
// there.
bool readGainAndOffset(const pugi::xml_node& entry, CalPointInfo& out) {
  if (!childNumber(entry, "Gain", out.gain)) return false;
  double offset = 0.0;
  if (!childNumber(entry, "Offset", offset)) return false;
  out.offset = offset * 1000.0;
  return true;
}

// n of an element name "ID<n>", read as an "ID%d" scan reads it.
bool calEntryId(const char* name, std::int32_t& id) {
  if (name[0] != 'I' || name[1] != 'D') return false;
  int value = 0;
  if (!text::scanLeading(name + 2, value)) return false;
  id = value;
  return true;
}

std::shared_ptr<IfCalAccess> pointCalAccess(int board) {
  return getBoardMgr().part<BoardBackendAccess>(board)->getBackends()->getCalAccess();
}

// The channel's calibration-method node of the base-board document; empty
// without calibration access.
pugi::xml_node pointMethodNode(IfCalAccess* access, int channel, const pugi::xml_document& baseE2Prom) {
  return access ? access->getCalMethodNode(channel, baseE2Prom.document_element()) : pugi::xml_node();
}

// The base-board document of a valid board; null for an invalid board or a
// board without one.
std::shared_ptr<pugi::xml_document> pointBaseE2Prom(int board) {
  KorvaBoardMgr& manager = getBoardMgr();
  if (!manager.isValidBoard(board)) return nullptr;
  return manager.part<BoardFacetAccess>(board)->getBaseE2PromXML();
}

bool hasDocumentElement(const std::shared_ptr<pugi::xml_document>& document) {
  return document && document->document_element();
}

std::string connectorValueText(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// The value of a "Range" node's attributes against the channel's
// properties: one point per attribute whose value is the property's text
// (ignoring case); -1 when an attribute's value differs. "Unit" never
// counts, nor an attribute that names no readable property.
int connectorRangeScore(const pugi::xml_node& range, const std::string& target) {
  int score = 0;
  for (const pugi::xml_attribute& attribute : range.attributes()) {
    if (equalsIgnoreCase(attribute.name(), "Unit")) continue;
    std::string property;
    if (InternalGetParamStruct_str(target, attribute.name(), property) > 0) continue;
    if (!equalsIgnoreCase(connectorValueText(attribute.value()), property)) return -1;
    ++score;
  }
  return score;
}

// The first "Range" node with the highest score; empty when every node is
// disqualified.
pugi::xml_node bestConnectorRange(const pugi::xml_node& connector, const std::string& target) {
  pugi::xml_node best;
  int bestScore = -1;
  for (const pugi::xpath_node& found : connector.select_nodes("Range")) {
    const int score = connectorRangeScore(found.node(), target);
    if (score > bestScore) {
      best = found.node();
      bestScore = score;
    }
  }
  return best;
}

// The number a "%f" scan finds in the named child's text; `fallback` when
// the child is missing or its text holds no number.
float scannedChild(const pugi::xml_node& parent, const char* name, float fallback) {
  float value = fallback;
  const pugi::xml_node child = parent.child(name);
  if (!child || !text::scanLeading(child.text().get(), value)) return fallback;
  return value;
}

}  // namespace

int GetCalPointInfoRange(int nBoardNo, int nChannelNo, std::int32_t RID, CalPointInfo& out) {
  korva_trace::CalPointRangeTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "cal::GetCalPointInfoRange", nBoardNo,
                                        nChannelNo, RID);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  if (!getBoardMgr().isValidBoard(nBoardNo)) return ERR_INTERNAL_ERROR;
  const auto facets = getBoardMgr().part<BoardFacetAccess>(nBoardNo);
  const std::shared_ptr<pugi::xml_document> baseE2Prom = facets->getBaseE2PromXML();
  if (!baseE2Prom) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  out.valid = false;
  out.id = RID;

  const std::shared_ptr<IfCalAccess> access = pointCalAccess(nBoardNo);
  const pugi::xml_node method = pointMethodNode(access.get(), nChannelNo, *baseE2Prom);
  const pugi::xml_node rangeEntry = selectXPathNode(method, numberedPath("Range/ID", RID));
  if (!rangeEntry) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  out.value = textAsFloat(rangeEntry);

  pugi::xml_node rangeList;
  if (access) {
    const pugi::xml_node channelCal = access->getChannelCalNode(nChannelNo, facets->getBaseCalNode());
    if (channelCal) rangeList = access->getRangeCalNode(nChannelNo, channelCal);
  }
  // A range the channel has no calibration of is no error: the point stays
  // invalid.
  const pugi::xml_node calibrated = selectXPathNode(rangeList, numberedPath("ID", RID));
  if (!calibrated) return 0;
  if (!readGainAndOffset(calibrated, out)) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  double offsetAC = 0.0;
  out.offsetAC = childNumber(calibrated, "OffsetAC", offsetAC) ? offsetAC * 1000.0 : 0.0;
  out.valid = true;
  return 0;
}

int GetCalPointInfoSR(int nBoardNo, int nChannelNo, std::int32_t SRID, CalPointInfo& out) {
  korva_trace::CalPointSampleRateTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "cal::GetCalPointInfoSR", nBoardNo,
                                             nChannelNo, SRID);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  if (!getBoardMgr().isValidBoard(nBoardNo)) return ERR_INTERNAL_ERROR;
  const std::shared_ptr<pugi::xml_document> baseE2Prom = pointBaseE2Prom(nBoardNo);
  if (!baseE2Prom) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  out.valid = false;
  out.id = SRID;

  const pugi::xml_node channelCal = findChannelAINodeBase(nBoardNo, nChannelNo);
  if (!channelCal) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const pugi::xml_node method = pointMethodNode(pointCalAccess(nBoardNo).get(), nChannelNo, *baseE2Prom);
  const pugi::xml_node rateEntry = selectXPathNode(method, numberedPath("SampleRate/ID", SRID));
  if (!rateEntry) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  out.value = textAsFloat(rateEntry);

  // A rate the channel has no calibration of is no error: the point stays
  // invalid and carries the rate.
  const pugi::xml_node calibrated = selectXPathNode(channelCal, numberedPath("ADC/SampleRate/ID", SRID));
  if (!calibrated) return 0;
  if (!readGainAndOffset(calibrated, out)) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  out.offsetAC = 0.0;
  out.valid = true;
  return 0;
}

pugi::xml_node GetConCalNode(int board, int channel) {
  KorvaBoardMgr& manager = getBoardMgr();
  if (!manager.isValidBoard(board)) return {};
  const std::shared_ptr<pugi::xml_document> connector = manager.part<BoardFacetAccess>(board)->getConE2PromXML();
  if (!connector) return {};
  return selectXPathNode(connector->document_element(), numberedPath("ConCal/AI", channel));
}

int GetCalPointInfoConnector(int board, int channel, CalPointInfo& out) {
  korva_trace::CalPointConnectorTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "cal::GetCalPointInfoConnector",
                                            board, channel);
  out.valid = false;
  out.gain = 1.0;
  out.offset = 0.0;
  const pugi::xml_node connector = GetConCalNode(board, channel);
  if (!connector) return 0;

  const std::string target = "BoardId" + std::to_string(board) + "/AI" + std::to_string(channel);
  std::string mode;
  if (const int result = InternalGetParamStruct_str(target, "Mode", mode); result != 0)
    return korva_trace::logResult(trace, result);

  const pugi::xml_node range = bestConnectorRange(connector, target);
  if (!range) return 0;
  pugi::xml_node entry;
  for (const pugi::xml_node& child : range.children()) {
    if (child.type() == pugi::node_element &&
        (equalsIgnoreCase(child.name(), "IDAILL") || equalsIgnoreCase(child.name(), "IDALL"))) {
      entry = child;
      break;
    }
  }
  if (!entry) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "No matching ID node could be found?");
    return 0;
  }
  // Connector-panel corrections are single precision and stay unscaled.
  out.gain = scannedChild(entry, "Gain", 1.0f);
  out.offset = scannedChild(entry, "Offset", 0.0f);
  out.valid = true;
  return 0;
}

int GetDefaultCalPoints(int board, int channel, CalPointIdPair& out) {
  const std::shared_ptr<pugi::xml_document> baseE2Prom = pointBaseE2Prom(board);
  if (!hasDocumentElement(baseE2Prom)) return ERR_INTERNAL_ERROR;
  out.firstId = -1;
  out.secondId = -1;
  const pugi::xml_node method = pointMethodNode(pointCalAccess(board).get(), channel, *baseE2Prom);

  const pugi::xml_attribute defaultRange = method.select_node("Range/@Default").attribute();
  if (!defaultRange) return ERR_INTERNAL_ERROR;
  out.firstId = static_cast<std::int32_t>(text::leadingLong(defaultRange.value()));
  const pugi::xml_node range = selectXPathNode(method, numberedPath("Range/ID", out.firstId));
  if (!range) return ERR_INTERNAL_ERROR;
  out.firstValue = textAsFloat(range);

  const pugi::xml_attribute defaultRate = method.select_node("SampleRate/@Default").attribute();
  if (!defaultRate) return ERR_INTERNAL_ERROR;
  out.secondId = static_cast<std::int32_t>(text::leadingLong(defaultRate.value()));
  const pugi::xml_node rate = selectXPathNode(method, numberedPath("SampleRate/ID", out.secondId));
  if (!rate) return ERR_INTERNAL_ERROR;
  out.secondValue = textAsFloat(rate);
  return 0;
}

int GetBoardAdcRate(int board, double& adcRate) {
  if (!getBoardMgr().isValidBoard(board)) return ERR_INTERNAL_ERROR;
  double rate = static_cast<double>(g_boardProps[board].SampleRateInfo[0].SampleRate);
  int factor = 1;
  if (calcOversampling(board, rate, &rate, &factor) != 0) return ERR_INTERNAL_ERROR;
  adcRate = rate;
  return 0;
}

int GetSampleRateCalPoints(int board, int channel, CalPointIdPair& out) {
  double adcRate = 0.0;
  if (GetBoardAdcRate(board, adcRate) != 0) return ERR_INTERNAL_ERROR;
  return GetSampleRateCalPointsAt(board, channel, static_cast<float>(adcRate), out);
}

int GetSampleRateCalPointsAt(int board, int channel, float adcRate, CalPointIdPair& out) {
  const std::shared_ptr<pugi::xml_document> baseE2Prom = pointBaseE2Prom(board);
  if (!baseE2Prom) return ERR_INTERNAL_ERROR;
  out.firstId = -1;
  out.secondId = -1;
  const pugi::xml_node rates = pointMethodNode(pointCalAccess(board).get(), channel, *baseE2Prom).child("SampleRate");
  if (!rates) return ERR_INTERNAL_ERROR;
  // The list is in ascending order: the last rate below the ADC rate (an
  // exact hit counts as below only for ID 0) and the first at or above it.
  for (const pugi::xml_node& entry : rates.children()) {
    std::int32_t id = 0;
    if (entry.type() != pugi::node_element || !calEntryId(entry.name(), id)) continue;
    const float rate = textAsFloat(entry);
    if ((id == 0 && adcRate >= rate) || adcRate > rate) {
      out.firstId = id;
      out.firstValue = rate;
      continue;
    }
    out.secondId = id;
    out.secondValue = rate;
    break;
  }
  return out.firstId == -1 || out.secondId == -1 ? ERR_INTERNAL_ERROR : 0;
}

int GetSampleRateCalEnds(int board, int channel, float& lowest, float& highest) {
  const std::shared_ptr<pugi::xml_document> baseE2Prom = pointBaseE2Prom(board);
  if (!baseE2Prom) return ERR_INTERNAL_ERROR;
  const pugi::xml_node rates = pointMethodNode(pointCalAccess(board).get(), channel, *baseE2Prom).child("SampleRate");
  bool found = false;
  for (const pugi::xml_node& entry : rates.children()) {
    std::int32_t id = 0;
    if (entry.type() != pugi::node_element || !calEntryId(entry.name(), id)) continue;
    const float rate = textAsFloat(entry);
    if (!found) lowest = rate;
    highest = rate;
    found = true;
  }
  return found ? 0 : ERR_INTERNAL_ERROR;
}

int GetPolCoefficients(int nBoardNo, int channel, std::int32_t SRID, double (&coeffs)[3]) {
  korva_trace::PolynomialCoefficientsTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "cal::GetPolCoefficients",
                                                 nBoardNo, SRID);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  if (!getBoardMgr().isValidBoard(nBoardNo)) return ERR_INTERNAL_ERROR;
  const std::shared_ptr<pugi::xml_document> baseE2Prom = pointBaseE2Prom(nBoardNo);
  if (!hasDocumentElement(baseE2Prom)) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const pugi::xml_node method = pointMethodNode(pointCalAccess(nBoardNo).get(), channel, *baseE2Prom);
  const pugi::xml_node polynomial = selectXPathNode(method, numberedPath("Gain/CoeffSR_ID", SRID));
  if (!polynomial) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  for (int i = 0; i < 3; ++i) {
    const pugi::xml_node coefficient = selectXPathNode(polynomial, numberedPath("ID", i));
    if (!coefficient) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
    coeffs[i] = text::leadingDouble(coefficient.text().get());
  }
  return 0;
}

bool IsChannelACCoupled(int board, int channel) {
  KorvaBoardMgr& manager = getBoardMgr();
  if (!manager.isValidBoard(board)) return false;
  const std::shared_ptr<paramupdateai::IfChannelUpdate> updater =
      manager.part<BoardBackendAccess>(board)->getBackends()->getChannelUpdateAI();
  return updater && updater->isHighPassActive(channel);
}

}  // namespace cal
