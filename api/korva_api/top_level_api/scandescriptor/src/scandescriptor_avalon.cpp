// The Avalon layout (also buffer 0 of the analog-output board): samples
// follow one another bit for bit, discrete channels one bit each in bytes
// of eight channels.
#include "ApiLog.h"
#include "AvalonScan.h"
#include "ScanDescriptors.h"
#include "scandescriptor_layout.h"
#include "signatures/ClockingSignatures.h"

using namespace scan_layout;

namespace scan_layout {

// Places the value and the sub-values of each used counter from `offset` on and returns the next
// free bit. A counter with both at bit 48 has its value at 48, its sub-values at 80, 108, 109 and
// 110, and the next counter starts at 112.
std::int32_t addCounterPart(const BOARD_CNT_CHANNEL_PROP* records, std::uint32_t count, bool boardCounter,
                            std::int32_t offset, ScanDescriptorMap& entries, std::uint32_t subScan) {
  // Sub-scans count from 1, positions from 0; a layout without sub-scans has position 0
  // throughout.
  const std::int32_t position = subScan == kNoSubScans ? 0 : static_cast<std::int32_t>(subScan - 1);
  for (std::uint32_t d = 0; d < count; ++d) {
    const bool used = records[d].Used == 1;
    const bool usedSub = records[d].UsedSub == 1;
    if ((!used && !usedSub) || !sampledInSubScan(records[d].SampleRateDivider, subScan)) continue;
    // The entry starts with size 0 and keeps it when only the sub-values are used.
    // dropEntriesBeyondScan reads size 0 as an entry without a value of its own.
    ScanDescriptorData entry(channelName(boardCounter ? "BoardCNT" : "CNT", d), boardCounter ? kBoardCounter : kCounter,
                             static_cast<std::int32_t>(d), 0, 0);
    if (used) {
      entry.setOffset(offset);
      entry.setSize(32);
      addEntry(entries, entry, subScan);
      offset += 32;
    }
    if (usedSub) {
      // With the value in use, addEntry has just filed an entry under this name, so front() has
      // something to return. The sub-values go to the first entry of the list, also in later
      // sub-scans, which is why each counter sub-value carries its position.
      ScanDescriptorData& first = used ? entries[entry.getName()].front() : addEntry(entries, entry, subScan);
      const auto index = static_cast<std::int32_t>(d);
      const std::string& name = first.getName();
      if (boardCounter) {
        first.addSubEntry(ScanDescriptorData(name, kBoardCounterSub, index, offset, 32));
      } else {
        // Bit offset + 31 carries nothing the host reads.
        first.addSubEntry(ScanDescriptorData(name, kCounterSub, index, offset, 28, position));
        first.addSubEntry(ScanDescriptorData(name, kCounterSubA, index, offset + 28, 1, position));
        first.addSubEntry(ScanDescriptorData(name, kCounterSubB, index, offset + 29, 1, position));
        first.addSubEntry(ScanDescriptorData(name, kCounterSubZ, index, offset + 30, 1, position));
      }
      // The sub-values take a whole word of their own, whether or not the value was placed before
      // them.
      offset += 32;
    }
  }
  return offset;
}

// A group without a used channel takes no byte, so later groups move down. With groups of 8 from
// bit 48 and channels 1 and 17 used, channel 1 gets bit 49, channel 17 gets 48 + 1 + 8 = 57, and
// the result is 64. `groupSize` must not be 0, as it divides the channel number.
std::int32_t addDiscreteGroups(const BOARD_PROP& record, std::uint32_t groupSize, std::int32_t start,
                               ScanDescriptorMap& entries) {
  std::int32_t taken = 0;
  std::int32_t usedInGroup = 0;
  std::int32_t groups = 0;
  for (std::uint32_t i = 0; i < discreteCount(record); ++i) {
    const auto c = static_cast<std::int32_t>(i % groupSize);
    // The byte of the previous group is added only when the next group begins, so `taken` never
    // includes the current group. That is why the end is computed from `groups`.
    if (c == 0 && usedInGroup != 0) {
      taken += 8;
      usedInGroup = 0;
    }
    if (!discreteUsed(record, i)) continue;
    insertEntry(entries, ScanDescriptorData(channelName("Discret", i), kDiscret, static_cast<std::int32_t>(i),
                                            start + c + taken, 1));
    if (usedInGroup == 0) ++groups;
    ++usedInGroup;
  }
  return start + 8 * groups;
}

// Removes what does not fit wholly into the scan, so a reader of the entries stays within its
// bytes. In a 12-byte scan a value at bit 64 ends at 96 and stays, while a sub-value at bit 96
// goes. Values and sub-values are judged separately.
void dropEntriesBeyondScan(const char* layout, int board, std::int32_t scanBytes, ScanDescriptorMap& entries) {
  // In 64 bits, because the bit count of a large scan does not fit 32.
  const std::int64_t scanBits = std::int64_t{scanBytes} * 8;
  auto inside = [scanBits](const ScanDescriptorData& e) {
    return e.getOffset() >= 0 && std::int64_t{e.getOffset()} + e.getSize() <= scanBits;
  };
  for (auto it = entries.begin(); it != entries.end();) {
    ScanDescriptorEntries& list = it->second;
    for (ScanDescriptorData& entry : list) {
      auto& subs = entry.getSubEntries();
      std::erase_if(subs, [&](const ScanDescriptorData& sub) {
        if (inside(sub)) return false;
        KORVA_LOG(LogOnWarning, "{}: board {}: {} sub-value at bit {} lies beyond the {}-byte scan", layout, board,
                  sub.getName(), sub.getOffset(), scanBytes);
        return true;
      });
      // Size 0 marks an entry that only carries sub-values; it has no position to check. A value
      // outside the scan is reduced to the same state, so that its remaining sub-values survive.
      if (entry.getSize() != 0 && !inside(entry)) {
        KORVA_LOG(LogOnWarning, "{}: board {}: {} at bit {} lies beyond the {}-byte scan", layout, board,
                  entry.getName(), entry.getOffset(), scanBytes);
        entry.setSize(0);
      }
    }
    // Runs after both checks, since an entry may go only when neither its value nor a sub-value is
    // left.
    std::erase_if(list, [](const ScanDescriptorData& e) { return e.getSize() == 0 && e.getSubEntries().empty(); });
    it = list.empty() ? entries.erase(it) : std::next(it);
  }
}

}  // namespace scan_layout

