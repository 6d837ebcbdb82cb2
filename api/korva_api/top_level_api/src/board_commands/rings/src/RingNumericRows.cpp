// The ring commands' rows of the numeric command table. The 64-bit rows
// hand out signed values; the handlers write the addresses and counts
// unsigned.
#include "RingNumericRows.h"

#include "NumericTableBuilder.h"
#include "RingCommands.h"

namespace {

namespace kd = korva_dispatch;
using korva_dispatch::Out64;

template <auto M>
int unsignedOut(int board, int ring, int64_t* value) {
  return M(board, ring, reinterpret_cast<uint64_t*>(value));
}
template <auto M>
int board64(int board, int64_t* value) {
  return M(board, reinterpret_cast<uint64_t*>(value));
}
template <auto M>
int set64(int board, int64_t value) {
  return M(board, static_cast<uint64_t>(value));
}

// The commands of one ring, from the ring's first code (0x0600, 0x0620).
template <int Ring>
void registerRing(korva_dispatch::NumericTableBuilder& b) {
  constexpr uint16_t base = Ring == 0 ? 0x0600 : 0x0620;
  b.set(base + 0x00, &kd::ringValue<&CmdSetBufferBlockSize, Ring>);
  b.set(base + 0x01, &kd::ringValue<&CmdSetBufferBlockCount, Ring>);
  b.set(base + 0x08, &kd::ringValueLocked<&CmdSetFreeSamples, Ring>);
  b.set(base + 0x0D, &kd::ringValue<&CmdSetBufferCommitSamples, Ring>);

  b.get(base + 0x00, &kd::getRing<&CmdGetBufferBlockSize, Ring>);
  b.get(base + 0x01, &kd::getRing<&CmdGetBufferBlockCount, Ring>);
  b.get(base + 0x04, &kd::getRing<&CmdGetBufferTotalMemSize, Ring>);
  b.get(base + 0x06, &kd::getRing<&CmdGetNumAvailableSamples, Ring>, true);
  b.get(base + 0x09, &kd::getRing<&CmdGetBufferOneScanSize, Ring>);
  b.get(base + 0x0B, &kd::getRing<&CmdGetBufferAvailFreeMem, Ring>, true);
  b.get(base + 0x0C, &kd::getRing<&CmdGetBufferWaitAvailFreeMem, Ring>, true);
  b.get(base + 0x0E, &kd::getRing<&CmdGetBufferCurSampleCount, Ring>, true);
  b.get(base + 0x0F, &kd::getRing<&CmdWaitNumAvailableSamples, Ring>, true);
  b.get(base + 0x10, &kd::getRing<&CmdGetBufferBoardMemSize, Ring>, true);
  b.get(base + 0x11, &kd::getRing<&CmdGetBufferFreeBoardMemSize, Ring>, true);
  b.get(base + 0x12, &kd::getRing<&CmdGetBufferNumSamplesInBoardMem, Ring>, true);

  b.get64(base + 0x02, &kd::ring64<&unsignedOut<&CmdGetBufferStartPointer>, Ring>, Out64::Temporary);
  b.get64(base + 0x03, &kd::ring64<&unsignedOut<&CmdGetBufferEndPointer>, Ring>, Out64::Temporary);
  b.get64(base + 0x07, &kd::ring64<&unsignedOut<&CmdGetBufferActSamplePos>, Ring>, Out64::Temporary);
  // The write position is answered by the read position's handler.
  b.get64(base + 0x0A, &kd::ring64<&unsignedOut<&CmdGetBufferActSamplePos>, Ring>, Out64::Temporary);
  b.get64(base + 0x0E, &kd::ring64<&unsignedOut<&CmdGetBufferCurSampleCount64>, Ring>, Out64::ZeroFirst);
}

}  // namespace

void registerRingNumericRows(korva_dispatch::NumericTableBuilder& b) {
  registerRing<0>(b);
  registerRing<1>(b);

  // The older codes of ring 0.
  b.set(0x0027, &kd::ringValueLocked<&CmdSetFreeSamples, 0>);
  b.set(0x0102, &kd::ringValue<&CmdSetBufferBlockSize, 0>);
  b.set(0x0107, &kd::ringValue<&CmdSetBufferBlockCount, 0>);
  b.get(0x000A, &kd::getRing<&CmdGetBufferCurSampleCount, 0>);
  b.get(0x0025, &kd::getRing<&CmdGetNumAvailableSamples, 0>, true);
  b.get(0x0028, &kd::getRing<&CmdGetBufferTotalMemSize, 0>);
  b.get(0x0029, &kd::getBoard<&CmdGetBufferOneBlockSize>);
  b.get(0x002A, &kd::getRing<&CmdGetBufferOneScanSize, 0>);
  b.get(0x0031, &kd::getRing<&CmdWaitNumAvailableSamples, 0>, true);
  b.get(0x0102, &kd::getRing<&CmdGetBufferBlockSize, 0>);
  b.get(0x0107, &kd::getRing<&CmdGetBufferBlockCount, 0>);
  b.get64(0x000A, &kd::ring64<&unsignedOut<&CmdGetBufferCurSampleCount64>, 0>, Out64::Direct);
  b.get64(0x0020, &kd::ring64<&unsignedOut<&CmdGetBufferStartPointer>, 0>, Out64::Temporary);
  b.get64(0x0021, &kd::ring64<&unsignedOut<&CmdGetBufferEndPointer>, 0>, Out64::Temporary);
  b.get64(0x0026, &kd::ring64<&unsignedOut<&CmdGetBufferActSamplePos>, 0>, Out64::Temporary);
  b.get64(0x0301, &kd::ring64<&unsignedOut<&CmdGetBufferCurSampleCount64>, 0>, Out64::Direct);

  // The current values and the new-sample callback; the callback's set
  // needs the whole value and checks the board itself.
  b.get(0x0360, &kd::getBoard<&CmdGetActSampleValueCount>);
  b.get64(0x0361, &board64<&CmdGetActSampleValuePointer>, Out64::Temporary);
  b.get64(0x0362, &board64<&CmdGetNewSampleCallbackPointer>, Out64::Temporary);
  b.get64(0x0363, &board64<&CmdGetNewSampleCallbackContext>, Out64::Temporary);
  b.set64(0x0362, &set64<&CmdSetNewSampleCallbackPointer>);
  b.set64(0x0363, &set64<&CmdSetNewSampleCallbackContext>);
}
