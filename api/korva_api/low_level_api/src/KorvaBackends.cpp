// The back-end set of a board and the library's injector.
#include "KorvaBackends.h"

#include <exception>
#include <map>
#include <mutex>
#include <pugixml.hpp>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "DmaConfig.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "StrategyRegistrar.h"
#include "korva_core/PendingStrategies.h"

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

struct NamedBackendRegistry::Table {
  mutable std::mutex mutex;  // guards creators, fallback and pendingStandIn
  std::map<std::string, Creator> creators;
  Creator fallback;
  Creator pendingStandIn;
};

NamedBackendRegistry::NamedBackendRegistry(const char* slot) : slot_(slot), table_(std::make_unique<Table>()) {}
// Defined here and not in the header because the unique_ptr can only delete a Table where that
// type is complete.
NamedBackendRegistry::~NamedBackendRegistry() = default;

// A second registration under the same name, in whatever letter case, replaces the first, so the
// order of registration decides which creator stands.
void NamedBackendRegistry::registerType(std::string_view name, Creator creator) {
  std::lock_guard lock(table_->mutex);
  table_->creators[lowerAscii(name)] = std::move(creator);
}

void NamedBackendRegistry::setDefault(Creator creator) {
  std::lock_guard lock(table_->mutex);
  table_->fallback = std::move(creator);
}

void NamedBackendRegistry::setPendingStandIn(Creator creator) {
  std::lock_guard lock(table_->mutex);
  table_->pendingStandIn = std::move(creator);
}

void NamedBackendRegistry::clear() {
  std::lock_guard lock(table_->mutex);
  table_->creators.clear();
  table_->fallback = nullptr;
  table_->pendingStandIn = nullptr;
}

bool NamedBackendRegistry::knows(std::string_view name) const {
  std::lock_guard lock(table_->mutex);
  return table_->creators.count(lowerAscii(name)) != 0;
}

// The creator is copied out so that it runs without the lock: a creator may
// well ask another factory.
NamedBackendRegistry::Creator NamedBackendRegistry::choose(bool keyPresent, std::string_view name,
                                                           BackendChoice& choice) const {
  // Take a present key whose name is neither registered nor pending. With a default the outcome is
  // Created and the default's creator; without one it stays UnknownType and the creator is empty.
  Creator creator;
  choice = keyPresent ? BackendChoice::UnknownType : BackendChoice::KeyMissing;
  {
    std::lock_guard lock(table_->mutex);
    if (keyPresent) {
      auto it = table_->creators.find(lowerAscii(name));
      if (it != table_->creators.end()) {
        creator = it->second;
        choice = BackendChoice::Created;
      } else if (slot_ && korva_seams::isPendingStrategy(slot_, name)) {
        creator = table_->pendingStandIn;
        choice = BackendChoice::Pending;
      }
    }
    // The default covers both a missing key and an unknown name. Callers then see Created, so
    // createNamed logs no unknown type for a slot that has a default.
    if (choice != BackendChoice::Created && choice != BackendChoice::Pending && table_->fallback) {
      creator = table_->fallback;
      choice = BackendChoice::Created;
    }
  }
  // Reported after the lock is released. Pending is set only where slot_ is not null, so the key
  // can be passed on as it is.
  if (choice == BackendChoice::Pending) korva_seams::reportPendingStrategy(slot_, name);
  return creator;
}

// The range test has to come first, since readBaseBoardKey passes the index on without checking
// it. A missing key, or a name that is not pending, gives `otherwise` unchanged.
int missingStrategyAnswer(int board, const char* key, int otherwise) {
  std::string name;
  if (board >= 0 && board < kBoardPropCount && readBaseBoardKey(board, key, name) &&
      korva_seams::isPendingStrategy(key, name))
    return ERR_FUNCTION_NOT_IMPLEMENTED;
  return otherwise;
}

BackendFactories& backendFactories() {
  // A function-local static is built on the first call, so registrations that run during static
  // initialisation find it ready whatever order the units load in.
  static BackendFactories factories;
  return factories;
}

namespace {

// The registrations the families' registration units made while the
// library loaded, in load order.
std::vector<korva_registration::BackendRegistration>& staticBackendRegistrations() {
  static std::vector<korva_registration::BackendRegistration> registrations;
  return registrations;
}

}  // namespace

namespace korva_registration {

// Runs the registration at once and also keeps it, so that resetBackendFactories can replay it.
// The result is always true and tells nothing about what was registered.
bool addStaticBackendRegistration(BackendRegistration registration) {
  staticBackendRegistrations().push_back(registration);
  registration(backendFactories());
  return true;
}

}  // namespace korva_registration

namespace {

// Two overloads let the slot list treat both kinds of factory alike: a named factory is emptied in
// place and keeps its slot key, a plain function becomes empty and its slot is then made as null.
template <class T>
void forgetBackendFactory(NamedBackendFactory<T>& factory) {
  factory.clear();
}
template <class Signature>
void forgetBackendFactory(std::function<Signature>& factory) {
  factory = nullptr;
}

}  // namespace

