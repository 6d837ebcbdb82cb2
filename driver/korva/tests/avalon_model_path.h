// The driver's Avalon DMA path of sync#0 (FIFO, controller proxy with its
// engine, the first PIO, channel, transfer object) over the Avalon board
// function's own FIFO and DMA engine models, host memory reached through
// the machine's IOMMU: what the device host gives the driver, without the
// rest of the machine. The test or benchmark plays the demultiplexer (it
// serves the engine's interrupt) and the board's acquisition (it pushes
// packets into the FIFO). No gtest in here: benchmarks use it too.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "devhost/MachineTime.h"
#include "korva/av_dma_channel.h"
#include "korva/av_dmactrlr_proxy.h"
#include "korva/av_fifo.h"
#include "korva/av_pio.h"
#include "korva/korva_dma_xfer.h"
#include "korva/korva_irq.h"
#include "kos/device.h"
#include "mapped_bar.h"
#include "pcisim/AvalonFifos.h"
#include "pcisim/AvalonMsgdma.h"
#include "pcisim/Iommu.h"

namespace korva_test {

class AvalonModelPath {
 public:
  // sync#0's partition is [ring_start, ring_end] (ENDPOINTER_MEMORY is the
  // ring's last byte).
  AvalonModelPath(std::uint32_t ring_start, std::uint32_t ring_end, bool sgdma = false);
  ~AvalonModelPath();
  AvalonModelPath(const AvalonModelPath&) = delete;
  AvalonModelPath& operator=(const AvalonModelPath&) = delete;

  korva::t_dma_channel* ch() { return &channel->channel; }
  // The board's acquisition: packets into sync#0; false when the FIFO had
  // no room for one.
  bool produce(const std::uint8_t* data, std::size_t packets, std::size_t packet_bytes);
  // One transfer of the reservation into host memory, its completion
  // served; false when it did not complete.
  bool move(korva::t_mem* memory, const korva::t_ring_chunks& reservation);
  std::uint32_t fifo_reg(std::uint32_t reg);
  std::size_t pages_held() {
    std::lock_guard<std::mutex> lock(function_lock);
    return fifos.pagesHeld(pcisim::AvalonFifos::kSync0);
  }

  // The function's side, under its lock.
  std::mutex function_lock;
  pcisim::Iommu iommu;
  pcisim::AvalonFifos fifos;
  pcisim::AvalonMsgdma dma{fifos, &iommu};
  devhost::IommuBus bus{iommu};

  // The driver's side.
  kos::DriverObject* object = nullptr;
  kos::Device* device = nullptr;
  korva::KORVA_DEVICE_OBJECT device_object;
  korva::t_log log;
  korva::t_irq irq;  // its lock is the interrupt lock
  korva::t_power_list powers;
  std::unique_ptr<MappedBar> bar0, bar2;
  korva::t_dma_xfer xfer;
  korva::av_fifo fifo;
  korva::av_dmactrlr_proxy proxy;
  korva::av_pio* pio = nullptr;
  korva::av_dma_channel* channel = nullptr;
  // Completions the channel reported.
  korva::t_dma_completion user;
  std::uint64_t completions = 0;

  // The function's BARs 0 and 2 as the driver reaches them.
  std::uint32_t bar_read(int bar, std::uint32_t offset);
  void bar_write(int bar, std::uint32_t offset, std::uint32_t value);

 private:
  BarOf<AvalonModelPath> space0_{*this, 0}, space2_{*this, 2};
};

}  // namespace korva_test
