#include "PropertyReaders.h"

#include "korva_core/Seams.h"

namespace {

constexpr int kErrInternalError = 100010;  // ERR_INTERNAL_ERROR

// Runs body with the property model's source, or answers why there is none.
template <typename Body>
int withSource(Body&& body) {
  std::shared_ptr<const IfPropertyValueSource> source;
  if (const int code = korva_seams::propertyValueSource(source); code != 0) {
    return code;
  }
  if (!source) {
    return kErrInternalError;
  }
  body(*source);
  return 0;
}

template <typename T, typename U>
void assignIf(const std::optional<T>& value, U& out) {
  if (value) {
    out = *value;
  }
}

}  // namespace

int readDefaultUInt(const Prop::Property& property, uint32_t& out) {
  return withSource([&](const IfPropertyValueSource& s) { assignIf(s.defaultAsUInt(property), out); });
}

int readDefaultFloat(const Prop::Property& property, float& out) {
  return withSource([&](const IfPropertyValueSource& s) { assignIf(s.defaultAsFloat(property), out); });
}

int readDefaultFloatSteps(const Prop::Property& property, std::optional<FloatSteps>& out) {
  return withSource([&](const IfPropertyValueSource& s) {
    if (const auto value = s.defaultAsFloat(property)) {
      out = s.makeFloatSteps(property, *value);
    }
  });
}

int readDefaultScalarSteps(const Prop::Property& property, std::optional<ScalarSteps>& out) {
  return withSource([&](const IfPropertyValueSource& s) {
    if (const auto value = s.defaultAsRationalScalar(property)) {
      out = s.makeScalarSteps(property, *value);
    }
  });
}

int readValueUInt(const Prop::PropertyMap& map, std::string_view name, uint32_t& out) {
  return withSource([&](const IfPropertyValueSource& s) { assignIf(s.valueAsUInt(map, name), out); });
}

int readValueFloat(const Prop::PropertyMap& map, std::string_view name, float& out) {
  return withSource([&](const IfPropertyValueSource& s) { assignIf(s.valueAsFloat(map, name), out); });
}

int readValueFloatSteps(const Prop::PropertyMap& map, std::string_view name, std::optional<FloatSteps>& out) {
  return withSource([&](const IfPropertyValueSource& s) {
    if (const auto value = s.valueAsFloat(map, name)) {
      out = s.makeFloatSteps(s.propertyAt(map, name), *value);
    }
  });
}

int readValueScalarSteps(const Prop::PropertyMap& map, std::string_view name, std::optional<ScalarSteps>& out) {
  return withSource([&](const IfPropertyValueSource& s) {
    if (const auto value = s.valueAsRationalScalar(map, name)) {
      out = s.makeScalarSteps(s.propertyAt(map, name), *value);
    }
  });
}

int readValueConverted(const std::shared_ptr<const IfScalarConverter>& converter, const Prop::PropertyMap& map,
                       std::string_view name, std::optional<Scalar>& out) {
  return withSource([&](const IfPropertyValueSource& s) {
    if (!converter) {
      return;
    }
    if (const auto value = s.valueAsRationalScalar(map, name)) {
      out = converter->convert(s.propertyAt(map, name), *value);
    }
  });
}
