#include "DmaConfig.h"

#include "AcqBuffer.h"
#include "ApiErrorCodes.h"
#include "ApiReturnCode.h"
#include "BreskAccess.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"

namespace dma {

int KorvaDmaConfig::devInitDma() { return korva_dma::devInitDma(board_); }
void KorvaDmaConfig::devCloseDma() { korva_dma::devCloseDma(board_); }
int BreskDmaConfig::devInitDma() { return bresk_dma::devInitDma(board_); }
void BreskDmaConfig::devCloseDma() { korva_dma::devCloseDma(board_); }

}  // namespace dma

std::shared_ptr<dma::IfDmaConfig> createDmaConfig(int boardIndex) {
  if (boardIndex < 0 || boardIndex > kVirtualBoardIndex) return nullptr;
  KorvaBoardMgr& manager = getBoardMgr();
  if (manager.boardAt(boardIndex)->getBaseModel() == kBreskBaseModel && !g_simulatedMode.load())
    return std::make_shared<dma::BreskDmaConfig>(boardIndex);
  return std::make_shared<dma::KorvaDmaConfig>(boardIndex);
}

namespace {

// Checks 1 to 5 of the UART calls; 0 with the started back end.
int startedUart(int board, std::shared_ptr<korva::IfUartBackend>& uart) {
  if (g_boardCount <= 0) return ERR_BOARD_NOT_FOUND;
  if (board < 0 || board >= g_boardCount || board >= kBoardPropCount) return ERR_INVALID_BOARD_NO;
  if (!g_boardProps[board].Opened) return ERR_BOARD_NOT_OPEN;
  uart = getBoardMgr().getBoard(board)->getUartBackend();
  // A board without a UART back end has no UART to be started.
  if (!uart || !uart->isStarted()) return ERR_UART_NOT_STARTED;
  return 0;
}

}  // namespace

namespace internal {

int veMaWriteUart(int nBoardNo, int nChannelNo, std::string_view bytes) {
  std::shared_ptr<korva::IfUartBackend> uart;
  if (int rc = startedUart(nBoardNo, uart); rc != 0) return rc;
  if (nChannelNo < 0 || nChannelNo >= uart->getNumberOfChannels()) return ERR_INVALID_CHANNEL_NO;
  std::int32_t answer = uart->writeBytes(nChannelNo, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return answer == ApiSuccess ? 0 : ERROR_REGISTER_WRITE_FAILED;
}

}  // namespace internal

int getUartStatus(int nBoardNo, int* value) {
  std::shared_ptr<korva::IfUartBackend> uart;
  if (int rc = startedUart(nBoardNo, uart); rc != 0) return rc;
  if (value) *value = 0;
  return WARNING_FUNCTION_DEPRECATED;
}
