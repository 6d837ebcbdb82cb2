// Opens a closed board for the length of one request and closes it again
// when the scope ends, also when the request throws; a board that was open
// stays open. The calls without the API lock stay off a board opened here
// for the scope: to them it is not open.
#pragma once
#include <optional>

#include "BoardProp.h"
#include "BoardRegisters.h"
#include "korva_core/BoardGates.h"

class BoardOpenedHere {
 public:
  explicit BoardOpenedHere(int board) : board_(board) {
    if (g_boardProps[board].Opened) return;
    retirement_.emplace(board);
    openedHere_ = RtOpen(board);
  }
  ~BoardOpenedHere() {
    if (openedHere_) RtClose(board_);
  }
  BoardOpenedHere(const BoardOpenedHere&) = delete;
  BoardOpenedHere& operator=(const BoardOpenedHere&) = delete;

 private:
  int board_;
  // Undone after the close, when the board is as it was.
  std::optional<korva_api::BoardRetirement> retirement_;
  bool openedHere_ = false;
};
