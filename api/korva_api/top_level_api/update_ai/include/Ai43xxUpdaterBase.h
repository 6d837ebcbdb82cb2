// What the AI channel updaters of the 43xx ACC and 43XX_MULTI boards share
// beside their filters: the board index, the IIR register writes last sent
// per channel and stage (emptied by the reset slot, so that the next update
// writes every filter again) and the slots that have nothing to do on
// these boards, and the IIR configuration both read from BAR1 0x248. The
// families derive their updaters from it.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "BoardBackendInterfaces.h"
#include "IirFilterHwSetup.h"

namespace paramupdateai {

// The IIR stages as BAR1 0x248 describes them: section counts (bits 3..0
// and 19..16) and section tables (bits 15..8 and 31..24; 0 names the table
// at 0x200, any other value the one at 0x1200).
struct Iir43xxConfiguration {
  std::uint64_t stage0Sections = 4;
  std::uint64_t stage1Sections = 1;
  std::uint8_t stage0Table = 0;
  std::uint8_t stage1Table = 0;
};

Iir43xxConfiguration decodeIir43xxConfiguration(std::uint32_t word);

// The registers of one IIR stage: control 0x2F0 (stage 0) or 0x2F4 (stage
// 1), the stage's first sections of table A (`table` 0: 0x200..0x230,
// 0x280) or table B (any other value: 0x1200..0x12E0), final register
// 0x240. More sections than the table holds give the empty layout {0, none,
// 0}; another stage control 0, no sections.
korva_iir::IIRRegisterMap iir43xxRegisterLayout(const Iir43xxConfiguration& configuration, int stage,
                                                std::uint8_t table);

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

  const Iir43xxConfiguration& iirConfiguration() const { return iirConfiguration_; }

 protected:
  explicit Ai43xxUpdaterBase(int board) : board_(board) {}

  // Reads the IIR configuration from BAR1 0x248; a failed read keeps the
  // one held before (logged). 0.
  int readIirConfiguration();

  int board_;
  // Per channel and stage the IIR register writes last sent.
  std::vector<std::map<int, korva_iir::IIRRegisterSet>> iirRegisterCache;
  Iir43xxConfiguration iirConfiguration_;
};

}  // namespace paramupdateai
