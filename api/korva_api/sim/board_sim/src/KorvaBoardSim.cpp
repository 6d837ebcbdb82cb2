/*
 * Joins the register space, the bus and filter simulators, the DMA rings and the added blocks into
 * one board and answers the API calls made on it. Blocks have to be added before init, which binds
 * them to the shared context_. initDmaBuffer then lays the rings over host memory, and the start
 * and stop calls move the host's running flag, the state machine and the sample generator
 * together. Waiting calls poll in rounds and sleep in between, and interruptWaits ends that sleep.
 */
#include "board_sim/KorvaBoardSim.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <numeric>
#include <stdexcept>

#include "ApiReturnCode.h"
#include "board_sim/InterpolationMemorySim.h"

namespace sim {

namespace {
constexpr std::uint32_t kAoStreamBytes = 0x10000000;
// Upper bound on the polls of a waiting call, so that it returns even when no data comes.
constexpr int kWaitRounds = 19;
constexpr std::uint32_t kFpgaTemperature = 0x7F0;
constexpr std::uint32_t kFpgaTemperatureReading = 42 * 4096 + 2048;
}  // namespace

KorvaBoardSim::KorvaBoardSim() = default;

void KorvaBoardSim::addBlock(std::unique_ptr<IfBoardSimBlock> block) {
  if (block) blocks_.push_back(std::move(block));
}

// With two blocks of the same name the one added first is found. The board keeps ownership of the
// returned block; null means there is no such block.
IfBoardSimBlock* KorvaBoardSim::block(const std::string& name) const {
  for (const auto& b : blocks_) {
    if (name == b->name()) return b.get();
  }
  return nullptr;
}

bool KorvaBoardSim::init(std::int32_t boardIndex, IfSimSystem* system) {
  if (!system) return false;
  context_.boardIndex = boardIndex;
  context_.system = system;
  context_.host = &system->boardHost(boardIndex);
  // Resetting the BARs drops all callbacks, so this comes before the init and bind calls below,
  // which may install theirs.
  context_.bar.reset(boardIndex);
  // The rings have to exist before setUpAoStreamMemory, which does nothing without the stream
  // ring.
  for (auto& ring : dmaRings_) ring = system->acquisition().makeRing();
  aoStreamRing_ = system->acquisition().makeRing();

  dioBus_.init(context_);
  i2c_.init(context_);
  aoAmpGen_.init(context_);
  iir_.init(context_);
  fir_.init(context_);
  acqSM_.init(context_);
  for (auto& b : blocks_) b->bind(context_);

  setUpAoStreamMemory();
  const SimBoardIdentity identity = context_.host->identity();
  // Written without notification: these are start values, not writes by the host, and must not
  // trigger a simulator.
  context_.bar.writeRegister(1, 0x00, identity.baseModel, false);
  context_.bar.writeRegister(1, 0x04, identity.fwRevision, false);
  context_.bar.writeRegister(1, 0x0C, identity.featureField, false);
  // The FPGA's die temperature, steady at 42.5 degrees (1/4096 degrees).
  context_.bar.writeRegister(1, kFpgaTemperature, kFpgaTemperatureReading, false);
  return true;
}

std::int32_t KorvaBoardSim::resetPeripherals() {
  if (!context_.host) return ApiFailed;
  // The result is that of the I2C devices alone. The blocks are reset even when it reports a
  // failure.
  const std::int32_t result = i2c_.createBoardDevices();
  for (auto& b : blocks_) b->resetPeripherals();
  setUpAoStreamMemory();
  return result;
}

void KorvaBoardSim::resetRegisters() {
  if (!context_.host) return;
  acqSM_.resetRegisters();
  aoAmpGen_.resetRegisters();
  iir_.resetRegisters();
  fir_.resetRegisters();
  for (auto& b : blocks_) b->resetRegisters();
}

// Lays the stream ring out byte by byte over 256 MiB, until initDmaBuffer gives it the scan layout
// of the output buffer. Repeated calls keep the memory where it is, since the size does not
// change.
void KorvaBoardSim::setUpAoStreamMemory() {
  if (!isAoBoard() || !aoStreamRing_) return;
  aoStreamMemory_.resize(kAoStreamBytes);
  aoStreamRing_->setup(1, 1, kAoStreamBytes, reinterpret_cast<std::uint64_t>(aoStreamMemory_.data()));
}

std::int32_t KorvaBoardSim::readRegister(std::uint32_t bar, std::uint32_t offset, std::uint32_t* out) {
  if (!isOpen_) return ApiFailed;
  if (!out) return ApiNullParam;
  std::uint32_t value = 0;
  if (!context_.bar.readRegister(bar, offset, value)) return ApiInvalidRegister;
  *out = value;
  return ApiSuccess;
}

std::int32_t KorvaBoardSim::writeRegister(std::uint32_t bar, std::uint32_t offset, std::uint32_t value) {
  if (!isOpen_) return ApiFailed;
  context_.bar.writeRegister(bar, offset, value, true);
  return ApiSuccess;
}

// Null for any index but 0 and 1, and also before init has made the rings. Callers have to check
// it.
std::shared_ptr<IfSimRing> KorvaBoardSim::dmaRing(std::int32_t buffer) const {
  return buffer == 0 || buffer == 1 ? dmaRings_[buffer] : nullptr;
}

std::int32_t KorvaBoardSim::initDmaBuffer(std::int32_t buffer, std::uint64_t address, std::uint32_t scanSize,
                                          std::uint32_t blockSize, std::uint32_t blockCount) {
  const auto ring = dmaRing(buffer);
  if (!ring) return ApiFailed;
  // The polls of the input ring run without the API lock: the rings change
  // only under the lock the polls take, and not while the board acquires,
  // when its generators write into them and the host may free the memory
  // they were laid over.
  const bool laidOut = acq().setUpRings(context_.boardIndex, [&] {
    // The geometry is kept apart from the ring because the waiting calls need the block size
    // without taking the lock.
    dmaGeometry_[buffer].set(scanSize, blockSize, blockCount);
    if (!ring->setup(scanSize, blockSize, blockCount, address)) return false;
    // Address 0 sets the layout without memory behind it, so there is nothing to clear or to
    // attach.
    if (address == 0) return true;
    if (buffer == 0) {
      ring->clear();
    } else if (isAoBoard() && std::uint64_t{scanSize} * blockSize != 0 && !aoStreamMemory_.empty()) {
      // Computed in 64 bits so that the product cannot overflow. Scans of 16 bytes in blocks of
      // 1000 make 16000 bytes, and 16777 whole blocks fit into the stream memory. A product of 0
      // was excluded above, as it would divide by zero.
      const std::uint64_t scanBytes = std::uint64_t{scanSize} * blockSize;
      aoStreamRing_->setup(scanSize, blockSize, static_cast<std::uint32_t>(kAoStreamBytes / scanBytes),
                           reinterpret_cast<std::uint64_t>(aoStreamMemory_.data()));
    }
    return true;
  });
  if (!laidOut) return ApiFailed;
  // Only the input ring with real memory is handed to the acquisition, which fills it.
  if (address != 0 && buffer == 0 && !acq().attachRing(context_.boardIndex, ring)) return ApiFailed;
  return dmaSM_.init();
}

std::int32_t KorvaBoardSim::getDmaBuffer(std::int32_t buffer, std::uint64_t* address, std::uint32_t* scanSize,
                                         std::uint32_t* blockSize, std::uint32_t* blockCount) {
  const auto ring = dmaRing(buffer);
  if (!ring) return ApiFailed;
  // All four pointers are checked before the first is written, so a failing call leaves the
  // caller's values alone.
  if (!address || !scanSize || !blockSize || !blockCount) return ApiNullParam;
  *address = ring->data();
  *scanSize = ring->scanSize();
  *blockSize = ring->blockSize();
  *blockCount = ring->blockCount();
  return ApiSuccess;
}

std::int32_t KorvaBoardSim::openDma(std::int32_t buffer) {
  // Only buffer 0 has a DMA state machine. Opening, starting and closing buffer 1 succeed without
  // doing anything.
  return buffer == 0 ? dmaSM_.open() : buffer == 1 ? ApiSuccess : ApiFailed;
}
std::int32_t KorvaBoardSim::startDma(std::int32_t buffer) {
  return buffer == 0 ? dmaSM_.start() : buffer == 1 ? ApiSuccess : ApiFailed;
}
std::int32_t KorvaBoardSim::closeDma(std::int32_t buffer) {
  return buffer == 0 ? dmaSM_.close() : buffer == 1 ? ApiSuccess : ApiFailed;
}

// Turns the scan layout into samples ordered by bit offset. Entries that are not discrete, and all
// sub-entries, become one sample each; discrete entries are first collected and then merged into
// words or bytes.
SimScanDescriptor KorvaBoardSim::buildScanDescriptor(const SimBoardScanLayout& layout) const {
  SimScanDescriptor descriptor;
  std::vector<const SimScanEntry*> discrete;
  auto sampleOf = [](const SimScanEntry& e) {
    return SimScanSample{e.type, e.index, e.bitOffset, e.bitSize, e.channelMask};
  };
  for (const auto& entry : layout.entries) {
    if (entry.type == kScanEntryDiscrete) {
      discrete.push_back(&entry);
    } else {
      descriptor.samples.push_back(sampleOf(entry));
    }
    for (const auto& sub : entry.subEntries) descriptor.samples.push_back(sampleOf(sub));
  }
  const std::uint32_t unit = layout.discretePacking == 0 ? 32 : 8;
  const bool byOffset = layout.discretePacking == 0;
  // Packing 0 groups by position in the scan, 1, 3 and 4 by channel index. For any other value the
  // discrete entries yield no samples.
  const bool byIndex = layout.discretePacking == 1 || layout.discretePacking == 3 || layout.discretePacking == 4;
  if (byOffset || byIndex) {
    std::stable_sort(discrete.begin(), discrete.end(),
                     [](const SimScanEntry* a, const SimScanEntry* b) { return a->bitOffset < b->bitOffset; });
    std::map<std::uint32_t, SimScanSample> groups;
    for (const SimScanEntry* e : discrete) {
      // By offset, entries at bits 64, 65 and 95 all get key 2 and become one 32-bit sample at bit
      // 64. By index, channels 8 to 15 share key 1 and become one 8-bit sample.
      const std::uint32_t key = byOffset ? e->bitOffset / unit : e->index / unit;
      SimScanSample& s = groups[key];
      s.type = e->type;
      s.channelIndex = e->index / unit;
      s.bitOffset = e->bitOffset / unit * unit;
      s.width = unit;
      // Only the channel mask adds up over a group. The other fields are overwritten by each
      // entry, so the one with the highest bit offset decides them.
      s.channelMask |= e->channelMask;
      s.merged = true;
    }
    for (const auto& [key, sample] : groups) descriptor.samples.push_back(sample);
  }
  // The merged samples were appended at the end, so the list is sorted again. The stable sort
  // keeps samples at the same offset in the order they were added.
  std::stable_sort(descriptor.samples.begin(), descriptor.samples.end(),
                   [](const SimScanSample& a, const SimScanSample& b) { return a.bitOffset < b.bitOffset; });
  descriptor.scanSize = layout.scanSize;
  return descriptor;
}

bool KorvaBoardSim::prepareScanDescriptors() {
  for (std::int32_t buffer = 0; buffer < 2; ++buffer) {
    // Cleared first, so a buffer without a layout does not keep the descriptor of an earlier run.
    scanDescriptors_[buffer] = {};
    if (!context_.host) continue;
    if (const auto layout = context_.host->scanLayout(buffer)) scanDescriptors_[buffer] = buildScanDescriptor(*layout);
  }
  return true;
}

std::int32_t KorvaBoardSim::prepareAcquisition() {
  if (!context_.host) return ApiFailed;
  // The generator needs preparing only when an external clock is set; otherwise the state machine
  // alone is prepared.
  if (context_.host->externalClock() != 0 && !acq().prepareBoard(context_.boardIndex)) return ApiFailed;
  return acqSM_.prepare();
}

std::int32_t KorvaBoardSim::startAcquisition() {
  if (!context_.host) return ApiFailed;
  // The blocks are told first, while the running flag is still down and no samples are generated.
  for (auto& b : blocks_) b->acquisitionStarting();
  context_.host->setAcqRunning(true);
  if (acqSM_.start() != ApiSuccess) return ApiFailed;
  return acq().startBoard(context_.boardIndex) ? ApiSuccess : ApiFailed;
}

std::int32_t KorvaBoardSim::startAllAcquisitions(const std::vector<std::int32_t>& followers) {
  if (!context_.host) return ApiFailed;
  context_.host->setAcqRunning(true);
  if (acqSM_.start() != ApiSuccess) return ApiFailed;
  // Passes the list to the generator to start the boards together, where startAcquisition starts
  // this board alone.
  return acq().startAll(followers) ? ApiSuccess : ApiFailed;
}

// Moves the flag and the state machine but leaves the generator alone, for a caller that controls
// it separately.
std::int32_t KorvaBoardSim::startAcquisitionState() {
  if (!context_.host) return ApiFailed;
  context_.host->setAcqRunning(true);
  return acqSM_.start() == ApiSuccess ? ApiSuccess : ApiFailed;
}

std::int32_t KorvaBoardSim::stopAcquisition() {
  if (!context_.host) return ApiFailed;
  // The flag goes down before the state machine and the generator stop, so code that checks it
  // already sees the board as stopped.
  context_.host->setAcqRunning(false);
  if (acqSM_.stop() != ApiSuccess) return ApiFailed;
  return acq().stopBoard(context_.boardIndex) ? ApiSuccess : ApiFailed;
}

std::int32_t KorvaBoardSim::stopAllAcquisitions() {
  if (!context_.host) return ApiFailed;
  context_.host->setAcqRunning(false);
  if (acqSM_.stop() != ApiSuccess) return ApiFailed;
  return acq().stopAll(context_.boardIndex) ? ApiSuccess : ApiFailed;
}

std::int32_t KorvaBoardSim::stopAcquisitionState() {
  if (!context_.host) return ApiFailed;
  context_.host->setAcqRunning(false);
  return acqSM_.stop() == ApiSuccess ? ApiSuccess : ApiFailed;
}

std::int32_t KorvaBoardSim::mapStatus(std::int32_t status) {
  return status == 0 ? ApiSuccess : status == 1 ? ApiOverwrite : ApiFixmeError;
}

std::int32_t KorvaBoardSim::getAvailSampleCount(std::int32_t buffer, std::uint32_t* count) {
  if (!count) return ApiNullParam;
  // An idle board has no samples, which is a success with count 0. This is checked before the
  // buffer number.
  if (acqSM_.isIdle()) {
    *count = 0;
    return ApiSuccess;
  }
  if (buffer != 0 || !context_.system) {
    *count = 0;
    return ApiFailed;
  }
  std::uint32_t scans = 0;
  if (!acq().readAvailable(context_.boardIndex, scans)) return mapStatus(acq().status(context_.boardIndex));
  *count = scans;
  return ApiSuccess;
}

// Same question as getAvailSampleCount, but noexcept and with a plain bool: the reason for a
// failure is not passed on.
bool KorvaBoardSim::quietAvailSampleCount(std::int32_t buffer, std::uint32_t& count) noexcept {
  if (acqSM_.isIdle()) {
    count = 0;
    return true;
  }
  return buffer == 0 && context_.system && acq().quietAvailable(context_.boardIndex, count);
}

std::int32_t KorvaBoardSim::setFreeSampleCount(std::int32_t buffer, std::uint32_t count) {
  if (buffer != 0 || !context_.system) return ApiFailed;
  return acq().setFreeSamples(context_.boardIndex, count) ? ApiSuccess : ApiFailed;
}

void KorvaBoardSim::interruptWaits() {
  {
    std::lock_guard lock(waitMutex_);
    // Changed under the mutex, so a waiter cannot miss it between testing its condition and going
    // to sleep.
    ++waitGeneration_;
  }
  waitCondition_.notify_all();
}

// Returns true when interrupted and false when the time ran out. Comparing with the caller's
// generation also catches an interrupt that came before this sleep began, and spurious wake-ups do
// not end it.
bool KorvaBoardSim::sleepInterruptible(std::uint32_t ms, std::uint64_t generation) {
  std::unique_lock lock(waitMutex_);
  return waitCondition_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return waitGeneration_ != generation; });
}

