// The four-channel I2C multiplexer PCA9546. Its control register switches
// channels on (bit n: channel n); every byte of a transfer that is not the
// multiplexer's own goes to the chips of the switched-on channels, in
// channel and list order, until one answers anything but 512, and that
// answer is the multiplexer's. The multiplexer holds its lock while it
// calls the chips behind it: multiplexer before chip, never the other way.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "sim_chips/IfI2CDevice.h"

namespace korva_api_sim::pca9546 {

// A chip's answer other than 512, carried out of a forwarded byte.
struct _drv_return_code {
  std::uint32_t code;
};

class Device : public IfI2CDevice {
 public:
  static constexpr std::uint32_t kChannels = 4;

  explicit Device(std::uint8_t address);
  ~Device() override;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Appends the chip to channel 0..3; false (nothing added) for another
  // channel or no chip.
  bool addDevice(std::uint32_t channel, std::shared_ptr<IfI2CDevice> chip);
  std::vector<std::shared_ptr<IfI2CDevice>> devicesOn(std::uint32_t channel) const;
  std::uint8_t controlRegister() const;

  // <Device PartNumber="PCA9546" Address="0x.."> with <ControlRegister> in
  // binary and four <Channel Number="n"> holding their chips' descriptions.
  pugi::xml_node describe(pugi::xml_node parent) override;
  // Any address; clears the control register and ends any transfer. The
  // chips behind the channels stay.
  bool setAddress(std::uint8_t address) override;
  std::uint8_t address() const override;
  std::uint32_t writeByte(std::uint8_t data, bool start, bool stop) override;
  std::uint32_t readByte(std::uint8_t* out, bool start, bool stop) override;
  bool drivesNextRead() const override;

  class State;
  class Idle;
  class Writing;
  class Reading;
  class Forwarding;

 private:
  // Runs one step of the current state; the answer as the interface gives it.
  template <class Step>
  std::uint32_t run(Step&& step);
  template <class Call>
  void forward(Call&& call) const;

  mutable std::mutex mutex_;  // guards every member below
  std::uint8_t address_;
  std::uint8_t control_ = 0;
  std::unique_ptr<Idle> idle_;
  std::array<std::unique_ptr<State>, 2> writingReading_;  // by the R/W bit
  std::unique_ptr<Forwarding> forwarding_;
  State* current_;
  std::array<std::vector<std::shared_ptr<IfI2CDevice>>, kChannels> channels_;
};

}  // namespace korva_api_sim::pca9546
