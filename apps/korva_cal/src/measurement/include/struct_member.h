// Named access to the numeric members of a plain record: each member is
// registered once with its offset and type, and read or written by name on
// the registry's current record, converted to or from any arithmetic type
// with range checks (out-of-range values raise the numeric cast's error
// instead of wrapping). Header-only; the calibration server instantiates it
// for its channel results alone.
#pragma once

#include <algorithm>
#include <boost/lexical_cast.hpp>
#include <boost/numeric/conversion/cast.hpp>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "sp_serial_port/serial_port.h"

namespace uni {

// One named member of a record. Every setter and getter converts between
// the member's type and the argument's type; a value that does not fit
// throws boost::numeric::bad_numeric_cast.
class StructMemberBase {
 public:
  virtual ~StructMemberBase() = default;
  virtual std::string toString() const = 0;

  virtual void set(double value) = 0;
  virtual void set(long double value) = 0;
  virtual void set(float value) = 0;
  virtual void set(std::uint64_t value) = 0;
  virtual void set(std::int64_t value) = 0;
  virtual void set(unsigned int value) = 0;
  virtual void set(int value) = 0;
  virtual void set(unsigned long long value) = 0;
  virtual void set(long long value) = 0;
  virtual void set(std::uint16_t value) = 0;
  virtual void set(std::int16_t value) = 0;
  virtual void set(unsigned char value) = 0;
  virtual void set(signed char value) = 0;
  virtual void set(char value) = 0;
  virtual void set(bool value) = 0;

  virtual void get(double& out) const = 0;
  virtual void get(long double& out) const = 0;
  virtual void get(float& out) const = 0;
  virtual void get(std::uint64_t& out) const = 0;
  virtual void get(std::int64_t& out) const = 0;
  virtual void get(unsigned int& out) const = 0;
  virtual void get(int& out) const = 0;
  virtual void get(unsigned long long& out) const = 0;
  virtual void get(long long& out) const = 0;
  virtual void get(std::uint16_t& out) const = 0;
  virtual void get(std::int16_t& out) const = 0;
  virtual void get(unsigned char& out) const = 0;
  virtual void get(signed char& out) const = 0;
  virtual void get(char& out) const = 0;
  virtual void get(bool& out) const = 0;
};

namespace struct_member_detail {

// The numeric cast with the two cases it leaves open made definite: a NaN
// fits no integer (the cast would compare false everywhere and convert
// undefined), and bool is "not zero" rather than a range.
template <class To, class From>
To convert(From value) {
  if constexpr (std::is_same_v<To, bool>) {
    return value != From{};
  } else if constexpr (std::is_same_v<From, bool>) {
    return static_cast<To>(value ? 1 : 0);
  } else {
    if constexpr (std::is_floating_point_v<From> && std::is_integral_v<To>) {
      if (std::isnan(value)) throw boost::numeric::bad_numeric_cast();
    }
    return boost::numeric_cast<To>(value);
  }
}

// Case-insensitive order over the longer of the two names: MIN and min are
// one key, MINIMUM another.
struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const {
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      const int ca = i < a.size() ? std::tolower(static_cast<unsigned char>(a[i])) : -1;
      const int cb = i < b.size() ? std::tolower(static_cast<unsigned char>(b[i])) : -1;
      if (ca != cb) return ca < cb;
    }
    return false;
  }
};

}  // namespace struct_member_detail

template <class Record, class Key>
class StructMemberMap;

// The member of type Value at `offset` in the registry's current record.
template <class Record, class Key, class Value>
class StructMember final : public StructMemberBase {
  static_assert(std::is_trivially_copyable_v<Value>, "members are read and written as plain bytes");

 public:
  StructMember(std::int32_t offset, const StructMemberMap<Record, Key>* registry)
      : offset_(offset), registry_(registry) {}

  std::string toString() const override {
    if constexpr (std::is_floating_point_v<Value>) {
      // Up to 17 significant digits: enough to read the same double back.
      return boost::lexical_cast<std::string>(load());
    } else {
      return std::to_string(load());
    }
  }

