// The Avalon board function: its four BARs and its data sources.
#include "pcisim/AvalonFunction.h"

namespace pcisim {
namespace {
constexpr std::uint32_t kGone = 0xFFFFFFFFu;
}  // namespace

AvalonFunction::AvalonFunction(std::unique_ptr<BoardModel> board, Iommu* iommu)
    : board_(std::move(board)), dma_(fifos_, iommu), flash_(board_->eepromFile().parent_path() / "flash.bin") {
  BoardModel* model = board_.get();
  AvalonFifos* fifos = &fifos_;
  const auto toAsync0 = [fifos](const std::uint8_t* record, std::size_t bytes) {
    fifos->push(AvalonFifos::kAsync0, record, bytes);
  };
  board_->setFrameOut(toAsync0);
  board_->useAvalonStream([this](const std::uint8_t* data, std::size_t length) { pushScans(data, length); },
                          [fifos] { return fifos->packetSize(AvalonFifos::kSync0); });
  if (board_->listed().archetype == static_cast<std::int32_t>(kArchetypeCanFd))
    canFdTx_ = std::make_unique<AvalonCanFdTx>(
        fifos_.pio(1), [model](std::uint32_t offset) { return model->read32(1, offset); }, toAsync0);
}

AvalonFunction::~AvalonFunction() = default;

void AvalonFunction::pushScans(const std::uint8_t* data, std::size_t length) {
  // One scan a packet, as the FPGA writes them.
  const std::size_t scan = board_->acquisition().stream().scanBytes;
  if (scan == 0) return;
  for (std::size_t at = 0; at + scan <= length; at += scan) fifos_.push(AvalonFifos::kSync0, data + at, scan);
}

std::uint32_t AvalonFunction::read32(std::uint32_t bar, std::uint32_t offset) {
  if (knobs_.boardGone) return kGone;
  switch (bar) {
    case 0:
      return dma_.read32(offset);
    case 1:
      if (canFdTx_ && AvalonCanFdTx::covers(offset) && offset % AvalonCanFdTx::kStride != AvalonCanFdTx::kCommand)
        return canFdTx_->read32(offset);
      return board_->read32(1, offset);
    case 2:
      return fifos_.read32(offset);
    case 3:
      return flash_.read32(offset);
    default:
      return 0;
  }
}

void AvalonFunction::write32(std::uint32_t bar, std::uint32_t offset, std::uint32_t value) {
  if (knobs_.boardGone) return;
  switch (bar) {
    case 0:
      dma_.write32(offset, value);
      return;
    case 1:
      if (canFdTx_ && AvalonCanFdTx::covers(offset)) {
        canFdTx_->write32(offset, value);
        // The command register is the core's too: its stop command is the
        // register model's.
        if (offset % AvalonCanFdTx::kStride == AvalonCanFdTx::kCommand) board_->write32(1, offset, value);
        return;
      }
      board_->write32(1, offset, value);
      return;
    case 2:
      fifos_.write32(offset, value);
      return;
    case 3:
      flash_.write32(offset, value);
      return;
    default:
      return;
  }
}

std::uint32_t AvalonFunction::assertedLines() const {
  return knobs_.boardGone ? 0 : dma_.pendingLines() & dma_.read32(AvalonMsgdma::kEnable);
}

void AvalonFunction::runAcquisition(std::uint64_t ticks) {
  board_->runAcquisition(ticks);
  if (canFdTx_) canFdTx_->advance(ticks);
  flash_.flush();
}

}  // namespace pcisim
