// The variables of one evaluation of a description expression: the board
// settings the expression names, read once from the board and kept by name.
// Made for one evaluation and dropped after it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "Property.h"

class AvailabilityChecker {
 public:
  // Reads one item of a target as text: 0, or a result code.
  using ItemReader = std::function<int(const std::string& target, const std::string& item, std::string& value)>;

  // The property items read through the string get router, which lies
  // above the expressions: its caller hands the router's reader in (and
  // holds the API lock).
  explicit AvailabilityChecker(ItemReader reader) : reader_(std::move(reader)) {}

  // Reads each setting of the board: the item "<Item>[asUnit(<Unit>)]" of
  // the target "BoardID<board>/<Type>" (with "/<Path>" when the path is not
  // empty), the whole text as a number. A failed read or a text that is not
  // a number gives NaN.
  void setContext(const Prop::SettingMap& settings, int board);
  // The loaded value of a setting name; NaN when none was loaded.
  double variableValue(std::string_view name) const;

 private:
  ItemReader reader_;
  std::map<std::string, double, std::less<>> values_;
};
