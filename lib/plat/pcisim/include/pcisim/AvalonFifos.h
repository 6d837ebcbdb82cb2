// BAR 2 of the Avalon board function: the four FIFO register blocks that
// describe the rings the FPGA keeps in board memory, and the two PIO cores
// whose edge-capture bits carry the FIFOs' threshold and overflow events
// (the first) and the CAN FD transmit buffers' completions (the second).
// Board memory is sparse: a ring keeps only the pages between its consumer
// pointer and the place its producer reached, so a 256 MiB partition costs
// what is waiting in it. The acquisition and the frame sources fill input
// rings packet by packet with `push`; the DMA engines read and write board
// memory with `readBoard`/`writeBoard`. Not thread-safe: the function calls
// it under its lock.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace pcisim {

// A byte-addressed board memory that holds only the pages written and not
// yet given back; unheld bytes read 0.
class BoardMemory {
 public:
  static constexpr std::uint32_t kPage = 4096;
  void write(std::uint32_t address, const std::uint8_t* data, std::size_t length);
  void read(std::uint32_t address, std::uint8_t* data, std::size_t length) const;
  // Gives back every page that does not meet the ring window [from, to)
  // of the ring [start, end) (from == to: the window is empty).
  void keepOnly(std::uint32_t start, std::uint32_t end, std::uint32_t from, std::uint32_t to);
  void clear() { pages_.clear(); }
  std::size_t pagesHeld() const { return pages_.size(); }

 private:
  using Page = std::array<std::uint8_t, kPage>;
  std::unordered_map<std::uint32_t, std::unique_ptr<Page>> pages_;  // by page number
};

// A PIO core: 16 inputs whose rising edges set edge-capture bits; the
// core's interrupt is the captured bits under the mask.
class AvalonPio {
 public:
  static constexpr std::uint32_t kData = 0x00;
  static constexpr std::uint32_t kDirection = 0x04;
  static constexpr std::uint32_t kInterruptMask = 0x08;
  static constexpr std::uint32_t kEdgeCapture = 0x0C;

  std::uint32_t read32(std::uint32_t offset) const;
  void write32(std::uint32_t offset, std::uint32_t value);
  // Input `bit` goes to `level`; a rise captures the edge.
  void setInput(std::uint32_t bit, bool level);
  // A rise and fall in one step (an event the FPGA pulses).
  void pulse(std::uint32_t bit);
  bool interruptAsserted() const { return (edges_ & mask_) != 0; }
  std::uint32_t edges() const { return edges_; }

 private:
  std::uint32_t inputs_ = 0;
  std::uint32_t direction_ = 0;
  std::uint32_t mask_ = 0;
  std::uint32_t edges_ = 0;
};

class AvalonFifos {
 public:
  static constexpr std::uint32_t kCount = 4;
  // The FIFO blocks in channel order sync#0, sync#1, async#0, async#1.
  static constexpr std::uint32_t kSync0 = 0, kSync1 = 1, kAsync0 = 2, kAsync1 = 3;
  static constexpr std::uint32_t kBase[kCount] = {0x00, 0x60, 0x20, 0x40};
  static constexpr std::uint32_t kBlockSize = 0x20;
  // Registers of a block.
  static constexpr std::uint32_t kStatus = 0x00;
  static constexpr std::uint32_t kFpgaPointer = 0x04;
  static constexpr std::uint32_t kControl = 0x08;
  static constexpr std::uint32_t kDriverPointer = 0x0C;
  static constexpr std::uint32_t kStartAddress = 0x10;
  static constexpr std::uint32_t kEndAddress = 0x14;
  static constexpr std::uint32_t kPacketSize = 0x18;
  // Status bits.
  static constexpr std::uint32_t kStopped = 1u << 0;
  static constexpr std::uint32_t kRunning = 1u << 1;
  static constexpr std::uint32_t kMsgdma = 1u << 16;
  static constexpr std::uint32_t kOutput = 1u << 17;
  // Control bits beside the threshold (bits 4..27).
  static constexpr std::uint32_t kStart = 1u << 0;
  static constexpr std::uint32_t kOutputRun = 1u << 3;
  static constexpr std::uint32_t kPio0 = 0x100;
  static constexpr std::uint32_t kPio1 = 0x110;
  static constexpr std::uint32_t kPioSize = 0x10;
  // The first PIO's bits per FIFO (none: -1).
  static constexpr int kOverflowBit[kCount] = {0, 5, 3, 4};
  static constexpr int kThresholdBit[kCount] = {1, 6, -1, -1};