void resetBackendFactories() {
  BackendFactories& f = backendFactories();
// __VA_OPT__ expands to nothing for a slot without a factory member. All factories are emptied
// before the replay below, which runs in load order, so a name registered twice ends with the same
// creator as after loading.
#define KORVA_BACKEND_SLOT(slot, getter, Interface, make, rule, key, ...) \
  __VA_OPT__(forgetBackendFactory(f.__VA_ARGS__);)
#include "KorvaBackendSlots.def"
#undef KORVA_BACKEND_SLOT
  for (korva_registration::BackendRegistration registration : staticBackendRegistrations()) registration(f);
}

namespace {

bool validBoardIndex(int board) { return board >= 0 && board < kBoardPropCount; }

// Surrounding blanks are cut and inner ones kept: " a b\n" becomes "a b". Text made of blanks
// alone gives an empty string.
std::string trimmed(const char* text) {
  std::string_view view(text);
  const char* space = " \t\r\n";
  auto first = view.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  auto last = view.find_last_not_of(space);
  return std::string(view.substr(first, last - first + 1));
}

// Looks the key up and asks the named factory; logs a name nobody
// registered where the slot owns the key's names.
template <class T>
std::shared_ptr<T> createNamed(const NamedBackendFactory<T>& factory, int board, const char* key,
                               bool ownsNames = true) {
  // A bad index ends here, before the description is read or the factory asked, and without a log
  // entry.
  if (!validBoardIndex(board)) return nullptr;
  std::string name;
  bool present = readBaseBoardKey(board, key, name);
  BackendChoice choice = BackendChoice::KeyMissing;
  auto backend = factory.create(board, present, name, &choice);
  // SharedKey slots pass ownsNames as false: their key is read by other slots too, so a name
  // unknown to this factory may be a valid one elsewhere.
  if (choice == BackendChoice::UnknownType && ownsNames)
    KORVA_LOG(LogOnWarning, "board {}: unknown type '{}' for {}", board, name, key);
  return backend;
}

// A microcontroller that cannot be reached leaves the board without MCU
// access; bring-up goes on.
template <class T>
std::shared_ptr<T> createNamedMcuAccess(const NamedBackendFactory<T>& factory, int board, const char* key) {
  try {
    // Only the MCU slots catch exceptions. A creator that throws under the Key, SharedKey or Board
    // rule passes its exception on to whoever called createAll.
    return createNamed(factory, board, key);
  } catch (const std::exception& e) {
    KORVA_LOG(LogOnWarning, "board {}: no MCU access: {}", board, e.what());
  } catch (...) {
    KORVA_LOG(LogOnWarning, "board {}: no MCU access", board);
  }
  return nullptr;
}

template <class T>
std::shared_ptr<T> createByBoard(const BoardBackendFactory<T>& factory, int board) {
  // Calling an empty std::function would throw, so a slot nobody registered a factory for yields
  // null instead.
  if (!validBoardIndex(board) || !factory) return nullptr;
  return factory(board);
}

}  // namespace

bool readBaseBoardKey(int board, const char* path, std::string& value) {
  // The board is dereferenced unchecked, so both callers in this file test the index first. When
  // the result is false, `value` is left as it was.
  pugi::xml_node base = getBoardMgr().boardAt(board)->getBaseBoardNode();
  if (!base) return false;
  pugi::xml_node node = base.first_element_by_path(path);
  if (!node) return false;
  // An element that exists but holds no text still counts as present: `value` becomes empty and
  // the result is true.
  value = trimmed(node.child_value());
  return true;
}

// The operations of the Key, SharedKey, Mcu and Board slots, from the slot
// list; the other rules' operations follow by hand.
#define KORVA_BACKEND_MAKE_Key(make, Interface, key, factory)         \
  std::shared_ptr<Interface> KorvaBackendsInjector::make(int board) { \
    return createNamed(backendFactories().factory, board, key);       \
  }
#define KORVA_BACKEND_MAKE_SharedKey(make, Interface, key, factory)    \
  std::shared_ptr<Interface> KorvaBackendsInjector::make(int board) {  \
    return createNamed(backendFactories().factory, board, key, false); \
  }
#define KORVA_BACKEND_MAKE_Mcu(make, Interface, key, factory)            \
  std::shared_ptr<Interface> KorvaBackendsInjector::make(int board) {    \
    return createNamedMcuAccess(backendFactories().factory, board, key); \
  }
#define KORVA_BACKEND_MAKE_Board(make, Interface, key, factory)       \
  std::shared_ptr<Interface> KorvaBackendsInjector::make(int board) { \
    return createByBoard(backendFactories().factory, board);          \
  }
