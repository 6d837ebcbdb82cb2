// The machine's clock on the device host's thread while a driver thread
// runs the Avalon function's registers: the acquisition fills sync#0 by the
// clock while the driver reads the FPGA pointer, moves the driver pointer
// and walks descriptor chains through the IOMMU; whole packets only, and
// every byte the driver took equals what the board wrote.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "avalon_fixture.h"

namespace pcisim::testing {
namespace {

using F = AvalonFifos;
using M = AvalonMsgdma;

class PciAvalonThreads : public AvalonFixture {};

TEST_F(PciAvalonThreads, TheClockRunsWhileADriverThreadMovesPackets) {
  ASSERT_TRUE(loadAvalon(kAcc43xx));
  setBar1(AcqSource::kAdcEnable, 0x5);     // AI0 and AI1 at 24 bits: 8 bytes a scan
  setBar1(AcqSource::kDivider, 2000 - 1);  // 100000 scans/s
  // A ring of 4096 scans; descriptors in host page 0, the bytes into page 1.
  const std::uint32_t ringBytes = 4096 * 8;
  startFifo(F::kSync0, 0, ringBytes - 1, 8);
  MappedHost host(machine.iommu(), 2);
  setEngine(0, M::kPrefetcherControl, M::kGlobalInterrupt);
  setBar1(AcqSource::kAdcControl, AcqSource::kAcqEnable);
  std::atomic<bool> done{false};
  std::thread clock([&] {
    while (!done.load()) machine.advance(20000);
  });
  std::uint32_t driver = 0;
  std::uint64_t taken = 0;
  // Until 64 KiB went through (the ring twice), or 10 s passed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (taken < 2 * ringBytes && std::chrono::steady_clock::now() < deadline) {
    const std::uint32_t fpga = fifoReg(F::kSync0, F::kFpgaPointer);
    ASSERT_EQ(fpga % 8, 0u);
    std::uint32_t waiting = fpga >= driver ? fpga - driver : ringBytes - driver + fpga;
    // At most one page, not across the ring's end.
    waiting = std::min<std::uint32_t>({waiting, 4096, ringBytes - driver});
    if (waiting == 0) continue;
    putMsgdmaDescriptor(host, 0, driver, host.bus[1], waiting, host.bus[0] + 32 * 100,
                        M::kGo | M::kOwnedByHardware | M::kCompletionInterrupt);
    setEngine(0, M::kNextDescriptor, host.bus[0]);
    setEngine(0, M::kPrefetcherControl, M::kGlobalInterrupt | M::kRun);
    ASSERT_EQ(engineReg(0, M::kPrefetcherStatus), 1u);
    setEngine(0, M::kPrefetcherStatus, 1);
    ASSERT_EQ(host.word(16), waiting);
    driver = (driver + waiting) % ringBytes;
    setFifo(F::kSync0, F::kDriverPointer, driver);
    taken += waiting;
  }
  setBar1(AcqSource::kAdcControl, 0);
  done = true;
  clock.join();
  EXPECT_GE(taken, 2u * ringBytes);
  const std::uint64_t lost = function().withAvalon([](AvalonFunction* a) { return a->scansLost(); });
  const std::uint64_t delivered =
      function().withAvalon([](AvalonFunction* a) { return a->board().acquisition().scansDelivered(); });
  const std::uint32_t left = function().withAvalon([](AvalonFunction* a) { return a->fifos().waiting(F::kSync0); });
  EXPECT_EQ((delivered - lost) * 8, taken + left) << "every scan the FIFO took was taken or waits";
}

}  // namespace
}  // namespace pcisim::testing
