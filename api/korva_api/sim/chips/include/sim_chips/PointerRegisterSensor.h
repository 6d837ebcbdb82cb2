// The frame of the temperature sensors that a pointer register serves: a
// pointer byte selects one register of the chip's table, a read gives the
// selected register (a 16-bit one high byte first, an 8-bit one in one
// byte), and the description dumps every register in sixteen binary
// digits. The registers, their power-on values and how a write after the
// pointer byte sets them are each model's own.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "sim_chips/TransferStateChip.h"

namespace korva_api_sim {

class PointerRegisterSensor : public TransferStateChip {
 public:
  struct Register {
    const char* name;
    bool wide;  // 16 bits; else 8
    std::uint16_t powerOn;
  };

  // <Device PartNumber=".." Address=".."> with <MemoryDump> of one
  // <Register Name=".."> per register, sixteen binary digits each.
  pugi::xml_node describe(pugi::xml_node parent) override;
  // Any address; the registers take their power-on values, the pointer
  // keeps its value.
  bool setAddress(std::uint8_t address) override;
  bool drivesNextRead() const override;

  std::uint16_t registerValue(int pointer) const;

 protected:
  enum State : std::int32_t { kFirstRead = 1, kSecondRead = 2, kPointer = 3 };

  // `registers` by pointer value, a table that lives as long as the
  // program; every register 0 until setAddress.
  PointerRegisterSensor(std::uint8_t address, const char* partNumber, std::span<const Register> registers);

  std::uint32_t readStep(std::uint8_t* out, bool start, bool stop) override;
  // The address byte of a write, for the models that take a repeated start
  // anywhere in a write: from idle a start to this chip opens a read or a
  // pointer write (other bytes pass); a repeated start turns the transfer
  // to a read or a new pointer, and fails it for another address. True,
  // with the step's answer, when the byte was one of these; false when it
  // belongs to the model's own write protocol.
  bool addressStep(std::uint8_t data, bool start, bool stop, std::uint32_t& answer);

  std::vector<std::uint16_t> registers_;  // guarded by mutex_, as the pointer
  std::uint8_t pointer_ = 0;

 private:
  const std::span<const Register> table_;
  const char* partNumber_;
};

}  // namespace korva_api_sim
