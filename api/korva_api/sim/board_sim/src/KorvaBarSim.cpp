#include "board_sim/KorvaBarSim.h"

#include <fmt/format.h>

#include <stdexcept>

namespace sim {

void KorvaBarSim::reset(std::int32_t boardIndex) {
  boardIndex_ = boardIndex;
  for (auto& bar : bars_) bar.clear();
  bars_[1].resize(kBar1Size);
  bars_[2].resize(kBar2Size);
}

bool KorvaBarSim::isValidRegister(std::uint32_t bar, std::uint32_t offset) const {
  return bar < kBarCount && offset < bars_[bar].size();
}

KorvaBarSim::BarRegister* KorvaBarSim::find(std::uint32_t bar, std::uint32_t offset) {
  return isValidRegister(bar, offset) ? &bars_[bar][offset] : nullptr;
}

bool KorvaBarSim::readRegister(std::uint32_t bar, std::uint32_t offset, std::uint32_t& out, bool raw) {
  BarRegister* reg = find(bar, offset);
  if (!reg) return false;
  if (raw || !reg->readCallback) {
    out = reg->value;
    return true;
  }
  // The callback may reinstall callbacks of this register: call a copy.
  ReadCallback callback = reg->readCallback;
  try {
    out = callback(*this, bar, offset, reg->value);
  } catch (const std::out_of_range&) {
    return false;
  }
  return true;
}

bool KorvaBarSim::writeRegister(std::uint32_t bar, std::uint32_t offset, std::uint32_t value, bool notify) {
  BarRegister* reg = find(bar, offset);
  if (!reg) return false;
  reg->value = value;
  if (!notify) return true;
  // The length is read again at every step: an entry appended by a running
  // callback runs in the same write, and a callback may remove its own
  // entry because it runs as a copy. The register vector never reallocates
  // after reset, so `reg` stays valid.
  try {
    for (std::size_t i = 0; i < reg->writeCallbacks.size(); ++i) {
      WriteCallback callback = reg->writeCallbacks[i].callback;
      callback(*this, bar, offset, value);
    }
  } catch (const std::out_of_range&) {
    return false;
  }
  return true;
}

bool KorvaBarSim::setReadCallback(std::uint32_t bar, std::uint32_t offset, ReadCallback callback) {
  BarRegister* reg = find(bar, offset);
  if (!reg || reg->readCallback) return false;
  reg->readCallback = std::move(callback);
  return true;
}

void KorvaBarSim::clearReadCallback(std::uint32_t bar, std::uint32_t offset) {
  if (BarRegister* reg = find(bar, offset)) reg->readCallback = nullptr;
}

bool KorvaBarSim::addWriteCallbackEntry(std::uint32_t bar, std::uint32_t offset, const void* owner,
                                        WriteCallback callback) {
  BarRegister* reg = find(bar, offset);
  if (!reg) return false;
  reg->writeCallbacks.push_back(WriteCallbackEntry{owner, std::move(callback)});
  return true;
}

bool KorvaBarSim::removeWriteCallbacks(std::uint32_t bar, std::uint32_t offset, const void* owner) {
  BarRegister* reg = find(bar, offset);
  if (!reg) return false;
  const auto removed = std::erase_if(reg->writeCallbacks, [owner](const auto& e) { return e.owner == owner; });
  return removed > 0;
}

pugi::xml_node KorvaBarSim::dumpBar(pugi::xml_node parent, std::uint32_t bar) const {
  pugi::xml_node element = parent.append_child("BAR");
  element.append_attribute("Index") = bar;
  if (bar >= kBarCount) return parent;
  const auto& registers = bars_[bar];
  for (std::size_t offset = 0; offset < registers.size(); ++offset) {
    if (registers[offset].value == 0) continue;
    pugi::xml_node reg = element.append_child("Register");
    reg.append_attribute("Offset") = fmt::format("0x{:04x}", offset).c_str();
    reg.text() = fmt::format("0x{:08x}", registers[offset].value).c_str();
  }
  return parent;
}

}  // namespace sim
