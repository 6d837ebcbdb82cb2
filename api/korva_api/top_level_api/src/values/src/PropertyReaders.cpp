/*
 * Reads defaults and current values of properties from the property model's source and hands them
 * out as plain numbers, step counts or converted scalars. Each reader passes a lambda to
 * withSource, which fetches the source and turns a failed fetch into an error code. A property
 * without a value is no error: the reader returns 0 and leaves out as the caller set it, so a
 * caller that needs a defined result sets out beforehand.
 */
#include "PropertyReaders.h"

#include <type_traits>

#include "korva_core/Seams.h"

namespace {

constexpr int kErrInternalError = 100010;  // ERR_INTERNAL_ERROR

// Runs body with the property model's source, or answers why there is none.
template <typename Body>
int withSource(Body&& body) {
  // The shared pointer stays in this frame until body has returned, so the source cannot go away
  // during the read.
  std::shared_ptr<const IfPropertyValueSource> source;
  if (const int code = korva_seams::propertyValueSource(source); code != 0) {
    return code;
  }
  // A fetch may report 0 and still hand over no source; without this test body would be called on
  // a null source.
  if (!source) {
    return kErrInternalError;
  }
  // A body that returns nothing counts as success; one that returns a code, as the step readers
  // do, has its code passed on.
  if constexpr (std::is_void_v<decltype(body(*source))>) {
    body(*source);
    return 0;
  } else {
    return body(*source);
  }
}

// Stores the steps made of value into out when the step maker succeeds.
template <typename Steps, typename Value, typename Make>
int storeSteps(const Value& value, std::optional<Steps>& out, Make&& make) {
  // The maker fills a local, so a failing one may leave half-made steps behind without touching
  // out.
  Steps steps;
  const int code = make(value, steps);
  if (code == 0) {
    out = steps;
  }
  return code;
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
    const auto value = s.defaultAsFloat(property);
    return value ? storeSteps(*value, out,
                              [&](float v, FloatSteps& steps) { return s.makeFloatSteps(property, v, steps); })
                 : 0;
  });
}

int readDefaultScalarSteps(const Prop::Property& property, std::optional<ScalarSteps>& out) {
  return withSource([&](const IfPropertyValueSource& s) {
    const auto value = s.defaultAsRationalScalar(property);
    return value ? storeSteps(*value, out,
                              [&](const RationalScalar& v, ScalarSteps& steps) {
                                return s.makeScalarSteps(property, v, steps);
                              })
                 : 0;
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
    const auto value = s.valueAsFloat(map, name);
    // The property behind name is looked up only when the map gave a value, because the steps are
    // made for that property.
    return value ? storeSteps(
                       *value, out,
                       [&](float v, FloatSteps& steps) { return s.makeFloatSteps(s.propertyAt(map, name), v, steps); })
                 : 0;
  });
}

int readValueScalarSteps(const Prop::PropertyMap& map, std::string_view name, std::optional<ScalarSteps>& out) {
  return withSource([&](const IfPropertyValueSource& s) {
    const auto value = s.valueAsRationalScalar(map, name);
    return value ? storeSteps(*value, out,
                              [&](const RationalScalar& v, ScalarSteps& steps) {
                                return s.makeScalarSteps(s.propertyAt(map, name), v, steps);
                              })
                 : 0;
  });
}

int readValueConverted(const std::shared_ptr<const IfScalarConverter>& converter, const Prop::PropertyMap& map,
                       std::string_view name, std::optional<Scalar>& out) {
  return withSource([&](const IfPropertyValueSource& s) {
    // Without a converter out stays as it is and the answer is 0, though a source that cannot be
    // had is still reported first.
    if (!converter) {
      return;
    }
    if (const auto value = s.valueAsRationalScalar(map, name)) {
      out = converter->convert(s.propertyAt(map, name), *value);
    }
  });
}
