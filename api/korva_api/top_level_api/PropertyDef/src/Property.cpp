// Properties, settings and property maps of the board property model.
#include "Property.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <tuple>

#include "ApiLog.h"
#include "korva_core/Seams.h"

namespace Prop {

namespace {

// Keeps properties, their names and settings, and answers lookups by name, by prefix and by
// attribute. A PropertyMap holds its entries in blocks that are filled only within their capacity,
// and beside them an index of pointers in name order. Lookups take a position from lowerBound and
// confirm the name with entryAt; insertions put the entry in a block through store and then in the
// index, so an entry's address stays the same while the map grows. On top of that, a Property
// works out from its attributes which element is its default and whether a value is offered.
constexpr const char* kDefaultAttribute = "Default";
constexpr const char* kIdAttribute = "ID";
constexpr const char* kAvailabilityAttribute = "Availability";

char foldedChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void dumpAttributes(std::ostream& os, const AttributeMap& attributes, int indent) {
  for (const auto& a : attributes) {
    os << std::string(static_cast<std::size_t>(indent), ' ') << "Attribute " << a.name << " = " << a.value.toString()
       << '\n';
  }
}

}  // namespace

// Packs the first eight bytes with the first one most significant, so comparing two keys as
// numbers orders them as comparing the bytes would. A shorter text is filled up with zeros: "AB"
// gives 0x4142000000000000.
std::uint64_t PropertyName::prefixOf(std::string_view text) noexcept {
  if (text.size() >= 8) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, text.data(), 8);
    // On a little-endian machine memcpy puts the first character in the lowest byte; without the
    // swap the last of the eight would weigh most and the keys would no longer follow text order.
    if constexpr (std::endian::native == std::endian::little) bytes = __builtin_bswap64(bytes);
    return bytes;
  }
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    key |= std::uint64_t{static_cast<unsigned char>(text[i])} << (56 - 8 * i);
  return key;
}

PropertyName::PropertyName(std::string_view text) : prefix_(prefixOf(text)), size_(text.size()) {
  char* out = short_;
  // Up to kShort characters stay inside the object; a longer name gets its own heap block, with
  // one more byte for the closing zero.
  if (size_ > kShort) {
    long_ = new char[size_ + 1];
    out = long_;
    text.copy(out, size_);
  } else {
    copyFewChars(out, text.data(), size_);
  }
  out[size_] = '\0';
}

std::ostream& operator<<(std::ostream& os, const PropertyName& name) { return os << name.view(); }

// Folds ASCII letters only. An empty prefix fits every name; a name shorter than the prefix never
// fits.
bool startsWithIgnoringCase(std::string_view name, std::string_view prefix) {
  if (name.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (foldedChar(name[i]) != foldedChar(prefix[i])) return false;
  }
  return true;
}

Setting& SettingMap::operator[](std::string_view variableName) {
  auto& entries = entries_.make();
  auto it = std::lower_bound(entries.begin(), entries.end(), variableName,
                             [](const auto& e, std::string_view n) { return std::string_view(e.first) < n; });
  // The bound is the first name not below the wanted one, so inserting there keeps the order that
  // find relies on. Names differing only in case are separate settings.
  if (it == entries.end() || it->first != variableName) {
    it = entries.insert(it, {std::string(variableName), Setting{}});
  }
  return it->second;
}

const Setting* SettingMap::find(std::string_view variableName) const {
  const auto& entries = entries_.get();
  const auto it = std::lower_bound(entries.begin(), entries.end(), variableName,
                                   [](const auto& e, std::string_view n) { return std::string_view(e.first) < n; });
  return it != entries.end() && it->first == variableName ? &it->second : nullptr;
}

const IDElement& NamedElement::at(std::string_view name) const {
  const auto it = find(name);
  if (it == end()) throw std::out_of_range(std::string(name));
  return it->second;
}

IDElement& NamedElement::operator[](std::string_view name) { return try_emplace(name).first->second; }

