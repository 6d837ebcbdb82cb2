// The LM73 model: its registers and its one-byte write protocol.
#include "sim_chips/Lm73.h"

#include <array>

#include "ApiReturnCode.h"

namespace korva_api_sim::lm73 {

namespace {
// By pointer value. The temperature counts 1/128 degree C: 0x0C80 is 25.0.
constexpr std::array<PointerRegisterSensor::Register, Device::kRegisterCount> kRegisters{{
    {"Temperature", true, 0x0C80},
    {"Configuration", false, 0x40},
    {"T_High", true, 0x7FE0},
    {"T_Low", true, 0x8000},
    {"Control_Status", false, 0x08},
}};
}  // namespace

Device::Device(std::uint8_t address) : PointerRegisterSensor(address, "LM73", kRegisters) {}

std::uint32_t Device::writeStep(std::uint8_t data, bool start, bool stop) {
  const bool own = (data >> 1) == address_;
  const bool readAddress = (data & 1) != 0;
  switch (state_) {
    case kIdle:
      if (start && !stop && own) state_ = readAddress ? kFirstRead : kPointer;
      return ApiSuccess;
    case kPointer:
      if (start) {
        if (!own) return ApiFailed;
        state_ = kFirstRead;
        return ApiSuccess;
      }
      // Pointer values beyond the registers leave the pointer where it was.
      if ((data & 0x1F) < kRegisterCount) pointer_ = data & 0x1F;
      state_ = kData;
      return ApiSuccess;
    case kData:
      if (start) {
        if (!own) return ApiFailed;
        state_ = readAddress ? kFirstRead : kPointer;
        return ApiSuccess;
      }
      registers_[pointer_] = data;
      state_ = kIdle;  // further data bytes of the transfer are ignored
      return ApiSuccess;
    default:
      return ApiFailed;  // a write inside a read
  }
}

}  // namespace korva_api_sim::lm73
