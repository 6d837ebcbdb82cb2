// The I/O expanders of the simulated boards (PCA9554, TCA6408, TCA6424,
// PCA9535) at register level: a command byte chooses one of four register
// groups (Input, Output, PolarityInversion, Configuration), data bytes go to
// or come from that group, and the chip describes its registers. There are
// no pins: the input register is a stored byte like the others, except that
// a PCA9535 reads its output pins back.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <pugixml.hpp>
#include <string>

#include "sim_chips/IfI2CDevice.h"

namespace korva_api_sim {

namespace tca64xx {

// One register of each port of the chip.
class RegisterGroup {
 public:
  virtual ~RegisterGroup() = default;
  // The command byte that chose this group (port and auto-increment).
  virtual void selectPort(std::uint8_t command) = 0;
  virtual void write(std::uint8_t value) = 0;
  virtual std::uint8_t read() = 0;
  // One <Register Port="n">bbbbbbbb</Register> per port.
  virtual void dump(pugi::xml_node group) const = 0;
  // Register content without moving a port pointer, and the power-on
  // fill of every port.
  virtual std::uint8_t value(std::uint32_t port) const = 0;
  virtual void assign(std::uint8_t value) = 0;
};

// The group indices, in the order the chip describes them.
enum GroupIndex : std::uint32_t { Input = 0, Output = 1, PolarityInversion = 2, Configuration = 3 };

// The transaction machine common to the three expanders. Every IfI2CDevice
// operation holds `mutex_` for its whole run; the states and the groups
// are touched only under it.
class Device : public IfI2CDevice {
 public:
  explicit Device(std::uint8_t address);
  ~Device() override;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  pugi::xml_node describe(pugi::xml_node parent) override;
  // Stores any address, sets the power-on register values and ends any
  // transaction.
  bool setAddress(std::uint8_t address) override;
  std::uint8_t address() const override;
  // A byte of another chip's transaction answers 512 and leaves `out`
  // unchanged. A refused byte answers 513 and leaves the chip in its state,
  // except that a STOP always ends the transaction.
  std::uint32_t writeByte(std::uint8_t data, bool start, bool stop) override;
  std::uint32_t readByte(std::uint8_t* out, bool start, bool stop) override;
  bool drivesNextRead() const override;

  // Register content as the host would see it (for the board's own checks).
  std::uint8_t registerValue(std::uint32_t group, std::uint32_t port = 0) const;

  // Group 0..3; any other index raises "Internal error".
  virtual RegisterGroup& registerGroup(std::uint32_t index) = 0;
  const RegisterGroup& registerGroup(std::uint32_t index) const {
    return const_cast<Device*>(this)->registerGroup(index);
  }
  // The group the command byte selects; a refused byte raises its message.
  virtual RegisterGroup& registerGroupForCommand(std::uint8_t command) = 0;
  virtual std::string partNumber() const = 0;
  // <MemoryDump> with one <RegisterGroup Semantic=".."> per group.
  virtual void dumpRegisters(pugi::xml_node element);
  virtual void resetRegisters() = 0;

  class State;
  class Idle;
  class Writing;
  class Reading;

 protected:
  // Raises "Invalid address data %#x for this device (%#x)" when the upper
  // seven bits of the byte are not the chip's address.
  void checkAddress(std::uint8_t byte) const;

 private:
  void enterState(State& state, RegisterGroup* group);
  // Runs one step of the current state, with the answer and the STOP rule
  // of writeByte and readByte.
  template <class Step>
  std::uint32_t run(bool stop, Step&& step);
  mutable std::mutex mutex_;  // guards every member below
  std::uint8_t address_;
  std::unique_ptr<Idle> idle_;
  std::unique_ptr<Writing> writing_;
  std::unique_ptr<Reading> reading_;
  State* current_;
  RegisterGroup* readGroup_ = nullptr;  // set by a command byte
};

// A group of one 8-bit register (PCA9554, TCA6408).
class SingleRegisterGroup : public RegisterGroup {
 public:
  void selectPort(std::uint8_t) override {}
  void write(std::uint8_t value) override { value_ = value; }
  std::uint8_t read() override { return value_; }
  void dump(pugi::xml_node group) const override;
  std::uint8_t value(std::uint32_t) const override { return value_; }
  void assign(std::uint8_t value) override { value_ = value; }

 private:
  std::uint8_t value_ = 0;
};

// PCA9554 and TCA6408: four one-byte groups, command bytes 0..3.
class SingleRegisterDevice : public Device {
 public:
  SingleRegisterDevice(std::uint8_t address, std::string partNumber);
  RegisterGroup& registerGroup(std::uint32_t index) override;
  RegisterGroup& registerGroupForCommand(std::uint8_t command) override;
  std::string partNumber() const override { return partNumber_; }
  void resetRegisters() override;

