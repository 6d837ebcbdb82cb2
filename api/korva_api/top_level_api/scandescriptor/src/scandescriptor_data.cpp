// The scan descriptor document: the envelope of the channel-level document,
// the version-3 Channel element of a channel's entries, and the descriptors
// the board object asks for.
#include <algorithm>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardRings.h"
#include "KorvaBoardMgr.h"
#include "ScanDescriptors.h"

// Picks the layout class for a board kind. `buffer` reaches just the BRESK and CAN FD layouts; the
// analog-output board has a class per buffer instead, so there the kind itself selects the buffer.
int makeScanDescriptor(ScanDescriptorKind kind, int buffer, std::shared_ptr<IfScanDescriptor>& descriptor) {
  switch (kind) {
    case ScanDescriptorKind::Cyclone3:
      descriptor = std::make_shared<ScanDescriptorCyclone3>();
      return 0;
    case ScanDescriptorKind::Avalon:
      descriptor = std::make_shared<ScanDescriptorAvalon>(0, 8);
      return 0;
    case ScanDescriptorKind::AnalogOut0:
      descriptor = std::make_shared<ScanDescriptorAnalogOut0>();
      return 0;
    case ScanDescriptorKind::AnalogOut1:
      descriptor = std::make_shared<ScanDescriptorAnalogOut1>();
      return 0;
    case ScanDescriptorKind::Bresk:
      descriptor = std::make_shared<ScanDescriptorBRESK>(buffer);
      return 0;
    case ScanDescriptorKind::CanFd:
      descriptor = std::make_shared<ScanDescriptorCanFd>(buffer);
      return 0;
  }
  // A value that matches no case ends here with an empty pointer, so the caller does not go on
  // with a descriptor it held before.
  descriptor.reset();
  return ERR_INTERNAL_ERROR;
}

int writeScanDescriptorXML(int board, const std::string& entries, std::string& output, const std::string& version) {
  auto descriptor = getBoardMgr().part<BoardRings>(board)->getScanDescriptor(0);
  // The descriptor counts bytes; 8ull widens the product to 64 bits, so 28 bytes give 224 and even
  // INT32_MAX bytes do not wrap.
  const std::uint64_t scanBits = descriptor ? static_cast<std::uint32_t>(descriptor->getScanSize()) * 8ull : 0;
  std::string text = "<?xml version=\"1.0\" ?><ScanDescriptor><BoardId" + std::to_string(board) +
                     "><ScanDescription version=\"" + version + "\" scan_size=\"" + std::to_string(scanBits) +
                     "\" byte_order=\"little_endian\" unit=\"bit\">";
  // Pasted in unescaped: `entries` must already consist of complete XML elements.
  text += entries;
  text += "</ScanDescription></BoardId" + std::to_string(board) + "></ScanDescriptor>";
  // Assigned last, so `output` may be the same string as `entries`.
  output = std::move(text);
  return 0;
}

int writeChannelScanDescriptors(int board, const std::vector<std::string>& channels, int version, std::string& output) {
  const auto rings = getBoardMgr().part<BoardRings>(board);
  std::string entries;
  for (const std::string& channel : channels) {
    const ScanDescriptorEntries& list = rings->getScanDescriptorProperty(0, channel);
    if (version == 3) {
      entries += scanDescriptorListToXML(list);
      continue;
    }
    // Versions other than 3 write one element per channel. A channel with several entries, such as
    // one sampled in two sub-scans, fails the whole call, and `output` keeps its old content.
    if (list.size() > 1) return ERR_INTERNAL_ERROR;
    if (!list.empty() && list.front().isValid()) entries += list.front().toXMLString(version);
  }
  // Having no entries is a success with an empty string, not an envelope without channels.
  if (entries.empty()) {
    output.clear();
    return 0;
  }
  return writeScanDescriptorXML(board, entries, output, std::to_string(version));
}

namespace {

// Version-3 numbers other than an entry's list place are written unsigned.
unsigned asUnsigned(std::int32_t value) { return static_cast<unsigned>(value); }

// The Sample of one entry at place `position` of its channel's list, then
// one per sub-entry.
void appendVersion3Samples(const ScanDescriptorData& entry, pugi::xml_node channel, std::int32_t position) {
  pugi::xml_node sample = channel.append_child("Sample");
  // The place in the list, not entry.getPos(): a node's second entry has position 0 of its own but
  // is written as pos 1.
  sample.append_attribute("pos") = position;
  sample.append_attribute("offset") = asUnsigned(entry.getOffset());
  sample.append_attribute("size") = asUnsigned(entry.getSize());
  sample.append_attribute("index") = asUnsigned(entry.getIndex());
  for (const ScanDescriptorData& sub : entry.getSubEntries()) {
    pugi::xml_node subSample = channel.append_child("Sample");
    subSample.append_attribute("subchannel") = ScanDescriptorData::getTypeName(sub.getChannelType());
    // Sub-entries of all sub-scans hang on the channel's first entry, so their place in the cycle
    // has to come from their own position.
    subSample.append_attribute("pos") = asUnsigned(sub.getPos());
    subSample.append_attribute("offset") = asUnsigned(sub.getOffset());
    subSample.append_attribute("size") = asUnsigned(sub.getSize());
    subSample.append_attribute("index") = asUnsigned(sub.getIndex());
  }
}

}  // namespace

std::string scanDescriptorListToXML(const ScanDescriptorEntries& entries) {
  if (entries.empty()) return {};
  pugi::xml_document document;
  // The first entry supplies the Channel element for the whole list, so the entries must belong to
  // one channel.
  pugi::xml_node channel = entries.front().appendChannelElement(document);
  for (std::size_t p = 0; p < entries.size(); ++p) {
    // An entry that only groups sub-entries contributes nothing here.
    if (entries[p].isValid() && entries[p].getSize() != 0)
      appendVersion3Samples(entries[p], channel, static_cast<std::int32_t>(p));
  }
  // The handles are collected first because the copies appended below become children of the same
  // node.
  std::vector<pugi::xml_node> samples;
  for (pugi::xml_node sample : channel.children()) samples.push_back(sample);
  std::vector<pugi::xml_node> sorted = samples;
  // Sub-samples follow their owning entry, so a counter's list can run 0, 32, 160, 128; sorting
  // puts 128 before 160. Offsets compare as numbers, and equal ones keep their order.
  std::stable_sort(sorted.begin(), sorted.end(), [](const pugi::xml_node& a, const pugi::xml_node& b) {
    return a.attribute("offset").as_uint() < b.attribute("offset").as_uint();
  });
  for (const pugi::xml_node& sample : sorted) channel.append_copy(sample);
  // The originals go last, since append_copy reads from them.
  for (const pugi::xml_node& sample : samples) channel.remove_child(sample);
  return compactXML(channel);
}
