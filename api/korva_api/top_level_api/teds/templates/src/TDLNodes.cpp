// The template nodes: layout, decoding, encoding, XML values, names and
// printing of each kind of template line.
#include "TDLNodes.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>
#include <pugixml.hpp>
#include <set>

#include "ApiLog.h"
#include "TEDSBitStream.h"
#include "xpugi/text.h"
#include "xpugi/xpath.h"

namespace teds::tdl::nodes {

namespace {

// A TEDS image gives the element count of a struct array; a count above
// this is refused as corrupt rather than decoded row by row from nothing.
constexpr std::uint64_t kMaxArrayElements = 0xFFFF;

// A negative size becomes 0 here, because a plain cast to unsigned would turn -1 into a width of
// over four billion bits.
unsigned widthOf(std::int32_t bits) { return bits < 0 ? 0U : static_cast<unsigned>(bits); }

// All bits of a field of `bits` bits set (the no-value code).
std::uint64_t allOnes(unsigned bits) {
  // The test for 64 is needed because shifting a 64-bit value by 64 is undefined. A width of 4
  // gives 15, and a width of 0 gives 0.
  return bits >= 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1;
}

// Goes bit by bit, so any width works without building a mask. On a failure the bits already
// written stay in the stream.
bool writeAllOnes(TEDSBitStream& writer, unsigned bits) {
  for (unsigned i = 0; i < bits; ++i) {
    if (!writer.writeBit(1)) {
      return false;
    }
  }
  return true;
}

// A missing property and one with an empty text look the same here: both give the fallback. The
// integer and float lookups pass an empty fallback and use that to detect absence.
std::string lookupXmlText(const std::string& name, const pugi::xml_node& xmlNode, const std::string& fallback) {
  const std::string text = xpugi::getChildText(xpugi::findNode(xmlNode, "Template/Property", {{"Name", name}}));
  return text.empty() ? fallback : text;
}

// The whole text must be one decimal integer in the 32-bit range; "12", "+12" and "-12" are read,
// while "12 V" gives the fallback. The sign is taken off by hand because std::from_chars accepts
// no minus for an unsigned type and no plus for any type.
std::int32_t lookupXmlInt(const std::string& name, const pugi::xml_node& xmlNode, std::int32_t fallback) {
  const std::string text = lookupXmlText(name, xmlNode, {});
  if (text.empty()) {
    return fallback;
  }
  const bool negative = text.front() == '-';
  const std::size_t first = (negative || text.front() == '+') ? 1 : 0;
  // A digit must follow the sign directly, so a lone "-" or "+-5" gives the fallback.
  if (first >= text.size() || text[first] < '0' || text[first] > '9') {
    return fallback;
  }
  std::uint64_t magnitude = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data() + first, end, magnitude);
  if (result.ec != std::errc() || result.ptr != end) {
    return fallback;
  }
  const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  // The magnitude is tested as well as the value, because a huge positive number can wrap in the
  // signed conversion: 18446744073709551615 would become -1 and look valid. A magnitude of exactly
  // 2^31 passes the first test, so -2147483648 is accepted, and the upper bound then refuses
  // +2147483648.
  if (magnitude > std::uint64_t{1} << 31 || value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return fallback;
  }
  return static_cast<std::int32_t>(value);
}

// The number must fill the whole text, so "1.5 V" gives the fallback. std::from_chars expects a
// point as the decimal sign whatever the locale.
float lookupXmlFloat(const std::string& name, const pugi::xml_node& xmlNode, float fallback) {
  const std::string text = lookupXmlText(name, xmlNode, {});
  float value = 0.0F;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (text.empty() || result.ec != std::errc() || result.ptr != end) {
    return fallback;
  }
  return value;
}

// The code of a double rounded to the nearest integer, halves away from
// zero; empty when it is no code of a value in a field of `bits` bits (the
// decoder keeps codes of at most 32 bits). The all-ones code reads as no
// value, so a value that rounds to it has no code: written, it would be
// lost.
std::optional<std::uint32_t> roundedCode(double code, unsigned bits) {
  // For 8 bits the limit is 255 - 1 = 254: 254.4 rounds to 254 and is accepted, 254.5 rounds to
  // 255 and is refused. The finite test is needed because a NaN passes both comparisons. `bits`
  // must be at least 1, since the subtraction would wrap for 0; Property::encode returns before
  // that for an empty field.
  const double rounded = std::round(code);
  const auto limit = static_cast<double>(std::min<std::uint64_t>(allOnes(bits), 0xFFFFFFFFU) - 1);
  if (!std::isfinite(rounded) || rounded < 0.0 || rounded > limit) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(rounded);
}

// The words match the keywords of the template language, so a qualified name shows the function as
// a template would spell it. None and Named give an empty text here; qualifiedName() deals with
// both before it calls this.
const char* functionSuffix(FunctionKind kind) {
  switch (kind) {
    case FunctionKind::Default:
      return "DEFAULT";
    case FunctionKind::Initialize:
      return "INITIALIZE";
    case FunctionKind::CtrlFunctionMask:
      return "CTRLFUNCTIONMASK";
    case FunctionKind::ReadWrite:
      return "READWRITE";
    case FunctionKind::FunctionType:
      return "FUNCTIONTYPE";
    case FunctionKind::Function:
      return "FUNCTION";
    default:
      return "";
  }
}

}  // namespace

