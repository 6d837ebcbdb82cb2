// Board-memory FIFOs and the RAM partition.
#include "korva/av_fifo.h"

#include "korva/av_dma_fatal.h"
#include "korva/av_regs.h"
#include "korva/korva_results.h"
#include "kos/clock.h"
#include "kos/trace.h"

namespace korva {
namespace {
namespace fifo_regs {

void write_reg(av_fifo* fifo, std::uint32_t reg, std::uint32_t value) { av_write(fifo->bar, fifo->base + reg, value); }

// Polls the status with the lock released until `bit` is set; false on a
// gone board or, after the budget, with "<name>: <what>: timeout", which
// fails the device.
bool wait_status(av_fifo* fifo, std::uint32_t bit, std::uint32_t delay_us, const char* what) {
  for (std::uint32_t loop = 0; loop < FIFO_ACK_POLLS; ++loop) {
    std::uint32_t status = 0;
    if (!av_fifo_read(fifo, FIFO_STATUS, &status)) return false;
    log_debug(fifo->log, "%s: %s: status=0x%x, loop=%u", fifo->name, what, status, loop);
    if (status & bit) return true;
    if (delay_us) kos::stallUs(delay_us);
  }
  log_error(fifo->log, "%s: %s: timeout", fifo->name, what);
  char line[64];
  format(line, sizeof line, "%s does not acknowledge its %s", fifo->name, what);
  korva_fail_device(fifo->bar->device, fifo->log, line);
  return false;
}

std::uint32_t ram_set(t_ram_partition* r, std::uint32_t type, std::uint32_t start, std::uint32_t end) {
  return av_ram_partition_set(reinterpret_cast<av_ram_partition*>(r), type, start, end);
}

}  // namespace fifo_regs
}  // namespace

void av_fifo_init(av_fifo* fifo, t_bar* bar2, std::uint32_t base, std::uint32_t partition_start,
                  std::uint32_t partition_end, const t_log* log) {
  format(fifo->name, sizeof fifo->name, "FIFO@BAR%u+0x%x", bar2->index, base);
  fifo->bar = bar2;
  fifo->base = base;
  fifo->mode = FIFO_INPUT;
  fifo->partition_start = partition_start;
  fifo->partition_end = partition_end;
  fifo->log = log;
}

bool av_fifo_start(av_fifo* fifo, std::uint32_t packet_size, std::uint32_t threshold_bytes) {
  if (threshold_bytes > FIFO_THRESHOLD_MAX) kos::fatal(FATAL_AV_FIFO_THRESHOLD);
  const std::uint32_t word = threshold_bytes << 4;
  fifo->lock.acquire();
  fifo_regs::write_reg(fifo, FIFO_PACKET_SIZE, packet_size);
  fifo_regs::write_reg(fifo, FIFO_CONTROL, word);
  kos::stallUs(FIFO_START_POLL_US);
  fifo_regs::write_reg(fifo, FIFO_CONTROL,
                       word | FIFO_CONTROL_START | (fifo->mode == FIFO_OUTPUT ? FIFO_CONTROL_OUTPUT : 0));
  fifo->lock.release();
  return fifo_regs::wait_status(fifo, FIFO_STATUS_RUNNING, FIFO_START_POLL_US, "start");
}

bool av_fifo_stop(av_fifo* fifo) {
  fifo->lock.acquire();
  fifo_regs::write_reg(fifo, FIFO_CONTROL, 0);
  fifo->lock.release();
  return fifo_regs::wait_status(fifo, FIFO_STATUS_STOPPED, 0, "stop");
}

std::uint64_t av_fifo_threshold(std::uint64_t samples_per_block, std::uint64_t sample_size) {
  const std::uint64_t block = samples_per_block * sample_size;
  if (block <= FIFO_THRESHOLD_MAX) return block;
  const std::uint64_t whole = sample_size ? FIFO_THRESHOLD_MAX / sample_size * sample_size : 0;
  return whole ? whole : FIFO_THRESHOLD_MAX;
}

void av_fifo_end_output(av_fifo* fifo) {
  if (fifo->mode != FIFO_OUTPUT) return;
  fifo->lock.acquire();
  std::uint32_t control = 0;
  if (av_fifo_read(fifo, FIFO_CONTROL, &control))
    fifo_regs::write_reg(fifo, FIFO_CONTROL, control & ~FIFO_CONTROL_OUTPUT);
  fifo->lock.release();
}

bool av_fifo_read(av_fifo* fifo, std::uint32_t reg, std::uint32_t* value) {
  return av_read(fifo->bar, fifo->base + reg, value, fifo->log, fifo->name);
}

void av_fifo_write_driver_ptr(av_fifo* fifo, std::uint32_t address) {
  fifo_regs::write_reg(fifo, FIFO_DRIVER_PTR, address);
}

bool av_fifo_status_bit16(av_fifo* fifo) {
  std::uint32_t status = 0;
  return av_fifo_read(fifo, FIFO_STATUS, &status) && (status & FIFO_STATUS_MSGDMA);
}

bool av_fifo_status_bit17(av_fifo* fifo) {
  std::uint32_t status = 0;
  return av_fifo_read(fifo, FIFO_STATUS, &status) && (status & FIFO_STATUS_OUTPUT);
}

void av_fifo_set_partition(av_fifo* fifo, std::uint32_t start, std::uint32_t end) {
  fifo->lock.acquire();
  fifo->partition_start = start;
  fifo->partition_end = end;
  fifo->lock.release();
}

void av_fifo_write_start(av_fifo* fifo) {
  fifo->lock.acquire();
  const std::uint32_t start = fifo->partition_start;
  fifo_regs::write_reg(fifo, FIFO_START_ADDR_PTR, start);
  fifo->lock.release();
  log_debug(fifo->log, "%s: set START_ADDR_PTR to 0x%x", fifo->name, start);
}

void av_fifo_write_end(av_fifo* fifo) {
  fifo->lock.acquire();
  const std::uint32_t end = fifo->partition_end;
  fifo_regs::write_reg(fifo, FIFO_ENDPOINTER_MEMORY, end);
  fifo->lock.release();
  log_debug(fifo->log, "%s: set ENDPOINTER_MEMORY to 0x%x", fifo->name, end);
}

void av_ram_partition_init(av_ram_partition* ram, av_fifo* const fifos[AV_FIFO_COUNT], t_bar* bar2, const t_log* log) {
  ram->base.set = fifo_regs::ram_set;
  for (std::uint32_t i = 0; i < AV_FIFO_COUNT; ++i) ram->fifos[i] = fifos[i];
  ram->bar = bar2;
  ram->log = log;
}

std::uint32_t av_ram_partition_set(av_ram_partition* ram, std::uint32_t type, std::uint32_t start, std::uint32_t end) {
  if (type >= AV_FIFO_COUNT) {
    log_error(ram->log, "ram partition: no FIFO of type %u", type);
    return ApiInvalidValue;
  }
  // ENDPOINTER_MEMORY is the ring's last byte: a ring needs it above the
  // first, or every later session start would find no ring.
  if (end <= start) {
    log_error(ram->log, "ram partition: type %u: end 0x%x does not lie above start 0x%x", type, end, start);
    return ApiInvalidValue;
  }
  av_fifo* fifo = ram->fifos[type];
  av_fifo_set_partition(fifo, start, end);
  av_fifo_write_start(fifo);
  av_fifo_write_end(fifo);
  return ApiSuccess;
}

}  // namespace korva
