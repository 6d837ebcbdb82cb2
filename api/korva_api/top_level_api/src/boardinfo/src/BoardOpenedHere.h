// Opens a closed board for the length of one request and closes it again
// when the scope ends, also when the request throws; a board that was open
// stays open. The calls without the API lock stay off a board opened here
// for the scope: to them it is not open.
#pragma once
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "korva_core/BoardGates.h"

class BoardOpenedHere {
 public:
  explicit BoardOpenedHere(int board) : board_(board) {
    if (g_boardProps[board].Opened) return;
    retired_.gate = &korva_api::boardGate(board);
    retired_.gate->retire();
    openedHere_ = RtOpen(board);
  }
  ~BoardOpenedHere() {
    if (openedHere_) RtClose(board_);
  }
  BoardOpenedHere(const BoardOpenedHere&) = delete;
  BoardOpenedHere& operator=(const BoardOpenedHere&) = delete;

 private:
  int board_;
  // The board's gate, retired while the board is opened here and opened
  // again after the close (a member, so also when the open throws), when
  // the board is as it was.
  struct Retired {
    korva_api::BoardGate* gate = nullptr;
    ~Retired() {
      if (gate) gate->reopen();
    }
  } retired_;
  bool openedHere_ = false;
};
