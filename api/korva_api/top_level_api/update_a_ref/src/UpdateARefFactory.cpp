// The analog-reference updaters by the name in the board description.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "IfUpdateARef.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "korva_core/PendingStrategies.h"

namespace param_update_a_ref {
namespace {

constexpr char kARefUpdateKey[] = "Updater/ARefUpdateType";

// What a board gets whose updater is on the pending strategy list (the
// families' own updaters, not built yet): it touches nothing and says so.
class FamilyARefPending final : public IfUpdateARef {
 public:
  int updateHardware(int, int) override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
  int setCalPwm(int, int) override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
};

template <class Updater>
std::shared_ptr<IfUpdateARef> madeARefUpdater() {
  return std::make_shared<Updater>();
}

struct ARefUpdaterRow {
  const char* name;
  std::shared_ptr<IfUpdateARef> (*make)();
};

constexpr ARefUpdaterRow kARefUpdaters[] = {
    {"ARefUpdate_41XX", &madeARefUpdater<Korva41xx>},
    {"ARefUpdate_None", &madeARefUpdater<ARefNone>},
};

std::vector<ARefUpdaterRow>& familyUpdaters() {
  static std::vector<ARefUpdaterRow> rows;
  return rows;
}

const ARefUpdaterRow* aRefUpdaterRow(std::string_view name) {
  for (const ARefUpdaterRow& row : kARefUpdaters)
    if (equalsIgnoreCase(name, row.name)) return &row;
  for (const ARefUpdaterRow& row : familyUpdaters())
    if (equalsIgnoreCase(name, row.name)) return &row;
  return nullptr;
}

}  // namespace

std::shared_ptr<IfUpdateARef> createUpdateARef(int board) {
  // Without a board manager this throws, also for a board beyond the records.
  static_cast<void>(getBoardMgr());
  if (board < 0 || board >= kBoardPropCount) return nullptr;
  std::string name;
  if (!readBaseBoardKey(board, kARefUpdateKey, name)) return nullptr;
  if (const ARefUpdaterRow* row = aRefUpdaterRow(name)) return row->make();
  if (korva_seams::reportPendingStrategy(kARefUpdateKey, name)) return std::make_shared<FamilyARefPending>();
  return nullptr;
}

bool registerARefUpdater(const char* name, ARefUpdaterMaker maker) {
  familyUpdaters().push_back({name, maker});
  return true;
}

bool knowsARefUpdater(std::string_view name) { return aRefUpdaterRow(name) != nullptr; }

}  // namespace param_update_a_ref
