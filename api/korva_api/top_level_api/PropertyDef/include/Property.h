// Properties of the board property model: one item of the board property
// document with its attributes, allowed values, named elements, the settings
// its availability expressions read, and sub-properties; the maps that group
// properties by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PropertyValue.h"

namespace Prop {

// One "Setting" child of a property element.
struct Setting {
  std::string Type;
  std::string Path;
  std::string Item;
  std::string Unit;
};

// A container that is empty as a rule, held as one pointer until its first
// entry: a property of a board document has settings, named elements or
// sub-properties only now and then, and an empty one costs no more than a
// null pointer to make, keep and destroy. Copying copies the entries.
template <class Container>
class RarelyFilled {
 public:
  RarelyFilled() = default;
  RarelyFilled(const RarelyFilled& other)
      : held_(other.held_ && !other.held_->empty() ? std::make_unique<Container>(*other.held_) : nullptr) {}
  RarelyFilled& operator=(const RarelyFilled& other) {
    if (this != &other) *this = RarelyFilled(other);
    return *this;
  }
  RarelyFilled(RarelyFilled&&) noexcept = default;
  RarelyFilled& operator=(RarelyFilled&&) noexcept = default;

  // The entries; an empty container (shared, never changed) when none were
  // made. It is made on first use, so that a property read while the
  // library's other static objects are built finds it constructed.
  const Container& get() const {
    if (held_) return *held_;
    static const Container kEmpty;
    return kEmpty;
  }
  Container& make() {
    if (!held_) held_ = std::make_unique<Container>();
    return *held_;
  }

 private:
  std::unique_ptr<Container> held_;
};

// Settings sorted by variable name, byte for byte.
class SettingMap {
 public:
  // The setting of that name, inserted empty when missing.
  Setting& operator[](std::string_view variableName);
  const Setting* find(std::string_view variableName) const;
  bool empty() const { return entries_.get().empty(); }
  std::size_t size() const { return entries_.get().size(); }
  auto begin() const { return entries_.get().begin(); }
  auto end() const { return entries_.get().end(); }

 private:
  RarelyFilled<std::vector<std::pair<std::string, Setting>>> entries_;
};

// Named elements by name, byte for byte.
class NamedElement {
 public:
  using Map = std::map<std::string, IDElement, std::less<>>;

  bool empty() const { return elements_.get().empty(); }
  std::size_t size() const { return elements_.get().size(); }
  Map::const_iterator begin() const { return elements_.get().begin(); }
  Map::const_iterator end() const { return elements_.get().end(); }
  Map::const_iterator find(std::string_view name) const { return elements_.get().find(name); }
  // Throws std::out_of_range for a missing name.
  const IDElement& at(std::string_view name) const;
  IDElement& operator[](std::string_view name);
  template <class... Args>
  std::pair<Map::iterator, bool> try_emplace(std::string_view name, Args&&... args) {
    return elements_.make().try_emplace(std::string(name), std::forward<Args>(args)...);
  }

 private:
  RarelyFilled<Map> elements_;
};

class Property;

// The name of a property in a map. Names of up to 47 characters (the keys
// of a board document, qualifiers and all, as a rule) sit in the object
// itself; it reads as a std::string_view, and converts to std::string
// where a caller keeps the name.
class PropertyName {
 public:
  explicit PropertyName(std::string_view text);
  PropertyName(const PropertyName& other) : PropertyName(other.view()) {}
  PropertyName& operator=(const PropertyName&) = delete;
  ~PropertyName() {
    if (size_ > kShort) delete[] long_;
  }

  const char* data() const { return size_ > kShort ? long_ : short_; }
  const char* c_str() const { return data(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return std::string_view(data(), size_); }
  operator std::string_view() const { return view(); }          // NOLINT: reads as a name
  operator std::string() const { return std::string(view()); }  // NOLINT: kept as a name

  friend bool operator==(const PropertyName& a, std::string_view b) { return a.view() == b; }
  friend auto operator<=>(const PropertyName& a, std::string_view b) { return a.view() <=> b; }

  // The first eight bytes of a name as a number, zero past a shorter name:
  // names whose numbers differ are in the order of their numbers, byte for
  // byte; only names with equal numbers need their texts compared.
  static std::uint64_t prefixOf(std::string_view text) noexcept;
  std::uint64_t prefix() const noexcept { return prefix_; }

 private:
  static constexpr std::size_t kShort = 47;
  std::uint64_t prefix_;
  std::size_t size_;
  union {
    char short_[kShort + 1];  // NUL-terminated
    char* long_;              // NUL-terminated, owned
  };
};

std::ostream& operator<<(std::ostream& os, const PropertyName& name);

// Properties by exact name (case counts); only the prefix scans fold case.
// Iteration is in name order, byte for byte. A property keeps its address
// while the map lives, whatever is added after it: the properties sit in
// blocks that never move, and a sorted index of them serves the lookups.
class PropertyMap {
 public:
  using value_type = std::pair<const PropertyName, Property>;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = PropertyMap::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    const_iterator() = default;
    reference operator*() const;
    pointer operator->() const;
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++at_;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }

