// The channel's linearization table in the board property document: its
// path by the "LinearisationTable" code, its read into a lintable_t, and
// the RTD lookups between temperature and resistance.
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "KorvaBoardMgr.h"
#include "Linearization.h"
#include "LinearizationSupport.h"
#include "TraceResultLog.h"
#include "ValueText.h"
#include "XMLSupport.h"
#include "signatures/LinearizationSignatures.h"

namespace KorvaLinearization {
namespace detail {

namespace {

// The table of each "LinearisationTable" code; "none" (1) names the PTX
// table for the range conversions only.
constexpr const char* kTablePaths[] = {
    nullptr,
    "Variable/LinearizationTables/PTX",
    "Variable/LinearizationTables/PTX",
    "Variable/LinearizationTables/PT_TEST",
    "Variable/LinearizationTables/TC_K",
    "Variable/LinearizationTables/TC_J",
    "Variable/LinearizationTables/TC_T",
    "Variable/LinearizationTables/TC_E",
    "Variable/LinearizationTables/TC_N",
    "Variable/LinearizationTables/TC_R",
    "Variable/LinearizationTables/TC_S",
    "Variable/LinearizationTables/TC_B",
    "Variable/LinearizationTables/TC_L",
    "Variable/LinearizationTables/TC_C",
    "Variable/LinearizationTables/TC_U",
};

}  // namespace

bool convertBetween(double value, std::uint32_t from, std::uint32_t to, double& out) {
  if (from == UNIT_NONE || to == UNIT_NONE || from == to) {
    out = value;
    return true;
  }
  if (unitKindOf(from) != unitKindOf(to)) return false;
  out = value * std::pow(10.0, unitExponent(from) - unitExponent(to));
  return true;
}

bool wholeDouble(const char* text, double& out) {
  if (text == nullptr) return false;
  const char* begin = (*text == '+' && text[1] != '-') ? text + 1 : text;
  const char* last = text + std::strlen(text);
  double value = 0.0;
  const auto [end, error] = std::from_chars(begin, last, value);
  if (error != std::errc() || end != last || end == begin) return false;
  out = value;
  return true;
}

pugi::xml_node propertiesElement(int board) {
  const pugi::xml_document* document = getBoardMgr().part<BoardDocuments>(board)->getPropertiesXML();
  return document ? document->document_element() : pugi::xml_node();
}

bool numberAttribute(const pugi::xml_node& node, const char* name, double& out) {
  const pugi::xml_attribute attribute = node.attribute(name);
  return attribute && wholeDouble(attribute.value(), out);
}

int tableElement(const pugi::xml_node& root, const BOARD_AI_CHANNEL_PROP& channel, pugi::xml_node& table) {
  std::string path;
  if (const int result = TableBaseLinearization::GetTablePath(channel, path); result != ERR_NONE) return result;
  table = selectXPathNode(root, path);
  return table ? ERR_NONE : ERR_TARGET_UNKNOWN;
}

std::uint32_t physicalUnitOf(const pugi::xml_node& table) {
  const pugi::xml_attribute unit = table.attribute("PhyValUnit");
  return unit ? unitFromName(unit.value()) : UNIT_NONE;
}

float inputOffsetOf(const BOARD_AI_CHANNEL_PROP& channel) {
  return channel.InputOffset == 2147482624.0f ? 0.0f : channel.InputOffset;
}

}  // namespace detail

using namespace detail;

namespace {

bool hasChildren(const pugi::xml_node& node) { return static_cast<bool>(node.first_child()); }

// The electrical value at physical value `at`, written to `out` (or, at a
// table end, the entry's own value). 1 when no entry reaches `at` (nothing
// written), 0, or 100008 for an entry without its numbers.
int electricalAt(const pugi::xml_node& table, double at, pugi::xml_node& previous, double& out) {
  for (pugi::xml_node entry = table.first_child(); entry; entry = entry.next_sibling()) {
    if (entry.type() != pugi::node_element || !entry.first_attribute()) continue;
    double phy = 0.0;
    if (!numberAttribute(entry, "PhyVal", phy)) return ERR_TARGET_UNKNOWN;
    if (phy < at) {
      previous = entry;
      continue;
    }
    double val = 0.0;
    if (!numberAttribute(entry, "Val", val)) return ERR_TARGET_UNKNOWN;
    // At the ends of the platinum curves the entry's own value is taken.
    if (phy <= -200.0 || phy >= 850.0) {
      out = val;
      return ERR_NONE;
    }
    double prevPhy = 0.0;
    double prevVal = 0.0;
    if (!previous || !numberAttribute(previous, "PhyVal", prevPhy) || !numberAttribute(previous, "Val", prevVal))
      return ERR_TARGET_UNKNOWN;
    out = prevVal + (val - prevVal) / (phy - prevPhy) * (at - prevPhy);
    return ERR_NONE;
  }
  return 1;
}

// The physical value at electrical value `at`; `previous` carries over
// between calls as (Val, PhyVal). 1 when nothing reaches `at`.
int physicalAt(const pugi::xml_node& table, double at, double& prevVal, double& prevPhy, double& out) {
  for (pugi::xml_node entry = table.first_child(); entry; entry = entry.next_sibling()) {
    if (entry.type() != pugi::node_element || !entry.first_attribute()) continue;
    double val = 0.0;
    double phy = 0.0;
    if (!numberAttribute(entry, "Val", val) || !numberAttribute(entry, "PhyVal", phy)) return ERR_TARGET_UNKNOWN;
    if (std::fabs(val - at) < 0.0001) {
      out = phy;
      return ERR_NONE;
    }
    if (val <= at) {
      prevVal = val;
      prevPhy = phy;
      continue;
    }
    out = prevPhy + (phy - prevPhy) / (val - prevVal) * (at - prevVal);
    return ERR_NONE;
  }
  return 1;
}

}  // namespace

int TableBaseLinearization::GetTablePath(const BOARD_AI_CHANNEL_PROP& channel, std::string& path) {
  const std::uint32_t code = channel.LinearisationTable;
  if (code == 0 || code >= std::size(kTablePaths)) {
    path.clear();
    return ERR_TARGET_UNKNOWN;
  }
  path = kTablePaths[code];
  return ERR_NONE;
}

int TableBaseLinearization::FillLinTableFromXML(const BOARD_AI_CHANNEL_PROP& channel, int board, lintable_t& table) {
  korva_trace::LinTableBoardTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                        "KorvaLinearization::TableBaseLinearization::FillLinTableFromXML", board);
  table.points.clear();
  pugi::xml_node element;
  if (const int result = tableElement(propertiesElement(board), channel, element); result != ERR_NONE)
    return korva_trace::logResult(trace, result);
  for (const pugi::xml_attribute& attribute : element.attributes())
    table.attributes[attribute.name()] = attribute.value();
  const pugi::xml_attribute phyUnit = element.attribute("PhyValUnit");
  const pugi::xml_attribute valUnit = element.attribute("ValUnit");
  if (!phyUnit || !valUnit) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const std::uint32_t phyCode = unitFromName(phyUnit.value());
  const std::uint32_t valCode = unitFromName(valUnit.value());
  if (!hasChildren(element)) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  for (pugi::xml_node entry = element.first_child(); entry; entry = entry.next_sibling()) {
    if (entry.type() != pugi::node_element || std::strcmp(entry.name(), "Entry") != 0) continue;
    if (!entry.first_attribute()) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
    double phy = 0.0;
    double val = 0.0;
    if (!numberAttribute(entry, "PhyVal", phy) || !numberAttribute(entry, "Val", val))
      return korva_trace::logResult(trace, ERR_TARGET_UNKNOWN);
    table.points.push_back({{static_cast<float>(phy), phyCode}, {static_cast<float>(val), valCode}});
  }
  return ERR_NONE;
}

