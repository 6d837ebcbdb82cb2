// The tables of trim strategies by name.
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <utility>

#include "ApiErrorCodes.h"
#include "KorvaBackends.h"
#include "TrimCommands.h"
#include "TrimStrategyTable.h"
#include "korva_core/PendingStrategies.h"

namespace {

int noTrim(int, int) { return ERR_NONE; }

struct TrimStrategyRow {
  const char* name;
  int (*strategy)(int board, int channel);
};

// The library's own strategies; the families' names are on the pending
// strategy list until their families register them.
constexpr TrimStrategyRow kResCmrRows[] = {
    {"ResCmrUpdate_DACC", &Korva5212dACC_UpdateCMR},
    {"ResCmrUpdate_41XX", &KorvaLV_UpdateCMR},
    {"ResCmrUpdate_MULTI", &KORVA5212MULTI_UpdateCMR},
    {"ResCmrUpdate_None", &noTrim},
};

constexpr TrimStrategyRow kCTrimmRows[] = {
    {"CtrimmUpdate_41XX", &KorvaLV_UpdateCTrimm},
    {"CtrimmUpdate_None", &noTrim},
};

std::span<const TrimStrategyRow> rowsOf(TrimKind kind) {
  if (kind == TrimKind::ResCmr) return kResCmrRows;
  return kCTrimmRows;
}

const TrimStrategyRow* findRow(TrimKind kind, std::string_view name) {
  for (const TrimStrategyRow& row : rowsOf(kind)) {
    if (equalsIgnoreCase(row.name, name)) return &row;
  }
  return nullptr;
}

// The names of the families' strategies the library is built with: they
// have left the pending list, and their families register them.
constexpr std::pair<TrimKind, std::string_view> kBuiltFamilyNames[] = {
    {TrimKind::ResCmr, "ResCmrUpdate_43xx_MULTI"},    {TrimKind::CTrimm, "CtrimmUpdate_43xx_MULTI_Hf_Tune"},
    {TrimKind::ResCmr, "ResCmrUpdate_43xx_POWER"},    {TrimKind::CTrimm, "CtrimmUpdate_43xx_POWER_Hf_Tune"},
    {TrimKind::ResCmr, "ResCmrUpdate_43xx_POWER_V2"}, {TrimKind::CTrimm, "CtrimmUpdate_43xx_POWER_V2_Hf_Tune"},
    {TrimKind::CTrimm, "CtrimmUpdate_52XX_LV_ACC"},   {TrimKind::ResCmr, "ResCmrUpdate_BRESK"},
};

bool isBuiltFamilyName(TrimKind kind, std::string_view name) {
  for (const auto& [builtKind, built] : kBuiltFamilyNames)
    if (builtKind == kind && equalsIgnoreCase(built, name)) return true;
  return false;
}

// The families' strategies, by kind and lower-case name.
// Made on first use: the families register while the library's statics
// are initialised, in no fixed order with this unit's.
struct FamilyStrategies {
  std::mutex mutex;  // guards byName
  std::map<std::pair<TrimKind, std::string>, TrimStrategy> byName;
};
FamilyStrategies& familyStrategies() {
  static FamilyStrategies strategies;
  return strategies;
}

TrimStrategy familyStrategy(TrimKind kind, std::string_view name) {
  FamilyStrategies& table = familyStrategies();
  std::lock_guard lock(table.mutex);
  auto it = table.byName.find({kind, lowerAscii(name)});
  return it == table.byName.end() ? TrimStrategy() : it->second;
}

}  // namespace

const char* trimStrategyKey(TrimKind kind) {
  return kind == TrimKind::ResCmr ? "Updater/ResCmrUpdateType" : "Updater/CtrimmUpdateType";
}

bool registerTrimStrategy(TrimKind kind, std::string_view name, TrimStrategy strategy) {
  if (!korva_seams::isPendingStrategy(trimStrategyKey(kind), name) && !isBuiltFamilyName(kind, name)) return false;
  FamilyStrategies& table = familyStrategies();
  std::lock_guard lock(table.mutex);
  table.byName[{kind, lowerAscii(name)}] = std::move(strategy);
  return true;
}

void resetTrimStrategies() {
  FamilyStrategies& table = familyStrategies();
  std::lock_guard lock(table.mutex);
  table.byName.clear();
}

bool knowsTrimStrategy(TrimKind kind, std::string_view name) {
  return findRow(kind, name) != nullptr || familyStrategy(kind, name);
}

int runTrimStrategy(TrimKind kind, std::string_view name, int board, int channel) {
  if (const TrimStrategyRow* row = findRow(kind, name)) return row->strategy(board, channel);
  if (const TrimStrategy strategy = familyStrategy(kind, name)) return strategy(board, channel);
  if (korva_seams::reportPendingStrategy(trimStrategyKey(kind), name)) return ERR_FUNCTION_NOT_IMPLEMENTED;
  return ERR_INTERNAL_ERROR;
}
