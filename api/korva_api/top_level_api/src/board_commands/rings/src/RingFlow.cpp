// The read loop of a ring and its neighbours: scans waiting, the read and
// write positions, freeing and committing scans, the free room and the
// sample count. Each maps the device layer's status through its table of
// RingStatusMaps.h.
//
// No lock of its own: the commands of ring 0's read loop run without the
// API lock beside configuration calls. They read the record's running flag
// and the ring state, and change only the board's atomic sample positions
// and pending-sample counter, and the run in which a poll last found scans.
#include <algorithm>
#include <chrono>
#include <cstdint>

#include "AcqStartStop.h"
#include "ApiLog.h"
#include "DevAccess.h"
#include "DevQuietAccess.h"
#include "PollRecords.h"
#include "RingCommands.h"
#include "RingStatusMaps.h"
#include "RingSupport.h"
#include "TraceResultLog.h"
#include "korva_core/BoardGates.h"
#include "korva_core/DriverState.h"
#include "signatures/CommandSignatures.h"

using korva_trace::logResult;
using ring_commands::Count;
using ring_commands::identityOf;
using ring_commands::notAssigned;
using ring_commands::PolledBoard;
using ring_commands::recordIndex;
using ring_commands::reportToBackground;
using ring_commands::ringReady;
using ring_commands::ringsOf;
using ring_commands::StatusAnswer;
using ring_commands::StatusMap;

namespace {

// A refused board index or a null output of the commands that tell the
// board's background measurement: reported, logged, returned.
template <class Scope>
int reportedRefusal(Scope& trace, int board, int code) {
  reportToBackground(board, code);
  return logResult(trace, code);
}

template <class Scope>
int checkBoardAndOutput(Scope& trace, int board, const void* out) {
  if (!recordIndex(board)) return reportedRefusal(trace, board, ERR_INVALID_BOARD_NO);
  if (!out) return reportedRefusal(trace, board, ERR_PARAM_INVALID);
  return ERR_NONE;
}

// The count of a device query through the table: what the device layer
// wrote where the table keeps it, else 0.
int32_t mappedCount(StatusAnswer answer, uint32_t written) {
  return answer.count == Count::AsWritten ? static_cast<int32_t>(written) : 0;
}

using ScanQuery = std::int32_t (*)(int, int, std::uint32_t*);

// Whether a start or a stop overlapped a request that counted the board's
// run changes first: one under way then (odd), or one begun since.
bool runChangedSince(int board, std::uint64_t changesBefore) {
  return changesBefore % 2 == 1 || acqRunChanges(board) != changesBefore;
}

// The driver answers 772 for a ring that does not run. A poll that a start
// or a stop overlapped met the ring between two runs, and answers as a
// poll of a stopped board does: no scans, success.
bool metStoppedRing(int board, std::uint64_t changesBefore, std::int32_t status) {
  return status == ApiFixmeError && runChangedSince(board, changesBefore);
}

// The run in which a poll of ring 0 last found scans, kept by the board's
// rings: acqRunChanges (even) plus 1. A host frees what its poll found, so
// the scans a free names belong to that run. A poll that a start or a stop
// overlapped notes nothing: its scans belong to no one run.
void noteScansFound(BoardRings& rings, int board, int bs, std::uint64_t changesBefore, std::uint32_t scans) {
  if (bs != 0 || scans == 0 || runChangedSince(board, changesBefore)) return;
  rings.noteScansFoundIn(changesBefore + 1);
}

// Whether the run whose scans a free names ended before the free (a stop,
// and maybe the next start, came between the poll that found them and the
// free) or under it (a start or a stop began before the device answered;
// `changesBefore` was counted before the running flag was read). The stop
// took those scans along with the run: a free that the device refused for
// them has freed them, as a free of a stopped ring does, and changed
// nothing of a ring set up since.
bool runEndedUnder(const BoardRings& rings, int board, int bs, std::uint64_t changesBefore) {
  const std::uint64_t found = bs == 0 ? rings.scansFoundIn() : 0;
  return (found != 0 && found != changesBefore + 1) || runChangedSince(board, changesBefore);
}

// A free or commit the device failed: the request's own fault (more scans
// than wait, more than the ring holds) while the board still tells its
// scans waiting, 100010; a board gone when it fails that too, during a run
// that no start or stop overlapped (`changes`, counted before the move).
int failedMoveAnswer(int board, int bs, std::uint64_t changes) {
  std::uint32_t waiting = 0;
  const bool gone = DevGetAvailSampleCount(board, bs, &waiting) == ApiFailed && !runChangedSince(board, changes);
  return gone ? ERR_BOARD_NOT_AVAILABLE : ERR_INTERNAL_ERROR;
}

// Scans waiting, with or without blocking for them.
// `logsStatus`: a status other than success goes to the developer log.
template <class Scope>
int waitingScans(Scope& trace, ScanQuery query, const StatusMap& map, bool logsStatus, int board, int bs,
                 int32_t* pVal) {
  if (int refused = checkBoardAndOutput(trace, board, pVal)) return refused;
  const PolledBoard parts(board);
  const std::uint64_t changes = acqRunChanges(board);
  if (!ringReady(parts.rings(), bs) || !parts.identity().isAcqRunning()) {
    *pVal = 0;
    return ERR_NONE;
  }
  uint32_t count = 0;
  const std::int32_t status = query(board, bs, &count);
  if (logsStatus && status != ApiSuccess)
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "DevGetAvailSampleCount:  int rc = {},", status);
  if (metStoppedRing(board, changes, status)) {
    *pVal = 0;
    return ERR_NONE;
  }
  const StatusAnswer answer = map.answer(status);
  *pVal = mappedCount(answer, count);
  if (answer.result > 0) return reportedRefusal(trace, board, answer.result);
  if (answer.result == ERR_NONE) noteScansFound(parts.rings(), board, bs, changes, static_cast<std::uint32_t>(*pVal));
  return answer.result;
}

