// One simulated board's acquisition: turns elapsed counter time into whole
// blocks of scans, has each channel's generator write them into the attached
// ring and counts the scans the host has not yet taken. Nothing runs in the
// background; time becomes samples only when the board is polled.
//
// Between two generated blocks a poll changes nothing but the time of the
// last poll: after each locked tick the board publishes what a poll would
// answer until the next block is due (the scans waiting, the read
// position) and the counter reading at which that block is due. The polls
// of a board that runs on its own clock read that answer without the lock
// and without dividing, until the due reading; the first poll at or after
// it takes the locked tick again. On the system counter a poll does not
// read the clock either while the processor's counter proves the due
// reading not reached (plat/clock_deadline.h); past that stretch it takes
// the locked tick, which reads the clock and arms a shorter stretch, so
// the clock is read a few times per block. The time of the polls answered
// without the clock is read once, by the first look at the time base after
// them.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "acq_sim/PerformanceCounter.h"
#include "acq_sim/SampleGenerator.h"
#include "acq_sim/ScanDescriptor.h"
#include "plat/clock_deadline.h"

namespace acq_sim {

class AcqSystemSim;
class GeneratorRegistry;
class MeasurementBuffer;

// The counter readings of one acquisition, shared by a master board and the
// boards that follow it.
class AcqBoardTimeBase {
 public:
  // Reads the frequency and the current counter into now; start is 0.
  explicit AcqBoardTimeBase(std::shared_ptr<const IfPerformanceCounter> counter);

  std::uint64_t refreshNow();
  // Moves now forward to `tick` (a later counter reading taken elsewhere);
  // an earlier one changes nothing.
  void advanceNow(std::uint64_t tick);
  std::uint64_t now() const { return now_.load(std::memory_order_acquire); }
  std::uint64_t start() const { return start_.load(std::memory_order_acquire); }
  void setStart(std::uint64_t tick) { start_.store(tick, std::memory_order_release); }
  std::uint64_t frequency() const { return frequency_; }
  std::uint64_t currentCounter() const { return counter_->counter(); }
  // rate * (current counter - start) / frequency.
  std::uint64_t scansSinceStart(std::uint64_t rate) const;

 private:
  std::shared_ptr<const IfPerformanceCounter> counter_;
  std::atomic<std::uint64_t> start_{0};
  std::atomic<std::uint64_t> now_{0};
  std::uint64_t frequency_;
};

struct ElapsedTime {
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
};

// A board's time base in counter ticks: the start, the last update (the
// counter reading of the last poll, whether or not it generated scans) and
// the counter frequency.
struct TimeBaseTicks {
  std::uint64_t start = 0;
  std::uint64_t lastUpdate = 0;
  std::uint64_t frequency = 0;
};

// Sync roles of a board.
inline constexpr std::int32_t kSyncMaster = 0;
inline constexpr std::int32_t kSyncFollower = 2;

class AcqBoardSim : public IfDataGeneratorTimeBase {
 public:
  // One channel's generator; released under its own lock.
  struct SampleDataGeneratorItem {
    SampleDataGeneratorItem(std::uint32_t type, std::uint32_t index, SampleDataGeneratorPtr g)
        : channelType(type), channelIndex(index), generator(std::move(g)) {}
    ~SampleDataGeneratorItem();
    std::uint32_t channelType;
    std::uint32_t channelIndex;
    SampleDataGeneratorPtr generator;  // may be empty
    std::mutex lock;                   // held while the generator writes
  };

  AcqBoardSim();
  ~AcqBoardSim() override;
  AcqBoardSim(const AcqBoardSim&) = delete;
  AcqBoardSim& operator=(const AcqBoardSim&) = delete;