// Node ---------------------------------------------------------------------

Node::~Node() = default;
// These defaults suit a node that takes no bits and yields no value. They return true because a
// case or array that walks its nodes stops with a failure at the first false.
bool Node::decode(TEDSBitStream&, Values&) const { return true; }
bool Node::encode(TEDSBitStream&, const Value&) const { return true; }
bool Node::readXml(Values&, const pugi::xml_node&) const { return true; }
void Node::collectNames(const std::string&, bool, std::vector<std::string>&) const {}
std::int32_t Node::bitWidth() const { return 0; }

void Abstract::print(std::ostream& out, const std::string& indent) const { out << indent << text_ << std::endl; }

void Align::print(std::ostream& out, const std::string&) const {
  out << "<align read position to " << bits_ << " bits>" << std::endl;
}
bool Align::decode(TEDSBitStream&, Values&) const { return false; }
bool Align::readXml(Values&, const pugi::xml_node&) const { return false; }

void Spacing::print(std::ostream& out, const std::string&) const { out << std::endl; }

void UGId::print(std::ostream& out, const std::string& indent) const {
  out << indent << "UGID = " << value_;
  if (!description_.empty()) {
    out << " //" << description_;
  }
  out << std::endl;
}

void PhysicalUnit::print(std::ostream& out, const std::string&) const { out << "Unit '" << name_ << "'" << std::endl; }

// Enum ---------------------------------------------------------------------

std::size_t Enum::addText(std::string text) {
  // The returned position is also the item's code: itemText() and EnumProperty look items up by
  // it. Adding the items in another order would change what stored codes mean.
  items_.emplace_back(std::move(text));
  return items_.size() - 1;
}

// A number takes a position like a text does, so the codes of the items after it count it too.
std::size_t Enum::addNumber(double value) {
  items_.emplace_back(value);
  return items_.size() - 1;
}

// The result is empty for a negative index, for one past the last item and for an item that is a
// number, so a caller cannot tell these apart.
std::string Enum::itemText(std::int64_t index) const {
  if (index < 0 || static_cast<std::uint64_t>(index) >= items_.size()) {
    return {};
  }
  const auto* text = std::get_if<std::string>(&items_[static_cast<std::size_t>(index)]);
  return text == nullptr ? std::string() : *text;
}

void Enum::print(std::ostream& out, const std::string& indent) const {
  out << indent << "enum '" << name_ << "' <";
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (i != 0) {
      out << ", ";
    }
    // An item holds a string or a double; the generic lambda prints whichever it is.
    std::visit([&out](const auto& item) { out << item; }, items_[i]);
  }
  out << ">" << std::endl;
}

// EnumProperty -------------------------------------------------------------

EnumProperty::EnumProperty(std::string name, std::string description, AccessLevel accessLevel, std::int32_t sizeBits,
                           std::string enumName)
    : name_(std::move(name)),
      description_(std::move(description)),
      accessLevel_(accessLevel),
      sizeBits_(sizeBits),
      enumName_(std::move(enumName)) {}

void EnumProperty::print(std::ostream& out, const std::string& indent) const {
  out << indent << "Property '" << name_ << "'; type=Enum; sz=" << sizeBits_ << " //" << description_ << std::endl;
}

