// The Avalon board's parts for the driver's object tests: the four BARs
// over fakes that behave as the FPGA's registers do (the demultiplexer's
// pending lines, the PIOs' write-1-to-clear edge capture, the CAN FD
// transmit buffers taking a frame at their send command, the flash as
// plain memory), mapped by real `t_bar` objects, on a fixture board whose
// interrupt, owner registry and request queue the objects use. Time is the
// manual clock, fatal errors throw.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "board_fixture.h"
#include "korva/korva_bar.h"
#include "korva/korva_power.h"
#include "kos/memory.h"

namespace korva_test {

// Registers as plain memory; `pend` raises demultiplexer lines, `edge`
// PIO inputs, and the interrupt goes to the board.
class AvalonBars {
 public:
  static constexpr std::uint64_t kBar3Bytes = 0x10000;

  explicit AvalonBars(BoardFixture& board);
  ~AvalonBars();
  AvalonBars(const AvalonBars&) = delete;
  AvalonBars& operator=(const AvalonBars&) = delete;

  korva::t_bar* bar(std::uint32_t n) const { return bars_[n]; }
  // Demultiplexer lines (BAR 0 +0x40) as the sources hold them.
  void pend(std::uint32_t lines) { bar0.write32(0x40, lines); }
  // Edges captured on the PIO at BAR 2 `offset`.
  void edge(std::uint32_t offset, std::uint32_t bits);
  // Raises the board's interrupt and waits until its work item ran.
  void interrupt();

  // BAR 2: the PIOs' edge capture registers (0x10C, 0x11C) clear where 1
  // is written; everything else holds what was written.
  class Bar2 : public kos::IoSpace {
   public:
    Bar2() : memory_(0x1000) {}
    std::uint32_t read32(std::uint64_t offset) override;
    void write32(std::uint64_t offset, std::uint32_t value) override;
    // The core captures edges on its inputs.
    void capture(std::uint64_t reg, std::uint32_t bits);
    std::uint32_t peek(std::uint64_t reg);
    std::vector<std::pair<std::uint64_t, std::uint32_t>> writes;  // the driver's

   private:
    std::mutex mutex_;  // the interrupt thread and the test's thread
    kos::MemoryIoSpace memory_;
  };

  // BAR 1: the four transmit buffers. TX_Status (+0x070) reads `tx_status`;
  // the send command (0x102 at +0x074) takes the 20 frame words into
  // `sent`; every command is kept in `commands`.
  class Bar1 : public kos::IoSpace {
   public:
    Bar1() : memory_(0x10000) {}
    std::uint32_t read32(std::uint64_t offset) override;
    void write32(std::uint64_t offset, std::uint32_t value) override;
    struct Sent {
      std::uint32_t buffer;
      std::array<std::uint32_t, 20> words;
    };
    // What was sent so far, taken under the fake's lock (the interrupt
    // thread sends too).
    std::vector<Sent> sent_so_far();
    std::vector<Sent> sent;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> commands;  // (buffer, command)
    std::uint32_t tx_status = 0x4;

   private:
    std::mutex mutex_;
    kos::MemoryIoSpace memory_;
  };

  // BAR 3: the flash as plain memory. `on_write`, set before the threads
  // that write start, runs before each write with its offset.
  class Bar3 : public kos::MemoryIoSpace {
   public:
    Bar3() : kos::MemoryIoSpace(kBar3Bytes) {}
    void write32(std::uint64_t offset, std::uint32_t value) override;
    void write8(std::uint64_t offset, std::uint8_t value) override;
    std::function<void(std::uint64_t offset)> on_write;
  };

  kos::MemoryIoSpace bar0{0x10000};
  Bar1 bar1;
  Bar2 bar2;
  Bar3 bar3;
  korva::t_power_list powers;
  korva::t_log log;

 private:
  BoardFixture& board_;
  korva::KORVA_DEVICE_OBJECT object_;
  std::vector<kos::ResourceDescriptor> descriptors_;
  kos::ResourceList resources_{};
  korva::t_power_list bar_powers_;
  korva::t_bar* bars_[4] = {};
};

}  // namespace korva_test
