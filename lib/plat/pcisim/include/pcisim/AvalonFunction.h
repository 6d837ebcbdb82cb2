// The Avalon board function (1172:0DE4, 1172:0DE6) as the FPGA side of
// its board driver: BAR 0 the interrupt demultiplexer and the DMA engines
// (`AvalonMsgdma`), BAR 1 the simulator's register model of the board
// (`BoardModel`, with the CAN FD boards' transmit buffers `AvalonCanFdTx`
// beside their controller cores), BAR 2 the FIFO blocks over sparse board
// memory and the PIO cores (`AvalonFifos`), BAR 3 the firmware flash
// (`AvalonFlash`). The board's acquisition fills FIFO sync#0 one scan per
// packet, laid out as the Avalon boards' scans are; received CAN and CAN FD
// frames go into FIFO async#0. Not thread-safe: the PCI function calls it
// under its lock.
#pragma once
#include <cstdint>
#include <memory>

#include "pcisim/AvalonCanFdTx.h"
#include "pcisim/AvalonFifos.h"
#include "pcisim/AvalonFlash.h"
#include "pcisim/AvalonMsgdma.h"
#include "pcisim/BoardModel.h"
#include "pcisim/Iommu.h"

namespace pcisim {

class AvalonFunction {
 public:
  static constexpr std::uint32_t kArchetypeCanFd = 20;
  struct Knobs {
    // Surprise removal: every register of every BAR reads 0xFFFFFFFF and
    // writes are lost; over the bus its configuration space reads all ones
    // too (PciFunction::readConfigOnBus).
    bool boardGone = false;
  };

  // Over the board's register model; its flash file beside its EEPROM file.
  AvalonFunction(std::unique_ptr<BoardModel> board, Iommu* iommu);
  ~AvalonFunction();
  AvalonFunction(const AvalonFunction&) = delete;
  AvalonFunction& operator=(const AvalonFunction&) = delete;

  // Offsets are multiples of 4 within the BAR (the caller checks).
  std::uint32_t read32(std::uint32_t bar, std::uint32_t offset);
  void write32(std::uint32_t bar, std::uint32_t offset, std::uint32_t value);
  // The demultiplexer's pending and enabled lines (none while the board is
  // gone): the interrupt line is up while any is.
  std::uint32_t assertedLines() const;
  bool interruptAsserted() const { return assertedLines() != 0; }
  // Moves the board to the machine clock's `ticks`: the acquisition's
  // scans due by then into sync#0, the CAN frames due into async#0, the
  // CAN FD frames whose time on the bus is over sent.
  void runAcquisition(std::uint64_t ticks);

  BoardModel& board() { return *board_; }
  AvalonFifos& fifos() { return fifos_; }
  AvalonMsgdma& dma() { return dma_; }
  AvalonFlash& flash() { return flash_; }
  // Null on boards without CAN FD controllers.
  AvalonCanFdTx* canFdTx() { return canFdTx_.get(); }
  void setKnobs(const Knobs& knobs) { knobs_ = knobs; }
  const Knobs& knobs() const { return knobs_; }
  // Scans the acquisition handed over that sync#0 had no room for.
  std::uint64_t scansLost() const { return fifos_.dropped(AvalonFifos::kSync0); }

 private:
  void pushScans(const std::uint8_t* data, std::size_t length);

  std::unique_ptr<BoardModel> board_;
  AvalonFifos fifos_;
  AvalonMsgdma dma_;
  AvalonFlash flash_;
  std::unique_ptr<AvalonCanFdTx> canFdTx_;
  Knobs knobs_;
};

}  // namespace pcisim
