// Opens a closed board for the length of one request and closes it again
// when the scope ends, also when the request throws; a board that was open
// stays open.
#pragma once
#include "BoardProp.h"
#include "BoardRegisters.h"

class BoardOpenedHere {
 public:
  explicit BoardOpenedHere(int board) : board_(board) {
    if (!g_boardProps[board].Opened) openedHere_ = RtOpen(board);
  }
  ~BoardOpenedHere() {
    if (openedHere_) RtClose(board_);
  }
  BoardOpenedHere(const BoardOpenedHere&) = delete;
  BoardOpenedHere& operator=(const BoardOpenedHere&) = delete;

 private:
  int board_;
  bool openedHere_ = false;
};