// The wait for a block of scans by a call without the API lock, which must
// not keep its board's gate while it sleeps: rounds of the device's count
// of scans waiting, with a sleep outside the gate between two. It answers
// once a block waits, with the scans waiting, or 0 after as many rounds as
// the device's own wait makes. A round sleeps as long as the missing scans
// take at the pace the wait has seen so far (the board's rate is the
// configuration's, which this call does not read); while no scan came,
// twice as long as the round before. False from the sleep: the gate was
// retired meanwhile, and the frame answers the call as the board is after
// the change (the code returned here is not used).
constexpr int kWaitRounds = 19;
constexpr std::chrono::microseconds kFirstPause{1000};
constexpr std::chrono::microseconds kLongestPause{100000};

std::chrono::microseconds nextPause(std::chrono::microseconds previous, std::uint32_t missing, std::uint32_t seen,
                                    std::chrono::steady_clock::duration waited) {
  using std::chrono::microseconds;
  if (seen == 0) return std::min(previous * 2, kLongestPause);
  const double perScan = static_cast<double>(std::chrono::duration_cast<microseconds>(waited).count()) / seen;
  const double pause = std::min(perScan * missing, static_cast<double>(kLongestPause.count()));
  return std::max(kFirstPause, microseconds(static_cast<microseconds::rep>(pause)));
}

template <class Scope>
int waitOutsideGate(Scope& trace, korva_api::BoardVisit& visit, int board, int bs, int32_t* pVal) {
  if (int refused = checkBoardAndOutput(trace, board, pVal)) return refused;
  *pVal = 0;
  const auto begin = std::chrono::steady_clock::now();
  std::uint32_t first = 0;
  std::chrono::microseconds pause = kFirstPause / 2;
  for (int round = 0; round < kWaitRounds; ++round) {
    std::uint32_t count = 0, block = 0;
    {
      const PolledBoard parts(board);
      const std::uint64_t changes = acqRunChanges(board);
      if (!ringReady(parts.rings(), bs) || !parts.identity().isAcqRunning()) return ERR_NONE;
      block = std::max<std::uint32_t>(1, parts.rings().activeBlockScans(bs));
      const std::int32_t status = DevGetAvailSampleCount(board, bs, &count);
      if (metStoppedRing(board, changes, status)) return ERR_NONE;
      const StatusAnswer answer = ring_commands::kWaitMap.answer(status);
      if (status != ApiSuccess || answer.result != ERR_NONE) {
        *pVal = mappedCount(answer, count);
        if (answer.result > 0) return reportedRefusal(trace, board, answer.result);
        return answer.result;
      }
      if (count >= block) noteScansFound(parts.rings(), board, bs, changes, count);
    }
    if (count >= block) {
      *pVal = static_cast<int32_t>(count);
      return ERR_NONE;
    }
    if (round == 0) first = count;
    pause =
        nextPause(pause, block - count, count > first ? count - first : 0, std::chrono::steady_clock::now() - begin);
    if (!visit.sleepOutside(pause)) return ERR_BOARD_NOT_FOUND;
  }
  return ERR_NONE;
}

}  // namespace

