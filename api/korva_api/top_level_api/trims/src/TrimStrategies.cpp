// The tables of trim strategies by name.
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "KorvaBackends.h"
#include "TrimCommands.h"
#include "TrimStrategyTable.h"

namespace {

int noTrim(int, int) { return ERR_NONE; }

struct TrimStrategyRow {
  const char* name;
  int (*strategy)(int board, int channel);  // null: a family's, registered later
};

constexpr TrimStrategyRow kResCmrRows[] = {
    {"ResCmrUpdate_DACC", &Korva5212dACC_UpdateCMR},
    {"ResCmrUpdate_41XX", &KorvaLV_UpdateCMR},
    {"ResCmrUpdate_MULTI", &KORVA5212MULTI_UpdateCMR},
    {"ResCmrUpdate_43xx_MULTI", nullptr},
    {"ResCmrUpdate_43xx_POWER", nullptr},
    {"ResCmrUpdate_43xx_POWER_V2", nullptr},
    {"ResCmrUpdate_BRESK", nullptr},
    {"ResCmrUpdate_None", &noTrim},
};

constexpr TrimStrategyRow kCTrimmRows[] = {
    {"CtrimmUpdate_41XX", &KorvaLV_UpdateCTrimm},    {"CtrimmUpdate_43xx_POWER_Hf_Tune", nullptr},
    {"CtrimmUpdate_43xx_POWER_V2_Hf_Tune", nullptr}, {"CtrimmUpdate_43xx_MULTI_Hf_Tune", nullptr},
    {"CtrimmUpdate_52XX_LV_ACC", nullptr},           {"CtrimmUpdate_None", &noTrim},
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

// The families' strategies, by row name; the names already reported as
// missing.
std::mutex g_trimMutex;  // guards g_familyStrategies and g_reportedMissing
std::map<std::string, TrimStrategy> g_familyStrategies;
std::set<std::string> g_reportedMissing;

}  // namespace

bool registerTrimStrategy(TrimKind kind, std::string_view name, TrimStrategy strategy) {
  const TrimStrategyRow* row = findRow(kind, name);
  if (row == nullptr || row->strategy != nullptr) return false;
  std::lock_guard lock(g_trimMutex);
  g_familyStrategies[row->name] = std::move(strategy);
  return true;
}

void resetTrimStrategies() {
  std::lock_guard lock(g_trimMutex);
  g_familyStrategies.clear();
  g_reportedMissing.clear();
}

int runTrimStrategy(TrimKind kind, std::string_view name, int board, int channel) {
  const TrimStrategyRow* row = findRow(kind, name);
  if (row == nullptr) return ERR_INTERNAL_ERROR;
  if (row->strategy != nullptr) return row->strategy(board, channel);
  TrimStrategy strategy;
  {
    std::lock_guard lock(g_trimMutex);
    auto it = g_familyStrategies.find(row->name);
    if (it != g_familyStrategies.end()) {
      strategy = it->second;
    } else if (g_reportedMissing.insert(row->name).second) {
      KORVA_LOG(LogOnError, "{}: {}", row->name, getErrorConstantText(ERR_FUNCTION_NOT_IMPLEMENTED));
    }
  }
  return strategy ? strategy(board, channel) : ERR_FUNCTION_NOT_IMPLEMENTED;
}
