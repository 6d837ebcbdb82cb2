// What the AI channel updaters of the 43xx ACC and 43XX_MULTI boards share
// beside their filters: the board index, the IIR register writes last sent
// per channel and stage (emptied by the reset slot, so that the next update
// writes every filter again) and the slots that have nothing to do on
// these boards. The families derive their updaters from it.
#pragma once
#include <map>
#include <vector>

#include "BoardBackendInterfaces.h"
#include "IirFilterHwSetup.h"

namespace paramupdateai {

class Ai43xxUpdaterBase : public IfChannelUpdate {
 public:
  ~Ai43xxUpdaterBase() override = default;
  Ai43xxUpdaterBase(const Ai43xxUpdaterBase&) = delete;
  Ai43xxUpdaterBase& operator=(const Ai43xxUpdaterBase&) = delete;

  int postUpdateChannel(int) override { return 0; }
  int updateDataPathDependencies(int) override { return 0; }
  int getBoardIndex() override { return board_; }
  int resetUpdater() override {
    iirRegisterCache.clear();
    return 0;
  }
  // Unused channels are updated too: their front ends are switched off.
  bool needsUnusedChannelUpdate(int) override { return true; }

 protected:
  explicit Ai43xxUpdaterBase(int board) : board_(board) {}

  int board_;
  // Per channel and stage the IIR register writes last sent.
  std::vector<std::map<int, korva_iir::IIRRegisterSet>> iirRegisterCache;
};

}  // namespace paramupdateai