// The quiet answers take what the poll record says of the board (the
// dispatch's checks, the ring's state, the frame's lock decision of a
// free) and ask the device's quiet ring, inside the board's gate: what the
// record points at stays alive until the answer is given. A retired gate
// (the board's objects going or being made) leaves the answer to the full
// frame, which answers as the board is once the change is over.
bool quietScansWaiting(int nBoardNo, int32_t& scans) noexcept {
  try {
    const korva_api::BoardVisit visit(nBoardNo);
    if (!visit.inside()) return false;
    ring_commands::PollRecord record;
    if (!ring_commands::pollRecord(nBoardNo, record)) return false;
    const std::uint64_t changes = acqRunChanges(nBoardNo);
    if (!record.ringReady || !record.parts.identity->isAcqRunning()) {
      scans = 0;
      return true;
    }
    uint32_t count = 0;
    if (!DevQuietAvailSampleCount(record.device, count)) return false;
    const StatusAnswer answer = ring_commands::kAvailableMap.answer(ApiSuccess);
    if (answer.result != ERR_NONE) return false;
    scans = mappedCount(answer, count);
    noteScansFound(*record.parts.rings, nBoardNo, 0, changes, static_cast<std::uint32_t>(scans));
    return true;
  } catch (...) {
    return false;
  }
}

bool quietReadPosition(int nBoardNo, uint64_t& position) noexcept {
  try {
    const korva_api::BoardVisit visit(nBoardNo);
    if (!visit.inside()) return false;
    ring_commands::PollRecord record;
    uint64_t written = 0;
    if (!ring_commands::pollRecord(nBoardNo, record) || !record.ringReady ||
        !DevQuietCurrentStartPos(record.device, written))
      return false;
    const StatusAnswer answer = ring_commands::kPositionMap.answer(ApiSuccess);
    if (answer.result != ERR_NONE) return false;
    position = answer.count == Count::AsWritten ? written : 0;
    return true;
  } catch (...) {
    return false;
  }
}

bool quietFreeSamples(int nBoardNo, int nVal) noexcept {
  try {
    if (nVal < 0) return false;
    const korva_api::BoardVisit visit(nBoardNo);
    if (!visit.inside()) return false;
    ring_commands::PollRecord record;
    if (!ring_commands::pollRecord(nBoardNo, record) || !record.freesWithoutLock) return false;
    // Nothing to free: without the lock no hook runs, and the frame answers
    // its 0 whatever the ring.
    if (nVal == 0) return true;
    if (!record.ringReady) return false;
    if (record.parts.identity->isAcqRunning() &&
        !DevQuietSetFreeSampleCount(record.device, static_cast<uint32_t>(nVal)))
      return false;
    if (record.parts.rings->countDownSamples(nVal)) updateSampleCount(nBoardNo, 0, nullptr);
    return true;
  } catch (...) {
    return false;
  }
}

