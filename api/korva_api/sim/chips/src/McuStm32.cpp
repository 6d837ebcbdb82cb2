#include "sim_chips/McuStm32.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "sim_chips/ChipText.h"

namespace mcu_sim {
namespace stm32 {

namespace {

constexpr std::uint32_t kBlock4kSize = 0x1000;
constexpr std::uint32_t kBlock8kSize = 0x2000;

// The small SRAM entries of variant 1 that share the window 0x1108..0x11B9:
// base address and dumped size.
struct SmallEntry {
  std::uint32_t baseAddress;
  std::uint32_t size;
};
constexpr SmallEntry kVariant1SramEntries[] = {
    {0x11B9, 1}, {0x11A0, 6}, {0x114C, 4}, {0x1127, 1}, {0x1126, 1}, {0x1125, 1}, {0x1124, 1}, {0x1122, 1}, {0x111A, 1},
    {0x1118, 2}, {0x1117, 1}, {0x110E, 2}, {0x110D, 1}, {0x110C, 1}, {0x110B, 1}, {0x1109, 1}, {0x1108, 1},
};

// "%#010x": the zero address is written without the "0x" prefix.
std::string describedAddress(std::uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%#010x", address);
  return text;
}

}  // namespace

Mmu::Mmu(std::int32_t variant)
    : sram_(kSramSize, 0), flash_(kFlashSize, 0), block4k_(kBlock4kSize, 0), block8k_(kBlock8kSize, 0) {
  const bool variant1 = variant != 0;
  addWindow(sram_, 0x20000000, kSramSize, 0x20000000, 0x2001FFFF, 0, true);
  addWindow(flash_, 0x08000000, kFlashSize, 0x08000000, 0x0803FFFF, 0, false);
  addWindow(block4k_, 0x07000000, kBlock4kSize, 0x07000000, 0x07000FFF, 0, true);
  addWindow(block8k_, 0x00FF1100, 1, 0x00FF1100, 0x00FF1100, 0x1100, false);
  if (variant1)
    for (const SmallEntry& entry : kVariant1SramEntries)
      addWindow(sram_, entry.baseAddress, entry.size, 0x1108, 0x11B9, 0x108, true);
  for (std::uint32_t base : {0x1107u, 0x1106u, 0x1105u, 0x1104u})
    addWindow(sram_, base, 1, 0x1104, 0x1107, 0x104, true);
  addWindow(sram_, 0x1101, 1, 0x1101, 0x1101, 0x101, true);
  addWindow(sram_, 0x1100, 1, 0x1100, 0x1100, 0x100, true);
  if (variant1) addWindow(block4k_, 0x20C, 4, 0x200, 0x705, 0x200, true);
  addWindow(block4k_, 0x8, 6, 0x8, 0xD, 0x8, true);
  addWindow(block4k_, 0x0, 4, 0x0, 0x3, 0, false);
  // Read as one little-endian word at address 0: 0x00010203.
  block4k_[0] = 0x03;
  block4k_[1] = 0x02;
  block4k_[2] = 0x01;
  block4k_[3] = 0x00;
}

void Mmu::addWindow(std::vector<std::uint8_t>& block, std::uint32_t baseAddress, std::uint32_t size,
                    std::uint32_t windowStart, std::uint32_t windowLast, std::uint32_t blockOffset, bool writable) {
  windows_.push_back(std::make_shared<Accessor>(
      Accessor{block, windowStart, blockOffset, windowLast + 1, writable ? 1u : 0u, baseAddress, size}));
}

// The list runs from high windows to low ones; the first entry whose window
// starts at or below the address serves it. The window start is the key,
// not the base address, so that an entry whose base address lies inside its
// window (0x20C of 0x200..0x705) serves the whole window.
const Mmu::Accessor& Mmu::find(std::uint32_t address) const {
  for (const auto& window : windows_)
    if (window->windowStart <= address) return *window;
  throw std::runtime_error("Address out of range");
}

std::vector<std::uint8_t> Mmu::read(std::uint32_t address, std::uint8_t countMinusOne) const {
  const Accessor& window = find(address);
  const std::uint64_t count = std::uint64_t{countMinusOne} + 1;
  if (address < window.windowStart || address + count > window.windowEnd) throw std::runtime_error("Invalid access");
  const auto first = window.memory.begin() + (address - window.windowStart + window.blockOffset);
  return {first, first + static_cast<std::ptrdiff_t>(count)};
}

void Mmu::write(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
  const Accessor& window = find(address);
  if (protected_ != 0 && window.writable == 0) throw ReadOnlyMemory();
  if (bytes.empty()) return;
  if (address < window.windowStart || address + std::uint64_t{bytes.size()} > window.windowEnd)
    throw std::runtime_error("Invalid access");
  std::copy(bytes.begin(), bytes.end(), window.memory.begin() + (address - window.windowStart + window.blockOffset));
}

void Mmu::erase() { std::fill(flash_.begin(), flash_.end(), 0xFF); }

void Mmu::describe(pugi::xml_node parent) const {
  pugi::xml_node mmu = parent.append_child("MMU");
  pugi::xml_node flash = mmu.append_child("FlashMemory");
  flash.append_attribute("SizeByte") = std::to_string(flash_.size()).c_str();
  flash.text().set(korva_api_sim::base64(flash_.data(), flash_.size()).c_str());
  for (const auto& window : windows_) {
    if (window->size >= 64) continue;
    pugi::xml_node accessor = mmu.append_child("Accessor");
    accessor.append_attribute("BaseAddress") = describedAddress(window->baseAddress).c_str();
    accessor.append_attribute("SizeByte") = std::to_string(window->size).c_str();
    try {
      const std::vector<std::uint8_t> bytes = read(window->baseAddress, static_cast<std::uint8_t>(window->size - 1));
      accessor.text().set(korva_api_sim::base64(bytes.data(), bytes.size()).c_str());
    } catch (const std::runtime_error&) {
      // A dump the windows do not allow stays without text.
    }
  }
}

}  // namespace stm32

// --- protocol states ------------------------------------------------------

// Waits for the synchronisation byte; everything else goes unanswered.
class MCUSTM32::Booted final : public State {
 public:
  using State::State;
  void reset() override {}
  void receive(std::uint8_t byte) override;
};

// A state that collects the bytes it receives; its reset drops them.
class BufferedState : public MCUSTM32::State {
 public:
  using State::State;
  void reset() override { buffer_.clear(); }

