// The device-library calls the measurement makes on the boards: the ring
// geometry and polling commands, the property strings, the scan descriptor
// and the CAN frames. The server answers them through `KorvaAccess`; the
// tests answer them with rings of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "can_frame_reader.h"
#include "scan_entry.h"

namespace korva_cal {

class MeasurementDevice : public CanFrameReader {
 public:
  virtual std::int32_t boardCount() = 0;
  virtual std::int32_t getParam_i32(int board, std::uint32_t command, std::int32_t& value) = 0;
  virtual std::int32_t getParam_i64(int board, std::uint32_t command, std::int64_t& value) = 0;
  virtual std::int32_t setParam_i32(int board, std::uint32_t command, std::int32_t value) = 0;
  // target null or empty: the board itself ("BoardID<board>").
  virtual std::int32_t getBoardString(int board, const char* target, const char* item, std::string& text) = 0;
  // kind "AI", "CAN", "CANFD", ...
  virtual std::int32_t getChannelString(int board, const char* kind, int channel, const char* item,
                                        std::string& text) = 0;
  // Empty when the board's descriptor cannot be had or understood.
  virtual std::vector<ScanEntry> readScanDescriptor(int board) = 0;
  // The block size and count the server set the board up with (at its
  // start and each reload); false where it set none.
  virtual bool setUpBlocks(int board, std::int32_t& size, std::int32_t& count) = 0;
  virtual std::string errorText(std::int32_t code) = 0;
};

}  // namespace korva_cal