  void set(double v) override { store(v); }
  void set(long double v) override { store(v); }
  void set(float v) override { store(v); }
  void set(std::uint64_t v) override { store(v); }
  void set(std::int64_t v) override { store(v); }
  void set(unsigned int v) override { store(v); }
  void set(int v) override { store(v); }
  void set(unsigned long long v) override { store(v); }
  void set(long long v) override { store(v); }
  void set(std::uint16_t v) override { store(v); }
  void set(std::int16_t v) override { store(v); }
  void set(unsigned char v) override { store(v); }
  void set(signed char v) override { store(v); }
  void set(char v) override { store(v); }
  void set(bool v) override { store(v); }

  void get(double& out) const override { fetch(out); }
  void get(long double& out) const override { fetch(out); }
  void get(float& out) const override { fetch(out); }
  void get(std::uint64_t& out) const override { fetch(out); }
  void get(std::int64_t& out) const override { fetch(out); }
  void get(unsigned int& out) const override { fetch(out); }
  void get(int& out) const override { fetch(out); }
  void get(unsigned long long& out) const override { fetch(out); }
  void get(long long& out) const override { fetch(out); }
  void get(std::uint16_t& out) const override { fetch(out); }
  void get(std::int16_t& out) const override { fetch(out); }
  void get(unsigned char& out) const override { fetch(out); }
  void get(signed char& out) const override { fetch(out); }
  void get(char& out) const override { fetch(out); }
  void get(bool& out) const override { fetch(out); }

 private:
  unsigned char* address() const { return reinterpret_cast<unsigned char*>(registry_->currentRecord()) + offset_; }
  Value load() const {
    Value v;
    std::memcpy(&v, address(), sizeof v);
    return v;
  }
  template <class From>
  void store(From value) {
    const Value v = struct_member_detail::convert<Value>(value);
    std::memcpy(address(), &v, sizeof v);
  }
  template <class To>
  void fetch(To& out) const {
    out = struct_member_detail::convert<To>(load());
  }

  std::int32_t offset_;
  const StructMemberMap<Record, Key>* registry_;
};

// The registry of a record type's named members. Not thread-safe: the
// current record is shared by every lookup, so its owner serialises them.
template <class Record, class Key = std::string>
class StructMemberMap {
 public:
  StructMemberMap() = default;
  StructMemberMap(const StructMemberMap&) = delete;
  StructMemberMap& operator=(const StructMemberMap&) = delete;

  // False, with the conversion-error line, when the name is taken.
  template <class Value>
  bool addMember(const Key& name, std::int32_t offset) {
    auto [at, inserted] = members_.try_emplace(name, std::make_unique<StructMember<Record, Key, Value>>(offset, this));
    if (!inserted) {
      reportConversionError("Inserting " + name + " failed!");
      return false;
    }
    names_.push_back(name);
    return true;
  }

  void setCurrentRecord(Record* record) { current_ = record; }
  Record* currentRecord() const { return current_; }

  // False for an unregistered name (out untouched) and for a value that
  // does not fit (with the conversion-error line).
  template <class T>
  bool getValue(const Key& name, T& out) const {
    const auto at = members_.find(name);
    if (at == members_.end() || !current_) return false;
    try {
      at->second->get(out);
      return true;
    } catch (const boost::numeric::bad_numeric_cast& e) {
      reportConversionError(e.what());
      return false;
    }
  }

  template <class T>
  bool setValue(const Key& name, T value) {
    const auto at = members_.find(name);
    if (at == members_.end() || !current_) return false;
    try {
      at->second->set(value);
      return true;
    } catch (const boost::numeric::bad_numeric_cast& e) {
      reportConversionError(e.what());
      return false;
    }
  }

  const std::vector<Key>& names() const { return names_; }

 private:
  static void reportConversionError(const std::string& text) { sp::printConversionError(text.c_str()); }

  std::map<Key, std::unique_ptr<StructMemberBase>, struct_member_detail::CaseInsensitiveLess> members_;
  std::vector<Key> names_;
  Record* current_ = nullptr;
};

}  // namespace uni
