// The excitation DAC code of one quantity from the calibration tables of
// the base EEPROM document: the table whose unit and range serve the
// request, the two points around it, and the line through their codes.
#include <boost/algorithm/hex.hpp>
#include <charconv>
#include <cmath>
#include <iterator>
#include <stdexcept>

#include "AiCalSupport.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardFacetAccess.h"
#include "ExcitationCalculator.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "XMLSupport.h"
#include "signatures/CanFilterCalSignatures.h"
#include "xpugi/text.h"

namespace paramupdateai {
namespace {

// Computes the DAC code for an excitation value with a straight line through two calibration
// points. calculateDac asks getExcitationCalData for the points; that selects a value table under
// CalMethod, lets getCalValWindow pick two neighbours, then uses the table's Tag and the points'
// ids to find their codes under BaseCal for the channel. Values are compared in the calculator's
// own unit. Failed lookups come back as error codes, whereas unreadable table numbers throw. The
// free functions at the end read an amplifier type and a byte string from XML and place a byte in
// a word.
constexpr std::uint32_t kNoTag = 0xFFFFFFFFu;

// A number of the calibration tables; a text that is none throws, as the
// tables are the board's own data and a broken one must not pass unseen.
double tableNumber(const std::string& text) {
  double value = 0.0;
  if (!detail::readWholeNumber(text, value)) {
    throw std::invalid_argument("bad lexical cast: source type value could not be interpreted as target");
  }
  return value;
}

// The n of an element named "ID<n>" (decimal), or -1.
std::int32_t pointId(const pugi::xml_node& node) {
  if (node.type() != pugi::node_element) return -1;
  const std::string_view name = node.name();
  if (name.size() < 3 || name.substr(0, 2) != "ID") return -1;
  // The whole rest of the name must be a number: ID12 gives 12, while ID12x and ID-3 give -1, so
  // callers skip other children by testing for a negative id.
  std::int32_t id = -1;
  const auto [end, error] = std::from_chars(name.data() + 2, name.data() + name.size(), id);
  if (error != std::errc() || end != name.data() + name.size() || id < 0) return -1;
  return id;
}

CalPoint readPoint(const pugi::xml_node& node, std::int32_t id) {
  return {id, static_cast<float>(tableNumber(xpugi::getText(node)))};
}

std::uint32_t tagOf(const pugi::xml_attribute& attribute) {
  const std::string text = xpugi::trim(attribute.value());
  // Unlike tableNumber this does not throw: text that is empty, signed or followed by other
  // characters gives tag 0.
  std::uint32_t tag = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), tag);
  return error == std::errc() && end == text.data() + text.size() ? tag : 0;
}

}  // namespace

ExcitationCalculator::ExcitationCalculator(std::uint32_t unit, std::string calMethodNode, std::string calName)
    : unit_(unit), calMethodNode_(std::move(calMethodNode)), calName_(std::move(calName)) {}

// Puts two neighbouring points into window, the upper one first, which relies on the points being
// stored from highest to lowest. With points 10, 5, 2 and 1, a request of 4 gives 5 and 2, a
// request of 12 gives 10 and 5, and a request of 0.5 gives 2 and 1; in the last two cases the
// caller extrapolates. A table with fewer than two points is an error.
int ExcitationCalculator::getCalValWindow(const pugi::xml_node& basenode, float val, std::vector<CalPoint>& window) {
  korva_trace::CalValueWindowTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                         "paramupdateai::ExcitationCalculator::getCalValWindow", basenode, val);
  window.clear();
  CalPoint candidate{-1, std::nanf("")};
  pugi::xml_node below;  // the first point below the request
  for (pugi::xml_node child = basenode.first_child(); child; child = child.next_sibling()) {
    const std::int32_t id = pointId(child);
    if (id < 0) continue;
    const CalPoint point = readPoint(child, id);
    // An equal value counts as upper. Each further point at or above the request replaces the
    // candidate, which leaves the closest one.
    if (point.value >= val) {
      candidate = point;
      continue;
    }
    // The id is still -1 when the very first point is already below the request; then only that
    // point is stored, and the size of 1 selects the branch for the top segment.
    if (candidate.id >= 0) window.push_back(candidate);
    window.push_back(point);
    below = child;
    break;
  }
  if (window.size() == 1) {
    // Above the top point: the top segment, the first point and the next.
    for (pugi::xml_node child = below.next_sibling(); child && window.size() < 2; child = child.next_sibling()) {
      const std::int32_t id = pointId(child);
      if (id >= 0) window.push_back(readPoint(child, id));
    }
  } else if (window.empty()) {
    // At or below the last point: the last two points.
    for (pugi::xml_node child = basenode.last_child(); child && window.size() < 2; child = child.previous_sibling()) {
      const std::int32_t id = pointId(child);
      // The walk runs backwards, so each point goes to the front; appending would swap upper and
      // lower.
      if (id >= 0) window.insert(window.begin(), readPoint(child, id));
    }
  }
  return korva_trace::logResult(trace, window.size() == 2 ? ERR_NONE : ERR_INTERNAL_ERROR);
}

