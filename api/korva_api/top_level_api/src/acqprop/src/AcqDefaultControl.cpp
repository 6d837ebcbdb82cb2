// The default acquisition control: the routing the board description
// prescribes for the board's role (master, slave, timing board), then the
// routing of the role's mode "<ExtTrigger>|<ExtClk>". Each setting goes
// through the string router as a host's set would, so it passes its own
// setter; the call runs inside the caller's API lock and takes none.
#include <map>
#include <string>

#include "AcqPropSupport.h"
#include "AcqProperties.h"
#include "AcqValueNames.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "PropBoard.h"
#include "signatures/SharedSignatures.h"

using namespace acqprop;

namespace {

// Applies every setting of every property of a group; the last error is
// answered, warnings are logged and dropped.
template <class Trace>
void applyGroup(Trace& trace, int nBoardNo, const Prop::NamedElements& group, int& remembered) {
  const std::string board = "BoardId" + std::to_string(nBoardNo) + "/";
  for (const auto& [name, property] : group.properties) {
    for (const auto& [settingName, setting] : property.namedElements) {
      const std::string text = codeName(setting.value.asUInt(), getRouteItemValueKind(settingName.c_str()));
      const int answer = InternalSetParamStruct_str(board + std::string(name.view()), settingName, text);
      if (answer < 0) {
        KORVA_TRACE_LOG(trace, LogOnWarning, "{}", getErrorConstantText(answer));
      } else if (answer > 0) {
        KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(answer));
        remembered = answer;
      }
    }
  }
}

}  // namespace

int SetDefaultAcqCtrl(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetDefaultAcqCtrl", nBoardNo);
  std::string operationMode;
  std::string extTrigger;
  std::string extClk;
  if (const int rc = GetBoardOperationMode_Str(nBoardNo, 0, operationMode); rc != ERR_NONE) return rc;
  if (const int rc = GetBoardExtTrig_Str(nBoardNo, 0, extTrigger); rc != ERR_NONE) return rc;
  if (const int rc = GetBoardExtClk_Str(nBoardNo, 0, extClk); rc != ERR_NONE) return rc;
  const std::string modeKey = extTrigger + "|" + extClk;
  int role = 0;
  if (sameText(operationMode, "Master")) role = 1;
  if (sameText(operationMode, "Slave")) role = 2;
  if (sameText(operationMode, "Timing")) role = 3;
  if (role == 0) return ERR_NONE;
  const std::shared_ptr<Prop::Board> model = boardModel(nBoardNo);
  const auto entry = model ? model->roles.find((1 << 16) | role) : std::map<int32_t, Prop::RoleElement>::iterator{};
  if (!model || entry == model->roles.end()) {
    KORVA_TRACE_LOG(trace, LogOnError, "Defaults not found");
    return ERR_INTERNAL_ERROR;
  }
  int remembered = ERR_NONE;
  applyGroup(trace, nBoardNo, entry->second.defaults, remembered);
  const auto mode = entry->second.modes.find(modeKey);
  if (mode != entry->second.modes.end()) applyGroup(trace, nBoardNo, mode->second, remembered);
  return remembered;
}
