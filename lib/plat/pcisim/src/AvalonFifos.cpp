// BAR 2 of the Avalon board function: FIFO blocks over sparse board memory
// and the PIO cores.
#include "pcisim/AvalonFifos.h"

#include <algorithm>
#include <cstring>

namespace pcisim {

void BoardMemory::write(std::uint32_t address, const std::uint8_t* data, std::size_t length) {
  std::uint64_t at = address;
  const std::uint64_t end = std::min<std::uint64_t>(at + length, 0x100000000ull);
  while (at < end) {
    const auto page = static_cast<std::uint32_t>(at / kPage);
    const std::uint64_t inPage = at % kPage;
    const std::uint64_t take = std::min<std::uint64_t>(kPage - inPage, end - at);
    std::unique_ptr<Page>& held = pages_[page];
    if (!held) held = std::make_unique<Page>(Page{});
    std::memcpy(held->data() + inPage, data, take);
    data += take;
    at += take;
  }
}

void BoardMemory::read(std::uint32_t address, std::uint8_t* data, std::size_t length) const {
  std::uint64_t at = address;
  const std::uint64_t end = at + length;
  while (at < end) {
    const std::uint64_t inPage = at % kPage;
    const std::uint64_t take = std::min<std::uint64_t>(kPage - inPage, end - at);
    const auto it = at < 0x100000000ull ? pages_.find(static_cast<std::uint32_t>(at / kPage)) : pages_.end();
    if (it != pages_.end())
      std::memcpy(data, it->second->data() + inPage, take);
    else
      std::memset(data, 0, take);
    data += take;
    at += take;
  }
}

void BoardMemory::keepOnly(std::uint32_t start, std::uint32_t end, std::uint32_t from, std::uint32_t to) {
  const auto meets = [](std::uint64_t pageStart, std::uint64_t a, std::uint64_t b) {
    return a < b && pageStart < b && pageStart + kPage > a;
  };
  for (auto it = pages_.begin(); it != pages_.end();) {
    const std::uint64_t first = std::uint64_t{it->first} * kPage;
    const bool live = from <= to ? meets(first, from, to) : meets(first, from, end) || meets(first, start, to);
    it = live ? std::next(it) : pages_.erase(it);
  }
}

std::uint32_t AvalonPio::read32(std::uint32_t offset) const {
  switch (offset) {
    case kData:
      return inputs_;
    case kDirection:
      return direction_;
    case kInterruptMask:
      return mask_;
    case kEdgeCapture:
      return edges_;
    default:
      return 0;
  }
}

void AvalonPio::write32(std::uint32_t offset, std::uint32_t value) {
  switch (offset) {
    case kDirection:
      direction_ = value & 0xFFFF;
      return;
    case kInterruptMask:
      mask_ = value & 0xFFFF;
      return;
    case kEdgeCapture:
      edges_ &= ~value;  // write 1 to clear
      return;
    default:
      return;  // the data register of an input core takes nothing
  }
}

void AvalonPio::setInput(std::uint32_t bit, bool level) {
  const std::uint32_t b = 1u << bit;
  if (level && !(inputs_ & b)) edges_ |= b;
  inputs_ = level ? inputs_ | b : inputs_ & ~b;
}

void AvalonPio::pulse(std::uint32_t bit) {
  setInput(bit, true);
  setInput(bit, false);
}

std::uint32_t AvalonFifos::ringEnd(const Fifo& f) {
  const std::uint64_t span = f.end >= f.start ? std::uint64_t{f.end} - f.start + 1 : 0;
  const std::uint64_t whole = f.packet ? span - span % f.packet : span;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(f.start + whole, 0xFFFFFFFFu));
}

std::uint32_t AvalonFifos::distance(const Fifo& f, std::uint32_t from, std::uint32_t to) {
  if (to >= from) return to - from;
  return (ringEnd(f) - f.start) - (from - to);
}

std::uint32_t AvalonFifos::advance(const Fifo& f, std::uint32_t at, std::uint64_t bytes) const {
  const std::uint64_t end = ringEnd(f);
  std::uint64_t next = std::uint64_t{at} + bytes;
  if (next >= end && end > f.start) next = f.start + (next - end) % (end - f.start);
  return static_cast<std::uint32_t>(next);
}

std::uint32_t AvalonFifos::read32(std::uint32_t offset) const {
  if (offset >= kPio0 && offset < kPio0 + 2 * kPioSize)
    return pios_[(offset - kPio0) / kPioSize].read32(offset % kPioSize);
  for (std::uint32_t n = 0; n < kCount; ++n) {
    if (offset < kBase[n] || offset >= kBase[n] + kBlockSize) continue;
    const Fifo& f = fifos_[n];
    switch (offset - kBase[n]) {
      case kStatus:
        return (f.stopped ? kStopped : 0) | (f.stopped ? 0 : kRunning) | (knobs_.sgdma ? 0 : kMsgdma) |
               (isOutput(n) ? kOutput : 0);
      case kFpgaPointer:
        return f.fpga;
      case kControl:
        return f.control;
      case kDriverPointer:
        return f.driver;
      case kStartAddress:
        return f.start;
      case kEndAddress:
        return f.end;
      case kPacketSize:
        return f.packet;
      default:
        return 0;
    }
  }
  return 0;
}

