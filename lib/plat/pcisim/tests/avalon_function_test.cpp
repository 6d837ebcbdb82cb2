// The Avalon board function as a driver sees it: descriptor chains walked
// to their terminator in both directions, the engines' interrupt pending
// and the demultiplexer's lines, the FIFOs' pointers, threshold, wrap and
// sparse board memory, PIO edge capture, the flash in its file, the
// listing's FPGA picking the function, and a board that is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>

#include "avalon_fixture.h"
#include "pcisim/AvalonFlash.h"

namespace pcisim::testing {
namespace {

using F = AvalonFifos;
using M = AvalonMsgdma;
// A descriptor needs the ownership bit to be the engine's to process. The engine clears that bit
// when it is done, so a descriptor has to be written again before it can be reused.
constexpr std::uint32_t kOwned = M::kGo | M::kOwnedByHardware;
// Slot 100 lies 3200 bytes into page 0, far behind the longest chain here. It is never filled in:
// the zeros MappedHost's vector starts with are what make it a terminator.
constexpr std::uint32_t kTerminatorSlot = 100;

// Seed 5 gives 5, 18, 31 and so on, modulo 256. As 13 is odd, 256 bytes in a row are all
// different, so data that lands a few bytes off does not compare equal.
std::vector<std::uint8_t> pattern(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 13);
  return v;
}

class PciAvalon : public AvalonFixture {};

// The same chain builder serves both directions. Input cases fill the FIFO first and compare host
// page 1 afterwards; the output case fills host page 1 and takes the bytes from the FIFO.
TEST_F(PciAvalon, AChainMovesItsBytesInTheFifosDirectionUpToTheTerminator) {
  // The first chain adds up to 64 + 4000 + 32 = 4096 bytes. A longer one could run past host page
  // 1, whose bus address is the only one the data uses.
  const struct {
    const char* name;
    bool output;
    std::vector<std::uint32_t> lengths;
    bool globalEnable;
    bool lastAsksInterrupt;
  } cases[] = {
      {"board to host, three descriptors", false, {64, 4000, 32}, true, true},
      {"board to host, no completion interrupt asked", false, {128}, true, false},
      {"board to host, interrupts not enabled", false, {128, 64}, false, true},
      {"host to board", true, {96, 160}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(loadAvalon());
    // The direction knob is set before the FIFO starts and agrees with the direction bit startFifo
    // puts into the control word.
    avalon().fifos().setKnobs({false, 0, c.output ? 1u : 0u});
    MappedHost host(machine.iommu(), 4);
    const std::uint32_t total = std::accumulate(c.lengths.begin(), c.lengths.end(), 0u);
    const std::vector<std::uint8_t> bytes = pattern(total, 5);
    startFifo(F::kSync0, 0, 0xFFFF, 32, 0, c.output);
    if (c.output)
      std::memcpy(host.data + Iommu::kPage, bytes.data(), total);
    else
      ASSERT_EQ(function().pushFifo(F::kSync0, bytes.data(), total), total);
    // The chain: descriptor k at slot k of page 0, host bytes from page 1
    // on, the last pointing to the zero terminator.
    std::uint32_t board = 0, offset = 0;
    // Board and host offsets advance together. In the three-descriptor case the descriptors begin
    // at 0, 64 and 4064 on both sides.
    for (std::size_t k = 0; k < c.lengths.size(); ++k) {
      const bool last = k + 1 == c.lengths.size();
      const std::uint32_t hostBus = host.bus[1] + offset;  // every chain fits host page 1
      // The last descriptor skips to the terminator's slot instead of k + 1, so the chain's end
      // does not depend on what follows it in the page.
      const std::uint32_t next = host.bus[0] + 32 * (last ? kTerminatorSlot : k + 1);
      const std::uint32_t control = kOwned | (last && c.lastAsksInterrupt ? M::kCompletionInterrupt : 0);
      // Read and write addresses trade places with the direction: host memory is the source for
      // output and the destination for input.
      putMsgdmaDescriptor(host, 32 * k, c.output ? hostBus : board, c.output ? board : hostBus, c.lengths[k], next,
                          control);
      board += c.lengths[k];
      offset += c.lengths[k];
    }
    set(0, M::kEnable, 1u << M::kLine[0]);
    // Interrupt enable and chain address are in place before the run bit. The write of the run bit
    // walks the whole chain before it returns, which is why the checks below need no
    // machine.advance.
    setEngine(0, M::kPrefetcherControl, c.globalEnable ? M::kGlobalInterrupt : 0);
    setEngine(0, M::kNextDescriptor, host.bus[0]);
    setEngine(0, M::kPrefetcherControl, (c.globalEnable ? M::kGlobalInterrupt : 0) | M::kRun);
    EXPECT_EQ(engineReg(0, M::kPrefetcherControl) & M::kRun, 0u) << "the run bit drops at the terminator";
    // What the engine wrote back: the byte count at 16, the status in the upper half of the word
    // at 20, and control at 28 with the ownership bit cleared.
    for (std::size_t k = 0; k < c.lengths.size(); ++k) {
      EXPECT_EQ(host.word(32 * k + 16), c.lengths[k]) << "bytes transferred of " << k;
      EXPECT_EQ(host.word(32 * k + 20) >> 16, 0u) << "status of " << k;
      EXPECT_EQ(host.word(32 * k + 28) & M::kOwnedByHardware, 0u) << "handed back: " << k;
    }
    EXPECT_EQ(host.word(32 * kTerminatorSlot + 16), 0u) << "the terminator is not written";
    if (c.output) {
      std::vector<std::uint8_t> back(total);
      // On an output FIFO the driver is the producer: moving its pointer to total is what makes
      // the bytes available, so it has to come before take.
      setFifo(F::kSync0, F::kDriverPointer, total);
      ASSERT_TRUE(avalon().fifos().take(F::kSync0, back.data(), total));
      EXPECT_EQ(back, bytes);
    } else {
      EXPECT_EQ(std::vector<std::uint8_t>(host.data + Iommu::kPage, host.data + Iommu::kPage + total), bytes);
    }
    // An interrupt needs both the engine's global enable and a descriptor that asks for one. Two
    // of the cases leave out one of them each and must stay quiet although their data moved.
    const bool pending = c.globalEnable && c.lastAsksInterrupt;
    EXPECT_EQ(engineReg(0, M::kPrefetcherStatus), pending ? 1u : 0u);
    EXPECT_EQ(bar(0, M::kPending), pending ? 1u << M::kLine[0] : 0u);
    EXPECT_EQ(avalon().interruptAsserted(), pending);
    setEngine(0, M::kPrefetcherStatus, 1);  // write 1 to clear
    EXPECT_EQ(bar(0, M::kPending), 0u);
    EXPECT_EQ(avalon().dma().busFaults(), 0u);
  }
}

// Engine e empties FIFO e. The rounds share one board and one descriptor slot, so each round
// writes the descriptor anew and leaves no interrupt behind.
TEST_F(PciAvalon, EachEngineRaisesItsOwnDemultiplexerLine) {
  ASSERT_TRUE(loadAvalon());
  MappedHost host(machine.iommu(), 2);
  for (std::uint32_t e = 0; e < M::kEngines; ++e) {
    SCOPED_TRACE(e);
    startFifo(e, 0, 0xFFF, 16);
    const std::vector<std::uint8_t> bytes = pattern(16, static_cast<std::uint8_t>(e));
    ASSERT_EQ(function().pushFifo(e, bytes.data(), 16), 16u);
    putMsgdmaDescriptor(host, 0, 0, host.bus[1], 16, host.bus[0] + 32 * kTerminatorSlot,
                        kOwned | M::kCompletionInterrupt);
    setEngine(e, M::kNextDescriptor, host.bus[0]);
    setEngine(e, M::kPrefetcherControl, M::kGlobalInterrupt | M::kRun);
    // The pending register shows the line while the demultiplexer's enable is still 0; the enable
    // only decides whether the board's interrupt follows.
    EXPECT_EQ(bar(0, M::kPending), 1u << M::kLine[e]);
    // Masked at the demultiplexer the line stays low; enabled it rises.
    EXPECT_FALSE(avalon().interruptAsserted());
    set(0, M::kEnable, 0xFFFF);
    EXPECT_TRUE(avalon().interruptAsserted());
    // Acknowledge and mask again, or the next round would begin with this engine's bit pending and
    // the line enabled.
    setEngine(e, M::kPrefetcherStatus, 1);
    set(0, M::kEnable, 0);
  }
}

// Two sources share one interrupt line. The connected routine only counts its calls and
// acknowledges nothing, so the line stays up between the two events.
TEST_F(PciAvalon, ASourceThatAssertsWhileTheLineIsUpIsDeliveredToo) {
  ASSERT_TRUE(loadAvalon());
  int services = 0;
  function().interrupt().connect([&] { ++services; });
  MappedHost host(machine.iommu(), 2);
  // The threshold is two packets. The DMA does not move the driver pointer, so the first 16 bytes
  // still count as waiting after they are copied, and the second push reaches 32.
  startFifo(F::kSync0, 0, 0xFFFF, 16, 32);
  set(2, F::kPio0 + AvalonPio::kInterruptMask, 0xFFFF);
  set(0, M::kEnable, 1u << M::kLine[0] | 1u << M::kPio0Line);
  const std::vector<std::uint8_t> bytes = pattern(16, 4);
  ASSERT_EQ(function().pushFifo(F::kSync0, bytes.data(), 16), 16u);
  putMsgdmaDescriptor(host, 0, 0, host.bus[1], 16, host.bus[0] + 32 * kTerminatorSlot,
                      kOwned | M::kCompletionInterrupt);
  setEngine(0, M::kNextDescriptor, host.bus[0]);
  setEngine(0, M::kPrefetcherControl, M::kGlobalInterrupt | M::kRun);
  // One service so far, for the chain's completion: 16 bytes waiting are below the threshold, so
  // the PIO has added nothing.
  EXPECT_EQ(services, 1);
  // The threshold is reached before the routine cleared the engine's bit:
  // the line stays up, and the new source is delivered all the same.
  ASSERT_EQ(function().pushFifo(F::kSync0, bytes.data(), 16), 16u);
  EXPECT_EQ(bar(0, M::kPending), 1u << M::kLine[0] | 1u << M::kPio0Line);
  EXPECT_EQ(services, 2);
  setEngine(0, M::kPrefetcherStatus, 1);
  // The line is the OR of the enabled sources. With the engine acknowledged, the captured
  // threshold edge alone holds it up until that edge is written back.
  EXPECT_TRUE(function().interrupt().isRaised());
  EXPECT_EQ(services, 2) << "clearing one source delivers nothing";
  set(2, F::kPio0 + AvalonPio::kEdgeCapture, 0xFFFF);
  EXPECT_FALSE(function().interrupt().isRaised());
  // The routine captures the local counter by reference, so it is disconnected before the counter
  // goes out of scope.
  function().interrupt().disconnect();
}

// One descriptor passes through three phases: held by the stopped dispatcher, abandoned by the
// prefetcher reset, and finally transferred by a new run.
TEST_F(PciAvalon, TheDispatcherAnswersStopAndResetAndThePrefetcherResetEndsTheRun) {
  ASSERT_TRUE(loadAvalon());
  MappedHost host(machine.iommu(), 2);
  startFifo(F::kSync0, 0, 0xFFF, 16);
  // A stopped dispatcher takes no descriptor; its reset lets the chain go.
  setEngine(0, M::kDispatcherControl, M::kStopDispatcher);
  EXPECT_EQ(engineReg(0, M::kDispatcherStatus) & M::kStoppedBit, M::kStoppedBit);
  const std::vector<std::uint8_t> bytes = pattern(16, 1);
  ASSERT_EQ(function().pushFifo(F::kSync0, bytes.data(), 16), 16u);
  putMsgdmaDescriptor(host, 0, 0, host.bus[1], 16, host.bus[0] + 32 * kTerminatorSlot, kOwned);
  setEngine(0, M::kNextDescriptor, host.bus[0]);
  setEngine(0, M::kPrefetcherControl, M::kGlobalInterrupt | M::kRun);
  // The run is accepted but stuck: the engine reports running while the descriptor's byte count is
  // still 0.
  EXPECT_TRUE(avalon().dma().running(0));
  EXPECT_EQ(host.word(16), 0u);
  // The driver's stop: prefetcher reset (the interrupt enable stays), then
  // dispatcher stop and reset.
  setEngine(0, M::kPrefetcherControl, M::kGlobalInterrupt | M::kRun | M::kResetPrefetcher);
  // The reset wins over the run bit written in the same word, and neither reads back; only the
  // interrupt enable remains.
  EXPECT_EQ(engineReg(0, M::kPrefetcherControl), M::kGlobalInterrupt);
  setEngine(0, M::kDispatcherControl, M::kResetDispatcher);
  EXPECT_EQ(engineReg(0, M::kDispatcherStatus) & (M::kStoppedBit | M::kResettingBit), 0u);
  // Releasing the dispatcher must not revive the old run. Without the prefetcher reset before it,
  // the pending descriptor would go through here.
  EXPECT_EQ(host.word(16), 0u) << "the reset prefetcher walked nothing";
  // The descriptor address is not written again: it survived both resets, and the descriptor is
  // still owned by hardware, so setting the run bit is enough.
  setEngine(0, M::kPrefetcherControl, M::kGlobalInterrupt | M::kRun);
  EXPECT_EQ(host.word(16), 16u);
  EXPECT_FALSE(avalon().dma().running(0));
}

// The first knob switches to the other engine variant, which has its own register offsets,
// descriptor layout and ownership bit. A driver can tell the two apart by the kMsgdma bit in the
// FIFO's status.
TEST_F(PciAvalon, TheSgdmaVariantWalksItsOwnDescriptorsAndSignalsTheChainsEnd) {
  ASSERT_TRUE(loadAvalon());
  avalon().fifos().setKnobs({true, 0, 0});
  EXPECT_EQ(fifoReg(F::kSync0, F::kStatus) & F::kMsgdma, 0u);
  MappedHost host(machine.iommu(), 2);
  startFifo(F::kSync0, 0, 0xFFF, 16);
  const std::vector<std::uint8_t> bytes = pattern(48, 3);
  ASSERT_EQ(function().pushFifo(F::kSync0, bytes.data(), 48), 48u);
  // Two descriptors (read address, write address at 8, next at 16, bytes
  // at 24, control byte 31), then the zero terminator.
  const auto put = [&](std::size_t slot, std::uint32_t read, std::uint32_t write, std::uint16_t length) {
    std::uint8_t d[32] = {};
    std::memcpy(d, &read, 4);
    std::memcpy(d + 8, &write, 4);
    // Slot 1 points to slot 2, which nothing fills; its zeros end the chain, so no terminator slot
    // has to be set apart here.
    const std::uint32_t next = host.bus[0] + 32 * static_cast<std::uint32_t>(slot + 1);
    std::memcpy(d + 16, &next, 4);
    std::memcpy(d + 24, &length, 2);
    d[31] = M::kSgOwnedByHardware;
    std::memcpy(host.data + 32 * slot, d, 32);
  };
  // The two descriptors split the 48 bytes as 32 and 16, with board and host addresses both
  // continuing at 32.
  put(0, 0, host.bus[1], 32);
  put(1, 32, host.bus[1] + 32, 16);
  set(0, M::kEnable, 1u << M::kLine[0]);
  // Enabling the interrupt without the run bit must raise nothing; the second write of the same
  // word plus the run bit starts the walk.
  setEngine(0, M::kSgControl, M::kSgInterruptOnChain | M::kSgGlobalInterrupt);
  setEngine(0, M::kSgNextDescriptor, host.bus[0]);
  EXPECT_FALSE(avalon().interruptAsserted());
  setEngine(0, M::kSgControl, M::kSgInterruptOnChain | M::kSgGlobalInterrupt | M::kSgRun);
  EXPECT_EQ(std::memcmp(host.data + Iommu::kPage, bytes.data(), 48), 0);
  // The transferred count is a halfword at byte 28 in this layout, where the other variant keeps
  // its control word.
  std::uint16_t done = 0;
  std::memcpy(&done, host.data + 28, 2);
  EXPECT_EQ(done, 32u);
  EXPECT_EQ(host.data[31] & M::kSgOwnedByHardware, 0);
  EXPECT_EQ(engineReg(0, M::kSgStatus) & M::kSgChainCompleted, M::kSgChainCompleted);
  EXPECT_TRUE(avalon().interruptAsserted());
  // The driver's acknowledge: clear-interrupt in control, the bit written
  // back in status.
  setEngine(0, M::kSgControl, engineReg(0, M::kSgControl) | M::kSgClearInterrupt);
  setEngine(0, M::kSgStatus, M::kSgChainCompleted);
  EXPECT_FALSE(avalon().interruptAsserted());
}

// A ring of four 16-byte packets holds at most three, because equal pointers mean empty.
TEST_F(PciAvalon, FifoPointersWrapAndAFullRingOverflows) {
  ASSERT_TRUE(loadAvalon());
  AvalonFifos& fifos = avalon().fifos();
  // END 0x1046: the ring is the partition's whole packets of 16, [0x1000,
  // 0x1040).
  startFifo(F::kAsync0, 0x1000, 0x1000 + 4 * 16 + 7, 16);
  EXPECT_EQ(fifoReg(F::kAsync0, F::kStatus) & (F::kRunning | F::kStopped), F::kRunning);
  const std::vector<std::uint8_t> packet = pattern(16, 7);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(fifos.push(F::kAsync0, packet.data(), 16)) << i;
  // Three packets end at 0x1030. A fourth would wrap the pointer to 0x1000, where the driver
  // pointer still stands.
  EXPECT_EQ(fifoReg(F::kAsync0, F::kFpgaPointer), 0x1030u);
  // A fourth would make the ring's full state read as empty: dropped, the
  // FIFO's overflow bit (3 of the first PIO) captured.
  EXPECT_FALSE(fifos.push(F::kAsync0, packet.data(), 16));
  EXPECT_EQ(fifos.dropped(F::kAsync0), 1u);
  EXPECT_EQ(fifos.pio(0).edges(), 1u << F::kOverflowBit[F::kAsync0]);
  // The driver takes two packets: the FPGA goes on past the end, from the
  // ring's start.
  setFifo(F::kAsync0, F::kDriverPointer, 0x1020);
  // With the driver at 0x1020, one packet is waiting and two more fit. The first fills 0x1030 to
  // 0x103F and wraps the pointer to 0x1000, the second moves it to 0x1010.
  ASSERT_TRUE(fifos.push(F::kAsync0, packet.data(), 16));
  EXPECT_EQ(fifoReg(F::kAsync0, F::kFpgaPointer), 0x1000u);
  ASSERT_TRUE(fifos.push(F::kAsync0, packet.data(), 16));
  EXPECT_EQ(fifoReg(F::kAsync0, F::kFpgaPointer), 0x1010u);
  // Counted across the wrap: 16 bytes from 0x1000 to 0x1010 plus 32 from 0x1020 to 0x1040.
  EXPECT_EQ(fifos.waiting(F::kAsync0), 48u);
  std::uint8_t back[16];
  fifos.readBoard(F::kAsync0, 0x1000, back, 16);
  EXPECT_EQ(std::memcmp(back, packet.data(), 16), 0);
  // Stopped: nothing more is taken, the status follows.
  setFifo(F::kAsync0, F::kControl, 0);
  EXPECT_EQ(fifoReg(F::kAsync0, F::kStatus) & (F::kRunning | F::kStopped), F::kStopped);
  EXPECT_FALSE(fifos.push(F::kAsync0, packet.data(), 16));
}

// The capture follows the crossing and not the level: reaching 128 bytes sets the bit once, and
// the count has to fall below 128 before it can be set again.
TEST_F(PciAvalon, TheThresholdCapturesAnEdgeWhenTheBytesWaitingReachIt) {
  ASSERT_TRUE(loadAvalon());
  AvalonFifos& fifos = avalon().fifos();
  // samples_per_block 4 x sample_size 32: the threshold of 128 bytes.
  startFifo(F::kSync0, 0, 0xFFE0000, 32, 128);
  set(2, F::kPio0 + AvalonPio::kInterruptMask, 0xFFFF);
  set(0, M::kEnable, 1u << M::kPio0Line);
  const std::vector<std::uint8_t> scan = pattern(32, 1);
  const std::uint32_t bit = 1u << F::kThresholdBit[F::kSync0];
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(fifos.push(F::kSync0, scan.data(), 32));
  EXPECT_EQ(bar(2, F::kPio0 + AvalonPio::kEdgeCapture), 0u) << "96 bytes wait: below";
  ASSERT_TRUE(fifos.push(F::kSync0, scan.data(), 32));
  EXPECT_EQ(bar(2, F::kPio0 + AvalonPio::kEdgeCapture), bit);
  EXPECT_EQ(bar(0, M::kPending), 1u << M::kPio0Line);
  EXPECT_TRUE(avalon().interruptAsserted());
  set(2, F::kPio0 + AvalonPio::kEdgeCapture, bit);
  // 128 bytes are still waiting here. Writing the captured bit back lowers the line without any
  // data being taken.
  EXPECT_FALSE(avalon().interruptAsserted());
  // More data while above: no new edge. The driver takes 128 bytes of 192:
  // below again, and the next packet that reaches it is a new edge.
  ASSERT_TRUE(fifos.push(F::kSync0, scan.data(), 32));
  ASSERT_TRUE(fifos.push(F::kSync0, scan.data(), 32));
  EXPECT_EQ(bar(2, F::kPio0 + AvalonPio::kEdgeCapture), 0u);
  setFifo(F::kSync0, F::kDriverPointer, 128);
  // Six packets make 192 bytes, less the 128 taken. The next packet gives 96, still below, and the
  // one after it 128, a new crossing.
  EXPECT_EQ(fifos.waiting(F::kSync0), 64u);
  ASSERT_TRUE(fifos.push(F::kSync0, scan.data(), 32));
  EXPECT_EQ(bar(2, F::kPio0 + AvalonPio::kEdgeCapture), 0u);
  ASSERT_TRUE(fifos.push(F::kSync0, scan.data(), 32));
  EXPECT_EQ(bar(2, F::kPio0 + AvalonPio::kEdgeCapture), bit);
  // The FIFOs without threshold never raise one.
  startFifo(F::kAsync1, 0x100000, 0x1FFFFF, 32, 32);
  ASSERT_TRUE(fifos.push(F::kAsync1, scan.data(), 32));
  // async#1 was given a threshold of 32 and has reached it, yet the register still holds just the
  // bit sync#0 left there.
  EXPECT_EQ(bar(2, F::kPio0 + AvalonPio::kEdgeCapture), bit);
}

// Checks that memory use follows the bytes waiting and not the partition's size. 8192 packets of
// 4096 bytes move the pointers from 0x10000000 to 0x12000000, so this run never reaches the ring's
// end.
TEST_F(PciAvalon, BoardMemoryHoldsOnlyWhatWaitsInA256MiBPartition) {
  ASSERT_TRUE(loadAvalon());
  AvalonFifos& fifos = avalon().fifos();
  // sync#1's default partition, the driver taking 64 KiB at a time: 32 MiB
  // through the ring, never more than what waits plus the pages at its ends.
  startFifo(F::kSync1, 0x10000000, 0x20000000, 4096);
  const std::vector<std::uint8_t> packet = pattern(4096, 9);
  std::uint32_t taken = 0x10000000;
  std::size_t most = 0;
  for (int i = 0; i < 8192; ++i) {
    ASSERT_TRUE(fifos.push(F::kSync1, packet.data(), packet.size())) << i;
    // The driver catches up completely after each sixteenth packet, which also leaves nothing
    // waiting after the last one, as 8192 is a multiple of 16.
    if (i % 16 == 15) {
      taken += 16 * 4096;
      setFifo(F::kSync1, F::kDriverPointer, taken);
    }
    // Sampled after the driver's update, so at most 15 packets are waiting at a sample.
    most = std::max(most, fifos.pagesHeld(F::kSync1));
  }
  EXPECT_LE(most, 17u);
  EXPECT_EQ(fifos.pagesHeld(F::kSync1), 0u) << "all taken";
  // Unheld board memory reads 0.
  std::uint8_t byte = 1;
  fifos.readBoard(F::kSync1, 0x18000000, &byte, 1);
  EXPECT_EQ(byte, 0);
}

// Capture, mask and line are separate: edges are recorded with the mask at 0, and the mask decides
// only what reaches the demultiplexer.
TEST_F(PciAvalon, PioEdgesAreCapturedUntilWrittenBackAndMaskedForTheLine) {
  ASSERT_TRUE(loadAvalon());
  AvalonPio& pio = avalon().fifos().pio(1);
  set(0, M::kEnable, 1u << M::kPio1Line);
  pio.pulse(2);
  pio.pulse(0);
  // Pulses on inputs 2 and 0 set bits 4 and 1, together 5.
  EXPECT_EQ(bar(2, F::kPio1 + AvalonPio::kEdgeCapture), 0x5u);
  EXPECT_FALSE(avalon().interruptAsserted()) << "mask 0";
  set(2, F::kPio1 + AvalonPio::kInterruptMask, 0xFFFF);
  // Opening the mask raises the line at once for edges captured earlier; no new pulse is needed.
  EXPECT_EQ(bar(0, M::kPending), 1u << M::kPio1Line);
  EXPECT_TRUE(avalon().interruptAsserted());
  set(2, F::kPio1 + AvalonPio::kEdgeCapture, 0x1);  // only bit 0 cleared
  EXPECT_EQ(bar(2, F::kPio1 + AvalonPio::kEdgeCapture), 0x4u);
  set(2, F::kPio1 + AvalonPio::kEdgeCapture, 0x4);
  EXPECT_FALSE(avalon().interruptAsserted());
  // A level that stays up is one edge.
  pio.setInput(3, true);
  set(2, F::kPio1 + AvalonPio::kEdgeCapture, 0x8);
  // Input 3 is already up, so setting it again captures nothing after the write-back, while the
  // data register goes on showing the level as 8.
  pio.setInput(3, true);
  EXPECT_EQ(bar(2, F::kPio1 + AvalonPio::kEdgeCapture), 0u);
  EXPECT_EQ(bar(2, F::kPio1 + AvalonPio::kData), 0x8u);
}

// The second knob is a mask with one bit per FIFO, and each setKnobs call replaces the whole set.
// A FIFO named in it keeps the status it had: sync#1 never shows running, and sync#0, named after
// its start, never shows stopped.
TEST_F(PciAvalon, AFifoThatNeverAcknowledgesKeepsItsStatus) {
  ASSERT_TRUE(loadAvalon());
  avalon().fifos().setKnobs({false, 1u << F::kSync1, 0});
  startFifo(F::kSync1, 0, 0xFFFF, 16);
  EXPECT_EQ(fifoReg(F::kSync1, F::kStatus) & (F::kRunning | F::kStopped), F::kStopped);
  startFifo(F::kSync0, 0, 0xFFFF, 16);
  EXPECT_EQ(fifoReg(F::kSync0, F::kStatus) & (F::kRunning | F::kStopped), F::kRunning);
  avalon().fifos().setKnobs({false, 1u << F::kSync0, 0});
  setFifo(F::kSync0, F::kControl, 0);
  EXPECT_EQ(fifoReg(F::kSync0, F::kStatus) & (F::kRunning | F::kStopped), F::kRunning);
}

// Goes through erased, programmed, erased and protected states on one board, then loads a second
// machine to show that the content lives in the file and not in the model.
TEST_F(PciAvalon, TheFlashKeepsItsBytesInItsFile) {
  ASSERT_TRUE(loadAvalon());
  const std::filesystem::path file = root() / "hw" / kAvalonInstance / "flash.bin";
  EXPECT_EQ(avalon().flash().file(), file);
  EXPECT_EQ(bar(3, 0x10000), 0xFFFFFFFFu) << "never written: erased";
  EXPECT_FALSE(std::filesystem::exists(file)) << "a read makes no file";
  set(3, 0x10000, 0x12345678);
  set(3, 0xF00004, 0xA5A5A5A5);
  EXPECT_EQ(bar(3, 0x10000), 0x12345678u);
  // The first write creates the file at the flash's full size, although only two words have been
  // programmed.
  EXPECT_EQ(std::filesystem::file_size(file), AvalonFlash::kSize);
  // Programming only clears bits; an erase needs the latch.
  set(3, 0x10000, 0xFFFF0000);
  // Programming is an AND with what is there: 0x12345678 & 0xFFFF0000 = 0x12340000. Bits return to
  // 1 only through an erase.
  EXPECT_EQ(bar(3, 0x10000), 0x12340000u);
  set(3, AvalonFlash::kControl, 1u << 8 | FlashController::kEraseSector);
  // The erase command carries the sector number from bit 8 up; sector 1 is the one that holds
  // 0x10000. Without the latch it is ignored, and the same command works once the latch is set.
  EXPECT_EQ(bar(3, 0x10000), 0x12340000u) << "no write enable: not erased";
  set(3, AvalonFlash::kControl, FlashController::kWriteEnable);
  EXPECT_EQ(bar(3, AvalonFlash::kStatus) & FlashController::kWriteEnableLatch, FlashController::kWriteEnableLatch);
  set(3, AvalonFlash::kControl, 1u << 8 | FlashController::kEraseSector);
  EXPECT_EQ(bar(3, 0x10000), 0xFFFFFFFFu);
  // Protected (status 0x1C): programming changes nothing.
  set(3, AvalonFlash::kControl, FlashController::kWriteEnable);
  set(3, AvalonFlash::kControl, 0x1C00 | FlashController::kWriteStatus);
  set(3, 0x20000, 0);
  EXPECT_EQ(bar(3, 0x20000), 0xFFFFFFFFu);
  // A new machine over the same root reads what the file holds.
  ASSERT_TRUE(loadAvalon());
  // The word at 0xF00004 lies outside the erased sector and is still there, while the one at
  // 0x10000 comes back erased.
  EXPECT_EQ(bar(3, 0xF00004), 0xA5A5A5A5u);
  EXPECT_EQ(bar(3, 0x10000), 0xFFFFFFFFu);
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), AvalonFlash::kSize);
  // File offsets equal flash offsets. Byte 0 was never programmed and reads 0xFF, so the unwritten
  // part of the file holds the erased value and not zeros.
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[0xF00004]), 0xA5);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[0]), 0xFF);
}

