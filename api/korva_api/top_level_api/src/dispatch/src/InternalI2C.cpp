#include "InternalI2C.h"

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardAccess.h"
#include "korva_core/Seams.h"
#include "signatures/ApiEntrySignatures.h"

using namespace korva_dispatch;

namespace {

int readByte(const char* name, int board, int* data, bool stop) {
  korva_trace::I2CReadByteTrace trace(getDevLogger(), LogFuncCalls, __FILE__, __LINE__, name, board, data);
  if (int result = checkBoardOpen(board)) return result;
  if (data == nullptr) return ERR_PARAM_INVALID;
  uint8_t byte = 0;
  if (korva_seams::boardAccess().readByteI2C(board, &byte, false, stop) != kDriverSuccess) {
    KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(ERR_SET_VALUE));
    return ERR_SET_VALUE;
  }
  *data = byte;
  return ERR_NONE;
}

// `dataRecord`: a failure also shows the data word at developer-debug level.
int writeByte(const char* name, int board, uint32_t data, bool start, bool stop, bool dataRecord) {
  korva_trace::I2CWriteByteTrace trace(getDevLogger(), LogFuncCalls, __FILE__, __LINE__, name, board, data);
  if (int result = checkBoardOpen(board)) return result;
  if (korva_seams::boardAccess().writeByteI2C(board, static_cast<uint8_t>(data & 0xFFu), start, stop) !=
      kDriverSuccess) {
    KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(ERR_SET_VALUE));
    if (dataRecord) KORVA_TRACE_LOG(trace, LogDeveloperDebug, " uint32 nData = 0x{:08X},", data);
    return ERR_SET_VALUE;
  }
  return ERR_NONE;
}

}  // namespace

int VemaI2C_ReadNoStartNoStop(int nBoardNo, int* pData) {
  return readByte("VemaI2C_ReadNoStartNoStop", nBoardNo, pData, false);
}

int VemaI2C_ReadNoStartStop(int nBoardNo, int* pData) {
  return readByte("VemaI2C_ReadNoStartStop", nBoardNo, pData, true);
}

int VemaI2C_WriteNoStartNoStop(int nBoardNo, uint32_t nData) {
  return writeByte("VemaI2C_WriteNoStartNoStop", nBoardNo, nData, false, false, false);
}

int VemaI2C_WriteNoStartStop(int nBoardNo, uint32_t nData) {
  return writeByte("VemaI2C_WriteNoStartStop", nBoardNo, nData, false, true, true);
}

int VemaI2C_WriteStartNoStop(int nBoardNo, uint32_t nData) {
  return writeByte("VemaI2C_WriteStartNoStop", nBoardNo, nData, true, false, true);
}
