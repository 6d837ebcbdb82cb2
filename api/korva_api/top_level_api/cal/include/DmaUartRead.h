// The board-level read of the DMA-UART frames behind VeMaReadDmaUart (and
// the UART line reader and input flush): the board checks, then the
// pending frames of the UART DMA ring copied into the caller's buffer as
// frame records and handed back to the driver.
#pragma once
#include <cstdint>

namespace korva {

// The frame operations of a board's UART back end over its UART DMA ring.
class IfUartFrameRing {
 public:
  virtual ~IfUartFrameRing() = default;
  virtual bool isStarted() const = 0;
  // The ring position of the oldest pending frame and the number of
  // pending frames, at most maxFrames when that is not 0. Driver result
  // code: 512, 542 (FIFO full), 553 (UART interrupt error), 544 (overrun)
  // or another failure.
  virtual std::int32_t readPending(std::uint32_t maxFrames, std::uint32_t& position, std::uint32_t& count) = 0;
  // Writes `count` frame records from `position` on into `buffer`; the
  // number of records written.
  virtual std::int32_t copyFrames(std::uint32_t position, std::uint32_t count, void* buffer) = 0;
  // Hands `count` ring entries back to the driver.
  virtual void releaseFrames(std::uint32_t count) = 0;
};

}  // namespace korva

// Copies the pending frames of the board's ring (at most maxFrames; 0: all
// pending) into `frames`, which must hold that many records, and frees
// them. The frame count (may be null) is 0 unless records were copied.
// 0 (also when nothing is pending); 256 without boards, 768 for a board
// outside 0 .. count-1, 261 for a board not open; 1034 when the ring is
// missing or not started; 2305, 2306, 2307 for a full FIFO, a UART
// interrupt error and an overrun, 100010 for any other driver failure,
// nothing copied or freed on all of these.
int InternalReadDmaUart(int board, void* frames, std::uint32_t maxFrames, std::int32_t* frameCount,
                        korva::IfUartFrameRing* ring);
