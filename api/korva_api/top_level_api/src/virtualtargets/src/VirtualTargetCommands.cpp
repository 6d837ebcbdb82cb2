// The virtual board and the virtual enclosure: descriptions evaluated at
// board index 128 and enclosure index 64 without hardware, their documents
// kept in the API configuration state's stores.
#include "VirtualTargetCommands.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "ApiConfig.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "BoardProp.h"
#include "BoardRebuild.h"
#include "DevAccess.h"
#include "EnclosurePropertyXML.h"
#include "EnclosureSetup.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "KorvaEnclosureMgr.h"
#include "PropertyTable.h"
#include "SimulationInfo.h"
#include "korva_core/BoardGates.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "signatures/EnclosureSignatures.h"
#include "signatures/PropertyHandlerSignatures.h"
#include "system_sim/SimulatorSingleton.h"
#include "xpugi/serialize.h"

namespace {

// The command codes the evaluation hands to the open and close commands.
constexpr std::uint32_t kOpenBoardCommand = 0x0001;
constexpr std::uint32_t kCloseBoardCommand = 0x0002;

// The board count, the simulated flag and the device-access mode as they
// were before the evaluation; given back when the scope ends, however it
// ends.
class VirtualBoardSettingsScope {
 public:
  VirtualBoardSettingsScope()
      : boardCount_(g_boardCount), simulated_(g_simulatedMode.load()), accessMode_(getDeviceAccessMode()) {
    g_boardCount = kVirtualBoardIndex + 1;
    g_simulatedMode = true;
    setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
  }
  ~VirtualBoardSettingsScope() {
    g_boardCount = boardCount_;
    g_simulatedMode = simulated_;
    setDeviceAccessMode(accessMode_);
  }
  VirtualBoardSettingsScope(const VirtualBoardSettingsScope&) = delete;
  VirtualBoardSettingsScope& operator=(const VirtualBoardSettingsScope&) = delete;

 private:
  std::int32_t boardCount_;
  bool simulated_;
  std::int32_t accessMode_;
};

// While a board acquires, the polls of its data run without the API lock;
// with the process switched to the simulator they would reach the
// simulator instead of the board.
bool virtualTargetAcquisitionRunning() {
  const int boards = std::min<int>(g_boardCount, kVirtualBoardIndex);
  for (int i = 0; i < boards; ++i)
    if (g_boardProps[i].AcqRunning) return true;
  return false;
}

// The store becomes a copy of the document; no document empties it.
void replaceVirtualTargetStore(pugi::xml_document& store, const std::shared_ptr<pugi::xml_document>& document) {
  if (document)
    store.reset(*document);
  else
    store.reset();
}

// The store becomes the text's document when the text parses.
void replaceVirtualTargetStoreFromText(pugi::xml_document& store, const std::string& text) {
  pugi::xml_document parsed;
  if (parsed.load_string(text.c_str())) store.reset(parsed);
}

void logVirtualBoardStep(const char* step, int result) {
  if (result > 0)
    KORVA_LOG(LogOnError, "Virtual board: {} returned {}", step, getErrorConstantText(result));
  else if (result < 0)
    KORVA_LOG(LogOnWarning, "Virtual board: {} returned {}", step, getErrorConstantText(result));
}

// Steps 6 to 8 of the evaluation up to the close: the combined result goes
// into `result` as each step finishes, so a step that throws leaves the
// result of those before it; `described` receives the description's result.
void runVirtualBoardSteps(bool withHardwareChecks, int& result, int& described) {
  constexpr int board = kVirtualBoardIndex;
  installConnectorBlock(board);
  sim::systemSimulator().initVirtualBoard();

  auto step = [&result](const char* name, int stepResult) {
    logVirtualBoardStep(name, stepResult);
    result = mergeErrorCode(result, stepResult);
  };
  step("rebuildBoard", rebuildBoard(board));
  described = korva_seams::reloadProperties(board);
  step("reloadProperties", described);
  step("CmdOpenBoard", korva_seams::CmdOpenBoard(board, kOpenBoardCommand, 1));
  step("ResetBoard", korva_seams::ResetBoard(board, false));
  step("applyLastConfigFile", korva_seams::applyLastConfigFile(board));

  ApiConfigState& state = apiConfigState();
  const std::shared_ptr<BoardDocuments> object = getBoardMgr().partAt<BoardDocuments>(board);
  replaceVirtualTargetStore(state.boardProperties, object->getPropertiesXMLShared());
  replaceVirtualTargetStore(state.boardConfiguration, object->getBoardConfigXMLShared());

  // The checks' own results do not enter the combined result.
  std::string firmware;
  logVirtualBoardStep("GetFWCheck_Str", korva_seams::GetFWCheck_Str(board, firmware));
  replaceVirtualTargetStoreFromText(state.boardFirmware, firmware);
  if (withHardwareChecks) {
    logVirtualBoardStep("SetHardwareCheck", korva_seams::SetHardwareCheck(board, 0, std::string()));
    std::string checks;
    logVirtualBoardStep("GetHardwareCheck", korva_seams::GetHardwareCheck(board, 0, checks));
    replaceVirtualTargetStoreFromText(state.boardCheckResult, checks);
  }
}

// An evaluation that did not finish describes no board: the documents of
// an earlier evaluation, of another board, must not stand for it.
int abandonVirtualBoardDocuments(int result) {
  ApiConfigState& state = apiConfigState();
  state.boardProperties.reset();
  state.boardConfiguration.reset();
  return mergeErrorCode(result, ERR_INTERNAL_ERROR);
}

int answerVirtualTargetStore(const pugi::xml_document& store, std::string& sval) {
  if (!store.first_child()) return ERR_PARAM_INVALID;
  sval = xpugi::toString(store, false);
  return ERR_NONE;
}

int answerVirtualBoardStore(const char* getterName, const pugi::xml_document& store, int nBoardNo, int nChannelNo,
                            std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, getterName, nBoardNo, nChannelNo, sval);
  return answerVirtualTargetStore(store, sval);
}

