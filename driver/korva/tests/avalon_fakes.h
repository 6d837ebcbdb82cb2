// Fakes of the Avalon FPGA for the object tests of the DMA path: BAR 0
// with the four DMA engines (mSGDMA or SGDMA per engine) that walk their
// descriptor chains in host memory through a test bus, BAR 2 with the
// four FIFO register blocks over a small board memory and the first PIO's
// edge capture, and a rig that maps both BARs for the driver's objects on
// the board fixture's device (manual clock, fatal errors throw).
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "board_fixture.h"
#include "korva/av_dma_channel.h"
#include "korva/av_dma_ctrl.h"
#include "korva/av_dmactrlr_proxy.h"
#include "korva/av_fifo.h"
#include "korva/av_pio.h"
#include "korva/korva_bar.h"
#include "korva/korva_dma_xfer.h"
#include "kos/test_dma_bus.h"
#include "mapped_bar.h"
#include "sample_fakes.h"

namespace korva_test {

inline constexpr std::uint32_t kEngineBases[4] = {0x4040, 0x4100, 0x4080, 0x40C0};
inline constexpr std::uint32_t kFifoBases[4] = {0x00, 0x60, 0x20, 0x40};
inline constexpr std::uint32_t kPioBase = 0x100;
// Board memory the fakes hold; rings of the tests lie below it.
inline constexpr std::uint32_t kBoardBytes = 1u << 20;
// What an input FIFO holds at a board address.
inline std::uint8_t board_pattern(std::uint32_t address) { return static_cast<std::uint8_t>(address * 7 + 3); }

// The register files of BAR 0 and BAR 2 and the board memory they share.
class AvalonFpga {
 public:
  AvalonFpga();

  // The register files of the BARs (0 and 2) as the driver reaches them.
  std::uint32_t bar_read(int bar, std::uint32_t offset);
  void bar_write(int bar, std::uint32_t offset, std::uint32_t value);
  BarOf<AvalonFpga> bar0{*this, 0}, bar2{*this, 2};

  // Knobs.
  bool gone = false;                              // every register reads all ones
  bool sgdma[4] = {false, false, false, false};   // engine i is an SGDMA (FIFO bit 16 clear)
  bool output[4] = {false, false, false, false};  // FIFO i is an output FIFO (bit 17)
  std::uint32_t prefetcher_reset_reads = 3;       // reads of prefetcher control while its reset bit stays
  std::uint32_t dispatcher_reset_reads = 2;
  std::uint32_t fifo_start_reads = 2;  // status reads until a started FIFO runs
  bool fifo_never_runs = false;
  bool walk_on_run = true;  // an engine walks its chain when it is started

  // What the engines did.
  struct Walk {
    int engine;
    std::vector<std::uint32_t> descriptors;  // bus addresses walked
    std::uint64_t bytes;
  };
  std::vector<Walk> walks;
  std::vector<std::uint8_t> board;  // board memory; input FIFOs hold the pattern
  kos::TableDmaBus bus;

  std::uint32_t reg(int bar, std::uint32_t offset);
  void set(int bar, std::uint32_t offset, std::uint32_t value);
  // Engine i's interrupt pending (mSGDMA prefetcher status bit 0, SGDMA
  // chain completed).
  bool pending(int engine);

 private:
  void walk_msgdma(int engine);
  void walk_sgdma(int engine);
  bool move(std::uint32_t from_board, std::uint32_t to_bus, std::uint32_t bytes, bool to_host);

  std::recursive_mutex mutex_;  // the registers; engines walk on another thread's write
  std::vector<std::uint32_t> regs_[3];
  std::uint32_t prefetcher_reset_left_[4] = {}, dispatcher_reset_left_[4] = {}, fifo_start_left_[4] = {};
};

// The Avalon DMA path of one channel over the fakes: BARs 0 and 2 mapped
// for the driver, a transfer object on the test bus, the FIFO, the
// controller proxy (prepared and resumed), the channel.
class AvalonRig {
 public:
  explicit AvalonRig(int index = 0, std::uint32_t ring_start = 0x1000, std::uint32_t ring_end = 0x1FFF);
  ~AvalonRig();
  AvalonRig(const AvalonRig&) = delete;
  AvalonRig& operator=(const AvalonRig&) = delete;

  // Prepares and resumes the proxy: the engine is chosen then.
  void prepare();
  void release();
  void make_channel(std::int32_t overflow_bit = 0);
  // The engine's interrupt as the demultiplexer serves it: its isr under
  // the interrupt lock, then its deferred part. False when nothing was
  // pending.
  bool interrupt();
  // Interrupts until none is pending.
  int pump();
  std::uint32_t fifo_reg(std::uint32_t reg) { return fpga.reg(2, kFifoBases[index] + reg); }
  void set_fifo(std::uint32_t reg, std::uint32_t value) { fpga.set(2, kFifoBases[index] + reg, value); }
  std::uint32_t engine_reg(std::uint32_t reg) { return fpga.reg(0, kEngineBases[index] + reg); }
  korva::t_dma_channel* ch() { return &channel->channel; }
  // An edge on the first PIO's input, through its interrupt and work item.
  void edge(std::uint32_t bit);
  korva::av_pio_user* pio_user(std::uint32_t bit) const { return pio->users[bit]; }

  BoardFixture board;
  AvalonFpga fpga;
  int index;
  korva::t_log log;
  korva::t_power_list powers;
  MappedBar mapped0, mapped2;
  korva::t_bar& bar0 = mapped0.bar;
  korva::t_bar& bar2 = mapped2.bar;
  korva::t_dma_xfer xfer;
  korva::av_fifo fifo;
  korva::av_dmactrlr_proxy proxy;
  korva::av_pio* pio = nullptr;
  korva::av_dma_channel* channel = nullptr;
  korva::t_irq* irq = nullptr;

 private:
  bool prepared_ = false;
};

}  // namespace korva_test
