// The self-calibration data of a board's self-calibration EEPROM document,
// its reset to the model's default, the hardware range of a requested
// range and the high-pass filter bounds of the calibration mode.
#include "SelfCal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <pugixml.hpp>
#include <stdexcept>
#include <string_view>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BaseEEProm.h"
#include "CalAccess.h"
#include "CalNumbers.h"
#include "DefaultE2PromLoader.h"
#include "E2PromXML.h"
#include "KorvaBackends.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "TraceResultLog.h"
#include "ValueText.h"
#include "XMLSupport.h"
#include "signatures/SelfCalSignatures.h"
#include "xpugi/copy.h"
#include "xpugi/text.h"

namespace {

// Upper bound for the channel number in the high-pass lookup, where valid numbers run from 0 to
// 31.
constexpr int kAiChannelRecords = 32;
constexpr std::uint32_t kAiChannelType = 0;

// Checks the number against the record count only. A number that passes need not have a board
// behind it, which is why ResetSelfCal still catches what getBoard throws.
bool boardInRecords(int board) { return board >= 0 && board < kBoardPropCount; }

// "AI<channel>/ADC/Range/ID<range>" below the "SelfCal" element.
std::string rangeElementPath(int channel, std::int32_t range) {
  // Channel 3 and range 2 give "AI3/ADC/Range/ID2". The range is the number in the element's name,
  // not its position in a list.
  return "AI" + std::to_string(channel) + "/ADC/Range/ID" + std::to_string(range);
}

// The hardware range element of the channel at fRange below the board's
// "SelfCal" element; `missing` tells what is not there.
enum class RangeLookup { Found, NoRange, NoSelfCal, NoElement };
// Chooses the range from the base document first, then looks for the element of the same ID below
// "SelfCal". The two documents therefore have to number their ranges alike. The element is set
// only once both the range and "SelfCal" are there.
RangeLookup findRangeElement(int board, int channel, float fRange, pugi::xml_node& element) {
  _sValNode range;
  // This call also refuses a board number outside the records, so it has to stay ahead of the
  // getBoard call below.
  if (getHWRangeNode(board, channel, fRange, &range) != 0) return RangeLookup::NoRange;
  const pugi::xml_node selfCal = getBoardMgr().getBoard(board)->getSelfCalNode();
  if (!selfCal) return RangeLookup::NoSelfCal;
  element = selectXPathNode(selfCal, rangeElementPath(channel, range.index));
  return element ? RangeLookup::Found : RangeLookup::NoElement;
}

// The number of a child's text as a "%f" scan reads it; false when the
// text has none.
bool childNumber(const pugi::xml_node& element, const char* child, float& out) {
  const std::string text = xpugi::getText(element.child(child));
  return cal::text::scanLeading(text.c_str(), out);
}

}  // namespace

// Takes the first range in document order whose value is not below the request. With ranges 1, 5
// and 10 a request of 3 gives 5, and one of 12 gives an error with the index left at -1. The
// result is the tightest fit only while the document lists its ranges in ascending order.
int getHWRangeNode(int nBoardNo, int nChannelNo, float fHWRange, _sValNode* pValNode) {
  korva_trace::HwRangeOfValueTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "getHWRangeNode", nBoardNo, nChannelNo,
                                         fHWRange, pValNode);
  if (!boardInRecords(nBoardNo)) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const std::shared_ptr<KorvaBoard> board = getBoardMgr().getBoard(nBoardNo);
  const std::shared_ptr<pugi::xml_document> base = board->getBaseE2PromXML();
  if (!base) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  if (!pValNode) return korva_trace::logResult(trace, ERR_PARAM_INVALID);

  // The -1 marks "nothing found" and is tested at the end, so it has to be set before the search.
  pValNode->index = -1;
  pugi::xml_node ranges;
  const std::shared_ptr<KorvaBoardBackends> backends = board->getBackends();
  // Without backends or calibration access the node stays null. A null node has no children, so
  // the loop is skipped and the call ends in the internal error.
  if (const std::shared_ptr<cal::IfCalAccess> access = backends ? backends->getCalAccess() : nullptr)
    ranges = access->getCalMethodNode(nChannelNo, base->document_element()).child("Range");
  for (const pugi::xml_node& item : ranges.children()) {
    // The children can include comments and plain text, which carry no range.
    if (item.type() != pugi::node_element) continue;
    // Narrowed to float so that both sides of the comparison are rounded alike. The float nearest
    // 0.1 is slightly above the double nearest 0.1, so a request of 0.1f compared with the double
    // would miss its own range.
    const float value = static_cast<float>(cal::text::leadingDouble(item.text().get()));
    std::int32_t id = -1;
    // An element whose name gives no ID is logged and passed over, and the search goes on with the
    // next one.
    if (!cal::text::rangeId(item.name(), id)) {
      KORVA_TRACE_LOG(trace, LogOnError, "ID not parsable const char* (pItem.name()) = '{}' (0x{:X}),", item.name(),
                      reinterpret_cast<std::uintptr_t>(item.name()));
      continue;
    }
    // An equal value matches too: a request of 5 takes the range 5. A NaN request is greater than
    // nothing and so takes the first range with a readable ID.
    if (!(fHWRange > value)) {
      *pValNode = {id, value};
      break;
    }
  }
  return pValNode->index != -1 ? 0 : korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
}

