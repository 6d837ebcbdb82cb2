// The one device-library call the CAN jobs make: the waiting frames of a
// board as BOARD_CAN_FD_FRAME_NG records. The server's device-library
// binding answers it.
#pragma once

#include <cstdint>

#include "vmpxi_api.h"

namespace korva_cal {

class CanFrameReader {
 public:
  virtual ~CanFrameReader() = default;
  // The library's result code; `count` receives the frames written.
  virtual int readCANNg(int board, BOARD_CAN_FD_FRAME_NG* frames, std::int32_t maxCount, std::int32_t& count) = 0;
};

}  // namespace korva_cal
