// The layout of a modular network node: a cycle of sub-scans, one per
// sample instant until every channel's divider has come round; in each
// sub-scan the channels sampled then, packed bit for bit, the sub-scan
// ending on a 32-bit boundary.
#include <numeric>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ScanDescriptors.h"
#include "scandescriptor_layout.h"
#include "signatures/ClockingSignatures.h"

using namespace scan_layout;

namespace {

std::int32_t roundUpToWord(std::int32_t bits) { return (bits + 31) / 32 * 32; }

// The dividers of the used channels, board counters first, then counters,
// analog and discrete inputs. A channel without divider (0 or the marker) is
// sampled in every sub-scan and sets no cycle.
std::vector<std::uint32_t> collectSampleRateDividers(const BOARD_PROP& record) {
  std::vector<std::uint32_t> dividers;
  auto collect = [&dividers](bool used, std::uint32_t divider) {
    if (used && divider != 0 && divider != kNoDivider) dividers.push_back(divider);
  };
  auto counterUsed = [](const BOARD_CNT_CHANNEL_PROP& c) { return c.Used == 1 || c.UsedSub == 1; };
  if (boardCounterCount(record) != 0) collect(counterUsed(record.BdCntChnProp), record.BdCntChnProp.SampleRateDivider);
  for (std::uint32_t i = 0; i < counterCount(record); ++i)
    collect(counterUsed(record.CntChnProp[i]), record.CntChnProp[i].SampleRateDivider);
  for (std::uint32_t i = 0; i < aiCount(record); ++i)
    collect(record.AiChnProp[i].Used == 1, record.AiChnProp[i].SampleRateDivider);
  for (std::uint32_t i = 0; i < discreteCount(record); ++i)
    collect(discreteUsed(record, i), record.DiChnProp[i].SampleRateDivider);
  return dividers;
}

}  // namespace

std::uint64_t ScanDescriptorBRESK::cycleLength(const ScanDescriptorBoard& board) {
  const BOARD_PROP* record = board.identity.getRawBoard();
  if (!record) return 1;
  std::uint64_t length = 1;
  for (std::uint32_t divider : collectSampleRateDividers(*record)) {
    // Both factors stay within kMaxSubScans and 32 bits: the product fits.
    length = length / std::gcd(length, std::uint64_t{divider}) * divider;
    if (length > kMaxSubScans) return 0;
  }
  return length;
}

int ScanDescriptorBRESK::updateScanDescriptor(const ScanDescriptorBoard& board, ScanDescriptorMap& entries) {
  korva_trace::ScanDescriptorUpdateTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                               "ScanDescriptorBRESK::updateScanDescriptor", &board.identity);
  const std::uint64_t subScans = cycleLength(board);
  clear();
  setScanSize(0);
  if (subScans == 0) {
    // The ring cannot hold a scan of that many sub-scans in any useful way;
    // the dividers in use need a shorter common cycle.
    KORVA_TRACE_LOG(trace, LogOnError, "board {}: the sample-rate dividers make a cycle of more than {} sub-scans: {}",
                    board.identity.getBoardId(), kMaxSubScans, getErrorConstantText(ERR_INTERNAL_ERROR));
    return ERR_INTERNAL_ERROR;
  }
  std::int32_t offset = 0;
  for (std::uint32_t k = 1; k <= subScans; ++k) {
    offset = addBoardCounterEntries(board, k, offset, entries);
    offset = addCounterEntries(board, k, offset, entries);
    offset = addAnalogEntries(board, k, offset, entries);
    offset = addDiscretEntries(board, k, offset, entries);
    offset = roundUpToWord(offset);
  }
  setScanSize(offset / 8);
  return 0;
}

std::int32_t ScanDescriptorBRESK::addBoardCounterEntries(const ScanDescriptorBoard& board, std::uint32_t subScan,
                                                         std::int32_t offset, ScanDescriptorMap& entries) {
  const BOARD_PROP* record = board.identity.getRawBoard();
  return record ? addCounterPart(&record->BdCntChnProp, boardCounterCount(*record), true, offset, entries, subScan)
                : offset;
}

std::int32_t ScanDescriptorBRESK::addCounterEntries(const ScanDescriptorBoard& board, std::uint32_t subScan,
                                                    std::int32_t offset, ScanDescriptorMap& entries) {
  const BOARD_PROP* record = board.identity.getRawBoard();
  return record ? addCounterPart(record->CntChnProp, counterCount(*record), false, offset, entries, subScan) : offset;
}

std::int32_t ScanDescriptorBRESK::addAnalogEntries(const ScanDescriptorBoard& board, std::uint32_t subScan,
                                                   std::int32_t offset, ScanDescriptorMap& entries) {
  const BOARD_PROP* record = board.identity.getRawBoard();
  if (!record) return offset;
  const std::uint32_t width = resolutionOf(*record, 0);
  // Without a known sample width the samples take no room, so they have no
  // place of their own in the scan: none is claimed for them.
  if (!isSampleWidth(width)) return offset;
  for (std::uint32_t i = 0; i < aiCount(*record); ++i) {
    const BOARD_AI_CHANNEL_PROP& channel = record->AiChnProp[i];
    if (channel.Used != 1 || !sampledInSubScan(channel.SampleRateDivider, subScan)) continue;
    // Packed without alignment: two 24-bit samples take 48 bits.
    addEntry(entries,
             ScanDescriptorData(channelName("AI", i), kAnalog, static_cast<std::int32_t>(i), offset,
                                static_cast<std::int32_t>(width)),
             subScan);
    offset += static_cast<std::int32_t>(width);
  }
  return offset;
}

std::int32_t ScanDescriptorBRESK::addDiscretEntries(const ScanDescriptorBoard& board, std::uint32_t subScan,
                                                    std::int32_t offset, ScanDescriptorMap& entries) {
  const BOARD_PROP* record = board.identity.getRawBoard();
  if (!record) return offset;
  // Channels 0-7 take a byte, 8-11 a nibble, 12 and above a byte; a group
  // of eight moves on by a byte only after a group that placed a channel.
  bool low = false, middle = false, high = false;
  std::int32_t group = 0;
  std::int32_t placedInGroup = 0;
  std::int32_t end = offset;
  for (std::uint32_t i = 0; i < discreteCount(*record); ++i) {
    if (i % 8 == 0 && placedInGroup != 0) {
      group += 8;
      placedInGroup = 0;
    }
    if (!discreteUsed(*record, i) || !sampledInSubScan(record->DiChnProp[i].SampleRateDivider, subScan)) continue;
    const std::int32_t bit = offset + static_cast<std::int32_t>(i % 8) + group;
    addEntry(entries, ScanDescriptorData(channelName("Discret", i), kDiscret, static_cast<std::int32_t>(i), bit, 1),
             subScan);
    ++placedInGroup;
    (i < 8 ? low : i < 12 ? middle : high) = true;
    end = std::max(end, bit + 1);
  }
  const std::int32_t ranges = offset + (low ? 8 : 0) + (middle ? 4 : 0) + (high ? 8 : 0);
  // The ranges alone fall short of channels placed past them (only 12-19
  // used puts channel 19 at bit 11 of a one-byte range): what follows must
  // not overlap them.
  return std::max(ranges, end);
}