// Estimates how long the missing scans take at the current rate: 500 scans at 10000 Hz give 50 ms.
// The result is at least 1, so a polling loop does not spin.
std::uint32_t KorvaBoardSim::sleepFor(std::uint32_t missing, std::int32_t rateIndex) const {
  const double rate = context_.host ? context_.host->sampleRate(rateIndex).rateHz : 0.0;
  // A rate of 0 (not set yet) would make the pause infinite: poll at the
  // shortest pause instead.
  if (!(rate > 0)) return 1;
  const double ms = static_cast<double>(static_cast<std::uint32_t>(missing * 1000u)) / rate;
  // Converting a double beyond the 32-bit range is undefined, so such values are capped first.
  return std::max<std::uint32_t>(1, ms >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(ms));
}

// Waits until a whole block has been generated, then reports what is available. Running out of
// rounds or being interrupted is a success with count 0, so callers have to look at the count as
// well.
std::int32_t KorvaBoardSim::waitAvailSampleCount(std::int32_t buffer, std::uint32_t* count) {
  if (!count) return ApiNullParam;
  *count = 0;
  if (buffer != 0 || !context_.system) return ApiSuccess;
  std::uint64_t generation;
  {
    std::lock_guard lock(waitMutex_);
    // Taken once before the first poll. An interrupt that arrives during a poll then ends the next
    // sleep at once.
    generation = waitGeneration_;
  }
  // Read once, so all rounds compare with the same block size.
  const std::uint32_t blockSize = dmaGeometry_[0].blockSize.load(std::memory_order_relaxed);
  for (int round = 0; round < kWaitRounds; ++round) {
    std::uint64_t generated = 0;
    if (!acq().pollScans(context_.boardIndex, generated)) return mapStatus(acq().status(context_.boardIndex));
    if (generated >= blockSize) {
      std::uint32_t available = 0;
      const std::int32_t result = getAvailSampleCount(0, &available);
      if (result != ApiSuccess) return result;
      *count = available;
      return ApiSuccess;
    }
    // Cannot underflow, as fewer scans than a block were generated when this line is reached.
    const auto missing = static_cast<std::uint32_t>(blockSize - generated);
    if (sleepInterruptible(sleepFor(missing, 0), generation)) return ApiSuccess;
  }
  return ApiSuccess;
}