  struct Knobs {
    // The board carries SGDMA engines: status bit 16 reads 0.
    bool sgdma = false;
    // FIFOs (bit n: FIFO n) whose status never follows a start or stop.
    std::uint32_t unacknowledged = 0;
    // FIFOs (bit n: FIFO n) that run host to board (status bit 17).
    std::uint32_t outputs = 0;
  };

  // Offsets are multiples of 4 (the caller checks); beyond the blocks and
  // the PIOs BAR 2 reads 0 and drops writes.
  std::uint32_t read32(std::uint32_t offset) const;
  void write32(std::uint32_t offset, std::uint32_t value);

  // An input FIFO's producer: one packet (the FIFO's packet size, or all of
  // `data` when none is set) at the FPGA pointer. False, nothing stored,
  // when the FIFO is not running, is an output FIFO, or has no room (the
  // ring keeps a packet free so that full never reads as empty): then the
  // overflow bit is pulsed.
  bool push(std::uint32_t fifo, const std::uint8_t* data, std::size_t length);
  // An output FIFO's consumer: `length` bytes from the FPGA pointer on.
  // False, nothing taken, when fewer wait (the underflow bit is pulsed).
  bool take(std::uint32_t fifo, std::uint8_t* data, std::size_t length);

  // The DMA engines' side of board memory, within the FIFO's ring.
  void readBoard(std::uint32_t fifo, std::uint32_t address, std::uint8_t* data, std::size_t length) const;
  void writeBoard(std::uint32_t fifo, std::uint32_t address, const std::uint8_t* data, std::size_t length);

  bool running(std::uint32_t fifo) const { return fifos_[fifo].running; }
  bool isOutput(std::uint32_t fifo) const { return (knobs_.outputs >> fifo) & 1; }
  std::uint32_t packetSize(std::uint32_t fifo) const { return fifos_[fifo].packet; }
  // Bytes between the driver pointer and the FPGA pointer of an input FIFO.
  std::uint32_t waiting(std::uint32_t fifo) const;
  std::size_t pagesHeld(std::uint32_t fifo) const { return fifos_[fifo].memory.pagesHeld(); }
  // Packets dropped for want of room.
  std::uint64_t dropped(std::uint32_t fifo) const { return fifos_[fifo].dropped; }

  AvalonPio& pio(std::uint32_t n) { return pios_[n]; }
  const AvalonPio& pio(std::uint32_t n) const { return pios_[n]; }
  void setKnobs(const Knobs& knobs) { knobs_ = knobs; }
  const Knobs& knobs() const { return knobs_; }

 private:
  struct Fifo {
    std::uint32_t fpga = 0;
    std::uint32_t control = 0;
    std::uint32_t driver = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t packet = 0;
    std::uint32_t frontier = 0;  // an output ring: the end of the last byte the host wrote
    bool running = false;
    bool stopped = true;  // the status bits as the FPGA last acknowledged them
    std::uint64_t dropped = 0;
    BoardMemory memory;
  };
  // The end of the ring the driver uses: whole packets from the start.
  static std::uint32_t ringEnd(const Fifo& f);
  static std::uint32_t distance(const Fifo& f, std::uint32_t from, std::uint32_t to);
  std::uint32_t advance(const Fifo& f, std::uint32_t at, std::uint64_t bytes) const;
  // Calls copy(address, offset, bytes) for the `length` bytes from the
  // FPGA pointer on (in two stretches across the ring's end), then moves it.
  template <class Copy>
  void atFpgaPointer(Fifo& f, std::size_t length, Copy&& copy);
  void writeControl(std::uint32_t n, std::uint32_t value);
  void release(std::uint32_t n);
  void checkThreshold(std::uint32_t n);

  Knobs knobs_;
  std::array<Fifo, kCount> fifos_;
  std::array<AvalonPio, 2> pios_;
};

}  // namespace pcisim
