// The five process-wide locks of the exported functions and the decision
// which numeric commands run without the API lock.
//
// Lock order: apiMutex before the CAN locks (misc, read, write) and before
// dmaUartMutex; a thread that holds a CAN or DMA-UART lock never asks for
// apiMutex. None of the locks is recursive.
#pragma once
#include <cstdint>
#include <mutex>

namespace korva_api {

// Static for the life of the process, never destroyed, so exports called
// from a host's static destructors still find them.
std::mutex& apiMutex();
std::mutex& canMiscMutex();
std::mutex& canReadMutex();
std::mutex& canWriteMutex();
std::mutex& dmaUartMutex();

// True when the numeric command must hold apiMutex. Only the low 16 bits of
// the command word count. The buffer-free commands of ring 0 take it only
// while a background measurement is registered on the board; asking that
// before the driver is started throws "Singleton not instantiated"; while
// the board commands that keep background measurements are not part of the
// library, the answer is the seam's SeamNotFilled.
bool needsApiLock(int32_t boardNo, int32_t commandId);

}  // namespace korva_api