// The code comes from the fixed index, else from the fixed name, else from the bits of the field;
// only the last moves the reader. With the items Low, Mid, High, the bits for 2 give code 2 and
// text High, and the fixed name Mid gives code 1 and text Mid.
bool EnumProperty::decode(TEDSBitStream& reader, Values& values) const {
  std::int64_t index = 0;
  std::string text;
  bool textFromName = false;
  if (fixedIndex_) {
    index = *fixedIndex_;
  } else if (fixedName_) {
    text = *fixedName_;
    // An empty fixed name does not count as a name: the index stays 0 and the text is then taken
    // from item 0.
    textFromName = !text.empty();
  } else {
    index = static_cast<std::uint32_t>(reader.read(widthOf(sizeBits_)));
  }
  if (text.empty() && enumeration_ != nullptr) {
    text = enumeration_->itemText(index);
  }
  if (textFromName && enumeration_ != nullptr) {
    // A name that matches no item leaves -1, which becomes the code 0xFFFFFFFF in the value, while
    // the text keeps the name. Without an enumeration this search is skipped and the code stays 0.
    index = -1;
    const auto& items = enumeration_->items();
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto* item = std::get_if<std::string>(&items[i]);
      // The comparison is exact, letter case included, and number items are passed over. Of two
      // equal texts the first one gives the code.
      if (item != nullptr && *item == text) {
        index = static_cast<std::int64_t>(i);
        break;
      }
    }
  }
  values.push_back(Value::makeEnum(name_, static_cast<std::uint32_t>(index), std::move(text), this));
  return true;
}

bool EnumProperty::encode(TEDSBitStream& writer, const Value& value) const {
  // A fixed enumeration takes its value from the template and reads no
  // bits, so it writes none either.
  if (sizeBits_ <= 0 || isFixed()) {
    return true;
  }
  // A value that holds something other than an enumeration code is refused before a bit is
  // written.
  const auto* code = std::get_if<TEDSTemplateInstance::EnumValue>(&value.value);
  return code != nullptr && writer.write(widthOf(sizeBits_), code->code);
}

bool EnumProperty::readXml(Values& values, const pugi::xml_node& xmlNode) const {
  // The XML holds the item's code and not its text. A missing or unreadable entry counts as code
  // 0, so the text is then that of the first item.
  const std::int32_t index = lookupXmlInt(name_, xmlNode, 0);
  std::string text = enumeration_ == nullptr ? std::string() : enumeration_->itemText(index);
  values.push_back(Value::makeEnum(name_, static_cast<std::uint32_t>(index), std::move(text), this));
  return true;
}

// Property -----------------------------------------------------------------

Property::Property(std::string name, FunctionKind functionKind, std::string functionName, std::string description,
                   AccessLevel accessLevel, std::int32_t sizeBits)
    : name_(std::move(name)),
      functionKind_(functionKind),
      functionName_(std::move(functionName)),
      description_(std::move(description)),
      accessLevel_(accessLevel),
      sizeBits_(sizeBits),
      step_(std::numeric_limits<double>::quiet_NaN()) {}

// Without a fixed text, fixedValue_ keeps whatever it held before; this call does not clear it.
void Property::setType(DataType dataType, bool hasFixedText, const std::string& fixedText) {
  dataType_ = dataType;
  if (hasFixedText) {
    fixedValue_ = fixedText;
  }
}

// A fixed value given here is stored as a double. decode() later turns it into the 32 bits of a
// float, so that fixed and read values share one path.
void Property::setNumeric(DataType dataType, double start, double step, bool hasFixedReal, double fixedReal) {
  dataType_ = dataType;
  start_ = start;
  step_ = step;
  if (hasFixedReal) {
    fixedValue_ = fixedReal;
  }
}

// A property uses one form of unit at a time, so the unit pointer and the inline unit are dropped
// when texts are set.
void Property::setUnitTexts(std::string unitText, std::string unitName) {
  unit_ = nullptr;
  inlineUnit_.reset();
  unitText_ = std::move(unitText);
  unitName_ = std::move(unitName);
}

