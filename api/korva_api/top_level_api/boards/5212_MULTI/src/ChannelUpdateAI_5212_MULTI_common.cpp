// The three-wire line voltage of the 5212 MULTI channels.
#include "ChannelUpdateAI_5212_MULTI_common.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>

#include "ApiLog.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "KorvaBoardMgr.h"
#include "Units5212Multi.h"
#include "XMLSupport.h"
#include "signatures/UpdaterSignatures.h"
#include "xpugi/text.h"

namespace paramupdateai {
namespace {

using namespace multi5212_units;

// Works out the line voltage, in mV, that an AI channel's excitation current causes, from
// calibration points held in two XML documents. GetLineResValue takes the excitation from
// g_boardProps and adds a base and a self calibration share. Both shares run through valueOfTable:
// a builder turns the XML points into a map from current in mA to voltage in mV, and interpolate
// reads the map at the excitation. Missing documents, points or usable units are not reported as
// errors but count as 0 mV.
constexpr float kNotUsedFloat = 2147482624.0f;
// The same number as kNotUsedFloat (0x7FFFFC00 = 2147482624), here for the integer unit field. A
// float holds it exactly, so comparing with == is reliable.
constexpr std::uint32_t kNotUsedCode = 0x7FFFFC00u;
constexpr const char* kPointsPath = "CalMethod/ThreeWireLineRes";

// The whole (trimmed) text as a number; nothing for any other text.
std::optional<double> numberOf(const std::string& text) {
  const std::string trimmed = xpugi::trim(text);
  if (trimmed.empty()) return std::nullopt;
  char* end = nullptr;
  // strtod sets errno on a range error but does not reset it, so an old ERANGE would otherwise
  // reject a good number.
  errno = 0;
  const double value = std::strtod(trimmed.c_str(), &end);
  // Text left over after the number rejects the whole: "12.5" passes, "12.5 mA" does not.
  if (end != trimmed.c_str() + trimmed.size() || errno == ERANGE) return std::nullopt;
  return value;
}

bool namedId(const pugi::xml_node& node) {
  return node.type() == pugi::node_element && std::string_view(node.name()).starts_with("ID");
}

// Gives an empty node, which tests false, when the path finds nothing or something other than an
// element.
pugi::xml_node elementAt(const pugi::xml_node& root, const std::string& path) {
  const pugi::xml_node node = FindNode(root, path).node();
  return node.type() == pugi::node_element ? node : pugi::xml_node();
}

// The table's line voltage at the excitation (mV).
VALUEUNIT interpolate(const lineResTable& table, const VALUEUNIT& excitation) {
  VALUEUNIT result{0.0f, kMilliVolt};
  // A line needs two points, so a table with a single point gives 0 mV even at exactly that
  // current.
  if (table.size() < 2 || !isCurrent(excitation)) return result;
  const double x = convertValueUnit(excitation, kMilliAmpere).Val;
  if (const auto exact = table.find(x); exact != table.end()) {
    result.Val = static_cast<float>(exact->second);
    return result;
  }
  // The neighbours of x, or the two outermost points on x's side.
  auto upper = table.upper_bound(x);
  // Below the first key, upper_bound gives begin(), which has no predecessor; above the last it
  // gives end(), which has no value. With keys 1, 2 and 4, x = 0.5 therefore uses 1 and 2, and x =
  // 5 uses 2 and 4. The size check above guarantees that both points exist.
  if (upper == table.begin()) ++upper;
  if (upper == table.end()) --upper;
  const auto lower = std::prev(upper);
  // Keys of a map differ, so the divisor is not zero. With 1 mA -> 10 mV and 2 mA -> 22 mV the
  // slope is 12: x = 1.5 gives 10 - 12 + 18 = 16 mV, and x = 3 extrapolates to 34 mV.
  const double slope = (upper->second - lower->second) / (upper->first - lower->first);
  result.Val = static_cast<float>(lower->second - slope * lower->first + slope * x);
  return result;
}

// The value in mV when it is a voltage, else nothing.
float millivoltsOf(const VALUEUNIT& value) { return isVoltage(value) ? convertValueUnit(value, kMilliVolt).Val : 0.0f; }

}  // namespace

std::string makeLineResBaseCalPath(int channel) { return "BaseCal/AI" + std::to_string(channel) + "/ThreeWireLineRes"; }

std::string makeLineResSelfCalPath(int channel) { return "SelfCal/AI" + std::to_string(channel) + "/ThreeWireLineRes"; }

// Joins the two lists by element name: ID1 with text 10 in `points` and ID1 with text 2.5 in
// `values` become the pair 10 -> 2.5. A point without a partner, or with text that is not a
// number, is skipped. `pairs` is added to, not cleared.
int readLineResPairs(const pugi::xml_node& points, const pugi::xml_node& values, std::map<double, double>& pairs) {
  for (const pugi::xml_node point : points.children()) {
    if (!namedId(point)) continue;
    const pugi::xml_node value = selectXPathNode(values, point.name());
    if (!value) continue;
    const std::optional<double> key = numberOf(xpugi::getText(point));
    const std::optional<double> number = numberOf(xpugi::getText(value));
    // emplace keeps the first entry when two points have the same key.
    if (key && number) pairs.emplace(*key, *number);
  }
  return 0;
}

// The currents come from one list common to the channels, the resistances from the channel's own
// element. If either is missing the table stays empty and the result is still 0, so callers must
// look at the table.
int ChannelUpdateAI_5212_MULTI_common::GetLineResBaseCalTable(int channel, const pugi::xml_node& root,
                                                              lineResTable& table) {
  table.clear();
  const pugi::xml_node points = elementAt(root, kPointsPath);
  const pugi::xml_node values = elementAt(root, makeLineResBaseCalPath(channel));
  if (!points || !values) return 0;
  std::map<double, double> pairs;
  readLineResPairs(points, values, pairs);
  // Current (mA) times resistance (Ohm): the line voltage in mV.
  for (const auto& [current, resistance] : pairs) table.emplace(current, current * resistance);
  return 0;
}

// Unlike the base calibration, each point here carries its own current and unit as attributes and
// the resistance as its text, so no second list is needed. Incomplete points are skipped one by
// one.
int ChannelUpdateAI_5212_MULTI_common::GetLineResSelfCalTable(int channel, const pugi::xml_node& root,
                                                              lineResTable& table) {
  table.clear();
  const pugi::xml_node points = elementAt(root, makeLineResSelfCalPath(channel));
  if (!points) return 0;
  for (const pugi::xml_node point : points.children()) {
    if (!namedId(point)) continue;
    const pugi::xml_attribute excitation = point.attribute("Excitation");
    const pugi::xml_attribute unitName = point.attribute("ExcitationUnit");
    if (!excitation || !unitName) continue;
    const std::optional<double> value = numberOf(xpugi::getValue(excitation));
    const std::uint32_t unit = unitFromName(unitName.value());
    if (!value || unit == UNIT_NONE) continue;
    const VALUEUNIT current{static_cast<float>(*value), unit};
    if (!isCurrent(current)) continue;
    const std::optional<double> resistance = numberOf(xpugi::getText(point));
    if (!resistance) continue;
    // The current must be in mA before it is multiplied, for the product to be in mV and the key
    // to match what interpolate looks up: 0.01 A becomes 10, and with 2.5 Ohm gives 25 mV.
    const double key = convertValueUnit(current, kMilliAmpere).Val;
    table.emplace(key, key * *resistance);
  }
  return 0;
}

VALUEUNIT ChannelUpdateAI_5212_MULTI_common::GetLineResBaseCalValue(int channel_no, const VALUEUNIT& excitation,
                                                                    const pugi::xml_node& root) {
  korva_trace::ChannelNoLowerTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                         "paramupdateai::ChannelUpdateAI_5212_MULTI_common::GetLineResBaseCalValue",
                                         channel_no);
  return valueOfTable(&ChannelUpdateAI_5212_MULTI_common::GetLineResBaseCalTable, channel_no, excitation, root);
}

