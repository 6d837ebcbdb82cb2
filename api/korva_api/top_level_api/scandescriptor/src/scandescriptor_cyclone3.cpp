// The Cyclone III layout: analog samples in 32-bit slots (16-bit samples in
// pairs), every kind from a word boundary, discrete channels one bit each in
// one word per used 32-channel bus.
#include "ApiLog.h"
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
    auto used = [&](std::uint32_t i) { return i < channels && record->AiChnProp[i].Used == 1; };
    if (r == 16) {
      for (std::uint32_t k = 0; 2 * k < channels; ++k) {
        if (!used(2 * k) && !used(2 * k + 1)) continue;
        for (std::uint32_t i = 2 * k; i <= 2 * k + 1; ++i) {
          if (used(i)) {
            insertEntry(entries,
                        ScanDescriptorData(channelName("AI", i), kAnalog, static_cast<std::int32_t>(i), o, 16));
          }
          o += 16;
        }
      }
    } else {
      for (std::uint32_t i = 0; i < channels; ++i) {
        if (!used(i)) continue;
        // A 24-bit sample lies in the upper three bytes of its slot.
        insertEntry(entries, ScanDescriptorData(channelName("AI", i), kAnalog, static_cast<std::int32_t>(i),
                                                r == 24 ? o + 8 : o, static_cast<std::int32_t>(r)));
        o += 32;
      }
    }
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
