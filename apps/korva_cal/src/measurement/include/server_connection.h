// What connects the measurement evaluation to the server: its lines on the
// "CAL_LOG" channel, the CAN jobs' frame reads through `KorvaAccess`, and
// the scan descriptor reader's two entry points from the bound library.
#pragma once

#include <memory>

#include "can_frame_reader.h"
#include "measurement_log.h"
#include "scan_descriptor.h"

class KorvaAccess;

namespace korva_cal {

// Writes each line on "CAL_LOG" at severity info.
MeasLog calLog();

// The bound library's VeMaGetParamStruct_str and VeMaGetParamStruct_strLEN,
// each call holding the binding; 2 while no library is bound.
ScanDescriptorCalls boundScanDescriptorCalls();

// The frames of `KorvaAccess::readCANNg`. A count beyond the frames asked
// for cannot be what the library wrote (a negative count read unsigned)
// and is no frames.
class KorvaAccessFrames final : public CanFrameReader {
 public:
  explicit KorvaAccessFrames(std::shared_ptr<KorvaAccess> access) : access_(std::move(access)) {}
  int readCANNg(int board, BOARD_CAN_FD_FRAME_NG* frames, std::int32_t maxCount, std::int32_t& count) override;

 private:
  std::shared_ptr<KorvaAccess> access_;
};

}  // namespace korva_cal
