// A microcontroller for the simulated board that answers the USART boot
// loader protocol (AN3155) after a reset with the boot level set:
// synchronisation, Read Memory, Write Memory and the global Extended Erase,
// over a sparse memory. Scripts make it refuse commands; it records what
// it received and the writes it accepted.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "board_sim/KorvaMCUSim.h"

namespace mcu_test {

class An3155Peer final : public sim::IfSimMcu {
 public:
  struct Write {
    std::uint32_t address;
    std::vector<std::uint8_t> bytes;
  };

  void reset() override;
  void setBootPin(std::int32_t level) override { bootLevel_ = level; }
  void writeByte(std::uint8_t byte) override;
  bool isEmpty() const override { return output_.empty(); }
  std::uint8_t readByte() override;
  pugi::xml_node describe(pugi::xml_node parent) const override;

  // Never answers anything.
  bool mute = false;
  // Opcodes answered with a not-acknowledge.
  std::set<std::uint8_t> refusedCommands;
  // Bytes left in the UART before the host starts (noise to clear).
  void queueOutput(std::initializer_list<std::uint8_t> bytes) { output_.insert(output_.end(), bytes); }

  std::map<std::uint32_t, std::uint8_t> memory;  // absent bytes read 0xFF
  std::vector<std::uint8_t> received;
  std::vector<Write> writes;
  int resets = 0;
  int erases = 0;
  bool inBootLoader() const { return state_ != State::Application; }

 private:
  enum class State { Application, AwaitSync, Command, Complement, Address, ReadCount, WriteData, EraseCode };
  void answer(std::uint8_t byte) {
    if (!mute) output_.push_back(byte);
  }
  void commandDone();

  std::int32_t bootLevel_ = 0;
  State state_ = State::Application;
  std::deque<std::uint8_t> output_;
  std::vector<std::uint8_t> frame_;  // bytes of the current step
  std::uint8_t command_ = 0;
  std::uint32_t address_ = 0;
};

}  // namespace mcu_test
