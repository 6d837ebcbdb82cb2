// Message channels: the CAN back end of every board by its archetype, the
// simulator's view of it, the CAN channel count a board's bring-up hands to
// it, and the exported CAN calls; the DMA-UART back ends, the exported
// DMA-UART calls and the UART line reading of the GNSS receiver set-up.
#include "ApiErrorCodes.h"
#include "ApiMainCAN.h"
#include "ApiMainUart.h"
#include "CANBackendKorva.h"
#include "GPSHWAccess.h"
#include "KorvaBackends.h"
#include "PollingBackends.h"
#include "SimCanBackendAdapter.h"
#include "UartBackends.h"
#include "WiringUnits.h"
#include "korva_core/Seams.h"

namespace korva_driver::wiring {

void wireMessageChannels() {
  namespace s = korva_seams;
  // The current-value register blocks of the 43xx MULTI boards and the
  // chassis controller.
  polling::registerPollingBackends();
  backendFactories().canBackend = [](int board) {
    can::CanBackendViews made = can::createCANBackend(board);
    return CanBackendPair{std::move(made.backend), std::move(made.simulation)};
  };
  s::simCanBackend.fill([](int board, sim::IfSimCanBackend*& backend) {
    backend = can::simCanBackendOf(board);
    return backend ? 0 : ERR_INVALID_BOARD_NO;
  });
  s::setBoardCanChannelCount.fill(&can::setBoardCanChannelCount);
  // The exported CAN calls.
  s::openCAN.fill(&InternalOpenCAN);
  s::closeCAN.fill(&InternalCloseCAN);
  s::startCAN.fill(&InternalStartCAN);
  s::stopCAN.fill(&InternalStopCAN);
  s::errorCntCAN.fill(&InternalErrorCntCAN);
  s::freeFramesCAN.fill(&InternalFreeFramesCAN);
  s::readCAN.fill(&InternalReadCAN);
  s::readCANEx.fill(&InternalReadCANEx);
  s::readCANNg.fill(&InternalReadCANNg);
  s::writeCAN.fill([](int board, BOARD_CAN_FRAME* frames, int count, int32_t* written) {
    return InternalWriteCAN(board, frames, count, written);
  });
  s::writeCANEx.fill([](int board, BOARD_CAN_FD_FRAME* frames, int count, int32_t* written) {
    return InternalWriteCANEx(board, frames, count, written);
  });

  korva::registerUartBackends();
  backendFactories().gpsHWAccess = &gps::createGPSHWAccess;
  s::applyBoardUartBackend.fill(&selectBoardUartBackend);
  // The exported DMA-UART calls and the library's own use of the port.
  s::openDmaUart.fill(&InternalOpenDmaUart);
  s::closeDmaUart.fill(&InternalCloseDmaUart);
  s::startDmaUart.fill(&InternalStartDmaUart);
  s::stopDmaUart.fill(&InternalStopDmaUart);
  s::readDmaUart.fill([](int board, void* frames, int max, int32_t* count) {
    return InternalReadDmaUart(board, static_cast<BOARD_UART_FRAME*>(frames), max, count);
  });
  s::readDmaUartRawFrame.fill(&InternalReadDmaUartRawFrame);
  s::freeDmaUartRawFrame.fill(&InternalFreeDmaUartRawFrame);
  s::writeDmaUart.fill(&InternalWriteDmaUart);
  s::isDmaUartOpen.fill(&InternalIsDmaUartOpen);
  s::isDmaUartStarted.fill(&InternalIsDmaUartStarted);
  s::readUARTLine.fill(&readUARTLine);
  s::swFlushUART.fill(&swFlushUART);
}

}  // namespace korva_driver::wiring