// The outputs are filled in stages: the excitation values and TagTarget may already be set when a
// later lookup fails, so use them only after ERR_NONE.
int ExcitationCalculator::getExcitationCalData(int boardno, int channelno, const VALUEUNIT& excvu, ExcVals& upperExc,
                                               ExcVals& lowerExc, int& TagTarget) const {
  korva_trace::ExcitationCalculatorCalDataTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                                      "paramupdateai::ExcitationCalculator::getExcitationCalData",
                                                      channelno, excvu, upperExc, lowerExc, &TagTarget);
  const auto facets = getBoardMgr().part<BoardFacetAccess>(boardno);
  if (!isSameUnitKind(excvu, unit_)) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const float x = convertValueUnit(excvu, unit_).Val;
  // The shared pointer must stay in scope, because pugixml nodes are plain handles into the
  // document and do not keep it alive.
  const std::shared_ptr<pugi::xml_document> document = facets->getBaseE2PromXML();
  if (!document) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const pugi::xml_node root = document->document_element();
  const std::string unitText = unitName(unit_);
  pugi::xml_node table;
  for (const pugi::xpath_node& selected : root.select_nodes(("CalMethod/" + calMethodNode_).c_str())) {
    const pugi::xml_node candidate = selected.node();
    const pugi::xml_attribute unitAttribute = candidate.attribute("Unit");
    if (!unitAttribute || xpugi::trim(unitAttribute.value()) != unitText) continue;
    const pugi::xml_attribute min = candidate.attribute("Min");
    const pugi::xml_attribute max = candidate.attribute("Max");
    // The range excludes Min and includes Max: with tables for 0 to 5 and 5 to 10, a request of 5
    // matches only the first. A table lacking either limit takes any value, and the first suitable
    // table wins.
    if (min && max) {
      const double low = tableNumber(xpugi::trim(min.value()));
      const double high = tableNumber(xpugi::trim(max.value()));
      if (!(low < x && x <= high)) continue;
    }
    if (!candidate.attribute("Tag")) continue;
    table = candidate;
    break;
  }
  if (!table) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const std::uint32_t tag = tagOf(table.attribute("Tag"));
  std::vector<CalPoint> window;
  if (getCalValWindow(table, x, window) != ERR_NONE) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  upperExc.excitation = {window[0].value, unit_};
  lowerExc.excitation = {window[1].value, unit_};
  if (tag == kNoTag) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  TagTarget = static_cast<int>(tag);
  // For channel 3, calName_ "ExcVoltage" and tag 7 this is BaseCal/AI3/ExcVoltage[@Tag ='7']: the
  // value tables are shared by the channels, the codes belong to one channel.
  const std::string codesPath =
      "BaseCal/AI" + std::to_string(channelno) + "/" + calName_ + "[@Tag ='" + std::to_string(tag) + "']";
  const pugi::xpath_node codes = FindNode(root, codesPath);
  if (!codes) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  // The id joins the two tables: the value found at ID4 takes its code from ID4 here, so the order
  // of the codes does not matter.
  const pugi::xml_node upperCode = selectXPathNode(codes.node(), "ID" + std::to_string(window[0].id));
  const pugi::xml_node lowerCode = selectXPathNode(codes.node(), "ID" + std::to_string(window[1].id));
  if (!upperCode || !lowerCode) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const double upper = std::trunc(tableNumber(xpugi::getText(upperCode)));
  const double lower = std::trunc(tableNumber(xpugi::getText(lowerCode)));
  // A code the DAC cannot take is a broken table, not a code.
  if (!(upper >= 0.0 && upper <= 4294967295.0 && lower >= 0.0 && lower <= 4294967295.0)) {
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
  // These casts rely on the range test above, since converting a double outside the target's range
  // is undefined; the negated form of that test also rejects NaN.
  upperExc.dac = static_cast<std::uint32_t>(upper);
  lowerExc.dac = static_cast<std::uint32_t>(lower);
  return ERR_NONE;
}

