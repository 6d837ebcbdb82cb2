// The simulated acquisition of the whole simulated system: one AcqBoardSim per
// board index, the policies that steer every board's generation, the
// generator registry and the master of synchronised starts. Every per-board
// operation forwards to the board at that index and has a fixed answer for an
// index beyond the boards.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acq_sim/AcqBoardSim.h"
#include "acq_sim/GeneratorRegistry.h"
#include "acq_sim/PerformanceCounter.h"

namespace acq_sim {

// "SET_SAMPLE_FREE_POLICY". Auto: every poll that brings new scans frees
// those of the polls before it, as read; Manually: the host frees them.
enum class FreePolicy : std::int32_t { Auto = 0, Manually = 1 };
// "SET_OVERFLOW_ERROR_POLICY"
enum class OverflowPolicy : std::int32_t { Check = 0, Ignore = 1 };
// "SET_SAMPLE_GENERATION_BUFFER_POLICY"
enum class BufferPolicy : std::int32_t { UntilBufferEnd = 0, WithTurnAround = 1 };
// "SET_SAMPLE_GENERATION_METHOD"
enum class GenerationMethod : std::int32_t { Auto = 0, Preinit = 1, DuringAcquisition = 2 };

// At or above this rate (scans per second) the automatic method fills the
// ring before the start.
inline constexpr std::uint32_t kPregenerationRate = 500000;

// The overflow state of a board beyond the simulated boards.
inline constexpr std::int32_t kNoSuchBoard = 2;

class AcqSystemSim {
 public:
  using BoardPtr = std::shared_ptr<AcqBoardSim>;

  AcqSystemSim();
  // Boards time themselves with this counter.
  explicit AcqSystemSim(std::shared_ptr<const IfPerformanceCounter> counter);
  ~AcqSystemSim();
  AcqSystemSim(const AcqSystemSim&) = delete;
  AcqSystemSim& operator=(const AcqSystemSim&) = delete;

  // Replaces every board by a fresh one, n in all.
  void setBoardCount(std::uint32_t n);
  void clear();
  std::uint32_t boardCount() const { return boardCount_; }
  std::uint32_t masterIndex() const { return masterIndex_; }

  static bool isPolicyKey(const std::string& key);
  // Keys compare without regard to case, values exactly; an unknown value
  // leaves the policy as it was.
  void setPolicy(const std::string& key, const std::string& value);
  FreePolicy freePolicy() const { return freePolicy_.load(std::memory_order_relaxed); }
  OverflowPolicy overflowPolicy() const { return overflowPolicy_.load(std::memory_order_relaxed); }
  BufferPolicy bufferPolicy() const { return bufferPolicy_.load(std::memory_order_relaxed); }
  GenerationMethod generationMethod() const { return generationMethod_.load(std::memory_order_relaxed); }

  GeneratorRegistry& registry() { return registry_; }
  const std::shared_ptr<const IfPerformanceCounter>& performanceCounter() const { return counter_; }

  // Per board.
  BoardPtr getBoard(std::uint32_t board) const;
  // The same board borrowed, for the polls: valid until the next
  // setBoardCount or clear (both under the API lock); null beyond the boards.
  AcqBoardSim* boardAt(std::uint32_t board) const;
  SampleDataGeneratorPtr makeChannelGenerator(std::uint32_t board, std::uint32_t channelType,
                                              std::uint32_t channelIndex, const std::string& generatorName,
                                              const GeneratorParameters& parameters = {});
  // Note the order: channel index before channel type.
  bool removeChannelGenerators(std::uint32_t board, std::uint32_t channelIndex, std::uint32_t channelType);
  bool hasChannelGenerator(std::uint32_t board, std::uint32_t channelIndex, std::uint32_t channelType) const;
  void clearChannelGenerators(std::uint32_t board);
  bool setScanDescriptor(std::uint32_t board, const acq_common::IfScanDescriptor* descriptor);
  bool attachBuffer(std::uint32_t board, bool checkOnly, MeasurementBuffer* ring);
  // The board's AcqBoardSim::setUpRings; beyond the boards nothing polls, so
  // `setUp` simply runs.
  bool setUpRings(std::uint32_t board, const std::function<bool()>& setUp);
  void setSampleRate(std::uint32_t board, std::uint32_t rate);
  // Role 0 also makes the board the master of synchronised starts.
  void setSyncRole(std::uint32_t board, std::int32_t role);
  bool prepare(std::uint32_t board);
  bool start(std::uint32_t board);
  bool stop(std::uint32_t board);
  bool availableScans(std::uint32_t board, std::uint32_t& scans);
  // AcqBoardSim::quietScans and quietReadPointer of the board; false for an
  // index that selects none.
  bool quietScans(std::uint32_t board, std::uint32_t& scans) const noexcept;
  bool quietReadPointer(std::uint32_t board, std::uint8_t*& position) const noexcept;
  bool freeScans(std::uint32_t board, std::uint32_t scans);
  bool elapsedScans(std::uint32_t board, std::uint32_t& scans);
  std::uint64_t scansSinceStart(std::uint32_t board) const;
  ElapsedTime elapsedTime(std::uint32_t board) const;
  // 0 or 1 for a board, kNoSuchBoard beyond them.
  std::int32_t overflowState(std::uint32_t board) const;
  bool readPointer(std::uint32_t board, std::uint8_t*& position) const;

  // Starts the master and has the listed boards (the armed group, in index
  // order) follow its time base. Boards not listed, a board running on its
  // own among them, are left alone.
  bool startSynchronized(const std::vector<std::uint32_t>& followers);
  // Stops the group of `master`: that board and the boards following it, in
  // index order; a board running on its own keeps running.
  bool stopAll(std::uint32_t master);

 private:
  std::uint32_t boardCount_ = 0;
  std::uint32_t masterIndex_ = 0;
  std::vector<BoardPtr> boards_;
  std::atomic<FreePolicy> freePolicy_{FreePolicy::Auto};
  std::atomic<OverflowPolicy> overflowPolicy_{OverflowPolicy::Check};
  std::atomic<BufferPolicy> bufferPolicy_{BufferPolicy::UntilBufferEnd};
  std::atomic<GenerationMethod> generationMethod_{GenerationMethod::Auto};
  GeneratorRegistry registry_;
  std::shared_ptr<const IfPerformanceCounter> counter_;
};

}  // namespace acq_sim
