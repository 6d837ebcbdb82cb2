// The AI channel updater of the 5212 dACC boards ("AiUpdate_5212_DACC"):
// every channel's range, filters, input and excitation-current switches are
// one 16-bit word on the channel's PCA9535 (hardware address = channel, on
// the base-board bus); its excitation current is a DAC8568 code from the
// base EEPROM's excitation table; its analog limit monitor and its
// trigger-threshold DAC follow the range and mode.
//
// Bits 12 and 13 connect the channel's amplifier; bit 16, never written,
// marks the range group of amplifier ranges 0..2. Across a change of range
// group the update connects one side only and asks for a post-update after
// 5 ms, which connects both (none in the modes Calibration and Resistance).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "BoardBackendInterfaces.h"
#include "BoardProp.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {

// The excitation calibration table of a channel in the base EEPROM: the
// points ("...Table/ID<i>", falling) and the channel's codes for them.
struct ExcitationTable {
  const char* pointPath;  // fmt pattern with the point index
  const char* codePath;   // fmt pattern with the channel, then the point index
  // The last point index the search reads (none: as long as points exist).
  std::optional<int> lastPoint;
};
inline constexpr ExcitationTable kExcitationCurrentTable{"CalMethod/AI_ExcCur/Table/ID{}",
                                                         "BaseCal/AI{}/ExcCur/Table/ID{}", 20};

// The DAC code for `request` (in the table's unit) on the line through the
// pair of points around it, or the two nearest outside the table. With a
// `boundary` (the upper end of the low range) the pair never spans it. 0
// with `code` set; WARNING_AI_EXCITATION_ADJUSTED when the line's code was
// limited to 0..65535; ERR_INTERNAL_ERROR (and `code` untouched) when the
// table gives no pair or a point or code cannot be read.
int excitationDacCode(korva_trace::ChannelnoTrace& trace, int board, int channel, const ExcitationTable& table,
                      double request, std::optional<double> boundary, int& code);

// The analog low-pass bits 14 and 15 of the channel's word by its
// "Variable/LPFlt" node: ID 1, 2, 3 give 0x4000, 0x8000, 0xC000, ID 0
// nothing, any other ERROR_AI_LPFILTER_VAL_NOT_VALID. An automatic setting
// looks up the node for sample rate * 29 / 5 and is automatic again
// afterwards; the not-supported marker leaves the bits alone.
int lowPassFilterBits(korva_trace::ChannelnoTrace& trace, int board, int channel, std::uint32_t& word);

class ChannelUpdateAI_5212_dACC : public IfChannelUpdate {
 public:
  explicit ChannelUpdateAI_5212_dACC(int board) : m_boardno(board) {}

  int initFromBoard() override { return 0; }
  // 256 for a board outside 0..128, 120012 for a channel outside 0..31;
  // else special gain 1.0 / special offset 0, and 0.
  int updateSpecialGain(int channelno) override;
  int updateSpecialOffset(int channelno) override;
  // Every step runs; the results are logged and merged.
  int updateChannel(int channelno) override;
  // Bits 12 and 13 of the stored word set (cleared in Calibration and
  // Resistance) and written; the stored word stays.
  int postUpdateChannel(int channelno) override;
  int finalizeUpdate() override { return 0; }
  int updateDataPathDependencies(int) override { return 0; }
  int getBoardIndex() override { return m_boardno; }
  int resetUpdater() override { return 0; }
  bool needsUnusedChannelUpdate(int) override { return false; }
  int updateDigitalFilters(int) override { return 0; }
  // False for a high-pass value of 0, the off or the not-supported marker,
  // and for a board or channel without record.
  bool isHighPassActive(int channelno) override;

  // The four thresholds of the channel's limit monitor (on the channel
  // group's bus) by its range, input, high-pass and mode.
  int updateADCLimitMonitor(int channelno);

 protected:
  int checkChannel(int channelno) const;
  // Bits 4 and 5 and the DAC code of the excitation current.
  int updateExcitation(korva_trace::ChannelnoTrace& trace, int channelno, std::uint32_t& word);
  int m_boardno;
};

}  // namespace paramupdateai
