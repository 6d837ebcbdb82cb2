// The board-memory FIFOs of the Avalon FPGA (`av_fifo`, log name
// "FIFO@BAR%d+0x%x"): the register block in BAR 2 that describes one ring
// in board memory, which the FPGA fills (input) or drains (output); and
// the RAM partition (`av_ram_partition`) that places the four rings.
//
// The FIFO's spin lock covers its register sequences and the stored
// partition. The start and stop acknowledges are polled with the lock
// released: a start may take 50 ms.
#pragma once
#include <cstdint>

#include "korva/korva_bar.h"
#include "korva/korva_ioctl.h"
#include "kos/sync.h"

namespace korva {

// Offsets in the block.
inline constexpr std::uint32_t FIFO_STATUS = 0x00;
inline constexpr std::uint32_t FIFO_FPGA_PTR = 0x04;
inline constexpr std::uint32_t FIFO_CONTROL = 0x08;
inline constexpr std::uint32_t FIFO_DRIVER_PTR = 0x0C;
inline constexpr std::uint32_t FIFO_START_ADDR_PTR = 0x10;
inline constexpr std::uint32_t FIFO_ENDPOINTER_MEMORY = 0x14;
inline constexpr std::uint32_t FIFO_PACKET_SIZE = 0x18;
// Status bits.
inline constexpr std::uint32_t FIFO_STATUS_STOPPED = 1u << 0;
inline constexpr std::uint32_t FIFO_STATUS_RUNNING = 1u << 1;
inline constexpr std::uint32_t FIFO_STATUS_MSGDMA = 1u << 16;
inline constexpr std::uint32_t FIFO_STATUS_OUTPUT = 1u << 17;
// Control: the threshold in bytes from bit 4, start bits below.
inline constexpr std::uint32_t FIFO_CONTROL_START = 1u << 0;
inline constexpr std::uint32_t FIFO_CONTROL_OUTPUT = 1u << 3;
inline constexpr std::uint32_t FIFO_THRESHOLD_MAX = 0xFFFFFF;
inline constexpr std::uint32_t FIFO_ACK_POLLS = 499;
inline constexpr std::uint32_t FIFO_START_POLL_US = 100;

enum av_fifo_mode : std::uint32_t { FIFO_INPUT = 0, FIFO_OUTPUT = 1 };

struct av_fifo {
  char name[32] = {};
  kos::SpinLock lock;  // register sequences, the partition
  t_bar* bar = nullptr;
  std::uint32_t base = 0;
  // 0 at creation; set at each resume from status bit 17.
  std::uint32_t mode = FIFO_INPUT;
  std::uint32_t partition_start = 0, partition_end = 0;
  const t_log* log = nullptr;
};

void av_fifo_init(av_fifo* fifo, t_bar* bar2, std::uint32_t base, std::uint32_t partition_start,
                  std::uint32_t partition_end, const t_log* log);
// False when the FPGA did not acknowledge (the device failed then). A
// threshold above 0xFFFFFF is fatal.
bool av_fifo_start(av_fifo* fifo, std::uint32_t packet_size, std::uint32_t threshold_bytes);
bool av_fifo_stop(av_fifo* fifo);
// The threshold a FIFO is started with and a block is counted by: a block
// of samples, or, for a block above the register's 24 bits, the most whole
// samples that fit them, so that the FPGA's edge and the strategy's count
// agree.
std::uint64_t av_fifo_threshold(std::uint64_t samples_per_block, std::uint64_t sample_size);
// Output FIFOs: clears control bit 3.
void av_fifo_end_output(av_fifo* fifo);
// Register reads: false when the board is gone (the device failed then).
bool av_fifo_read(av_fifo* fifo, std::uint32_t reg, std::uint32_t* value);
void av_fifo_write_driver_ptr(av_fifo* fifo, std::uint32_t address);
// Status bits 16 and 17; a gone board reads as 0 (and fails the device).
bool av_fifo_status_bit16(av_fifo* fifo);
bool av_fifo_status_bit17(av_fifo* fifo);
void av_fifo_set_partition(av_fifo* fifo, std::uint32_t start, std::uint32_t end);
// The stored partition into START_ADDR_PTR / ENDPOINTER_MEMORY.
void av_fifo_write_start(av_fifo* fifo);
void av_fifo_write_end(av_fifo* fifo);

// The four FIFOs in request order: type 0 sync#0 (+0x00), 1 sync#1
// (+0x60), 2 async#0 (+0x20), 3 async#1 (+0x40).
inline constexpr std::uint32_t AV_FIFO_COUNT = 4;
struct av_ram_partition {
  t_ram_partition base;  // first: the request layer's interface
  av_fifo* fifos[AV_FIFO_COUNT] = {};
  t_bar* bar = nullptr;
  const t_log* log = nullptr;
};

// The operation behind KORVA_AVALON_SET_RAM_PARTITION: 512, or 530 for a
// type above 3 or a partition whose end does not lie above its start
// (nothing changes then).
void av_ram_partition_init(av_ram_partition* ram, av_fifo* const fifos[AV_FIFO_COUNT], t_bar* bar2, const t_log* log);
std::uint32_t av_ram_partition_set(av_ram_partition* ram, std::uint32_t type, std::uint32_t start, std::uint32_t end);

}  // namespace korva