// The counterpart of setUnitTexts(): the unit name and the unit pointer are dropped, and the text
// stays beside the inline unit.
void Property::setInlineUnit(std::string unitText, std::int32_t kind, const UnitDefinition::Exponents& exponents,
                             double scale, double offset) {
  unitName_.clear();
  unit_ = nullptr;
  unitText_ = std::move(unitText);
  inlineUnit_.emplace(kind, exponents, scale, offset);
}

// A property Gain with the Default function gives Gain[DEFAULT], and with a function named abc it
// gives Gain[abc]. matchingNode() compares this form, so a value named plain Gain does not match a
// function line of the same property.
std::string Property::qualifiedName() const {
  if (functionKind_ == FunctionKind::None) {
    return name_;
  }
  return name_ + "[" + (functionKind_ == FunctionKind::Named ? functionName_ : functionSuffix(functionKind_)) + "]";
}

void Property::print(std::ostream& out, const std::string& indent) const {
  out << indent << "Property '" << qualifiedName() << "'; type=" << static_cast<std::int32_t>(dataType_)
      << "; sz=" << sizeBits_ << " //" << description_ << std::endl;
}

void Property::collectNames(const std::string& prefix, bool usePrefix, std::vector<std::string>& names) const {
  // The plain name is used, without the function suffix, so a property and its function lines give
  // the same name.
  names.push_back(usePrefix ? prefix + name_ : name_);
}

// decode(), encode() and readXml() ask this before they look at a fixed value, so all three treat
// the same types as text. A text type added to DataType belongs here and in decodeText() and
// encodeText().
bool Property::isText() const {
  switch (dataType_) {
    case DataType::Chr5:
    case DataType::ASCII:
    case DataType::Unicode:
    case DataType::String5:
    case DataType::String7:
    case DataType::String16:
      return true;
    default:
      return false;
  }
}

// ConRes is linear: start 10, step 0.5 and code 4 give 4 * 0.5 + 10 = 12. ConRelRes grows by a
// constant factor: start 1, step 0.05 and code 2 give 1.1 squared, 1.21. Single takes the code as
// the bits of a float, so 0x3F800000 gives 1.0. encode() holds the inverse formulas, and a change
// here needs the same change there.
Value Property::numericValue(std::uint32_t code, bool noValue) const {
  switch (dataType_) {
    case DataType::Date:
      return noValue ? Value::makeNone(name_, this) : Value::makeDate(name_, code, this);
    case DataType::UnInt:
      return noValue ? Value::makeNone(name_, this) : Value::makeUnInt(name_, code, this);
    case DataType::ConRelRes:
      return noValue ? Value::makeNone(name_, this)
                     : Value::makeFloat(name_, start_ * std::pow(1.0 + 2.0 * step_, static_cast<double>(code)), this);
    case DataType::ConRes:
      return noValue ? Value::makeNone(name_, this)
                     : Value::makeFloat(name_, static_cast<double>(code) * step_ + start_, this);
    default:  // Single: every code is a number
      return Value::makeFloat(name_, static_cast<double>(std::bit_cast<float>(code)), this);
  }
}

bool Property::decodeText(TEDSBitStream& reader, Values& values) const {
  // The field size means two things. For Chr5, ASCII and Unicode it is the size of the whole text,
  // so 35 bits of Chr5 hold 7 characters. For the String types it is the width of a length field
  // that stands before the characters.
  const unsigned width = widthOf(sizeBits_);
  std::string text;
  switch (dataType_) {
    case DataType::Chr5:
      readChr5String(reader, width / 5, text);
      break;
    case DataType::ASCII:
      readASCIIString(reader, width / 7, text);
      break;
    case DataType::Unicode:
      readUnicodeString(reader, width / 16, text);
      break;
    default: {
      const unsigned charBits = dataType_ == DataType::String5 ? 5 : dataType_ == DataType::String7 ? 7 : 16;
      // The length counts characters, not bits. It is compared with the remaining bits divided by
      // the character size, because multiplying a large length by that size could overflow and
      // pass the test.
      const std::uint64_t length = reader.read(width);
      // A length the rest of the image cannot hold is a corrupt field.
      if (length > reader.remainingBits() / charBits) {
        return false;
      }
      if (charBits == 5) {
        readChr5String(reader, length, text);
      } else if (charBits == 7) {
        readASCIIString(reader, length, text);
      } else {
        readUnicodeString(reader, length, text);
      }
    }
  }
  values.push_back(Value::makeString(name_, std::move(text), this));
  return true;
}

