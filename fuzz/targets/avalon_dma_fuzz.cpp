// Fuzzes the descriptor chains the Avalon function's DMA engines walk in
// host memory, as a driver (or a stray pointer) leaves them: any chain
// ends, moves no byte outside mapped host pages (the sanitizer's part), and
// only hands descriptors back.
//
// Input: byte 0 the set-up (bit 0 the SGDMA variant, bit 1 the FIFO runs
// host to board, bits 2..3 the engine), bytes 1..2 where in host memory the
// chain starts, the rest the host memory's first bytes (four mapped pages,
// the rest zero). A word of host memory whose top byte is 0xB0 is taken as
// an offset into the mapped pages (its low 24 bits, modulo their size) and
// replaced by that bus address, so inputs can point into mapped memory;
// every other value stays as it is (mostly unmapped: bus faults).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pcisim/AvalonFifos.h"
#include "pcisim/AvalonMsgdma.h"
#include "pcisim/Iommu.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using pcisim::AvalonFifos;
  using pcisim::AvalonMsgdma;
  using pcisim::Iommu;
  constexpr std::size_t kPages = 4;
  constexpr std::size_t kBytes = kPages * Iommu::kPage;
  if (size < 3) return 0;
  const std::uint8_t setup = data[0];
  const std::uint32_t start = (data[1] | data[2] << 8) % kBytes & ~3u;
  const std::uint32_t engine = (setup >> 2) & 3;

  std::vector<std::uint8_t> memory(kBytes + Iommu::kPage, 0);
  std::uint8_t* host =
      memory.data() + (Iommu::kPage - reinterpret_cast<std::uintptr_t>(memory.data()) % Iommu::kPage) % Iommu::kPage;
  std::memcpy(host, data + 3, std::min(size - 3, kBytes));
  Iommu iommu;
  iommu.setFragmentation(kPages);
  std::vector<Iommu::Run> runs;
  if (!iommu.map(host, kBytes, 32, &runs) || runs.size() != 1) std::abort();
  const auto bus = static_cast<std::uint32_t>(runs[0].busAddress);
  for (std::size_t at = 0; at + 4 <= kBytes; at += 4) {
    std::uint32_t word = 0;
    std::memcpy(&word, host + at, 4);
    if ((word >> 24) != 0xB0) continue;
    word = bus + (word & 0xFFFFFF) % kBytes;
    std::memcpy(host + at, &word, 4);
  }
  const std::vector<std::uint8_t> before(host, host + kBytes);

  AvalonFifos fifos;
  fifos.setKnobs({(setup & 1) != 0, 0, (setup & 2) ? 1u << engine : 0u});
  AvalonMsgdma dma(fifos, &iommu);
  const std::uint32_t fifo = AvalonFifos::kBase[engine];
  fifos.write32(fifo + AvalonFifos::kStartAddress, 0);
  fifos.write32(fifo + AvalonFifos::kEndAddress, 0xFFFFFF);
  fifos.write32(fifo + AvalonFifos::kPacketSize, 16);
  fifos.write32(fifo + AvalonFifos::kControl, (setup & 2) ? 9 : 1);
  const std::uint8_t packet[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (int i = 0; i < 64; ++i) fifos.push(engine, packet, sizeof packet);
  const std::uint32_t base = AvalonMsgdma::kBase[engine];
  if (setup & 1) {
    dma.write32(base + AvalonMsgdma::kSgNextDescriptor, bus + start);
    dma.write32(base + AvalonMsgdma::kSgControl, AvalonMsgdma::kSgRun | AvalonMsgdma::kSgGlobalInterrupt);
  } else {
    dma.write32(base + AvalonMsgdma::kNextDescriptor, bus + start);
    dma.write32(base + AvalonMsgdma::kPrefetcherControl, AvalonMsgdma::kRun | AvalonMsgdma::kGlobalInterrupt);
    // The walk is over when the write returns: the run bit is down.
    if (dma.running(engine)) std::abort();
  }
  // The engines only hand descriptors back: no word of host memory gains
  // an owned bit (bit 30 of an mSGDMA control word, bit 31 of an SG-DMA
  // one). The bytes they move there (the packets' 1..16, zeros) set none.
  for (std::size_t at = 0; at + 4 <= kBytes; at += 4) {
    std::uint32_t was = 0, now = 0;
    std::memcpy(&was, before.data() + at, 4);
    std::memcpy(&now, host + at, 4);
    if (now & ~was & 0xC0000000u) std::abort();
  }
  return 0;
}
