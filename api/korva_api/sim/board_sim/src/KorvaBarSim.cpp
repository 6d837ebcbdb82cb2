/*
 * Holds the register values of the board's BARs and runs the callbacks attached to them. Values
 * are indexed by the offset itself, so register 0x2F0 is element 752. Each offset also has a slot
 * number that leads to its callback set in hooks_, with 0 for none, so only registers with
 * callbacks cost a set. The simulators install their callbacks after reset, because reset drops
 * them all.
 */
#include "board_sim/KorvaBarSim.h"

#include <fmt/format.h>

#include <stdexcept>

namespace sim {

void KorvaBarSim::reset(std::int32_t boardIndex) {
  boardIndex_ = boardIndex;
  for (auto& bar : bars_) {
    bar.values.clear();
    bar.hookSlots.clear();
  }
  hooks_.clear();
  // Only BARs 1 and 2 get storage. Any offset in another BAR fails isValidRegister.
  bars_[1].values.resize(kBar1Size);
  bars_[1].hookSlots.resize(kBar1Size);
  bars_[2].values.resize(kBar2Size);
  bars_[2].hookSlots.resize(kBar2Size);
}

bool KorvaBarSim::isValidRegister(std::uint32_t bar, std::uint32_t offset) const {
  return bar < kBarCount && offset < bars_[bar].values.size();
}

// Slots count from 1 so that a freshly resized array means "no callbacks". The offset must have
// been validated by the caller, as it is not checked here.
KorvaBarSim::RegisterHooks* KorvaBarSim::hooksOf(std::uint32_t bar, std::uint32_t offset) {
  const HookSlot slot = bars_[bar].hookSlots[offset];
  return slot == 0 ? nullptr : &hooks_[slot - 1u];
}

KorvaBarSim::RegisterHooks& KorvaBarSim::hooksFor(std::uint32_t bar, std::uint32_t offset) {
  if (RegisterHooks* hooks = hooksOf(bar, offset)) return *hooks;
  hooks_.emplace_back();
  // The size after the append is the one-based slot: the first set gets 1 and is hooks_[0].
  bars_[bar].hookSlots[offset] = static_cast<HookSlot>(hooks_.size());
  return hooks_.back();
}

// With raw set the stored value is returned and no callback runs. A callback's result goes to the
// caller only and is not stored.
bool KorvaBarSim::readRegister(std::uint32_t bar, std::uint32_t offset, std::uint32_t& out, bool raw) {
  if (!isValidRegister(bar, offset)) return false;
  const std::uint32_t stored = bars_[bar].values[offset];
  const RegisterHooks* hooks = raw ? nullptr : hooksOf(bar, offset);
  if (!hooks || !hooks->readCallback) {
    out = stored;
    return true;
  }
  // The callback may reinstall callbacks of this register: call a copy.
  ReadCallback callback = hooks->readCallback;
  try {
    out = callback(*this, bar, offset, stored);
  } catch (const std::out_of_range&) {
    // A callback reports an invalid access by throwing std::out_of_range; out then keeps its old
    // value.
    return false;
  }
  return true;
}

bool KorvaBarSim::writeRegister(std::uint32_t bar, std::uint32_t offset, std::uint32_t value, bool notify) {
  if (!isValidRegister(bar, offset)) return false;
  // Stored before the callbacks run, so one that reads the register back sees the new value. It
  // also stays stored when a callback throws and the write returns false.
  bars_[bar].values[offset] = value;
  if (!notify) return true;
  RegisterHooks* hooks = hooksOf(bar, offset);
  if (!hooks) return true;
  // The length is read again at every step: an entry appended by a running
  // callback runs in the same write, and a callback may remove its own
  // entry because it runs as a copy. Callback sets never move once made
  // (the deque only grows until reset), so `hooks` stays valid.
  try {
    for (std::size_t i = 0; i < hooks->writeCallbacks.size(); ++i) {
      WriteCallback callback = hooks->writeCallbacks[i].callback;
      callback(*this, bar, offset, value);
    }
  } catch (const std::out_of_range&) {
    return false;
  }
  return true;
}

bool KorvaBarSim::setReadCallback(std::uint32_t bar, std::uint32_t offset, ReadCallback callback) {
  if (!isValidRegister(bar, offset)) return false;
  RegisterHooks& hooks = hooksFor(bar, offset);
  // The first callback stays. To replace it, call clearReadCallback before.
  if (hooks.readCallback) return false;
  hooks.readCallback = std::move(callback);
  return true;
}

void KorvaBarSim::clearReadCallback(std::uint32_t bar, std::uint32_t offset) {
  if (!isValidRegister(bar, offset)) return;
  if (RegisterHooks* hooks = hooksOf(bar, offset)) hooks->readCallback = nullptr;
}

// Callbacks run in the order they were added, and one owner may add several to the same register.
bool KorvaBarSim::addWriteCallbackEntry(std::uint32_t bar, std::uint32_t offset, const void* owner,
                                        WriteCallback callback) {
  if (!isValidRegister(bar, offset)) return false;
  hooksFor(bar, offset).writeCallbacks.push_back(WriteCallbackEntry{owner, std::move(callback)});
  return true;
}

// Removes all of the owner's entries at this register, and returns false when there were none.
bool KorvaBarSim::removeWriteCallbacks(std::uint32_t bar, std::uint32_t offset, const void* owner) {
  if (!isValidRegister(bar, offset)) return false;
  RegisterHooks* hooks = hooksOf(bar, offset);
  if (!hooks) return false;
  const auto removed = std::erase_if(hooks->writeCallbacks, [owner](const auto& e) { return e.owner == owner; });
  return removed > 0;
}

pugi::xml_node KorvaBarSim::dumpBar(pugi::xml_node parent, std::uint32_t bar) const {
  pugi::xml_node element = parent.append_child("BAR");
  element.append_attribute("Index") = bar;
  if (bar >= kBarCount) return parent;
  const auto& values = bars_[bar].values;
  for (std::size_t offset = 0; offset < values.size(); ++offset) {
    // Only non-zero stored values are listed, so a register served by a read callback shows what
    // was last stored in it.
    if (values[offset] == 0) continue;
    pugi::xml_node reg = element.append_child("Register");
    reg.append_attribute("Offset") = fmt::format("0x{:04x}", offset).c_str();
    reg.text() = fmt::format("0x{:08x}", values[offset]).c_str();
  }
  return parent;
}

}  // namespace sim
