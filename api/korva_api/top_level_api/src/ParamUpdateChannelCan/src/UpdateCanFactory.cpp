// The CAN termination updaters by board archetype.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardDescription.h"
#include "BoardIdentity.h"
#include "IfUpdateCan.h"
#include "KorvaBoardMgr.h"
#include "korva_core/PendingStrategies.h"

namespace param_update_can {
namespace {

// The archetypes whose family code sets the termination, by the names the
// board descriptions give them. Each family registers its updater; until
// one is in the library its boards get the pending one below.
struct TerminationFamily {
  int archetype;
  const char* name;
};
constexpr TerminationFamily kTerminationFamilies[] = {
    {2, "KBT_4312_DLV"}, {3, "KBT_43XX_MULTI"}, {7, "KBT_5212_MULTI"}, {9, "KBT_CAN"},
    {14, "KBT_CTRL_V2"}, {15, "KBT_CTRL_V2A"},  {18, "KBT_QUELTA"},    {20, "KBT_CAN_FD"},
};

const char* terminationFamily(int archetype) {
  for (const TerminationFamily& family : kTerminationFamilies)
    if (family.archetype == archetype) return family.name;
  return nullptr;
}

// Touches nothing and says so: 100011, and the archetype is logged once as
// a strategy not built (the pending strategy list holds it).
class FamilyTerminationPending final : public IfUpdateCan {
 public:
  explicit FamilyTerminationPending(const char* archetype) : archetype_(archetype) {}
  int updateTermination(int, int) override {
    korva_seams::reportPendingStrategy(kTerminationSlot, archetype_);
    return ERR_FUNCTION_NOT_IMPLEMENTED;
  }

 private:
  const char* archetype_;
};

std::vector<std::pair<int, UpdateCanMaker>>& familyUpdaters() {
  static std::vector<std::pair<int, UpdateCanMaker>> updaters;
  return updaters;
}

UpdateCanMaker registeredMaker(int archetype) {
  for (const auto& [registered, maker] : familyUpdaters())
    if (registered == archetype) return maker;
  return nullptr;
}

}  // namespace

bool registerUpdateCan(int archetype, UpdateCanMaker maker) {
  familyUpdaters().emplace_back(archetype, maker);
  return true;
}

bool knowsTerminationUpdater(std::string_view archetypeName) {
  const int archetype = parseBoardTypeName(std::string(archetypeName));
  return archetype != 0 && registeredMaker(archetype) != nullptr;
}

std::vector<std::string_view> terminationFamilyNames() {
  std::vector<std::string_view> names;
  for (const TerminationFamily& family : kTerminationFamilies) names.emplace_back(family.name);
  return names;
}

std::shared_ptr<IfUpdateCan> createUpdateCan(int board) {
  const int archetype = getBoardMgr().part<BoardIdentity>(board)->getArchetype();
  if (const UpdateCanMaker maker = registeredMaker(archetype)) return maker();
  const char* family = terminationFamily(archetype);
  if (!family) return nullptr;
  return std::make_shared<FamilyTerminationPending>(family);
}

}  // namespace param_update_can
