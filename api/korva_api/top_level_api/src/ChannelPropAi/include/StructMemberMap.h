// Named access to the members of a record type: each registered member
// reads and writes one fixed field through an accessor and converts between
// the field's type (a 32-bit unsigned, a float or a value with unit) and
// the caller's type. A conversion out of range throws the numeric-conversion
// errors of Boost (negative or positive overflow) and changes nothing.
#pragma once

#include <boost/numeric/conversion/converter_policies.hpp>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "PropertyValue.h"
#include "ValueUnit.h"

namespace myuni {

// Names compared byte by byte with ASCII letters folded to lower case: a
// prefix sorts first, and names that differ only in case are one key.
struct CaseInsensitiveLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned char x = fold(a[i]);
      const unsigned char y = fold(b[i]);
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
  static unsigned char fold(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
  }
};

// The value-with-unit type of the members: a float value and a unit code.
using Scalar = VALUEUNIT;

// The arithmetic types every member converts from and to. long and
// unsigned long behave as their 32-bit twins would, long double as double.
// clang-format off
#define KORVA_STRUCT_MEMBER_TYPES(X) \
  X(long double)                     \
  X(double)                          \
  X(float)                           \
  X(unsigned long long)              \
  X(long long)                       \
  X(unsigned long)                   \
  X(long)                            \
  X(unsigned int)                    \
  X(int)                             \
  X(unsigned short)                  \
  X(short)                           \
  X(unsigned char)                   \
  X(signed char)                     \
  X(char)                            \
  X(bool)
// clang-format on

template <class Record>
class StructMemberBase {
 public:
  virtual ~StructMemberBase() = default;
  virtual std::string toString(const Record* record) const = 0;
  virtual void set(Record* record, const Scalar& value) const = 0;
  virtual void set(Record* record, const Prop::ValueVariant& value) const = 0;
#define KORVA_MEMBER_SET(T) virtual void set(Record* record, T value) const = 0;
  KORVA_STRUCT_MEMBER_TYPES(KORVA_MEMBER_SET)
#undef KORVA_MEMBER_SET
  virtual void get(const Record* record, Scalar& value) const = 0;
  virtual void get(const Record* record, Prop::ValueVariant& value) const = 0;
#define KORVA_MEMBER_GET(T) virtual void get(const Record* record, T& value) const = 0;
  KORVA_STRUCT_MEMBER_TYPES(KORVA_MEMBER_GET)
#undef KORVA_MEMBER_GET
};

namespace detail {

[[noreturn]] inline void negativeOverflow() { throw boost::numeric::negative_overflow(); }
[[noreturn]] inline void positiveOverflow() { throw boost::numeric::positive_overflow(); }

// The 32-bit view of long and unsigned long, the double view of long double.
template <class V>
using Narrowed = std::conditional_t<std::is_same_v<V, long>, int32_t,
                                    std::conditional_t<std::is_same_v<V, unsigned long>, uint32_t,
                                                       std::conditional_t<std::is_same_v<V, long double>, double, V>>>;

template <class V>
uint32_t toUnsignedMember(V v) {
  if constexpr (std::is_floating_point_v<V>) {
    if (std::isnan(v) || v <= -1.0) negativeOverflow();
    if (v >= 4294967296.0) positiveOverflow();
    return static_cast<uint32_t>(v);
  } else {
    if constexpr (std::is_signed_v<V>) {
      if (v < 0) negativeOverflow();
    }
    if (static_cast<unsigned long long>(v) > 0xFFFFFFFFull) positiveOverflow();
    return static_cast<uint32_t>(v);
  }
}

template <class V>
float toFloatMember(V v) {
  if constexpr (std::is_same_v<V, double>) {
    if (v < -static_cast<double>(std::numeric_limits<float>::max())) negativeOverflow();
    if (v > static_cast<double>(std::numeric_limits<float>::max())) positiveOverflow();
  }
  return static_cast<float>(v);
}

template <class V>
V fromUnsignedMember(uint32_t m) {
  if constexpr (std::is_integral_v<V> && sizeof(V) <= sizeof(uint32_t)) {
    if (static_cast<uint64_t>(m) > static_cast<uint64_t>(std::numeric_limits<V>::max())) positiveOverflow();
  }
  return static_cast<V>(m);
}

// The range check of a float read into an integer, made in float arithmetic.
template <class V>
V fromFloatMember(float m) {
  if constexpr (std::is_integral_v<V>) {
    const float low = static_cast<float>(std::numeric_limits<V>::lowest()) - 1.0f;
    const float high = static_cast<float>(std::numeric_limits<V>::max()) + 1.0f;
    if (!(m > low)) negativeOverflow();
    if (!(m < high)) positiveOverflow();
  }
  return static_cast<V>(m);
}

}  // namespace detail

// One member of type T (uint32_t, float or Scalar) reached through its accessor.
template <class Record, class Key, class T>
class FuncMember final : public StructMemberBase<Record> {
  static_assert(std::is_same_v<T, uint32_t> || std::is_same_v<T, float> || std::is_same_v<T, Scalar>);

