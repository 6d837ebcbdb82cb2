// The TEDS of one chip as the XML element "TEDSData".
#include "TEDSPublisher.h"

#include <fmt/core.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "AiValueNames.h"
#include "KADData.h"
#include "TEDSTemplate.h"

namespace teds {

namespace {

constexpr std::array<const char*, 8> kChipNames{"",        "Unsupported TEDS", "DS2431", "DS2433",
                                                "DS2430A", "DS28EC20",         "DS2432", "DS2406"};

std::string trimmed(const char* text) {
  std::string value(text);
  const auto first = value.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = value.find_last_not_of(" \t\r\n");
  return value.substr(first, last - first + 1);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Pushes the text only when it is not empty.
void setText(pugi::xml_node node, const std::string& text) {
  if (!text.empty()) node.text().set(text.c_str());
}

bool readsTrue(const pugi::xml_attribute& attribute) {
  const char c = attribute.value()[0];
  return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

// A whole decimal integer; throws TEDSDataFormatError.
long long decimal(const std::string& text, const char* what) {
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE)
    throw TEDSDataFormatError(fmt::format("{} is no decimal number: \"{}\"", what, text));
  return value;
}

std::uint32_t unsignedOf(const pugi::xml_node& node, const char* attribute) {
  const pugi::xml_attribute found = node.attribute(attribute);
  if (!found) throw TEDSDataFormatError(fmt::format("\"{}\" is missing", attribute));
  const long long value = decimal(trimmed(found.value()), attribute);
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::uint32_t>::max())
    throw TEDSDataFormatError(fmt::format("\"{}\" is out of range", attribute));
  return static_cast<std::uint32_t>(value);
}

double realOf(const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size())
    throw TEDSDataFormatError(fmt::format("no real number: \"{}\"", text));
  return value;
}

// The shortest text that reads back to the same value, plain rather than
// with an exponent where that is as short: -200 is "-200", not "-2e+02".
std::string realText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[40];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, written.ptr);
}

std::uint64_t serialOf(const std::string& text) {
  std::uint64_t value = 0;
  for (char c : text) {
    const int digit = hexDigit(c);
    if (digit < 0) throw TEDSDataFormatError(fmt::format("no hex text: \"{}\"", text));
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return value;
}

void readProperty(const pugi::xml_node& element, TEDSTemplateInstance& instance) {
  using Property = TEDSTemplateInstance::Property;
  std::string name = element.attribute("Name").value();
  const std::string text = trimmed(element.child_value());
  const auto type = static_cast<std::int32_t>(unsignedOf(element, "Type"));
  switch (static_cast<Property::ValueType>(type)) {
    case Property::ValueType::String:
      instance.addProperty(Property::makeString(std::move(name), text, nullptr));
      break;
    case Property::ValueType::Float:
      instance.addProperty(Property::makeFloat(std::move(name), realOf(text), nullptr));
      break;
    case Property::ValueType::UnInt:
      instance.addProperty(
          Property::makeUnInt(std::move(name), static_cast<std::uint32_t>(decimal(text, "the value")), nullptr));
      break;
    case Property::ValueType::Date:
      instance.addProperty(
          Property::makeDate(std::move(name), static_cast<std::uint32_t>(decimal(text, "the value")), nullptr));
      break;
    case Property::ValueType::Enum:
      instance.addProperty(
          Property::makeEnum(std::move(name), static_cast<std::uint32_t>(decimal(text, "the value")), "", nullptr));
      break;
    case Property::ValueType::None: {
      // No value kind: the field's template tells the kind of a text given
      // for it; an empty text keeps the field without a value.
      Property none = Property::makeNone(std::move(name), nullptr);
      if (!text.empty()) none.value = text;
      instance.addProperty(std::move(none));
      break;
    }
    default:
      instance.addProperty(Property{});
      break;
  }
}

}  // namespace

