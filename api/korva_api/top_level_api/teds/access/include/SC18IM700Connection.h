// The 1-Wire link of the XK27R connector block: a DS2482-800 on the block's
// I2C bus, reached through the SC18IM700 UART-to-I2C bridge on the board's
// UART. Every bridge command is an SC18IM700 frame ("S" address count
// bytes ["S" address+1 1] "P") sent through a scoped UART access that the
// link keeps open for its whole life; the answer byte of a read comes back
// on the UART's receive side. The bridge has no single-bit or triplet
// command: a ROM search cannot run over this link.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "TedsHWConnection.h"

namespace uart {
class ScopedUartAccess;
}

namespace teds {

class SC18IM700Connection : public IfTEDSHWConnection {
 public:
  // Opens the board's UART; the DS2482-800 of channels 0..7 answers at
  // 0x30, the one of channels 8 and up at 0x32.
  SC18IM700Connection(int board, int channel);
  ~SC18IM700Connection() override;

  // 1-Wire reset, then the busy wait: 200001 when the reset is not sent,
  // 776 when the wait fails.
  int resetBus() override;
  int readByte(std::uint8_t& value) override;
  // 200008 when the frame is not sent.
  int writeByte(std::uint8_t value) override;
  // No single bit and no triplet: 200008, nothing sent.
  int readBit(std::uint8_t& bit) override;
  int writeBit(std::uint8_t bit) override;
  bool supportsTriplet() override { return false; }
  int triplet(std::uint8_t direction, std::uint8_t& status) override;
  // The DS2482 configuration, confirmed by its read-back (the low nibble;
  // 200008 otherwise), then the bridge's I2C clock times.
  int writeConfig(std::uint8_t config) override;
  int detect1WNodeDevice() override;
  // Polls the status until the 1-Wire busy bit clears, at most 101 times;
  // 776 when a poll fails or the line stays busy.
  int checkLine() override;

  // Selects the bridge channel (channel mod 8), confirmed by its read-back
  // (120012 otherwise), then sets the bridge's GPIO outputs. 200001 when
  // the selection is not sent.
  int selectChannel(int channel);
  // A bridge frame to the DS2482: count 0 reads one byte at the read
  // pointer; count 1 or 2 writes byte1 (and byte2), then with withRead
  // reads one byte; another count gives an empty frame.
  std::vector<std::uint8_t> makeI2CFrame(std::uint8_t count, std::uint8_t byte1, std::uint8_t byte2,
                                         bool withRead) const;

  std::uint8_t i2cAddress() const { return address_; }

 private:
  int send(const std::vector<std::uint8_t>& frame);
  int receive(std::uint8_t& byte);
  int pollWhileBusy();

  std::shared_ptr<uart::ScopedUartAccess> uart_;
  std::uint8_t address_;
};

}  // namespace teds
