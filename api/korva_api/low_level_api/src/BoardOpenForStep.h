// Opens a closed board for one step of the board object (the MCU access,
// the AI initialisation, the channel modules, the connector block) and
// closes it again. It opens only while the library has both the open and
// the close command: a board opened here must be closed again, or the
// step would leave it open.
#pragma once
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "KorvaBoard.h"
#include "korva_core/Seams.h"

class OpenForStep {
 public:
  explicit OpenForStep(KorvaBoard& board) : board_(board) {
    if (board_.isBoardOpen() || !korva_seams::CmdOpenBoard.filled() || !korva_seams::CmdCloseBoard.filled()) return;
    int rc = korva_seams::CmdOpenBoard(board_.getBoardId(), kCmdOpenBoard, 0);
    if (rc > 0) KORVA_LOG(LogOnError, "{}", getErrorConstantText(rc));
    openedHere_ = true;
  }
  OpenForStep(const OpenForStep&) = delete;
  OpenForStep& operator=(const OpenForStep&) = delete;
  ~OpenForStep() { close(); }

  // The board was open, or the step asked the open command to open it.
  bool boardOpen() const { return openedHere_ || board_.isBoardOpen(); }
  void close(int skipReset = 0) {
    if (!openedHere_) return;
    openedHere_ = false;
    korva_seams::CmdCloseBoard(board_.getBoardId(), kCmdCloseBoard, 0, skipReset);
  }

 private:
  KorvaBoard& board_;
  bool openedHere_ = false;
};
