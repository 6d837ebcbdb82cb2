// BAR 0 of the legacy board function.
#include "pcisim/LegacyDma.h"

#include <algorithm>

namespace pcisim {

namespace {
constexpr std::uint32_t startBit(std::uint32_t engine) { return engine ? 0x10u : 0x01u; }
constexpr std::uint32_t stopBit(std::uint32_t engine) { return engine ? 0x20u : 0x02u; }
constexpr std::uint32_t onBit(std::uint32_t engine) { return engine ? 0x80u : 0x08u; }
constexpr std::uint32_t resetBit(std::uint32_t engine) { return 0x10000u << engine; }
constexpr std::uint32_t tcBit(std::uint32_t engine) { return engine ? 0x04u : 0x01u; }
constexpr std::uint32_t overflowBit(std::uint32_t engine) { return engine ? 0x20u : 0x10u; }
constexpr std::uint32_t kCommandBits = 0xBBu;  // start, stop and on bits of both engines
constexpr std::uint32_t kValid = 0x80000000u, kLast = 0x40000000u;
}  // namespace

LegacyDma::LegacyDma(Iommu* iommu) : iommu_(iommu), regs_(kSize / 4, 0) {}

std::uint32_t LegacyDma::read32(std::uint32_t offset) const {
  switch (offset) {
    case kCsr: {
      std::uint32_t v = (reg(kCsr) & ~kCommandBits) | stuckBits_;
      for (std::uint32_t e = 0; e < 2; ++e)
        if (engines_[e].on) v |= onBit(e);
      return v;
    }
    case kFillLevel0:
    case kFillLevel1: {
      const std::size_t level = engines_[offset == kFillLevel1].fifo.size();
      return static_cast<std::uint32_t>(std::min<std::size_t>(level, 0xFFFFFFFFu));
    }
    default:
      return reg(offset);
  }
}

void LegacyDma::write32(std::uint32_t offset, std::uint32_t value) {
  switch (offset) {
    case kCsr:
      writeCsr(value);
      return;
    case kFillLevel0:
    case kFillLevel1:
      return;  // the board's own count
    case kInterruptPending:
      reg(offset) &= ~value;
      return;
    case kEngineReset:
      // Done by the time it is read: bit 0 clears itself.
      if (value & 1) {
        resetEngine(0);
        resetEngine(1);
      }
      reg(offset) = value & ~1u;
      return;
    default:
      reg(offset) = value;
  }
}

void LegacyDma::writeCsr(std::uint32_t value) {
  reg(kCsr) = value & ~kCommandBits;
  for (std::uint32_t e = 0; e < 2; ++e) {
    if (value & resetBit(e)) resetEngine(e);
    const std::uint32_t commands = value & (startBit(e) | stopBit(e));
    if (!commands) continue;
    if (knobs_.csrStuck) {
      stuckBits_ |= commands;
      continue;
    }
    Engine& engine = engines_[e];
    if (commands & stopBit(e)) {
      engine.on = false;
      engine.walking = false;
    } else {
      engine.on = true;
      engine.walking = true;
      engine.index = 0;
      engine.done = 0;
      run(e);
    }
  }
}

// A reset converter engine holds nothing: the samples its FIFO kept from
// before (the tail of a run whose transfers ended) must not open the next
// run. The frame engine keeps the frames it received before its session.
void LegacyDma::resetEngine(std::uint32_t e) {
  Engine& engine = engines_[e];
  if (e == 0) engine.fifo.clear();
  engine.on = false;
  engine.walking = false;
  engine.index = 0;
  engine.done = 0;
  stuckBits_ &= ~(startBit(e) | stopBit(e));
}

void LegacyDma::Fifo::append(const std::uint8_t* data, std::size_t length) {
  // What the engines already took goes before the vector would grow.
  if (head_ && bytes_.size() + length > bytes_.capacity()) {
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  bytes_.insert(bytes_.end(), data, data + length);
}

void LegacyDma::Fifo::drop(std::size_t length) {
  head_ += length;
  if (head_ == bytes_.size()) clear();
}

void LegacyDma::Fifo::clear() {
  bytes_.clear();
  head_ = 0;
}

// Moves the FIFO's bytes along the descriptors until the FIFO is empty or
// the last descriptor is done.
void LegacyDma::run(std::uint32_t e) {
  Fifo& fifo = engines_[e].fifo;
  fifo.drop(move(e, fifo.data(), fifo.size()));
}

// Writes bytes that arrive in FIFO order along the descriptors while the
// engine walks; answers how many it took (all of them unless the walk
// ended). An invalid descriptor, or running off the end of the table,
// stops the engine without a completion, as a chain that was never closed
// does.
std::size_t LegacyDma::move(std::uint32_t e, const std::uint8_t* data, std::size_t length) {
  Engine& engine = engines_[e];
  const std::uint32_t table = e ? kTable1 : kTable0;
  std::size_t moved = 0;
  while (engine.walking) {
    if (engine.index >= kDescriptors) {
      engine.walking = false;
      break;
    }
    const std::uint32_t address = reg(table + 8 * engine.index);
    const std::uint32_t control = reg(table + 8 * engine.index + 4);
    if (!(control & kValid)) {
      engine.walking = false;
      break;
    }
    const std::uint32_t count = control & 0xFFFF;
    const std::size_t take = std::min<std::size_t>(count - std::min(count, engine.done), length - moved);
    if (take) {
      if (!iommu_ || !iommu_->write(std::uint64_t{address} + engine.done, data + moved, take)) ++busFaults_;
      moved += take;
      engine.done += static_cast<std::uint32_t>(take);
    }
    if (engine.done < count) break;  // waits for the FIFO
    if (control & kLast) {
      engine.walking = false;
      reg(kInterruptPending) |= tcBit(e);
      break;
    }
    ++engine.index;
    engine.done = 0;
  }
  return moved;
}

std::size_t LegacyDma::pushFifo(std::uint32_t e, const std::uint8_t* data, std::size_t length) {
  Engine& engine = engines_[e];
  // A running engine drains what it can as the bytes arrive (its FIFO is
  // empty while it walks), so only what it cannot move is kept, and only
  // that counts against the capacity.
  std::size_t taken = engine.walking && engine.fifo.empty() ? move(e, data, length) : 0;
  const std::size_t room = knobs_.fifoCapacity - std::min(knobs_.fifoCapacity, engine.fifo.size());
  const std::size_t keep = std::min(room, length - taken);
  if (keep) {
    engine.fifo.append(data + taken, keep);
    taken += keep;
    run(e);
  }
  if (taken < length) reg(kInterruptPending) |= overflowBit(e);
  return taken;
}

bool LegacyDma::interruptAsserted() const {
  const std::uint32_t enable = reg(kInterruptEnable);
  return (enable & kGlobalEnable) && (reg(kInterruptPending) & enable & ~kGlobalEnable);
}

}  // namespace pcisim
