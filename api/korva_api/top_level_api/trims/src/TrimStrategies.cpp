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

// The families' strategies, by kind and lower-case name.
std::mutex g_trimMutex;  // guards g_familyStrategies
std::map<std::pair<TrimKind, std::string>, TrimStrategy> g_familyStrategies;

TrimStrategy familyStrategy(TrimKind kind, std::string_view name) {
  std::lock_guard lock(g_trimMutex);
  auto it = g_familyStrategies.find({kind, lowerAscii(name)});
  return it == g_familyStrategies.end() ? TrimStrategy() : it->second;
}

}  // namespace

const char* trimStrategyKey(TrimKind kind) {
  return kind == TrimKind::ResCmr ? "Updater/ResCmrUpdateType" : "Updater/CtrimmUpdateType";
}

bool registerTrimStrategy(TrimKind kind, std::string_view name, TrimStrategy strategy) {
  if (!korva_seams::isPendingStrategy(trimStrategyKey(kind), name)) return false;
  std::lock_guard lock(g_trimMutex);
  g_familyStrategies[{kind, lowerAscii(name)}] = std::move(strategy);
  return true;
}

void resetTrimStrategies() {
  std::lock_guard lock(g_trimMutex);
  g_familyStrategies.clear();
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
