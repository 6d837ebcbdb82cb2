// What an AI channel measures and how its input is wired.
#include "AiModeItems.h"

#include <memory>
#include <vector>

#include "AiChannelAccess.h"
#include "AiChannelDefaults.h"
#include "AiChannelRecord.h"
#include "AiExcitationItems.h"
#include "AiRangeHelpers.h"
#include "AiValueNames.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "ChannelPropAiGeneric.h"
#include "ChannelPropSupport.h"
#include "KadAdapterData.h"
#include "KorvaBoardMgr.h"
#include "StringUtils.h"
#include "TraceResultLog.h"
#include "korva_core/Seams.h"
#include "signatures/ChannelEepromSignatures.h"

namespace {

constexpr uint32_t kBooleanKind = 0x90000u;
constexpr uint32_t kModeCodeKind = 0x10000u;
constexpr uint32_t kInputTypeKind = 0x60000u;
constexpr uint32_t kInputImpedanceKind = 0xD0000u;

// The sensor-adapter modes: 13 to 49, 53, 57 and 59.
bool isSensorAdapterMode(uint32_t mode) { return (mode >= 13 && mode <= 49) || mode == 53 || mode == 57 || mode == 59; }

// Whether the adapter on the channel is the one the mode needs; the TEDS
// read before it refreshes the adapter data, its own answer does not count.
bool adapterFitsMode(int board, int channel, uint32_t mode) {
  std::string scratch;
  (void)korva_seams::tedsReadAiChannel(board, channel, scratch);
  std::shared_ptr<const IfKADData> adapter;
  if (korva_seams::kadAdapterData(board, channel, adapter) != ERR_NONE || !adapter) return false;
  return adapterTypeMatchesMode(mode, adapter->getType());
}

int codeGetter(const char* name, int board, int channel, uint32_t BOARD_AI_CHANNEL_PROP::*field, uint32_t kind,
               std::string& sval) {
  korva_trace::AiValueGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, board, channel, sval);
  if (const int rc = checkAiChannelAddress(board, channel); rc != ERR_NONE) return rc;
  sval = getAIPropertyCodeName(aiChannelRecord(board, channel).*field, kind);
  return ERR_NONE;
}

std::vector<std::string> keepValueList(const Prop::Property& inputType) {
  std::vector<std::string> names;
  const Prop::ValueVariant* keep = inputType.findAttribute("ReferenceNodeKeepValue");
  if (!keep) return names;
  const std::string text = keep->toString();
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find(';', start);
    std::string name = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!name.empty()) names.push_back(std::move(name));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return names;
}

}  // namespace

int GetChannelPropAiUsed_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return codeGetter("GetChannelPropAiUsed_Str", nBoardNo, nChannelNo, &BOARD_AI_CHANNEL_PROP::Used, kBooleanKind, sval);
}

int SetChannelPropAiUsed_Str(int nBoardNo, int nChannelNo, const char* value) {
  BOARD_AI_CHANNEL_PROP request;
  initAiChannelPropValues(request);
  request.Used = getAIPropertyCodeFromName(value, kBooleanKind);
  return SetChannelPropAiUsed(nBoardNo, nChannelNo, request);
}

int SetChannelPropAiUsed(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request) {
  korva_trace::AiChannelSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropAiUsed", nBoardNo,
                                          nChannelNo, request);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  BOARD_AI_CHANNEL_PROP& rec = aiChannelRecord(nBoardNo, nChannelNo);
  if (rec.Used == kMarkerParamNotUsed) return WARNING_AI_USED_NOT_USED;
  const AiChannelModel model = aiChannelModel(nBoardNo, nChannelNo);
  const Prop::Property* used =
      model.board ? model.board->findChannelProperty(nChannelNo, Prop::kChannelAI, "Used") : nullptr;
  if (!used) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode not found");
    return ERR_INTERNAL_ERROR;
  }
  if (Prop::indexOf(used->values, Prop::ValueVariant(request.Used)) < 0) return ERROR_AI_USED_NOT_VALID;
  if (request.Used == rec.Used) return ERR_NONE;
  if (g_boardProps[nBoardNo].AcqRunning) return ERR_DAQ_ALREADY_STARTED;
  aiUpdateEntry(nBoardNo, nChannelNo).UpdateNeeded = 1;
  rec.Used = request.Used;
  return ERR_NONE;
}

int GetChannelPropAiMode_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return codeGetter("GetChannelPropAiMode_Str", nBoardNo, nChannelNo, &BOARD_AI_CHANNEL_PROP::Mode, kModeCodeKind,
                    sval);
}

int SetChannelPropAiMode_Str(int nBoardNo, int nChannelNo, const char* value) {
  BOARD_AI_CHANNEL_PROP request;
  initAiChannelPropValues(request);
  request.Mode = getAIPropertyCodeFromName(value, kModeCodeKind);
  return SetChannelPropAiMode(nBoardNo, nChannelNo, request);
}