int answerWriteOnly(const char* getterName, int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, getterName, nBoardNo, nChannelNo, sval);
  return ERR_COMMAND_NOT_ALLOWED;
}

}  // namespace

int evaluateVirtualBoard(const std::string& description, bool withHardwareChecks) {
  constexpr int board = kVirtualBoardIndex;
  if (g_boardCount >= kVirtualBoardIndex) return ERR_TOO_MANY_SIMULATED_BOARDS;
  if (virtualTargetAcquisitionRunning()) {
    KORVA_LOG(LogOnError, "Virtual board: not evaluated while an acquisition runs");
    return ERR_COMMAND_NOT_ALLOWED;
  }
  KorvaBoardMgr& boards = getBoardMgr();
  // A description that does not parse would evaluate whatever index 128
  // held before under the new request.
  const int read = readSimulatedBoards(description, true);
  if (read != ERR_NONE) {
    KORVA_LOG(LogOnError, "Virtual board: the description is no XML document ({})", getErrorConstantText(read));
    return read;
  }
  // Board 128's objects are cleared and made again: the calls without the
  // API lock stay off it until the evaluation is over.
  const korva_api::BoardRetirement retirement(board);
  initBoardProp(&boards, g_boardProps[board]);
  boards.clearBoardAt(board);
  boards.partAt<BoardDocuments>(board)->releaseDocuments();

  const VirtualBoardSettingsScope settings;
  int result = ERR_NONE;
  int described = ERR_NONE;
  try {
    runVirtualBoardSteps(withHardwareChecks, result, described);
  } catch (const std::exception& e) {
    KORVA_LOG(LogOnError, "Virtual board: evaluation ended by an exception: {}", e.what());
    result = abandonVirtualBoardDocuments(result);
  } catch (...) {
    KORVA_LOG(LogOnError, "Virtual board: evaluation ended by an unknown exception");
    result = abandonVirtualBoardDocuments(result);
  }
  // Closed and cleared on every path: an open board 128 would keep its
  // device, rings and back ends until the next evaluation.
  try {
    const int closed = korva_seams::CmdCloseBoard(board, kCloseBoardCommand, 0, 0);
    logVirtualBoardStep("CmdCloseBoard", closed);
    result = mergeErrorCode(result, closed);
  } catch (const std::exception& e) {
    KORVA_LOG(LogOnError, "Virtual board: closing board 128 threw: {}", e.what());
  } catch (...) {
    KORVA_LOG(LogOnError, "Virtual board: closing board 128 threw an unknown exception");
  }
  boards.clearBoardAt(board);
  // A description that could not be built is the evaluation's answer,
  // whatever the later steps and the close of the undescribed board answered.
  if (described > 0) result = mergeErrorCode(result, described);
  return result;
}

int SetVirtualBoardKey_Str(int, int, const char* sval) { return evaluateVirtualBoard(sval ? sval : "", false); }

