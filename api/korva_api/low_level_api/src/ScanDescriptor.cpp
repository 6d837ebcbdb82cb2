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

pugi::xml_node ScanDescriptorData::appendChannelElement(pugi::xml_node parent) const {
  pugi::xml_node channel = parent.append_child("Channel");
  channel.append_attribute("type") = getTypeName(channelType_);
  channel.append_attribute("index") = index_;
  channel.append_attribute("name") = name_.c_str();
  return channel;
}

std::shared_ptr<pugi::xml_document> ScanDescriptorData::toXML(int version) const {
  auto document = std::make_shared<pugi::xml_document>();
  pugi::xml_node channel = appendChannelElement(*document);
  if (size_ != 0) {
    // Version 1 names the 32-bit word of a 24-bit analog sample held in its
    // upper three bytes. A sample packed elsewhere (offset 0, 24, 64 ...)
    // has no such word: it is reported where it lies rather than before it.
    const bool upperBytesOfWord =
        version == 1 && channelType_ == 0 && size_ == 24 && static_cast<std::uint32_t>(offset_) % 32 == 8;
    pugi::xml_node sample = channel.append_child("Sample");
    sample.append_attribute("offset") = upperBytesOfWord ? offset_ - 8 : offset_;
    sample.append_attribute("size") = size_;
  }
  for (const ScanDescriptorData& sub : subEntries_) {
    pugi::xml_node sample = channel.append_child("Sample");
    sample.append_attribute("subchannel") = getTypeName(sub.channelType_);
    sample.append_attribute("offset") = sub.offset_;
    sample.append_attribute("size") = sub.size_;
  }
  return document;
}

std::string ScanDescriptorData::toXMLString(int version) const {
  const std::shared_ptr<pugi::xml_document> document = toXML(version);
  if (!document || !document->first_child()) return {};
  return compactXML(document->first_child());
}

ScanSampleSlot ScanDescriptorData::toSampleSlot() const {
  // The sample's bits as a 32-bit value, moved to its place in the word in
  // 64 bits: a sample that starts late in its word keeps its upper bits.
  std::uint64_t bits = 0;
  if (size_ >= 32) {
    bits = 0xFFFFFFFFu;
  } else if (size_ > 0) {
    bits = (std::uint64_t{1} << size_) - 1;
  }
  const std::uint32_t shift = static_cast<std::uint32_t>(offset_) % 32;
  return {channelType_, index_, offset_, bits << shift, size_, -1};
}

std::string compactXML(const pugi::xml_node& element) {
  std::ostringstream out;
  element.print(out, "", pugi::format_raw);
  return out.str();
}