std::string toHex(const rompagedata_t& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(2 * bytes.size());
  for (std::uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

rompagedata_t fromHex(const std::string& text) {
  if (text.size() % 2 != 0) throw TEDSDataFormatError(fmt::format("odd number of hex digits: \"{}\"", text));
  rompagedata_t bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = hexDigit(text[i]);
    const int low = hexDigit(text[i + 1]);
    if (high < 0 || low < 0) throw TEDSDataFormatError(fmt::format("no hex text: \"{}\"", text));
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return bytes;
}

const char* getTEDSTypeName(int type) {
  return type >= 0 && type < static_cast<int>(kChipNames.size()) ? kChipNames[static_cast<std::size_t>(type)]
                                                                 : kChipNames[1];
}

int tedsTypeFromName(const std::string& name) {
  for (std::size_t type = TEDSTYPE_DS2431; type < kChipNames.size(); ++type) {
    if (name == kChipNames[type]) return static_cast<int>(type);
  }
  return TEDSTYPE_UNSUPPORTED;
}

std::string getSerialNumberText(std::uint64_t serial) { return fmt::format("{:012X}", serial & 0xFFFFFFFFFFFFull); }

std::string propertyValueText(const TEDSTemplateInstance::Property& property) {
  using Value = TEDSTemplateInstance::PropertyValue;
  struct Visitor {
    std::string operator()(std::uint32_t value) const { return std::to_string(value); }
    std::string operator()(double value) const { return realText(value); }
    std::string operator()(const std::string& text) const { return text; }
    std::string operator()(const std::vector<TEDSTemplateInstance::StructElement>&) const { return {}; }
    std::string operator()(const TEDSTemplateInstance::EnumValue& value) const { return std::to_string(value.code); }
  };
  if (property.type == TEDSTemplateInstance::Property::ValueType::None) return {};
  return std::visit(Visitor{}, static_cast<const Value&>(property.value));
}

void TEDSPublisher::setKADData(std::shared_ptr<const KADData> data, bool modeSupported) {
  adapter_ = std::move(data);
  adapterModeSupported_ = modeSupported;
}

std::shared_ptr<pugi::xml_document> TEDSPublisher::toXML() const {
  auto document = std::make_shared<pugi::xml_document>();
  if (!record_) return document;
  const IfTEDSData& record = *record_;
  pugi::xml_node root = document->append_child("TEDSData");
  setText(root.append_child("TEDSType"), getTEDSTypeName(record.getTEDSType()));
  setText(root.append_child("SerialNumber"), getSerialNumberText(record.getSerialNumber()));
  for (unsigned i = 0; i < record.getMemRegionCount(); ++i) {
    pugi::xml_node region = root.append_child("MemoryRegion");
    region.append_attribute("Name").set_value(record.getMemRegionName(i).c_str());
    region.append_attribute("Writeable").set_value(record.isWriteable(i) ? "true" : "false");
    pugi::xml_node size = region.append_child("MemorySize");
    size.append_attribute("Unit").set_value("Byte");
    setText(size, std::to_string(record.getMemRegionSize(i)));
    setText(region.append_child("Data"), toHex(record.getMemRegionData(i)));
  }
  setText(root.append_child("ROMCodeRaw"), toHex(record.getROMCodeRaw()));
  if (adapter_) {
    pugi::xml_node info = root.append_child("KADInfo");
    const std::string type = getKADTypeName(adapter_->getKADType());
    if (!type.empty()) info.append_attribute("KADType").set_value(type.c_str());
    const std::int32_t mode = adapter_->getPreferredMode();
    const std::string modeName =
        mode < 0 ? "UNKNOWN KAD MODE" : getAIPropertyCodeName(static_cast<std::uint32_t>(mode), kAiInputModeGroup);
    if (!modeName.empty()) {
      info.append_attribute("KADPrefMode").set_value(modeName.c_str());
      info.append_attribute("KADPrefModeSupported").set_value(adapterModeSupported_ ? "true" : "false");
    }
    const std::string serial = adapter_->getSerialNumber();
    if (!serial.empty()) info.append_attribute("SerialNumber").set_value(serial.c_str());
  }
  if (record.hasIOPorts() && record.getIOPorts().valid) {
    const IOPortsData ports = record.getIOPorts();
    pugi::xml_node port = root.append_child("IOPort");
    port.append_attribute("ChannelA").set_value(ports.channelA ? "true" : "false");
    port.append_attribute("ChannelB").set_value(ports.channelB ? "true" : "false");
  }
  if (description_ && !description_->instances.empty()) {
    const TEDSDescription& teds = *description_;
    pugi::xml_node info = root.append_child("TEDSInfo");
    info.append_attribute("Manufacturer").set_value(teds.manufacturerId);
    info.append_attribute("Serial").set_value(teds.serialNumber);
    info.append_attribute("TedsVersion").set_value(teds.version);
    info.append_attribute("Model").set_value(teds.modelNumber);
    info.append_attribute("VersionLetter").set_value(std::string(1, teds.versionLetter).c_str());
    info.append_attribute("VersionNumber").set_value(teds.versionNumber);
    for (const TEDSTemplateInstance& instance : teds.instances) {
      pugi::xml_node templ = info.append_child("Template");
      templ.append_attribute("Number").set_value(instance.templateId);
      templ.append_attribute("Manufacturer").set_value(instance.manufacturerId);
      if (instance.templateDef != nullptr) {
        templ.append_attribute("Title").set_value(instance.templateDef->name.c_str());
        templ.append_attribute("Abstract").set_value(instance.templateDef->abstractText().c_str());
      }
      const std::uint32_t count = instance.countProperties();
      for (std::uint32_t k = 0; k < count; ++k) {
        TEDSTemplateInstance::Property property;
        if (!instance.getProperty(k, property)) continue;
        pugi::xml_node element = templ.append_child("Property");
        element.append_attribute("Name").set_value(property.name.c_str());
        element.append_attribute("Type").set_value(static_cast<int>(property.type));
        setText(element, propertyValueText(property));
      }
    }
  }
  return document;
}

bool TEDSPublisher::fromXML(const std::string& text) {
  pugi::xml_document document;
  if (!document.load_string(text.c_str())) return false;
  return fromXML(document.first_child());
}

bool TEDSPublisher::fromXML(const pugi::xml_node& node) {
  if (!node || !record_) return false;
  pugi::xml_node source = node;
  const pugi::xml_node first = node.child("TEDSData");
  if (first) {
    if (first.next_sibling("TEDSData")) return false;
    source = first;
  }
  IfTEDSData& record = *record_;
  if (const pugi::xml_node type = source.child("TEDSType")) {
    record.setTEDSType(tedsTypeFromName(trimmed(type.child_value())));
  }
  if (const pugi::xml_node serial = source.child("SerialNumber")) {
    record.setSerialNumber(serialOf(trimmed(serial.child_value())));
  }
  if (const pugi::xml_node rom = source.child("ROMCodeRaw")) record.setROMCodeRaw(fromHex(trimmed(rom.child_value())));
  unsigned i = 0;
  for (pugi::xml_node region : source.children("MemoryRegion")) {
    if (i >= record.getMemRegionCount()) return false;
    if (record.getMemRegionName(i) != region.attribute("Name").value()) return false;
    if (const pugi::xml_attribute writeable = region.attribute("Writeable")) {
      record.setWriteable(i, readsTrue(writeable));
    }
    const pugi::xml_node data = region.child("Data");
    if (!data) return false;
    record.setMemRegionData(i, fromHex(trimmed(data.child_value())));
    ++i;
  }
  if (const pugi::xml_node port = source.child("IOPort")) {
    record.setIOPorts({readsTrue(port.attribute("ChannelA")), readsTrue(port.attribute("ChannelB")), true});
  } else {
    record.setIOPorts({});
  }
  const pugi::xml_node info = source.child("TEDSInfo");
  if (description_ && info) {
    TEDSDescription& teds = *description_;
    teds.manufacturerId = unsignedOf(info, "Manufacturer");
    teds.modelNumber = unsignedOf(info, "Model");
    teds.serialNumber = unsignedOf(info, "Serial");
    teds.version = static_cast<std::int32_t>(unsignedOf(info, "TedsVersion"));
    teds.versionNumber = unsignedOf(info, "VersionNumber");
    const std::string letter = info.attribute("VersionLetter").value();
    if (letter.size() != 1) throw TEDSDataFormatError(fmt::format("no version letter: \"{}\"", letter));
    teds.versionLetter = letter[0];
    for (pugi::xml_node templ : info.children("Template")) {
      TEDSTemplateInstance instance;
      instance.reset(unsignedOf(templ, "Manufacturer"), unsignedOf(templ, "Number"), nullptr);
      for (pugi::xml_node property : templ.children("Property")) readProperty(property, instance);
      teds.instances.push_back(std::move(instance));
    }
  }
  return true;
}

}  // namespace teds