int CmdGetBufferActSamplePos(int nBoardNo, int bs, uint64_t* pVal64) {
  if (!recordIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (!pVal64) return ERR_PARAM_INVALID;
  const PolledBoard parts(nBoardNo);
  if (!ringReady(parts.rings(), bs)) return notAssigned(parts.identity(), pVal64);
  uint64_t position = 0;
  const std::uint64_t changes = acqRunChanges(nBoardNo);
  const std::int32_t status = DevGetCurrentStartPos(parts.identity().getDeviceHandle(), bs, &position);
  // Outside a run a failure is the driver's way to say it has no position;
  // during one that no start or stop overlapped, its board is gone. (A
  // start marks the board running before the device side starts, and a
  // stop stops the board before the mark goes.)
  if (status == ApiFailed && parts.identity().isAcqRunning() && !runChangedSince(nBoardNo, changes)) {
    *pVal64 = 0;
    return logResult(ERR_BOARD_NOT_AVAILABLE);
  }
  const StatusAnswer answer = ring_commands::kPositionMap.answer(status);
  *pVal64 = answer.count == Count::AsWritten ? position : 0;
  return logResult(answer.result);
}

int CmdGetNumAvailableSamples(int nBoardNo, int bs, int32_t* pVal) {
  korva_trace::BufferQueryTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdGetNumAvailableSamples", nBoardNo, bs,
                                      pVal);
  return waitingScans(trace, &DevGetAvailSampleCount, ring_commands::kAvailableMap, true, nBoardNo, bs, pVal);
}

int CmdWaitNumAvailableSamples(int nBoardNo, int bs, int32_t* pVal) {
  korva_trace::BufferQueryTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdWaitNumAvailableSamples", nBoardNo, bs,
                                      pVal);
  // Without the API lock the frame's visit of the board is known here; a
  // call under the lock waits in the device, where the lock keeps the
  // board in place.
  if (korva_api::BoardVisit* visit = korva_api::visitOfThisThread())
    return waitOutsideGate(trace, *visit, nBoardNo, bs, pVal);
  return waitingScans(trace, &DevWaitAvailSampleCount, ring_commands::kWaitMap, false, nBoardNo, bs, pVal);
}

int CmdSetFreeSamples(int nBoardNo, int bs, int nVal, bool lockHeld) {
  korva_trace::BufferCommitTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdSetFreeSamples", nBoardNo, bs, nVal);
  if (!recordIndex(nBoardNo)) return reportedRefusal(trace, nBoardNo, ERR_INVALID_BOARD_NO);
  // A negative count would reach the hook and the device layer as a huge
  // unsigned count.
  if (nVal < 0) return logResult(trace, ERR_PARAM_INVALID);

  // The background acquisitions consume the scans first; only a caller that
  // holds the API lock runs them, so they stay serialised with the
  // configuration commands. A hook nobody installed has no measurement to
  // feed: the free goes on as if it had answered 0.
  int hook = ERR_NONE;
  if (lockHeld && korva_seams::freeSamplesHook.filled())
    hook = logResult(trace, korva_seams::freeSamplesHook(nBoardNo, nVal, lockHeld));

  const PolledBoard parts(nBoardNo);
  // Nothing to free: the hook's answer is all there is to say.
  if (!ringReady(parts.rings(), bs) || nVal == 0) return hook;
  const std::uint64_t changes = acqRunChanges(nBoardNo);
  if (parts.identity().isAcqRunning()) {
    const std::int32_t status =
        DevSetFreeSampleCount(parts.identity().getDeviceHandle(), bs, static_cast<uint32_t>(nVal));
    const int result =
        status == ApiFailed ? failedMoveAnswer(nBoardNo, bs, changes) : ring_commands::kMoveMap.answer(status).result;
    // A refusal of scans whose run a stop ended (before the free or beside
    // it) is the free of a stopped ring: freed. A board gone stays gone.
    if (result != ERR_NONE &&
        (result == ERR_BOARD_NOT_AVAILABLE || !runEndedUnder(parts.rings(), nBoardNo, bs, changes)))
      return logResult(trace, result);
  }
  // The scans are freed; a failed hook keeps the counter where it is.
  if (hook > 0) return hook;
  if (parts.rings().countDownSamples(nVal)) updateSampleCount(nBoardNo, bs, nullptr);
  return hook;
}

