// The register file of one simulated board: three PCI BARs of 32-bit
// registers. Any register may carry one read callback (answering reads in
// place of the stored value) and any number of write callbacks (run on every
// write, in registration order). The file knows nothing of what a register
// means: the register blocks of the board attach their behaviour here.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace sim {

// Base of every simulated block of a board.
class IfKorvaSim {
 public:
  virtual ~IfKorvaSim() = default;
  // Simulation-behaviour settings sent by the host; most blocks ignore them.
  virtual void setSimBehaviour(int /*kind*/, const std::vector<std::string>& /*settings*/) {}
};

class KorvaBarSim;

using ReadCallback =
    std::function<std::uint32_t(KorvaBarSim&, std::uint32_t bar, std::uint32_t offset, std::uint32_t stored)>;
using WriteCallback = std::function<void(KorvaBarSim&, std::uint32_t bar, std::uint32_t offset, std::uint32_t value)>;

class KorvaBarSim : public IfKorvaSim {
 public:
  static constexpr std::uint32_t kBarCount = 3;
  static constexpr std::uint32_t kBar1Size = 0xB000;
  static constexpr std::uint32_t kBar2Size = 338;

  // Rebuilds BAR1 and BAR2 with zeroed registers and no callbacks; BAR0
  // stays empty. Drops every callback registered before.
  void reset(std::int32_t boardIndex);
  std::int32_t boardIndex() const { return boardIndex_; }

  bool isValidRegister(std::uint32_t bar, std::uint32_t offset) const;
  // False (out untouched) outside the file or when a callback fails with an
  // out-of-range error.
  bool readRegister(std::uint32_t bar, std::uint32_t offset, std::uint32_t& out, bool raw = false);
  // Stores the value, then (notify) runs the register's write callbacks. An
  // unchanged value runs them too: every write is an event.
  bool writeRegister(std::uint32_t bar, std::uint32_t offset, std::uint32_t value, bool notify = true);

  // Never replaces an installed read callback.
  bool setReadCallback(std::uint32_t bar, std::uint32_t offset, ReadCallback callback);
  void clearReadCallback(std::uint32_t bar, std::uint32_t offset);

  // Appends a write callback bound to the owner's member operation; the
  // owner, or null (nothing stored) outside the file.
  template <class Owner>
  Owner* addWriteCallback(std::uint32_t bar, std::uint32_t offset, Owner* owner,
                          void (Owner::*operation)(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t)) {
    const bool added = addWriteCallbackEntry(
        bar, offset, owner, [owner, operation](KorvaBarSim& file, std::uint32_t b, std::uint32_t o, std::uint32_t v) {
          (owner->*operation)(file, b, o, v);
        });
    return added ? owner : nullptr;
  }
  // Removes every callback of that register registered by the owner; true
  // when one was removed.
  bool removeWriteCallbacks(std::uint32_t bar, std::uint32_t offset, const void* owner);

  // Appends <BAR Index="n"> with one <Register Offset="0x%04x"> per non-zero
  // stored value; read callbacks are not consulted.
  pugi::xml_node dumpBar(pugi::xml_node parent, std::uint32_t bar) const;

 private:
  struct WriteCallbackEntry {
    const void* owner = nullptr;
    WriteCallback callback;
  };
  // The callbacks of one register. Few registers carry any, so the file
  // keeps the stored values dense and the callbacks apart, made on first
  // use and never moved: a running callback may add callbacks elsewhere.
  struct RegisterHooks {
    std::vector<WriteCallbackEntry> writeCallbacks;  // appended at the back, run front to back
    ReadCallback readCallback;
  };
  using HookSlot = std::uint16_t;  // 0: no callbacks yet, else 1 + index into hooks_
  static_assert(kBar1Size + kBar2Size < 0xFFFF, "every register of the file must fit a hook slot");
  struct Bar {
    std::vector<std::uint32_t> values;
    std::vector<HookSlot> hookSlots;  // one per register
  };

  // The register's callbacks, or null when it has none yet.
  RegisterHooks* hooksOf(std::uint32_t bar, std::uint32_t offset);
  // The register's callbacks, made empty on first use.
  RegisterHooks& hooksFor(std::uint32_t bar, std::uint32_t offset);
  bool addWriteCallbackEntry(std::uint32_t bar, std::uint32_t offset, const void* owner, WriteCallback callback);

  Bar bars_[kBarCount];
  std::deque<RegisterHooks> hooks_;
  std::int32_t boardIndex_ = -1;
};

}  // namespace sim
