// The executor's operations by command kind and the server's own codes.
#include <chrono>
#include <string>
#include <thread>

#include "korva_cal/cal_logger.h"
#include "korva_cal/command_executor_impl.h"
#include "korva_cal/korva_access.h"
#include "korva_cal/pickering_pil.h"

namespace korva_cal {
namespace {

using namespace commands;

// Carries out the parsed commands: each record kind has its own method, which compares the command
// number and passes the call to the library access, the relay or the measurement. Integer sets
// take the longest path: runSpecialCode() first takes the codes the server handles itself, the
// rest go to the library, and some of these then also go to the measurement. The methods return a
// code, 0 for success and -1 for a command they do not take, and those that read hand their text
// back through the answer argument.
constexpr std::int32_t kRefused = -1;
constexpr std::int32_t kEndOfScript = -2;
constexpr std::uint32_t kRelaySubUnit = 1;
constexpr auto kReloadPause = std::chrono::milliseconds(100);

enum ServerCode : std::int32_t {
  StartAcquisition = 4,
  StopAcquisition = 5,
  UpdateParamAll = 16,
  UpdateParamChnAll = 18,
  UpdateParamAi = 23,
  UpdateParamCnt = 24,
  UpdateParamDi = 25,
  UpdateParamBoardCnt = 26,
  DriverLoad = 40960,
  AvgBlockCount = 40961,
  FilterPoints = 40962,
  FilterTrigger = 40963,
};

}  // namespace

KorvaCalCommandExecutor::KorvaCalCommandExecutor(std::shared_ptr<KorvaAccess> access,
                                                 std::shared_ptr<pickering_pil::PickeringPilInterface> relay,
                                                 bool relaySupport, std::shared_ptr<IfCalMeasurement> measurement,
                                                 VersionInfo versions, std::map<std::string, std::string> paths)
    : access_(std::move(access)),
      relay_(std::move(relay)),
      relaySupport_(relaySupport),
      measurement_(std::move(measurement)),
      versions_(std::move(versions)),
      paths_(std::move(paths)) {}

std::int32_t KorvaCalCommandExecutor::executeSimpleCommand(CMD cmd, std::string& answer) {
  switch (cmd) {
    case VersionCALSERVER:
      answer = versions_.server;
      return 0;
    case VersionAPI:
      answer = versions_.api;
      return 0;
    case ScriptEnd:
      return kEndOfScript;
    case PIL_GetInfo:
      // Without a relay the command still succeeds; the text tells disabled support from a relay
      // that is not initialized.
      if (relay_)
        answer = relay_->infoText();
      else
        answer = relaySupport_ ? "Pickering PIL: not initialized" : kRelayDisabledText;
      return 0;
    default:
      return kRefused;
  }
}

std::int32_t KorvaCalCommandExecutor::executeCommandArg1(CMD cmd, std::int32_t arg, std::string& answer) {
  if (cmd == MS_WAIT) {
    if (arg > kLongestWaitMs) {
      // The calibrator learns at once why it waits for nothing.
      answer = "MS_WAIT " + std::to_string(arg) + " refused: longer than " + std::to_string(kLongestWaitMs) + " ms";
      CAL_LOG(error) << answer;
      return kRefused;
    }
    // Zero and negative waits succeed at once. The sleep blocks the calling thread, so the answer
    // follows after the wait.
    if (arg > 0) std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(arg));
    return 0;
  }
  if (cmd == PIL_InterlockGet) {
    if (!relay_) {
      answer = "Pickering PIL not initialized";
      return kRefused;
    }
    bool state = false;
    std::string error;
    // The relay's error text becomes the answer here, whereas the two switch commands just log it.
    if (!relay_->interlockState(static_cast<std::uint32_t>(arg), kRelaySubUnit, state, error)) {
      answer = error;
      CAL_LOG(error) << "PIL_InterlockGet failed: " << error;
      return kRefused;
    }
    answer = state ? "1" : "0";
    return 0;
  }
  return kRefused;
}

// Returns whether the code was taken here; only then is result meaningful, and the caller must not
// pass the code on to the library. Board and value matter to some codes alone: StartAcquisition
// ignores both.
bool KorvaCalCommandExecutor::runSpecialCode(std::int32_t board, std::int32_t code, std::int32_t value,
                                             std::int32_t& result) {
  switch (code) {
    case StartAcquisition:
      result = measurement_->startBoards(0);
      // The flag is cleared by a start that returned 0 and set by one that returned anything else.
      resultsWithdrawn_.store(result != 0);
      return true;
    case StopAcquisition:
      result = measurement_->stopBoards();
      return true;
    case UpdateParamAll:
      // The board is chosen before the setup, which takes no board argument of its own.
      measurement_->setBoardId(board);
      result = measurement_->setupMeasurement();
      return true;
    case DriverLoad:
      // The boards were closed and opened again: nothing measured before
      // describes them now.
      resultsWithdrawn_.store(true);
      result = reloadLibrary();
      return true;
    case AvgBlockCount:
      result = measurement_->setAvgBlockCount(board, value);
      return true;
    case FilterPoints:
      result = measurement_->setFilterPoints(board, value);
      return true;
    case FilterTrigger:
      result = measurement_->setFilterTrigger(static_cast<double>(value));
      return true;
    default:
      return false;
  }
}

