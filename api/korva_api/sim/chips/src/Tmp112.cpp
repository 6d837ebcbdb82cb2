// The TMP112 model: its registers and its pointer and two-byte write
// protocol.
#include "sim_chips/Tmp112.h"

#include <array>

#include "ApiReturnCode.h"

namespace korva_api_sim::tmp112 {

namespace {
// By pointer value. The temperature counts 1/16 degree C in bits 15..4:
// 0x1900 is 25.0. The configuration's power-on value is continuous
// conversion at 4 Hz in the 12-bit format.
constexpr std::array<PointerRegisterSensor::Register, Device::kRegisterCount> kRegisters{{
    {"Temperature", true, 0x1900},
    {"Configuration", true, 0x60A0},
    {"T_Low", true, 0x4B00},
    {"T_High", true, 0x5000},
}};
// Measured, not written: the one register writes leave as it is.
constexpr std::uint8_t kTemperature = 0;
}  // namespace

Device::Device(std::uint8_t address) : PointerRegisterSensor(address, "TMP112", kRegisters) {}

std::uint32_t Device::writeStep(std::uint8_t data, bool start, bool stop) {
  if (std::uint32_t answer = ApiSuccess; addressStep(data, start, stop, answer)) return answer;
  switch (state_) {
    case kPointer:
      // The two pointer bits; the other bits of the byte are ignored.
      pointer_ = data & 0x03;
      state_ = kHighData;
      return ApiSuccess;
    case kHighData:
      highByte_ = data;
      state_ = kLowData;
      return ApiSuccess;
    case kLowData:
      if (pointer_ != kTemperature) registers_[pointer_] = static_cast<std::uint16_t>(highByte_ << 8 | data);
      state_ = kIdle;  // further data bytes of the transfer are ignored
      return ApiSuccess;
    default:
      return ApiFailed;  // a write inside a read
  }
}

}  // namespace korva_api_sim::tmp112
