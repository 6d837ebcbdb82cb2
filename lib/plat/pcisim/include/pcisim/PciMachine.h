// The simulated PCI functions of the machine description: each with its
// configuration space from the hardware ID, its memory BARs in PCI order
// and one interrupt line; a legacy board function (VEN_1172&DEV_0006) has
// the board's registers behind its two BARs, an Avalon board function
// (DEV_0DE4, DEV_0DE6) those of `AvalonFunction` behind its four. The device host builds its device
// stacks over these; every access is checked against the BAR and answered
// under the function's lock, so callers on several threads see one
// register at a time.
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pcisim/AvalonFunction.h"
#include "pcisim/BoardModel.h"
#include "pcisim/ConfigSpace.h"
#include "pcisim/Iommu.h"
#include "plat/devices.h"

namespace pcisim {

// A level-triggered line: while it is raised and the function's command
// register does not disable interrupts, the connected service routine is
// called once per raise.
class InterruptLine {
 public:
  explicit InterruptLine(std::uint8_t number) : number_(number) {}
  std::uint8_t number() const { return number_; }
  void connect(std::function<void()> service);
  void disconnect();
  // `enabled`: the command register's interrupt-disable bit is clear.
  void raise(bool enabled);
  void lower();
  bool isRaised() const;

 private:
  mutable std::mutex mutex_;  // guards service_ and raised_
  std::uint8_t number_;
  std::function<void()> service_;
  bool raised_ = false;
};

class PciFunction {
 public:
  PciFunction(const plat::PciFunctionEntry& entry, const PciIds& ids, std::vector<std::uint32_t> barSizes,
              std::vector<std::uint32_t> barAddresses, std::uint8_t interruptLine, std::unique_ptr<BoardModel> board,
              std::unique_ptr<AvalonFunction> avalon = nullptr);
  // A function whose hardware ID does not read: listed, with neither
  // configuration space (its reads and writes fail), BARs nor interrupt.
  PciFunction(const plat::PciFunctionEntry& entry, std::string hardwareIdError);

  // Why the hardware ID does not read; empty when it does.
  const std::string& hardwareIdError() const { return hardwareIdError_; }
  const plat::PciFunctionEntry& entry() const { return entry_; }
  const PciIds& ids() const { return ids_; }

  bool readConfig(std::size_t offset, void* buffer, std::size_t length) const;
  bool writeConfig(std::size_t offset, const void* buffer, std::size_t length);
  // A configuration read as the function's driver sees it over the bus: a
  // function that left the bus (an Avalon board gone) answers all ones, as
  // a read no function completes does.
  bool readConfigOnBus(std::size_t offset, void* buffer, std::size_t length) const;

  std::size_t barCount() const { return barSizes_.size(); }
  std::uint32_t barLength(std::size_t bar) const { return bar < barSizes_.size() ? barSizes_[bar] : 0; }
  std::uint32_t barAddress(std::size_t bar) const;
  // False, and nothing read or written, for a BAR the function does not
  // have, an offset that is no multiple of 4, four bytes that do not lie
  // within the BAR, or a function without register model (an Avalon
  // function without <board>: its BARs are sized and decoded, but nothing
  // answers them).
  bool read32(std::size_t bar, std::uint64_t offset, std::uint32_t& value);
  bool write32(std::size_t bar, std::uint64_t offset, std::uint32_t value);

  InterruptLine& interrupt() { return interrupt_; }
  void raiseInterrupt();

  // The acquisition's bytes for a DMA engine's FIFO (see LegacyDma), or on
  // an Avalon function one packet for FIFO `engine` (0..3, see
  // AvalonFifos::push: all or nothing); 0 for a function without board. A register write or a push that asserts the
  // DMA block's interrupt raises the line, one that deasserts it lowers
  // it, after the function's lock is released.
  std::size_t pushFifo(std::uint32_t engine, const std::uint8_t* data, std::size_t length);

  // Runs the board's acquisition up to the machine clock's reading `ticks`
  // (nanoseconds), its scans into DMA engine 0's FIFO; raises the line
  // when that asserts the DMA block's interrupt. Nothing for a function
  // without board.
  void runAcquisition(std::uint64_t ticks);
  // The same, unless another thread holds the function's lock: false then,
  // and nothing run.
  bool tryRunAcquisition(std::uint64_t ticks);

  // The board's registers (BAR 1 of an Avalon function); null for a
  // function without board.
  BoardModel* board() { return avalon_ ? &avalon_->board() : board_.get(); }
  // The Avalon function's model; null for any other function.
  AvalonFunction* avalon() { return avalon_.get(); }
  // The CAN FD transmitter's next frame end (none without one on the bus).
  std::optional<std::uint64_t> nextEventTicks();
  // Runs `use` under the function's lock (tests and knobs), on the board
  // as it is at the clock's reading.
  template <class Use>
  auto withBoard(Use&& use) {
    std::lock_guard<std::mutex> lock(mutex_);
    catchUp();
    return use(board());
  }
  template <class Use>
  auto withAvalon(Use&& use) {
    std::lock_guard<std::mutex> lock(mutex_);
    catchUp();
    return use(avalon_.get());
  }