int SetVirtualBoardSelfTest_Str(int, int, const char* sval) { return evaluateVirtualBoard(sval ? sval : "", true); }

int GetVirtualBoardKey_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return answerWriteOnly("GetVirtualBoardKey_Str", nBoardNo, nChannelNo, sval);
}

int GetVirtualBoardSelfTest_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return answerWriteOnly("GetVirtualBoardSelfTest_Str", nBoardNo, nChannelNo, sval);
}

int GetVirtualBoardProperties_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return answerVirtualBoardStore("GetVirtualBoardProperties_Str", apiConfigState().boardProperties, nBoardNo,
                                 nChannelNo, sval);
}

int GetVirtualBoardConfigXML_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return answerVirtualBoardStore("GetVirtualBoardConfigXML_Str", apiConfigState().boardConfiguration, nBoardNo,
                                 nChannelNo, sval);
}

int GetVirtualBoardFirmware_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return answerVirtualBoardStore("GetVirtualBoardFirmware_Str", apiConfigState().boardFirmware, nBoardNo, nChannelNo,
                                 sval);
}

int GetVirtualBoardCheckResult_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return answerVirtualBoardStore("GetVirtualBoardCheckResult_Str", apiConfigState().boardCheckResult, nBoardNo,
                                 nChannelNo, sval);
}

int SetVirtualEnclosureKey_Str(int, int, const char* sval) {
  KorvaEnclosureMgr& enclosures = getEnclosureMgr();
  const int read = readSimulatedEnclosures(sval ? sval : "", true);
  if (read != ERR_NONE) {
    KORVA_LOG(LogOnError, "Virtual enclosure: the description is no XML document ({})", getErrorConstantText(read));
    return read;
  }
  handSimulatedEnclosureToManager(kVirtualEnclosure);
  const std::shared_ptr<pugi::xml_document> document = GenerateEnclosurePropertyXML(kVirtualEnclosure);
  if (!document || enclosures.applyEnclosureInfoXML(kVirtualEnclosure, document) != 0) {
    KORVA_LOG(LogOnError, "Virtual enclosure: no property document for the description");
    return ERR_INTERNAL_ERROR;
  }
  replaceVirtualTargetStore(apiConfigState().enclosureProperties,
                            enclosures.getEnclosurePropertyDocument(kVirtualEnclosure));
  return ERR_NONE;
}

int GetVirtualEnclosureKey_Str(int nEnclosureNo, int nItemNo, std::string& sval) {
  korva_trace::EnclosureGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetVirtualEnclosureKey_Str",
                                          nEnclosureNo, nItemNo, sval);
  return ERR_COMMAND_NOT_ALLOWED;
}

int GetVirtualEnclosureProperties_Str(int nEnclosureNo, int nItemNo, std::string& sval) {
  korva_trace::EnclosureGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetVirtualEnclosureProperties_Str",
                                          nEnclosureNo, nItemNo, sval);
  return answerVirtualTargetStore(apiConfigState().enclosureProperties, sval);
}

int SetNotAllowed_Str(int, int, const char*) { return ERR_COMMAND_NOT_ALLOWED; }

void registerVirtualTargetProperties(PropertyTableBuilder& tables) {
  static constexpr PropertyCallSpec kReadOnly = callSpec(&SetNotAllowed_Str);
  static constexpr PropertyTableEntry kBoardRows[] = {
      {callSpec(&SetVirtualBoardKey_Str), callSpec(&GetVirtualBoardKey_Str), "key"},
      {kReadOnly, callSpec(&GetVirtualBoardProperties_Str), "properties"},
      {kReadOnly, callSpec(&GetVirtualBoardConfigXML_Str), "config"},
      {kReadOnly, callSpec(&GetVirtualBoardFirmware_Str), "firmware"},
      {kReadOnly, callSpec(&GetVirtualBoardCheckResult_Str), "hardwarecheck"},
      {callSpec(&SetVirtualBoardSelfTest_Str), callSpec(&GetVirtualBoardSelfTest_Str), "selftest"},
  };
  static constexpr PropertyTableEntry kEnclosureRows[] = {
      {callSpec(&SetVirtualEnclosureKey_Str), callSpec(&GetVirtualEnclosureKey_Str), "key"},
      {kReadOnly, callSpec(&GetVirtualEnclosureProperties_Str), "properties"},
  };
  tables.add(TargetKind::VirtualBoard, kBoardRows);
  tables.add(TargetKind::VirtualEnclosure, kEnclosureRows);
}
