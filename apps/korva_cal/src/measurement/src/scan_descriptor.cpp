// The scan descriptor document's fetch and walk.
#include "scan_descriptor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>

namespace korva_cal {
namespace {

constexpr int kBufferTooSmall = 230001;
constexpr std::size_t kFirstCapacity = 64 * 1024;

// A sample's kind switches to the sub-sample from the first sample that
// names this subchannel on.
struct CounterKind {
  const char* type;
  const char* subchannel;
  std::int32_t entryType;
  std::int32_t subEntryType;
};
constexpr CounterKind kCounterKinds[] = {
    {"Counter", "Counter/Sub", ScanEntry::kCounter, ScanEntry::kCounterSub},
    {"BoardCounter", "BoardCounter/Sub", ScanEntry::kBoardCounter, ScanEntry::kBoardCounterSub},
};

// The scan a document describes: its size in bits where it states one,
// else the most bits an entry's offset holds.
std::int64_t scanBitsOf(const pugi::xml_node& description) {
  constexpr std::int64_t kMostBits = std::numeric_limits<std::int32_t>::max();
  const pugi::xml_attribute size = description.attribute("scan_size");
  return size ? std::min<std::int64_t>(size.as_llong(), kMostBits) : kMostBits;
}

std::string channelNameOf(const pugi::xml_node& channel) {
  std::string name = std::string(channel.attribute("type").value()) + " channel " + channel.attribute("index").value();
  if (const pugi::xml_attribute own = channel.attribute("name")) name += std::string(" (") + own.value() + ")";
  return name;
}

// The entry of one sample; `shift` moves its offset (the version-1 rule).
// Offset and size are read wide, so that no text makes them wrap, and a
// sample that does not lie wholly inside the scan makes the whole
// description unusable: its channel's samples would be read from elsewhere.
ScanEntry entryOf(std::int32_t type, std::int32_t index, const pugi::xml_node& channel, const pugi::xml_node& sample,
                  std::int64_t scanBits, bool version1Shift = false) {
  std::int64_t offset = sample.attribute("offset").as_llong();
  const std::int64_t size = sample.attribute("size").as_llong();
  if (version1Shift && size == 24 && offset <= std::numeric_limits<std::int64_t>::max() - 8) offset += 8;
  if (offset < 0 || size < 0 || offset > scanBits || size > scanBits - offset)
    throw std::runtime_error("the " + channelNameOf(channel) + " has a sample of " + std::to_string(size) +
                             " bits at bit " + std::to_string(offset) + ", outside the scan of " +
                             std::to_string(scanBits) + " bits");
  ScanEntry entry;
  entry.type = type;
  entry.index = index;
  entry.bitOffset = static_cast<std::int32_t>(offset);
  entry.bitSize = static_cast<std::int32_t>(size);
  return entry;
}

pugi::xml_node lastSample(const pugi::xml_node& channel) {
  pugi::xml_node last;
  for (pugi::xml_node sample = channel.first_child(); sample; sample = sample.next_sibling())
    if (sample.type() == pugi::node_element) last = sample;
  return last;
}

}  // namespace

std::vector<ScanEntry> parseScanDescriptor(const pugi::xml_document& document) {
  const pugi::xml_node root = document.document_element();
  if (std::strcmp(root.name(), "ScanDescriptor") != 0)
    throw std::runtime_error("Root element ScanDescriptor not found");
  const pugi::xpath_node found = root.select_node("*/ScanDescription");
  if (!found) throw std::runtime_error("Cannot find ScanDescription node");
  const pugi::xml_node description = found.node();
  const int version = description.attribute("version").as_int();
  const std::int64_t scanBits = scanBitsOf(description);

  std::vector<ScanEntry> entries;
  for (pugi::xml_node channel = description.first_child(); channel; channel = channel.next_sibling()) {
    if (channel.type() != pugi::node_element) continue;
    const std::string type = channel.attribute("type").value();
    const std::int32_t index = channel.attribute("index").as_int();
    if (type == "Analog" || type == "Discret") {
      // Only the last sample counts; without one, offset and size are 0.
      // Version 1 placed a 24-bit sample's offset on the low byte of its
      // 32-bit word, where the sample's own bytes begin one byte later.
      const bool analog = type == "Analog";
      entries.push_back(entryOf(analog ? ScanEntry::kAnalog : ScanEntry::kDigital, index, channel, lastSample(channel),
                                scanBits, analog && version == 1));
      continue;
    }
    for (const CounterKind& kind : kCounterKinds) {
      if (type != kind.type) continue;
      bool sub = false;
      for (pugi::xml_node sample = channel.first_child(); sample; sample = sample.next_sibling()) {
        if (sample.type() != pugi::node_element) continue;
        if (!sub && std::strcmp(sample.attribute("subchannel").value(), kind.subchannel) == 0) sub = true;
        entries.push_back(entryOf(sub ? kind.subEntryType : kind.entryType, index, channel, sample, scanBits));
      }
    }
  }
  return entries;
}

ScanDescriptorReader::ScanDescriptorReader(ScanDescriptorCalls calls, MeasLog log)
    : calls_(calls), log_(std::move(log)), buffer_(kFirstCapacity) {}

std::size_t ScanDescriptorReader::bufferCapacity() const {
  std::lock_guard lock(mutex_);
  return buffer_.size();
}

int ScanDescriptorReader::query(const std::string& target, const char* item, std::string& text) {
  std::lock_guard lock(mutex_);
  int result = calls_.getParamStruct(target.c_str(), item, buffer_.data(), static_cast<std::uint32_t>(buffer_.size()));
  // A length answer that does not grow the buffer would ask forever.
  while (result == kBufferTooSmall) {
    std::int32_t length = 0;
    const int lengthResult = calls_.getParamStructLength(target.c_str(), item, &length);
    if (lengthResult > 0) return lengthResult;
    if (length < 0 || static_cast<std::size_t>(length) + 1 <= buffer_.size() ||
        static_cast<std::size_t>(length) + 1 > kMaxDocumentBytes)
      return result;
    buffer_.assign(static_cast<std::size_t>(length) + 1, '\0');
    result = calls_.getParamStruct(target.c_str(), item, buffer_.data(), static_cast<std::uint32_t>(buffer_.size()));
  }
  if (result <= 0) text.assign(buffer_.data(), strnlen(buffer_.data(), buffer_.size()));
  return result;
}

std::vector<ScanEntry> ScanDescriptorReader::readScanDescriptor(int board) {
  const std::string target = "BoardID" + std::to_string(board);
  try {
    std::string text;
    if (query(target, "ScanDescriptor_v2", text) > 0 && query(target, "ScanDescriptor", text) > 0)
      throw std::runtime_error("Cannot get ScanDescriptor from API");
    pugi::xml_document document;
    if (!document.load_string(text.c_str())) throw std::runtime_error("Cannot parse XML");
    return parseScanDescriptor(document);
  } catch (const std::exception& e) {
    log_("ERROR: scan descriptor of board " + std::to_string(board) + ": " + e.what());
    return {};
  }
}

}  // namespace korva_cal