// Writes dac only on success and stores the request there in the caller's unit, not in unit_.
// TagTarget can change even when the call fails.
int ExcitationCalculator::calculateDac(int boardno, int channelno, const VALUEUNIT& excvu, ExcVals& dac,
                                       int& TagTarget) const {
  korva_trace::CalculateDacTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                       "paramupdateai::ExcitationCalculator::calculateDac", boardno, channelno, excvu,
                                       &dac);
  ExcVals upper;
  ExcVals lower;
  const int r = getExcitationCalData(boardno, channelno, excvu, upper, lower, TagTarget);
  if (r > 0) return korva_trace::logResult(trace, r);
  const double x = convertValueUnit(excvu, unit_).Val;
  // The unsigned difference wraps and the cast restores its sign, so codes may rise or fall with
  // the value. Code 3000 at 10 and code 1000 at 5 give a code span of -2000, a value span of -5
  // and a slope of 400; a request of 7 then gives 1000 - 2000 + 2800 = 1800.
  const auto codeSpan = static_cast<std::int32_t>(lower.dac - upper.dac);
  const float valueSpan = lower.excitation.Val - upper.excitation.Val;
  // Two points of equal value divide by zero here; the infinity or NaN that follows fails the
  // range test below and ends as an error.
  const double slope = static_cast<double>(codeSpan) / static_cast<double>(valueSpan);
  const double code =
      std::trunc(static_cast<double>(lower.dac) - static_cast<double>(lower.excitation.Val) * slope + x * slope);
  // An extrapolated code below 0 or past 32 bits is no code of the DAC.
  if (!(code >= 0.0 && code <= 4294967295.0)) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  dac.excitation = excvu;
  dac.dac = static_cast<std::uint32_t>(code);
  return korva_trace::logResult(trace, r);
}

int getAmplifierType(const pugi::xml_node& node) {
  const pugi::xml_node property = selectXPathNode(node, "Property[@Name='AmplifierType']");
  if (!property) return -1;
  const std::string text = xpugi::getText(property);
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  // One leading plus is removed above because from_chars takes none. "+2" gives 2, while "++2",
  // "2x", empty text and a number beyond 32 bits give -1, the same as a missing property.
  if (digits.empty() || digits.front() == '+') return -1;
  std::int32_t value = -1;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size() ? value : -1;
}

// A missing element gives an empty vector. Otherwise two hex digits make one byte, so "0A1F"
// becomes 0x0A, 0x1F; unhex throws on an odd digit count or any other character, so callers must
// expect an exception too.
std::vector<std::uint8_t> readPortIOROMCodeRaw(const pugi::xml_node& node, std::uint8_t channel) {
  const pugi::xml_node raw =
      selectXPathNode(node, "AI" + std::to_string(static_cast<unsigned>(channel)) + "/PortIOROMCodeRaw");
  std::vector<std::uint8_t> bytes;
  if (!raw) return bytes;
  const std::string text = xpugi::getText(raw);
  boost::algorithm::unhex(text.begin(), text.end(), std::back_inserter(bytes));
  return bytes;
}

// Index 0 is the lowest byte: 0x11223344 with index 1 and byte 0xAB becomes 0x1122AB44. An index
// above 3 returns the word unchanged, which also keeps the shift below the word's 32 bits.
std::uint32_t insertByte(std::uint32_t word, unsigned index, std::uint8_t byte) {
  if (index > 3) return word;
  const unsigned shift = 8 * index;
  return (word & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(byte) << shift);
}

}  // namespace paramupdateai
