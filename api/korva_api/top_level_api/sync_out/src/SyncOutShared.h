// What the sync-output back ends share inside this module.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "Scalar.h"

namespace Prop {
class Property;
}

namespace sync_out::detail {

// Sets a route item through the string command router; a failure is
// logged with its text and answered.
int setRouteItem(const std::string& target, const std::string& item, const std::string& value);
// The clock a frequency is divided from: the property's "Numerator" read in
// the frequency's unit; nothing without property or attribute, or for a
// text that is no value.
std::optional<Scalar> numeratorClock(const Prop::Property* frequencyProperty, const Scalar& frequency);

}  // namespace sync_out::detail