std::int32_t KorvaBoardSim::getBufferFreeMem(std::int32_t buffer, std::uint32_t* freeScans) {
  const auto ring = dmaRing(buffer);
  if (!ring) return ApiFailed;
  if (!freeScans) return ApiNullParam;
  *freeScans = ring->freeScans();
  const bool acquiring = context_.host && context_.host->isAcqRunning();
  // An empty stream ring during an acquisition means the output has run out of data. The number of
  // free scans has been stored by then and is valid with either code.
  return acquiring && aoStreamRing_ && aoStreamRing_->isEmpty() ? ApiOverwrite : ApiSuccess;
}

std::int32_t KorvaBoardSim::waitBufferFreeMem(std::int32_t buffer, std::uint32_t* freeScans) {
  if (!freeScans) return ApiNullParam;
  // The caller has to pass in 0; any other value is refused.
  if (*freeScans != 0) return ApiFailed;
  const auto ring = dmaRing(buffer);
  if (!ring) return ApiFailed;
  std::uint64_t generation;
  {
    std::lock_guard lock(waitMutex_);
    generation = waitGeneration_;
  }
  const std::uint32_t blockSize = dmaGeometry_[buffer].blockSize.load(std::memory_order_relaxed);
  for (int round = 0; round < kWaitRounds; ++round) {
    const std::uint32_t available = ring->freeScans();
    const bool acquiring = context_.host && context_.host->isAcqRunning();
    // Checked in every round and before the free space, so an output that has run dry is reported
    // even when there is room for a block.
    if (acquiring && aoStreamRing_ && aoStreamRing_->isEmpty()) return ApiOverwrite;
    if (available >= blockSize) {
      *freeScans = available;
      return ApiSuccess;
    }
    // The pause follows the rate of this buffer. Unlike waitAvailSampleCount, an interrupt or the
    // end of the rounds is a failure here, and the caller's value stays 0.
    if (sleepInterruptible(sleepFor(blockSize - available, buffer), generation)) return ApiFailed;
  }
  return ApiFailed;
}