bool Property::decode(TEDSBitStream& reader, Values& values) const {
  // A function line describes another aspect of a property and has no data in the image, so it
  // reads no bits and adds no value. True lets the caller go on with the next node.
  if (functionKind_ != FunctionKind::None) {
    return true;
  }
  if (isText()) {
    return decodeText(reader, values);
  }
  std::uint32_t code = 0;
  bool noValue = false;
  if (const auto* text = std::get_if<std::string>(&fixedValue_)) {
    // Leading digits are converted; a text that does not begin with one leaves the code at 0.
    std::from_chars(text->data(), text->data() + text->size(), code);
  } else if (const auto* integer = std::get_if<std::uint32_t>(&fixedValue_)) {
    code = *integer;
  } else if (const auto* real = std::get_if<double>(&fixedValue_)) {
    // The real goes through the bits of a float, as if it had been read: for Single, 1.0 becomes
    // 0x3F800000 and numericValue() turns it back into 1.0.
    code = std::bit_cast<std::uint32_t>(static_cast<float>(*real));
  } else {
    const unsigned width = widthOf(sizeBits_);
    const std::uint64_t raw = reader.read(width);
    code = static_cast<std::uint32_t>(raw);
    // The comparison uses the raw 64 bits, before the cut to 32. An 8-bit field holding 255 is
    // read as no value. A fixed value does not come through here, so it is not taken for the
    // no-value code.
    noValue = raw == allOnes(width);
  }
  // The field has been read by now, so a type that adds no value still moves the reader past its
  // bits and the next field starts at the right place.
  switch (dataType_) {
    case DataType::Date:
    case DataType::UnInt:
    case DataType::ConRelRes:
    case DataType::ConRes:
    case DataType::Single:
      values.push_back(numericValue(code, noValue));
      break;
    default:  // bit fields and an unset type carry no value
      break;
  }
  return true;
}

bool Property::encodeText(TEDSBitStream& writer, const std::string& text) const {
  const unsigned width = widthOf(sizeBits_);
  switch (dataType_) {
    case DataType::Chr5:
    case DataType::ASCII: {
      // Exactly the characters the decoder reads: padded with spaces, a
      // longer text cut.
      const bool chr5 = dataType_ == DataType::Chr5;
      // The same division as in decodeText(): both sides must agree on the number of characters.
      const std::size_t count = width / (chr5 ? 5 : 7);
      std::string field = text;
      if (field.size() > count) {
        KORVA_LOG(LogOnWarning, "Text '{}' of property '{}' cut to {} characters.", logSafeText(text), name_, count);
      }
      field.resize(count, ' ');
      return chr5 ? writeChr5String(writer, field) : writeASCIIString(writer, field);
    }
    case DataType::String5:
    case DataType::String7: {
      // Checked before the first write, so a text that is too long leaves the stream as it was.
      if (!fitsBits(text.size(), width)) {
        KORVA_LOG(LogOnError, "Text of {} characters does not fit the length field of property '{}'.", text.size(),
                  name_);
        return false;
      }
      // The length goes first and the characters follow, in the order in which decodeText() reads
      // them.
      return writer.write(width, text.size()) &&
             (dataType_ == DataType::String5 ? writeChr5String(writer, text) : writeASCIIString(writer, text));
    }
    case DataType::String16:
      return writeUnicodeString(writer, width, text);
    default:  // Unicode of fixed length is not written
      return false;
  }
}

