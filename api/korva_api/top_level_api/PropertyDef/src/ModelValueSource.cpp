// Typed reads of property defaults and values for the value readers.
#include "ModelValueSource.h"

#include "Property.h"
#include "korva_core/Seams.h"

namespace Prop {

namespace {

// The "Default" attribute, when it exists and is not empty.
const ValueVariant* presentDefault(const Property& property) {
  // Attribute names match without regard to ASCII case, so an attribute stored as "default" is
  // found too.
  const ValueVariant* value = property.findAttribute("Default");
  if (value == nullptr || value->tag() == ValueVariant::None) return nullptr;
  // An empty text counts as no default; it would otherwise read as the number 0. The tag is tested
  // first so that numbers are not turned into text.
  if (value->isText() && value->toString().empty()) return nullptr;
  return value;
}

// What PropertyMap readers read under a name: the value of the property's
// default element; nothing when it is empty.
std::optional<ValueVariant> presentValue(const PropertyMap& map, std::string_view name) {
  ValueVariant value = map.defaultValueOf(name);
  if (value.tag() == ValueVariant::None) return std::nullopt;
  return value;
}

class ModelValueSource final : public IfPropertyValueSource {
 public:
  // Converts the "Default" attribute itself, whereas valueAsUInt converts the value of the element
  // it selects. A text "250" gives 250, and a stored 0 gives an optional holding 0, not nullopt.
  std::optional<uint32_t> defaultAsUInt(const Property& property) const override {
    const ValueVariant* v = presentDefault(property);
    return v != nullptr ? std::optional<uint32_t>(v->asUInt()) : std::nullopt;
  }
  std::optional<float> defaultAsFloat(const Property& property) const override {
    const ValueVariant* v = presentDefault(property);
    return v != nullptr ? std::optional<float>(v->asFloat()) : std::nullopt;
  }
  // A missing default gives nullopt, but a present one that is not rational, a text for instance,
  // throws std::runtime_error from the conversion.
  std::optional<RationalScalar> defaultAsRationalScalar(const Property& property) const override {
    const ValueVariant* v = presentDefault(property);
    return v != nullptr ? std::optional<RationalScalar>(v->asRationalScalar()) : std::nullopt;
  }
  std::optional<uint32_t> valueAsUInt(const PropertyMap& map, std::string_view name) const override {
    const auto v = presentValue(map, name);
    return v ? std::optional<uint32_t>(v->asUInt()) : std::nullopt;
  }
  std::optional<float> valueAsFloat(const PropertyMap& map, std::string_view name) const override {
    const auto v = presentValue(map, name);
    return v ? std::optional<float>(v->asFloat()) : std::nullopt;
  }
  std::optional<RationalScalar> valueAsRationalScalar(const PropertyMap& map, std::string_view name) const override {
    const auto v = presentValue(map, name);
    return v ? std::optional<RationalScalar>(v->asRationalScalar()) : std::nullopt;
  }
  // Throws std::out_of_range for a missing name, unlike the optional reads above. The reference
  // points into the map and must not outlive it.
  const Property& propertyAt(const PropertyMap& map, std::string_view name) const override { return map.at(name); }
  // The namespace qualifier is needed: the bare name would find this member and call it without
  // end.
  int makeFloatSteps(const Property& property, float value, FloatSteps& steps) const override {
    return korva_seams::makeFloatSteps(property, value, steps);
  }
  int makeScalarSteps(const Property& property, const RationalScalar& value, ScalarSteps& steps) const override {
    return korva_seams::makeScalarSteps(property, value, steps);
  }
};

}  // namespace

// One instance serves all callers: it has no fields and its methods are const. It is built on the
// first call, and a caller's copy of the pointer keeps it alive.
std::shared_ptr<const IfPropertyValueSource> modelValueSource() {
  static const auto kSource = std::make_shared<const ModelValueSource>();
  return kSource;
}

}  // namespace Prop