// Stops the measurement, releases the library, pauses and opens it again. The code returned is
// that of the reopening; the one from stopBoards() is dropped.
std::int32_t KorvaCalCommandExecutor::reloadLibrary() {
  // The measurement stops before the library goes: its thread calls it.
  measurement_->stopBoards();
  access_->releaseBackend();
  std::this_thread::sleep_for(kReloadPause);
  std::int32_t d = 0;
  // A set opener_ takes the place of both loadBackend() and the opening call.
  if (opener_) {
    d = opener_();
  } else {
    access_->loadBackend();
    d = access_->openSystemForMeasurement();
  }
  CAL_LOG(info) << "CMD STAT HW OPEN: " << d;
  if (d != 0) CAL_LOG(info) << "Korva system restart failed";
  return d;
}

std::int32_t KorvaCalCommandExecutor::executeSetIntCommand32(CMD cmd, std::int32_t board, std::int32_t id,
                                                             std::int32_t value) {
  if (cmd == VeMaSetParam_i32) {
    std::int32_t result = 0;
    // The server's own codes end here, so id 40961 with value 8 reaches setAvgBlockCount() and not
    // setParam_i32().
    if (runSpecialCode(board, id, value, result)) return result;
    result = access_->setParam_i32(static_cast<std::uint32_t>(board), static_cast<std::uint32_t>(id), value);
    // These five codes go to the library first and to the measurement second, so that its wait
    // concerns scans taken after the change.
    switch (id) {
      case UpdateParamChnAll:
      case UpdateParamAi:
      case UpdateParamCnt:
      case UpdateParamDi:
      case UpdateParamBoardCnt: {
        // An update the library took is answered as measured only once it
        // is: a wait that ended without an evaluation answers its code.
        const std::int32_t measured = measurement_->parameterUpdated(id, value);
        // A positive library code is kept; at 0 or below, the measurement's code takes over if it
        // is not 0. Library 0 with measured 515 answers 515, library 7 with measured 515 answers
        // 7.
        if (result <= 0 && measured != 0) result = measured;
        break;
      }
      default:
        break;
    }
    return result;
  }
  if (cmd == PIL_SwitchSet) {
    if (!relay_) return kRefused;
    std::string error;
    // The relay takes a state and not a number, so a value of 2 acts like 1.
    if (!relay_->opBit(static_cast<std::uint32_t>(board), kRelaySubUnit, static_cast<std::uint32_t>(id), value != 0,
                       error)) {
      CAL_LOG(error) << "PIL_SwitchSet failed: " << error;
      return kRefused;
    }
    return 0;
  }
  return kRefused;
}

std::int32_t KorvaCalCommandExecutor::executeSetIntCommand64(CMD cmd, std::int32_t board, std::int32_t id,
                                                             std::int64_t value) {
  // There are no server codes at this width: each id goes straight to the library.
  if (cmd != VeMaSetParam_i64) return kRefused;
  return access_->setParam_i64(static_cast<std::uint32_t>(board), static_cast<std::uint32_t>(id), value);
}

std::int32_t KorvaCalCommandExecutor::executeGetIntCommand32(CMD cmd, std::int32_t board, std::int32_t id,
                                                             std::string& answer) {
  std::int32_t v = 0;
  std::int32_t result = kRefused;
  if (cmd == VeMaGetParam_i32) {
    result = access_->getParam_i32(static_cast<std::uint32_t>(board), static_cast<std::uint32_t>(id), v);
  } else if (cmd == PIL_SwitchGet && relay_) {
    bool closed = false;
    std::string error;
    if (relay_->viewBit(static_cast<std::uint32_t>(board), kRelaySubUnit, static_cast<std::uint32_t>(id), closed,
                        error)) {
      v = closed ? 1 : 0;
      result = 0;
    } else {
      CAL_LOG(error) << "PIL_SwitchGet failed: " << error;
    }
  }
  // The answer is a number even on failure: a command not taken here, or a missing relay, gives
  // "0" beside the code -1.
  answer = std::to_string(v);
  return result;
}

std::int32_t KorvaCalCommandExecutor::executeGetIntCommand64(CMD cmd, std::int32_t board, std::int32_t id,
                                                             std::string& answer) {
  std::int64_t v = 0;
  std::int32_t result = kRefused;
  if (cmd == VeMaGetParam_i64)
    result = access_->getParam_i64(static_cast<std::uint32_t>(board), static_cast<std::uint32_t>(id), v);
  answer = std::to_string(v);
  return result;
}

std::int32_t KorvaCalCommandExecutor::executeSetStrCommand(CMD cmd, const std::string& target, const std::string& item,
                                                           const std::string& value) {
  if (cmd == VeMaSetParamStruct_str) {
    bool handled = false;
    // The internal test sees the command first; handled decides whether its code stands or the
    // string goes to the library.
    const std::int32_t result = handleInternalTest(target, item, value, handled);
    return handled ? result : access_->setParamStruct_Str(target, item, value);
  }
  if (cmd == VeMaSetParamXML_str) return access_->setParamXML_Str(target, item, value);
  return kRefused;
}

std::int32_t KorvaCalCommandExecutor::executeGetStrCommand(CMD cmd, const std::string& target, const std::string& item,
                                                           const std::string& arg, std::string& answer) {
  // Carries the line's argument in and the result out, so a command refused here answers with its
  // own argument as the text.
  std::string w = arg;
  std::int32_t result = kRefused;
  if (cmd == VeMaGetParamStruct_str) {
    bool handled = false;
    result = handleHardwareCheck(target, item, w, handled);
    // The code from the hardware check is replaced when it did not take the item; w goes to the
    // library as that call left it.
    if (!handled) result = access_->getParamStruct_Str(target, item, w);
  } else if (cmd == VeMaGetParamXML_str)
    result = access_->getParamXML_Str(target, item, w);
  answer = w;
  return result;
}

}  // namespace korva_cal
