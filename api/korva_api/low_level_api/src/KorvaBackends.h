// The strategy back ends of a board: twenty-six slots, each filled by the
// factory of the subsystem that owns the strategy. A factory chooses its
// implementation by name from a key below the board description's
// "BoardSetup/BaseBoard" node (compared without regard to case), or from
// the board's archetype, base model or receiver type.
//
// The families register their implementations in backendFactories() when
// the library loads. A name on the pending strategy list
// (korva_core/PendingStrategies.h) is looked up as no strategy: the slot
// gets the factory's pending stand-in where it has one (an object that
// answers 100011), else stays empty, never the slot's default; the name is
// logged once and the user of an empty slot answers 100011
// (missingStrategyAnswer). A name that nobody registered and nobody listed
// is an unknown type: the slot stays empty (or gets the slot's default where
// it has one) and the user of the getter answers with its own result code.
//
// The slots are listed once, in KorvaBackendSlots.def; the factories, the
// injector's operations, the getters and the slots themselves are made from
// that list.
#pragma once
#include <cctype>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "BoardBackendInterfaces.h"

// What a named factory made of a key.
enum class BackendChoice {
  Created,      // a registered name, or the slot's default
  KeyMissing,   // no key in the description (or no description)
  UnknownType,  // a name nobody registered
  Pending,      // a name on the pending strategy list
};

