// The CAN termination updaters by board archetype.
#include <memory>
#include <utility>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardIdentity.h"
#include "IfUpdateCan.h"
#include "KorvaBoardMgr.h"

namespace param_update_can {
namespace {

// The archetypes whose family code sets the termination (2 KBT_4312_DLV,
// 3 KBT_43XX_MULTI and 7 KBT_5212_MULTI register their own), 9 KBT_CAN,
// 14 KBT_CTRL_V2, 15 KBT_CTRL_V2A, 18 KBT_QUELTA, 20 KBT_CAN_FD. Until a family's
// updater is in the library its boards get this one, which touches nothing
// and says so.
class FamilyTerminationPending final : public IfUpdateCan {
 public:
  int updateTermination(int, int) override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
};

bool hasTerminationUpdater(int archetype) {
  switch (archetype) {
    case 2:
    case 3:
    case 7:
    case 9:
    case 14:
    case 15:
    case 18:
    case 20:
      return true;
    default:
      return false;
  }
}

std::vector<std::pair<int, UpdateCanMaker>>& familyUpdaters() {
  static std::vector<std::pair<int, UpdateCanMaker>> updaters;
  return updaters;
}

}  // namespace

bool registerUpdateCan(int archetype, UpdateCanMaker maker) {
  familyUpdaters().emplace_back(archetype, maker);
  return true;
}

std::shared_ptr<IfUpdateCan> createUpdateCan(int board) {
  const int archetype = getBoardMgr().part<BoardIdentity>(board)->getArchetype();
  for (const auto& [registered, maker] : familyUpdaters())
    if (registered == archetype) return maker();
  if (!hasTerminationUpdater(archetype)) return nullptr;
  return std::make_shared<FamilyTerminationPending>();
}

}  // namespace param_update_can