PropertyMap::PropertyMap(const PropertyMap& other) {
  if (other.empty()) return;
  // One block takes all entries, however many the source has: 10 properties in blocks of 8 and 16
  // become a single block of 10. The source is walked in name order, so each new pointer just goes
  // to the end of the index.
  addBlock(other.size());
  for (const value_type* entry : other.storage_->sorted)
    storage_->sorted.push_back(&store(entry->first, &entry->second));
}

PropertyMap& PropertyMap::operator=(const PropertyMap& other) {
  // The copy is finished in a temporary before it is moved in, so a failure while copying leaves
  // this map as it was.
  if (this != &other) *this = PropertyMap(other);
  return *this;
}

PropertyMap::~PropertyMap() = default;

void PropertyMap::addBlock(std::size_t size) {
  if (!storage_) {
    storage_ = std::make_unique<Storage>();
    // Room for the first four blocks (120 properties from the smallest) at once.
    storage_->blocks.reserve(4);
  }
  // Reserving up front is what lets store add entries without moving earlier ones. When the list
  // of blocks itself grows, the blocks hand over their buffers and the index pointers still hold.
  storage_->blocks.emplace_back().reserve(size);
  // The index grows with the blocks, not one entry at a time.
  storage_->sorted.reserve(storage_->sorted.size() + size);
}

void PropertyMap::reserve(std::size_t count) {
  // Takes effect only while the map has no storage; later calls do nothing.
  if (!storage_ && count > 0) addBlock(count);
}

std::size_t PropertyMap::lowerBound(std::string_view name) const {
  if (!storage_) return 0;
  const std::vector<value_type*>& sorted = storage_->sorted;
  // The names' first eight bytes, kept as numbers, decide most comparisons;
  // of names that share them only the rest is compared.
  const std::uint64_t prefix = PropertyName::prefixOf(name);
  const auto at =
      std::lower_bound(sorted.begin(), sorted.end(), name, [prefix](const value_type* entry, std::string_view n) {
        const std::uint64_t entryPrefix = entry->first.prefix();
        if (entryPrefix != prefix) return entryPrefix < prefix;
        const std::string_view e(entry->first);
        // Both names fill the key and the keys are equal, so the first eight bytes need no second
        // look.
        if (e.size() >= 8 && n.size() >= 8) return e.substr(8) < n.substr(8);
        // With a name under eight characters, equal keys may come from the zero filling, so the
        // whole texts decide.
        return e < n;
      });
  return static_cast<std::size_t>(at - sorted.begin());
}

// lowerBound gives only the place where the name would stand, which may be the end or hold another
// name; this check tells a hit from an insertion point.
PropertyMap::value_type* PropertyMap::entryAt(std::size_t position, std::string_view name) const {
  if (!storage_ || position >= storage_->sorted.size()) return nullptr;
  value_type* entry = storage_->sorted[position];
  return entry->first == name ? entry : nullptr;
}

// Adds the entry to the last block but not to the index; the caller must do that, or lookups will
// miss it.
PropertyMap::value_type& PropertyMap::store(std::string_view name, const Property* copyFrom) {
  constexpr std::size_t kFirstBlockSize = 8;
  if (!storage_) {
    addBlock(kFirstBlockSize);
  } else if (storage_->blocks.back().size() == storage_->blocks.back().capacity()) {
    // Each new block has twice the room of the last: after 8 come 16, 32 and 64, and a first block
    // of 10 is followed by one of 20.
    addBlock(2 * storage_->blocks.back().capacity());
  }
  std::vector<value_type>& block = storage_->blocks.back();
  // Within the capacity: nothing already stored moves.
  if (copyFrom != nullptr) {
    return block.emplace_back(std::piecewise_construct, std::forward_as_tuple(name), std::forward_as_tuple(*copyFrom));
  }
  return block.emplace_back(std::piecewise_construct, std::forward_as_tuple(name), std::forward_as_tuple());
}