// These rules expand to nothing because their operations are written out below. The macros must
// exist all the same, since the slot macro pastes every rule name onto KORVA_BACKEND_MAKE_.
#define KORVA_BACKEND_MAKE_Receiver(...)
#define KORVA_BACKEND_MAKE_Can(...)
#define KORVA_BACKEND_MAKE_CanView(...)
#define KORVA_BACKEND_MAKE_Dma(...)
#define KORVA_BACKEND_SLOT(slot, getter, Interface, make, rule, key, ...) \
  KORVA_BACKEND_MAKE_##rule(make, Interface, key, __VA_ARGS__)
#include "KorvaBackendSlots.def"
#undef KORVA_BACKEND_SLOT
#undef KORVA_BACKEND_MAKE_Key
#undef KORVA_BACKEND_MAKE_SharedKey
#undef KORVA_BACKEND_MAKE_Mcu
#undef KORVA_BACKEND_MAKE_Board
#undef KORVA_BACKEND_MAKE_Receiver
#undef KORVA_BACKEND_MAKE_Can
#undef KORVA_BACKEND_MAKE_CanView
#undef KORVA_BACKEND_MAKE_Dma

std::shared_ptr<gps::IfGPSHWAccess> KorvaBackendsInjector::makeGPSHWAccess(int board, int channel) {
  auto& factory = backendFactories().gpsHWAccess;
  if (!validBoardIndex(board) || !factory) return nullptr;
  return factory(board, channel);
}
// Keeps both halves of the pair so that the simulation slot gets its view of the same object. With
// a bad index or no factory the pair is empty and overwrites both members, so nothing made for an
// earlier call is handed out again.
std::shared_ptr<can::IfCANBackend> KorvaBackendsInjector::makeCANBackend(int board) {
  auto& factory = backendFactories().canBackend;
  CanBackendPair made;
  if (validBoardIndex(board) && factory) made = factory(board);
  lastCan_ = std::move(made.backend);
  lastCanSimulation_ = std::move(made.simulation);
  return lastCan_;
}
// Ignores the board and answers from the last makeCANBackend call, so the CAN slot has to stand
// before this one in the slot list.
std::shared_ptr<can::IfCANDataSimulationBackend> KorvaBackendsInjector::getCANDataSimulationBackend(int) {
  return lastCanSimulation_;
}
std::shared_ptr<dma::IfDmaConfig> KorvaBackendsInjector::makeDmaConfig(int board) { return createDmaConfig(board); }

namespace {

// One slot's request to the injector; the receiver slot asks for UART
// channel 0.
template <class T>
void askInjectorForSlot(std::shared_ptr<T>& slot, IfKorvaBackendsInjector& injector,
                        std::shared_ptr<T> (IfKorvaBackendsInjector::*make)(int), int board) {
  // The new back end is made before the assignment lets go of the old one; if making it throws,
  // the slot keeps what it had.
  slot = (injector.*make)(board);
}
// Overload resolution on the operation's signature picks this form, so the slot macro can write
// the same call for each slot.
template <class T>
void askInjectorForSlot(std::shared_ptr<T>& slot, IfKorvaBackendsInjector& injector,
                        std::shared_ptr<T> (IfKorvaBackendsInjector::*make)(int, int), int board) {
  slot = (injector.*make)(board, 0);
}

}  // namespace

// The injector must not be null: createAll and createMcuAccess dereference it without a test.
KorvaBoardBackends::KorvaBoardBackends(std::unique_ptr<IfKorvaBackendsInjector> injector)
    : injector_(std::move(injector)) {}

// Slots are filled one by one in list order. If a creator throws, the slots before it hold new
// back ends and those after it still hold their old ones.
void KorvaBoardBackends::createAll(int board) {
#define KORVA_BACKEND_SLOT(slot, getter, Interface, make, rule, ...) \
  if constexpr (backend_rule::rule::kMadeByCreateAll)                \
    askInjectorForSlot(getter##Slot_, *injector_, &IfKorvaBackendsInjector::make, board);
#include "KorvaBackendSlots.def"
#undef KORVA_BACKEND_SLOT
}

// The reverse of the test in createAll, so each slot is filled by exactly one of the two calls.
void KorvaBoardBackends::createMcuAccess(int board) {
#define KORVA_BACKEND_SLOT(slot, getter, Interface, make, rule, ...) \
  if constexpr (!backend_rule::rule::kMadeByCreateAll)               \
    askInjectorForSlot(getter##Slot_, *injector_, &IfKorvaBackendsInjector::make, board);
#include "KorvaBackendSlots.def"
#undef KORVA_BACKEND_SLOT
}

// Drops only the references held in the slots; a caller that took a back end through a getter
// keeps it alive.
void KorvaBoardBackends::releaseAll() {
#define KORVA_BACKEND_SLOT(slot, getter, ...) getter##Slot_.reset();
#include "KorvaBackendSlots.def"
#undef KORVA_BACKEND_SLOT
}