bool Property::encode(TEDSBitStream& writer, const Value& value) const {
  const unsigned width = widthOf(sizeBits_);
  // A property without bits counts as written, whatever the value holds.
  if (width == 0) {
    return true;
  }
  if (isText()) {
    const auto* text = std::get_if<std::string>(&value.value);
    return text != nullptr && encodeText(writer, *text);
  }
  // A fixed value comes from the template and takes no bits in the image.
  if (hasFixed()) {
    return true;
  }
  // Bit fields and an unset type are refused here, before the no-value case, so not even an
  // all-ones field is written for them.
  switch (dataType_) {
    case DataType::Date:
    case DataType::UnInt:
    case DataType::ConRelRes:
    case DataType::ConRes:
    case DataType::Single:
      break;
    default:
      return false;
  }
  if (value.type == Value::ValueType::None) {
    // decode() reads this pattern back as no value for the four types that have one.
    return writeAllOnes(writer, width);
  }
  if (dataType_ == DataType::Date || dataType_ == DataType::UnInt) {
    const auto* integer = std::get_if<std::uint32_t>(&value.value);
    return integer != nullptr && writer.write(width, *integer);
  }
  // ConRes, ConRelRes and Single take their value as a double; an integer value given for one of
  // them is refused, not converted.
  const auto* real = std::get_if<double>(&value.value);
  if (real == nullptr) {
    return false;
  }
  if (dataType_ == DataType::Single) {
    return writer.write(width, std::bit_cast<std::uint32_t>(static_cast<float>(*real)));
  }
  // The inverse of numericValue(): with start 10 and step 0.5 the value 12 gives code 4; with
  // start 1 and step 0.05 the value 1.21 gives ln 1.21 / ln 1.1, about 2. A step of 0 or a
  // negative ratio to the start gives an infinite or NaN code, which roundedCode() refuses.
  const double exactCode =
      dataType_ == DataType::ConRes ? (*real - start_) / step_ : std::log(*real / start_) / std::log(1.0 + 2.0 * step_);
  const auto code = roundedCode(exactCode, width);
  if (!code) {
    KORVA_LOG(LogOnError, "Value {} of property '{}' is outside its {}-bit range.", *real, name_, width);
    return false;
  }
  return writer.write(width, *code);
}

bool Property::readXml(Values& values, const pugi::xml_node& xmlNode) const {
  if (functionKind_ != FunctionKind::None) {
    return true;
  }
  if (isText()) {
    values.push_back(Value::makeString(name_, lookupXmlText(name_, xmlNode, {}), this));
    return true;
  }
  if (dataType_ == DataType::Single) {
    if (sizeBits_ == 0) {
      values.push_back(Value::makeNone(name_, this));
    } else {
      const auto* real = std::get_if<double>(&fixedValue_);
      // For Single the fixed value is a fallback: a number in the XML wins over it. For the other
      // numeric types a fixed value wins and the XML is not asked.
      const float fallback = real == nullptr ? 0.0F : static_cast<float>(*real);
      values.push_back(Value::makeFloat(name_, lookupXmlFloat(name_, xmlNode, fallback), this));
    }
    return true;
  }
  std::uint32_t code = 0;
  bool noValue = false;
  if (hasFixed()) {
    const auto* integer = std::get_if<std::uint32_t>(&fixedValue_);
    code = integer == nullptr ? 0 : *integer;
  } else {
    // The XML holds the stored code, not the scaled value: for ConRes with start 10 and step 0.5
    // the entry 4 gives 12. In an 8-bit field the entry 255 stands for no value.
    code = static_cast<std::uint32_t>(lookupXmlInt(name_, xmlNode, 0));
    noValue = code == allOnes(widthOf(sizeBits_));
  }
  switch (dataType_) {
    case DataType::Date:
    case DataType::UnInt:
    case DataType::ConRelRes:
    case DataType::ConRes:
      values.push_back(numericValue(code, noValue));
      break;
    default:
      break;
  }
  return true;
}

// SelectCase ---------------------------------------------------------------

SelectCase::SelectCase(std::string name, AccessLevel accessLevel, std::int32_t selectorBits)
    : name_(std::move(name)), accessLevel_(accessLevel), selectorBits_(selectorBits) {
  // The selector width sets the number of slots: 3 bits give 8 cases and 0 bits give 1. A width
  // outside the range leaves no slots, so that setCaseName() and addNode() refuse each index. The
  // bound also keeps the shift and the allocation small.
  if (selectorBits >= 0 && selectorBits <= kMaxSelectorBits) {
    const std::size_t count = std::size_t{1} << selectorBits;
    cases_.resize(count);
    caseNames_.resize(count);
  }
}

// The parser relies on the false result to reject a case whose number does not fit the selector.
// Setting a name twice keeps the later one.
bool SelectCase::setCaseName(std::size_t caseIndex, std::string text) {
  if (caseIndex >= caseNames_.size()) {
    return false;
  }
  caseNames_[caseIndex] = std::move(text);
  return true;
}

