// The AI channel updaters of the 5212 MULTI boards, standard variant
// ("AiUpdate_MULTI_STD") and S1 variant ("AiUpdate_MULTI_S1"). Each
// channel's front end is a TCA6424 at 0x44 whose 24 outputs form the
// channel's switch word, and an AD5667R at 0x1E for the excitation (DAC A
// the voltage or the voltage limit, DAC B the current or the current
// limit), both on the channel's own bus (0x10000 << channel). The word last
// written is kept per channel (the update state's FamilyState); while its
// bit 12 is clear an update first writes an initial word.
#pragma once
#include <cstdint>
#include <vector>

#include "BoardBackendInterfaces.h"
#include "BoardProp.h"
#include "ChannelUpdateAI_5212_MULTI_common.h"
#include "DualDacExcitationHandler.h"
#include "IirFilterDesign.h"
#include "IirFilterHwSetup.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {

// What both variants share beyond the line voltage: the IIR stage, the
// linearization, the analog low-pass bits, the switch-word write and the
// board-wide reference inputs. Every step takes the word by pointer and
// changes only its own bits; results are logged and merged.
class ChannelUpdateAI_5212_MULTI_variant : public IfChannelUpdate, public ChannelUpdateAI_5212_MULTI_common {
 public:
  ChannelUpdateAI_5212_MULTI_variant(int board, DualDacExcitationHandler::Conversion voltageForCurrent,
                                     DualDacExcitationHandler::Conversion currentForVoltage, const char* name);

  int initFromBoard() override { return 0; }
  int updateSpecialOffset(int channelno) override;
  int postUpdateChannel(int channelno) override;
  int updateDataPathDependencies(int) override { return 0; }
  int getBoardIndex() override { return m_boardno; }
  // Empties the IIR cache: the next IIR step of every channel writes.
  int resetUpdater() override;
  bool needsUnusedChannelUpdate(int) override { return true; }
  int updateDigitalFilters(int channelno) override;
  // False for a high-pass of Off, not supported or 0.
  bool isHighPassActive(int channelno) override;

  // The range bits 4, 10, 13, 14 by the channel's first hardware range,
  // whose nodes are stored in the channel's record; 121212 (and bit 13)
  // for a range outside 0..13.
  int GetRangePortExpanderVal(int channelno, int* i2cval);
  // Bits 22/23 of the S1 reference channel; the standard variant switches
  // its reference on the AI0-bus PCA9554 instead.
  virtual int GetRefSourcePortExpanderVal(int channelno, int* i2cval) = 0;
  virtual int GetRefSourceChannel() = 0;

  // Bits 16, 17: the analog low-pass by the "Variable/LPFlt" entry; "auto"
  // resolves to the entry the setter takes for sample rate x 29 / 5 and
  // stays "auto". 121412 for a value without an entry of 0..2.
  int GetLPFPortExpanderVal(int channelno, int* i2cval);
  // The word's bits 0..23 to the channel's TCA6424; 769 (nothing written,
  // nothing logged) for a channel without a bus.
  int SetPortExpander(int channelno, std::uint32_t i2c_val);
  // 769 for a channel at or beyond the board's AI channel limit.
  int updateAiKorvaIIR(int chn_no, const korva_iir::IIRFilterParams& params);
  int updateLinearization(int channelno);
  bool isCalSourceUsed();
  bool isExtRefUsed();
  // The word as the channel's last written word.
  void keepWord(int channelno, std::uint32_t word);

 protected:
  bool isShortUsed();
  // 100010 (logged) when more than one of "Short", "CalSource" and
  // "ExtRef" is in use on the board, else 0.
  template <class Trace>
  int referenceInputCheck(Trace& trace);
  // The IIR parameters of the channel and the IIR step.
  template <class Trace>
  int iirSteps(Trace& trace, int channelno);
  // The word to the expander and, once it went out, into the channel's
  // cache: a lost write is retried by the next update.
  template <class Trace>
  int writeAndKeep(Trace& trace, int channelno, std::uint32_t word);
  // The input bits common to both variants, after the caller cleared
  // 0x8AE0, and the reference tail.
  int modeInputTail(int channelno, int* i2cval);
  BOARD_PROP& board();
  BOARD_AI_CHANNEL_PROP& channel(int channelno);
  std::uint32_t& switchWordCache(int channelno);

  DualDacExcitationHandler m_excitationHandler;
  std::vector<korva_iir::IIRRegisterSet> m_iirCache;

 private:
  const char* m_name;
};

class ChannelUpdateAI_5212_MULTI_STD final : public ChannelUpdateAI_5212_MULTI_variant {
 public:
  explicit ChannelUpdateAI_5212_MULTI_STD(int board);

  // Special gain of the adapter modes; "3Wire" doubles it, a high-pass
  // that is neither 0 nor not supported multiplies it by 1.0013.
  int updateSpecialGain(int channelno) override;
  // Control bits, then a channel in mode "CAN" its fixed word and 24 V /
  // 200 mA; otherwise IIR, linearization, the initial word (with 20 ms
  // after it) unless the excitation is a voltage, the composed word and,
  // for a used channel, the closing control bits.
  int updateChannel(int channelno) override;
  // The AI0-bus PCA9554: reference bits 0/1, CAN bit 2, termination kept.
  // A failed read writes nothing: a guessed byte would terminate the bus.
  int finalizeUpdate() override;
  int GetRefSourcePortExpanderVal(int, int*) override { return 0; }
  int GetRefSourceChannel() override { return 0; }

  int GetHPFPortExpanderVal(int channelno, int* i2cval);
  int GetModeInputPortExpanderVal(int channelno, int* i2cval);
  int GetQBridgePortExpanderVal(int channelno, int* i2cval);
  int GetShuntPortExpanderVal(int channelno, int* i2cval);
  int GetBridgeShuntPortExpanderVal(int channelno, int* i2cval);
  int GetDACPortExpanderVal_SetDAC(int channelno, int* i2cval);
  int updateChannelAsCAN(int channelno);
};

class ChannelUpdateAI_5212_MULTI_S1 final : public ChannelUpdateAI_5212_MULTI_variant {
 public:
  explicit ChannelUpdateAI_5212_MULTI_S1(int board);

  // Special gain of the current shunt and the adapter modes; "3Wire" and
  // "3WireType2" double it.
  int updateSpecialGain(int channelno) override;
  // IIR, linearization, the initial word, the composed word.
  int updateChannel(int channelno) override;
  // The reference channel once more (its word carries the board-wide
  // reference bits), then 8 ms; nothing on a board without that channel.
  int finalizeUpdate() override;
  int GetRefSourcePortExpanderVal(int channelno, int* i2cval) override;
  int GetRefSourceChannel() override { return 6; }

  int GetModeInputPortExpanderVal(int channelno, int* i2cval);
  int GetShuntPortExpanderVal(int channelno, int* i2cval);
  int GetCurrentShuntPortExpanderVal(int channelno, int* i2cval);
  int GetDACPortExpanderVal_SetDAC(int channelno, int* i2cval);
};

}  // namespace paramupdateai
