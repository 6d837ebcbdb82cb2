// The Cyclone III layout: analog samples in 32-bit slots (16-bit samples in
// pairs), every kind from a word boundary, discrete channels one bit each in
// one word per used 32-channel bus.
#include "ApiLog.h"
#include "LegacyScan.h"
#include "ScanDescriptors.h"
#include "scandescriptor_layout.h"
#include "signatures/ClockingSignatures.h"

using namespace scan_layout;

namespace {
std::int32_t alignToWord(std::int32_t bits) { return (bits + 31) / 32 * 32; }
}  // namespace

int ScanDescriptorCyclone3::updateScanDescriptor(const ScanDescriptorBoard& board, ScanDescriptorMap& entries) {
  korva_trace::ScanDescriptorUpdateTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                               "ScanDescriptorCyclone3::updateScanDescriptor", &board.identity);
  clear();
  const BOARD_PROP* record = board.identity.getRawBoard();
  std::int32_t o = 0;
  if (record) {
    const std::uint32_t r = resolutionOf(*record, 0);
    const std::uint32_t channels = aiCount(*record);
    // The analog part follows the converters the used channels enable, as
    // a board streams it; only the used channels of a pair get an entry.
    std::uint64_t usedChannels = 0;
    for (std::uint32_t i = 0; i < channels; ++i)
      if (record->AiChnProp[i].Used == 1) usedChannels |= std::uint64_t{1} << i;
    const legacy_scan::AnalogLayout analog =
        legacy_scan::analogLayout(legacy_scan::converterBits(usedChannels, r), r, channels);
    for (const legacy_scan::AnalogSlot& slot : analog.slots) {
      if (((usedChannels >> slot.channel) & 1u) == 0) continue;
      insertEntry(entries, ScanDescriptorData(
                               channelName("AI", slot.channel), kAnalog, static_cast<std::int32_t>(slot.channel),
                               static_cast<std::int32_t>(slot.bitOffset), static_cast<std::int32_t>(slot.bitSize)));
    }
    o = static_cast<std::int32_t>(analog.bits);
    o = alignToWord(o);
    o = alignToWord(addCounterPart(record->CntChnProp, counterCount(*record), false, o, entries));
    o = alignToWord(addCounterPart(&record->BdCntChnProp, boardCounterCount(*record), true, o, entries));
    std::int32_t busWord = -1;
    std::uint32_t bus = 0xFFFFFFFFu;
    for (std::uint32_t j = 0; j < discreteCount(*record); ++j) {
      if (!discreteUsed(*record, j)) continue;
      if (j / 32 != bus) {
        bus = j / 32;
        ++busWord;
      }
      insertEntry(entries, ScanDescriptorData(channelName("Discret", j), kDiscret, static_cast<std::int32_t>(j),
                                              o + 32 * busWord + static_cast<std::int32_t>(j % 32), 1));
    }
  }
  const std::int64_t bytes = configuredScanBytes(board);
  setScanSize(static_cast<std::int32_t>(std::min<std::int64_t>(bytes, INT32_MAX)));
  dropEntriesBeyondScan("ScanDescriptorCyclone3", board.identity.getBoardId(), getScanSize(), entries);
  return 0;
}
