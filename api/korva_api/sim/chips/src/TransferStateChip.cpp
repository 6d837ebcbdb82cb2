/*
 * Runs each transfer byte through the chip's writeStep or readStep with mutex_ held, then returns
 * state_ to kIdle on STOP or ApiFailed.
 */
#include "sim_chips/TransferStateChip.h"

#include "ApiReturnCode.h"

namespace korva_api_sim {

std::uint8_t TransferStateChip::address() const {
  std::lock_guard lock(mutex_);
  return address_;
}

std::uint32_t TransferStateChip::writeByte(std::uint8_t data, bool start, bool stop) {
  std::lock_guard lock(mutex_);
  const std::uint32_t answer = writeStep(data, start, stop);
  // Comes after the step, so a byte carrying STOP is still processed in its state.
  if (stop || answer == ApiFailed) state_ = kIdle;
  return answer;
}

std::uint32_t TransferStateChip::readByte(std::uint8_t* out, bool start, bool stop) {
  std::lock_guard lock(mutex_);
  const std::uint32_t answer = readStep(out, start, stop);
  if (stop || answer == ApiFailed) state_ = kIdle;
  return answer;
}

}  // namespace korva_api_sim
