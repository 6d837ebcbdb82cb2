// The analog-reference updaters by the name in the board description.
#include <memory>
#include <string>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "IfUpdateARef.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"

namespace param_update_a_ref {
namespace {

// The families whose updater belongs to their own code ("ARefUpdate_DACC",
// "_DSTG", "_4312_DLV", "_43xx_MULTI", "_43xx_POWER", "_BRESK"). Until it is
// in the library their boards get this one, which touches nothing and says
// so.
class FamilyARefPending final : public IfUpdateARef {
 public:
  int updateHardware(int, int) override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
  int setCalPwm(int, int) override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
};

}  // namespace

std::shared_ptr<IfUpdateARef> createUpdateARef(int board) {
  // Without a board manager this throws, also for a board beyond the records.
  static_cast<void>(getBoardMgr());
  if (board < 0 || board >= kBoardPropCount) return nullptr;
  std::string name;
  if (!readBaseBoardKey(board, "Updater/ARefUpdateType", name)) return nullptr;
  if (equalsIgnoreCase(name, "ARefUpdate_41XX")) return std::make_shared<Korva41xx>();
  if (equalsIgnoreCase(name, "ARefUpdate_None")) return std::make_shared<ARefNone>();
  for (const char* family : {"ARefUpdate_DACC", "ARefUpdate_DSTG", "ARefUpdate_4312_DLV", "ARefUpdate_43xx_MULTI",
                             "ARefUpdate_43xx_POWER", "ARefUpdate_BRESK"}) {
    if (equalsIgnoreCase(name, family)) return std::make_shared<FamilyARefPending>();
  }
  return nullptr;
}

}  // namespace param_update_a_ref
