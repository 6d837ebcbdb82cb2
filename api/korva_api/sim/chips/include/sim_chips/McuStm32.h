// The STM32F207 of a simulated board as its USART boot loader answers the
// host: Read Memory (0x11), Write Memory (0x31) and the global mass erase of
// Extended Erase (0x44); every other command is refused. Behind it a small
// memory model holds SRAM, flash and two data blocks, reached through a list
// of address windows that differs between the two memory-map variants.
//
// After a reset with the boot pin at 1 the model is in boot-loader mode: it
// waits for the synchronisation byte and lets every window be written. With
// the boot pin at 0 it is in normal mode: commands are taken at once, and
// flash and the read-only windows refuse writes.
//
// The board-information items "ptpmacaddress" (6 bytes at 8) and
// "clockcompensationvalue" (4 bytes at 0x20C, variant 1 only) reach these
// windows with Read Memory and Write Memory as well. Write Memory takes
// whole words, so the 6 address bytes come padded to 8, which the 6-byte
// window at 8 refuses.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

#include "sim_chips/IfSimMcu.h"

namespace mcu_sim {
namespace stm32 {

// A write that the protection of normal mode refuses ("Memory is read only").
class ReadOnlyMemory : public std::runtime_error {
 public:
  ReadOnlyMemory() : std::runtime_error("Memory is read only") {}
};

// The memory blocks and the address windows onto them. Accesses that the
// windows do not allow throw std::runtime_error ("Address out of range",
// "Invalid access", or ReadOnlyMemory) and change nothing.
class Mmu {
 public:
  static constexpr std::uint32_t kSramSize = 0x20000;
  static constexpr std::uint32_t kFlashSize = 0x40000;

  // One address window onto a block. Base address and size name and
  // describe the entry; the window alone decides which accesses are valid.
  struct Accessor {
    std::vector<std::uint8_t>& memory;
    std::uint32_t windowStart;
    std::uint32_t blockOffset;
    std::uint32_t windowEnd;  // the first address after the window
    std::uint32_t writable;   // 1 lets writes through while protected
    std::uint32_t baseAddress;
    std::uint32_t size;  // the bytes the description dumps
  };

  // Variant 0 (timing generation 3) or, for any other value, variant 1
  // (chassis controller generation 2).
  explicit Mmu(std::int32_t variant);
  Mmu(const Mmu&) = delete;
  Mmu& operator=(const Mmu&) = delete;

  // countMinusOne + 1 bytes (1 to 256) at the address.
  std::vector<std::uint8_t> read(std::uint32_t address, std::uint8_t countMinusOne) const;
  void write(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
  // Fills the flash with 0xFF, protected or not.
  void erase();
  void setProtected(std::uint32_t flag) { protected_ = flag; }
  // <MMU> with the flash in Base64 and the small windows' contents.
  void describe(pugi::xml_node parent) const;

 private:
  const Accessor& find(std::uint32_t address) const;
  void addWindow(std::vector<std::uint8_t>& block, std::uint32_t baseAddress, std::uint32_t size,
                 std::uint32_t windowStart, std::uint32_t windowLast, std::uint32_t blockOffset, bool writable);

  std::uint32_t protected_ = 1;
  std::vector<std::uint8_t> sram_;
  std::vector<std::uint8_t> flash_;
  std::vector<std::uint8_t> block4k_;
  std::vector<std::uint8_t> block8k_;
  std::vector<std::shared_ptr<Accessor>> windows_;
};

}  // namespace stm32

class MCUSTM32 final : public sim::IfSimMcu {
 public:
  static constexpr std::uint8_t kSync = 0x7F;
  static constexpr std::uint8_t kAck = 0x79;
  static constexpr std::uint8_t kNack = 0x1F;
  static constexpr std::uint8_t kReadMemory = 0x11;
  static constexpr std::uint8_t kWriteMemory = 0x31;
  static constexpr std::uint8_t kExtendedErase = 0x44;

  // A new model is in normal mode, protected, waiting for a command.
  explicit MCUSTM32(std::int32_t variant);
  ~MCUSTM32() override;
  MCUSTM32(const MCUSTM32&) = delete;
  MCUSTM32& operator=(const MCUSTM32&) = delete;

  // Latches the boot pin as the operation mode: 1 boot-loader mode, 0
  // normal mode; any other value changes the mode only. Output and memory
  // stay.
  void reset() override;
  void setBootPin(std::int32_t level) override { bootPin_ = level; }
  void writeByte(std::uint8_t byte) override;
  bool isEmpty() const override { return output_.empty(); }
  std::uint8_t readByte() override;
  // <Device PartNumber="STM32F207"><StateInfo> with the operation mode and
  // the memory.
  pugi::xml_node describe(pugi::xml_node parent) const override;

  class State {
   public:
    explicit State(MCUSTM32& model) : model_(model) {}
    virtual ~State() = default;
    virtual void reset() = 0;
    virtual void receive(std::uint8_t byte) = 0;

   protected:
    // What every state does to its model.
    void queue(std::uint8_t byte) { model_.output_.push_back(byte); }
    void becomeIdle() { model_.makeCurrent(*model_.idle_); }
    void become(State& next) { model_.makeCurrent(next); }
    stm32::Mmu& memory() { return model_.memory_; }

    MCUSTM32& model_;
  };
  class Booted;
  class Idle;
  class ReadMemory;
  class WriteMemory;
  class EraseMemory;

 private:
  void makeCurrent(State& next);

  std::unique_ptr<State> booted_;
  std::unique_ptr<State> idle_;
  std::unique_ptr<State> writeMemory_;
  std::unique_ptr<State> eraseMemory_;
  std::unique_ptr<State> readMemory_;
  State* current_ = nullptr;
  std::int32_t bootPin_ = 0;
  std::int32_t operationMode_ = 0;
  stm32::Mmu memory_;
  std::deque<std::uint8_t> output_;
};

}  // namespace mcu_sim
