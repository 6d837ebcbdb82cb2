// The CY22150 programmable clock generator: eleven registers written and
// read over I2C behind a register pointer, and the frequency of each of
// its six outputs computed from them (PLL, the two dividers and the
// crosspoint), with flags for every PLL or divider limit the programming
// breaks. The outputs appear only in the chip's description.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "sim_chips/IfI2CDevice.h"

namespace korva_api_sim::cy22150 {

// The frequency of one output and the sanity flags of its computation.
struct ClockInfo {
  std::uint64_t frequency = 0;  // Hz
  std::uint32_t sanity = 0;
};

class Device : public IfI2CDevice {
 public:
  // Sanity flags.
  static constexpr std::uint32_t kReferenceOverQLow = 0x001;
  static constexpr std::uint32_t kVcoHigh = 0x002;
  static constexpr std::uint32_t kVcoLow = 0x004;
  static constexpr std::uint32_t kDiv1NLow = 0x008;
  static constexpr std::uint32_t kDiv2NLow = 0x010;
  static constexpr std::uint32_t kPtotalLow = 0x020;
  static constexpr std::uint32_t kPtotalHigh = 0x040;
  static constexpr std::uint32_t kSourceOff = 0x080;
  static constexpr std::uint32_t kChargePump = 0x100;

  static constexpr std::size_t kOutputCount = 6;  // LCLK1..LCLK4, CLK5, CLK6

  explicit Device(std::uint8_t address);
  ~Device() override;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // <Device PartNumber="CY22150" Address="69H"> with ReferenceFrequency,
  // the Output clocks and the MemoryDump of the eleven registers.
  pugi::xml_node describe(pugi::xml_node parent) override;
  // Any address; Idle. Registers and reference frequency stay.
  bool setAddress(std::uint8_t address) override;
  std::uint8_t address() const override;
  // A refused byte answers 513 and leaves state and register pointer as
  // they were, except that a byte with STOP and a START of another chip's
  // transfer always return the chip to Idle.
  std::uint32_t writeByte(std::uint8_t data, bool start, bool stop) override;
  std::uint32_t readByte(std::uint8_t* out, bool start, bool stop) override;
  bool drivesNextRead() const override;

  void setReferenceFrequency(std::uint32_t hz);
  // Output 0..5 (LCLK1 .. CLK6); any other index raises "Internal error".
  ClockInfo outputClock(std::size_t output);
  // The register at its chip address; an address the chip does not have
  // raises "Attempt to access invalid address %#x".
  std::uint8_t registerValue(std::uint8_t address) const;

  class State;
  class Idle;
  class Writing;
  class Reading;

 private:
  struct Pointer {
    bool valid = false;
    std::uint8_t address = 0;
  };

  void enterState(State& state, Pointer pointer);
  void storeRegister(std::uint8_t address, std::uint8_t value);
  // Raises "Invalid address data %#x for this device" for another chip's
  // address byte.
  void checkAddress(std::uint8_t byte) const;
  double vcoFrequency(std::uint32_t& flags) const;
  // The frequency a divider (1 or 2) runs from, with the VCO's flags.
  double dividerSource(std::uint8_t controlAddress, std::uint32_t& flags) const;
  template <class Step>
  std::uint32_t run(bool endsTransfer, Step&& step);

  mutable std::recursive_mutex deviceMutex_;  // guards everything but the registers
  std::uint8_t address_;
  std::unique_ptr<Idle> idle_;
  std::unique_ptr<Writing> writing_;
  std::unique_ptr<Reading> reading_;
  State* current_;
  mutable std::mutex registerMutex_;  // guards registers_; taken inside deviceMutex_
  std::array<std::uint8_t, 11> registers_{};
  std::uint32_t referenceHz_ = 0;
  std::uint32_t sanity_ = 0;  // of the last output computation
};

}  // namespace korva_api_sim::cy22150
