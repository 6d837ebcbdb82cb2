#include "acq_sim/AcqBoardSim.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <thread>
#include <vector>

#include "PhysicalCores.h"
#include "RingAccess.h"
#include "ScanPacking.h"
#include "acq_sim/AcqSystemSim.h"
#include "acq_sim/GeneratorRegistry.h"
#include "acq_sim/MeasurementBuffer.h"
#include "uni/thread_pool.h"

namespace acq_sim {

namespace {

// a * b / c without losing the product; saturates where the quotient does
// not fit 64 bits.
std::uint64_t mulDiv(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  if (c == 0) return 0;
  const unsigned __int128 quotient = static_cast<unsigned __int128>(a) * b / c;
  return quotient > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                              : static_cast<std::uint64_t>(quotient);
}

// Raises `value` to `tick` unless it holds a later reading already, also
// when several threads raise it at once.
void raiseTo(std::atomic<std::uint64_t>& value, std::uint64_t tick) {
  std::uint64_t seen = value.load(std::memory_order_acquire);
  while (seen < tick && !value.compare_exchange_weak(seen, tick, std::memory_order_acq_rel)) {
  }
}

std::uint32_t clampTo32(std::int64_t value) {
  if (value <= 0) return 0;
  return value > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                           : static_cast<std::uint32_t>(value);
}

// The bytes of a scan that a generator of this entry may write. Analog
// samples of 8, 16 and 24 bits are written at their width; every other kind
// may rewrite a whole 32-bit word.
struct Footprint {
  std::uint64_t offset;
  std::uint64_t width;
};

Footprint footprintOf(const acq_common::ScanEntry& entry) {
  const bool exact = entry.channelType == 0 && (entry.bitSize == 8 || entry.bitSize == 16 || entry.bitSize == 24);
  return {entry.bitOffset / 8, exact ? entry.byteCount() : 4};
}

// Whether two footprints share a byte of some scan. Offsets are taken modulo
// the scan size, and a footprint that runs past the scan's end continues at
// the start of the next.
bool overlap(Footprint a, Footprint b, std::uint64_t scanSize) {
  if (scanSize == 0) return true;
  auto pieces = [&](Footprint f, Footprint out[2]) {
    const std::uint64_t begin = f.offset % scanSize;
    const std::uint64_t width = std::min(f.width, scanSize);
    if (begin + width <= scanSize) {
      out[0] = {begin, width};
      return 1;
    }
    out[0] = {begin, scanSize - begin};
    out[1] = {0, begin + width - scanSize};
    return 2;
  };
  Footprint pa[2], pb[2];
  const int na = pieces(a, pa), nb = pieces(b, pb);
  for (int i = 0; i < na; ++i) {
    for (int j = 0; j < nb; ++j) {
      if (pa[i].offset < pb[j].offset + pb[j].width && pb[j].offset < pa[i].offset + pa[i].width) return true;
    }
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Time base

AcqBoardTimeBase::AcqBoardTimeBase(std::shared_ptr<const IfPerformanceCounter> counter)
    : counter_(std::move(counter)), frequency_(std::max<std::uint64_t>(1, counter_->frequency())) {
  now_.store(counter_->counter(), std::memory_order_release);
}

std::uint64_t AcqBoardTimeBase::refreshNow() {
  const std::uint64_t tick = counter_->counter();
  now_.store(tick, std::memory_order_release);
  return tick;
}

void AcqBoardTimeBase::advanceNow(std::uint64_t tick) { raiseTo(now_, tick); }

std::uint64_t AcqBoardTimeBase::scansSinceStart(std::uint64_t rate) const {
  const std::uint64_t current = counter_->counter();
  const std::uint64_t begin = start();
  return current <= begin ? 0 : mulDiv(rate, current - begin, frequency_);
}

// ---------------------------------------------------------------------------
// Board

AcqBoardSim::SampleDataGeneratorItem::~SampleDataGeneratorItem() {
  std::lock_guard<std::mutex> hold(lock);
  generator.reset();
}

// The board's plan of whole scans and the generators' values for one run
// of them: kept from one tick to the next, planned again when the
// generators or the ring's scan size change.
struct AcqBoardSim::PackedScans {
  detail::ScanPacker packer;
  std::vector<ScanValueColumn> columns;  // the generators' places
  std::vector<std::int32_t> values;      // column c's values from c * kColumnStride on
  std::vector<std::int32_t*> out;        // each column's values
  std::vector<std::size_t> itemColumns;  // how many of the columns each item's generator has, in item order
  // What the plan was made for: the item list as of its version, and the
  // ring's scan size; and whether it stores them.
  bool made = false;
  std::uint64_t itemsVersion = 0;
  std::uint64_t scanSize = 0;
  bool usable = false;
};

AcqBoardSim::AcqBoardSim() : pollCounter_(systemPerformanceCounter()) {}

AcqBoardSim::~AcqBoardSim() {
  {
    std::lock_guard<std::mutex> hold(itemMutex_);
    items_.clear();
  }
  timeBase_.reset();
}

void AcqBoardSim::init(AcqSystemSim* system, std::int32_t boardIndex) {
  std::lock_guard<std::mutex> hold(stateMutex_);
  system_ = system;
  boardIndex_ = boardIndex;
  pollCounter_ = counter();
  pollsSystemCounter_ = pollCounter_ == systemPerformanceCounter();
}

std::shared_ptr<const IfPerformanceCounter> AcqBoardSim::counter() const {
  return system_ != nullptr ? system_->performanceCounter() : systemPerformanceCounter();
}

void AcqBoardSim::setSampleRate(std::uint32_t rate) { rate_.store(rate, std::memory_order_relaxed); }

void AcqBoardSim::setSyncRole(std::int32_t role) {
  std::lock_guard<std::mutex> hold(stateMutex_);
  syncRole_ = role;
  withdrawQuiet();
}

std::int32_t AcqBoardSim::syncRole() const {
  std::lock_guard<std::mutex> hold(stateMutex_);
  return syncRole_;
}

bool AcqBoardSim::setScanDescriptor(const acq_common::IfScanDescriptor* descriptor) {
  if (descriptor == nullptr) return false;
  std::lock_guard<std::mutex> hold(itemMutex_);
  scanDescriptor_ = descriptor;
  return true;
}

bool AcqBoardSim::hasScanDescriptor() const {
  std::lock_guard<std::mutex> hold(itemMutex_);
  return scanDescriptor_ != nullptr;
}

bool AcqBoardSim::attachBuffer(bool checkOnly, MeasurementBuffer* ring) {
  if (ring == nullptr) return false;
  std::lock_guard<std::mutex> hold(stateMutex_);
  withdrawQuiet();
  if (!ring->isSetUp()) {
    if (!checkOnly) ring_ = nullptr;
    return false;
  }
  if (!checkOnly) {
    ring_ = ring;
    scansPerBlock_ = static_cast<std::uint32_t>(ring->blockSize());
  }
  return true;
}

bool AcqBoardSim::setUpRings(const std::function<bool()>& setUp) {
  std::lock_guard<std::mutex> hold(stateMutex_);
  if (running_.load(std::memory_order_acquire)) return false;
  withdrawQuiet();
  return setUp();
}

SampleDataGeneratorPtr AcqBoardSim::addChannelGenerator(const GeneratorRegistry& registry, std::uint32_t channelType,
                                                        std::uint32_t channelIndex, const std::string& generatorName,
                                                        const GeneratorParameters& parameters) {
  std::lock_guard<std::mutex> hold(itemMutex_);
  if (scanDescriptor_ == nullptr) return {};
  const acq_common::ScanEntries entries = scanDescriptor_->select(channelType, channelIndex);
  // A channel without a place in the scan has nothing to write: no generator
  // and no item, which would otherwise block pregeneration for nothing.
  if (entries.empty()) return {};
  SampleDataGeneratorPtr generator = registry.create(generatorName, entries, *this);
  if (generator)
    for (const auto& [key, value] : parameters) generator->setParameter(key, value);
  items_.push_back(std::make_shared<SampleDataGeneratorItem>(channelType, channelIndex, generator));
  ++itemsVersion_;
  return generator;
}

bool AcqBoardSim::removeChannelGenerators(std::uint32_t channelType, std::uint32_t channelIndex) {
  std::lock_guard<std::mutex> state(stateMutex_);
  std::lock_guard<std::mutex> hold(itemMutex_);
  const auto matches = [&](const ItemPtr& item) {
    return item->channelType == channelType && item->channelIndex == channelIndex;
  };
  if (!pregenerated_) {
    items_.remove_if(matches);
    ++itemsVersion_;
  }
  withdrawQuiet();
  return std::none_of(items_.begin(), items_.end(), matches);
}

void AcqBoardSim::clearChannelGenerators() {
  std::lock_guard<std::mutex> state(stateMutex_);
  std::lock_guard<std::mutex> hold(itemMutex_);
  withdrawQuiet();
  items_.clear();
  ++itemsVersion_;
  outstandingBlocks_ = 0;
  outstandingScans_ = 0;
}

bool AcqBoardSim::hasChannelGenerator(std::uint32_t channelType, std::uint32_t channelIndex) const {
  std::lock_guard<std::mutex> hold(itemMutex_);
  return std::any_of(items_.begin(), items_.end(), [&](const ItemPtr& item) {
    return item->channelType == channelType && item->channelIndex == channelIndex;
  });
}

// ---------------------------------------------------------------------------
// Acquisition

bool AcqBoardSim::prepare() {
  std::lock_guard<std::mutex> state(stateMutex_);
  withdrawQuiet();
  if (running_.exchange(false)) {
    if (master_ != nullptr) master_->running_.store(false, std::memory_order_release);
  }
  overflow_ = 0;
  std::lock_guard<std::mutex> hold(itemMutex_);
  if (items_.empty()) return true;
  if (ring_ != nullptr && ring_->scanSize() == 0) return true;
  pregenerated_ = false;
  if (ring_ == nullptr) return false;

  std::uint64_t divider = 1;
  for (const ItemPtr& item : items_) {
    const std::uint64_t perScan = item->generator ? item->generator->samplesPerScan() : 1;
    divider = std::lcm(divider, perScan);
  }
  scanDivider_ =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(divider, std::numeric_limits<std::uint32_t>::max()));

  const bool allPregenerate = std::all_of(items_.begin(), items_.end(), [](const ItemPtr& item) {
    std::lock_guard<std::mutex> generating(item->lock);
    return item->generator && item->generator->canPregenerate();
  });
  if (!allPregenerate || !ring_->isSetUp()) return false;

  const GenerationMethod method = system_ != nullptr ? system_->generationMethod() : GenerationMethod::Auto;
  const bool fill = method == GenerationMethod::Preinit ||
                    (method == GenerationMethod::Auto && rate_.load(std::memory_order_relaxed) >= kPregenerationRate);
  if (fill) pregenerate();
  return true;
}

// Fills the whole ring once, one task per group of items; items whose samples
// may share a byte of a scan are generated one after the other by the same
// task, so that no two threads rewrite the same word.
void AcqBoardSim::pregenerate() {
  const std::uint64_t scans = ring_->capacity() / ring_->scanSize();
  std::vector<ItemPtr> items(items_.begin(), items_.end());
  std::vector<std::vector<Footprint>> footprints(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (scanDescriptor_ == nullptr) break;
    for (const acq_common::ScanEntry& entry : scanDescriptor_->select(items[i]->channelType, items[i]->channelIndex)) {
      footprints[i].push_back(footprintOf(entry));
    }
  }
  std::vector<std::size_t> group(items.size());
  std::iota(group.begin(), group.end(), 0);
  const auto root = [&](std::size_t i) {
    while (group[i] != i) i = group[i] = group[group[i]];
    return i;
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    for (std::size_t j = i + 1; j < items.size(); ++j) {
      const bool shared = std::any_of(footprints[i].begin(), footprints[i].end(), [&](Footprint a) {
        return std::any_of(footprints[j].begin(), footprints[j].end(),
                           [&](Footprint b) { return overlap(a, b, ring_->scanSize()); });
      });
      if (shared) group[root(j)] = root(i);
    }
  }
  std::vector<std::vector<ItemPtr>> tasks;
  std::vector<std::size_t> taskOf(items.size(), items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::size_t r = root(i);
    if (taskOf[r] == items.size()) {
      taskOf[r] = tasks.size();
      tasks.emplace_back();
    }
    tasks[taskOf[r]].push_back(items[i]);
  }

  const unsigned workers =
      static_cast<unsigned>(std::min<std::size_t>(detail::physicalCoreCount(), std::max<std::size_t>(1, tasks.size())));
  uni::ThreadPool pool("acqPregeneration", static_cast<int>(workers));
  MeasurementBuffer& ring = *ring_;
  for (std::vector<ItemPtr>& task : tasks) {
    pool.post([&ring, &task, scans] {
      for (const ItemPtr& item : task) {
        std::lock_guard<std::mutex> generating(item->lock);
        item->generator->generate(ring, scans);
      }
    });
  }
  pool.waitIdle();
  pregenerated_ = true;
}

bool AcqBoardSim::start() {
  std::lock_guard<std::mutex> state(stateMutex_);
  withdrawQuiet();
  lastQuietPoll_.store(0, std::memory_order_relaxed);
  led_ = false;  // the boards that followed the last run follow again
  timeBase_ = std::make_shared<AcqBoardTimeBase>(counter());
  if (syncRole_ != kSyncFollower) timeBase_->refreshNow();
  now_ = timeBase_->now();
  lastGenerated_.store(now_, std::memory_order_relaxed);
  timeBase_->setStart(now_);
  scanCount_.store(0, std::memory_order_relaxed);
  generatedScans_.store(0, std::memory_order_relaxed);
  outstandingBlocks_ = 0;
  outstandingScans_ = 0;
  master_ = nullptr;  // a board started on its own follows nobody
  running_.store(true, std::memory_order_release);
  return true;
}

bool AcqBoardSim::followMaster(AcqBoardSim& master) {
  if (&master == this) return false;
  std::shared_ptr<AcqBoardTimeBase> shared;
  {
    std::lock_guard<std::mutex> other(master.stateMutex_);
    shared = master.timeBase_;
    // From now on the master's polls keep the shared time base current.
    if (shared) {
      master.withdrawQuiet();
      master.led_ = true;
      shared->advanceNow(master.lastQuietPoll_.load(std::memory_order_relaxed));
    }
  }
  if (!shared) return false;  // a master that never started has no time to share
  std::lock_guard<std::mutex> state(stateMutex_);
  withdrawQuiet();
  lastQuietPoll_.store(0, std::memory_order_relaxed);
  master_ = &master;
  timeBase_ = std::move(shared);
  now_ = timeBase_->now();
  lastGenerated_.store(now_, std::memory_order_relaxed);
  scanCount_.store(0, std::memory_order_relaxed);
  generatedScans_.store(0, std::memory_order_relaxed);
  outstandingBlocks_ = 0;
  outstandingScans_ = 0;
  running_.store(true, std::memory_order_release);
  return true;
}

bool AcqBoardSim::follows(const AcqBoardSim& master) const {
  std::lock_guard<std::mutex> state(stateMutex_);
  return master_ == &master;
}

bool AcqBoardSim::stop() {
  std::lock_guard<std::mutex> state(stateMutex_);
  withdrawQuiet();
  running_.store(false, std::memory_order_release);
  outstandingBlocks_ = 0;
  outstandingScans_ = 0;
  return true;
}

std::int64_t AcqBoardSim::waitingScans() const {
  return outstandingBlocks_ * static_cast<std::int64_t>(scansPerBlock_) + outstandingScans_;
}

// Reads the time (unless a follower) and snaps now down to a whole scan
// period after the last generated tick. Returns the whole scan periods
// elapsed since then.
std::uint64_t AcqBoardSim::refreshTime() {
  if (!timeBase_) return 0;
  if (syncRole_ != kSyncFollower) {
    quietPolled_.store(false, std::memory_order_relaxed);
    timeBase_->refreshNow();
  }
  now_ = timeBase_->now();
  const std::uint64_t last = lastGenerated_.load(std::memory_order_relaxed);
  const std::uint64_t rate = rate_.load(std::memory_order_relaxed);
  const std::uint64_t frequency = timeBase_->frequency();
  if (rate == 0 || now_ <= last) {
    now_ = std::max(now_, last);
    return 0;
  }
  const std::uint64_t elapsed = mulDiv(now_ - last, rate, frequency);
  now_ = last + mulDiv(elapsed, frequency, rate);
  return elapsed;
}

bool AcqBoardSim::tick() {
  if (!running_.load(std::memory_order_acquire)) return false;
  if (ring_ == nullptr || !ring_->isSetUp()) return true;
  const std::uint64_t elapsed = refreshTime();
  if (elapsed == 0) return true;
  const std::uint64_t blockSize = ring_->blockSize();
  if (blockSize == 0 || scanDivider_ == 0) return true;
  std::uint64_t blocks = elapsed / blockSize / scanDivider_;
  if (blocks == 0) return true;

  // Under the automatic free policy the scans of earlier polls count as
  // read by the host: this tick frees them (below, the read position moves
  // past them), so only a host that falls a whole ring behind overflows.
  const FreePolicy free = system_ != nullptr ? system_->freePolicy() : FreePolicy::Auto;
  // A ring may never be filled completely. Counted in 64 bits: a long pause
  // between polls must still count as an overflow.
  const std::uint64_t ringScans = blockSize * ring_->blockCount();
  const std::int64_t waiting = free == FreePolicy::Auto ? 0 : waitingScans();
  if (static_cast<std::uint64_t>(std::max<std::int64_t>(waiting, 0)) + blocks * blockSize >= ringScans) {
    const OverflowPolicy policy = system_ != nullptr ? system_->overflowPolicy() : OverflowPolicy::Check;
    if (policy == OverflowPolicy::Check) {
      overflow_ = 1;
      return false;
    }
    blocks = ring_->blockCount() / 2;
    outstandingBlocks_ = 0;
    outstandingScans_ = 0;
  }
  const BufferPolicy buffer = system_ != nullptr ? system_->bufferPolicy() : BufferPolicy::UntilBufferEnd;
  if (buffer == BufferPolicy::UntilBufferEnd) blocks = std::min(blocks, ring_->blocksToEnd());

  const std::uint64_t scans = blocks * blockSize;
  const std::uint64_t consumed = scans * scanDivider_;
  // After an overflow reset more may be generated than was due; the surplus
  // is then time taken in advance, and the next polls wait for it.
  const std::uint64_t frequency = timeBase_->frequency();
  const std::uint64_t rate = rate_.load(std::memory_order_relaxed);
  const std::uint64_t last = elapsed >= consumed ? now_ - mulDiv(elapsed - consumed, frequency, rate)
                                                 : now_ + mulDiv(consumed - elapsed, frequency, rate);
  if (scans == 0) return true;

  if (!pregenerated_) {
    std::lock_guard<std::mutex> hold(itemMutex_);
    generateScans(scans);
  }
  if (free == FreePolicy::Auto) {
    outstandingBlocks_ = 0;
    outstandingScans_ = 0;
  }
  if (waitingScans() == 0) ring_->setReadPosition(ring_->writeCursor().position);
  if (scansPerBlock_ != 0) {
    outstandingBlocks_ += static_cast<std::int64_t>(scans / scansPerBlock_);
    outstandingScans_ += static_cast<std::int64_t>(scans % scansPerBlock_);
  } else {
    outstandingScans_ += static_cast<std::int64_t>(scans);
  }
  ring_->advanceWritePosition(scans);
  lastGenerated_.store(last, std::memory_order_relaxed);
  scanCount_.fetch_add(consumed, std::memory_order_relaxed);
  generatedScans_.fetch_add(scans, std::memory_order_relaxed);
  return true;
}

// Generators that write seamlessly take a long stretch in pieces of this
// size, all over one piece before the next: each piece is written while it
// stays in the processor's cache, where each generator in turn over the
// whole stretch would bring it back from memory.
constexpr std::uint64_t kGenerationPieceBytes = 32768;

void AcqBoardSim::generateScans(std::uint64_t scans) {
  const std::uint64_t scanSize = ring_->scanSize();
  const std::uint64_t piece = std::max<std::uint64_t>(1, kGenerationPieceBytes / std::max<std::uint64_t>(1, scanSize));
  if (generatePackedScans(scans)) return;
  const bool seamless = std::all_of(items_.begin(), items_.end(), [](const ItemPtr& item) {
    return item->generator && item->generator->writesSeamlessly();
  });
  if (!seamless) {
    for (const ItemPtr& item : items_) {
      std::lock_guard<std::mutex> generating(item->lock);
      if (item->generator) item->generator->generate(*ring_, scans);
    }
    return;
  }
  // The generators write from a ring's write position: a second ring over
  // the same memory whose write position moves on piece by piece, while
  // the board's moves once, after the whole stretch.
  MeasurementBuffer window;
  window.setup(scanSize, ring_->blockSize(), ring_->blockCount(), ring_->base());
  window.advanceWritePosition(static_cast<std::uint64_t>(ring_->writeCursor().position - ring_->base()) / scanSize);
  for (std::uint64_t done = 0; done < scans;) {
    const std::uint64_t count = std::min(piece, scans - done);
    for (const ItemPtr& item : items_) {
      std::lock_guard<std::mutex> generating(item->lock);
      item->generator->generate(window, count);
    }
    window.advanceWritePosition(count);
    done += count;
    piecesWritten_.store(done, std::memory_order_relaxed);
  }
  piecesWritten_.store(0, std::memory_order_relaxed);
}

// Scans whose values are asked of the generators at once: short enough for
// the values of a board's channels to stay in the first-level cache until
// they are stored.
constexpr std::uint64_t kPackedRun = 512;
static_assert(kPackedRun <= kScanValueRun);
// The columns lie one cache line more than their length apart: at a power
// of two apart, the same place of every column would fall into the same
// few sets of the first-level cache, and the transposition that reads
// them side by side would evict its own lines.
constexpr std::size_t kColumnStride = kScanValueRun + 16;

bool AcqBoardSim::generatePackedScans(std::uint64_t scans) {
  const std::uint64_t scanSize = ring_->scanSize();
  if (scanSize == 0 || scanSize >= ring_->capacity()) return false;
  if (!packed_) packed_ = std::make_unique<PackedScans>();
  PackedScans& packed = *packed_;
  // The plan holds while the board has the same items and the same scan
  // size: a generator's places are fixed when it is made, and the kinds
  // that give values never stand in the middle of a scan between ticks.
  const bool same = packed.made && packed.itemsVersion == itemsVersion_ && packed.scanSize == scanSize;
  if (!same) {
    packed.made = true;
    packed.itemsVersion = itemsVersion_;
    packed.scanSize = scanSize;
    packed.columns.clear();
    packed.itemColumns.clear();
    bool offered = true;
    for (const ItemPtr& item : items_) {
      if (!offered) break;
      std::lock_guard<std::mutex> generating(item->lock);
      const std::size_t before = packed.columns.size();
      offered = item->generator && item->generator->writesSeamlessly() && item->generator->valueColumns(packed.columns);
      packed.itemColumns.push_back(packed.columns.size() - before);
    }
    packed.usable = offered && packed.packer.plan(packed.columns, scanSize);
    const std::size_t columns = packed.columns.size();
    packed.values.assign(columns * kColumnStride, 0);
    packed.out.resize(columns);
    for (std::size_t c = 0; c < columns; ++c) packed.out[c] = packed.values.data() + c * kColumnStride;
  }
  if (!packed.usable) return false;

  const detail::RingView ring(*ring_);
  std::uint64_t offset = ring.start;
  for (std::uint64_t done = 0; done < scans;) {
    const std::uint64_t count = std::min<std::uint64_t>(kPackedRun, scans - done);
    std::size_t column = 0, i = 0;
    for (const ItemPtr& item : items_) {
      std::lock_guard<std::mutex> generating(item->lock);
      item->generator->columnValues(count, packed.out.data() + column);
      column += packed.itemColumns[i++];
    }
    packed.packer.store(ring, offset, static_cast<std::size_t>(count), packed.out.data());
    offset = ring.add(offset, ring.reduce(count * ring.scanStep));
    done += count;
    piecesWritten_.store(done, std::memory_order_relaxed);
  }
  piecesWritten_.store(0, std::memory_order_relaxed);
  return true;
}

bool AcqBoardSim::advanceTime() {
  std::lock_guard<std::mutex> state(stateMutex_);
  const QuietClaim claim(*this);
  const bool ticked = tick();
  publishQuiet();
  return ticked;
}

bool AcqBoardSim::availableScans(std::uint32_t& scans) {
  if (quietScans(scans)) return true;
  std::lock_guard<std::mutex> state(stateMutex_);
  const QuietClaim claim(*this);
  const bool ticked = tick();
  publishQuiet();
  if (!ticked) return false;
  scans = clampTo32(waitingScans());
  return true;
}

// ---------------------------------------------------------------------------
// The published answer between blocks

AcqBoardSim::QuietClaim::QuietClaim(AcqBoardSim& board) noexcept : board_(board) {
  // Held by a free without the board's lock for a few dozen instructions at
  // most: waited for by spinning.
  std::uint64_t version = board_.quietVersion_.load(std::memory_order_relaxed);
  for (;;) {
    if ((version & 1) == 0 && board_.quietVersion_.compare_exchange_weak(
                                  version, version + 1, std::memory_order_acquire, std::memory_order_relaxed))
      break;
    if ((version & 1) != 0) {
      std::this_thread::yield();
      version = board_.quietVersion_.load(std::memory_order_relaxed);
    }
  }
  version_ = version;
}

AcqBoardSim::QuietClaim::~QuietClaim() { board_.quietVersion_.store(version_ + 2, std::memory_order_release); }

void AcqBoardSim::storeQuiet(std::uint64_t until, const QuietAnswer& answer) {
  quietUntil_.store(until, std::memory_order_release);
  quietRate_.store(rate_.load(std::memory_order_relaxed), std::memory_order_release);
  quietWaiting_.store(answer.waiting, std::memory_order_release);
  quietReadPointer_.store(answer.readPointer, std::memory_order_release);
  quietArmedCount_.store(answer.armedCount, std::memory_order_release);
  quietSpan_.store(answer.span, std::memory_order_release);
}

void AcqBoardSim::withdrawQuiet() {
  // The polls answered so far keep their time: a stopped board's time
  // stamps stand still from here.
  settleQuietPolls();
  if (quietUntil_.load(std::memory_order_relaxed) == 0) return;
  const QuietClaim claim(*this);
  storeQuiet(0, QuietAnswer{});
}

void AcqBoardSim::settleQuietPolls() const {
  if (!quietPolled_.load(std::memory_order_relaxed) || !quietPolled_.exchange(false, std::memory_order_acq_rel)) return;
  raiseTo(lastQuietPoll_, pollsSystemCounter_ ? systemCounterReading() : pollCounter_->counter());
}

void AcqBoardSim::publishQuiet() {
  // Only a board on its own clock: a follower reads the master's polls, and
  // a master with followers keeps their shared time base current on every
  // poll.
  const bool ownClock = timeBase_ && syncRole_ != kSyncFollower && master_ == nullptr && !led_;
  const std::uint64_t rate = rate_.load(std::memory_order_relaxed);
  if (!running_.load(std::memory_order_acquire) || !ownClock || overflow_ != 0 || ring_ == nullptr ||
      !ring_->isSetUp() || rate == 0 || ring_->blockSize() == 0 || scanDivider_ == 0) {
    settleQuietPolls();
    storeQuiet(0, QuietAnswer{});
    return;
  }
  // The tick generates once floor((now - last) * rate / frequency) reaches
  // a block of scans (times the divider), that is from
  // last + ceil(scans * frequency / rate) on.
  const unsigned __int128 scans = static_cast<unsigned __int128>(ring_->blockSize()) * scanDivider_;
  const unsigned __int128 wait = (scans * timeBase_->frequency() + rate - 1) / rate;
  const unsigned __int128 due = wait + lastGenerated_.load(std::memory_order_relaxed);
  const std::uint64_t until = due >= std::numeric_limits<std::uint64_t>::max()
                                  ? std::numeric_limits<std::uint64_t>::max()
                                  : static_cast<std::uint64_t>(due);
  QuietAnswer answer{clampTo32(waitingScans()), ring_->readCursor().position};
  // On the system counter the polls test the processor's counter against
  // the stretch before the due reading, and take the tick again past it.
  if (pollsSystemCounter_) {
    plat::armClockDeadline(quietDeadline_, until);
    answer.armedCount = quietDeadline_.armedCount;
    answer.span = quietDeadline_.span;
  }
  storeQuiet(until, answer);
}

bool AcqBoardSim::lockedFreeScans(std::uint32_t scans) {
  std::lock_guard<std::mutex> state(stateMutex_);
  const QuietClaim claim(*this);
  return freeClaimed(scans);
}

bool AcqBoardSim::freeClaimed(std::uint32_t scans) {
  const FreePolicy free = system_ != nullptr ? system_->freePolicy() : FreePolicy::Auto;
  if (free != FreePolicy::Manually || ring_ == nullptr) return false;
  const std::int64_t waiting = waitingScans();
  if (scans > clampTo32(waiting)) return false;
  if (scans != 0 && scans == scansPerBlock_) {
    // The host's usual free, one block: no division.
    --outstandingBlocks_;
  } else if (scansPerBlock_ != 0) {
    outstandingBlocks_ -= scans / scansPerBlock_;
    outstandingScans_ -= scans % scansPerBlock_;
  } else {
    outstandingScans_ -= scans;
  }
  ring_->advanceReadPosition(scans);
  // A free moves neither a block's due reading nor the counter's stretch
  // before it: a published answer keeps them, and takes the scans waiting
  // (each branch above took exactly `scans` off them) and the read pointer.
  if (quietUntil_.load(std::memory_order_relaxed) != 0) {
    quietWaiting_.store(clampTo32(waiting - scans), std::memory_order_release);
    quietReadPointer_.store(ring_->readCursor().position, std::memory_order_release);
  }
  return true;
}

bool AcqBoardSim::elapsedScans(std::uint32_t& scans) {
  std::lock_guard<std::mutex> state(stateMutex_);
  if (!running_.load(std::memory_order_acquire)) return false;
  if (master_ != nullptr && !master_->isRunning()) return false;
  if (ring_ != nullptr && ring_->isSetUp()) {
    const std::uint64_t elapsed = refreshTime();
    scans = static_cast<std::uint32_t>(std::min<std::uint64_t>(elapsed, std::numeric_limits<std::uint32_t>::max()));
  } else {
    scans = 0;
  }
  return true;
}

std::uint64_t AcqBoardSim::scansSinceStart() const {
  std::lock_guard<std::mutex> state(stateMutex_);
  return timeBase_ ? timeBase_->scansSinceStart(rate_.load(std::memory_order_relaxed)) : 0;
}

ElapsedTime AcqBoardSim::elapsedTime() const {
  std::lock_guard<std::mutex> state(stateMutex_);
  if (!running_.load(std::memory_order_acquire) || !timeBase_) return {};
  const std::uint64_t current = timeBase_->currentCounter();
  const std::uint64_t begin = timeBase_->start();
  const double seconds =
      current <= begin ? 0.0 : static_cast<double>(current - begin) / static_cast<double>(timeBase_->frequency());
  ElapsedTime elapsed;
  elapsed.seconds = static_cast<std::uint64_t>(seconds);
  elapsed.nanoseconds = static_cast<std::uint32_t>((seconds - static_cast<double>(elapsed.seconds)) * 1000000000.0);
  return elapsed;
}

std::optional<TimeBaseTicks> AcqBoardSim::timeBaseTicks() const {
  std::lock_guard<std::mutex> state(stateMutex_);
  if (!timeBase_) return std::nullopt;
  settleQuietPolls();
  const std::uint64_t lastUpdate = std::max(timeBase_->now(), lastQuietPoll_.load(std::memory_order_relaxed));
  return TimeBaseTicks{timeBase_->start(), lastUpdate, timeBase_->frequency()};
}

std::int32_t AcqBoardSim::overflow() const {
  std::lock_guard<std::mutex> state(stateMutex_);
  return overflow_;
}

bool AcqBoardSim::readPointer(std::uint8_t*& position) {
  if (quietReadPointer(position)) return true;
  std::lock_guard<std::mutex> state(stateMutex_);
  const QuietClaim claim(*this);
  if (ring_ == nullptr || !ring_->isSetUp()) return true;
  if (!running_.load(std::memory_order_acquire)) {
    position = ring_->base();
    return false;
  }
  position = ring_->readCursor().position;
  return true;
}

bool AcqBoardSim::isPregenerated() const {
  std::lock_guard<std::mutex> state(stateMutex_);
  return pregenerated_;
}

std::uint32_t AcqBoardSim::scanDivider() const {
  std::lock_guard<std::mutex> state(stateMutex_);
  return scanDivider_;
}

// ---------------------------------------------------------------------------
// Time base of the generators. Read while they write, under the tick that
// runs them; the fields they read are atomic.

std::uint32_t AcqBoardSim::sampleRate() const {
  return static_cast<std::uint32_t>(rate_.load(std::memory_order_relaxed));
}

std::uint64_t AcqBoardSim::startTimeUs() const {
  return timeBase_ ? mulDiv(timeBase_->start(), 1000000, timeBase_->frequency()) : 0;
}

std::uint64_t AcqBoardSim::lastScanTimeUs() const {
  return timeBase_ ? mulDiv(lastGenerated_.load(std::memory_order_relaxed), 1000000, timeBase_->frequency()) : 0;
}

std::uint64_t AcqBoardSim::scanCount() const { return scanCount_.load(std::memory_order_relaxed); }

std::uint64_t AcqBoardSim::generatedScans() const {
  return generatedScans_.load(std::memory_order_relaxed) + piecesWritten_.load(std::memory_order_relaxed);
}

}  // namespace acq_sim
