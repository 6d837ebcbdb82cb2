// Opens a closed board for one step of its life cycle (the MCU access, the
// AI initialisation, the channel modules, the connector block) with the
// open command and closes it again with the close command, which then
// stores no configuration (the board had only its defaults); a board that
// was open stays as it was.
#pragma once
#include "BoardLifecycleServices.h"
#include "KorvaBoard.h"

namespace board_lifecycle {

class OpenForStep {
 public:
  OpenForStep(KorvaBoard& board, Services& services);
  OpenForStep(const OpenForStep&) = delete;
  OpenForStep& operator=(const OpenForStep&) = delete;
  ~OpenForStep() { close(); }

  // The board was open, or the step asked the open command to open it.
  bool boardOpen() const { return openedHere_ || board_.isBoardOpen(); }
  // Closes a board opened here (at most once); `skipReset` skips the close
  // command's board reset.
  void close(bool skipReset = false);

 private:
  KorvaBoard& board_;
  Services& services_;
  bool openedHere_ = false;
};

}  // namespace board_lifecycle