 protected:
  std::vector<std::uint8_t> buffer_;
};

// A command byte and its complement.
class MCUSTM32::Idle final : public BufferedState {
 public:
  using BufferedState::BufferedState;
  void receive(std::uint8_t byte) override;
};

// The three bytes of the global mass erase.
class MCUSTM32::EraseMemory final : public BufferedState {
 public:
  using BufferedState::BufferedState;
  void receive(std::uint8_t byte) override;
};

// The four address bytes with their XOR, then the bytes of phase 1.
class AddressedCommand : public BufferedState {
 public:
  using BufferedState::BufferedState;
  void reset() override {
    buffer_.clear();
    phase_ = 0;
    address_ = 0;
  }

 protected:
  // Phase 0: collects the address; at its fifth byte acknowledges it and
  // moves to phase 1, or throws on a bad checksum.
  void takeAddressByte();

  std::int32_t phase_ = 0;
  std::uint32_t address_ = 0;
};

class MCUSTM32::ReadMemory final : public AddressedCommand {
 public:
  using AddressedCommand::AddressedCommand;
  void receive(std::uint8_t byte) override;
};

class MCUSTM32::WriteMemory final : public AddressedCommand {
 public:
  using AddressedCommand::AddressedCommand;
  void receive(std::uint8_t byte) override;
};

namespace {

std::uint8_t xorOf(const std::vector<std::uint8_t>& bytes, std::size_t count) {
  std::uint8_t x = 0;
  for (std::size_t i = 0; i < count; ++i) x ^= bytes[i];
  return x;
}

}  // namespace

void AddressedCommand::takeAddressByte() {
  if (buffer_.size() != 5) return;
  if (buffer_[4] != xorOf(buffer_, 4)) throw std::runtime_error("Invalid address checksum");
  queue(MCUSTM32::kAck);
  address_ = std::uint32_t{buffer_[0]} << 24 | std::uint32_t{buffer_[1]} << 16 | std::uint32_t{buffer_[2]} << 8 |
             std::uint32_t{buffer_[3]};
  phase_ = 1;
  buffer_.clear();
}

// --- the model ------------------------------------------------------------

MCUSTM32::MCUSTM32(std::int32_t variant)
    : booted_(std::make_unique<Booted>(*this)),
      idle_(std::make_unique<Idle>(*this)),
      writeMemory_(std::make_unique<WriteMemory>(*this)),
      eraseMemory_(std::make_unique<EraseMemory>(*this)),
      readMemory_(std::make_unique<ReadMemory>(*this)),
      current_(idle_.get()),
      memory_(variant) {
  memory_.erase();
  reset();
}

MCUSTM32::~MCUSTM32() = default;

void MCUSTM32::makeCurrent(State& next) {
  current_->reset();
  current_ = &next;
  current_->reset();
}

void MCUSTM32::reset() {
  operationMode_ = bootPin_;
  if (bootPin_ == 1) {
    memory_.setProtected(0);
    makeCurrent(*booted_);
  } else if (bootPin_ == 0) {
    memory_.setProtected(1);
    makeCurrent(*idle_);
  }
}

void MCUSTM32::writeByte(std::uint8_t byte) { current_->receive(byte); }

std::uint8_t MCUSTM32::readByte() {
  if (output_.empty()) return 0;
  const std::uint8_t byte = output_.front();
  output_.pop_front();
  return byte;
}

pugi::xml_node MCUSTM32::describe(pugi::xml_node parent) const {
  pugi::xml_node device = parent.append_child("Device");
  device.append_attribute("PartNumber") = "STM32F207";
  pugi::xml_node state = device.append_child("StateInfo");
  state.append_child("OperationMode").text().set(operationMode_ == 1 ? "BootLoaderMode" : "NormalMode");
  memory_.describe(state);
  return device;
}

void MCUSTM32::Booted::receive(std::uint8_t byte) {
  if (byte != kSync) return;
  becomeIdle();
  queue(kAck);
}

void MCUSTM32::Idle::receive(std::uint8_t byte) {
  buffer_.push_back(byte);
  if (buffer_.size() != 2) return;
  const std::uint8_t command = buffer_[0];
  const bool complemented = buffer_[1] == static_cast<std::uint8_t>(~command);
  buffer_.clear();
  State* next = nullptr;
  if (complemented && command == kReadMemory) next = model_.readMemory_.get();
  if (complemented && command == kWriteMemory) next = model_.writeMemory_.get();
  if (complemented && command == kExtendedErase) next = model_.eraseMemory_.get();
  if (!next) {
    queue(kNack);
    return;
  }
  queue(kAck);
  become(*next);
}

void MCUSTM32::ReadMemory::receive(std::uint8_t byte) {
  buffer_.push_back(byte);
  try {
    if (phase_ == 0) {
      takeAddressByte();
      return;
    }
    if (buffer_.size() != 2) return;
    if ((buffer_[0] ^ buffer_[1]) != 0xFF) throw std::runtime_error("Invalid data length checksum");
    // The acknowledge follows a read that succeeded.
    const std::vector<std::uint8_t> bytes = memory().read(address_, buffer_[0]);
    queue(kAck);
    for (std::uint8_t b : bytes) queue(b);
  } catch (const std::runtime_error&) {
    queue(kNack);
  }
  becomeIdle();
}

void MCUSTM32::WriteMemory::receive(std::uint8_t byte) {
  buffer_.push_back(byte);
  try {
    if (phase_ == 0) {
      takeAddressByte();
      return;
    }
    const std::size_t count = std::size_t{buffer_[0]} + 3;
    if (buffer_.size() != count) return;
    if (xorOf(buffer_, count) != 0) throw std::runtime_error("Invalid data length checksum");
    try {
      memory().write(address_, std::vector<std::uint8_t>(buffer_.begin() + 1, buffer_.end() - 1));
    } catch (const stm32::ReadOnlyMemory&) {
      // Normal mode's protection drops writes to flash and the read-only
      // windows; the firmware acknowledges them all the same.
    }
    queue(kAck);
  } catch (const std::runtime_error&) {
    // A checksum error, or a block its window cannot take: answered NACK,
    // as the boot loader answers a write it cannot carry out, and nothing
    // is written.
    queue(kNack);
  }
  becomeIdle();
}

void MCUSTM32::EraseMemory::receive(std::uint8_t byte) {
  buffer_.push_back(byte);
  if (buffer_.size() != 3) return;
  const bool massErase = buffer_[0] == 0xFF && buffer_[1] == 0xFF && buffer_[2] == 0x00;
  if (massErase) memory().erase();
  queue(massErase ? kAck : kNack);
  becomeIdle();
}

}  // namespace mcu_sim
