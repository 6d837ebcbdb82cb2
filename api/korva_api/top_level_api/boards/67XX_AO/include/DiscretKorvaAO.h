// The discrete outputs of the 67xx AO boards: one FPGA word, BAR1 0x40AC,
// holds channels 0..11 at bits 0..11 and channels 12..27 at bits 16..31.
#pragma once
#include <cstdint>

#include "BoardBackendInterfaces.h"

namespace discret {

class DiscretKorvaAO final : public IfDiscretAccess {
 public:
  explicit DiscretKorvaAO(int board) : m_board_id(board) {}
  // One channel or 100000 for all. A line is driven only when its direction
  // is "output" or "inputoutput"; one addressed alone otherwise answers
  // 151412 and the word is written back unchanged. A channel without a bit
  // (28 and above) answers 150012 with the register untouched; an
  // unreadable register 100010 with nothing written.
  int set(int channel) override;
  // As set; `force` clears input lines too.
  int clear(int channel, bool force) override;
  // Group 0 only: value bits 0..11 to bits 0..11, value bits 12..17 to bits
  // 24..29. Another group answers 150012 and writes nothing.
  int setGroup(int group, std::uint32_t pattern) override;

 private:
  template <class Scope>
  int switchOutputs(Scope& trace, int channel, bool on, bool force);
  int m_board_id;
};

}  // namespace discret