std::int32_t KorvaBoardSim::getBufferInfo(std::uint32_t code, std::uint64_t* value) {
  if (!value) return ApiNullParam;
  const auto ring0 = dmaRings_[0], ring1 = dmaRings_[1];
  if (!ring0 || !ring1) {
    *value = 0;
    return ApiFixmeError;
  }
  // Codes 514, 515 and 517 ask for start, end and size of buffer 1; 1296, 1297 and 1299 ask the
  // same of buffer 0. The end is the address just past the last byte: start 0x1000 and size 0x400
  // give 0x1400.
  switch (code) {
    case 514:
      *value = ring1->data();
      return ApiSuccess;
    case 515:
      *value = ring1->data() + ring1->totalBytes();
      return ApiSuccess;
    case 517:
      *value = ring1->totalBytes();
      return ApiSuccess;
    case 1296:
      *value = ring0->data();
      return ApiSuccess;
    case 1297:
      *value = ring0->data() + ring0->totalBytes();
      return ApiSuccess;
    case 1299:
      *value = ring0->totalBytes();
      return ApiSuccess;
    default:
      *value = 0;
      return ApiFixmeError;
  }
}

std::uint64_t KorvaBoardSim::elapsedSamples(std::uint64_t rate) {
  if (!context_.system) return 0;
  const auto base = acq().timeBase(context_.boardIndex);
  // Without a time base for this board the count is 0.
  return base ? samplesSinceStart(*base, rate) : 0;
}