   private:
    friend class PropertyMap;
    explicit const_iterator(value_type* const* at) : at_(at) {}
    // A plain pointer into the index: no look-up into the incomplete entry type.
    value_type* const* at_ = nullptr;
  };

  PropertyMap() = default;
  PropertyMap(const PropertyMap& other);
  PropertyMap& operator=(const PropertyMap& other);
  PropertyMap(PropertyMap&&) noexcept = default;
  PropertyMap& operator=(PropertyMap&&) noexcept = default;
  ~PropertyMap();

  // Room for count properties in all, taken at once while the map has no
  // room yet (a reader that knows how many elements follow); otherwise a
  // hint that is not needed.
  void reserve(std::size_t count);

  Property& getOrCreate(std::string_view name);
  // A new empty property of that name; null when the name is taken.
  Property* createIfAbsent(std::string_view name);
  int addValue(std::string_view name, const ValueVariant& value);
  const Property* find(std::string_view name) const;
  Property* find(std::string_view name);
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  // Defined after Property: comparing the index's iterators looks up an
  // operator in the entry type, which needs Property complete.
  bool empty() const;
  std::size_t size() const { return storage_ ? storage_->sorted.size() : 0; }
  const_iterator begin() const { return const_iterator(storage_ ? storage_->sorted.data() : nullptr); }
  const_iterator end() const {
    return const_iterator(storage_ ? storage_->sorted.data() + storage_->sorted.size() : nullptr);
  }
  // Throws std::out_of_range with the missing name as message.
  const Property& at(std::string_view name) const;

  PropertyMap collectPrefixed(std::string_view prefix) const;
  // The value of the property's default element; empty when there is none.
  ValueVariant defaultValueOf(std::string_view name) const;

  using Predicate = std::function<bool(const ValueVariant& attributeValue, const ValueVariant& value)>;
  const Property* findPrefixedWithAttribute(std::string_view prefix, std::string_view attributeName,
                                            const ValueVariant& value) const;
  // An empty predicate throws std::bad_function_call once an attribute is found.
  const Property* findPrefixedMatching(std::string_view prefix, std::string_view attributeName,
                                       const ValueVariant& value, const Predicate& predicate) const;
  std::string nameOfPrefixedMatching(std::string_view prefix, std::string_view attributeName, const ValueVariant& value,
                                     const Predicate& predicate) const;

 private:
  // The position of the first index entry whose name is not below name.
  std::size_t lowerBound(std::string_view name) const;
  // The property at position when it has that name, or null.
  value_type* entryAt(std::size_t position, std::string_view name) const;
  // Stores a new property after the others in the blocks; the index is the caller's.
  value_type& store(std::string_view name, const Property* copyFrom);
  // Stores a new empty property and indexes it at position.
  Property& insertAt(std::size_t position, std::string_view name);

  // Made with the first block: most properties have no sub-properties,
  // and their empty map is one null pointer. Once made it has a block.
  struct Storage {
    // Blocks of properties, each filled to its capacity and never grown, so
    // that no property moves; each new block is twice the size of the last.
    std::vector<std::vector<value_type>> blocks;
    std::vector<value_type*> sorted;
  };
  // A new last block with room for size properties.
  void addBlock(std::size_t size);

  std::unique_ptr<Storage> storage_;
};

const Property* findOrNull(const PropertyMap* map, std::string_view name);

class Property {
 public:
  // Provided, not defaulted: a property made as `Property()` (every new
  // entry of a map) would otherwise be zero-filled in all its bytes before
  // its members are constructed.
  Property() noexcept {}

  AttributeMap attributes;
  SettingMap settings;
  IDElementVec values;
  NamedElement namedElements;
  PropertyMap subProperties;

  bool isEmpty() const;
  // Appends an allowed value; a list filled one value at a time doubles its room.
  void appendValue(const ValueVariant& value);
  const ValueVariant* findAttribute(std::string_view name) const { return attributes.find(name); }
  // Throws std::out_of_range for a missing name.
  const Property& subProperty(std::string_view name) const { return subProperties.at(name); }
  // The element whose "ID" equals the "Default" attribute, or nothing.
  const IDElement* defaultElement() const;
  // Whether the allowed value is offered on the board: it is in the list and
  // its "Availability" expression, if any, holds there.
  bool isValueAvailable(int board, const ValueVariant& value) const;
  void dump(std::ostream& os, int indent) const;

  // The empty property, for lookups that find nothing.
  static const Property& empty();
};

inline PropertyMap::const_iterator::reference PropertyMap::const_iterator::operator*() const { return **at_; }
inline PropertyMap::const_iterator::pointer PropertyMap::const_iterator::operator->() const { return *at_; }
inline bool PropertyMap::empty() const { return !storage_ || storage_->sorted.empty(); }

const ValueVariant* findAttributeOf(const Property* property, std::string_view name);

// A property group: its own attributes and its properties.
struct NamedElements {
  AttributeMap attributes;
  PropertyMap properties;
};

const Property* findProperty(const NamedElements* group, std::string_view name);

// Case-insensitive "starts with" over the prefix's length.
bool startsWithIgnoringCase(std::string_view name, std::string_view prefix);

}  // namespace Prop
