// What connects the measurement evaluation to the server: its lines on the
// "CAL_LOG" channel, the CAN jobs' frame reads through `KorvaAccess`, and
// the scan descriptor reader's two entry points from the bound library.
#pragma once

#include <memory>

#include "board_checks.h"
#include "can_frame_reader.h"
#include "measurement_device.h"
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

// The measurement's and the panel test's board calls through the server's
// binding; the scan descriptor through the bound library's string entry
// points.
class KorvaAccessDevice final : public MeasurementDevice, public PanelTestDevice {
 public:
  explicit KorvaAccessDevice(std::shared_ptr<KorvaAccess> access);

  std::int32_t boardCount() override;
  std::int32_t getParam_i32(int board, std::uint32_t command, std::int32_t& value) override;
  std::int32_t getParam_i64(int board, std::uint32_t command, std::int64_t& value) override;
  std::int32_t setParam_i32(int board, std::uint32_t command, std::int32_t value) override;
  std::int32_t getBoardString(int board, const char* target, const char* item, std::string& text) override;
  std::int32_t getChannelString(int board, const char* kind, int channel, const char* item, std::string& text) override;
  std::vector<ScanEntry> readScanDescriptor(int board) override;
  bool setUpBlocks(int board, std::int32_t& size, std::int32_t& count) override;
  std::string errorText(std::int32_t code) override;
  int readCANNg(int board, BOARD_CAN_FD_FRAME_NG* frames, std::int32_t maxCount, std::int32_t& count) override;
  std::int32_t boardName(int board, std::string& name) override;
  std::int32_t setParamStruct_Str(const std::string& target, const std::string& item,
                                  const std::string& value) override;
  std::int32_t getParamStruct_Str(const std::string& target, const std::string& item, std::string& value) override;
  std::int32_t getParamXML_Str(const std::string& target, const std::string& item, std::string& value) override;

 private:
  std::shared_ptr<KorvaAccess> access_;
  KorvaAccessFrames frames_;
  ScanDescriptorReader descriptors_;
};

}  // namespace korva_cal
