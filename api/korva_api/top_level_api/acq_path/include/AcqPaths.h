// The acquisition data path of a board: what runs before its DMA ring is
// set up. Plug-in boards need nothing; network nodes load the per-channel
// rate dividers into their FPGA.
#pragma once
#include <cstdint>
#include <memory>

#include "BoardBackendInterfaces.h"
#include "BoardProp.h"

namespace acq_path {

// The code the FPGA takes for a rate divider: 5, 10, 20, 25, 50, 100 give
// 1..6, any other divider 0.
std::uint32_t dividerCode(std::uint32_t divider);

class AcqPathLegacy final : public IfAcqPath {
 public:
  explicit AcqPathLegacy(int board) : board_(board) {}
  int setupAcqPath() override { return 0; }
  int boardIndex() const { return board_; }

 private:
  int board_;
};

// BAR1 0x94 (four bits per AI channel), 0x40B4 (the discrete inputs) and
// bits 30..28 of each counter's register. 100010 for more AI channels than
// 0x94 holds (nothing written) or a failed register access (the others are
// still written).
class AcqPathQuelta final : public IfAcqPath {
 public:
  explicit AcqPathQuelta(int board) : board_(board) {}
  int setupAcqPath() override;

 private:
  int board_;
};

// From "Updater/AcqDataPathType": "AcqDataPath_Legacy" or
// "AcqDataPath_QUELTA"; empty for anything else.
std::shared_ptr<IfAcqPath> createAcqPath(int board);
void registerAcqPathBackends();

// Where the records keep the rate dividers of a counter channel and of the
// discrete inputs (the last word of each record).
std::uint32_t& counterSampleRateDivider(BOARD_CNT_CHANNEL_PROP& record);
std::uint32_t& discreteSampleRateDivider(BOARD_DI_CHANNEL_PROP& record);

}  // namespace acq_path
