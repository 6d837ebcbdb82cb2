// The reader of the measured board's acquisition ring: it copies the newest
// scans out of the ring, releases them, recovers from an overwritten ring,
// hands each block to the measurement jobs, keeps what belongs to one start
// of a measurement, and runs the short check measurements.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "measurement_log.h"

namespace korva_cal {

class KorvaCalMeasurementJob;
class MeasResults;
class MeasurementDevice;
struct MeasDetails;

class AI_Calibration {
 public:
  using Jobs = std::vector<std::shared_ptr<KorvaCalMeasurementJob>>;
  // Stops and starts every board in the order the facade keeps (slaves
  // before masters); run by the overwrite recovery.
  struct Recovery {
    std::function<void()> stopAll;
    std::function<void()> startAll;
  };

  static constexpr std::int32_t kBufferOverwrite = 1794;  // ERR_BUFFER_OVERWRITE

  // Clears the results.
  AI_Calibration(std::shared_ptr<MeasurementDevice> access, std::shared_ptr<MeasDetails> details,
                 std::shared_ptr<MeasResults> results, int board, MeasLog log);
  ~AI_Calibration();

  void setBoard(int board) { board_.store(board); }
  int getBoard() const { return board_.load(); }
  void setRecovery(Recovery recovery);
  void setJobs(Jobs jobs);

  // The state of one measurement start; 0, or the code of a failed scaling
  // query.
  std::int32_t restart();
  // restart, then "Starting measurement"; the restart's code.
  std::int32_t start();
  // "Acquisition stop received"; sends nothing to the board.
  bool stop();
  // Reads "scalevalue" and "scaleoffset" of every analog job: 0, or the
  // code of the first query that failed (logged; that job keeps its
  // scaling, which was 0 at its creation).
  std::int32_t applyScaling();

  // A block of `count` scans: the newest count scans of the ring when at
  // least count wait. `available` receives what the caller may count as
  // waiting (0 after a failure, an overwrite or the backlog flush). The
  // block is empty when none was copied.
  std::int32_t readBlock(std::int32_t count, std::int32_t& available, bool flushBacklog,
                         std::vector<std::uint8_t>& block);
  // One measurement cycle; evaluated tells whether a block was evaluated.
  std::int32_t readAndEvaluate(bool& evaluated);
  // A check measurement of mode 1 to 4: 0 passed, 1 not.
  std::int32_t runCheck(int mode);
  // Adapts the results to a forwarded parameter update; the scans waiting
  // are released unread by the next cycle. The evaluations ended so far:
  // a later count means results of scans taken after the update.
  std::uint64_t invalidate(int command, int channel);

  // Runs `change` on the measurement details while no cycle runs.
  void withDetails(const std::function<void(MeasDetails&)>& change);

 private:
  std::int32_t restartLocked();
  std::int32_t applyScalingLocked();
  std::int32_t readBlockLocked(std::int32_t count, std::int32_t& available, bool flushBacklog,
                               std::vector<std::uint8_t>& block);
  void recoverOverwrite();

  std::shared_ptr<MeasurementDevice> access_;
  std::shared_ptr<MeasDetails> details_;
  std::shared_ptr<MeasResults> results_;
  MeasLog log_;
  // Guards jobs_, the backlog state, recovery_ and the measurement details
  // (a cycle reads them throughout); taken by the measurement thread for a
  // whole cycle and by the command worker for each of its operations.
  std::mutex lock_;
  std::atomic<int> board_;
  Jobs jobs_;
  bool backlogFlushed_ = false;
  // Set by an update: the next cycle that finds scans releases them all.
  bool discardWaiting_ = false;
  std::int32_t backlogThreshold_ = 0;
  Recovery recovery_;
};

}  // namespace korva_cal
