// The init functions that belong to no board family folder: the HV boards'
// shift-register set-up, the Avalon development board and the boards that
// need nothing.
#include <cstdint>

#include "ApiLog.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "BringUpCommon.h"
#include "BringUpSteps.h"
#include "FamilyInitSteps.h"
#include "InitFunctionTable.h"
#include "LowVoltageTrims.h"
#include "SerialMasters.h"
#include "WaitClock.h"
#include "signatures/UpdaterSignatures.h"

namespace {

constexpr std::uint32_t kHvControlBar = 1;
constexpr std::uint32_t kHvControlRegister = 0x7C;
constexpr std::uint32_t kHvControlBit = 0x20;  // bit 5
constexpr int kHvShiftRegisterBits = 8;
constexpr std::uint32_t kHvChannelControlWord = 0x14;
constexpr int kHvLatchBit = 0x20;  // bit 5 of the second word
constexpr std::uint32_t kHvWordGapMs = 2;
// The AI channels that have an update record.
constexpr std::uint32_t kHvChannelRecords = 32;

}  // namespace

int initKorva_HV(int nBoardNo) {
  if (nBoardNo < 0 || nBoardNo >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "initKorva_HV", nBoardNo);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  int result = board_init::logStep(trace, bic::initDisableLM73AlertPin(nBoardNo));
  board_init::takeStep(trace, result,
                       setRegisterBits(nBoardNo, kHvControlBar, kHvControlRegister, kHvControlBit, "1", 0));
  board_init::takeStep(trace, result, ShiftReg_Init(nBoardNo, 0, kHvShiftRegisterBits));
  BOARD_PROP& record = g_boardProps[nBoardNo];
  const std::uint32_t channels = record.FeatureInfo.Board.MaxChannelCountAI;
  for (std::uint32_t ch = 0; ch < channels && ch < kHvChannelRecords; ++ch)
    channelExpanderWord(nBoardNo, static_cast<int>(ch)) = kHvChannelControlWord;
  // Without AI channels no control word was set: there is nothing to send.
  if (channels > 0) {
    const int word = static_cast<int>(channelExpanderWord(nBoardNo, 0));
    board_init::takeStep(trace, result, ShiftReg_Write(nBoardNo, kShiftRegAllChannels, word, false));
    korva::waitClock().sleepMs(kHvWordGapMs);
    board_init::takeStep(trace, result, ShiftReg_Write(nBoardNo, kShiftRegAllChannels, word | kHvLatchBit, false));
  }
  board_init::takeStep(trace, result,
                       setRegisterBits(nBoardNo, kHvControlBar, kHvControlRegister, kHvControlBit, "0", 0));
  return result;
}

int initKorva_Avalon_Dev(int boardno) {
  korva_trace::BoardnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "initKorva_Avalon_Dev", boardno);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  // The 43xx POWER family registers its function in the table.
  return board_init::getInitFunc("initKorva_43xx_Power")(boardno);
}

int initKorva_Minimal(int boardno) {
  korva_trace::BoardnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "initKorva_Minimal", boardno);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  return 0;
}

namespace family_init {

void registerFamilyInitFunctions(const char* family,
                                 std::initializer_list<std::pair<const char*, board_init::InitFunc>> functions) {
  for (const auto& [name, function] : functions)
    if (!board_init::registerInitFunction(name, function))
      KORVA_LOG(LogOnError, "init function {} of {} is missing from the init-function table", name, family);
}

void registerGenericInitFunctions() {
  registerFamilyInitFunctions("the boards without a family", {{"initKorva_HV", &initKorva_HV},
                                                              {"initKorva_Avalon_Dev", &initKorva_Avalon_Dev},
                                                              {"initKorva_Minimal", &initKorva_Minimal}});
}

}  // namespace family_init