int TableBaseLinearization::GetRtdElectricalBounds(const pugi::xml_node& root, const BOARD_AI_CHANNEL_PROP& channel,
                                                   double& low, double& high, VALUEUNIT& res0) {
  const float offset = inputOffsetOf(channel);
  return GetRtdElectricalBoundsAt(root, channel, offset + channel.RangeMin, offset + channel.RangeMax, low, high, res0);
}

int TableBaseLinearization::GetRtdElectricalBoundsAt(const pugi::xml_node& root, const BOARD_AI_CHANNEL_PROP& channel,
                                                     double at, double atHigh, double& low, double& high,
                                                     VALUEUNIT& res0) {
  pugi::xml_node table;
  if (const int result = tableElement(root, channel, table); result != ERR_NONE) return result;
  const pugi::xml_attribute res0Text = table.attribute("Res0");
  if (!res0Text || !hasChildren(table)) return ERR_TARGET_UNKNOWN;
  double v = 0.0;
  double w = 0.0;
  const std::uint32_t unit = physicalUnitOf(table);
  if (!convertBetween(at, channel.RangeUnit, unit, v) || !convertBetween(atHigh, channel.RangeUnit, unit, w))
    return ERROR_AI_RANGE_NOT_VALID;
  res0 = parseValueUnit(res0Text.value());
  pugi::xml_node previous;
  if (const int result = electricalAt(table, v, previous, low); result > 1) return result;
  if (const int result = electricalAt(table, w, previous, high); result > 1) return result;
  return ERR_NONE;
}

int TableBaseLinearization::GetRtdPhysicalBounds(const BOARD_AI_CHANNEL_PROP& channel, int board, double low,
                                                 double high, double& phyLow, double& phyHigh) {
  pugi::xml_node table;
  if (const int result = tableElement(propertiesElement(board), channel, table); result != ERR_NONE) return result;
  const pugi::xml_attribute res0Text = table.attribute("Res0");
  if (!res0Text || !hasChildren(table)) return ERR_TARGET_UNKNOWN;
  // The sensor's resistances scaled onto the table's nominal resistance; a
  // sensor or table without one has no scale.
  const double r0 = channel.SensorRes0.Val;
  const VALUEUNIT t0 = convertValueUnit(parseValueUnit(res0Text.value()), channel.SensorRes0.Unit);
  if (r0 == 0.0 || !isValidValueUnit(t0) || !std::isfinite(r0)) return ERR_INTERNAL_ERROR;
  const std::uint32_t unit = physicalUnitOf(table);
  const float offset = inputOffsetOf(channel);
  double prevVal = 0.0;
  double prevPhy = 0.0;
  double* const outputs[] = {&phyLow, &phyHigh};
  const double bounds[] = {low, high};
  for (int i = 0; i < 2; ++i) {
    double phy = 0.0;
    const int result = physicalAt(table, bounds[i] / r0 * t0.Val, prevVal, prevPhy, phy);
    if (result > 1) return result;
    if (result == 1) continue;
    const float rounded = std::floor(static_cast<float>(phy * std::pow(10.0, 3) + 0.5f)) / 1000.0f;
    double inRange = 0.0;
    if (!convertBetween(rounded, unit, channel.RangeUnit, inRange)) return ERROR_AI_RANGE_NOT_VALID;
    *outputs[i] = static_cast<float>(inRange) - offset;
  }
  return ERR_NONE;
}

}  // namespace KorvaLinearization