// The select case takes ownership of the node. On a false result the node is destroyed together
// with the parameter.
bool SelectCase::addNode(std::size_t caseIndex, std::unique_ptr<Node> node) {
  if (caseIndex >= cases_.size() || !node) {
    return false;
  }
  cases_[caseIndex].push_back(std::move(node));
  return true;
}

std::size_t SelectCase::nodeCount(std::size_t caseIndex) const {
  return caseIndex < cases_.size() ? cases_[caseIndex].size() : 0;
}

// The select case keeps ownership of the node; null means that there is no such case or position.
const Node* SelectCase::node(std::size_t caseIndex, std::size_t position) const {
  if (caseIndex >= cases_.size() || position >= cases_[caseIndex].size()) {
    return nullptr;
  }
  return cases_[caseIndex][position].get();
}

std::string SelectCase::caseName(std::size_t caseIndex) const {
  return caseIndex < caseNames_.size() ? caseNames_[caseIndex] : std::string();
}

// Appends in case order, each nested select case before its own nodes. It does not go into struct
// arrays: the array itself is listed, its members are not.
void SelectCase::collectCaseNodes(std::vector<const Node*>& nodes) const {
  for (const auto& nodeList : cases_) {
    for (const auto& caseNode : nodeList) {
      nodes.push_back(caseNode.get());
      if (const auto* nested = dynamic_cast<const SelectCase*>(caseNode.get())) {
        nested->collectCaseNodes(nodes);
      }
    }
  }
}

void SelectCase::print(std::ostream& out, const std::string& indent) const {
  out << indent << "select case //" << name_ << std::endl;
  for (std::size_t i = 0; i < cases_.size(); ++i) {
    out << indent << " case " << i << ":" << std::endl;
    for (const auto& caseNode : cases_[i]) {
      caseNode->print(out, indent + "  ");
    }
  }
}

bool SelectCase::decode(TEDSBitStream& reader, Values& values) const {
  const auto index = static_cast<std::uint32_t>(reader.read(widthOf(selectorBits_)));
  // The selector is added before the values of its case, all in one flat list. encodeValues()
  // walks that list in order, so the selector is written ahead of the fields it announces.
  values.push_back(Value::makeSelect({}, index, this));
  // A selector without a slot is no error: its value is kept and no case nodes are read.
  if (index < cases_.size()) {
    for (const auto& caseNode : cases_[index]) {
      if (!caseNode->decode(reader, values)) {
        return false;
      }
    }
  }
  return true;
}

// Writes the selector alone. The values of the chosen case are entries of their own in the list
// and are written by their own nodes.
bool SelectCase::encode(TEDSBitStream& writer, const Value& value) const {
  if (selectorBits_ <= 0) {
    return true;
  }
  const auto* code = std::get_if<TEDSTemplateInstance::EnumValue>(&value.value);
  return code != nullptr && writer.write(widthOf(selectorBits_), code->code);
}

bool SelectCase::readXml(Values& values, const pugi::xml_node& xmlNode) const {
  // The selector is not looked up in the XML: case 0 is taken and its nodes are read in order.
  values.push_back(Value::makeSelect({}, 0, this));
  if (!cases_.empty()) {
    for (const auto& caseNode : cases_[0]) {
      if (!caseNode->readXml(values, xmlNode)) {
        return false;
      }
    }
  }
  return true;
}

void SelectCase::collectNames(const std::string& prefix, bool usePrefix, std::vector<std::string>& names) const {
  std::vector<std::string> caseNames;
  for (const auto& nodeList : cases_) {
    for (const auto& caseNode : nodeList) {
      caseNode->collectNames(prefix, usePrefix, caseNames);
    }
  }
  // The set lists a name once when several cases share it, and it also sorts the names. Names that
  // were in the list before this call are not compared.
  const std::set<std::string> unique(caseNames.begin(), caseNames.end());
  names.insert(names.end(), unique.begin(), unique.end());
}

// StructArray --------------------------------------------------------------

StructArray::StructArray(std::string name, std::string description, AccessLevel accessLevel, std::int32_t countBits)
    : name_(std::move(name)), description_(std::move(description)), accessLevel_(accessLevel), countBits_(countBits) {}

