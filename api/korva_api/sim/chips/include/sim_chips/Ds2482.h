// The DS2482 I2C-to-1-Wire bridge with one (DS2482-100) or more
// (DS2482-800) 1-Wire channels: the command set of its I2C side (Device
// Reset, Set Read Pointer, Write Configuration, Channel Select, 1-Wire
// Reset, Write Byte, Read Byte and Triplet) run on the chain of 1-Wire
// slaves of the selected channel. The 1-Wire Single Bit command is refused;
// the configuration register has no effect on the 1-Wire side.
#pragma once
#include <cstdint>
#include <memory>

#include "sim_chips/IfI2CDevice.h"
#include "sim_chips/OneWire.h"

namespace korva_api_sim::ds2482 {

class Device : public IfI2CDevice, public onewire::LockedChainMaster {
 public:
  // Status register bits.
  static constexpr std::uint8_t k1WB = 0x01, kPPD = 0x02, kRST = 0x10, kSBR = 0x20, kTSB = 0x40, kDIR = 0x80;

  Device(std::uint8_t address, std::uint32_t channelCount);

  // <Device PartNumber="DS2482" Address="0x.." NumChannels="n"> with the
  // Register elements Status, ReadData, ChannelSelection, Configuration,
  // then one <OneWireChannel Index="n"> per channel with the ROM codes of
  // its slaves.
  pugi::xml_node describe(pugi::xml_node parent) override;
  // Any address; the power-on registers. The chains stay.
  bool setAddress(std::uint8_t address) override;
  std::uint8_t address() const override;
  std::uint32_t writeByte(std::uint8_t data, bool start, bool stop) override;
  std::uint32_t readByte(std::uint8_t* out, bool start, bool stop) override;
  bool drivesNextRead() const override;

 private:
  enum TransferState : std::uint8_t {
    kIdle = 0,
    kReadAddressed = 1,
    kCommand = 2,
    kChannelParameter = 3,
    kReadPointerParameter = 4,
    kConfigurationParameter = 5,
    kWriteByteData = 6,
    kTripletDirection = 7,
  };
  enum ReadPointer : std::uint8_t { kStatus = 0, kReadData = 1, kChannelSelection = 2, kConfiguration = 3 };

  std::uint32_t writeStep(std::uint8_t data, bool start, bool stop);
  std::uint32_t commandByte(std::uint8_t data, bool stop);
  std::uint32_t parameterByte(std::uint8_t data, bool start, bool stop);
  void powerOn();
  const std::vector<std::shared_ptr<IfOWDevice>>& selectedChain() const;
  void oneWireReset();
  std::uint32_t oneWireWriteByte(std::uint8_t data);
  std::uint32_t oneWireReadByte();
  std::uint32_t oneWireTriplet(std::uint8_t direction);

  // Guarded by mutex_, like the chains.
  std::uint8_t address_ = 0;
  std::uint8_t state_ = kIdle;
  std::uint8_t status_ = 0;
  std::uint8_t readData_ = 0;
  std::uint8_t channelSelection_ = 0;
  std::uint8_t configuration_ = 0;
  std::uint8_t readPointer_ = kStatus;
};

}  // namespace korva_api_sim::ds2482
