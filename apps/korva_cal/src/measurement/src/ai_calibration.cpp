// The sample block acquisition of the measured board.
#include "ai_calibration.h"

#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

#include "korva_cal/korva_access.h"
#include "meas_details.h"
#include "meas_results.h"
#include "measurement_device.h"
#include "measurement_job.h"
#include "vmpxi_api_codes.h"

namespace korva_cal {
namespace {

constexpr auto kRecoveryPause = std::chrono::milliseconds(200);
constexpr auto kCheckPause = std::chrono::milliseconds(25);
// With the 25 ms pause before each read, a check that never passes gives up after about 5 seconds
// (200 x 25 ms) plus the time of the reads.
constexpr int kCheckReads = 200;

// The exclusive bounds of a check mode's reading, and the entry type of
// the jobs it looks at.
struct CheckWindow {
  std::int32_t entryType;
  double above;
  double below;
  int jobsNeeded;
};

// Leaves window untouched and returns false for a mode outside 1 to 4. Mode 1 wants two counter
// jobs strictly between 78 and 82 in the same read: 80 and 81 pass together, while 82 does not
// count.
bool checkWindow(int mode, CheckWindow& window) {
  switch (mode) {
    case 1:
      window = {ScanEntry::kCounter, 78, 82, 2};
      return true;
    case 2:
      window = {ScanEntry::kBoardCounter, 799999, 800001, 1};
      return true;
    case 3:
      window = {ScanEntry::kBoardCounter, 4000, 4320, 1};
      return true;
    case 4:
      window = {ScanEntry::kBoardCounter, 1440, 1760, 1};
      return true;
    default:
      return false;
  }
}

}  // namespace

AI_Calibration::AI_Calibration(std::shared_ptr<MeasurementDevice> access, std::shared_ptr<MeasDetails> details,
                               std::shared_ptr<MeasResults> results, int board, MeasLog log)
    : access_(std::move(access)),
      details_(std::move(details)),
      results_(std::move(results)),
      log_(std::move(log)),
      board_(board) {
  results_->clear();
  // Without a facade the reader restarts its own board.
  recovery_.stopAll = [this] { access_->setParam_i32(getBoard(), CMD_STOP_ACQUISITION, 0); };
  recovery_.startAll = [this] { access_->setParam_i32(getBoard(), CMD_START_ACQUISITION, 0); };
}

AI_Calibration::~AI_Calibration() = default;

// The two callbacks run inside recoverOverwrite with lock_ held, so they must not call back into a
// method here that takes it.
void AI_Calibration::setRecovery(Recovery recovery) {
  std::lock_guard guard(lock_);
  recovery_ = std::move(recovery);
}

void AI_Calibration::setJobs(Jobs jobs) {
  // Declared outside the locked block so that the replaced list is destroyed after lock_ is
  // released and no reader waits for it.
  Jobs old;
  {
    std::lock_guard guard(lock_);
    old.swap(jobs_);
    jobs_ = std::move(jobs);
  }
}

// The backlog threshold is derived from the details in restartLocked, so a changed backlogLimit
// has no effect before the next restart.
void AI_Calibration::withDetails(const std::function<void(MeasDetails&)>& change) {
  std::lock_guard guard(lock_);
  change(*details_);
}

std::int32_t AI_Calibration::restart() {
  std::lock_guard guard(lock_);
  return restartLocked();
}

// Caller holds lock_. The state is reset even when the scaling query fails; only that query
// decides the result.
std::int32_t AI_Calibration::restartLocked() {
  results_->clear();
  details_->restarted = true;
  details_->firstTaken.clear();
  details_->triggered.clear();
  // A fifth of the limit: with a backlogLimit of 1000, the first flushing read that finds 200 or
  // more scans waiting drops them all. backlogFlushed_ then keeps this from happening again before
  // the next restart.
  backlogThreshold_ = details_->backlogLimit / 5;
  backlogFlushed_ = false;
  discardWaiting_ = false;
  return applyScalingLocked();
}

std::int32_t AI_Calibration::start() {
  const std::int32_t result = restart();
  log_("Starting measurement");
  return result;
}

bool AI_Calibration::stop() {
  log_("Acquisition stop received");
  return true;
}

std::int32_t AI_Calibration::applyScaling() {
  std::lock_guard guard(lock_);
  return applyScalingLocked();
}

// Caller holds lock_. Goes on past a failing channel, which keeps the scaling it had, so that the
// other analog jobs still get theirs. Only positive codes are errors; the first one is returned,
// or 0 if there was none.
std::int32_t AI_Calibration::applyScalingLocked() {
  std::int32_t firstFailure = 0;
  for (const auto& job : jobs_) {
    auto* analog = dynamic_cast<KorvaCalAnalogJob*>(job.get());
    if (!analog) continue;
    const int channel = analog->channelIndex();
    std::string scale;
    std::string offset;
    std::int32_t result = access_->getChannelString(getBoard(), "AI", channel, "scalevalue", scale);
    const char* item = "scalevalue";
    if (result <= 0) {
      result = access_->getChannelString(getBoard(), "AI", channel, "scaleoffset", offset);
      item = "scaleoffset";
    }
    if (result > 0) {
      // A scale of 0 would make every value 0 and still count as a result.
      log_("ERROR: scaling of " + analog->name() + ": \"" + item + "\" query failed: " + access_->errorText(result) +
           " [" + std::to_string(result) + "]");
      if (firstFailure == 0) firstFailure = result;
      continue;
    }
    analog->setScaling(stringToDouble(scale), stringToDouble(offset));
  }
  return firstFailure;
}

std::int32_t AI_Calibration::readBlock(std::int32_t count, std::int32_t& available, bool flushBacklog,
                                       std::vector<std::uint8_t>& block) {
  std::lock_guard guard(lock_);
  return readBlockLocked(count, available, flushBacklog, block);
}

// Called with lock_ held, so other callers wait through both pauses, at least 400 ms.
// restartLocked comes last so that results, backlog state and scaling belong to the restarted
// acquisition.
void AI_Calibration::recoverOverwrite() {
  recovery_.stopAll();
  std::this_thread::sleep_for(kRecoveryPause);
  recovery_.startAll();
  std::this_thread::sleep_for(kRecoveryPause);
  log_("WARNING: BUFFER OVERFLOW/OVERWRITE OCCURED -> MEASUREMENT is RESTARTED [Board LOOP]");
  restartLocked();
}

// Caller holds lock_. Copies the newest count scans of those waiting and frees all waiting ones.
// An empty block with 0 means nothing to evaluate yet: no data, a flush, a recovery, or too few
// scans, which then stay in the ring and are counted in available. A result of -1 means the
// acquisition was told to stop; a positive one comes from the call that frees scans.
std::int32_t AI_Calibration::readBlockLocked(std::int32_t count, std::int32_t& available, bool flushBacklog,
                                             std::vector<std::uint8_t>& block) {
  block.clear();
  const int board = getBoard();
  std::int32_t waiting = 0;
  available = 0;
  std::int32_t result = access_->getParam_i32(board, CMD_BUFFER_AVAIL_NO_SAMPLE, waiting);
  if (result > 0) {
    if (result == kBufferOverwrite) {
      // Every board again, slaves before masters: the boards acquire in
      // step, and a board restarted alone would no longer be.
      recoverOverwrite();
      return 0;
    }
    access_->setParam_i32(board, CMD_STOP_ACQUISITION, 0);
    log_("ERROR: Acquisition stopped with error: " + access_->errorText(result) + " [" + std::to_string(result) + "]");
    return -1;
  }
  if (waiting <= 0) return 0;

  std::int64_t position = 0;
  result = access_->getParam_i64(board, CMD_BUFFER_ACT_SAMPLE_POS, position);
  if (result > 0) {
    access_->setParam_i32(board, CMD_STOP_ACQUISITION, 0);
    log_("ERROR: Acquisition stopped with error code: " + access_->errorText(result) + " [" + std::to_string(result) +
         "]");
    return -1;
  }
  // Drops everything waiting instead of copying, either for the one backlog flush per restart or
  // because invalidate marked the scans as outdated. With nothing waiting the method has already
  // returned, so discardWaiting_ stays set for a later read.
  if (flushBacklog && ((!backlogFlushed_ && waiting >= backlogThreshold_) || discardWaiting_)) {
    backlogFlushed_ = true;
    discardWaiting_ = false;
    result = access_->setParam_i32(board, CMD_BUFFER_FREE_NO_SAMPLE, waiting);
    return result > 0 ? result : 0;
  }
  available = waiting;
  if (count <= 0 || waiting < count) return 0;

  const MeasDetails& d = *details_;
  const std::int64_t scan = d.scanSize;
  const std::int64_t ring = d.totalMemSize;
  // endPointer is exclusive: valid positions run from endPointer - ring to endPointer - 1.
  const std::int64_t ringStart = d.endPointer - ring;
  // The copy reads the library's memory: a geometry that does not hold
  // the block, or a position outside the ring, is refused before any byte.
  if (scan <= 0 || ring <= 0 || ring % scan != 0 || std::int64_t{count} > ring / scan || position < ringStart ||
      position >= d.endPointer) {
    access_->setParam_i32(board, CMD_STOP_ACQUISITION, 0);
    log_("ERROR: Acquisition stopped: " + std::to_string(count) + " scans of " + std::to_string(scan) +
         " bytes at position " + std::to_string(position) + " do not fit the ring of " + std::to_string(ring) +
         " bytes [" + std::to_string(ERR_PARAM_INVALID) + "]");
    available = 0;
    return -1;
  }
  // Skips the older scans, then wraps. With a ring of 1000 bytes ending at 5000, scans of 10
  // bytes, position 4900, 25 scans waiting and a count of 20, the block starts at 4900 + 5 x 10 =
  // 4950.
  position += std::int64_t{waiting - count} * scan;
  while (position >= d.endPointer) position -= ring;

  block.assign(static_cast<std::size_t>(count) * static_cast<std::size_t>(scan), 0);
  std::size_t copied = 0;
  while (copied < block.size()) {
    // A piece ends at the block's end or the ring's end, whichever comes first: in the example
    // above 50 bytes from 4950, then 150 from 4000.
    const std::size_t piece = std::min<std::size_t>(block.size() - copied, std::size_t(d.endPointer - position));
    std::memcpy(block.data() + copied, reinterpret_cast<const void*>(static_cast<std::intptr_t>(position)), piece);
    copied += piece;
    position += static_cast<std::int64_t>(piece);
    if (position >= d.endPointer) position -= ring;
  }
  // The skipped older scans go too.
  return access_->setParam_i32(board, CMD_BUFFER_FREE_NO_SAMPLE, waiting);
}

// evaluated tells whether the jobs ran. The return code alone cannot: 0 also stands for an empty
// block, and a failed free still leaves a filled block that is evaluated.
std::int32_t AI_Calibration::readAndEvaluate(bool& evaluated) {
  evaluated = false;
  std::lock_guard guard(lock_);
  // Multiplied in 64 bits so that a product beyond the 32-bit count is refused rather than
  // wrapped.
  const std::int64_t scans = std::int64_t{details_->blockSize} * details_->avgBlockCount;
  if (scans <= 0 || scans > std::numeric_limits<std::int32_t>::max()) return ERR_PARAM_INVALID;
  const auto count = static_cast<std::int32_t>(scans);
  std::int32_t available = 0;
  std::vector<std::uint8_t> block;
  const std::int32_t result = readBlockLocked(count, available, true, block);
  if (block.empty()) return result;
  for (const auto& job : jobs_) job->evaluate(block, details_->scanSize, static_cast<std::uint32_t>(count));
  results_->evaluationEnded();
  evaluated = true;
  return result;
}

// Returns 0 as soon as one read shows enough jobs in the window, else 1. An unknown mode still
// reads and evaluates through the rounds before it fails.
std::int32_t AI_Calibration::runCheck(int mode) {
  const int board = getBoard();
  access_->setParam_i32(board, CMD_START_ACQUISITION, 0);
  CheckWindow window{};
  const bool known = checkWindow(mode, window);
  bool passed = false;
  for (int i = 0; i < kCheckReads && !passed; ++i) {
    // Pauses before taking lock_, so that other callers can get in between two reads.
    std::this_thread::sleep_for(kCheckPause);
    std::lock_guard guard(lock_);
    std::int32_t available = 0;
    std::vector<std::uint8_t> block;
    if (readBlockLocked(details_->blockSize, available, false, block) != 0) return 1;
    if (block.empty()) continue;
    int inWindow = 0;
    for (const auto& job : jobs_) {
      const std::vector<double> values =
          job->evaluate(block, details_->scanSize, static_cast<std::uint32_t>(details_->blockSize));
      if (values.empty() || !known || job->entryType() != window.entryType) continue;
      const double x = values.back();
      if (x > window.above && x < window.below) ++inWindow;
    }
    passed = known && inWindow >= window.jobsNeeded;
  }
  access_->setParam_i32(board, CMD_STOP_ACQUISITION, 0);
  return passed ? 0 : 1;
}

// The returned evaluations() value is read under the same lock as the reset, so no evaluation by
// readAndEvaluate can fall between the two.
std::uint64_t AI_Calibration::invalidate(int command, int channel) {
  std::lock_guard guard(lock_);
  switch (command) {
    case CMD_UPDATE_PARAM_AI: {
      auto store = results_->access();
      store.referenceAc().clear();
      store.referenceDerivative().clear();
    }
      details_->firstTaken.clear();
      details_->triggered.clear();
      results_->resetChannels("AI", channel);
      applyScalingLocked();
      break;
    case CMD_UPDATE_PARAM_CNT:
      results_->resetChannels("CNT", channel);
      results_->resetChannels("SubCNT", channel);
      break;
    case CMD_UPDATE_PARAM_DI:
      results_->resetChannels("DISCRET", channel);
      break;
    case CMD_UPDATE_PARAM_BOARD_CNT:
      results_->resetChannels("BoardCNT", channel);
      results_->resetChannels("SubBoardCNT", channel);
      break;
    default:
      // restartLocked clears discardWaiting_, so the assignment after the switch has to come later
      // to hold for this case too.
      restartLocked();
      break;
  }
  // The scans waiting now were taken before the update, with the settings
  // it changed: the next evaluation reads newer ones.
  discardWaiting_ = true;
  return results_->evaluations();
}

}  // namespace korva_cal
