// A 1-Wire link to the TEDS memories on one channel's line: the byte and
// bit operations of the 1-Wire protocol, whichever bridge carries them (a
// DS2482 on a board I2C bus, or one behind the connector block's UART).
// Operations answer result codes (0 success); `supportsTriplet` and
// `detect1WNodeDevice` answer as documented.
#pragma once
#include <cstdint>

namespace teds {

class IfTEDSHWConnection {
 public:
  virtual ~IfTEDSHWConnection() = default;
  // A reset pulse; 0 when a presence pulse was seen.
  virtual int resetBus() = 0;
  virtual int readByte(std::uint8_t& value) = 0;
  virtual int writeByte(std::uint8_t value) = 0;
  virtual int readBit(std::uint8_t& bit) = 0;
  virtual int writeBit(std::uint8_t bit) = 0;
  // Whether `triplet` works on this link.
  virtual bool supportsTriplet() = 0;
  // One step of the ROM search done by the bridge: the direction to take on
  // a discrepancy; the status byte with 0x20 the bit read, 0x40 its
  // complement read, 0x80 the direction taken.
  virtual int triplet(std::uint8_t direction, std::uint8_t& status) = 0;
  virtual int writeConfig(std::uint8_t config) = 0;
  // What the last reset found: 3 a short, 2 a device, 1 none, 0 unreadable.
  virtual int detect1WNodeDevice() = 0;
  // Waits until the bridge has finished the current 1-Wire action.
  virtual int checkLine() = 0;

  // `count` bytes of value, least significant first; at the first failing
  // byte the line is reset and that byte's result returned.
  int writeAddress(std::uint32_t value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
      if (int rc = writeByte(static_cast<std::uint8_t>(value >> (8 * i)))) {
        resetBus();
        return rc;
      }
    }
    return 0;
  }
};

}  // namespace teds
