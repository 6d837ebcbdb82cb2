// The interface between a simulated board's register UART and the device
// behind it (the connector block): bytes the host writes to the transmit
// register, and the bytes waiting for the receive register. The answers are
// driver result codes: 512 (ApiSuccess), 513 (ApiFailed) for a refused byte
// or an empty queue, 527 (ApiPowerDown) while the device is powered down.
#pragma once
#include <cstdint>
#include <memory>

class IfOWDevice;

namespace sim {

// Calls into one device must not overlap; the device holds no lock.
class IfUartDevice {
 public:
  virtual ~IfUartDevice() = default;
  // Back to the power-on state of the command interpreter; what waits for
  // the host stays. True when done.
  virtual bool reset() = 0;
  // One byte from the host.
  virtual std::int32_t writeByte(std::uint8_t byte) = 0;
  // 512 with the oldest waiting byte in `out`; 513 and `out` untouched when
  // none waits.
  virtual std::int32_t readByte(std::uint8_t& out) = 0;
  // A connector block with 1-Wire channels takes the device (or none) for
  // one AI channel; false when it refuses or has no 1-Wire channels.
  virtual bool hasOneWireChannels() const { return false; }
  virtual bool plugOneWireDevice(std::int32_t /*channel*/, std::shared_ptr<IfOWDevice> /*device*/) { return false; }
};

}  // namespace sim