// Reads the gain and offsets of the range that fits fRange. Any output pointer may be null and is
// then left out. A board without "SelfCal" counts as success with gain 1 and offsets 0, while a
// range missing below an existing "SelfCal" is an error.
int GetSelfCalData(int nBoardNo, int nChannelNo, float fRange, float* pfGain, float* pfOffset, float* pfOffsetAC) {
  korva_trace::SelfCalDataTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetSelfCalData", nBoardNo, nChannelNo,
                                      fRange, pfGain, pfOffset, pfOffsetAC);
  // The outputs are defined whatever the answer: a caller never reads what
  // it left there.
  if (pfGain) *pfGain = 1.0f;
  if (pfOffset) *pfOffset = 0.0f;
  if (pfOffsetAC) *pfOffsetAC = 0.0f;
  if (!boardInRecords(nBoardNo)) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  pugi::xml_node element;
  switch (findRangeElement(nBoardNo, nChannelNo, fRange, element)) {
    case RangeLookup::NoRange:
    case RangeLookup::NoElement:
      return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
    // No self-calibration means no correction, so the defaults set above are the answer.
    case RangeLookup::NoSelfCal:
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Retrieved calibration data");
      return ERR_NONE;
    case RangeLookup::Found:
      break;
  }
  // A missing "Gain" keeps 1.0, but a "Gain" that is no number is an error. The return comes
  // before the offsets are read, so they stay 0 in that case even if the element holds some.
  if (pfGain && element.child("Gain") && !childNumber(element, "Gain", *pfGain)) {
    *pfGain = 1.0f;
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
  // An offset text that is no number leaves the default.
  if (pfOffset) childNumber(element, "Offset", *pfOffset);
  if (pfOffsetAC) childNumber(element, "OffsetAC", *pfOffsetAC);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Retrieved calibration data");
  return ERR_NONE;
}

// Writes into the board's document tree; null pointers leave their child as it is. The board
// number needs no check of its own, since the range lookup refuses a bad one.
int SetSelfCalData(int nBoardNo, int nChannelNo, float fRange, const float* pfGain, const float* pfOffset,
                   const float* pfOffsetAC) {
  korva_trace::SelfCalDataTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetSelfCalData", nBoardNo, nChannelNo,
                                      fRange, pfGain, pfOffset, pfOffsetAC);
  pugi::xml_node element;
  // Without a "SelfCal" element the values would be lost: that is no
  // success.
  if (findRangeElement(nBoardNo, nChannelNo, fRange, element) != RangeLookup::Found)
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const std::array<std::pair<const char*, const float*>, 3> values = {
      {{"Gain", pfGain}, {"Offset", pfOffset}, {"OffsetAC", pfOffsetAC}}};
  for (const auto& [name, value] : values) {
    if (!value) continue;
    pugi::xml_node child = element.child(name);
    // Children are not created here. A missing one ends the call, and values written before it, in
    // the order gain, offset, AC offset, stay changed.
    if (!child) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
    // The text form reads back to the same float, so storing a value and reading it again loses
    // nothing.
    xpugi::setText(child, selfCalFloatText(*value));
  }
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Stored Offset");
  return ERR_NONE;
}

