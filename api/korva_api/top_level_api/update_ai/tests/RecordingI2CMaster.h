// The board's FPGA I2C master for the updater tests: every byte is taken
// and recorded, reads give 0, and the register calls do nothing.
#pragma once
#include <cstdint>
#include <vector>

#include "BoardAccess.h"

namespace update_test {

class RecordingI2CMaster final : public korva_dispatch::IfBoardAccess {
 public:
  bool isOpen(int) override { return true; }
  uint64_t barSize(int, uint32_t) override { return 0; }
  int32_t readRegister(int, uint32_t, uint32_t, uint32_t* value) override {
    *value = 0;
    return korva_dispatch::kDriverSuccess;
  }
  int32_t writeRegister(int, uint32_t, uint32_t, uint32_t) override { return korva_dispatch::kDriverSuccess; }
  int32_t clearBufferError(int, int) override { return 0; }
  int32_t readByteI2C(int, uint8_t* byte, bool, bool) override {
    *byte = 0;
    return korva_dispatch::kDriverSuccess;
  }
  int32_t writeByteI2C(int, uint8_t byte, bool start, bool) override {
    bytes.push_back(byte);
    if (start) addresses.push_back(byte);
    return korva_dispatch::kDriverSuccess;
  }
  int32_t referenceValue(int) override { return 0; }
  void setReferenceValue(int, int32_t) override {}
  int32_t referenceMode(int) override { return 0; }
  void setReferenceMode(int, int32_t) override {}

  std::vector<std::uint8_t> bytes;      // every byte written
  std::vector<std::uint8_t> addresses;  // the bytes written with START
};

}  // namespace update_test
