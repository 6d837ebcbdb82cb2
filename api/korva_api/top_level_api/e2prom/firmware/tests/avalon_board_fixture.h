// Board 0 of the board driver model as an Avalon board with its
// configuration flash, the flash procedures' pauses counted instead of
// slept.
#pragma once
#include <memory>

#include "KorvaBoard.h"
#include "board_fixture.h"
#include "korva_core/DriverState.h"

namespace korva_test {

inline int g_pauses = 0;
inline void countPause(int) { ++g_pauses; }

class AvalonBoardFixture : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    makeBoards(1);
    g_boardProps[0].hDevice = open(0);
    g_boardCount = 1;
    board(0).bindBoardProp(0, &g_boardProps[0]);
    identity(0).setFpgaType(FpgaType::Avalon);
    flash = boards[0]->attachAvalonFlash();
    g_pauses = 0;
    boards[0]->clearRequests();
  }
  void TearDown() override {
    g_simulatedMode = false;
    BoardFixture::TearDown();
  }

  std::shared_ptr<AvalonFlashModel> flash;
};

}  // namespace korva_test