  // Set-up, by the simulated acquisition system.
  void init(AcqSystemSim* system, std::int32_t boardIndex);
  void setSampleRate(std::uint32_t rate);
  void setSyncRole(std::int32_t role);
  std::int32_t syncRole() const;
  bool setScanDescriptor(const acq_common::IfScanDescriptor* descriptor);
  bool hasScanDescriptor() const;
  // A ring that is not set up is refused and, unless checkOnly, detaches the
  // current one.
  bool attachBuffer(bool checkOnly, MeasurementBuffer* ring);
  // Runs `setUp`, which lays this board's rings out anew, under the lock the
  // polls take, so that no poll meets a ring half set up. Refused (false,
  // `setUp` not run) while the board acquires; else `setUp`'s answer.
  bool setUpRings(const std::function<bool()>& setUp);

  // Channel generators. The parameters (key, value) are set before the
  // generator joins the board's items: a board that acquires never
  // generates from one half set up.
  SampleDataGeneratorPtr addChannelGenerator(const GeneratorRegistry& registry, std::uint32_t channelType,
                                             std::uint32_t channelIndex, const std::string& generatorName,
                                             const GeneratorParameters& parameters = {});
  bool removeChannelGenerators(std::uint32_t channelType, std::uint32_t channelIndex);
  void clearChannelGenerators();
  bool hasChannelGenerator(std::uint32_t channelType, std::uint32_t channelIndex) const;

  // Acquisition.
  bool prepare();
  bool start();
  bool followMaster(AcqBoardSim& master);
  // Whether the board was last started following `master`.
  bool follows(const AcqBoardSim& master) const;
  bool stop();
  // The tick: turns the time elapsed since the last generated scan into
  // whole blocks of scans. False when stopped or on an overflow under the
  // checking policy.
  bool advanceTime();
  bool availableScans(std::uint32_t& scans);
  // The answers of availableScans and readPointer published for this
  // moment, without lock; false (nothing written) when there is none and
  // the caller must ask those.
  [[gnu::always_inline]] inline bool quietScans(std::uint32_t& scans) noexcept;
  [[gnu::always_inline]] inline bool quietReadPointer(std::uint8_t*& position) noexcept;
  bool freeScans(std::uint32_t scans);
  bool elapsedScans(std::uint32_t& scans);
  std::uint64_t scansSinceStart() const;
  ElapsedTime elapsedTime() const;
  // None until the board is started the first time.
  std::optional<TimeBaseTicks> timeBaseTicks() const;
  std::int32_t overflow() const;
  bool readPointer(std::uint8_t*& position);

  bool isRunning() const { return running_.load(std::memory_order_acquire); }
  bool isPregenerated() const;
  std::uint32_t scanDivider() const;

  // The time base of this board's generators, read while they write.
  std::uint32_t sampleRate() const override;
  std::uint64_t startTimeUs() const override;
  std::uint64_t lastScanTimeUs() const override;
  std::uint64_t scanCount() const override;
  std::uint64_t generatedScans() const override;

 private:
  using ItemPtr = std::shared_ptr<SampleDataGeneratorItem>;

  std::shared_ptr<const IfPerformanceCounter> counter() const;
  std::int64_t waitingScans() const;
  std::uint64_t refreshTime();
  bool tick();
  // Has every item's generator write `scans` scans from the write position.
  void generateScans(std::uint64_t scans);
  // The same as whole scans stored from the generators' value columns;
  // false (nothing written) where a generator has none or the places do
  // not allow it. Under itemMutex_.
  bool generatePackedScans(std::uint64_t scans);
  struct PackedScans;
  void pregenerate();

  // The published answer between blocks ("quiet"). Written under its
  // claim (QuietClaim) as a sequence: the version is odd while it changes.
  struct QuietAnswer {
    std::uint32_t waiting = 0;
    std::uint8_t* readPointer = nullptr;
    // The counter stretch before the due reading (system counter only).
    std::uint64_t armedCount = 0;
    std::uint64_t span = 0;
  };
  // The writer's claim on the published answer: its version made odd, by
  // one writer at a time. A free without the lock (quietFreeScans) takes
  // it instead of stateMutex_; under stateMutex_ it is held around
  // everything such a free also reads or changes (the scans waiting, the
  // ring's read position) while an answer is published, and around every
  // write of the answer.
  class QuietClaim {
   public:
    explicit QuietClaim(AcqBoardSim& board) noexcept;
    ~QuietClaim();
    QuietClaim(const QuietClaim&) = delete;
    QuietClaim& operator=(const QuietClaim&) = delete;

