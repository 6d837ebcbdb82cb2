// The fitting operations of a linearization table. Interpolation runs on
// base-unit values (V, Ohm, degC), so that points of different powers of ten
// of one kind fit together; results go back into the units of the points.
#include "LinTable.h"

#include <algorithm>

#include "ApiErrorCodes.h"

namespace {

double baseValue(const VALUEUNIT& v) { return toBaseUnit(v).Val; }

VALUEUNIT fromBase(double value, const VALUEUNIT& unitOf) {
  return convertValueUnit(VALUEUNIT{static_cast<float>(value), unitKind(unitOf)}, unitOf.Unit);
}

// The value at x of the line through the neighbouring keys (the key's own
// value when x is a key); false when x lies outside the keys.
bool valueAt(const std::map<double, double>& table, double x, double& y) {
  const auto upper = table.upper_bound(x);
  if (upper == table.begin()) return false;
  const auto lower = std::prev(upper);
  if (lower->first == x) {
    y = lower->second;
    return true;
  }
  if (upper == table.end()) return false;
  const double slope = (upper->second - lower->second) / (upper->first - lower->first);
  y = lower->second + slope * (x - lower->first);
  return true;
}

// The electrical value at physical value `at` between two points, in the
// unit of the first point's electrical value.
bool interpolateBetween(const lintable_t::point& a, const lintable_t::point& b, const VALUEUNIT& at,
                        lintable_t::point& out) {
  const std::map<double, double> segment{{baseValue(a.phy), baseValue(a.val)}, {baseValue(b.phy), baseValue(b.val)}};
  double y = 0.0;
  if (segment.size() != 2 || !valueAt(segment, baseValue(at), y)) return false;
  out = {at, fromBase(y, a.val)};
  return true;
}

}  // namespace

int lintable_t::clipToRange(const lintable_t& source, const VALUEUNIT& lo, const VALUEUNIT& hi) {
  const std::vector<point>& from = source.points;
  if (from.size() < 2) return ERR_INTERNAL_ERROR;
  std::vector<point> clipped;
  const auto first =
      std::find_if(from.begin(), from.end(), [&lo](const point& p) { return !valueUnitLess(p.phy, lo); });
  if (first != from.end() && !valueUnitEqual(first->phy, lo)) {
    if (first == from.begin()) return ERR_INTERNAL_ERROR;
    point end{};
    if (!interpolateBetween(*std::prev(first), *first, lo, end)) return ERR_INTERNAL_ERROR;
    clipped.push_back(end);
  }
  for (const point& p : from)
    if (!valueUnitLess(p.phy, lo) && !valueUnitGreater(p.phy, hi)) clipped.push_back(p);
  const auto last =
      std::find_if(from.rbegin(), from.rend(), [&hi](const point& p) { return !valueUnitGreater(p.phy, hi); });
  if (last != from.rend() && !valueUnitEqual(last->phy, hi)) {
    if (last == from.rbegin()) return ERR_INTERNAL_ERROR;
    point end{};
    if (!interpolateBetween(*last, *std::prev(last), hi, end)) return ERR_INTERNAL_ERROR;
    clipped.push_back(end);
  }
  points = std::move(clipped);
  return ERR_NONE;
}

int lintable_t::rescaleVal(const VALUEUNIT& lo, const VALUEUNIT& hi) {
  if (points.size() < 2) return ERR_INTERNAL_ERROR;
  const VALUEUNIT minimum = minVal();
  const VALUEUNIT maximum = maxVal();
  if (valueUnitEqual(minimum, lo) && valueUnitEqual(maximum, hi)) return ERR_NONE;
  if (valueUnitEqual(minimum, maximum)) return ERR_INTERNAL_ERROR;
  // Single precision on base-unit values, step by step.
  const float target = subtractValueUnits(hi, lo).Val;
  const float span = subtractValueUnits(maximum, minimum).Val;
  const float base = toBaseUnit(lo).Val;
  for (point& p : points) {
    const float above = subtractValueUnits(p.val, minimum).Val;
    const float scaled = above * target / span + base;
    p.val = convertValueUnit(VALUEUNIT{scaled, unitKind(lo)}, p.val.Unit);
  }
  return ERR_NONE;
}

int lintable_t::resample(const lintable_t& source, int n) {
  if (source.points.size() < 2 || n < 1) return ERR_PARAM_INVALID;
  std::map<double, double> table;
  for (const point& p : source.points)
    if (!table.emplace(baseValue(p.val), baseValue(p.phy)).second) return ERR_INTERNAL_ERROR;
  const VALUEUNIT minV = source.minVal();
  const VALUEUNIT maxV = source.maxVal();
  VALUEUNIT minP = source.points.front().phy;
  for (const point& p : source.points)
    if (valueUnitLess(p.phy, minP)) minP = p.phy;
  const float step = subtractValueUnits(maxV, minV).Val / static_cast<float>(n);
  const double start = baseValue(minV);
  const double end = baseValue(maxV);
  std::vector<point> samples;
  samples.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    // A step rounded up in single precision would put the last samples
    // beyond the last key: they end at the largest electrical value.
    const double x = i == n ? end : std::min(end, static_cast<double>(i) * step + start);
    double y = 0.0;
    if (!valueAt(table, x, y)) return ERR_INTERNAL_ERROR;
    samples.push_back({fromBase(y, minP), fromBase(x, minV)});
  }
  points.insert(points.end(), samples.begin(), samples.end());
  return ERR_NONE;
}

VALUEUNIT lintable_t::maxVal() const {
  if (points.empty()) return VALUEUNIT{0.0f, UNIT_NONE};
  VALUEUNIT largest = points.front().val;
  for (const point& p : points)
    if (valueUnitGreater(p.val, largest)) largest = p.val;
  return largest;
}

VALUEUNIT lintable_t::minVal() const {
  if (points.empty()) return VALUEUNIT{0.0f, UNIT_NONE};
  VALUEUNIT smallest = points.front().val;
  for (const point& p : points)
    if (valueUnitLess(p.val, smallest)) smallest = p.val;
  return smallest;
}

bool lintable_t::getAttribute(const std::string& name, std::string& text) const {
  const auto found = attributes.find(name);
  text = found == attributes.end() ? std::string() : found->second;
  return found != attributes.end();
}