// The four parts are chained through `offset`, so their order is the order in the scan. The scan
// size comes from the board's configuration and not from the parts' total, so the end of the last
// part is not needed, and entries past the configured size have to be dropped afterwards.
int ScanDescriptorAvalon::updateScanDescriptor(const ScanDescriptorBoard& board, ScanDescriptorMap& entries) {
  korva_trace::ScanDescriptorUpdateTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                               "ScanDescriptorAvalon::updateScanDescriptor", &board.identity);
  clear();
  std::int32_t offset = 0;
  offset = addAnalogEntries(board, offset, entries);
  offset = addCounterEntries(board, offset, entries);
  offset = addBoardCounterEntries(board, offset, entries);
  addDiscreteEntries(board, offset, entries);
  std::int64_t bytes = configuredScanBytes(board);
  // Rounds up to whole 32-bit words: 13 bytes become 16.
  bytes = (bytes + 3) / 4 * 4;
  // The cap is the largest multiple of four an int32 holds, so the cast cannot turn the size
  // negative. The size must be set before the next call, which reads it back.
  setScanSize(static_cast<std::int32_t>(std::min<std::int64_t>(bytes, INT32_MAX & ~3)));
  dropEntriesBeyondScan("ScanDescriptorAvalon", board.identity.getBoardId(), getScanSize(), entries);
  return 0;
}

// One sample width applies to all analog channels. The used channels pass through the enable mask,
// so the entries follow the same rule as the mask: only the first 32 channels can get one. With
// AI0 and AI2 used at 24 bits from bit 0, they lie at 0 and 24 and the counters follow at 48.
std::int32_t ScanDescriptorAvalon::addAnalogEntries(const ScanDescriptorBoard& board, std::int32_t offset,
                                                    ScanDescriptorMap& entries) {
  const BOARD_PROP* record = board.identity.getRawBoard();
  if (!record) return offset;
  const std::uint32_t r = resolutionOf(*record, 0);
  // Without a known sample width the samples have no position in the scan.
  if (!isSampleWidth(r)) return offset;
  // The layout the board's enable mask gives, from `offset` on.
  std::uint64_t used = 0;
  for (std::uint32_t i = 0; i < aiCount(*record); ++i)
    if (record->AiChnProp[i].Used == 1) used |= std::uint64_t{1} << i;
  const legacy_scan::AnalogLayout layout =
      avalon_scan::analogLayout(avalon_scan::adcEnableMask(used, r, aiCount(*record)), aiCount(*record));
  for (const legacy_scan::AnalogSlot& slot : layout.slots)
    insertEntry(entries,
                ScanDescriptorData(channelName("AI", slot.channel), kAnalog, static_cast<std::int32_t>(slot.channel),
                                   offset + static_cast<std::int32_t>(slot.bitOffset),
                                   static_cast<std::int32_t>(slot.bitSize)));
  return offset + static_cast<std::int32_t>(layout.bits);
}

// Without a raw record the offset is passed on unchanged, so the next part starts where this one
// would have.
std::int32_t ScanDescriptorAvalon::addCounterEntries(const ScanDescriptorBoard& board, std::int32_t offset,
                                                     ScanDescriptorMap& entries) {
  const BOARD_PROP* record = board.identity.getRawBoard();
  return record ? addCounterPart(record->CntChnProp, counterCount(*record), false, offset, entries) : offset;
}

// The board counter is a single record handed over as an array, so its count must not exceed 1.
std::int32_t ScanDescriptorAvalon::addBoardCounterEntries(const ScanDescriptorBoard& board, std::int32_t offset,
                                                          ScanDescriptorMap& entries) {
  const BOARD_PROP* record = board.identity.getRawBoard();
  return record ? addCounterPart(&record->BdCntChnProp, boardCounterCount(*record), true, offset, entries) : offset;
}

// The constructor replaces a group size of 0 by 8, which keeps the division in addDiscreteGroups
// valid.
std::int32_t ScanDescriptorAvalon::addDiscreteEntries(const ScanDescriptorBoard& board, std::int32_t start,
                                                      ScanDescriptorMap& entries) {
  const BOARD_PROP* record = board.identity.getRawBoard();
  return record ? addDiscreteGroups(*record, static_cast<std::uint32_t>(groupSize_), start, entries) : start;
}
