// The calibration server's measurement: it prepares the measured board,
// starts every board with the non-master boards first, runs the thread
// that evaluates the measured board's blocks and drains the others, stops
// everything again, keeps the measurement settings and answers the result
// queries, keeps the verdicts of the boards' hardware checks and runs the
// connector panel's production test.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "korva_cal/cal_measurement.h"
#include "measurement_log.h"
#include "scan_entry.h"
#include "uni/thread.h"

namespace korva_cal {

class AI_Calibration;
class BoardChecks;
class CalibrationFunctions;
class CheckResults;
class KorvaCalMeasurementJob;
class MeasResults;
class MeasurementDevice;
class PanelTestDevice;
struct MeasDetails;

// The job name of a channel entry: the kind's prefix and the index.
std::string makeJobName(const ScanEntry& entry);
// Folds a digital member entry into its group's entry of `width` bits: the
// group's bit offset is that of the first byte of the word holding it.
void mergeGroupEntry(ScanEntry& group, const ScanEntry& member, int width);

class KorvaCalMeasurementThread final : public uni::Thread {
 public:
  static constexpr const char* kName = "KORVACAL Measurement";

  KorvaCalMeasurementThread(std::shared_ptr<AI_Calibration> aiCalibration, std::shared_ptr<MeasurementDevice> access,
                            MeasLog log);
  ~KorvaCalMeasurementThread() override;

 protected:
  void run() override;

 private:
  // Releases every waiting scan of each board but the measured one.
  void drainOtherBoards(int measured);

  std::shared_ptr<AI_Calibration> aiCalibration_;
  std::shared_ptr<MeasurementDevice> access_;
  MeasLog log_;
  // The last failure logged per board while draining; the body's own.
  std::vector<std::int32_t> lastDrainError_;
};

class KorvaCalMeasurement final : public PendingCalMeasurement {
 public:
  static constexpr const char* kBaseConnectorPanel = "KORVA-6716-BASE_BASECP";

  // Without `panel` the panel test cannot reach the board: it answers
  // 100010 (ERR_INTERNAL_ERROR).
  KorvaCalMeasurement(std::shared_ptr<MeasurementDevice> access, MeasLog log,
                      std::shared_ptr<PanelTestDevice> panel = nullptr);
  ~KorvaCalMeasurement() override;

  std::int32_t startBoards(int mode) override;
  std::int32_t stopBoards() override;
  void setBoardId(int board) override { setBoard(board); }
  std::int32_t setupMeasurement() override { return setup(); }
  std::int32_t parameterUpdated(int code, int value) override { return onParameterUpdate(code, value); }
  // 100007 (ERR_PARAM_INVALID), the setting unchanged, for fewer than one
  // block or more scans than the ring of the line's board can evaluate:
  // all of it but a tenth, at least one block.
  std::int32_t setAvgBlockCount(int board, int count) override;
  // 100007 below 0 or above a block's scans of the line's board + 1.
  std::int32_t setFilterPoints(int board, int points) override;
  std::int32_t setFilterTrigger(double level) override;
  // 515 (ERR_DAQ_NOT_STARTED) while no block has been evaluated since the
  // last start; "No result" for a board that is not the measured one.
  std::int32_t resultText(int board, const std::string& channel, const std::string& keyword,
                          std::string& text) override;
  // 0; `passed` is the board verdict of the check document.
  std::int32_t evaluateHardwareCheck(const std::string& document, bool& passed) override;
  // 0; the stored verdict of the check target, or "empty".
  std::int32_t hardwareCheckText(const std::string& checkTarget, std::string& text) override;
  std::int32_t clearHardwareChecks() override;
  // 1 for any test but the base connector panel's; else its verdict.
  std::int32_t runInternalTest(int board, const std::string& test) override;

  void setBoard(int board) { board_.store(board); }
  int board() const { return board_.load(); }
  std::int32_t setup();
  // Polls the valid flag every 100 ms for a second and one whole
  // evaluation on top; whether it was seen.
  bool waitForValidResults();
  // The same wait for any sign of results; it ends early once `gone`
  // (when given) answers true.
  bool waitForResults(const std::function<bool()>& ready, const std::function<bool()>& gone = {});
  // While measuring: 0 once an evaluation of scans taken after the update
  // ended, 515 (ERR_DAQ_NOT_STARTED) when the measurement ended first,
  // 2560 (ERR_TIMEOUT) when none ended in the wait.
  std::int32_t onParameterUpdate(int command, int channel);
  bool measuring() const;

  // The jobs of the entries, in evaluation order; withEvaluators false for
  // a check run.
  std::vector<std::shared_ptr<KorvaCalMeasurementJob>> createJobs(const std::vector<ScanEntry>& entries,
                                                                  bool withEvaluators);
  std::shared_ptr<MeasResults> getMeasResults() const { return results_; }
  std::shared_ptr<const MeasDetails> details() const { return details_; }
  std::shared_ptr<CheckResults> getCheckResults() const { return checkResults_; }

 private:
  // Slaves, then masters; the measured board's start result (the other
  // boards' failures are logged).
  std::int32_t startAllAcquisitions();
  // The last board's result.
  std::int32_t stopAllAcquisitions();
  // What a setting of a board's blocks is bounded by.
  struct BlockBounds {
    std::int64_t blockSize = 0;
    // The most scans one evaluation may take.
    std::int64_t evaluable = 0;
  };
  // The bounds of `board`'s blocks for every setter of them: from the ring
  // the last read found when it read this board's, else from the blocks the
  // board has now (before the first set-up, or another board's ring read).
  // 0, or the code of the failed read (logged with `setting`). Called with
  // the details held.
  std::int32_t blockBounds(int board, const MeasDetails& d, const std::string& setting, BlockBounds& bounds);
  // The CAN or CAN FD channels whose "used" reads "True" (any case).
  std::vector<std::int32_t> usedChannels(const char* kind, std::size_t count);
  std::string failure(const std::string& what, int board, std::int32_t code);
  // The measured board's scans per second, 0 when its rate does not read
  // as a positive number (logged).
  void readScanRate(int board);
  // The polls of a wait for results: a second's, and one whole evaluation
  // of the blocks set at the board's rate on top.
  int validPolls() const;

  std::atomic<int> board_{0};
  // Set by a start that reached the boards, cleared by the stop of all of
  // them: a thread that ended on an acquisition error leaves the boards
  // running, and the next start must stop them before it rebuilds their
  // rings. The measurement thread's overwrite recovery restarts them too.
  std::atomic<bool> boardsStarted_{false};
  std::atomic<double> scanRate_{0};
  // Scans of one evaluation as last started or set; the waits read it
  // without the reader's lock, which a running cycle holds.
  std::atomic<std::int64_t> evaluationScans_{0};
  std::shared_ptr<MeasurementDevice> access_;
  MeasLog log_;
  std::shared_ptr<MeasDetails> details_;
  std::shared_ptr<MeasResults> results_;
  std::shared_ptr<CheckResults> checkResults_;
  std::shared_ptr<CalibrationFunctions> calibrationFunctions_;
  std::shared_ptr<AI_Calibration> aiCalibration_;
  std::shared_ptr<KorvaCalMeasurementThread> thread_;
  std::unique_ptr<BoardChecks> boardChecks_;
};

}  // namespace korva_cal
