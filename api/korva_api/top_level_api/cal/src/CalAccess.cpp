// The base calibration access: the hardware-range lookups over the board's
// described ranges and its calibrated ranges, and the node lookups of the
// calibration documents; the factory that picks a board's access by name.
#include "CalAccess.h"

#include <algorithm>
#include <boost/lexical_cast.hpp>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "AiRangeChecks.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "CalNumbers.h"
#include "KorvaBackends.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "signatures/UpdaterSignatures.h"

namespace cal {
namespace {

constexpr int kRecordChannels = 32;

pugi::xml_node firstSelected(const pugi::xml_node& node, const char* query) {
  if (!node) return {};
  return node.select_node(query).node();
}

// The element's text without trailing white space, as a float; throws
// boost::bad_lexical_cast when the whole text is no number.
float elementValue(const pugi::xml_node& element) {
  std::string text = element.text().get();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return boost::lexical_cast<float>(text);
}

// The variant names of the families, in the order they are compared.
constexpr const char* kVariantNames[] = {"Cal_43XX_POWER", "Cal_43XX_MULTI", "Cal_52XX_LV_ACC", "Cal_67XX_AO"};

}  // namespace

int CalAccessBase::getHWRangeNode(int nBoardNo, int nChannelNo, int source, _sValNode& valNode) {
  return getHWRangeNode(nBoardNo, nChannelNo, source, std::vector<float>{}, valNode);
}

int CalAccessBase::getHWRangeNode(int nBoardNo, int nChannelNo, int source, std::vector<float> excluded,
                                  _sValNode& valNode) {
  korva_trace::HwRangeNodeTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "cal::CalAccessBase::getHWRangeNode",
                                      nBoardNo, nChannelNo, source, &valNode);
  if (nBoardNo < 0 || nBoardNo >= kBoardPropCount) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const std::shared_ptr<KorvaBoard> board = getBoardMgr().getBoard(nBoardNo);
  const std::shared_ptr<pugi::xml_document> baseE2Prom = board->getBaseE2PromXML();
  // The channel's record holds 32 channels; no other channel has a range.
  if (!baseE2Prom || nChannelNo < 0 || nChannelNo >= kRecordChannels)
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  valNode.index = -1;
  _sValNode best{-1, std::numeric_limits<float>::quiet_NaN()};

  const BOARD_AI_CHANNEL_PROP& prop = g_boardProps[nBoardNo].AiChnProp[nChannelNo];
  OffsetLimits limits;
  const Prop::Property rangeProperty = airangechecks::FindRangeProp(nBoardNo, nChannelNo, prop);
  korva_trace::logResult(trace, getAIOffsetLimits(&limits, rangeProperty, nullptr));
  const float need = (std::isnan(limits.AmplRangeMax) || std::isnan(prop.AmplRange))
                         ? prop.AmplRange
                         : std::min(limits.AmplRangeMax, prop.AmplRange);

  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "fHWRangeMin Raw float pProp->HWRangeMin = {:f},", prop.HWRangeMin);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "fHWRangeMax Raw float pProp->HWRangeMax = {:f},", prop.HWRangeMax);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "HWInuputOffset float pProp->HWInputOffset = {:f},", prop.HWInputOffset);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "AmplRangeMax float OffLimits.AmplRangeMax = {:f},", limits.AmplRangeMax);

  pugi::xml_node list;
  if (source == eHWRBASECAL) {
    list = getCalMethodNode(nChannelNo, baseE2Prom->document_element()).child("Range");
  } else if (source == eHWRRANGEDEF) {
    const pugi::xml_document* properties = board->getPropertiesXML();
    list = properties ? firstSelected(properties->document_element(), "Variable/RangeDef") : pugi::xml_node();
  } else {
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
  if (!list) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);

  for (pugi::xml_node child = list.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const float value = elementValue(child);
    if (std::find(excluded.begin(), excluded.end(), value) != excluded.end()) continue;
    std::int32_t id = -1;
    if (!text::rangeId(child.name(), id)) continue;
    if (best.index == -1 || value > best.value) best = {id, value};
    if (value >= need) {
      valNode = {id, value};
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, " Node int valNode.ID = {},", valNode.index);
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, " Val float valNode.fVal = {:f},", valNode.value);
      return 0;
    }
  }
  // Nothing covers the need: the largest range.
  valNode = best;
  return best.index != -1 ? 0 : korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
}

pugi::xml_node CalAccessBase::getCalMethodNode(int, pugi::xml_node node) {
  return firstSelected(node, "CalMethod/AI_ADC");
}

pugi::xml_node CalAccessBase::getChannelCalNode(int channel, pugi::xml_node node) {
  return firstSelected(node, ("AI" + std::to_string(channel) + "/ADC").c_str());
}

pugi::xml_node CalAccessBase::getRangeCalNode(int, pugi::xml_node node) {
  return node ? firstSelected(node, "Range") : pugi::xml_node();
}

int CalAccessBase::getScalingChannel(int, int channel, std::int32_t& out) {
  out = channel;
  return 0;
}

bool CalAccessBase::usesShunt(int, int) { return true; }

pugi::xml_node CalAccessBase::getCalMethodNodeByTag(int channel, pugi::xml_node node) {
  if (!node) return {};
  const pugi::xpath_node tag = node.select_node(("BaseCal/AI" + std::to_string(channel) + "/ADC/@Tag").c_str());
  // The tag is data of the document: it goes into the query as a variable,
  // never as query text.
  pugi::xpath_variable_set variables;
  variables.set("tag", tag.attribute().value());
  return node.select_node("CalMethod/AI_ADC[@Tag=$tag]", &variables).node();
}

std::shared_ptr<IfCalAccess> createCalAccess(int board) {
  const pugi::xml_node base = getBoardMgr().getBoard(board)->getBaseBoardNode();
  const pugi::xml_node type = base ? base.child("CalAccessType") : pugi::xml_node();
  if (type) {
    const std::string name = type.text().get();
    // The family variants register their names with the calibration-access
    // slot. Through the slot a variant whose family has not registered it
    // yet is a pending name and gets no access; asked directly, it is
    // served by the base access, as an unknown name is.
    for (const char* variant : kVariantNames)
      if (equalsIgnoreCase(name, variant) && backendFactories().calAccess.knows(variant))
        return backendFactories().calAccess.create(board, true, variant);
  }
  return std::make_shared<CalAccessBase>();
}

// "CalAccessBase" is registered so that the library is seen to hold it; the
// default serves the other names, as it always has.
void registerCalAccessBackend() {
  backendFactories().calAccess.registerType("CalAccessBase", &createCalAccess);
  backendFactories().calAccess.setDefault(&createCalAccess);
}

}  // namespace cal