// The FIFO is started first so that there is a state to lose: the stop written while the board is
// gone must have no effect once it is back.
TEST_F(PciAvalon, ABoardThatIsGoneReadsAllOnesInEveryBar) {
  ASSERT_TRUE(loadAvalon());
  startFifo(F::kSync0, 0, 0xFFFF, 16);
  avalon().setKnobs({true});
  // One offset or more from each of the four BARs, including an engine register and a FIFO status
  // that would otherwise hold real values.
  for (auto [n, offset] : {std::pair<std::uint32_t, std::uint32_t>{0, M::kPending},
                           {0, M::kBase[0] + M::kPrefetcherControl},
                           {1, 0x00},
                           {2, F::kStatus},
                           {3, 0}})
    EXPECT_EQ(bar(n, offset), 0xFFFFFFFFu) << "BAR " << n << " +0x" << std::hex << offset;
  set(2, F::kControl, 0);
  avalon().setKnobs({false});
  EXPECT_EQ(fifoReg(F::kSync0, F::kStatus) & F::kRunning, F::kRunning) << "writes were lost";
}

// The board model alone decides which function fits: the same key 0200000C builds on the Avalon
// instance and is refused on the legacy one, and 02000001 is refused on Avalon.
TEST_F(PciAvalon, TheListingsFpgaPicksTheFunctionThatCarriesTheBoard) {
  const char* const legacy = kLegacyInstance;
  const char* const avalonId = kAvalonInstance;
  const struct {
    const char* name;
    const char* instance;
    const char* key;
    bool builds;
  } cases[] = {
      {"43xx ACC on an Avalon function", avalonId, "0200000C", true},
      {"43xx MULTI on an Avalon function", avalonId, "02000018", true},
      {"4312 dLV on an Avalon function", avalonId, "02000005", true},
      {"CAN FD on an Avalon function", avalonId, "02000008", true},
      {"43xx ACC on a legacy function", legacy, "0200000C", false},
      {"4130 LV on an Avalon function", avalonId, "02000001", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeMachine(
        boardDevice(c.instance, std::string("<KEY BaseModel='") + c.key +
                                    "' ConModel='FFFFFFFF' FeatureSet='00000000'/><SlotNumber>2</SlotNumber>"));
    std::string error;
    EXPECT_EQ(machine.load(KORVA_LISTING_FOLDER, error), c.builds) << error;
    if (!c.builds) {
      // A refused load must name the FPGA in its error, so that a failure for some other reason,
      // such as an unreadable listing, does not pass as the expected one.
      EXPECT_NE(error.find("FPGA"), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace pcisim::testing