void AvalonFifos::write32(std::uint32_t offset, std::uint32_t value) {
  if (offset >= kPio0 && offset < kPio0 + 2 * kPioSize) {
    pios_[(offset - kPio0) / kPioSize].write32(offset % kPioSize, value);
    return;
  }
  for (std::uint32_t n = 0; n < kCount; ++n) {
    if (offset < kBase[n] || offset >= kBase[n] + kBlockSize) continue;
    Fifo& f = fifos_[n];
    switch (offset - kBase[n]) {
      case kControl:
        writeControl(n, value);
        return;
      case kDriverPointer:
        f.driver = value;
        release(n);
        checkThreshold(n);
        return;
      case kStartAddress:
        f.start = value;
        return;
      case kEndAddress:
        f.end = value;
        return;
      case kPacketSize:
        f.packet = value;
        return;
      default:
        return;  // status and FPGA pointer are the FPGA's
    }
  }
}

void AvalonFifos::writeControl(std::uint32_t n, std::uint32_t value) {
  Fifo& f = fifos_[n];
  f.control = value;
  const bool run = (value & kStart) != 0;
  if (run && !f.running) {
    // A start begins an empty ring at its first address.
    f.memory.clear();
    f.fpga = f.start;
    f.frontier = f.start;
    f.running = true;
  } else if (!run && f.running) {
    f.running = false;
  }
  if (!((knobs_.unacknowledged >> n) & 1)) f.stopped = !f.running;
  checkThreshold(n);
}

std::uint32_t AvalonFifos::waiting(std::uint32_t n) const {
  const Fifo& f = fifos_[n];
  return isOutput(n) ? distance(f, f.fpga, f.driver) : distance(f, f.driver, f.fpga);
}

void AvalonFifos::release(std::uint32_t n) {
  Fifo& f = fifos_[n];
  const std::uint32_t end = ringEnd(f);
  if (isOutput(n))
    f.memory.keepOnly(f.start, end, f.fpga, f.frontier);
  else
    f.memory.keepOnly(f.start, end, f.driver, f.fpga);
}

void AvalonFifos::checkThreshold(std::uint32_t n) {
  Fifo& f = fifos_[n];
  if (kThresholdBit[n] < 0) return;
  const std::uint32_t threshold = (f.control >> 4) & 0xFFFFFF;
  const bool above = f.running && !isOutput(n) && threshold != 0 && waiting(n) >= threshold;
  // The FPGA's threshold input is the level; the PIO captures its rise.
  pios_[0].setInput(static_cast<std::uint32_t>(kThresholdBit[n]), above);
}

template <class Copy>
void AvalonFifos::atFpgaPointer(Fifo& f, std::size_t length, Copy&& copy) {
  // Up to the ring's end, then the rest from its start.
  const auto first = static_cast<std::size_t>(std::min<std::uint64_t>(length, ringEnd(f) - f.fpga));
  copy(f.fpga, 0, first);
  if (first < length) copy(f.start, first, length - first);
  f.fpga = advance(f, f.fpga, length);
}

bool AvalonFifos::push(std::uint32_t n, const std::uint8_t* data, std::size_t length) {
  Fifo& f = fifos_[n];
  if (!f.running || isOutput(n) || length == 0) return false;
  const std::uint64_t size = ringEnd(f) - f.start;
  const std::uint64_t keep = f.packet ? f.packet : 1;
  if (std::uint64_t{waiting(n)} + length + keep > size) {
    ++f.dropped;
    pios_[0].pulse(static_cast<std::uint32_t>(kOverflowBit[n]));
    return false;
  }
  atFpgaPointer(f, length, [&](std::uint32_t address, std::size_t at, std::size_t bytes) {
    f.memory.write(address, data + at, bytes);
  });
  checkThreshold(n);
  return true;
}

bool AvalonFifos::take(std::uint32_t n, std::uint8_t* data, std::size_t length) {
  Fifo& f = fifos_[n];
  if (!f.running || !isOutput(n)) return false;
  if (waiting(n) < length) {
    pios_[0].pulse(static_cast<std::uint32_t>(kOverflowBit[n]));
    return false;
  }
  atFpgaPointer(f, length, [&](std::uint32_t address, std::size_t at, std::size_t bytes) {
    f.memory.read(address, data + at, bytes);
  });
  release(n);
  return true;
}

void AvalonFifos::readBoard(std::uint32_t n, std::uint32_t address, std::uint8_t* data, std::size_t length) const {
  fifos_[n].memory.read(address, data, length);
}

void AvalonFifos::writeBoard(std::uint32_t n, std::uint32_t address, const std::uint8_t* data, std::size_t length) {
  Fifo& f = fifos_[n];
  f.memory.write(address, data, length);
  f.frontier = advance(f, address, length);
}

}  // namespace pcisim
