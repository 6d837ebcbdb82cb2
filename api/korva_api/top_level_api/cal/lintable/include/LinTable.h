// A linearization table in memory: the physical / electrical value pairs of
// a channel's table (temperature against resistance or thermoelectric
// voltage) with the attributes of the table element, and the operations
// that fit a table to a channel's range. A value type: copies are
// independent. The entries stand in ascending order of both values, which
// every operation relies on.
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "ValueUnit.h"

struct lintable_t {
  struct point {
    VALUEUNIT phy;  // physical value, in the table's "PhyValUnit"
    VALUEUNIT val;  // electrical value, in the table's "ValUnit"
  };

  std::vector<point> points;
  std::map<std::string, std::string> attributes;

  // This table's points become the source points within [lo, hi], with a
  // point interpolated at each end that is not a source point. 100010 for
  // fewer than 2 source points or a range beyond the table.
  int clipToRange(const lintable_t& source, const VALUEUNIT& lo, const VALUEUNIT& hi);
  // The electrical values mapped linearly from their current span onto
  // [lo, hi]. 100010 for fewer than 2 points or a table whose electrical
  // values are all equal.
  int rescaleVal(const VALUEUNIT& lo, const VALUEUNIT& hi);
  // Appends n + 1 points at equal electrical steps over the source's span,
  // the last one at the source's largest electrical value. 100007 for fewer
  // than 2 source points, 100010 for a repeated electrical value.
  int resample(const lintable_t& source, int n);
  // The largest / smallest electrical value; {0, no unit} for an empty table.
  VALUEUNIT maxVal() const;
  VALUEUNIT minVal() const;
  // True and the text when the attribute exists; false and "" otherwise.
  bool getAttribute(const std::string& name, std::string& text) const;
  std::size_t size() const { return points.size(); }
};
