// What the ring commands share: the board checks, the ready test, the
// not-assigned answer and the report to the board's background measurement.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "ApiErrorCodes.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "KorvaBoardMgr.h"
#include "PolledBoardParts.h"
#include "korva_core/Seams.h"

namespace ring_commands {

inline bool recordIndex(int board) { return board >= 0 && board < kBoardPropCount; }

// The rings and the identity of the board object (the static empty board
// outside the boards found); a missing board manager throws "Singleton not
// instantiated".
inline std::shared_ptr<BoardRings> ringsOf(int board) { return getBoardMgr().part<BoardRings>(board); }
inline std::shared_ptr<BoardIdentity> identityOf(int board) { return getBoardMgr().part<BoardIdentity>(board); }

// The same two parts for the commands of a host's read loop, which run on
// every poll: a found board's are borrowed from the board manager (no
// shared count touched), any other index's are the empty board's, held for
// the call.
class PolledBoard {
 public:
  explicit PolledBoard(int board) {
    const KorvaBoardMgr& manager = getBoardMgr();
    const PolledBoardParts found = foundPolledParts(manager, board);
    rings_ = found.rings;
    identity_ = found.identity;
    if (!rings_ || !identity_) {
      heldRings_ = manager.part<BoardRings>(board);
      heldIdentity_ = manager.part<BoardIdentity>(board);
      rings_ = heldRings_.get();
      identity_ = heldIdentity_.get();
    }
  }
  PolledBoard(const PolledBoard&) = delete;
  PolledBoard& operator=(const PolledBoard&) = delete;

  BoardRings& rings() const { return *rings_; }
  BoardIdentity& identity() const { return *identity_; }

 private:
  BoardRings* rings_ = nullptr;
  BoardIdentity* identity_ = nullptr;
  std::shared_ptr<BoardRings> heldRings_;
  std::shared_ptr<BoardIdentity> heldIdentity_;
};

// The ring is open and holds memory.
inline bool ringReady(const BoardRings& rings, int bs) { return rings.isAcqBufferActive(bs); }

// A ring that is not ready: an error when the host asked for DMA rings
// (they should be there), a warning when it did not.
template <class T>
int notAssigned(const BoardIdentity& board, T* out) {
  *out = 0;
  BOARD_PROP* record = board.getRawBoard();
  // The polls answer this without the API lock, beside a configuration that
  // sets the flag under it.
  const bool dma =
      record && std::atomic_ref<std::uint32_t>(record->AcqProp.syncDmaEnabled).load(std::memory_order_relaxed) != 0;
  return dma ? ERROR_DMA_NOT_ASSIGNED : WARNING_DMA_NOT_ASSIGNED;
}

// Ends the board's background measurement with the code, if one runs.
inline void reportToBackground(int board, int code) { korva_seams::backgroundAcquisitionError(board, code); }

}  // namespace ring_commands
