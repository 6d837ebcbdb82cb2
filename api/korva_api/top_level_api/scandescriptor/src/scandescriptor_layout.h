// What the layouts read of a board's records, and the entry rules they share.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>

#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "ScanDescriptor.h"

namespace scan_layout {

inline constexpr std::int32_t kAnalog = 0;
inline constexpr std::int32_t kCounter = 1;
inline constexpr std::int32_t kCounterSub = 2;
inline constexpr std::int32_t kDiscret = 3;
inline constexpr std::int32_t kBoardCounter = 4;
inline constexpr std::int32_t kBoardCounterSub = 5;
inline constexpr std::int32_t kCounterSubA = 7;
inline constexpr std::int32_t kCounterSubB = 8;
inline constexpr std::int32_t kCounterSubZ = 9;
inline constexpr std::uint32_t kStreamOutputMode = 56;

// The channel counts of the board, bounded by the records that hold them.
inline std::uint32_t aiCount(const BOARD_PROP& record) {
  return std::min<std::uint32_t>(record.FeatureInfo.Board.MaxChannelCountAI, std::size(record.AiChnProp));
}
inline std::uint32_t counterCount(const BOARD_PROP& record) {
  return std::min<std::uint32_t>(record.FeatureInfo.Board.MaxChannelCountCNT, std::size(record.CntChnProp));
}
inline std::uint32_t boardCounterCount(const BOARD_PROP& record) {
  return std::min<std::uint32_t>(record.FeatureInfo.Board.MaxChannelCountBoardCNT, 1u);
}
inline std::uint32_t discreteCount(const BOARD_PROP& record) {
  return std::min<std::uint32_t>(record.FeatureInfo.Board.MaxChannelCountDiscret, std::size(record.DiChnProp));
}
inline bool discreteUsed(const BOARD_PROP& record, std::uint32_t channel) {
  return (record.DiChnProp[channel].Used) == 1u;
}
inline std::uint32_t resolutionOf(const BOARD_PROP& record, int block) {
  return record.SampleRateInfo[block].Resolution;
}
inline bool isSampleWidth(std::uint32_t bits) { return bits == 16 || bits == 24 || bits == 32; }

// Keeps the entry already held under the name.
inline ScanDescriptorData& insertEntry(ScanDescriptorMap& entries, const ScanDescriptorData& entry) {
  ScanDescriptorEntries& list = entries[entry.getName()];
  if (list.empty()) list.push_back(entry);
  return list.front();
}

// A sample-rate divider of "not supported": the channel has no divider.
inline constexpr std::uint32_t kNoDivider = 0x7FFFFC00u;
// Layouts without sub-scans pass this sub-scan number.
inline constexpr std::uint32_t kNoSubScans = 0;

// Whether a channel with `divider` is sampled in sub-scan `subScan` (from
// 1): every channel is in sub-scan 1, a channel without divider (0 or the
// marker) in every one.
inline bool sampledInSubScan(std::uint32_t divider, std::uint32_t subScan) {
  return subScan == kNoSubScans || divider == 0 || divider == kNoDivider || (subScan - 1) % divider == 0;
}

// Sub-scan 1 (and a layout without sub-scans) keeps the first entry under a
// name; later sub-scans add theirs behind it. Returns the channel's first
// entry, which carries the sub-entries of all sub-scans.
inline ScanDescriptorData& addEntry(ScanDescriptorMap& entries, const ScanDescriptorData& entry,
                                    std::uint32_t subScan) {
  if (subScan <= 1) return insertEntry(entries, entry);
  ScanDescriptorEntries& list = entries[entry.getName()];
  list.push_back(entry);
  return list.front();
}

inline std::string channelName(const char* keyword, std::uint32_t index) { return keyword + std::to_string(index); }

// The sum of count x bytes over the channel configuration block.
inline std::int64_t configuredScanBytes(const ScanDescriptorBoard& board) {
  return board.rings.getChannelConfig().scanSize();
}

// The counters (or the board counter) placed by their Used and UsedSub
// words from `offset` on, in sub-scan `subScan` (kNoSubScans: all of them,
// without dividers); returns the bit after them. A counter's sub-values
// carry the sub-scan's place in the cycle as their position.
std::int32_t addCounterPart(const BOARD_CNT_CHANNEL_PROP* records, std::uint32_t count, bool boardCounter,
                            std::int32_t offset, ScanDescriptorMap& entries, std::uint32_t subScan = kNoSubScans);

// The discrete inputs one bit each from `start` on: channel i at bit
// i mod groupSize of its group's byte, one byte for each group of
// `groupSize` channels that has a used one, in channel order. Returns the
// bit after the last byte.
std::int32_t addDiscreteGroups(const BOARD_PROP& record, std::uint32_t groupSize, std::int32_t start,
                               ScanDescriptorMap& entries);

// The scan size follows the channel configuration of the last update pass,
// the offsets the settings as they stand: entries (and sub-values) that lie
// beyond the scan are left out and logged, since the ring does not hold them.
void dropEntriesBeyondScan(const char* layout, int board, std::int32_t scanBytes, ScanDescriptorMap& entries);

}  // namespace scan_layout
