// The evaluated numbers of one measured channel: what the block evaluators
// write and the result formatters read back by field name.
#pragma once

#include <cstdint>
#include <vector>

#include "vmpxi_api.h"

namespace korva_cal {

struct ChannelResults {
  double MIN = 0;
  double MAX = 0;
  double ACT = 0;
  double AVG = 0;
  double AVG2 = 0;
  double RMS = 0;
  double ACRMS = 0;
  double DIFF1_actual = 0;
  double DIFF2_actual = 0;
  double DIFF1_first = 0;
  double DIFF2_first = 0;
  double DIFF1_trigger = 0;
  double DIFF2_trigger = 0;
  std::uint32_t DIFF_length = 0;
  double PHASE = 0;
  // The special samples of the last block, read whole by "FILT".
  std::vector<double> samples;
  BOARD_CAN_FD_FRAME_NG lastFrame{};
};

}  // namespace korva_cal
