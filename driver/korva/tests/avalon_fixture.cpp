// The Avalon parts' fakes.
#include "avalon_fixture.h"

namespace korva_test {
namespace {

constexpr std::uint64_t kBase = 0xE0000000, kStride = 0x01000000;
constexpr std::uint64_t kLengths[4] = {0x10000, 0x10000, 0x1000, AvalonBars::kBar3Bytes};

bool is_edge_register(std::uint64_t offset) { return offset == 0x10C || offset == 0x11C; }

}  // namespace

std::uint32_t AvalonBars::Bar2::read32(std::uint64_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  return memory_.read32(offset);
}

void AvalonBars::Bar2::write32(std::uint64_t offset, std::uint32_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  writes.emplace_back(offset, value);
  memory_.write32(offset, is_edge_register(offset) ? memory_.read32(offset) & ~value : value);
}

void AvalonBars::Bar2::capture(std::uint64_t reg, std::uint32_t bits) {
  std::lock_guard<std::mutex> lock(mutex_);
  memory_.write32(reg, memory_.read32(reg) | bits);
}

std::uint32_t AvalonBars::Bar2::peek(std::uint64_t reg) {
  std::lock_guard<std::mutex> lock(mutex_);
  return memory_.read32(reg);
}

std::uint32_t AvalonBars::Bar1::read32(std::uint64_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (offset >= 0x7000 && offset < 0xB000 && (offset & 0xFFF) == 0x070) return tx_status;
  return memory_.read32(offset);
}

void AvalonBars::Bar1::write32(std::uint64_t offset, std::uint32_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  memory_.write32(offset, value);
  if (offset < 0x7000 || offset >= 0xB000 || (offset & 0xFFF) != 0x074) return;
  const auto buffer = static_cast<std::uint32_t>((offset - 0x7000) >> 12);
  commands.emplace_back(buffer, value);
  if (value != 0x102) return;
  Sent s{buffer, {}};
  for (std::uint32_t i = 0; i < 20; ++i) s.words[i] = memory_.read32(0x7000 + 0x1000 * buffer + 0x100 + 4 * i);
  sent.push_back(s);
}

std::vector<AvalonBars::Bar1::Sent> AvalonBars::Bar1::sent_so_far() {
  std::lock_guard<std::mutex> lock(mutex_);
  return sent;
}

void AvalonBars::Bar3::write32(std::uint64_t offset, std::uint32_t value) {
  if (on_write) on_write(offset);
  kos::MemoryIoSpace::write32(offset, value);
}

void AvalonBars::Bar3::write8(std::uint64_t offset, std::uint8_t value) {
  if (on_write) on_write(offset);
  kos::MemoryIoSpace::write8(offset, value);
}

AvalonBars::AvalonBars(BoardFixture& board) : board_(board) {
  kos::IoSpace* spaces[4] = {&bar0, &bar1, &bar2, &bar3};
  for (std::uint32_t n = 0; n < 4; ++n) {
    descriptors_.push_back({kos::ResourceType::Memory, kBase + n * kStride, kLengths[n]});
    kos::registerIoSpace(kBase + n * kStride, kLengths[n], spaces[n]);
  }
  resources_ = {descriptors_.data(), static_cast<std::uint32_t>(descriptors_.size())};
  object_.device = board.device();
  object_.resources = &resources_;
  for (std::uint32_t n = 0; n < 4; ++n) bars_[n] = korva::t_bar_new(&object_, &bar_powers_, &log, n);
  korva::power_prepare_all(&bar_powers_);
}

AvalonBars::~AvalonBars() {
  korva::power_release_all(&bar_powers_);
  for (korva::t_bar* b : bars_) {
    korva::power_unregister(&bar_powers_, &b->power);
    korva::t_bar_delete(b);
  }
  for (std::uint32_t n = 0; n < 4; ++n) kos::unregisterIoSpace(kBase + n * kStride);
}

void AvalonBars::edge(std::uint32_t offset, std::uint32_t bits) { bar2.capture(offset + 0x0C, bits); }

void AvalonBars::interrupt() {
  kos::raiseInterrupt(board_.device());
  kos::waitInterruptsHandled(board_.device());
}

}  // namespace korva_test