std::uint32_t KorvaBoardSim::i2cClockSelect(std::uint32_t chanSel, std::uint32_t clock400kHz) {
  return i2c_.i2cClockSelect(chanSel, clock400kHz);
}

std::uint32_t KorvaBoardSim::i2cReadByte(bool start, bool stop, std::uint8_t* byte) {
  // The simulator takes a reference, so null has to be caught here.
  if (!byte) return ApiNullParam;
  return i2c_.i2cReadByte(start, stop, *byte);
}

std::uint32_t KorvaBoardSim::i2cWriteByte(bool start, bool stop, std::uint8_t byte) {
  return i2c_.i2cWriteByte(start, stop, byte);
}

std::int32_t KorvaBoardSim::applySimBehaviour(int kind, const std::vector<std::string>& settings) {
  // Every part gets the same kind and settings, the board's own simulators first and then the
  // added blocks. Their answers are not collected, and the call returns 0.
  IfKorvaSim* own[] = {&context_.bar, &i2c_, &dmaSM_, &acqSM_, &aoAmpGen_, &iir_, &fir_, &dioBus_};
  for (IfKorvaSim* b : own) b->setSimBehaviour(kind, settings);
  for (auto& b : blocks_) b->setSimBehaviour(kind, settings);
  return 0;
}

void KorvaBoardSim::describeState(pugi::xml_node parent) {
  context_.bar.dumpBar(parent, 1);
  i2c_.describe(parent);
  // The lookup gives null on a board without this block, and the block itself may not be on the
  // board; in both cases the element is left out.
  const InterpolationMemorySim* interpolation = InterpolationMemorySim::of(*this);
  if (interpolation && interpolation->onBoard()) interpolation->describe(parent, -1);
}

}  // namespace sim
