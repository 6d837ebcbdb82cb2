// The stream-data enable of the 67xx AO boards ("StreamDataEn_67xx_AO"):
// BAR1 0x90 holds two bits per output channel (channel i in bits 2i,
// 2i + 1): 0 no stream, 1 24-bit, 2 16-bit, 3 32-bit samples.
#pragma once
#include "BoardBackendInterfaces.h"

namespace paramupdateai {

class UpdateStreamDataEn_67xx_AO_Reg final : public IfUpdateStreamDataEn {
 public:
  explicit UpdateStreamDataEn_67xx_AO_Reg(int board) : board_(board) {}
  // The word of every used "StreamOutput" channel below the AI count (and
  // below 16, the register's width) at the board's AO resolution; an AO
  // resolution other than 16, 24 or 32 bits stops every stream. 256 without
  // a board record, 100010 when the write fails.
  int updateStreamDataEn() override;

 private:
  int board_;
};

}  // namespace paramupdateai