   private:
    AcqBoardSim& board_;
    std::uint64_t version_ = 0;
  };
  // After a tick, under the claim: publishes the answer when the board runs
  // on its own clock with a set-up ring, else withdraws it.
  void publishQuiet();
  // Takes the claim unless no answer is published.
  void withdrawQuiet();
  // Under the claim.
  void storeQuiet(std::uint64_t until, const QuietAnswer& answer);
  // The free of a host's read loop while an answer is published: moves the
  // read position and the answer under the claim alone; false (nothing
  // freed) when the claim is held elsewhere, no answer is published or
  // freeClaimed refuses, and the caller takes the lock.
  bool quietFreeScans(std::uint32_t scans) noexcept;
  // The free under the board's lock, for one the quiet free declined; apart
  // from freeScans, so that the quiet free's way sets up no lock.
  [[gnu::noinline]] bool lockedFreeScans(std::uint32_t scans);
  // freeScans' work, under the claim.
  bool freeClaimed(std::uint32_t scans);
  // The published answer while the counter reads below its due reading;
  // false when there is none (the caller takes the lock).
  [[gnu::always_inline]] inline bool readQuiet(QuietAnswer& answer, bool needsClock) noexcept;
  // The counter reading of the polls answered from the published answer
  // since the last look, taken now and kept as the last update.
  void settleQuietPolls() const;

  // Everything but the item list is guarded by stateMutex_; the fields that
  // generators read during a tick, and the flags other boards read, are
  // atomic. While an answer is published, the counts of waiting scans and
  // the ring's read position are guarded by the answer's claim as well: a
  // free without the lock changes them under the claim alone.
  AcqSystemSim* system_ = nullptr;
  std::int32_t boardIndex_ = 0;
  std::int32_t syncRole_ = 1;
  std::atomic<std::uint64_t> rate_{0};
  std::uint64_t now_ = 0;
  std::atomic<std::uint64_t> lastGenerated_{0};
  std::shared_ptr<AcqBoardTimeBase> timeBase_;
  std::atomic<std::uint64_t> scanCount_{0};
  std::atomic<std::uint64_t> generatedScans_{0};
  // The scans of the current tick written so far, while the generators
  // write it piece by piece (0 otherwise).
  std::atomic<std::uint64_t> piecesWritten_{0};
  std::uint32_t scanDivider_ = 1;
  std::int32_t overflow_ = 0;
  MeasurementBuffer* ring_ = nullptr;
  mutable std::mutex itemMutex_;  // guards items_, itemsVersion_ and packed_
  std::list<ItemPtr> items_;
  std::uint64_t itemsVersion_ = 0;  // moves on with every change of items_
  std::unique_ptr<PackedScans> packed_;
  const acq_common::IfScanDescriptor* scanDescriptor_ = nullptr;
  std::atomic<bool> running_{false};
  AcqBoardSim* master_ = nullptr;
  bool pregenerated_ = false;
  std::uint32_t scansPerBlock_ = 0;
  std::int64_t outstandingBlocks_ = 0;
  std::int64_t outstandingScans_ = 0;  // may be negative
  bool led_ = false;                   // another board follows this one's time base
  mutable std::mutex stateMutex_;

