// How a board's synchronous DMA rings are set up and closed (the two-ring
// set-up of a board of the board driver, or the one of a Bresk module), and
// the writes and status query of a board's UART.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

namespace dma {

class IfDmaConfig {
 public:
  virtual ~IfDmaConfig() = default;
  // Closes the open rings, sets them up and starts them; library result.
  virtual int devInitDma() = 0;
  // Closes the open synchronous rings.
  virtual void devCloseDma() = 0;
};

class KorvaDmaConfig final : public IfDmaConfig {
 public:
  explicit KorvaDmaConfig(std::int32_t board) : board_(board) {}
  int devInitDma() override;
  void devCloseDma() override;

 private:
  std::int32_t board_;
};

class BreskDmaConfig final : public IfDmaConfig {
 public:
  explicit BreskDmaConfig(std::int32_t board) : board_(board) {}
  int devInitDma() override;
  void devCloseDma() override;

 private:
  std::int32_t board_;
};

}  // namespace dma

// The DMA configuration of a board: empty for an index outside 0..128; the
// Bresk set-up for a Bresk module on real hardware, else the board-driver
// set-up. Throws "Singleton not instantiated" without the board manager.
std::shared_ptr<dma::IfDmaConfig> createDmaConfig(int boardIndex);

namespace internal {
// Writes the bytes to one UART channel of a board: 0, 256, 768, 261, 1034,
// 769 or 100101.
int veMaWriteUart(int nBoardNo, int nChannelNo, std::string_view bytes);
}  // namespace internal

// The handler of CMD_GET_UART_STATUS: the checks of the UART write; a
// started UART gives the value 0 and -100017 (deprecated).
int getUartStatus(int nBoardNo, int* value);
