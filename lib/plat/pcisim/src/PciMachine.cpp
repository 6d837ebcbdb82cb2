// The machine's simulated PCI functions.
#include "pcisim/PciMachine.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>

namespace pcisim {
namespace {

constexpr std::uint16_t kBoardVendor = 0x1172;
constexpr std::uint16_t kLegacyBoard = 0x0006;

bool isLegacyBoard(const PciIds& ids) { return ids.vendor == kBoardVendor && ids.device == kLegacyBoard; }
bool isAvalonBoard(const PciIds& ids) {
  return ids.vendor == kBoardVendor && (ids.device == 0x0DE4 || ids.device == 0x0DE6);
}

bool equalNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

void InterruptLine::connect(std::function<void()> service) {
  std::lock_guard<std::mutex> lock(mutex_);
  service_ = std::move(service);
}

void InterruptLine::disconnect() {
  std::lock_guard<std::mutex> lock(mutex_);
  service_ = nullptr;
}

void InterruptLine::raise(bool enabled) {
  std::function<void()> service;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    raised_ = true;
    if (enabled) service = service_;
  }
  // Called without the line's lock: the routine lowers the line.
  if (service) service();
}

void InterruptLine::lower() {
  std::lock_guard<std::mutex> lock(mutex_);
  raised_ = false;
}

bool InterruptLine::isRaised() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return raised_;
}

std::vector<std::uint32_t> barSizesOf(const PciIds& ids) {
  if (isLegacyBoard(ids)) return {BoardModel::kBar0Size, BoardModel::kBar1Size};
  // Each the power of two above the last register the board's objects
  // use: BAR 0 the interrupt demultiplexer and the DMA engines up to the
  // prefetcher of the engine at 0x4100; BAR 1 the I2C master, the CAN
  // controllers' SPI master at 0x6000 and the four CAN FD transmit buffers
  // from 0x7000 in steps of 0x1000; BAR 2 the FIFO blocks, the PIO cores
  // at 0x100 and 0x110 and the UART block at 0x140; BAR 3 the 16 MiB of
  // firmware flash with its status and control registers from 0x1000000.
  if (isAvalonBoard(ids)) return {0x8000, 0x10000, 0x1000, 0x2000000};
  return {};
}

PciFunction::PciFunction(const plat::PciFunctionEntry& entry, const PciIds& ids, std::vector<std::uint32_t> barSizes,
                         std::vector<std::uint32_t> barAddresses, std::uint8_t interruptLine,
                         std::unique_ptr<BoardModel> board, std::unique_ptr<AvalonFunction> avalon)
    : entry_(entry),
      ids_(ids),
      barSizes_(std::move(barSizes)),
      config_(ids, barSizes_, barAddresses, interruptLine),
      interrupt_(interruptLine),
      board_(std::move(board)),
      avalon_(std::move(avalon)) {}

PciFunction::PciFunction(const plat::PciFunctionEntry& entry, std::string hardwareIdError)
    : entry_(entry), hardwareIdError_(std::move(hardwareIdError)), config_(PciIds{}, {}, {}, 0), interrupt_(0) {}

bool PciFunction::readConfig(std::size_t offset, void* buffer, std::size_t length) const {
  if (!hardwareIdError_.empty()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  return config_.read(offset, buffer, length);
}

bool PciFunction::readConfigOnBus(std::size_t offset, void* buffer, std::size_t length) const {
  if (!hardwareIdError_.empty()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!avalon_ || !avalon_->knobs().boardGone) return config_.read(offset, buffer, length);
  if (!buffer || offset > kConfigSpaceSize || length > kConfigSpaceSize - offset) return false;
  std::memset(buffer, 0xFF, length);
  return true;
}

bool PciFunction::writeConfig(std::size_t offset, const void* buffer, std::size_t length) {
  if (!hardwareIdError_.empty()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  return config_.write(offset, buffer, length);
}

std::uint32_t PciFunction::barAddress(std::size_t bar) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return config_.barAddress(bar);
}

bool PciFunction::inBar(std::size_t bar, std::uint64_t offset) const {
  return bar < barSizes_.size() && offset % 4 == 0 && offset + 4 <= barSizes_[bar];
}

bool PciFunction::read32(std::size_t bar, std::uint64_t offset, std::uint32_t& value) {
  if (!inBar(bar, offset)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  catchUp();
  if (avalon_) {
    value = avalon_->read32(static_cast<std::uint32_t>(bar), static_cast<std::uint32_t>(offset));
    return true;
  }
  if (!board_) return false;
  value = board_->read32(static_cast<std::uint32_t>(bar), static_cast<std::uint32_t>(offset));
  return true;
}

bool PciFunction::write32(std::size_t bar, std::uint64_t offset, std::uint32_t value) {
  if (!inBar(bar, offset)) return false;
  bool rises = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    catchUp();
    if (avalon_)
      avalon_->write32(static_cast<std::uint32_t>(bar), static_cast<std::uint32_t>(offset), value);
    else if (board_)
      board_->write32(static_cast<std::uint32_t>(bar), static_cast<std::uint32_t>(offset), value);
    else
      return false;
    rises = lineRises();
  }
  // The service routine reads the registers again: called unlocked.
  if (rises) raiseInterrupt();
  return true;
}

std::size_t PciFunction::pushFifo(std::uint32_t engine, const std::uint8_t* data, std::size_t length) {
  std::size_t taken = 0;
  bool rises = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    catchUp();
    if (avalon_) {
      if (engine >= AvalonFifos::kCount) return 0;
      taken = avalon_->fifos().push(engine, data, length) ? length : 0;
    } else {
      if (!board_ || engine > 1) return 0;
      taken = board_->dma().pushFifo(engine, data, length);
    }
    rises = lineRises();
  }
  if (rises) raiseInterrupt();
  return taken;
}

