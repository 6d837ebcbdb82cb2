// The process-wide binding of the device library and the reader count that
// keeps it mapped while calls are in flight.
#include "korvanet_api/device_api.h"

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "korvanet_api/korvanet_logger.h"
#include "plat/dynlib.h"

namespace korvanet_api {

struct Binding {
  plat::HMODULE handle = nullptr;
  DeviceApiTable table;
  std::int32_t level = 0;
  // Calls in flight on this binding; guarded by State::mutex.
  int readers = 0;
};

namespace {

struct State {
  // Serialises loadDeviceApi and unloadDeviceApi, which may wait for calls
  // in flight; never taken by a call.
  std::mutex lifeCycle;
  // Guards current and every binding's readers; held only to take or give
  // back a binding, never across a library call.
  std::mutex mutex;
  std::condition_variable drained;
  Binding* current = nullptr;
};

// Never destroyed: a thread may still call while the process exits.
State& state() {
  static State* instance = new State;
  return *instance;
}

struct EntryPresence {
  DeviceApiGroup group;
  bool bound;
  const char* name;
};

#define KORVANET_COUNT(entry, group) +1
constexpr std::size_t kEntryCount = 0 KORVANET_DEVICE_API_ENTRIES(KORVANET_COUNT);
#undef KORVANET_COUNT
static_assert(kEntryCount == 39, "the library exports 39 entry points");

std::array<EntryPresence, kEntryCount> presenceOf(const DeviceApiTable& table) {
#define KORVANET_PRESENCE(entry, group_) EntryPresence{DeviceApiGroup::group_, table.entry != nullptr, #entry},
  return {KORVANET_DEVICE_API_ENTRIES(KORVANET_PRESENCE)};
#undef KORVANET_PRESENCE
}

// The first entry point of the group that is missing, or null.
const char* missingEntry(const std::array<EntryPresence, kEntryCount>& entries, DeviceApiGroup group) {
  for (const EntryPresence& entry : entries)
    if (entry.group == group && !entry.bound) return entry.name;
  return nullptr;
}

std::int32_t levelOf(const std::array<EntryPresence, kEntryCount>& entries) {
  if (missingEntry(entries, DeviceApiGroup::Core)) return 0;
  std::int32_t level = 1;
  for (DeviceApiGroup group : {DeviceApiGroup::ClassicCan, DeviceApiGroup::CanEx, DeviceApiGroup::CanNg,
                               DeviceApiGroup::RawFrame, DeviceApiGroup::DmaUart}) {
    if (missingEntry(entries, group)) break;
    ++level;
  }
  return level;
}

DeviceApiTable bind(plat::HMODULE handle) {
  DeviceApiTable table;
#define KORVANET_BIND(entry, group) \
  table.entry = reinterpret_cast<decltype(table.entry)>(plat::GetProcAddress(handle, #entry));
  KORVANET_DEVICE_API_ENTRIES(KORVANET_BIND)
#undef KORVANET_BIND
  return table;
}

}  // namespace

std::int32_t deviceApiLevel() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.current ? s.current->level : 0;
}

DeviceApiCall::DeviceApiCall() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  binding_ = s.current;
  if (binding_) ++binding_->readers;
}

DeviceApiCall::~DeviceApiCall() {
  if (!binding_) return;
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (--binding_->readers == 0 && binding_ != s.current) s.drained.notify_all();
}

const DeviceApiTable* DeviceApiCall::table() const { return binding_ ? &binding_->table : nullptr; }

std::string deviceApiErrorText(std::int32_t code) {
  DeviceApiCall call;
  if (!call.table() || !call.table()->VeMaErrorConstantToString) return {};
  const char* text = call.table()->VeMaErrorConstantToString(code);
  return text ? text : "";
}

}  // namespace korvanet_api

std::int32_t loadDeviceApi(const char* libraryFileName) {
  using namespace korvanet_api;
  State& s = state();
  std::lock_guard lifeCycle(s.lifeCycle);
  {
    std::lock_guard lock(s.mutex);
    if (s.current) return s.current->level;
  }
  const std::string name = libraryFileName ? libraryFileName : "";
  plat::HMODULE handle = plat::LoadLibraryA(libraryFileName);
  if (!handle) {
    UNI_LOG(KORVANET, error) << "Device library '" << name << "' not found.";
    return 0;
  }
  auto binding = std::make_unique<Binding>();
  binding->handle = handle;
  binding->table = bind(handle);
  const auto entries = presenceOf(binding->table);
  binding->level = levelOf(entries);
  if (binding->level == 0) {
    UNI_LOG(KORVANET, error) << "Device library '" << name << "' lacks the entry point "
                             << missingEntry(entries, DeviceApiGroup::Core) << ".";
    plat::FreeLibrary(handle);
    return 0;
  }
  UNI_LOG(KORVANET, info) << "Device library '" << name << "' bound at interface level " << binding->level << ".";
  std::lock_guard lock(s.mutex);
  s.current = binding.release();
  return s.current->level;
}

void unloadDeviceApi() {
  using namespace korvanet_api;
  State& s = state();
  std::lock_guard lifeCycle(s.lifeCycle);
  std::unique_ptr<Binding> old;
  {
    std::lock_guard lock(s.mutex);
    old.reset(s.current);
    s.current = nullptr;
  }
  if (!old) return;
  // De-initialised before the wait: a call blocked in the library (a wait
  // for samples, say) returns when the driver stops.
  if (old->table.VeMaDriverDeInit) old->table.VeMaDriverDeInit();
  {
    std::unique_lock lock(s.mutex);
    s.drained.wait(lock, [&] { return old->readers == 0; });
  }
  plat::FreeLibrary(old->handle);
}
