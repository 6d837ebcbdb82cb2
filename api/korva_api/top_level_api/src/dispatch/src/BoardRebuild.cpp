#include "BoardRebuild.h"

#include <fmt/core.h>

#include <stdexcept>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ErrorMerge.h"
#include "KorvaConfig.h"
#include "TraceResultLog.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "signatures/SharedSignatures.h"

namespace korva_dispatch {
namespace {

std::shared_ptr<IfBoardRebuild> services() { return korva_seams::boardRebuild(); }

// A step's non-zero result into the developer log with its text.
void logStep(korva_trace::BoardNoTrace& trace, int result) { korva_trace::logResult(trace, result); }

// The result of a sequence of steps: the running result that later steps
// test, and the merged result, in which no later success or warning hides
// an earlier failure (a later failure wins).
class StepResult {
 public:
  void set(int result) {
    running_ = result;
    merged_ = mergeErrorCode(merged_, result);
  }
  // A step whose result replaces what came before (the default documents
  // replace an EEPROM that gave none).
  void replace(int result) {
    running_ = result;
    merged_ = result;
  }
  int running() const { return running_; }
  int final() const { return merged_; }

 private:
  int running_ = ERR_NONE;
  int merged_ = ERR_NONE;
};

// Loads a default base document for a board whose EEPROM gave none.
int loadDefaultBase(IfBoardRebuild& board, int nBoardNo) {
  const bool simulated = g_simulatedMode.load();
  if (!simulated && !board.safeDefaultFlag(nBoardNo)) return board.loadSafeDefaults(nBoardNo);
  KorvaConfig& config = KorvaConfig::getInstance();
  if (config.hasKey("simulation/loadsafedefaulteeprom") && config.isTrue("simulation/loadsafedefaulteeprom")) {
    return board.loadSafeDefaults(nBoardNo);
  }
  return board.loadDefaultsIntoBoard(nBoardNo, simulated, false);
}

// Runs `act` and leaves the board open or closed as it was before.
template <class Act>
int keepingOpenState(IfBoardRebuild& board, int nBoardNo, Act&& act) {
  const bool wasOpen = board.isOpen(nBoardNo);
  const int result = act();
  if (board.isOpen(nBoardNo) != wasOpen) {
    if (wasOpen) {
      board.rtOpen(nBoardNo);
    } else {
      board.rtClose(nBoardNo);
    }
  }
  return result;
}

int reloadConForModel(int nBoardNo, int conModel, bool retry) {
  auto board = services();
  return keepingOpenState(*board, nBoardNo, [&] {
    const uint32_t remembered = board->conModel(nBoardNo);
    board->dropConE2PromXML(nBoardNo);
    board->setConModel(nBoardNo, static_cast<uint32_t>(conModel));
    const int result = board->loadDefaultConEEPromXML(nBoardNo);
    if (result != ERR_NONE && board->reloadBoardEEPromXML(nBoardNo) != ERR_NONE && retry) {
      reloadConForModel(nBoardNo, static_cast<int>(remembered), false);
    }
    return result;
  });
}

int reloadBaseForModel(int nBoardNo, int conModel, bool retry) {
  auto board = services();
  return keepingOpenState(*board, nBoardNo, [&] {
    const uint32_t remembered = board->conModel(nBoardNo);
    board->dropBaseAndSelfCalE2PromXML(nBoardNo);
    board->setConModel(nBoardNo, static_cast<uint32_t>(conModel));
    const int result = board->loadDefaultsIntoBoard(nBoardNo, g_simulatedMode.load(), true);
    if (result != ERR_NONE && board->reloadBoardEEPromXML(nBoardNo) != ERR_NONE && retry) {
      reloadBaseForModel(nBoardNo, static_cast<int>(remembered), false);
    }
    return result;
  });
}

}  // namespace

}  // namespace korva_dispatch

using namespace korva_dispatch;