void PciFunction::runAcquisition(std::uint64_t ticks) {
  std::unique_lock<std::mutex> lock(mutex_);
  stepAcquisition(ticks, lock);
}

bool PciFunction::tryRunAcquisition(std::uint64_t ticks) {
  std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  stepAcquisition(ticks, lock);
  return true;
}

void PciFunction::catchUp() {
  if (!machineNow_) return;
  const std::uint64_t ticks = machineNow_->load(std::memory_order_acquire);
  if (ticks <= steppedTo_) return;
  steppedTo_ = ticks;
  if (avalon_)
    avalon_->runAcquisition(ticks);
  else if (board_)
    board_->runAcquisition(ticks);
}

void PciFunction::stepAcquisition(std::uint64_t ticks, std::unique_lock<std::mutex>& lock) {
  bool rises = false;
  {
    steppedTo_ = std::max(steppedTo_, ticks);
    if (avalon_)
      avalon_->runAcquisition(ticks);
    else if (board_)
      board_->runAcquisition(ticks);
    else
      return;
    rises = lineRises();
  }
  lock.unlock();
  if (rises) raiseInterrupt();
}

std::optional<std::uint64_t> PciFunction::nextEventTicks() {
  // Only a CAN FD transmitter schedules events, and a function has it from
  // its making on: the others answer without waiting for their lock.
  if (!avalon_ || !avalon_->canFdTx()) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  return avalon_->canFdTx()->nextDueNs();
}

std::optional<std::uint64_t> PciMachine::nextEventTicks() {
  std::optional<std::uint64_t> next;
  for (auto& function : functions_) {
    const std::optional<std::uint64_t> due = function->nextEventTicks();
    if (due && (!next || *due < *next)) next = due;
  }
  return next;
}

void PciMachine::setWakeHook(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(wakeMutex_);
  wake_ = std::move(wake);
}

void PciMachine::advance(std::uint64_t nanoseconds) {
  std::lock_guard<std::mutex> step(clockMutex_);
  const std::uint64_t ticks = now_.load(std::memory_order_relaxed) + nanoseconds;
  now_.store(ticks, std::memory_order_release);
  for (auto& function : functions_) function->runAcquisition(ticks);
}

void PciMachine::advanceInRealTime(std::uint64_t nanoseconds) {
  std::lock_guard<std::mutex> step(clockMutex_);
  const std::uint64_t ticks = now_.load(std::memory_order_relaxed) + nanoseconds;
  now_.store(ticks, std::memory_order_release);
  // A function whose lock another thread holds (a register access that
  // waits out its I2C bus time, say) must not hold up every other board's
  // acquisition: it is stepped once the others are, and when it is still
  // held then, by its next access or a later step, which run it up to the
  // clock's reading.
  busy_.clear();
  for (auto& function : functions_)
    if (!function->tryRunAcquisition(ticks)) busy_.push_back(function.get());
  for (PciFunction* function : busy_) function->tryRunAcquisition(ticks);
}

bool PciFunction::lineRises() {
  // The sources behind the line: the Avalon demultiplexer's enabled lines,
  // or the legacy DMA block's one interrupt.
  std::uint32_t sources = 0;
  if (avalon_)
    sources = avalon_->assertedLines();
  else
    sources = board_->dma().interruptAsserted() ? 1u : 0u;
  // A source that asserts while another holds the line up is delivered
  // too: the routine may have read the sources before it came, and a level
  // that never falls would keep it from ever being served.
  const bool rises = (sources & ~asserted_) != 0;
  if (!sources && asserted_) interrupt_.lower();
  asserted_ = sources;
  return rises;
}

void PciFunction::raiseInterrupt() {
  bool enabled = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    enabled = !(config_.command() & ConfigSpace::kCommandInterruptDisable);
  }
  interrupt_.raise(enabled);
}

bool PciMachine::load(const std::filesystem::path& listingFolder, std::string& error,
                      const std::function<bool(const plat::PciFunctionEntry&)>& keep) {
  std::vector<plat::PciFunctionEntry> entries;
  if (!plat::readPciFunctions(entries, error)) return false;
  if (keep) entries.erase(std::remove_if(entries.begin(), entries.end(), std::not_fn(keep)), entries.end());
  pugi::xml_document listing;
  const std::filesystem::path file = listingFolder / "BoardListing.xml";
  const bool anyBoard =
      std::any_of(entries.begin(), entries.end(), [](const plat::PciFunctionEntry& e) { return e.board.has_value(); });
  if (anyBoard) {
    const pugi::xml_parse_result parsed = listing.load_file(file.c_str());
    if (!parsed) {
      error = "the board listing " + file.string() + " does not read: " + parsed.description();
      return false;
    }
  }
  return build(entries, listing, error);
}

