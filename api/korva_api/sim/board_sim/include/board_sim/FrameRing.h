// The asynchronous frame ring of a simulated board, kept as the board
// driver keeps its own: records of one size over the library's memory, a
// write position that the producer (the simulated controllers and UART)
// moves, a read position that the library's free moves, and every record
// kept until it is freed. A producer that finds the ring full loses the
// new record; the ring counts the loss until the next poll reports it.
// CAN, CAN FD and DMA-UART traffic all go through this one model.
//
// It takes no lock; the message channels serialise access.
#pragma once
#include <cstdint>

#include "acq_sim/MeasurementBuffer.h"

namespace sim {

class FrameRing {
 public:
  // The unread records from the read position up to the ring's end; a
  // run never crosses the end, as the driver's poll without wrap reports
  // it, so a reader that frees it polls again for the rest.
  struct Run {
    std::uint32_t first = 0;  // record index of the oldest unread record
    std::uint32_t count = 0;
  };

  // Lays the ring over `recordCount` records of `recordSize` bytes at
  // `memory`; both positions go to the start and no loss is pending. False
  // (no ring) for a null memory or a zero geometry.
  bool setup(std::uint32_t recordSize, std::uint32_t recordCount, void* memory);

  bool isSetUp() const { return ring_.isSetUp(); }
  std::uint32_t recordSize() const { return static_cast<std::uint32_t>(ring_.scanSize()); }
  std::uint32_t records() const { return static_cast<std::uint32_t>(ring_.blockCount()); }
  std::uint32_t freeRecords() const { return ring_.freeScans(); }
  std::uint32_t unreadRecords() const;
  const std::uint8_t* base() const { return ring_.base(); }

  // The place of the next record, null when the ring is full (or not set
  // up); `commit` then makes it readable.
  std::uint8_t* nextRecord() const;
  void commit();
  // Records a producer could not place.
  void lose(std::uint64_t records) { lost_ += records; }

  Run unread() const;
  // Gives up to `count` unread records back; never more than are unread,
  // so a free of frames that never came cannot pass the write position.
  // Returns the records freed.
  std::uint32_t free(std::uint32_t count);

  // The records lost since the last call; the count starts again at 0.
  std::uint64_t takeLost();

 private:
  acq_sim::MeasurementBuffer ring_;
  std::uint64_t lost_ = 0;
};

}  // namespace sim