// Fills the four texts below "BoardInfo/SelfCal". Unlike SetSelfCalData, a missing child does not
// end the call: the remaining texts are still written and the error is returned at the end.
int SetSelfCalAdminData(int nBoardNo, const std::string& sBaseTemp, const std::string& sConTemp,
                        const std::string& sDate, const std::string& sTime) {
  korva_trace::SelfCalAdminTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetSelfCalAdminData", nBoardNo,
                                       sBaseTemp, sConTemp, sDate, sTime);
  if (!boardInRecords(nBoardNo)) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  const std::shared_ptr<pugi::xml_document> document = getBoardMgr().getBoard(nBoardNo)->getSelfCalE2PromXML();
  if (!document) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const pugi::xml_node admin = selectXPathNode(document->document_element(), "BoardInfo/SelfCal");
  if (!admin) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const std::array<std::pair<const char*, const std::string*>, 4> texts = {
      {{"Date", &sDate}, {"Time", &sTime}, {"BaseBoardTemp", &sBaseTemp}, {"ConPanelTemp", &sConTemp}}};
  int result = ERR_NONE;
  for (const auto& [name, text] : texts) {
    pugi::xml_node child = admin.child(name);
    if (!child) {
      result = korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
      continue;
    }
    xpugi::setText(child, *text);
  }
  return result;
}

// Builds the complete replacement before handing it to the board, so each failure on the way
// leaves the current document in place. The feature set of the current document is carried over
// into the new one.
int ResetSelfCal(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ResetSelfCal", nBoardNo);
  if (!boardInRecords(nBoardNo)) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  std::shared_ptr<KorvaBoard> board;
  try {
    // An in-range number can still make getBoard throw; the exception is turned into an error code
    // here.
    board = getBoardMgr().getBoard(nBoardNo);
  } catch (const std::runtime_error&) {
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
  const std::shared_ptr<pugi::xml_document> current = board->getSelfCalE2PromXML();
  if (!current) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  // This is a handle into the current document's tree, not a copy. The shared pointer above keeps
  // that tree alive until the feature set has been copied.
  const pugi::xml_node featureSet = selectXPathNode(current->document_element(), "BoardInfo/SelfCal/FeatureSet");

  // The default with its imports resolved (from its own "Variable" element
  // and the listing's "GlobalUsedListing"), then its self-calibration part
  // as the split of a base document makes it: every top-level "SelfCal"
  // element, so a variant chosen by the feature set is not lost, and
  // "BoardInfo/SelfCal".
  const DefaultE2PromLoader loader;
  pugi::xml_document fallback;
  if (!loader.FindDefaultBaseEEPromXML(*board, false, fallback) || !fallback.document_element())
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  if (!fallback.document_element().child("SelfCal")) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  if (!loader.resolveImports(fallback)) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  pugi::xml_document master;
  auto fresh = std::make_shared<pugi::xml_document>();
  // The split fills both documents, but only the self-calibration part is used; the master part is
  // dropped on return.
  if (!SplitBaseEEPromXML(fallback, master, *fresh)) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);

  if (featureSet) {
    const pugi::xml_node root = fresh->document_element();
    // The kept feature set takes the place of the default's own. If the default has none it is
    // appended to "BoardInfo/SelfCal", and if that element is missing too it is not carried over.
    if (const pugi::xml_node listed = selectXPathNode(root, "BoardInfo/SelfCal/FeatureSet")) {
      xpugi::replaceChild(listed.parent(), featureSet, listed);
    } else if (pugi::xml_node admin = selectXPathNode(root, "BoardInfo/SelfCal")) {
      xpugi::appendCopy(admin, featureSet, true);
    }
  }
  // Ownership of the new document passes to the board, together with the mark that it came from
  // the default.
  board->setSelfCalE2PromXML(std::move(fresh), E2PromSourceDefault);
  return ERR_NONE;
}