bool PciMachine::build(const std::vector<plat::PciFunctionEntry>& entries, const pugi::xml_document& listing,
                       std::string& error) {
  functions_.clear();
  if (entries.size() > kMaxFunctions) {
    error = "the machine description has " + std::to_string(entries.size()) + " PCI functions, more than " +
            std::to_string(kMaxFunctions);
    return false;
  }
  std::vector<std::unique_ptr<PciFunction>> built;
  std::uint64_t next = kMemoryBase;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const plat::PciFunctionEntry& entry = entries[k];
    PciIds ids;
    std::string idError;
    if (!parseHardwareId(entry.hardwareId, ids, idError)) {
      // The bus still lists the function, so its driver sees the ID it
      // cannot read; only a board needs IDs to be built.
      if (entry.board) {
        error = "device '" + entry.instanceId + "': " + idError;
        return false;
      }
      built.push_back(std::make_unique<PciFunction>(entry, idError));
      continue;
    }
    std::vector<std::uint32_t> sizes = barSizesOf(ids);
    std::unique_ptr<BoardModel> board;
    std::unique_ptr<AvalonFunction> avalon;
    ListedBoard listed;
    if ((isLegacyBoard(ids) || isAvalonBoard(ids)) && entry.board &&
        findListedBoard(listing, *entry.board, listed, error)) {
      // The board's FPGA decides the function that carries it: the driver
      // picks its back end by the function's device ID.
      if (listed.avalon != isAvalonBoard(ids)) {
        error = "device '" + entry.instanceId + "': " + listed.displayName + " has the " +
                (listed.avalon ? "Avalon FPGA and is carried by a function 1172:0DE4 or 1172:0DE6"
                               : "legacy FPGA and is carried by a function 1172:0006") +
                ", not " + entry.hardwareId;
        return false;
      }
      board = BoardModel::create(entry, static_cast<std::int32_t>(k), listing, error);
      if (!board) return false;
      if (isAvalonBoard(ids)) {
        avalon = std::make_unique<AvalonFunction>(std::move(board), iommu_.get());
      } else {
        board->dma().setIommu(iommu_.get());
      }
    } else if (isLegacyBoard(ids) || (isAvalonBoard(ids) && entry.board)) {
      // Refused with the reason: no <board>, or one the listing lacks.
      board = BoardModel::create(entry, static_cast<std::int32_t>(k), listing, error);
      if (!board) return false;
    } else if (entry.board) {
      error =
          "device '" + entry.instanceId + "': " + entry.hardwareId + " has no register model here and takes no <board>";
      return false;
    }
    std::vector<std::uint32_t> addresses;
    for (std::uint32_t size : sizes) {
      next = (next + size - 1) & ~std::uint64_t{size - 1};
      if (next + size > kMemoryEnd) {
        error = "device '" + entry.instanceId + "': its BARs do not fit below 4 GiB after those of " +
                std::to_string(k) + " functions";
        return false;
      }
      addresses.push_back(static_cast<std::uint32_t>(next));
      next += size;
    }
    // Lines 16 and up, as an I/O APIC hands them out.
    const auto line = static_cast<std::uint8_t>(16 + k % 224);
    if (avalon && avalon->canFdTx()) {
      avalon->canFdTx()->setOnSend([this] {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        if (wake_) wake_();
      });
    }
    built.push_back(std::make_unique<PciFunction>(entry, ids, std::move(sizes), std::move(addresses), line,
                                                  std::move(board), std::move(avalon)));
    built.back()->machineNow_ = &now_;
  }
  // The clock reads from the load, as the new functions' own clocks do.
  std::lock_guard<std::mutex> step(clockMutex_);
  functions_ = std::move(built);
  now_.store(0, std::memory_order_release);
  return true;
}

PciFunction* PciMachine::find(const std::string& instanceId) {
  for (auto& f : functions_)
    if (equalNoCase(f->entry().instanceId, instanceId)) return f.get();
  return nullptr;
}

std::optional<PciMachine::Location> PciMachine::resolve(std::uint64_t physical, std::uint64_t length) {
  for (auto& f : functions_) {
    std::uint16_t command = 0;
    f->readConfig(0x04, &command, 2);
    if (!(command & ConfigSpace::kCommandMemory)) continue;
    for (std::size_t bar = 0; bar < f->barCount(); ++bar) {
      const std::uint64_t base = f->barAddress(bar);
      const std::uint64_t size = f->barLength(bar);
      if (base != 0 && physical >= base && length <= size && physical - base <= size - length)
        return Location{f.get(), bar, physical - base};
    }
  }
  return std::nullopt;
}

}  // namespace pcisim
