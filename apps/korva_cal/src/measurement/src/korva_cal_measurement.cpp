// The measurement facade, its job set-up and its thread.
#include "korva_cal_measurement.h"

#include <algorithm>
#include <boost/algorithm/string/predicate.hpp>
#include <chrono>
#include <cmath>
#include <map>
#include <sstream>
#include <thread>

#include "ai_calibration.h"
#include "board_checks.h"
#include "calibration_functions.h"
#include "check_results.h"
#include "korva_cal/korva_access.h"
#include "meas_details.h"
#include "meas_results.h"
#include "measurement_device.h"
#include "measurement_job.h"
#include "vmpxi_api_codes.h"

namespace korva_cal {
namespace {

constexpr int kValidPolls = 10;
constexpr auto kValidPollPause = std::chrono::milliseconds(100);
// A cycle that found too few scans leaves the core to the others.
constexpr auto kIdlePause = std::chrono::milliseconds(1);

const char* const kDigitalPath = "ChannelProperties/*[starts-with(local-name(), 'Discret')]";
const char* const kCanFdPath = "ChannelProperties/*[starts-with(local-name(), 'CANFD')]";
const char* const kCanPath = "ChannelProperties/*[starts-with(local-name(), 'CAN')]";

// The most scans one evaluation may take from the measured board's ring
// (its whole size for a check run). The reader takes them once they all
// wait and releases them after the copy: a ring filled to its end is
// overwritten, so an evaluation leaves a tenth of the ring, at least one
// block, for the thread to come round and copy (200 ms with the server's
// blocks of a hundredth of a second in a ring of 200).
std::int64_t evaluableOfRing(std::int64_t ring, std::int64_t blockSize) {
  return std::max<std::int64_t>(ring - std::max<std::int64_t>(ring / 10, blockSize), 0);
}

std::int64_t evaluableScans(const MeasDetails& d, bool evaluation) {
  const std::int64_t ring = d.scanSize > 0 ? d.totalMemSize / d.scanSize : 0;
  return evaluation ? evaluableOfRing(ring, d.blockSize) : ring;
}

// Before the first set-up no ring was read: the server set every board up
// with its blocks (size and count) at its start and after each reload, and
// the bounds follow from those.
bool ringKnown(const MeasDetails& d) { return d.scanSize > 0 && d.totalMemSize > 0; }

std::size_t countSelected(const pugi::xml_document& properties, const char* path) {
  return properties.document_element().select_nodes(path).size();
}

}  // namespace

std::string makeJobName(const ScanEntry& entry) {
  const char* prefix = "?";
  switch (entry.type) {
    case ScanEntry::kAnalog:
      prefix = "AI";
      break;
    case ScanEntry::kCounter:
      prefix = "CNT";
      break;
    case ScanEntry::kCounterSub:
      prefix = "SubCNT";
      break;
    case ScanEntry::kDigital:
      prefix = "DISCRET";
      break;
    case ScanEntry::kBoardCounter:
      prefix = "BoardCNT";
      break;
    case ScanEntry::kBoardCounterSub:
      prefix = "SubBoardCNT";
      break;
    default:
      break;
  }
  return prefix + std::to_string(entry.index);
}

void mergeGroupEntry(ScanEntry& group, const ScanEntry& member, int width) {
  group.type = ScanEntry::kDigital;
  group.index = member.index / width;
  // A group of 8 is the byte that holds its member. A word of 32 holds
  // channels 32 g to 32 g + 31, bit k channel 32 g + k: it starts as many
  // bits before the member as the member's place in the word, at a byte
  // (Discret15 at bit 39 puts the word of Discret0 to 31 at bit 24). A
  // member too near the scan's start for that keeps the byte holding it.
  const std::int32_t place = width > 0 ? member.index % width : 0;
  const std::int32_t start = width == 8 || member.bitOffset < place ? member.bitOffset : member.bitOffset - place;
  group.bitOffset = (start / 8) * 8;
  group.flags |= member.flags;
  group.bitSize = width;
  group.spare = 0;
}

KorvaCalMeasurementThread::KorvaCalMeasurementThread(std::shared_ptr<AI_Calibration> aiCalibration,
                                                     std::shared_ptr<MeasurementDevice> access, MeasLog log)
    : uni::Thread(kName, true),
      aiCalibration_(std::move(aiCalibration)),
      access_(std::move(access)),
      log_(std::move(log)) {}

// The body reads both pointers: it ends before they go.
KorvaCalMeasurementThread::~KorvaCalMeasurementThread() { stop(); }

void KorvaCalMeasurementThread::run() {
  while (state() != Stopping) {
    // Read every cycle: a new start may have changed the measured board.
    const int measured = aiCalibration_->getBoard();
    bool evaluated = false;
    const std::int32_t result = aiCalibration_->readAndEvaluate(evaluated);
    if (result != 0) {
      log_("[" + std::to_string(measured) + "] - ERROR: Data Acquisition Error: " + access_->errorText(result) + "[" +
           std::to_string(result) + "]");
      return;
    }
    drainOtherBoards(measured);
    if (!evaluated) std::this_thread::sleep_for(kIdlePause);
  }
}

void KorvaCalMeasurementThread::drainOtherBoards(int measured) {
  const int boards = access_->boardCount();
  if (lastDrainError_.size() != static_cast<std::size_t>(std::max(boards, 0)))
    lastDrainError_.assign(static_cast<std::size_t>(std::max(boards, 0)), 0);
  for (int board = 0; board < boards; ++board) {
    if (board == measured) continue;
    // A board that cannot be drained answers so on every cycle: its line
    // is written when its answer changes, not a thousand times a second.
    std::int32_t& last = lastDrainError_[static_cast<std::size_t>(board)];
    const auto report = [&](std::int32_t code) {
      if (code <= 0 || code == last) return;
      last = code;
      log_("[" + std::to_string(board) + "] - ERROR: Data Acquisition Error: " + access_->errorText(code) + "[" +
           std::to_string(code) + "]");
    };
    std::int32_t available = 0;
    std::int32_t result = access_->getParam_i32(board, CMD_BUFFER_AVAIL_NO_SAMPLE, available);
    report(result);
    if (result <= 0 && available > 0) {
      result = access_->setParam_i32(board, CMD_BUFFER_FREE_NO_SAMPLE, available);
      report(result);
    }
    if (result <= 0) last = 0;
  }
}

KorvaCalMeasurement::KorvaCalMeasurement(std::shared_ptr<MeasurementDevice> access, MeasLog log,
                                         std::shared_ptr<PanelTestDevice> panel)
    : access_(std::move(access)),
      log_(std::move(log)),
      details_(std::make_shared<MeasDetails>()),
      results_(std::make_shared<MeasResults>()),
      checkResults_(std::make_shared<CheckResults>()),
      calibrationFunctions_(std::make_shared<CalibrationFunctions>(access_, details_, results_)),
      aiCalibration_(std::make_shared<AI_Calibration>(access_, details_, results_, 0, log_)),
      thread_(std::make_shared<KorvaCalMeasurementThread>(aiCalibration_, access_, log_)) {
  aiCalibration_->setRecovery({[this] { stopAllAcquisitions(); }, [this] { startAllAcquisitions(); }});
  if (!panel) return;
  PanelTestMeasurement steps;
  steps.prepare = [this](int b) {
    std::int32_t result = 0;
    aiCalibration_->withDetails([&](MeasDetails&) { result = calibrationFunctions_->readMeasDetails(b); });
    return result;
  };
  steps.runCheck = [this](int mode) { return startBoards(mode); };
  steps.sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
  boardChecks_ = std::make_unique<BoardChecks>(std::move(panel), std::move(steps), log_);
}

// The thread goes first: its cycle calls back into the facade's recovery.
KorvaCalMeasurement::~KorvaCalMeasurement() { thread_->stop(); }

std::int32_t KorvaCalMeasurement::runInternalTest(int board, const std::string& test) {
  setBoard(board);
  if (!boost::algorithm::iequals(test, kBaseConnectorPanel)) return 1;
  if (!boardChecks_) {
    log_("ERROR: the panel test has no access to BoardId: " + std::to_string(board) + " [" +
         std::to_string(ERR_INTERNAL_ERROR) + "]");
    return ERR_INTERNAL_ERROR;
  }
  return boardChecks_->runBaseConnectorPanelTest(board);
}

std::int32_t KorvaCalMeasurement::evaluateHardwareCheck(const std::string& document, bool& passed) {
  passed = checkResults_->parseCheckResults(document);
  return 0;
}

std::int32_t KorvaCalMeasurement::hardwareCheckText(const std::string& checkTarget, std::string& text) {
  text = checkResults_->lookup(checkTarget);
  return 0;
}

std::int32_t KorvaCalMeasurement::clearHardwareChecks() {
  checkResults_->clear();
  return 0;
}

std::string KorvaCalMeasurement::failure(const std::string& what, int board, std::int32_t code) {
  return "ERROR: " + what + " BoardId: " + std::to_string(board) + " :'" + access_->errorText(code) + "'[" +
         std::to_string(code) + "]";
}

bool KorvaCalMeasurement::measuring() const {
  const auto state = thread_->state();
  return state == uni::Thread::Starting || state == uni::Thread::Running;
}

std::int32_t KorvaCalMeasurement::setup() {
  // The set-up rewrites the ring geometry and properties the thread reads
  // the measured board with: a set-up of another board, the calibrator's
  // first step towards measuring that one, ends the running measurement
  // instead of letting it read one board's ring by another's geometry.
  if (measuring() && board() != aiCalibration_->getBoard()) stopBoards();
  std::int32_t result = 0;
  aiCalibration_->withDetails([&](MeasDetails&) { result = calibrationFunctions_->readMeasDetails(board()); });
  if (result > 0) log_("Measurement Setup failed");
  return result;
}

std::int32_t KorvaCalMeasurement::startBoards(int mode) {
  // A start while measuring is a restart. The thread ends first: the
  // buffer update below rebuilds the rings it reads and frees, and a check
  // run reads the measured board's ring itself. Then the boards stop, as
  // the library refuses a buffer update on a running board; so do the
  // boards a thread ended by an acquisition error left running.
  if (measuring() || boardsStarted_.load()) {
    thread_->stop();
    stopAllAcquisitions();
    aiCalibration_->stop();
  }
  // Whatever this start answers, the results of an earlier run are gone.
  results_->clear();
  for (int b = 0; b < access_->boardCount(); ++b) {
    const std::int32_t result = access_->setParam_i32(b, CMD_UPDATE_PARAM_ACQ_BUFFER, 0);
    if (result != 0) log_(failure("CMD_UPDATE_PARAM_ACQ_BUFFER on Board", b, result));
  }
  const int measured = board();
  const std::vector<ScanEntry> entries = access_->readScanDescriptor(measured);
  if (entries.empty()) {
    log_("ERROR: nothing to measure on Board BoardId: " + std::to_string(measured) +
         ": no channel in the board's scan [-1]");
    return -1;
  }
  auto jobs = createJobs(entries, mode == 0);
  if (jobs.empty()) {
    log_("ERROR: nothing to measure on Board BoardId: " + std::to_string(measured) +
         ": no channel of the board's scan can be evaluated [-1]");
    return -1;
  }

  // The buffer update rebuilt the rings: the ring read at the set-up may
  // lie in freed memory now.
  std::int32_t result = 0;
  std::int64_t scans = 0;
  std::int64_t limit = 0;
  aiCalibration_->withDetails([&](MeasDetails& d) {
    result = calibrationFunctions_->readBufferGeometry(measured);
    scans = std::int64_t{d.blockSize} * (mode == 0 ? d.avgBlockCount : 1);
    limit = evaluableScans(d, mode == 0);
  });
  if (result > 0) {
    log_(failure("ring geometry of Board", measured, result));
    return result;
  }
  if (scans <= 0 || scans > limit) {
    log_("ERROR: " + std::to_string(scans) +
         " scans per evaluation do not fit the ring of Board BoardId: " + std::to_string(measured) +
         ", which can evaluate " + std::to_string(limit) + " [" + std::to_string(ERR_PARAM_INVALID) + "]");
    return ERR_PARAM_INVALID;
  }

  readScanRate(measured);
  if (mode == 0) evaluationScans_.store(scans);
  aiCalibration_->setBoard(measured);
  aiCalibration_->setJobs(std::move(jobs));
  result = aiCalibration_->start();
  if (result > 0) return result;
  if (mode != 0) return aiCalibration_->runCheck(mode);

  thread_->start();
  result = startAllAcquisitions();
  if (result > 0) {
    stopAllAcquisitions();
    aiCalibration_->stop();
    thread_->stop();
    return result;
  }
  return waitForValidResults() ? 0 : -1;
}

std::int32_t KorvaCalMeasurement::startAllAcquisitions() {
  // The measured board's start decides: a board that is not measured and
  // cannot start (one without any used channel has no ring) is logged and
  // the measurement goes on, wherever it stands in the order.
  const int measured = board();
  std::int32_t measuredResult = 0;
  for (const bool masters : {false, true}) {
    for (int b = 0; b < access_->boardCount(); ++b) {
      std::string mode;
      access_->getBoardString(b, "AcqProp", "OperationMode", mode);
      if (boost::iequals(mode, "Master") != masters) continue;
      const std::int32_t result = access_->setParam_i32(b, CMD_START_ACQUISITION, 0);
      if (result != 0)
        log_(failure(masters ? "CMD_START_ACQUISITION on Master-Board" : "CMD_START_ACQUISITION on Slave-Board", b,
                     result));
      if (b == measured) measuredResult = result;
      if (result == 0) boardsStarted_.store(true);
    }
  }
  return measuredResult;
}

std::int32_t KorvaCalMeasurement::stopAllAcquisitions() {
  std::int32_t last = 0;
  for (int b = 0; b < access_->boardCount(); ++b) {
    last = access_->setParam_i32(b, CMD_STOP_ACQUISITION, 0);
    // A board that was not running answers a warning: nothing went wrong.
    if (last > 0) log_(failure("CMD_STOP_ACQUISITION on Board", b, last));
  }
  boardsStarted_.store(false);
  return last;
}

std::int32_t KorvaCalMeasurement::stopBoards() {
  stopAllAcquisitions();
  aiCalibration_->stop();
  thread_->stop();
  return 0;
}

void KorvaCalMeasurement::readScanRate(int board) {
  std::string text;
  double rate = 0;
  if (access_->getBoardString(board, "AcqProp", "SampleRate", text) <= 0) {
    std::istringstream in(text);
    if (!(in >> rate) || !(in >> std::ws).eof() || !(rate > 0)) rate = 0;
  }
  if (rate <= 0)
    log_("WARNING: sample rate '" + text + "' of Board BoardId: " + std::to_string(board) +
         " unknown: the start waits " + std::to_string(kValidPolls * kValidPollPause.count()) + " ms for results");
  scanRate_.store(rate);
}

int KorvaCalMeasurement::validPolls() const {
  const std::int64_t scans = evaluationScans_.load();
  const double rate = scanRate_.load();
  if (rate <= 0 || scans <= 0) return kValidPolls;
  // One whole evaluation more than the wait a short one takes.
  const double evaluation = static_cast<double>(scans) / rate;
  const double pause = std::chrono::duration<double>(kValidPollPause).count();
  return kValidPolls + static_cast<int>(std::min(std::ceil(evaluation / pause), double{INT32_MAX / 2}));
}

bool KorvaCalMeasurement::waitForValidResults() {
  return waitForResults([this] { return results_->isValid(); });
}

bool KorvaCalMeasurement::waitForResults(const std::function<bool()>& ready, const std::function<bool()>& gone) {
  const int limit = validPolls();
  int polls = 0;
  bool seen = false;
  while (polls < limit && !seen && !(gone && gone())) {
    seen = ready();
    ++polls;
    std::this_thread::sleep_for(kValidPollPause);
  }
  log_(std::string(seen ? "INFO: " : "ERROR: ") + "waitForValidResults() " + (seen ? "" : "*not*") +
       "valid after: " + std::to_string(polls) + " iterations.");
  return seen;
}

std::int32_t KorvaCalMeasurement::onParameterUpdate(int command, int channel) {
  // Answered once an evaluation of scans taken after the update ended:
  // until then the updated channels have no results.
  const std::uint64_t before = aiCalibration_->invalidate(command, channel);
  if (!measuring()) return 0;
  if (waitForResults([this, before] { return results_->evaluations() > before; }, [this] { return !measuring(); }))
    return 0;
  return measuring() ? ERR_TIMEOUT : ERR_DAQ_NOT_STARTED;
}

std::int32_t KorvaCalMeasurement::blockBounds(int board, const MeasDetails& d, const std::string& setting,
                                              BlockBounds& bounds) {
  if (ringKnown(d) && d.ringBoard == board) {
    bounds.blockSize = d.blockSize;
    bounds.evaluable = evaluableScans(d, true);
    return 0;
  }
  std::int32_t size = 0;
  std::int32_t count = 0;
  const std::int32_t result = calibrationFunctions_->readBlockGeometry(board, size, count);
  if (result > 0) {
    log_(failure(setting + " not checked: the blocks of", board, result));
    return result;
  }
  bounds.blockSize = size;
  bounds.evaluable = evaluableOfRing(std::int64_t{size} * count, size);
  return 0;
}

std::int32_t KorvaCalMeasurement::setAvgBlockCount(int board, int count) {
  std::int32_t result = 0;
  aiCalibration_->withDetails([&](MeasDetails& d) {
    BlockBounds bounds;
    result = blockBounds(board, d, "AVG_BLOCK_COUNT " + std::to_string(count), bounds);
    if (result > 0) return;
    const std::int64_t scans = bounds.blockSize * count;
    if (count < 1 || scans > bounds.evaluable) {
      log_("ERROR: AVG_BLOCK_COUNT " + std::to_string(count) + " refused: " + std::to_string(scans) +
           " scans, the ring of BoardId: " + std::to_string(board) + " can evaluate " +
           std::to_string(bounds.evaluable) + " [" + std::to_string(ERR_PARAM_INVALID) + "]");
      result = ERR_PARAM_INVALID;
      return;
    }
    result = 0;
    d.avgBlockCount = count;
    evaluationScans_.store(scans);
  });
  return result;
}

std::int32_t KorvaCalMeasurement::setFilterPoints(int board, int points) {
  std::int32_t result = 0;
  aiCalibration_->withDetails([&](MeasDetails& d) {
    BlockBounds bounds;
    result = blockBounds(board, d, "FILTER_POINTS " + std::to_string(points), bounds);
    if (result > 0) return;
    if (points < 0 || std::int64_t{points} > bounds.blockSize + 1) {
      log_("ERROR: FILTER_POINTS " + std::to_string(points) + " refused: a block of BoardId: " + std::to_string(board) +
           " holds " + std::to_string(bounds.blockSize) + " scans [" + std::to_string(ERR_PARAM_INVALID) + "]");
      result = ERR_PARAM_INVALID;
      return;
    }
    result = 0;
    d.filterPoints = points;
  });
  return result;
}

std::int32_t KorvaCalMeasurement::setFilterTrigger(double level) {
  aiCalibration_->withDetails([&](MeasDetails& d) { d.filterTrigger = level; });
  return 0;
}

std::int32_t KorvaCalMeasurement::resultText(int board, const std::string& channel, const std::string& keyword,
                                             std::string& text) {
  if (!results_->isValid()) return ERR_DAQ_NOT_STARTED;
  // The results are kept by channel name: another board's channel of the
  // same name was not measured.
  if (board != aiCalibration_->getBoard()) {
    text = MeasResults::kNoResult;
    return 0;
  }
  text = keyword == "FILT" ? results_->specialSamplesText(channel) : results_->resultText(channel, keyword);
  return 0;
}

std::vector<std::int32_t> KorvaCalMeasurement::usedChannels(const char* kind, std::size_t count) {
  std::vector<std::int32_t> used;
  for (std::size_t channel = 0; channel < count; ++channel) {
    std::string text;
    access_->getChannelString(board(), kind, static_cast<int>(channel), "used", text);
    if (boost::iequals(text, "True")) used.push_back(static_cast<std::int32_t>(channel));
  }
  return used;
}

std::vector<std::shared_ptr<KorvaCalMeasurementJob>> KorvaCalMeasurement::createJobs(
    const std::vector<ScanEntry>& entries, bool withEvaluators) {
  const pugi::xml_document& properties = details_->boardProperties;
  const pugi::xpath_node_set digital = properties.document_element().select_nodes(kDigitalPath);

  // group name -> (member channel names, the group's entry)
  std::map<std::string, std::pair<std::vector<std::string>, ScanEntry>> groups;
  std::map<std::string, std::string> memberGroups;
  const ScanEntry emptyEntry{0, 0, 0, 0, 0, -1};
  for (const pugi::xpath_node& node : digital) {
    const pugi::xml_attribute group = node.node().attribute("DiGroup");
    if (!group) continue;
    auto& slot = groups.try_emplace(group.value(), std::vector<std::string>{}, emptyEntry).first->second;
    slot.first.push_back(node.node().name());
    memberGroups[node.node().name()] = group.value();
  }
  int width = 8;
  if (groups.empty()) {
    width = 32;
    for (std::size_t i = 0; i < digital.size(); ++i) {
      const std::string channel = "Discret" + std::to_string(i);
      const std::string group = "DI" + std::to_string(i / 32);
      groups.try_emplace(group, std::vector<std::string>{}, emptyEntry).first->second.first.push_back(channel);
      memberGroups[channel] = group;
    }
  }
  for (const ScanEntry& entry : entries) {
    if (entry.type != ScanEntry::kDigital) continue;
    const std::string group = memberGroups["Discret" + std::to_string(entry.index)];
    mergeGroupEntry(groups.try_emplace(group, std::vector<std::string>{}, emptyEntry).first->second.second, entry,
                    width);
  }

  std::vector<std::shared_ptr<KorvaCalMeasurementJob>> jobs;
  for (const ScanEntry& entry : entries) {
    switch (entry.type) {
      case ScanEntry::kAnalog: {
        std::string scale;
        std::string offset;
        access_->getChannelString(board(), "AI", entry.index, "scalevalue", scale);
        access_->getChannelString(board(), "AI", entry.index, "scaleoffset", offset);
        jobs.push_back(std::make_shared<KorvaCalAnalogJob>(makeJobName(entry), entry, stringToDouble(scale),
                                                           stringToDouble(offset), details_, results_, withEvaluators,
                                                           log_));
        break;
      }
      case ScanEntry::kCounter:
      case ScanEntry::kCounterSub:
      case ScanEntry::kBoardCounter:
      case ScanEntry::kBoardCounterSub:
        jobs.push_back(std::make_shared<KorvaCalCounterJob>(makeJobName(entry), entry, results_, withEvaluators, log_));
        break;
      default:
        break;
    }
  }
  // A group none of whose channels is scanned has no bytes of its own in
  // a scan; without a job its channels answer "No result".
  for (const auto& [name, group] : groups)
    if (group.second.bitSize != 0)
      jobs.push_back(
          std::make_shared<KorvaCalDigitalGroupJob>(name, group.second, results_, withEvaluators, width, log_));

  const std::size_t canFd = countSelected(properties, kCanFdPath);
  const std::size_t can = countSelected(properties, kCanPath);
  if (auto used = usedChannels("CANFD", canFd); !used.empty())
    jobs.push_back(std::make_shared<KorvaCalCANFDJob>(access_, board(), std::move(used), results_, log_));
  if (auto used = usedChannels("CAN", can > canFd ? can - canFd : 0); !used.empty())
    jobs.push_back(std::make_shared<KorvaCalCANJob>(access_, board(), std::move(used), results_, log_));
  return jobs;
}

}  // namespace korva_cal