  // The counter the polls read (the system's, fixed from init on).
  std::shared_ptr<const IfPerformanceCounter> pollCounter_;
  // Whether pollCounter_ is the system counter, read then without the call
  // through the interface.
  bool pollsSystemCounter_ = true;
  // The published answer: version (odd while claimed), the counter reading
  // at which the next block is due (0: none published), the rate it was
  // worked out for, the answer itself. Under the claim the fields are
  // written with release stores, and the polls read them with acquire loads
  // between two looks at the version: a poll that sees any field of a later
  // claim sees the odd version too, without a fence (which ThreadSanitizer
  // cannot follow). On x86 both are plain moves.
  std::atomic<std::uint64_t> quietVersion_{0};
  std::atomic<std::uint64_t> quietUntil_{0};
  std::atomic<std::uint64_t> quietRate_{0};
  std::atomic<std::uint32_t> quietWaiting_{0};
  std::atomic<std::uint8_t*> quietReadPointer_{nullptr};
  std::atomic<std::uint64_t> quietArmedCount_{0};
  std::atomic<std::uint64_t> quietSpan_{0};
  // The deadline armed for the published answer (under stateMutex_).
  plat::ClockDeadline quietDeadline_;
  // Whether a poll was answered from the published answer since the last
  // settling, and the counter reading the settling took for such polls; the
  // time base's last update is the later of its own and this.
  mutable std::atomic<bool> quietPolled_{false};
  mutable std::atomic<std::uint64_t> lastQuietPoll_{0};
};

// The polls' way between two blocks, inline where the device's quiet ring
// calls it: a host's read loop takes it on every call.

inline bool AcqBoardSim::readQuiet(QuietAnswer& answer, bool needsClock) noexcept {
  const std::uint64_t version = quietVersion_.load(std::memory_order_acquire);
  if ((version & 1) != 0) return false;
  const std::uint64_t until = quietUntil_.load(std::memory_order_acquire);
  const std::uint64_t rate = quietRate_.load(std::memory_order_acquire);
  answer.waiting = quietWaiting_.load(std::memory_order_acquire);
  answer.readPointer = quietReadPointer_.load(std::memory_order_acquire);
  answer.armedCount = quietArmedCount_.load(std::memory_order_acquire);
  answer.span = quietSpan_.load(std::memory_order_acquire);
  if (quietVersion_.load(std::memory_order_relaxed) != version || until == 0) return false;
  // A stop by a follower's prepare, or a new rate, takes the tick again.
  if (!running_.load(std::memory_order_acquire) || rate_.load(std::memory_order_relaxed) != rate) return false;
  if (!needsClock) return true;
  if (pollsSystemCounter_) {
    // Past the stretch the locked tick reads the clock and arms a shorter
    // one, so that the clock is read a few times per block, not per poll.
    // Without a stretch (the counter cannot vouch for the clock) the poll
    // reads the clock itself.
    if (answer.span != 0) {
      if (!plat::certainlyBefore(answer.armedCount, answer.span)) return false;
    } else if (systemCounterReading() >= until) {
      return false;
    }
  } else if (pollCounter_->counter() >= until) {
    return false;
  }
  // Written only when it changes: the polls between two looks at the time
  // base leave the flag's line alone.
  if (!quietPolled_.load(std::memory_order_relaxed)) quietPolled_.store(true, std::memory_order_release);
  return true;
}

inline bool AcqBoardSim::quietScans(std::uint32_t& scans) noexcept {
  QuietAnswer quiet;
  if (!readQuiet(quiet, true)) return false;
  scans = quiet.waiting;
  return true;
}

inline bool AcqBoardSim::quietReadPointer(std::uint8_t*& position) noexcept {
  QuietAnswer quiet;
  if (!readQuiet(quiet, false)) return false;
  position = quiet.readPointer;
  return true;
}

inline bool AcqBoardSim::quietFreeScans(std::uint32_t scans) noexcept {
  // One attempt: a claim held elsewhere (a tick, another free) or no
  // published answer sends the free to the lock.
  std::uint64_t version = quietVersion_.load(std::memory_order_relaxed);
  if ((version & 1) != 0 || quietUntil_.load(std::memory_order_relaxed) == 0) return false;
  if (!quietVersion_.compare_exchange_strong(version, version + 1, std::memory_order_acquire,
                                             std::memory_order_relaxed))
    return false;
  // While the answer is published the board runs with its ring attached:
  // whatever withdraws it (a stop, a new ring, a reset of the counts) takes
  // the claim first.
  const bool freed = quietUntil_.load(std::memory_order_relaxed) != 0 && freeClaimed(scans);
  quietVersion_.store(version + 2, std::memory_order_release);
  return freed;
}

inline bool AcqBoardSim::freeScans(std::uint32_t scans) { return quietFreeScans(scans) || lockedFreeScans(scans); }

}  // namespace acq_sim
