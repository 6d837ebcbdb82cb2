// The AI channel updater of the 41xx boards: one TCA6424 expander (8-bit
// address 0x44) on each AI channel's own I2C bus sets the channel's range,
// input, excitation current, analog low-pass and high-pass filters and
// control lines; channel 0's expander also carries two board-wide lines.
// Each channel also has one IIR stage in the FPGA.
//
// A channel update writes the channel's expander word, then (after the
// engine's 10 ms wait) writes it again with the range-group, input and
// board-wide lines cleared and control line 16 raised. Every pass ends by
// writing channel 0 again, so that its board-wide lines reflect the input
// types of all channels.
//
// The l1b variant derives from this class and replaces the hooks below.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "BoardBackendInterfaces.h"
#include "BoardProp.h"
#include "IirFilterDesign.h"
#include "IirFilterHwSetup.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {

// The expander word's bit groups.
namespace expander_41xx {
inline constexpr std::uint32_t kInputShortOrCal = 0x1;
inline constexpr std::uint32_t kInputSingleEnded = 0x2;
inline constexpr std::uint32_t kExcitationMask = 0xC;
inline constexpr std::uint32_t kExcitation4mA = 0x8;
inline constexpr std::uint32_t kExcitation8mA = 0x4;
inline constexpr std::uint32_t kExcitation12mA = 0xC;
inline constexpr std::uint32_t kLowPassMask = 0x600;
inline constexpr std::uint32_t kHighPassOn = 0x800;
inline constexpr std::uint32_t kLowPassOff = 0x8000;
inline constexpr std::uint32_t kAlwaysSet = 0x300000;
inline constexpr std::uint32_t kBoardWideShortOrCal = 0x400000;
inline constexpr std::uint32_t kBoardWideNone = 0x800000;
inline constexpr std::uint32_t kBoardWideMask = 0xC00000;
// What the post-update write clears: input, range group and board-wide.
inline constexpr std::uint32_t kPostUpdateKeep = 0xFF33FFFC;
// The range bits (mask 0xC71C0) of hardware-range IDs 0..13.
std::uint32_t rangeBits(std::int32_t rangeId, bool& valid);
}  // namespace expander_41xx

class ChannelUpdateAI_41xx_xxx : public IfChannelUpdate {
 public:
  explicit ChannelUpdateAI_41xx_xxx(int board);
  ~ChannelUpdateAI_41xx_xxx() override;
  ChannelUpdateAI_41xx_xxx(const ChannelUpdateAI_41xx_xxx&) = delete;
  ChannelUpdateAI_41xx_xxx& operator=(const ChannelUpdateAI_41xx_xxx&) = delete;

  int initFromBoard() override;  // 0
  // 256 for a board outside 0..128, 120012 for a channel outside 0..31;
  // else special gain 1.0 / special offset 0, and 0.
  int updateSpecialGain(int channel) override;
  int updateSpecialOffset(int channel) override;
  int updateChannel(int channel) override;
  int postUpdateChannel(int channel) override;
  int finalizeUpdate() override;
  int updateDataPathDependencies(int channel) override;  // 0
  int getBoardIndex() override;
  // Empties the IIR register cache, so the next update writes every
  // channel's filter again; 0.
  int resetUpdater() override;
  bool needsUnusedChannelUpdate(int channel) override;  // false
  int updateDigitalFilters(int channel) override;
  // True unless the channel's HP filter value is 0, the not-supported
  // marker or the marker 0x7FFFF200 (NaN answers true).
  bool isHighPassActive(int channel) override;

  // The IIR parameters of the channel's IIR setting and the board's rate.
  int getIIRFilterParams(int channel, korva_iir::IIRFilterParams& params);
  // The channel's IIR stage (or its bypass), written only when its
  // registers differ from those last written. 769 for a channel at or
  // beyond the board's maximum AI channel count.
  int UpdateAiKorvaIIR(int channel, const korva_iir::IIRFilterParams& params);

 protected:
  // The names the traced operations log under (static texts).
  struct TraceNames {
    const char* updateChannel;
    const char* postUpdateChannel;
    const char* finalizeUpdate;
    const char* updateDigitalFilters;
    const char* updateAiKorvaIIR;
    const char* updateSpecialGain;
    const char* updateSpecialOffset;
  };
  virtual const TraceNames& traceNames() const;

  // The excitation step of updateChannel: bits 2 and 3 of the word from the
  // channel's excitation current (4, 8 or 12 mA), unless the input is
  // shorted or the excitation is not supported. Results (logged through
  // the trace) are merged into updateChannel's result.
  virtual int updateExcitation(korva_trace::ChannelnoTrace& trace, int channel, std::uint32_t& word);
  // After the board-wide lines are set and before the control lines:
  // devices beside the channel expander. Nothing here; 0.
  virtual int updateChannelSwitches(korva_trace::ChannelnoTrace& trace, int channel, std::uint32_t& word);

  // The excitation-current bits of e (no unit check beyond the conversion
  // to mA); unsupported and unconvertible values are logged at
  // LogDeveloperDebug and give no bits.
  static std::uint32_t excitationCurrentBits(korva_trace::ChannelnoTrace& trace, const VALUEUNIT& excitation);
  // 256 / 120012 / 0 for the special gain and offset slots.
  int checkSpecialChannel(int channel) const;
  // The board's record (throws "Singleton not instantiated" without a
  // board manager); null for a board without record.
  BOARD_PROP* boardRecord() const;

  int board_;

 private:
  using RegisterList = korva_iir::IIRRegisterSet;
  // What was last written to each channel's IIR stage (index = channel).
  std::vector<RegisterList> iirRegisterCache;
};

}  // namespace paramupdateai
