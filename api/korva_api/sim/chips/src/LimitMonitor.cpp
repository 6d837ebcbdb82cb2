// The limit monitor model: its registers and its pointer and data bytes.
#include "sim_chips/LimitMonitor.h"

#include <array>

#include "ApiReturnCode.h"

namespace korva_api_sim::limit_monitor {

namespace {
constexpr std::array<PointerRegisterSensor::Register, Device::kRegisterCount> kRegisters{{
    {"Command", false, 0},
    {"Result", true, 0},
    {"Configuration", false, 0},
    {"PowerDown", false, 0},
    {"INp0_Low", true, 0},
    {"INp0_High", true, 0x0FFF},
    {"INp0_Hysteresis", true, 0},
    {"INn0_Low", true, 0},
    {"INn0_High", true, 0x0FFF},
    {"INn0_Hysteresis", true, 0},
    {"INp1_Low", true, 0},
    {"INp1_High", true, 0x0FFF},
    {"INp1_Hysteresis", true, 0},
    {"INn1_Low", true, 0},
    {"INn1_High", true, 0x0FFF},
    {"INn1_Hysteresis", true, 0},
}};
constexpr std::uint8_t kResult = 1;  // measured, not written
constexpr bool isWide(std::uint8_t pointer) { return kRegisters[pointer].wide; }
}  // namespace

Device::Device(std::uint8_t address) : PointerRegisterSensor(address, "LimitMonitor", kRegisters) {}

std::uint32_t Device::writeStep(std::uint8_t data, bool start, bool stop) {
  if (std::uint32_t answer = ApiSuccess; addressStep(data, start, stop, answer)) return answer;
  switch (state_) {
    case kPointer:
      // A pointer beyond the table is refused.
      if (data >= kRegisterCount) return ApiFailed;
      pointer_ = data;
      state_ = kFirstData;
      return ApiSuccess;
    case kFirstData:
      if (!isWide(pointer_)) {
        registers_[pointer_] = data;
        state_ = kDone;
      } else {
        highByte_ = data;
        state_ = kSecondData;
      }
      return ApiSuccess;
    case kSecondData:
      if (pointer_ != kResult) registers_[pointer_] = static_cast<std::uint16_t>((highByte_ & 0x0F) << 8 | data);
      state_ = kDone;
      return ApiSuccess;
    case kDone:
      return ApiSuccess;  // further data bytes of the transfer are ignored
    default:
      return ApiFailed;  // a write inside a read
  }
}

}  // namespace korva_api_sim::limit_monitor