 private:
  std::string partNumber_;
  std::array<SingleRegisterGroup, 4> groups_;
};

}  // namespace tca64xx

// The two one-register models differ in their part number only.
template <const char* Part>
class NamedSingleRegisterDevice : public tca64xx::SingleRegisterDevice {
 public:
  explicit NamedSingleRegisterDevice(std::uint8_t address) : SingleRegisterDevice(address, Part) {}
};
inline constexpr char kPca9554Part[] = "PCA9554";
inline constexpr char kTca6408Part[] = "TCA6408";

namespace pca9554 {
using RegisterGroup = tca64xx::SingleRegisterGroup;
using Device = NamedSingleRegisterDevice<kPca9554Part>;
}  // namespace pca9554

namespace tca6408 {
using RegisterGroup = tca64xx::SingleRegisterGroup;
using Device = NamedSingleRegisterDevice<kTca6408Part>;
}  // namespace tca6408

namespace tca6424 {

// Three ports and a port pointer that stays on its port or advances
// 0 → 1 → 2 → 0 after each access.
class RegisterGroup : public tca64xx::RegisterGroup {
 public:
  class State {
   public:
    explicit State(std::array<std::uint8_t, 3>& bytes) : bytes_(bytes) {}
    virtual ~State() = default;
    virtual void write(std::uint8_t value) = 0;
    virtual std::uint8_t read() = 0;
    std::uint32_t port = 0;

   protected:
    std::array<std::uint8_t, 3>& bytes_;
  };
  class AutoIncrementDisabled : public State {
   public:
    using State::State;
    void write(std::uint8_t value) override { bytes_[port] = value; }
    std::uint8_t read() override { return bytes_[port]; }
  };
  class AutoIncrementEnabled : public State {
   public:
    using State::State;
    void write(std::uint8_t value) override;
    std::uint8_t read() override;

   private:
    void advance() { port = (port + 1) % 3; }
  };

  // Bits 1..0 the port (3 raises "Invalid register port"), bit 7 the
  // auto-increment.
  void selectPort(std::uint8_t command) override;
  void write(std::uint8_t value) override { inUse_->write(value); }
  std::uint8_t read() override { return inUse_->read(); }
  void dump(pugi::xml_node group) const override;
  std::uint8_t value(std::uint32_t port) const override { return values_.at(port); }
  void assign(std::uint8_t value) override { values_.fill(value); }

 private:
  std::array<std::uint8_t, 3> values_{};
  AutoIncrementDisabled disabled_{values_};
  AutoIncrementEnabled enabled_{values_};
  State* inUse_ = &enabled_;
};

class Device : public tca64xx::Device {
 public:
  explicit Device(std::uint8_t address) : tca64xx::Device(address) {}
  tca64xx::RegisterGroup& registerGroup(std::uint32_t index) override;
  // Bit 7 auto-increment, bits 6..4 zero, bits 3..2 the group, bits 1..0
  // the port.
  tca64xx::RegisterGroup& registerGroupForCommand(std::uint8_t command) override;
  std::string partNumber() const override { return "TCA6424"; }
  void resetRegisters() override;

 private:
  std::array<RegisterGroup, 4> groups_;
};

}  // namespace tca6424

namespace pca9535 {

// Two ports (0 and 1) and a pointer that alternates between them after each
// access, as the chip's register pairs do.
class RegisterGroup : public tca64xx::RegisterGroup {
 public:
  // Bit 0 of the command byte is the port.
  void selectPort(std::uint8_t command) override { port_ = command & 0x01u; }
  void write(std::uint8_t value) override;
  std::uint8_t read() override;
  void dump(pugi::xml_node group) const override;
  std::uint8_t value(std::uint32_t port) const override { return values_.at(port); }
  void assign(std::uint8_t value) override { values_.fill(value); }

 protected:
  std::array<std::uint8_t, 2> values_{};
  std::uint32_t port_ = 0;
};

// The input ports: a pin made an output reads the output register's bit,
// an input pin the stored byte.
class InputGroup : public RegisterGroup {
 public:
  InputGroup(const RegisterGroup& output, const RegisterGroup& configuration)
      : output_(output), configuration_(configuration) {}
  std::uint8_t value(std::uint32_t port) const override;

 private:
  const RegisterGroup& output_;
  const RegisterGroup& configuration_;
};

// Command bytes 0..7: bits 2..1 the group, bit 0 the port.
class Device : public tca64xx::Device {
 public:
  explicit Device(std::uint8_t address) : tca64xx::Device(address) {}
  tca64xx::RegisterGroup& registerGroup(std::uint32_t index) override;
  tca64xx::RegisterGroup& registerGroupForCommand(std::uint8_t command) override;
  std::string partNumber() const override { return "PCA9535"; }
  void resetRegisters() override;

 private:
  RegisterGroup output_, polarity_, configuration_;
  InputGroup input_{output_, configuration_};
};

}  // namespace pca9535

}  // namespace korva_api_sim
