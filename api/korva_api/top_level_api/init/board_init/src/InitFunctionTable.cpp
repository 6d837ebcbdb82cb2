// The init-function table: fixed names, functions registered by their
// providers, lookups by name for the board access layer.
#include "InitFunctionTable.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "InitFunctionRegistrar.h"
#include "StringUtils.h"
#include "signatures/ClockingSignatures.h"

namespace board_init {
namespace {

// One row: the name and its registered function. Registrations happen
// while the library is wired; bring-ups on several threads read them at the
// same time, hence the atomics.
struct InitFunctionEntry {
  const char* name;
  std::atomic<InitFunc> function{nullptr};
  std::atomic_flag reported = ATOMIC_FLAG_INIT;  // the missing function was logged
};

// Ended by the row without a name.
InitFunctionEntry sMap[] = {
    {"initChassisController"},
    {"initKorva_5212dACC"},
    {"initKorva_5212dSTG"},
    {"initKorva_5212MULTI"},
    {"initKorva_5212MULTI_A"},
    {"initKorva_4326dACC"},
    {"initKorva_HV"},
    {"initKorva_4130LV_L1B"},
    {"initKorva_4130LV"},
    {"initKorva_4312_Family"},
    {"initKorva_43xx_Multi"},
    {"initKorva_43xx_ACC"},
    {"initKorva_43xx_Power"},
    {"initKorva_43xx_Sub"},
    {"initKorva_Avalon_Dev"},
    {"initKorvaBase"},
    {"initKorvaCNT"},
    {"initKorva_DIO64"},
    {"initKorva_DI48"},
    {"initKorvaCAN"},
    {"initKorva_67xx_AO"},
    {"initKorva_Minimal"},
    {"initQuelta"},
    {"initKorvaCANFD"},
    {"init_Korva3_52xx_LV_ACC"},
    {"init_Korva3_43xx_Power_V2"},
    {nullptr},
};

// The first row of the name, or nullptr.
InitFunctionEntry* findInitFunctionEntry(std::string_view name) {
  for (InitFunctionEntry* entry = sMap; entry->name != nullptr; ++entry)
    if (StringUtils::equalsNoCase(name, entry->name)) return entry;
  return nullptr;
}

int runInitFunctionEntry(InitFunctionEntry& entry, int board) {
  if (InitFunc function = entry.function.load(std::memory_order_acquire)) return function(board);
  if (!entry.reported.test_and_set())
    KORVA_LOG(LogOnWarning, "init function {} is not part of the library yet", entry.name);
  return ERR_FUNCTION_NOT_IMPLEMENTED;
}

std::vector<StaticInitRegistration>& staticInitList() {
  static std::vector<StaticInitRegistration> registrations;
  return registrations;
}

}  // namespace

bool addStaticInitRegistration(const char* name, InitFunc function) {
  staticInitList().push_back({name, function});
  return registerInitFunction(name, function);
}

std::span<const StaticInitRegistration> staticInitRegistrations() { return staticInitList(); }

void restoreStaticInitFunctions() {
  for (const StaticInitRegistration& registration : staticInitList())
    (void)registerInitFunction(registration.name, registration.function);
}

std::span<const char* const> initFunctionNames() {
  // The names in table order, the end marker left out.
  static const std::array<const char*, std::size(sMap) - 1> names = [] {
    std::array<const char*, std::size(sMap) - 1> copy{};
    for (std::size_t i = 0; i < copy.size(); ++i) copy[i] = sMap[i].name;
    return copy;
  }();
  return names;
}

bool registerInitFunction(std::string_view name, InitFunc function) {
  InitFunctionEntry* entry = findInitFunctionEntry(name);
  if (entry == nullptr) return false;
  entry->function.store(function, std::memory_order_release);
  return true;
}

InitFunction getInitFunc(const std::string& init_function_name) {
  korva_trace::InitFunctionTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "getInitFunc", init_function_name);
  InitFunctionEntry* entry = findInitFunctionEntry(init_function_name);
  if (entry == nullptr) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, " (funcp) fpInitFunc 0 = 0x{:016X},,", 0);
    return {};
  }
  const auto address = reinterpret_cast<std::uintptr_t>(entry->function.load(std::memory_order_acquire));
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, " (funcp) fpInitFunc sMap[idx].InitFunc = 0x{:016X},,", address);
  // The table lives for the whole process.
  return [entry](int board) { return runInitFunctionEntry(*entry, board); };
}

}  // namespace board_init
