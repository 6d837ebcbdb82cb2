// The background measurement: the library drains a board's acquisition ring
// for the self tests and self calibrations that registered a measurement in
// the board's record (KorvaBoard::getBackgroundMeasurementState), with the
// same commands a host uses. Every free of scans runs the free-samples hook,
// which feeds the registered consumer, announces its completion and keeps
// the rings of the other boards of a synchronised run drained. Errors and
// stops end a board's measurement through BackGroundAcquisitionError.
//
// Everything here runs under the API lock: the loop's own frees declare it
// held, and the hook only runs for frees that hold it.
#pragma once
#include <cstdint>
#include <vector>

namespace background {

// Runs the measurement loop of a board whose acquisition (and that of the
// boards of its board list) the caller started, until no board of the run
// has a free-samples callback left or the measurement failed. Polls every
// 33 ms through the library's wait clock (korva::waitClock); a ring that
// stays empty for 2 s fails the measurement with 1795. Always 0: failures
// reach the caller through the abnormal-termination callback.
int PerformDataAcq(int nBoardNo);

// Ends the board's measurement with `nErrorCode`: the free-samples and
// completion callbacks are cleared and the code kept as the last error, and
// the abnormal-termination callback is called once per registration. A
// board index outside the found boards has nothing registered. Always 0.
int BackGroundAcquisitionError(int nBoardNo, int nErrorCode);
// The board's acquisition stopped: a running measurement (one that frees
// its samples through its callback) ends with -100201
// (WARNING_BACKGROUNDACQ_DAQ_STOP); a registration without callback stays.
// 0.
int acquisitionStopped(int nBoardNo);

// Drains every board of the list once, in list order: its available scans
// of ring 0 are freed (0 when it has none, so its own hook still runs),
// with `lockHeld` passed on. The results merged (a later error wins, a
// warning never hides an earlier code).
int pumpOtherBoards(const std::vector<std::int32_t>& vOtherBoards, bool lockHeld);

// No board of the list has a free-samples callback (true for an empty list).
bool allOtherBoardsFinished(const std::vector<std::int32_t>& vOtherBoards);

// The free-samples hook: the ring-0 free command calls it, under the API
// lock, with the number of scans about to be freed. Without a registered
// free-samples callback it does nothing and answers 0. Otherwise it feeds
// the callback, calls the completion callback while the averaging object is
// complete (100010 when none is registered), and pumps the other boards of
// the run, or empties the board list once all of them finished. The step
// results merged. Throws std::runtime_error "Singleton not instantiated"
// without board manager.
int HandleFreeSamplesCallback(int boardno, std::int32_t samplestofree, bool lockHeld);

// The lock-free question of the front door: a free-samples callback is set
// or the board list is not empty. False for a board index outside the found
// boards.
bool isBackgroundMeasurementRegistered(int board);

}  // namespace background
