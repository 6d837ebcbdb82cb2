// The identification LED updaters and their factory.
#include "IdLed.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "ErrorMerge.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "signatures/UpdaterSignatures.h"

namespace idled_board {
namespace {

// Picks a board's LED updater by its description and passes LED codes on to it. Family units add
// pairs of name and maker to one list, a function-local static so that it exists even when another
// unit registers during its own static initialisation. UpdateIDLed asks createIDLEDUpdate anew on
// every call and merges both results.
std::vector<std::pair<std::string, IDLEDUpdateMaker>>& registeredUpdaters() {
  static std::vector<std::pair<std::string, IDLEDUpdateMaker>> updaters;
  return updaters;
}

}  // namespace

bool registerIDLEDUpdate(const char* name, IDLEDUpdateMaker maker) {
  registeredUpdaters().emplace_back(name, maker);
  return true;
}

int NullIDLEDUpdate::UpdateIDLed(int, std::int32_t) { return WARNING_IDLEDBOARD_NOT_SUPPORTED; }

int createIDLEDUpdate(int board, std::shared_ptr<IfIDLEDUpdate>& updater) {
  // Without a board manager this throws, also for a board beyond the records.
  static_cast<void>(getBoardMgr());
  std::string name;
  // The range is checked before the key is read; if either fails, the updater for no LED is used.
  if (board >= 0 && board < kBoardPropCount && readBaseBoardKey(board, "IdLedType", name)) {
    // Searched in order of registration, so of two makers under the same name the first one
    // entered is used.
    for (const auto& [registered, maker] : registeredUpdaters()) {
      if (equalsIgnoreCase(name, registered)) {
        updater = maker(board);
        return 0;
      }
    }
  }
  updater = std::make_shared<NullIDLEDUpdate>();
  return 0;
}

int UpdateIDLed(int board, std::int32_t code) {
  korva_trace::IdLedTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "idled_board::UpdateIDLed", board,
                                static_cast<std::uint32_t>(code));
  std::shared_ptr<IfIDLEDUpdate> updater;
  const int result = mergeErrorCode(0, korva_trace::logResult(trace, createIDLEDUpdate(board, updater)));
  const int shown = korva_trace::logResult(trace, updater->UpdateIDLed(board, code));
  return mergeErrorCode(result, shown);
}

}  // namespace idled_board