 public:
  using Accessor = std::function<T*(Record*)>;
  explicit FuncMember(Accessor accessor) : accessor_(std::move(accessor)) {}

  std::string toString(const Record* record) const override {
    const T& m = member(record);
    if constexpr (std::is_same_v<T, uint32_t>) {
      return std::to_string(m);
    } else if constexpr (std::is_same_v<T, float>) {
      if (std::isnan(m)) return "nan";
      if (std::isinf(m)) return m > 0 ? "inf" : "-inf";
      char text[32];
      std::snprintf(text, sizeof text, "%.*g", 9, static_cast<double>(m));
      return text;
    } else {
      return formatValueUnit(m);
    }
  }

  void set(Record* record, const Scalar& value) const override {
    if constexpr (std::is_same_v<T, Scalar>) member(record) = value;
  }
  void set(Record* record, const Prop::ValueVariant& value) const override {
    switch (value.tag()) {
      case Prop::ValueVariant::UInt:
        set(record, static_cast<int>(static_cast<int32_t>(value.asUInt())));
        break;
      case Prop::ValueVariant::Float:
        set(record, value.asFloat());
        break;
      case Prop::ValueVariant::ValueUnit:
        set(record, value.asValueUnit());
        break;
      default:
        break;
    }
  }
#define KORVA_MEMBER_SET(V) \
  void set(Record* record, V value) const override { setArithmetic(record, value); }
  KORVA_STRUCT_MEMBER_TYPES(KORVA_MEMBER_SET)
#undef KORVA_MEMBER_SET

  void get(const Record* record, Scalar& value) const override {
    if constexpr (std::is_same_v<T, Scalar>) value = member(record);
  }
  void get(const Record* record, Prop::ValueVariant& value) const override {
    value = Prop::ValueVariant(member(record));
  }
#define KORVA_MEMBER_GET(V) \
  void get(const Record* record, V& value) const override { getArithmetic(record, value); }
  KORVA_STRUCT_MEMBER_TYPES(KORVA_MEMBER_GET)
#undef KORVA_MEMBER_GET

 private:
  T& member(Record* record) const { return *accessor_(record); }
  const T& member(const Record* record) const { return *accessor_(const_cast<Record*>(record)); }

  template <class V>
  void setArithmetic(Record* record, V value) const {
    if constexpr (std::is_same_v<V, bool>) {
      return;
    } else {
      const auto v = static_cast<detail::Narrowed<V>>(value);
      if constexpr (std::is_same_v<T, uint32_t>) {
        member(record) = detail::toUnsignedMember(v);
      } else if constexpr (std::is_same_v<T, float>) {
        member(record) = detail::toFloatMember(v);
      } else {
        member(record) = Scalar{detail::toFloatMember(v), UNIT_NONE_MARKER};
      }
    }
  }

  template <class V>
  void getArithmetic(const Record* record, V& value) const {
    if constexpr (std::is_same_v<V, bool>) {
      return;
    } else {
      using N = detail::Narrowed<V>;
      if constexpr (std::is_same_v<T, uint32_t>) {
        value = static_cast<V>(detail::fromUnsignedMember<N>(member(record)));
      } else if constexpr (std::is_same_v<T, float>) {
        value = static_cast<V>(detail::fromFloatMember<N>(member(record)));
      } else {
        value = static_cast<V>(detail::fromFloatMember<N>(member(record).Val));
      }
    }
  }

  Accessor accessor_;
};

// The registry of one record type, keyed without regard to case. It owns
// its members.
template <class Record, class Key = std::string>
class StructMemberMap {
 public:
  // false (and the new member destroyed) when the name is present.
  template <class T>
  bool add(const Key& name, typename FuncMember<Record, Key, T>::Accessor accessor) {
    auto member = std::make_unique<FuncMember<Record, Key, T>>(std::move(accessor));
    return members_.emplace(name, std::move(member)).second;
  }

  bool get(const Record* record, std::string_view name, Prop::ValueVariant& value) const {
    return apply(name, [&](const StructMemberBase<Record>& m) { m.get(record, value); });
  }
  bool set(Record* record, std::string_view name, int value) const {
    return apply(name, [&](const StructMemberBase<Record>& m) { m.set(record, value); });
  }
  bool set(Record* record, std::string_view name, const Prop::ValueVariant& value) const {
    return apply(name, [&](const StructMemberBase<Record>& m) { m.set(record, value); });
  }

  const StructMemberBase<Record>* find(std::string_view name) const {
    const auto it = members_.find(name);
    return it == members_.end() ? nullptr : it->second.get();
  }
  bool empty() const { return members_.empty(); }
  std::size_t size() const { return members_.size(); }

 private:
  template <class Operation>
  bool apply(std::string_view name, Operation&& operation) const {
    const StructMemberBase<Record>* member = find(name);
    if (!member) return false;
    try {
      operation(*member);
    } catch (const boost::numeric::bad_numeric_cast&) {
      return false;
    }
    return true;
  }

  std::map<Key, std::unique_ptr<StructMemberBase<Record>>, CaseInsensitiveLess> members_;
};

}  // namespace myuni