int rebuildBoard(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), LogDeveloperDebug, __FILE__, __LINE__, "rebuildBoard", nBoardNo);
  auto holder = services();
  IfBoardRebuild& board = *holder;
  const bool simulated = g_simulatedMode.load();
  StepResult result;

  const bool wasOpen = board.isOpen(nBoardNo);
  board.rtClose(nBoardNo);
  board.setErrorState(nBoardNo, ERR_NONE);
  board.bindBoardProp(nBoardNo);

  result.set(board.typeInfoFromFPGA(nBoardNo));
  logStep(trace, result.running());
  const bool fpgaKnown = result.running() == ERR_NONE;

  board.setupE2PromAccess(nBoardNo);
  if (fpgaKnown) {
    result.set(board.loadBaseEEPromXML(nBoardNo));
    logStep(trace, result.running());
  }

  if (!board.hasBaseE2PromXML(nBoardNo)) {
    result.replace(loadDefaultBase(board, nBoardNo));
    logStep(trace, result.running());
    if (result.running() > 0) {
      board.setErrorState(nBoardNo, ERROR_BOARD_NAME_UNKNOWN);
      result.set(ERROR_BOARD_NAME_UNKNOWN);
    }
  }

  // Simulated boards keep -1 in the fourth word.
  if (!simulated) board.setFourthIdWord(nBoardNo, board.fourthIdWord(nBoardNo) & 0xFFFFu);

  if (board.hasBaseE2PromXML(nBoardNo)) {
    if (board.carriesEnclosureIdent(nBoardNo) && board.hasEncIdentData(nBoardNo)) board.applyEncIdentData(nBoardNo);
    // Features that cannot be read leave the board without channels: the
    // rebuild goes on, but the board reports it.
    const int features = board.typeInfoBoardFromXML(nBoardNo);
    logStep(trace, features);
    if (features != ERR_NONE) {
      board.setErrorState(nBoardNo, features);
      result.set(features);
    }
    if (!simulated) board.setConModel(nBoardNo, 0xFFFFFFFFu);
    // The connector steps start afresh; a failure before stays in the result.
    result.set(ERR_NONE);
    if (board.lookupKey2NameByBaseModel(nBoardNo)) {
      result.set(board.reloadBoardEEPromXML(nBoardNo));
      logStep(trace, result.running());
    }
    if (!board.hasConE2PromXML(nBoardNo)) {
      result.set(board.loadDefaultConEEPromXML(nBoardNo));
      logStep(trace, result.running());
    }
    if (result.running() == ERR_NONE) {
      result.set(board.typeInfoConnectorFromXML(nBoardNo));
      logStep(trace, result.running());
    }
  }

  if (simulated) {
    if (board.hasBaseE2PromXML(nBoardNo)) board.writeBaseSerialNumber(nBoardNo);
    if (board.hasConE2PromXML(nBoardNo)) board.writeConSerialNumber(nBoardNo);
  }

  const bool named = board.key2Name(nBoardNo);
  if (!board.hasBaseE2PromXML(nBoardNo) || !named) {
    board.setErrorState(nBoardNo, ERROR_BOARD_NAME_UNKNOWN);
    KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(ERROR_BOARD_NAME_UNKNOWN));
    result.set(ERROR_BOARD_NAME_UNKNOWN);
  }

  logStep(trace, board.storeEEPromBackupFiles(nBoardNo));
  E2PromFiles2FileSystem(nBoardNo);

  if (board.isOpen(nBoardNo) != wasOpen) {
    if (wasOpen) {
      board.rtOpen(nBoardNo);
    } else {
      board.rtClose(nBoardNo);
    }
  }
  return result.final();
}

void E2PromFiles2FileSystem(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), LogDeveloperDebug, __FILE__, __LINE__, "E2PromFiles2FileSystem",
                                  nBoardNo);
  auto board = services();
  logStep(trace, board->writeBaseEEPromFiles(nBoardNo));
  logStep(trace, board->writeConEEPromFile(nBoardNo));
}

int reloadDefaultConE2PromXMLForConModel(int nBoardNo, int conModel) {
  return reloadConForModel(nBoardNo, conModel, true);
}

int reloadDefaultConE2PromXML(int nBoardNo) {
  auto board = services();
  return keepingOpenState(*board, nBoardNo, [&] {
    board->dropConE2PromXML(nBoardNo);
    const int result = board->loadDefaultConEEPromXML(nBoardNo);
    if (result != ERR_NONE) board->reloadBoardEEPromXML(nBoardNo);
    return result;
  });
}

int reloadDefaultBaseE2PromXML(int nBoardNo, int featureSet) {
  auto board = services();
  return keepingOpenState(*board, nBoardNo, [&] {
    const uint32_t remembered = board->featureSet(nBoardNo);
    board->dropBaseAndSelfCalE2PromXML(nBoardNo);
    if (featureSet != 0) board->setFeatureSet(nBoardNo, static_cast<uint32_t>(featureSet));
    const int result = board->loadDefaultsIntoBoard(nBoardNo, g_simulatedMode.load(), true);
    if (result != ERR_NONE) {
      board->setFeatureSet(nBoardNo, remembered);
      if (board->loadBaseEEPromXML(nBoardNo) != ERR_NONE) board->loadSafeDefaults(nBoardNo);
    }
    return result;
  });
}

int reloadDefaultBaseE2PromXMLForConModel(int nBoardNo, int conModel) {
  return reloadBaseForModel(nBoardNo, conModel, true);
}

void formatTimeAndDate(const std::tm& when, std::string& time, std::string& date) {
  time = fmt::format("{:02d}:{:02d}:{:02d}", when.tm_hour, when.tm_min, when.tm_sec);
  date = fmt::format("{:02d}.{:02d}.{:04d}", when.tm_mday, when.tm_mon + 1, when.tm_year + 1900);
}

void formatCurrentTimeAndDate(std::string& time, std::string& date) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  formatTimeAndDate(local, time, date);
}