const Node* StructArray::child(std::size_t position) const {
  return position < children_.size() ? children_[position].get() : nullptr;
}

void StructArray::print(std::ostream& out, const std::string& indent) const {
  out << indent << "array '" << name_ << "'";
  if (!description_.empty()) {
    out << " //" << description_;
  }
  out << std::endl;
  for (const auto& member : children_) {
    member->print(out, indent + "  ");
  }
}

bool StructArray::decode(TEDSBitStream& reader, Values& values) const {
  const std::uint64_t count = reader.read(widthOf(countBits_));
  // The count is checked before reserve(), so a corrupt count field cannot ask for a huge
  // allocation.
  if (count > kMaxArrayElements) {
    return false;
  }
  std::vector<TEDSTemplateInstance::StructElement> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t element = 0; element < count; ++element) {
    // Each element gets its own list, so member values do not mix with those around the array. If
    // a member fails, the rows read so far are dropped and `values` stays unchanged.
    Values row;
    for (const auto& member : children_) {
      if (!member->decode(reader, row)) {
        return false;
      }
    }
    rows.push_back(std::move(row));
  }
  values.push_back(Value::makeArray(name_, std::move(rows), this));
  return true;
}

bool StructArray::encode(TEDSBitStream& writer, const Value& value) const {
  const auto* rows = std::get_if<std::vector<TEDSTemplateInstance::StructElement>>(&value.value);
  const unsigned width = widthOf(countBits_);
  // Tested before the count is written: a count that does not fit its field would make a reader
  // take the wrong number of rows.
  if (rows == nullptr || rows->size() > kMaxArrayElements || !fitsBits(rows->size(), width)) {
    return false;
  }
  if (!writer.write(width, rows->size())) {
    return false;
  }
  for (const auto& row : *rows) {
    // The members are passed as candidates, so a row value that carries no node can still be
    // matched by name.
    if (!encodeValues(writer, row, children_)) {
      return false;
    }
  }
  return true;
}

bool StructArray::readXml(Values& values, const pugi::xml_node&) const {
  // No rows are taken from the XML; the empty array keeps the array's place in the list of values.
  values.push_back(Value::makeArray(name_, {}, this));
  return true;
}

void StructArray::collectNames(const std::string& prefix, bool usePrefix, std::vector<std::string>& names) const {
  // The path grows with the nesting: a member x of array B inside array A is listed as A|B|x. The
  // array itself adds no name. Without prefixes the names of all members are plain.
  const std::string memberPrefix = usePrefix ? prefix + name_ + "|" : prefix;
  for (const auto& member : children_) {
    member->collectNames(memberPrefix, usePrefix, names);
  }
}

// Encoding a list of values --------------------------------------------------

namespace {

// The first candidate of the right class with the right name wins. Enumeration values are compared
// with the plain name, the others with the qualified name.
const Node* matchingNode(const Value& value, const NodeList& candidates) {
  using ValueType = Value::ValueType;
  for (const auto& candidate : candidates) {
    switch (value.type) {
      case ValueType::String:
      case ValueType::Float:
      case ValueType::UnInt:
      case ValueType::Date:
        if (const auto* property = dynamic_cast<const Property*>(candidate.get());
            property != nullptr && property->qualifiedName() == value.name) {
          return property;
        }
        break;
      case ValueType::Enum:
        if (const auto* property = dynamic_cast<const EnumProperty*>(candidate.get());
            property != nullptr && property->name() == value.name) {
          return property;
        }
        break;
      default:
        // Values of other types, such as selectors, arrays and no-value entries, cannot be found
        // by name; they must carry their node.
        return nullptr;
    }
  }
  return nullptr;
}

}  // namespace

bool encodeValues(TEDSBitStream& writer, const Values& values, const NodeList& candidates) {
  for (const auto& value : values) {
    // The node stored in a value is preferred, since it is exact even when names repeat; the
    // search by name serves values made without one. The order of the values decides the order of
    // the bits, not the order of the candidates. A failure leaves the bits written before it in
    // the stream.
    const Node* node = value.node != nullptr ? value.node : matchingNode(value, candidates);
    if (node == nullptr || !node->encode(writer, value)) {
      return false;
    }
  }
  return true;
}

}  // namespace teds::tdl::nodes
