// The scan descriptor document: the envelope of the channel-level document,
// the version-3 Channel element of a channel's entries, and the descriptors
// the board object asks for.
#include <algorithm>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

#include "ApiErrorCodes.h"
#include "KorvaBoardMgr.h"
#include "ScanDescriptors.h"

int makeScanDescriptor(ScanDescriptorKind kind, int buffer, std::shared_ptr<IfScanDescriptor>& descriptor) {
  (void)buffer;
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
    case ScanDescriptorKind::CanFd:
      break;
  }
  descriptor.reset();
  return ERR_FUNCTION_NOT_IMPLEMENTED;
}

int writeScanDescriptorXML(int board, const std::string& entries, std::string& output, const std::string& version) {
  auto descriptor = getBoardMgr().getBoard(board)->getScanDescriptor(0);
  const std::uint64_t scanBits = descriptor ? static_cast<std::uint32_t>(descriptor->getScanSize()) * 8ull : 0;
  std::string text = "<?xml version=\"1.0\" ?><ScanDescriptor><BoardId" + std::to_string(board) +
                     "><ScanDescription version=\"" + version + "\" scan_size=\"" + std::to_string(scanBits) +
                     "\" byte_order=\"little_endian\" unit=\"bit\">";
  text += entries;
  text += "</ScanDescription></BoardId" + std::to_string(board) + "></ScanDescriptor>";
  output = std::move(text);
  return 0;
}

void scanDescriptorChannelHeaderXML(const ScanDescriptorData& entry, pugi::xml_document& document) {
  pugi::xml_node channel = document.append_child("Channel");
  channel.append_attribute("type") = ScanDescriptorData::getTypeName(entry.getChannelType());
  channel.append_attribute("index") = entry.getIndex();
  channel.append_attribute("name") = entry.getName().c_str();
}

pugi::xml_node scanDescriptorAppendSamplesXML(const ScanDescriptorData& entry, pugi::xml_node channel,
                                              std::int32_t position) {
  if (entry.getSize() == 0) return channel;
  pugi::xml_node sample = channel.append_child("Sample");
  sample.append_attribute("pos") = position;
  sample.append_attribute("offset") = entry.getOffset();
  sample.append_attribute("size") = entry.getSize();
  sample.append_attribute("index") = entry.getIndex();
  for (const ScanDescriptorData& sub : entry.getSubEntries()) {
    pugi::xml_node subSample = channel.append_child("Sample");
    subSample.append_attribute("subchannel") = ScanDescriptorData::getTypeName(sub.getChannelType());
    subSample.append_attribute("pos") = sub.getPos();
    subSample.append_attribute("offset") = sub.getOffset();
    subSample.append_attribute("size") = sub.getSize();
    subSample.append_attribute("index") = sub.getIndex();
  }
  return channel;
}

bool scanDescriptorSampleOffsetLess(const pugi::xml_node& a, const pugi::xml_node& b) {
  return a.attribute("offset").as_llong() < b.attribute("offset").as_llong();
}

std::string scanDescriptorListToXML(const ScanDescriptorEntries& entries) {
  if (entries.empty()) return {};
  pugi::xml_document document;
  scanDescriptorChannelHeaderXML(entries.front(), document);
  pugi::xml_node channel = document.first_child();
  for (std::size_t p = 0; p < entries.size(); ++p) {
    if (entries[p].isValid()) scanDescriptorAppendSamplesXML(entries[p], channel, static_cast<std::int32_t>(p));
  }
  std::vector<pugi::xml_node> samples;
  for (pugi::xml_node sample : channel.children("Sample")) samples.push_back(sample);
  std::vector<pugi::xml_node> sorted = samples;
  std::stable_sort(sorted.begin(), sorted.end(), scanDescriptorSampleOffsetLess);
  for (const pugi::xml_node& sample : sorted) channel.append_copy(sample);
  for (const pugi::xml_node& sample : samples) channel.remove_child(sample);
  std::ostringstream out;
  channel.print(out, "", pugi::format_raw);
  return out.str();
}