std::string lowerAscii(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// The registrations behind a NamedBackendFactory, whatever its interface:
// creators by lower-case name and a default. The table and its lock live in
// KorvaBackends.cpp. Every operation may be called from any thread.
class NamedBackendRegistry {
 public:
  using Creator = std::function<std::shared_ptr<void>(int board)>;

  // slot: the description key the factory chooses by, which the pending
  // strategy list names; null for a factory without one.
  explicit NamedBackendRegistry(const char* slot = nullptr);
  ~NamedBackendRegistry();
  NamedBackendRegistry(const NamedBackendRegistry&) = delete;
  NamedBackendRegistry& operator=(const NamedBackendRegistry&) = delete;

  void registerType(std::string_view name, Creator creator);
  void setDefault(Creator creator);
  void setPendingStandIn(Creator creator);
  void clear();
  bool knows(std::string_view name) const;
  // The creator registered for the name (when the key is present); for a
  // pending name the pending stand-in, which may be empty; else the default.
  // Empty when there is none of them. A pending name is logged once.
  Creator choose(bool keyPresent, std::string_view name, BackendChoice& choice) const;

 private:
  struct Table;
  const char* slot_;
  std::unique_ptr<Table> table_;
};

// Implementations of one back-end kind, by name.
template <class T>
class NamedBackendFactory {
 public:
  using Creator = std::function<std::shared_ptr<T>(int board)>;

  NamedBackendFactory() = default;
  // slot: the description key of the slot (see NamedBackendRegistry).
  explicit NamedBackendFactory(const char* slot) : registry_(slot) {}

  void registerType(std::string_view name, Creator creator) {
    registry_.registerType(name, erased(std::move(creator)));
  }
  // Used when the key is missing or names a type nobody registered or listed
  // as pending.
  void setDefault(Creator creator) { registry_.setDefault(erased(std::move(creator))); }
  // What a pending name makes: an object whose operations answer 100011
  // (or nothing, for a slot whose users answer 100011 when it is empty).
  void setPendingStandIn(Creator creator) { registry_.setPendingStandIn(erased(std::move(creator))); }
  void clear() { registry_.clear(); }
  bool knows(std::string_view name) const { return registry_.knows(name); }

  // keyPresent false: the description has no such key.
  std::shared_ptr<T> create(int board, bool keyPresent, std::string_view name, BackendChoice* choice = nullptr) const {
    BackendChoice outcome = BackendChoice::KeyMissing;
    NamedBackendRegistry::Creator creator = registry_.choose(keyPresent, name, outcome);
    if (choice) *choice = outcome;
    return creator ? std::static_pointer_cast<T>(creator(board)) : nullptr;
  }

 private:
  static NamedBackendRegistry::Creator erased(Creator creator) {
    if (!creator) return nullptr;
    return [creator = std::move(creator)](int board) -> std::shared_ptr<void> { return creator(board); };
  }

  NamedBackendRegistry registry_;
};

// A factory that takes the board index alone (archetype or base model
// choices are the factory's own business).
template <class T>
using BoardBackendFactory = std::function<std::shared_ptr<T>(int board)>;

struct CanBackendPair {
  std::shared_ptr<can::IfCANBackend> backend;
  std::shared_ptr<can::IfCANDataSimulationBackend> simulation;  // the same object
};

// How the injector makes the back end of a slot: the rule column of
// KorvaBackendSlots.def. `Factory` is the type of the slot's member of
// BackendFactories (rules without a factory have none), `Operation` the
// type of its injector operation.
namespace backend_rule {
struct ForBoard {
  template <class T>
  using Operation = std::shared_ptr<T>(int board);
  static constexpr bool kMadeByCreateAll = true;
};
struct Key : ForBoard {
  template <class T>
  using Factory = NamedBackendFactory<T>;
};
struct SharedKey : Key {};
struct Mcu : Key {
  static constexpr bool kMadeByCreateAll = false;
};
struct Board : ForBoard {
  template <class T>
  using Factory = BoardBackendFactory<T>;
};
struct Receiver : ForBoard {
  template <class T>
  using Factory = std::function<std::shared_ptr<T>(int board, int channel)>;
  template <class T>
  using Operation = std::shared_ptr<T>(int board, int channel);
};
struct Can : ForBoard {
  template <class T>
  using Factory = std::function<CanBackendPair(int board)>;
};
struct CanView : ForBoard {};
struct Dma : ForBoard {};
}  // namespace backend_rule

namespace backend_rule {
// A slot's factory as BackendFactories holds it: a named factory knows the
// key of its slot.
template <class F>
struct SlotFactory {
  static F made(const char*) { return F{}; }
};
template <class T>
struct SlotFactory<NamedBackendFactory<T>> {
  static NamedBackendFactory<T> made(const char* slot) { return NamedBackendFactory<T>(slot); }
};
}  // namespace backend_rule

// The factories of all slots, one member per slot that has a factory,
// named in KorvaBackendSlots.def.
struct BackendFactories {
#define KORVA_BACKEND_SLOT(slot, getter, Interface, make, rule, key, ...) \
  __VA_OPT__(backend_rule::rule::Factory<Interface> __VA_ARGS__ =         \
                 backend_rule::SlotFactory<backend_rule::rule::Factory<Interface>>::made("" key);)
#include "KorvaBackendSlots.def"
#undef KORVA_BACKEND_SLOT
};
BackendFactories& backendFactories();
// Forgets every registration but the static ones (StrategyRegistrar.h).
void resetBackendFactories();

// The text of a key below the board's "BoardSetup/BaseBoard" node; false
// when the board has no description or the key is absent.
bool readBaseBoardKey(int board, const char* path, std::string& value);

// The description key of each slot by its getter's name
// (backend_key::getUpdateTiming is "Updater/TimingUpdateType"); empty for
// the slots chosen otherwise.
namespace backend_key {
#define KORVA_BACKEND_SLOT(slot, getter, Interface, make, rule, key, ...) inline constexpr char getter[] = "" key;
#include "KorvaBackendSlots.def"
#undef KORVA_BACKEND_SLOT
}  // namespace backend_key

// The answer of a command that finds the strategy of a slot missing:
// ERR_FUNCTION_NOT_IMPLEMENTED (100011) when the board's description names
// a pending strategy under the slot's key, else `otherwise`.
int missingStrategyAnswer(int board, const char* key, int otherwise);

// One operation per slot, in the order of KorvaBackendSlots.def; each
// returns a fresh back end for the board (possibly empty).
class IfKorvaBackendsInjector {
 public:
  virtual ~IfKorvaBackendsInjector() = default;
#define KORVA_BACKEND_SLOT(slot, getter, Interface, make, rule, ...) \
  virtual backend_rule::rule::Operation<Interface> make = 0;
#include "KorvaBackendSlots.def"
#undef KORVA_BACKEND_SLOT
};

// The library's injector: every operation forwards to the slot's factory of
// backendFactories() (the DMA slot to createDmaConfig). The operations are
// declared through their function type, which rules out `override`; they
// override the interface's all the same.
class KorvaBackendsInjector final : public IfKorvaBackendsInjector {
 public:
#define KORVA_BACKEND_SLOT(slot, getter, Interface, make, rule, ...) backend_rule::rule::Operation<Interface> make;
#include "KorvaBackendSlots.def"
#undef KORVA_BACKEND_SLOT

 private:
  std::shared_ptr<can::IfCANBackend> lastCan_;
  std::shared_ptr<can::IfCANDataSimulationBackend> lastCanSimulation_;
};

class KorvaBoardBackends {
 public:
  explicit KorvaBoardBackends(std::unique_ptr<IfKorvaBackendsInjector> injector);
  KorvaBoardBackends(const KorvaBoardBackends&) = delete;
  KorvaBoardBackends& operator=(const KorvaBoardBackends&) = delete;

  // Every slot but the MCU access, in the order of the slot list; each
  // slot releases what it held before.
  void createAll(int board);
  // The MCU access alone (the board is open by then).
  void createMcuAccess(int board);
  void releaseAll();

#define KORVA_BACKEND_SLOT(slot, getter, Interface, ...) \
  std::shared_ptr<Interface> getter() const { return getter##Slot_; }
#include "KorvaBackendSlots.def"
#undef KORVA_BACKEND_SLOT

 private:
  std::unique_ptr<IfKorvaBackendsInjector> injector_;
#define KORVA_BACKEND_SLOT(slot, getter, Interface, ...) std::shared_ptr<Interface> getter##Slot_;
#include "KorvaBackendSlots.def"
#undef KORVA_BACKEND_SLOT
};
