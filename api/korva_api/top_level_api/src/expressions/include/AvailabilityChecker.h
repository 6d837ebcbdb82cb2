// The availability checker: binds the variables of a description expression
// to the current board settings they name and evaluates expressions over
// them. Made for one check and dropped after it; used by one thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Property.h"

class AvailabilityChecker {
 public:
  // Reads one item of a target as text: 0, or a result code.
  using ItemReader = std::function<int(const std::string& target, const std::string& item, std::string& value)>;

  // The property items are read through the string get router, which lies
  // above the expressions: its caller hands the router's reader in (and
  // holds the API lock).
  explicit AvailabilityChecker(ItemReader reader);
  ~AvailabilityChecker();
  AvailabilityChecker(const AvailabilityChecker&) = delete;
  AvailabilityChecker& operator=(const AvailabilityChecker&) = delete;

  // Replaces every variable by the current value of each setting: the item
  // "<Item>[asUnit(<Unit>)]" of the target "BoardID<board>/<Type>" (with
  // "/<Path>" when the path is not empty), the whole text as a number. A
  // failed read or a text that is not a number gives NaN.
  void setContext(const Prop::SettingMap& settings, int board);
  // The value of the expression over the variables of the last setContext;
  // NaN when it does not parse or evaluate or is not finite. A call of an
  // unknown function with one to three arguments throws std::runtime_error.
  double evaluate(const std::string& expression);
  // The value of a variable; NaN when it has none. Adds nothing.
  double getValue(std::string_view name) const;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