int SetChannelPropAiMode(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request) {
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  const auto object = getBoardMgr().part<BoardDocuments>(nBoardNo);
  const std::shared_ptr<Prop::Board> model = object ? object->getPropBoard() : nullptr;
  const char* name = getAIPropertyCodeName(request.Mode, kModeCodeKind);
  if (!model || !name || !*name || !model->findModePropertyMap(nChannelNo, Prop::kChannelAI, name)) {
    return ERROR_AI_MODE_NOT_VALID;
  }
  if (isSensorAdapterMode(request.Mode) && !adapterFitsMode(nBoardNo, nChannelNo, request.Mode)) {
    return ERROR_AI_MODE_NOT_VALID;
  }
  const uint32_t before = aiChannelRecord(nBoardNo, nChannelNo).Mode;
  const int result = setChannelPropAiDefault(nBoardNo, nChannelNo, request);
  if (result == ERR_NONE && before != request.Mode) aiUpdateEntry(nBoardNo, nChannelNo).UpdateNeeded = 1;
  return result;
}

int GetChannelPropAiInputType_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return codeGetter("GetChannelPropAiInputType_Str", nBoardNo, nChannelNo, &BOARD_AI_CHANNEL_PROP::InputType,
                    kInputTypeKind, sval);
}

int SetChannelPropAiInputType_Str(int nBoardNo, int nChannelNo, const char* value) {
  BOARD_AI_CHANNEL_PROP request;
  initAiChannelPropValues(request);
  request.InputType = getAIPropertyCodeFromName(value, kInputTypeKind);
  return SetChannelPropAiInputType(nBoardNo, nChannelNo, request);
}

int SetChannelPropAiInputType(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request) {
  korva_trace::AiChannelSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropAiInputType", nBoardNo,
                                          nChannelNo, request);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  BOARD_AI_CHANNEL_PROP& rec = aiChannelRecord(nBoardNo, nChannelNo);
  if (rec.InputType == kMarkerParamNotUsed) return WARNING_AI_INPUTTYPE_NOT_USED;
  const AiChannelModel model = aiChannelModel(nBoardNo, nChannelNo);
  if (!model.modeMap) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode props not found");
    return ERR_INTERNAL_ERROR;
  }
  const Prop::Property* inputType = findInputTypeProperty(*model.modeMap);
  if (!inputType) {
    KORVA_TRACE_LOG(trace, LogOnError, "InputType props not found");
    return ERR_INTERNAL_ERROR;
  }
  if (request.InputType == rec.InputType) return ERR_NONE;
  aiUpdateEntry(nBoardNo, nChannelNo).UpdateNeeded = 1;
  const int stored = setChannelPropGenericReferenceNode(
      nBoardNo, nChannelNo, "InputType", &request.InputType, &rec.InputType, -WARNING_AI_INPUTTYPE_NOT_USED,
      ERROR_AI_INPUTTYPE_NOT_VALID, keepValueList(*inputType), kInputTypeKind);
  if (stored != ERR_NONE) return korva_trace::logResult(trace, stored);
  return korva_trace::logResult(trace, updateChannelShuntResistance(nBoardNo, nChannelNo));
}

int GetChannelPropAiInputImpedance_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return codeGetter("GetChannelPropAiInputImpedance_Str", nBoardNo, nChannelNo, &BOARD_AI_CHANNEL_PROP::InputImpedance,
                    kInputImpedanceKind, sval);
}

int SetChannelPropAiInputImpedance_Str(int nBoardNo, int nChannelNo, const char* value) {
  BOARD_AI_CHANNEL_PROP request;
  initAiChannelPropValues(request);
  request.InputImpedance = getAIPropertyCodeFromName(value, kInputImpedanceKind);
  return SetChannelPropAiInputImpedance(nBoardNo, nChannelNo, request);
}

int SetChannelPropAiInputImpedance(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request) {
  korva_trace::AiChannelSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropAiInputImpedance",
                                          nBoardNo, nChannelNo, request);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  BOARD_AI_CHANNEL_PROP& rec = aiChannelRecord(nBoardNo, nChannelNo);
  if (rec.InputImpedance == kMarkerParamNotUsed) return WARNING_AI_INPUTIMPEDANCE_NOT_USED;
  const AiChannelModel model = aiChannelModel(nBoardNo, nChannelNo);
  const Prop::Property* impedance = model.modeMap ? model.modeMap->find("inputimpedance") : nullptr;
  if (!impedance) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode not found");
    return absentItemAnswer(WARNING_AI_INPUTIMPEDANCE_NOT_USED);
  }
  if (!impedance->isValueAvailable(nBoardNo, Prop::ValueVariant(request.InputImpedance))) {
    return ERROR_AI_INPUTIMPEDANCE_NOT_VALID;
  }
  if (request.InputImpedance != rec.InputImpedance) {
    aiUpdateEntry(nBoardNo, nChannelNo).UpdateNeeded = 1;
    rec.InputImpedance = request.InputImpedance;
  }
  return ERR_NONE;
}
