// The process-wide binding of the device library and the reader count that
// keeps it mapped while calls are in flight.
#include "korvanet_api/device_api.h"

#include <array>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "korvanet_api/korvanet_logger.h"
#include "plat/dynlib.h"
#include "plat/system.h"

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

// The library folder of the install tree the program lies in: a program
// in the tree's program folder (<prefix>/bin) or in a folder of its own
// directly below the library folder (<prefix>/lib/<program folder>).
std::optional<std::filesystem::path> installLibraryFolder(const std::filesystem::path& programFolder) {
  namespace fs = std::filesystem;
  auto endsWith = [](const fs::path& folder, const fs::path& tail) {
    auto f = folder.end(), t = tail.end();
    while (t != tail.begin()) {
      if (f == folder.begin() || *--f != *--t) return false;
    }
    return f != folder.begin();  // a prefix is left above the tail
  };
  const fs::path binFolder = KORVANET_INSTALL_BINDIR, libFolder = KORVANET_INSTALL_LIBDIR;
  if (endsWith(programFolder, binFolder)) {
    fs::path prefix = programFolder;
    for (auto part = binFolder.begin(); part != binFolder.end(); ++part) prefix = prefix.parent_path();
    return prefix / libFolder;
  }
  if (endsWith(programFolder.parent_path(), libFolder)) return programFolder.parent_path();
  return std::nullopt;
}

struct Place {
  std::string path;  // what is loaded: a file, or the bare name for the loader's search
  std::string description;
};

// Where the library of this platform's file name is looked for, in order:
// beside the program, in the install tree's library folder, and on the
// dynamic loader's search path. A name with a folder is that file alone.
std::vector<Place> placesOf(const std::string& file) {
  namespace fs = std::filesystem;
  if (file.find('/') != std::string::npos) return {{file, file}};
  std::vector<Place> places;
  char program[4096] = {};
  const plat::DWORD length = plat::GetModuleFileNameA(nullptr, program, sizeof program);
  if (length > 0 && length < sizeof program) {
    const fs::path folder = fs::path(program).parent_path();
    places.push_back({(folder / file).string(), (folder / file).string() + " (beside the program)"});
    if (const auto libraries = installLibraryFolder(folder))
      places.push_back({(*libraries / file).string(),
                        (libraries->lexically_normal() / file).string() + " (the install tree's library folder)"});
  }
  places.push_back({file,
                    "the dynamic loader's search path (LD_LIBRARY_PATH, the program's run path, the system "
                    "library folders)"});
  return places;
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
  const std::string file = plat::nativeLibraryName(name);
  const std::vector<Place> places = name.empty() ? std::vector<Place>{} : placesOf(file);
  plat::HMODULE handle = nullptr;
  std::string loaded, foundBy;
  for (const Place& place : places) {
    // A file that lies there is the one: it loads, or the load fails. The
    // bare name goes to the dynamic loader.
    const bool search = place.path == file && file.find('/') == std::string::npos;
    std::error_code ec;
    if (!search && !std::filesystem::exists(place.path, ec)) continue;
    handle = plat::LoadLibraryA(place.path.c_str());
    if (search && !handle) continue;
    loaded = place.path;
    foundBy = search ? " (found on the dynamic loader's search path)" : "";
    break;
  }
  if (!handle && !loaded.empty()) {
    UNI_LOG(KORVANET, error) << "Device library '" << loaded << "' does not load.";
    return 0;
  }
  if (!handle) {
    std::string looked;
    for (const Place& place : places) looked += (looked.empty() ? "" : "; ") + place.description;
    UNI_LOG(KORVANET, error) << "Device library '" << file << "' not found"
                             << (looked.empty() ? "" : "; looked in: " + looked) << ".";
    return 0;
  }
  auto binding = std::make_unique<Binding>();
  binding->handle = handle;
  binding->table = bind(handle);
  const auto entries = presenceOf(binding->table);
  binding->level = levelOf(entries);
  if (binding->level == 0) {
    UNI_LOG(KORVANET, error) << "Device library '" << loaded << "' lacks the entry point "
                             << missingEntry(entries, DeviceApiGroup::Core) << ".";
    plat::FreeLibrary(handle);
    return 0;
  }
  UNI_LOG(KORVANET, info) << "Device library '" << loaded << "' bound at interface level " << binding->level << foundBy
                          << ".";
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
