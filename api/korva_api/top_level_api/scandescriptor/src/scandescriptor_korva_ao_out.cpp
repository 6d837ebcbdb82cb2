// Buffer 1 of the analog-output board: the output samples the host writes,
// one per "StreamOutput" channel, each counted with four bytes.
#include "ApiLog.h"
#include "ScanDescriptors.h"
#include "scandescriptor_layout.h"
#include "signatures/ClockingSignatures.h"

using namespace scan_layout;

// Places the outputs from bit 0 on, with the resolution of sample-rate block 1 as their width.
// Without a board record no entry is added and the scan size is 0.
int ScanDescriptorAnalogOut1::updateScanDescriptor(const ScanDescriptorBoard& board, ScanDescriptorMap& entries) {
  korva_trace::ScanDescriptorUpdateTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                               "ScanDescriptorAnalogOut1::updateScanDescriptor", &board.identity);
  clear();
  const BOARD_PROP* record = board.identity.getRawBoard();
  std::int32_t o = 0;
  std::int32_t n = 0;
  if (record) {
    const std::uint32_t r = resolutionOf(*record, 1);
    for (std::uint32_t i = 0; i < aiCount(*record); ++i) {
      const BOARD_AI_CHANNEL_PROP& channel = record->AiChnProp[i];
      // Skipped channels take no bits, yet `i` stays the board's channel number: outputs 1 and 3
      // become AI1 and AI3.
      if (channel.Used != 1 || channel.Mode != kStreamOutputMode) continue;
      insertEntry(entries, ScanDescriptorData(channelName("AI", i), kAnalog, static_cast<std::int32_t>(i), o,
                                              static_cast<std::int32_t>(r)));
      if (isSampleWidth(r)) o += static_cast<std::int32_t>(r);
      ++n;
    }
  }
  // Two outputs at 16 bits lie at 0 and 16 but give 8 bytes.
  setScanSize(4 * n);
  return 0;
}
