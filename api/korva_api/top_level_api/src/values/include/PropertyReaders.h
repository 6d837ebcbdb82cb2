// Readers that take typed values out of the board property model. Each
// writes its output only when the property has the value asked for, and
// leaves it untouched otherwise.
//
// The property model hands out its IfPropertyValueSource through the seam
// `propertyValueSource`. The readers return 0, or the seam's code (100011
// ERR_FUNCTION_NOT_IMPLEMENTED while the property model is not part of the
// library) or the step maker's code with the output untouched; conversion
// errors of the property model reach the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "Scalar.h"

namespace Prop {
class Property;
class PropertyMap;
}  // namespace Prop

// What the readers need of the property model.
class IfPropertyValueSource {
 public:
  virtual ~IfPropertyValueSource() = default;

  // The property's "Default" attribute converted; nullopt when it is missing or empty.
  virtual std::optional<uint32_t> defaultAsUInt(const Prop::Property& property) const = 0;
  virtual std::optional<float> defaultAsFloat(const Prop::Property& property) const = 0;
  virtual std::optional<RationalScalar> defaultAsRationalScalar(const Prop::Property& property) const = 0;

  // PropertyMap::valueOf(name) converted; nullopt when the value is empty.
  virtual std::optional<uint32_t> valueAsUInt(const Prop::PropertyMap& map, std::string_view name) const = 0;
  virtual std::optional<float> valueAsFloat(const Prop::PropertyMap& map, std::string_view name) const = 0;
  virtual std::optional<RationalScalar> valueAsRationalScalar(const Prop::PropertyMap& map,
                                                              std::string_view name) const = 0;
  // PropertyMap::at(name): throws std::out_of_range when absent.
  virtual const Prop::Property& propertyAt(const Prop::PropertyMap& map, std::string_view name) const = 0;

  // The value divided into steps of the property's resolution: 0, or the
  // step maker's code with steps untouched.
  virtual int makeFloatSteps(const Prop::Property& property, float value, FloatSteps& steps) const = 0;
  virtual int makeScalarSteps(const Prop::Property& property, const RationalScalar& value,
                              ScalarSteps& steps) const = 0;
};

// Turns a property value into a Scalar (for example into another unit); the
// caller of readValueConverted picks it.
class IfScalarConverter {
 public:
  virtual ~IfScalarConverter() = default;
  virtual Scalar convert(const Prop::Property& property, const RationalScalar& value) const = 0;
};

int readDefaultUInt(const Prop::Property& property, uint32_t& out);
int readDefaultFloat(const Prop::Property& property, float& out);
int readDefaultFloatSteps(const Prop::Property& property, std::optional<FloatSteps>& out);
int readDefaultScalarSteps(const Prop::Property& property, std::optional<ScalarSteps>& out);

int readValueUInt(const Prop::PropertyMap& map, std::string_view name, uint32_t& out);
int readValueFloat(const Prop::PropertyMap& map, std::string_view name, float& out);
int readValueFloatSteps(const Prop::PropertyMap& map, std::string_view name, std::optional<FloatSteps>& out);
int readValueScalarSteps(const Prop::PropertyMap& map, std::string_view name, std::optional<ScalarSteps>& out);

// With a converter and a non-empty value: the converter's result for the
// value and the property stored under name.
int readValueConverted(const std::shared_ptr<const IfScalarConverter>& converter, const Prop::PropertyMap& map,
                       std::string_view name, std::optional<Scalar>& out);