// The two outputs are written only on success; each error or warning leaves them as they were.
int GetHighestLowestHPF_Val(int nBoardNo, int nChannelNo, float* pfHPF_Val_min, float* pfHPF_Val_max) {
  korva_trace::HighpassBoundsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetHighestLowestHPF_Val", nBoardNo,
                                         nChannelNo, pfHPF_Val_min, pfHPF_Val_max);
  if (!boardInRecords(nBoardNo)) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  if (nChannelNo < 0 || nChannelNo >= kAiChannelRecords) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  if (!pfHPF_Val_min || !pfHPF_Val_max) return korva_trace::logResult(trace, ERR_PARAM_INVALID);
  const std::shared_ptr<Prop::Board> model = getBoardMgr().getBoard(nBoardNo)->getPropBoard();
  // A board without a model ends in the same warning as a mode without the property.
  const Prop::Property* property =
      model ? model->findModeProperty(nChannelNo, kAiChannelType, "Calibration", "hpfilter_val") : nullptr;
  if (!property) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode not found");
    return korva_trace::logResult(trace, WARNING_AI_HPFILTER_VAL_NOT_USED);
  }
  // The bounds over the float values; an entry that is no float counts
  // with the float before it (0 before the first), markers count not.
  float lowest = std::numeric_limits<float>::max();
  // The start values lie at the opposite ends of the float range, so the first counted value
  // replaces both. A single value is then both minimum and maximum.
  float highest = -std::numeric_limits<float>::max();
  float last = 0.0f;
  bool any = false;
  for (const Prop::IDElement& entry : property->values) {
    // The last float is updated before the marker test, so a non-float entry after a marker is
    // skipped with it. The entries 1, marker, text, 10 give the bounds 1 and 10.
    if (entry.value.tag() == Prop::ValueVariant::Float) last = entry.value.asFloat();
    if (isPropertyMarkerValue(last)) continue;
    lowest = std::min(lowest, last);
    highest = std::max(highest, last);
    any = true;
  }
  if (!any) return korva_trace::logResult(trace, WARNING_AI_HPFILTER_VAL_NOT_USED);
  *pfHPF_Val_min = lowest;
  *pfHPF_Val_max = highest;
  return ERR_NONE;
}

// Splits the scientific form into sign, digits and exponent and puts them together again, in plain
// notation for exponents from -4 to 5 and in scientific notation outside. 1234.5 stays "1234.5",
// and a million becomes "1e+06".
std::string selfCalFloatText(float value) {
  // The shortest digits that read back to the same float, with their
  // decimal exponent: "d[.ddd]e<sign><exponent>".
  char buffer[32];
  // to_chars ignores the locale, so the decimal separator is a point on every system.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (error != std::errc()) return "0";
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = text.find('e');
  if (e == std::string_view::npos) return std::string(text);  // inf, nan
  std::string_view mantissa = text.substr(0, e);
  std::string sign;
  if (!mantissa.empty() && mantissa.front() == '-') {
    sign = "-";
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (const char c : mantissa)
    if (c != '.') digits += c;
  // The view has no terminating zero, hence the string copy for atoi, which accepts the plus sign
  // and leading zeros: "+05" gives 5.
  const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());

  // 999999 has exponent 5 and is written out; 0.000015 has exponent -5 and becomes "1.5e-05".
  if (exponent < -4 || exponent > 5) {
    std::string out = sign + digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    const int magnitude = exponent < 0 ? -exponent : exponent;
    out += exponent < 0 ? "e-" : "e+";
    // Pads the exponent to at least two digits, as printf does.
    if (magnitude < 10) out += '0';
    return out + std::to_string(magnitude);
  }
  // 0.00012 has the digits "12" and exponent -4, so three zeros go between the point and the
  // digits.
  if (exponent < 0) return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
  // With no digits left for a fraction, zeros fill up the whole part: 2500 has the digits "25" and
  // four whole places, so two zeros follow.
  if (digits.size() <= whole) return sign + digits + std::string(whole - digits.size(), '0');
  return sign + digits.substr(0, whole) + "." + digits.substr(whole);
}