int CmdSetBufferCommitSamples(int nBoardNo, int bs, int nVal) {
  korva_trace::BufferCommitTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdSetBufferCommitSamples", nBoardNo, bs,
                                       nVal);
  if (!recordIndex(nBoardNo)) return logResult(trace, ERR_INVALID_BOARD_NO);
  if (!ringReady(*ringsOf(nBoardNo), bs)) return ERR_NONE;
  if (nVal > 0) {
    const std::uint64_t changes = acqRunChanges(nBoardNo);
    const std::int32_t status = DevGetBufferCommitSamples(nBoardNo, bs, static_cast<uint32_t>(nVal));
    const int result =
        status == ApiFailed ? failedMoveAnswer(nBoardNo, bs, changes) : ring_commands::kMoveMap.answer(status).result;
    if (result != ERR_NONE) return logResult(trace, result);
  }
  updateSampleCount(nBoardNo, bs, nullptr);
  return ERR_NONE;
}

int CmdGetBufferAvailFreeMem(int nBoardNo, int bs, int32_t* pVal) {
  korva_trace::BufferQueryTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdGetBufferAvailFreeMem", nBoardNo, bs,
                                      pVal);
  if (int refused = checkBoardAndOutput(trace, nBoardNo, pVal)) return refused;
  if (!ringReady(*ringsOf(nBoardNo), bs)) {
    *pVal = 0;
    return ERR_NONE;
  }
  uint32_t room = 0;
  const StatusAnswer answer = ring_commands::kFreeRoomMap.answer(DevGetBufferFreeMem(nBoardNo, bs, &room));
  *pVal = mappedCount(answer, room);
  return answer.result;
}

int CmdGetBufferWaitAvailFreeMem(int nBoardNo, int bs, int32_t* pVal) {
  korva_trace::BufferQueryTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdGetBufferWaitAvailFreeMem", nBoardNo,
                                      bs, pVal);
  if (int refused = checkBoardAndOutput(trace, nBoardNo, pVal)) return refused;
  const std::shared_ptr<BoardIdentity> board = identityOf(nBoardNo);
  if (!ringReady(*ringsOf(nBoardNo), bs)) return notAssigned(*board, pVal);
  if (!board->isAcqRunning()) {
    *pVal = 0;
    return ERR_NONE;
  }
  uint32_t room = 0;
  const StatusAnswer answer = ring_commands::kWaitMap.answer(DevWaitBufferFreeMem(nBoardNo, bs, &room));
  *pVal = mappedCount(answer, room);
  if (answer.result > 0) return reportedRefusal(trace, nBoardNo, answer.result);
  return answer.result;
}

namespace {

// The ring's 64-bit sample position, which counts converter clocks,
// divided by the oversampling factor the clock path programmed (0 and 1
// divide by nothing): the scans delivered.
template <class Scope>
int deliveredScans(Scope& trace, int board, int bs, uint64_t& scans) {
  uint64_t count = 0;
  const int result = logResult(trace, updateSampleCount(board, bs, &count));
  const uint32_t factor = identityOf(board)->getRawBoard() ? g_boardProps[board].SampleRateInfo[0].ClockDivisor : 0;
  scans = factor != 0 ? count / factor : count;
  return result;
}

}  // namespace

int CmdGetBufferCurSampleCount(int nBoardNo, int bs, int32_t* pVal) {
  korva_trace::BufferQueryTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdGetBufferCurSampleCount", nBoardNo, bs,
                                      pVal);
  if (!recordIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (!pVal) return logResult(trace, ERR_PARAM_INVALID);
  uint64_t scans = 0;
  const int result = deliveredScans(trace, nBoardNo, bs, scans);
  *pVal = static_cast<int32_t>(static_cast<uint32_t>(scans));
  return result;
}

int CmdGetBufferCurSampleCount64(int nBoardNo, int bs, uint64_t* pVal64) {
  korva_trace::SampleCount64Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdGetBufferCurSampleCount64", nBoardNo,
                                        bs, pVal64);
  if (!recordIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (!pVal64) return logResult(trace, ERR_PARAM_INVALID);
  uint64_t scans = 0;
  const int result = deliveredScans(trace, nBoardNo, bs, scans);
  *pVal64 = scans;
  return result;
}
