// The AI update pass, the AI updater factories and the ADC-enable updaters.
// The AI channel setters only store a value and raise the channel's
// update-needed byte; the pass hands the flagged channels to the board's
// AI channel updater, which writes the hardware.
#pragma once
#include <cstdint>
#include <memory>

#include "BoardBackendInterfaces.h"
#include "BoardProp.h"

namespace paramupdateai {

// Channel selectors: one channel index, every AI channel, or the board's
// AI channel group.
inline constexpr std::int32_t kAllAiChannels = 100000;
inline constexpr std::int32_t kAiChannelGroup = 100001;

// The pass over the channels the selector addresses: 256 for a board
// outside 0..128; 0 on a board without AI channels; 100004 when the board
// has no updater (and declares AI channels) or the updater was made for
// another board. Otherwise the merged results of every updater operation.
// A channel's update-needed byte is cleared once every operation of it
// answered 0 or a warning; after an error it stays raised, so the next
// pass tries again.
int ParamUpdateChannelAI(int board, int selector);

// Empties the lists the board's updater keeps between passes: 100004
// without an updater or for one of another board, else its answer.
int resetChannelUpdater(int board);

// The updaters "Updater/AiUpdateType" (and the other keys below the
// board's "BoardSetup/BaseBoard") name, compared without regard to case;
// empty for a missing key or an unknown name. The analog-output views come
// with the analog-output family ("AiUpdate_67xx_AO").
std::shared_ptr<IfChannelUpdate> createChannelUpdateAI(int board);
std::shared_ptr<IfUpdateAdcEn> createUpdateAdcEn(int board);
// Registers the names of the factories above in their back-end slots, and
// the pending stand-ins of the names on the pending strategy list.
void registerUpdateAiBackends();

// Two bits per used channel below the installed count (channel i at bits
// 2i, 2i+1): 16-bit samples 10, 24-bit 01, 32-bit 11, other resolutions 00.
std::uint64_t computeAdcEnableMask(const BOARD_PROP& record);

// The updater of a board whose AI channels need no hardware update: every
// operation does nothing and answers 0 (false for the two questions).
class ChannelUpdateAI_None : public IfChannelUpdate {
 public:
  explicit ChannelUpdateAI_None(int board) : board_(board) {}
  int initFromBoard() override { return 0; }
  int updateSpecialGain(int) override { return 0; }
  int updateSpecialOffset(int) override { return 0; }
  int updateChannel(int) override { return 0; }
  int postUpdateChannel(int) override { return 0; }
  int finalizeUpdate() override { return 0; }
  int updateDataPathDependencies(int) override { return 0; }
  int getBoardIndex() override { return board_; }
  int resetUpdater() override { return 0; }
  bool needsUnusedChannelUpdate(int) override { return false; }
  int updateDigitalFilters(int) override { return 0; }
  bool isHighPassActive(int) override { return false; }

 private:
  int board_;
};

// BAR1 0x8C: the low 32 bits of the ADC enable mask.
class UpdateAdcEnAvalonOneReg : public IfUpdateAdcEn {
 public:
  explicit UpdateAdcEnAvalonOneReg(int board) : board_(board) {}
  int updateAdcEn() override;

 private:
  int board_;
};

// BAR1 0x8C the low, then BAR1 0x90 the high 32 bits of the mask.
class UpdateAdcEnAvalonTwoReg : public IfUpdateAdcEn {
 public:
  explicit UpdateAdcEnAvalonTwoReg(int board) : board_(board) {}
  int updateAdcEn() override;

 private:
  int board_;
};

// BAR1 0x8C bits 0..7, one bit per used channel (per channel pair at 16
// bits); the other bits keep their value. A channel whose bit lies beyond
// bit 7 answers 100010, and so does a failed read: nothing is written.
class UpdateAdcEnCyclone3WithAi : public IfUpdateAdcEn {
 public:
  explicit UpdateAdcEnCyclone3WithAi(int board) : board_(board) {}
  int updateAdcEn() override;

 private:
  int board_;
};

// Writes nothing.
class UpdateAdcEnNoneUpdater : public IfUpdateAdcEn {
 public:
  explicit UpdateAdcEnNoneUpdater(int board) : board_(board) {}
  int updateAdcEn() override;

 private:
  int board_;
};

}  // namespace paramupdateai