// The position must come from lowerBound for the same name with no insertion in between, otherwise
// the index loses its order and binary search fails.
Property& PropertyMap::insertAt(std::size_t position, std::string_view name) {
  value_type& entry = store(name, nullptr);
  std::vector<value_type*>& sorted = storage_->sorted;
  try {
    sorted.insert(sorted.begin() + static_cast<std::ptrdiff_t>(position), &entry);
  } catch (...) {
    // The new entry is still the last of the last block, so removing it puts blocks and index back
    // in step.
    storage_->blocks.back().pop_back();
    throw;
  }
  return entry.second;
}

Property& PropertyMap::getOrCreate(std::string_view name) {
  const std::size_t at = lowerBound(name);
  if (value_type* entry = entryAt(at, name)) return entry->second;
  return insertAt(at, name);
}

Property* PropertyMap::createIfAbsent(std::string_view name) {
  const std::size_t at = lowerBound(name);
  // Null tells the caller that the name is taken; the existing property is left alone.
  if (entryAt(at, name) != nullptr) return nullptr;
  return &insertAt(at, name);
}

int PropertyMap::addValue(std::string_view name, const ValueVariant& value) {
  // Creates the property on first use. The same value added twice is kept twice.
  getOrCreate(name).appendValue(value);
  return 0;
}

const Property* PropertyMap::find(std::string_view name) const {
  const value_type* entry = entryAt(lowerBound(name), name);
  return entry != nullptr ? &entry->second : nullptr;
}

Property* PropertyMap::find(std::string_view name) {
  return const_cast<Property*>(static_cast<const PropertyMap*>(this)->find(name));
}

const Property& PropertyMap::at(std::string_view name) const {
  const Property* p = find(name);
  if (p == nullptr) throw std::out_of_range(std::string(name));
  return *p;
}

PropertyMap PropertyMap::collectPrefixed(std::string_view prefix) const {
  PropertyMap result;
  // The whole map is walked because the index order minds case while the prefix test does not:
  // "Rate1", "Size" and "rate2" stand in that order, so the matches for "rate" are not adjacent.
  for (const value_type& entry : *this) {
    // In name order: each one goes to the end of the result's index.
    if (startsWithIgnoringCase(entry.first, prefix)) {
      value_type& copy = result.store(entry.first, &entry.second);
      result.storage_->sorted.push_back(&copy);
    }
  }
  return result;
}

// A missing property, a missing Default attribute and a Default that no element's ID matches all
// end in the same empty value.
ValueVariant PropertyMap::defaultValueOf(std::string_view name) const {
  const Property* p = find(name);
  const IDElement* element = p != nullptr ? p->defaultElement() : nullptr;
  return element != nullptr ? element->value : ValueVariant();
}

const Property* PropertyMap::findPrefixedWithAttribute(std::string_view prefix, std::string_view attributeName,
                                                       const ValueVariant& value) const {
  // An empty value equals nothing, not even another empty one, so it finds no property here.
  return findPrefixedMatching(prefix, attributeName, value,
                              [](const ValueVariant& a, const ValueVariant& b) { return a == b; });
}

const Property* PropertyMap::findPrefixedMatching(std::string_view prefix, std::string_view attributeName,
                                                  const ValueVariant& value, const Predicate& predicate) const {
  for (const auto& [name, property] : *this) {
    if (!startsWithIgnoringCase(name, prefix)) continue;
    const ValueVariant* attribute = property.findAttribute(attributeName);
    // The predicate gets the property's attribute first and the wanted value second, which matters
    // for a one-sided test such as less-than. The first match in name order wins.
    if (attribute != nullptr && predicate(*attribute, value)) return &property;
  }
  return nullptr;
}

std::string PropertyMap::nameOfPrefixedMatching(std::string_view prefix, std::string_view attributeName,
                                                const ValueVariant& value, const Predicate& predicate) const {
  for (const auto& [name, property] : *this) {
    if (!startsWithIgnoringCase(name, prefix)) continue;
    const ValueVariant* attribute = property.findAttribute(attributeName);
    if (attribute != nullptr && predicate(*attribute, value)) return name;
  }
  return std::string();
}