VALUEUNIT ChannelUpdateAI_5212_MULTI_common::GetLineResSelfCalValue(int channel_no, const VALUEUNIT& excitation,
                                                                    const pugi::xml_node& root) {
  korva_trace::ChannelNoLowerTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                         "paramupdateai::ChannelUpdateAI_5212_MULTI_common::GetLineResSelfCalValue",
                                         channel_no);
  return valueOfTable(&ChannelUpdateAI_5212_MULTI_common::GetLineResSelfCalTable, channel_no, excitation, root);
}

// The builder's return value is not used; missing data shows as an empty table, which interpolate
// turns into 0 mV.
VALUEUNIT ChannelUpdateAI_5212_MULTI_common::valueOfTable(TableBuilder build, int channel, const VALUEUNIT& excitation,
                                                          const pugi::xml_node& root) {
  lineResTable table;
  (this->*build)(channel, root, table);
  return interpolate(table, excitation);
}

float ChannelUpdateAI_5212_MULTI_common::GetLineResValue(int channel) {
  KorvaBoardMgr& manager = getBoardMgr();
  // The board number is checked first because the channel check already indexes g_boardProps with
  // it. The channel limit is the array's length, not the number of channels the board declares.
  if (m_boardno < 0 || m_boardno >= kBoardPropCount || channel < 0 ||
      channel >= static_cast<int>(std::size(g_boardProps[m_boardno].AiChnProp)))
    return 0.0f;
  const BOARD_AI_CHANNEL_PROP& record = g_boardProps[m_boardno].AiChnProp[channel];
  const VALUEUNIT excitation{record.Excitation, record.ExcitationUnit};
  // Either marker value or the flag alone is enough to mean that no excitation is set.
  if (record.ExcitationNotUsed || excitation.Val == kNotUsedFloat || excitation.Unit == kNotUsedCode ||
      !isCurrent(excitation))
    return 0.0f;
  const auto facets = manager.part<BoardFacetAccess>(m_boardno);
  float sum = 0.0f;
  // The shared_ptr lives as long as the if statement and keeps the document alive while its nodes,
  // which own nothing, are read.
  if (const std::shared_ptr<pugi::xml_document> base = facets->getBaseE2PromXML(); base && base->document_element())
    sum += millivoltsOf(GetLineResBaseCalValue(channel, excitation, base->document_element()));
  if (const std::shared_ptr<pugi::xml_document> self = facets->getSelfCalE2PromXML(); self && self->document_element())
    sum += millivoltsOf(GetLineResSelfCalValue(channel, excitation, self->document_element()));
  // Self calibration adds to the base value and does not replace it: 25 mV and 0.5 mV give 25.5
  // mV. If one document is absent, the other still counts.
  return sum;
}

}  // namespace paramupdateai
