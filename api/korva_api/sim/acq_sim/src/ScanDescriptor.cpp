/*
 * Looks up a channel's entries in a scan description and combines entries into one.
 */
#include "acq_sim/ScanDescriptor.h"

namespace acq_common {

bool ScanEntry::merge(const ScanEntry& other, std::uint32_t index, std::uint32_t offset, std::uint32_t bits) {
  channelType = other.channelType;
  channelIndex = index;
  bitOffset = offset;
  bitSize = bits;
  // The mask gathers bits over successive merges, while the other fields are overwritten.
  mask |= other.mask;
  mergeMark = 0;
  return isValid();
}

const ScanEntry& ScanDescriptor::find(std::uint32_t channelType, std::uint32_t channelIndex) const {
  // Static, so the reference returned for a missing channel stays valid.
  static const ScanEntry absent;
  for (const ScanEntry& entry : entries_) {
    if (entry.channelType == channelType && entry.channelIndex == channelIndex) return entry;
  }
  return absent;
}

// Copies every match in scan order, where find stops at the first.
ScanEntries ScanDescriptor::select(std::uint32_t channelType, std::uint32_t channelIndex) const {
  ScanEntries found;
  for (const ScanEntry& entry : entries_) {
    if (entry.channelType == channelType && entry.channelIndex == channelIndex) found.push_back(entry);
  }
  return found;
}

}  // namespace acq_common