const Property* findOrNull(const PropertyMap* map, std::string_view name) {
  return map != nullptr ? map->find(name) : nullptr;
}

void Property::appendValue(const ValueVariant& value) {
  // At capacity 0 this reserves nothing and emplace_back makes the first room; from then on the
  // room doubles.
  if (values.size() == values.capacity()) values.reserve(2 * values.capacity());
  values.emplace_back().value = value;
}

bool Property::isEmpty() const {
  return attributes.empty() && settings.empty() && values.empty() && namedElements.empty() && subProperties.empty();
}

// Default holds the ID of an element, not its position: with Default 1 and elements whose IDs are
// 5 and 1, the second is returned. Elements without an ID are passed over, and of equal IDs the
// first wins.
const IDElement* Property::defaultElement() const {
  const ValueVariant* def = findAttribute(kDefaultAttribute);
  if (def == nullptr) return nullptr;
  const int32_t wanted = def->asInt();
  for (const auto& element : values) {
    const ValueVariant* id = element.attributes.find(kIdAttribute);
    if (id != nullptr && id->asInt() == wanted) return &element;
  }
  return nullptr;
}

bool Property::isValueAvailable(int board, const ValueVariant& value) const {
  const auto it = find(values, value);
  if (it == values.end()) return false;
  const ValueVariant* availability = it->attributes.find(kAvailabilityAttribute);
  // An element with no condition attached is offered on every board.
  if (availability == nullptr) return true;
  const std::string expression = availability->toString();
  double result = 0.0;
  // The expression is checked together with this property's own settings. A non-zero return code
  // means there is no result to use, so the answer is no.
  if (const int rc = korva_seams::availabilityCheck(board, settings, expression, result); rc != 0) {
    KORVA_LOG(LogOnWarning, "Availability of '{}' on board {} not checked (result {}): value not offered",
              value.toString(), board, rc);
    return false;
  }
  // A NaN result means the expression failed: nothing says the value is
  // offered, so it is not.
  if (std::isnan(result)) {
    KORVA_LOG(LogOnWarning, "Availability expression '{}' failed on board {}: value '{}' not offered", expression,
              board, value.toString());
    return false;
  }
  // Every number but zero counts as yes, 0.5 and -1 included.
  return result != 0.0;
}

void Property::dump(std::ostream& os, int indent) const {
  // The indent must not be negative: the cast would turn it into a huge length.
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  dumpAttributes(os, attributes, indent);
  for (const auto& [name, s] : settings) {
    os << pad << "Setting " << name << " -> " << pad << "Type: " << s.Type << ", Path: " << s.Path
       << ", Item: " << s.Item << ", Unit: " << s.Unit << '\n';
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    os << pad << "Element " << i << " = ";
    dumpAttributes(os, values[i].attributes, indent);
    os << pad << pad << values[i].value.toString() << '\n';
  }
  for (const auto& [name, element] : namedElements) {
    os << pad << "NamedElement " << name << " = ";
    dumpAttributes(os, element.attributes, indent);
    os << pad << element.value.toString() << '\n';
  }
  for (const auto& [name, sub] : subProperties) {
    os << pad << "Property " << name << '\n';
    sub.dump(os, indent + 2);
  }
}

const Property& Property::empty() {
  // One shared object, made on the first call and kept until the program ends, so callers may hold
  // on to the reference.
  static const Property kEmpty;
  return kEmpty;
}

const ValueVariant* findAttributeOf(const Property* property, std::string_view name) {
  // Null in, null out, so the result of findOrNull or findProperty can be passed straight in
  // without a test.
  return property != nullptr ? property->findAttribute(name) : nullptr;
}

const Property* findProperty(const NamedElements* group, std::string_view name) {
  return group != nullptr ? group->properties.find(name) : nullptr;
}

}  // namespace Prop
