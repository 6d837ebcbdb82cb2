// The numeric command tables. Each row says what serves a code: a handler
// of another part of the library (a seam of the core's list, reached with
// the arguments written here), a body of the dispatch itself (raw
// registers, ring errors, the analog-reference words, CAN and DMA-UART), or
// a fixed answer (deprecated, not implemented, 64-bit only). A handler seam
// nobody filled answers ERR_FUNCTION_NOT_IMPLEMENTED.
#include "NumericTables.h"

#include <algorithm>
#include <functional>
#include <span>

#include "ApiErrorCodes.h"
#include "BoardAccess.h"
#include "BoardRebuild.h"
#include "CommandCodes.h"
#include "ErrorMerge.h"
#include "NumericDispatch.h"
#include "korva_core/Seams.h"

namespace korva_dispatch {
namespace {

// ---- set rows ----------------------------------------------------------

template <auto& M>
int codeValue(const SetCall& a) {
  return M(a.board, a.code, a.value);
}
template <auto& M>
int codeValueLocked(const SetCall& a) {
  return M(a.board, a.code, a.value, a.locked);
}
template <auto& M>
int codeValueExtraZero(const SetCall& a) {
  return M(a.board, a.code, a.value, 0);
}
template <auto& M>
int value(const SetCall& a) {
  return M(a.board, a.value);
}
template <auto& M>
int boardOnly(const SetCall& a) {
  return M(a.board);
}
template <auto& M, int Ring>
int ringValue(const SetCall& a) {
  return M(a.board, Ring, a.value);
}
template <auto& M, int Ring>
int ringValueLocked(const SetCall& a) {
  return M(a.board, Ring, a.value, a.locked);
}
template <int Result>
int fixed(const SetCall&) {
  return Result;
}

template <int Ring>
int clearBufferError(const SetCall& a) {
  return korva_seams::boardAccess()->clearBufferError(a.board, Ring) == kDriverSuccess ? ERR_NONE : ERR_SET_VALUE;
}

// A 32-bit register lies wholly inside the region, or it is not touched.
bool registerInside(IfBoardAccess& access, int board, uint32_t bar, uint32_t offset) {
  return uint64_t{offset} + sizeof(uint32_t) <= access.barSize(board, bar);
}

template <uint32_t Bar>
int rawWrite(const SetCall& a) {
  auto access = korva_seams::boardAccess();
  if (!registerInside(*access, a.board, Bar, a.offset)) return ERR_PARAM_INVALID;
  return access->writeRegister(a.board, Bar, a.offset, static_cast<uint32_t>(a.value)) == kDriverSuccess
             ? ERR_NONE
             : ERR_SET_VALUE;
}

// The older analog-reference commands keep both words in the record and
// apply both, then report that the command is deprecated.
// The commands are deprecated and answer so, unless a helper failed: its
// error (the value's over the mode's) reaches the host.
int applyReference(int board, int32_t mode, int32_t value) {
  if (!korva_seams::SetARef0Mode.filled() || !korva_seams::SetARef0Val.filled()) return ERR_FUNCTION_NOT_IMPLEMENTED;
  const int modeResult = korva_seams::SetARef0Mode(board, mode);
  const int valueResult = korva_seams::SetARef0Val(board, value);
  const int result = mergeErrorCode(modeResult, valueResult);
  return result > 0 ? result : WARNING_FUNCTION_DEPRECATED;
}
int setReferenceValue(const SetCall& a) {
  if (!korva_seams::SetARef0Mode.filled() || !korva_seams::SetARef0Val.filled()) return ERR_FUNCTION_NOT_IMPLEMENTED;
  auto access = korva_seams::boardAccess();
  access->setReferenceValue(a.board, a.value);
  return applyReference(a.board, access->referenceMode(a.board), a.value);
}
int setReferenceMode(const SetCall& a) {
  if (!korva_seams::SetARef0Mode.filled() || !korva_seams::SetARef0Val.filled()) return ERR_FUNCTION_NOT_IMPLEMENTED;
  auto access = korva_seams::boardAccess();
  access->setReferenceMode(a.board, a.value);
  return applyReference(a.board, a.value, access->referenceValue(a.board));
}

int updateIntCal(const SetCall& a) {
  const int result = korva_seams::ParamUpdateIntCal(a.board);
  return result == ERR_FUNCTION_NOT_IMPLEMENTED ? result : WARNING_FUNCTION_DEPRECATED;
}

// Resets the self calibration, then writes the self-calibration part of
// the EEPROM.
int resetSelfCal(const SetCall& a) {
  const int result = korva_seams::ResetSelfCal(a.board);
  if (result > 0) return result;
  if (InternalSetParam_i32(a.board, 0x0403, 0, true) != ERR_NONE) return ERROR_BASEEEPROM_WRITE_ERROR;
  return ERR_NONE;
}

int conEEPromWrite(const SetCall& a) { return korva_seams::ConEEProm2EEProm(a.board, true); }

int setCalPwm(const SetCall& a) {
  const auto& handler = korva_seams::ARefSetCalPwm;
  if (!handler.filled()) return ERR_FUNCTION_NOT_IMPLEMENTED;
  return handler(a.board, a.value).value_or(ERR_INTERNAL_ERROR);
}

int rescanChannelModules(const SetCall& a) {
  const auto& handler = korva_seams::rescanChannelModules;
  if (!handler.filled()) return ERR_FUNCTION_NOT_IMPLEMENTED;
  handler(a.board);
  return ERR_NONE;
}

int reloadConForModel(const SetCall& a) { return reloadDefaultConE2PromXMLForConModel(a.board, a.value); }
int reloadCon(const SetCall& a) { return reloadDefaultConE2PromXML(a.board); }
int reloadBase(const SetCall& a) { return reloadDefaultBaseE2PromXML(a.board, a.value); }
int reloadBaseForModel(const SetCall& a) { return reloadDefaultBaseE2PromXMLForConModel(a.board, a.value); }

// CAN and DMA-UART run through their exports, which take their own locks.
int canOpen(const SetCall& a) { return korva_seams::exportOpenCAN(a.board); }
int canClose(const SetCall& a) { return korva_seams::exportCloseCAN(a.board); }
int canStart(const SetCall& a) { return korva_seams::exportStartCAN(a.board, a.value); }
int canStop(const SetCall& a) { return korva_seams::exportStopCAN(a.board, a.value); }
int uartOpen(const SetCall& a) { return korva_seams::exportOpenDmaUart(a.board); }
int uartClose(const SetCall& a) { return korva_seams::exportCloseDmaUart(a.board); }
int uartStart(const SetCall& a) { return korva_seams::exportStartDmaUart(a.board, a.value); }
int uartStop(const SetCall& a) { return korva_seams::exportStopDmaUart(a.board, a.value); }

// Open, close and the all-boards commands run before the table (their
// results are final by then); the table only lets them through.
constexpr SetRow kSetTable[] = {
    {0x0001, &fixed<ERR_NONE>, kPlain},
    {0x0002, &fixed<ERR_NONE>, kPlain},
    {0x0003, &codeValue<korva_seams::CmdResetBoard>, kPlain},
    {0x0004, &codeValue<korva_seams::CmdStartAcq>, kPlain},
    {0x0005, &codeValue<korva_seams::CmdStopAcq>, kPlain},
    {0x0010, &codeValueLocked<korva_seams::CmdUpdateParamAll>, kPlain},
    {0x0011, &codeValueLocked<korva_seams::CmdUpdateParamAcqAll>, kPlain},
    {0x0012, &codeValueLocked<korva_seams::CmdUpdateParamChnAll>, kPlain},
    {0x0013, &codeValueLocked<korva_seams::CmdUpdateParamAcq>, kPlain},
    {0x0014, &codeValue<korva_seams::CmdUpdateParamMux>, kPlain},
    {0x0015, &codeValue<korva_seams::CmdUpdateParamIntsig>, kPlain},
    {0x0016, &codeValue<korva_seams::CmdUpdateParamIntsig>, kPlain},
    {0x0017, &value<korva_seams::ParamUpdateChannelAI>, kPlain},
    {0x0018, &value<korva_seams::ParamUpdateChannelCNT>, kPlain},
    {0x0019, &value<korva_seams::paramUpdateChannelDI>, kPlain},
    {0x001A, &value<korva_seams::ParamUpdateChannelBdCNT>, kPlain},
    {0x001B, &codeValue<korva_seams::CmdUpdateParamCAN>, kLogsText},
    {0x001C, &value<korva_seams::CmdSetAsyncPollingTime>, kReturnedAsIs},
    {0x001D, &fixed<WARNING_CAN_FRAMESIZE_NOT_USED>, kReturnedAsIs},
    {0x001E, &codeValue<korva_seams::CmdUpdateParamTiming>, kPlain},
    {0x001F, &codeValue<korva_seams::CmdSetTimingState>, kPlain},
    {0x0022, &clearBufferError<0>, kLogsText},
    {0x0023, &codeValue<korva_seams::CmdUpdateParamCANFD>, kLogsText},
    {0x0027, &ringValueLocked<korva_seams::CmdSetFreeSamples, 0>, kPlain},
    {0x0033, &value<korva_seams::ParamUpdateChannelARef>, kPlain},
    {0x0035, &codeValue<korva_seams::CmdSetResetGPS>, kPlain},
    {0x0036, &codeValue<korva_seams::CmdUpdateParamFreqOutExtTrig>, kPlain},
    {0x0037, &codeValue<korva_seams::CmdUpdateParamFreqOutExtTrig>, kPlain},
    {0x0041, &codeValueLocked<korva_seams::CmdUpdateParamAcqSampleRate>, kPlain},
    {0x0042, &codeValueLocked<korva_seams::CmdUpdateParamAcqBuffer>, kPlain},
    {0x0050, &codeValue<korva_seams::CmdDiscretStateSet>, kPlain},
    {0x0051, &codeValueExtraZero<korva_seams::CmdDiscretStateClear>, kPlain},
    {0x0052, &value<korva_seams::ParamUpdateChannelUART>, kPlain},
    {0x0053, &value<korva_seams::ParamUpdateAOPattern>, kPlain},
    {0x0054, &boardOnly<korva_seams::ParamUpdateAOConstValue>, kPlain},
    {0x0060, &codeValue<korva_seams::CmdDiscretGroup32Set>, kPlain},
    {0x0061, &codeValue<korva_seams::CmdDiscretGroup32Set>, kPlain},
    {0x0070, &codeValue<korva_seams::CmdIDLEDBoard_On>, kPlain},
    {0x0071, &codeValue<korva_seams::CmdIDLEDBoard_Off>, kPlain},
    {0x0072, &fixed<ERR_FUNCTION_NOT_IMPLEMENTED>, kPlain},
    {0x0073, &fixed<ERR_FUNCTION_NOT_IMPLEMENTED>, kPlain},
    {0x0102, &ringValue<korva_seams::CmdSetBufferBlockSize, 0>, kPlain},
    {0x0103, &codeValue<korva_seams::CmdUpdateParamAcqSigRoute>, kPlain},
    {0x0107, &ringValue<korva_seams::CmdSetBufferBlockCount, 0>, kPlain},
    {0x0201, &setReferenceValue, kPlain},
    {0x0202, &setReferenceMode, kPlain},
    {0x0205, &updateIntCal, kPlain},
    {0x0305, &resetSelfCal, kReturnedAsIs},
    {0x0350, &codeValue<korva_seams::CmdWritePeripheralEEPROM>, kPlain},
    {0x0401, &boardOnly<korva_seams::BaseEEProm2EEProm>, kPlain},
    {0x0402, &conEEPromWrite, kPlain},
    {0x0403, &boardOnly<korva_seams::BaseEEProm2SelfCalEEProm>, kPlain},
    {0x0404, &boardOnly<korva_seams::loadEEPromDocumentFromFile>, kReturnedAsIs},
    {0x0405, &fixed<ERR_NONE>, kPlain},  // the connector EEPROM backup is not restored here
    {0x0406, &value<korva_seams::CmdBoardAiTEDSExRead>, kPlain},
    {0x0407, &value<korva_seams::CmdBoardAiTEDSExWrite>, kPlain},
    {0x0408, &value<korva_seams::CmdBoardAiTEDSExSynchronize>, kPlain},
    {0x0409, &value<korva_seams::CmdSetFwWriteProtect>, kPlain},
    {0x040A, &value<korva_seams::CmdBoardAiTEDSExReadChain>, kPlain},
    {0x0410, &reloadConForModel, kPlain},
    {0x0411, &reloadCon, kPlain},
    {0x0412, &reloadBase, kPlain},
    {0x0413, &reloadBaseForModel, kPlain},
    {0x0414, &boardOnly<korva_seams::BaseEEPromErase>, kPlain},
    {0x0415, &boardOnly<korva_seams::ConEEPromErase>, kPlain},
    {0x0420, &codeValue<korva_seams::CmdReinitBoard>, kPlain},
    {0x0430, &codeValue<korva_seams::CmdUpdateResCMR>, kLogsText},
    {0x0431, &codeValue<korva_seams::CmdUpdateCTRIMM>, kLogsText},
    {0x0432, &value<korva_seams::SetCalData>, kLogsText},
    {0x0433, &setCalPwm, kPlain},
    {0x0450, &fixed<ERR_NONE>, kPlain},
    {0x0451, &fixed<ERR_NONE>, kPlain},
    {0x0452, &fixed<ERR_NONE>, kPlain},
    {0x0460, &canOpen, kPlain},
    {0x0461, &canClose, kPlain},
    {0x0462, &canStart, kPlain},
    {0x0463, &canStop, kPlain},
    {0x0470, &uartOpen, kPlain},
    {0x0471, &uartClose, kPlain},
    {0x0472, &uartStart, kPlain},
    {0x0473, &uartStop, kPlain},
    {0x0483, &rescanChannelModules, kReturnedAsIs},
    {0x0499, &boardOnly<korva_seams::DestroyBaseEEProm>, kPlain},
    {0x0501, &rawWrite<0>, kLogsText},
    {0x0502, &rawWrite<1>, kLogsText},
    {0x0503, &rawWrite<2>, kLogsText},
    {0x0600, &ringValue<korva_seams::CmdSetBufferBlockSize, 0>, kPlain},
    {0x0601, &ringValue<korva_seams::CmdSetBufferBlockCount, 0>, kPlain},
    {0x0605, &clearBufferError<0>, kLogsText},
    {0x0608, &ringValueLocked<korva_seams::CmdSetFreeSamples, 0>, kPlain},
    {0x060D, &ringValue<korva_seams::CmdSetBufferCommitSamples, 0>, kPlain},
    {0x0620, &ringValue<korva_seams::CmdSetBufferBlockSize, 1>, kPlain},
    {0x0621, &ringValue<korva_seams::CmdSetBufferBlockCount, 1>, kPlain},
    {0x0625, &clearBufferError<1>, kLogsText},
    {0x0628, &ringValueLocked<korva_seams::CmdSetFreeSamples, 1>, kPlain},
    {0x062D, &ringValue<korva_seams::CmdSetBufferCommitSamples, 1>, kPlain},
    {0x0A01, &fixed<WARNING_PARAM_GETDATA_TIMEOUT_DEPRECATED>, kPlain},
};

// ---- 32-bit get rows ---------------------------------------------------

template <auto& M>
int getCode(const GetCall& a) {
  return M(a.board, a.code, a.value);
}
template <auto& M>
int getBoard(const GetCall& a) {
  return M(a.board, a.value);
}
template <auto& M, int Ring>
int getRing(const GetCall& a) {
  return M(a.board, Ring, a.value);
}
template <int Result>
int getFixed(const GetCall&) {
  return Result;
}
template <int Result>
int getZeroAnd(const GetCall& a) {
  *a.value = 0;
  return Result;
}

int pxiLineState(const GetCall& a) {
  uint32_t value = 0;
  if (korva_seams::boardAccess()->readRegister(a.board, 1, 0x1C, &value) != kDriverSuccess) value = 0;
  *a.value = static_cast<int32_t>(value);
  return ERR_NONE;
}

template <uint32_t Bar>
int rawRead(const GetCall& a) {
  auto access = korva_seams::boardAccess();
  if (!registerInside(*access, a.board, Bar, a.offset)) return ERR_PARAM_INVALID;
  uint32_t value = 0;
  if (access->readRegister(a.board, Bar, a.offset, &value) != kDriverSuccess) return ERROR_REGISTER_READ_FAILED;
  *a.value = static_cast<int32_t>(value);
  return ERR_NONE;
}

int getReferenceValue(const GetCall& a) {
  *a.value = korva_seams::boardAccess()->referenceValue(a.board);
  return ERR_NONE;
}
int getReferenceMode(const GetCall& a) {
  *a.value = korva_seams::boardAccess()->referenceMode(a.board);
  return ERR_NONE;
}

template <uint32_t AddressBits>
int mcuByte(const GetCall& a) {
  const auto& handler = korva_seams::readMcuByte;
  if (!handler.filled()) return ERR_FUNCTION_NOT_IMPLEMENTED;
  uint8_t byte = 0;
  std::optional<int> result = handler(a.board, a.offset | AddressBits, &byte);
  if (!result) return ERR_NONE;  // no timing updater: nothing to read
  // A failed or refused read leaves the host's value as it was.
  if (*result == ERR_NONE) *a.value = byte;
  return *result;
}

constexpr GetRow kGetTable[] = {
    {0x0001, &getCode<korva_seams::CmdGetOpenBoardState>, false},
    {0x000A, &getRing<korva_seams::CmdGetBufferCurSampleCount, 0>, false},
    {0x001C, &getZeroAnd<WARNING_ASYNC_POLLING_TIME_DEPRECATED>, false},
    {0x001F, &getCode<korva_seams::CmdGetTimingState>, false},
    {0x0020, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x0021, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x0025, &getRing<korva_seams::CmdGetNumAvailableSamples, 0>, true},
    {0x0026, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x0028, &getRing<korva_seams::CmdGetBufferTotalMemSize, 0>, false},
    {0x0029, &getCode<korva_seams::CmdGetBufferOneBlockSize>, false},
    {0x002A, &getRing<korva_seams::CmdGetBufferOneScanSize, 0>, false},
    {0x0030, &getBoard<korva_seams::RtGetUartStatus>, false},
    {0x0031, &getRing<korva_seams::CmdWaitNumAvailableSamples, 0>, true},
    {0x0032, &getCode<korva_seams::CmdGetAcqState>, false},
    {0x0034, &getCode<korva_seams::CmdGetTimingTime>, false},
    {0x0038, &getBoard<korva_seams::CmdGetBusFaultAll>, false},
    {0x0040, &pxiLineState, false},
    {0x0102, &getRing<korva_seams::CmdGetBufferBlockSize, 0>, false},
    {0x0107, &getRing<korva_seams::CmdGetBufferBlockCount, 0>, false},
    {0x0201, &getReferenceValue, false},
    {0x0202, &getReferenceMode, false},
    {0x0301, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x0302, &getBoard<korva_seams::GetADCDelay>, false},
    {0x0303, &getFixed<ERR_FUNCTION_NOT_IMPLEMENTED>, false},
    {0x0360, &getBoard<korva_seams::CmdGetActSampleValueCount>, false},
    {0x0409, &getBoard<korva_seams::CmdGetFwWriteProtect>, false},
    {0x0501, &rawRead<0>, false},
    {0x0502, &rawRead<1>, false},
    {0x0503, &rawRead<2>, false},
    {0x0510, &mcuByte<0>, false},
    {0x0511, &mcuByte<0x00FF0000u>, false},
    {0x0600, &getRing<korva_seams::CmdGetBufferBlockSize, 0>, false},
    {0x0601, &getRing<korva_seams::CmdGetBufferBlockCount, 0>, false},
    {0x0602, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x0603, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x0604, &getRing<korva_seams::CmdGetBufferTotalMemSize, 0>, false},
    {0x0606, &getRing<korva_seams::CmdGetNumAvailableSamples, 0>, true},
    {0x0607, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x0609, &getRing<korva_seams::CmdGetBufferOneScanSize, 0>, false},
    {0x060A, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x060B, &getRing<korva_seams::CmdGetBufferAvailFreeMem, 0>, true},
    {0x060C, &getRing<korva_seams::CmdGetBufferWaitAvailFreeMem, 0>, true},
    {0x060E, &getRing<korva_seams::CmdGetBufferCurSampleCount, 0>, true},
    {0x060F, &getRing<korva_seams::CmdWaitNumAvailableSamples, 0>, true},
    {0x0610, &getRing<korva_seams::CmdGetBufferBoardMemSize, 0>, true},
    {0x0611, &getRing<korva_seams::CmdGetBufferFreeBoardMemSize, 0>, true},
    {0x0612, &getRing<korva_seams::CmdGetBufferNumSamplesInBoardMem, 0>, true},
    {0x0620, &getRing<korva_seams::CmdGetBufferBlockSize, 1>, false},
    {0x0621, &getRing<korva_seams::CmdGetBufferBlockCount, 1>, false},
    {0x0622, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x0623, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x0624, &getRing<korva_seams::CmdGetBufferTotalMemSize, 1>, false},
    {0x0626, &getRing<korva_seams::CmdGetNumAvailableSamples, 1>, true},
    {0x0627, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x0629, &getRing<korva_seams::CmdGetBufferOneScanSize, 1>, false},
    {0x062A, &getFixed<ERROR_I32_CALLED_INSTEAD_I64>, false},
    {0x062B, &getRing<korva_seams::CmdGetBufferAvailFreeMem, 1>, true},
    {0x062C, &getRing<korva_seams::CmdGetBufferWaitAvailFreeMem, 1>, true},
    {0x062E, &getRing<korva_seams::CmdGetBufferCurSampleCount, 1>, true},
    {0x062F, &getRing<korva_seams::CmdWaitNumAvailableSamples, 1>, true},
    {0x0630, &getRing<korva_seams::CmdGetBufferBoardMemSize, 1>, true},
    {0x0631, &getRing<korva_seams::CmdGetBufferFreeBoardMemSize, 1>, true},
    {0x0632, &getRing<korva_seams::CmdGetBufferNumSamplesInBoardMem, 1>, true},
    {0x0A01, &getZeroAnd<WARNING_PARAM_GETDATA_TIMEOUT_DEPRECATED>, false},
};

// ---- 64-bit rows -------------------------------------------------------

template <auto& M, int Ring>
int ring64(int board, int64_t* value) {
  return M(board, Ring, value);
}
template <auto& M>
int board64(int board, int64_t* value) {
  return M(board, value);
}

// Every other code goes through the 32-bit get.
constexpr Get64Row kGet64Table[] = {
    {0x000A, &ring64<korva_seams::CmdGetBufferCurSampleCount64, 0>, Out64::Direct},
    {0x0020, &ring64<korva_seams::CmdGetBufferStartPointer, 0>, Out64::Temporary},
    {0x0021, &ring64<korva_seams::CmdGetBufferEndPointer, 0>, Out64::Temporary},
    {0x0026, &ring64<korva_seams::CmdGetBufferActSamplePos, 0>, Out64::Temporary},
    {0x0301, &ring64<korva_seams::CmdGetBufferCurSampleCount64, 0>, Out64::Direct},
    {0x0361, &board64<korva_seams::CmdGetActSampleValuePointer>, Out64::Temporary},
    {0x0362, &board64<korva_seams::CmdGetNewSampleCallbackPointer>, Out64::Temporary},
    {0x0363, &board64<korva_seams::CmdGetNewSampleCallbackContext>, Out64::Temporary},
    {0x0602, &ring64<korva_seams::CmdGetBufferStartPointer, 0>, Out64::Temporary},
    {0x0603, &ring64<korva_seams::CmdGetBufferEndPointer, 0>, Out64::Temporary},
    {0x0607, &ring64<korva_seams::CmdGetBufferActSamplePos, 0>, Out64::Temporary},
    // The write position is answered by the read position's handler.
    {0x060A, &ring64<korva_seams::CmdGetBufferActSamplePos, 0>, Out64::Temporary},
    {0x060E, &ring64<korva_seams::CmdGetBufferCurSampleCount64, 0>, Out64::ZeroFirst},
    {0x0622, &ring64<korva_seams::CmdGetBufferStartPointer, 1>, Out64::Temporary},
    {0x0623, &ring64<korva_seams::CmdGetBufferEndPointer, 1>, Out64::Temporary},
    {0x0627, &ring64<korva_seams::CmdGetBufferActSamplePos, 1>, Out64::Temporary},
    {0x062A, &ring64<korva_seams::CmdGetBufferActSamplePos, 1>, Out64::Temporary},
    {0x062E, &ring64<korva_seams::CmdGetBufferCurSampleCount64, 1>, Out64::ZeroFirst},
};

template <auto& M>
int set64(int board, int64_t value) {
  return M(board, value);
}

// Every other code goes to the 32-bit set with the low 32 bits.
constexpr Set64Row kSet64Table[] = {
    {0x0362, &set64<korva_seams::CmdSetNewSampleCallbackPointer>},
    {0x0363, &set64<korva_seams::CmdSetNewSampleCallbackContext>},
};

template <class Row>
constexpr bool sortedByCode(std::span<const Row> rows) {
  return std::is_sorted(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.code < b.code; }) &&
         std::adjacent_find(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.code == b.code; }) ==
             rows.end();
}
static_assert(sortedByCode<SetRow>(kSetTable));
static_assert(sortedByCode<GetRow>(kGetTable));
static_assert(sortedByCode<Get64Row>(kGet64Table));
static_assert(sortedByCode<Set64Row>(kSet64Table));

template <class Row>
const Row* find(std::span<const Row> rows, uint32_t code) {
  auto it = std::lower_bound(rows.begin(), rows.end(), code, [](const Row& row, uint32_t c) { return row.code < c; });
  return it != rows.end() && it->code == code ? &*it : nullptr;
}

}  // namespace

const SetRow* findSetRow(uint32_t code) { return find<SetRow>(kSetTable, code); }
const GetRow* findGetRow(uint32_t code) { return find<GetRow>(kGetTable, code); }
const Get64Row* findGet64Row(uint32_t code) { return find<Get64Row>(kGet64Table, code); }
const Set64Row* findSet64Row(uint32_t code) { return find<Set64Row>(kSet64Table, code); }

}  // namespace korva_dispatch
