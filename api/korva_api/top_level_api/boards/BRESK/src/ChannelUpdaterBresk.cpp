// The chip writers of the Bresk front ends, each inside one multiplexer
// selection.
#include "ChannelUpdaterBresk.h"

#include <bitset>

#include "ApiLog.h"
#include "OnBoardChips.h"
#include "PCA9546ChannelGuard.h"
#include "TraceResultLog.h"
#include "signatures/UpdaterSignatures.h"

namespace param_update::traits::bresk {
namespace {

// Runs `write` on the selected port; the guard deselects the multiplexer
// however the write ends.
template <class Write>
int behindMux(korva_trace::BoardnoChannelnoTrace& trace, int board, const MuxSelection& selection, Write write) {
  const auto bus = static_cast<std::uint32_t>(selection.bus);
  const int selected = i2c_generic::PCA9546::selectChannel(board, selection.muxAddress, bus, selection.muxChannel);
  // Created before the result is checked, so it is in place on both return paths. It lives until
  // the write has finished and been logged, which keeps the port open for the whole transfer.
  const i2c_generic::PCA9546ChannelGuard guard(selected, board, selection.muxAddress, bus);
  // Only a positive result counts as a failed selection; the write is then never called.
  if (selected > 0) return kMuxSelectFailed;
  return korva_trace::logResult(trace, write(bus));
}

}  // namespace

MuxSelection channelMuxSelection(int channel) {
  // AI2 is port 2 behind 0xE0, and AI5 is port 1 behind 0xE2.
  return channel < 4 ? MuxSelection{0xE0, kModuleBus, channel} : MuxSelection{0xE2, kModuleBus, channel - 4};
}

int ChannelUpdaterBresk::updateTCA6408(int board, const MuxSelection& selection, std::uint8_t byte) {
  // The trace carries the multiplexer port, not the AI channel, so AI5 shows up as 1.
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "param_update::traits::bresk::ChannelUpdaterBresk::updateTCA6408", board,
                                           selection.muxChannel);
  return behindMux(trace, board, selection, [&](std::uint32_t bus) {
    return i2c_generic::Set_TCA6408_Data(board, kFrontEndExpander, bus, std::bitset<8>(byte));
  });
}

int ChannelUpdaterBresk::updateTPL0401(int board, const MuxSelection& selection, int value) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "param_update::traits::bresk::ChannelUpdaterBresk::updateTPL0401", board,
                                           selection.muxChannel);
  return behindMux(trace, board, selection, [&](std::uint32_t bus) {
    // Higher bits are dropped, not limited: 0x180 sets the wiper to 0x80.
    return i2c_generic::I2C_SetTPL0401A(board, kTrimPotentiometer, bus, static_cast<std::uint8_t>(value & 0xFF));
  });
}

}  // namespace param_update::traits::bresk