 private:
  bool inBar(std::size_t bar, std::uint64_t offset) const;
  // With the lock held: true when the line is to be raised (a source of it
  // asserted that was not).
  bool lineRises();
  // Runs the acquisition with `lock` (the function's) held, and releases
  // it before the line is raised.
  void stepAcquisition(std::uint64_t ticks, std::unique_lock<std::mutex>& lock);
  // With the lock held: a function that a step of the clock found held runs
  // up to the clock's reading before an access reads or changes its state.
  void catchUp();
  friend class PciMachine;  // sets machineNow_

  plat::PciFunctionEntry entry_;
  std::string hardwareIdError_;
  PciIds ids_;
  std::vector<std::uint32_t> barSizes_;
  mutable std::mutex mutex_;  // guards config_ and the board's registers
  ConfigSpace config_;
  InterruptLine interrupt_;
  std::unique_ptr<BoardModel> board_;
  std::unique_ptr<AvalonFunction> avalon_;
  std::uint32_t asserted_ = 0;                              // the sources asserted at the last look; guarded by mutex_
  const std::atomic<std::uint64_t>* machineNow_ = nullptr;  // the machine's clock; null: none
  std::uint64_t steppedTo_ = 0;                             // the reading the acquisition ran up to; guarded by mutex_
};

class PciMachine {
 public:
  // Where the functions' BARs are decoded: from kMemoryBase, function by
  // function and each function's BARs in order, each aligned to its size;
  // a machine whose BARs pass 4 GiB is not built.
  static constexpr std::uint64_t kMemoryBase = 0xC0000000u;
  static constexpr std::uint64_t kMemoryEnd = 0x100000000u;
  static constexpr std::size_t kMaxFunctions = 256;

  // The functions of <root>/machine/devices.xml, with the board listing
  // "BoardListing.xml" of `listingFolder` (the library's folder). False
  // with `error` (nothing built) when the description does not read or a
  // board function cannot be built (a board needs a hardware ID that
  // reads); a function without board whose hardware ID does not read is
  // listed with its error.
  // `keep`, when given, picks the functions to build.
  bool load(const std::filesystem::path& listingFolder, std::string& error,
            const std::function<bool(const plat::PciFunctionEntry&)>& keep = {});
  // The same from the parsed functions and a loaded listing.
  bool build(const std::vector<plat::PciFunctionEntry>& entries, const pugi::xml_document& listing, std::string& error);

  std::size_t size() const { return functions_.size(); }
  PciFunction& at(std::size_t index) { return *functions_.at(index); }
  // By instance id, any case; null when absent.
  PciFunction* find(const std::string& instanceId);

  // The function, BAR and offset a physical range lies in; none when no
  // BAR whose function decodes memory (command bit 1) holds it whole.
  struct Location {
    PciFunction* function = nullptr;
    std::size_t bar = 0;
    std::uint64_t offset = 0;
  };
  std::optional<Location> resolve(std::uint64_t physical, std::uint64_t length);

  // The machine's clock, in nanoseconds from the load; it moves only by
  // `advance`. A test steps it; the device host calls `advance` with the
  // real time that passed, from one thread, a few times per millisecond.
  // Each step runs every board's acquisition up to the new reading.
  std::uint64_t now() const { return now_.load(std::memory_order_acquire); }
  void advance(std::uint64_t nanoseconds);
  // The same step for a clock that follows the real one (the device host's):
  // it waits for no function another thread holds; such a board runs up to
  // the reading at its next access or a later step, so the others keep
  // their pace meanwhile.
  void advanceInRealTime(std::uint64_t nanoseconds);
  // The earliest reading at which a function has something to do that
  // cannot wait for the next step (a CAN FD frame's end on the bus); none
  // while no function has.
  std::optional<std::uint64_t> nextEventTicks();
  // Called whenever a function schedules such an event, by the thread that
  // does (the device host wakes its clock with it); null: nobody is told.
  void setWakeHook(std::function<void()> wake);

  // How the functions reach host memory (the device host maps the driver's
  // locked buffers with it).
  Iommu& iommu() { return *iommu_; }

 private:
  std::vector<std::unique_ptr<PciFunction>> functions_;
  std::unique_ptr<Iommu> iommu_ = std::make_unique<Iommu>();
  std::mutex clockMutex_;           // one step of the clock at a time
  std::vector<PciFunction*> busy_;  // guarded by clockMutex_: the functions a step found held
  std::atomic<std::uint64_t> now_{0};
  std::mutex wakeMutex_;  // guards wake_; taken under a function's lock
  std::function<void()> wake_;
};

// The memory BARs of a function of these IDs: the legacy board function
// (1172:0006) has BAR 0 (DMA engine) and BAR 1 (board registers); the
// Avalon board functions (1172:0DE4, 1172:0DE6) have BARs 0 to 3; other
// functions have none.
std::vector<std::uint32_t> barSizesOf(const PciIds& ids);

}  // namespace pcisim
