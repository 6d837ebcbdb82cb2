// The scan descriptor document's fetch and walk.
#include "scan_descriptor.h"

#include <cstring>
#include <pugixml.hpp>
#include <stdexcept>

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

ScanEntry entryOf(std::int32_t type, std::int32_t index, const pugi::xml_node& sample) {
  ScanEntry entry;
  entry.type = type;
  entry.index = index;
  entry.bitOffset = sample.attribute("offset").as_int();
  entry.bitSize = sample.attribute("size").as_int();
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

  std::vector<ScanEntry> entries;
  for (pugi::xml_node channel = description.first_child(); channel; channel = channel.next_sibling()) {
    if (channel.type() != pugi::node_element) continue;
    const std::string type = channel.attribute("type").value();
    const std::int32_t index = channel.attribute("index").as_int();
    if (type == "Analog" || type == "Discret") {
      // Only the last sample counts; without one, offset and size are 0.
      ScanEntry entry =
          entryOf(type == "Analog" ? ScanEntry::kAnalog : ScanEntry::kDigital, index, lastSample(channel));
      // Version 1 placed a 24-bit sample's offset on the low byte of its
      // 32-bit word, where the sample's own bytes begin one byte later.
      if (type == "Analog" && version == 1 && entry.bitSize == 24) entry.bitOffset += 8;
      entries.push_back(entry);
      continue;
    }
    for (const CounterKind& kind : kCounterKinds) {
      if (type != kind.type) continue;
      bool sub = false;
      for (pugi::xml_node sample = channel.first_child(); sample; sample = sample.next_sibling()) {
        if (sample.type() != pugi::node_element) continue;
        if (!sub && std::strcmp(sample.attribute("subchannel").value(), kind.subchannel) == 0) sub = true;
        entries.push_back(entryOf(sub ? kind.subEntryType : kind.entryType, index, sample));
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
