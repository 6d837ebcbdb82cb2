// The scan descriptor entry record and its Channel element.
#include "ScanDescriptor.h"

#include <pugixml.hpp>
#include <sstream>
#include <utility>

ScanDescriptorData::ScanDescriptorData(std::string name, std::int32_t channelType, std::int32_t index,
                                       std::int32_t offset, std::int32_t size, std::int32_t pos)
    : channelType_(channelType), name_(std::move(name)), index_(index), offset_(offset), size_(size), pos_(pos) {}

bool ScanDescriptorData::isValid() const {
  return !name_.empty() && channelType_ != 10 && (size_ != 0 || !subEntries_.empty());
}

const char* ScanDescriptorData::getTypeName(std::int32_t channelType) {
  switch (channelType) {
    case 0:
      return "Analog";
    case 1:
      return "Counter";
    case 2:
      return "Counter/Sub";
    case 3:
      return "Discret";
    case 4:
      return "BoardCounter";
    case 5:
      return "BoardCounter/Sub";
    case 7:
      return "Counter/SubA";
    case 8:
      return "Counter/SubB";
    case 9:
      return "Counter/SubZ";
    default:
      return "Unknown";
  }
}

void ScanDescriptorData::toXML(pugi::xml_document& document, int version) const {
  pugi::xml_node channel = document.append_child("Channel");
  channel.append_attribute("type") = getTypeName(channelType_);
  channel.append_attribute("index") = index_;
  channel.append_attribute("name") = name_.c_str();
  if (size_ != 0) {
    // Version 1 names the 32-bit word whose upper three bytes hold a 24-bit
    // analog sample.
    const bool wordStart = version == 1 && channelType_ == 0 && size_ == 24;
    pugi::xml_node sample = channel.append_child("Sample");
    sample.append_attribute("offset") = wordStart ? offset_ - 8 : offset_;
    sample.append_attribute("size") = size_;
  }
  for (const ScanDescriptorData& sub : subEntries_) {
    pugi::xml_node sample = channel.append_child("Sample");
    sample.append_attribute("subchannel") = getTypeName(sub.channelType_);
    sample.append_attribute("offset") = sub.offset_;
    sample.append_attribute("size") = sub.size_;
  }
}

std::string ScanDescriptorData::toXMLString(int version) const {
  pugi::xml_document document;
  toXML(document, version);
  if (!document.first_child()) return {};
  std::ostringstream out;
  document.first_child().print(out, "", pugi::format_raw);
  return out.str();
}
