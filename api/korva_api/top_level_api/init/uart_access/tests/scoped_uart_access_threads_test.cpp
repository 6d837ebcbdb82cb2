// The scoped UART access and the exported DMA-UART calls on two threads,
// over a double whose state only the DMA-UART lock protects: the scope's
// open and close must not run beside an exported call.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "dma_uart_double.h"
#include "korva_core/ApiLocks.h"
#include "korva_core/Seams.h"
#include "scoped_uart_access.h"
#include "vmpxi_api.h"

namespace uart_test {
namespace {

TEST(ScopedUartAccessThreads, ScopesAndExportedUartCallsTakeTurns) {
  korva_seams::clearAllSeams();
  DmaUartDouble uart;
  uart.install();
  constexpr int kRounds = 200;
  int held = 0;
  std::thread creator([&] {
    for (int i = 0; i < kRounds; ++i) {
      // Creators run inside an export that holds the API lock.
      std::lock_guard api(korva_api::apiMutex());
      uart::ScopedUartAccess scope(0);
      held += scope.isOpen();
    }
  });
  std::thread host([] {
    for (int i = 0; i < kRounds; ++i) {
      VeMaOpenDmaUart(0);
      VeMaStartDmaUart(0, 0);
      VeMaStopDmaUart(0, 0);
      VeMaCloseDmaUart(0);
    }
  });
  creator.join();
  host.join();
  EXPECT_GT(held, 0);
  korva_seams::clearAllSeams();
}

}  // namespace
}  // namespace uart_test
