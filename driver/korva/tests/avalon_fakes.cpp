// The Avalon FPGA's fakes and the rig of the DMA path's object tests.
#include "avalon_fakes.h"

#include <cstring>
#include <stdexcept>

#include "korva/av_desc_list.h"
#include "korva/av_msgdma.h"
#include "korva/sgdma_ctrl.h"

namespace korva_test {

namespace {
// Indexed by BAR number; BAR 1 has no registers here.
constexpr std::uint32_t kBarBytes[3] = {0x8000, 0, 0x1000};
constexpr std::uint64_t kBar0Physical = 0xD4000000, kBar2Physical = 0xD6000000;

// The engine whose register block holds the offset, or -1.
int engine_at(std::uint32_t offset, std::uint32_t* rel) {
  // *rel is written only on a hit, so callers check the index before they use it.
  for (int i = 0; i < 4; ++i) {
    if (offset >= kEngineBases[i] && offset < kEngineBases[i] + 0x40) {
      *rel = offset - kEngineBases[i];
      return i;
    }
  }
  return -1;
}

int fifo_at(std::uint32_t offset, std::uint32_t* rel) {
  for (int i = 0; i < 4; ++i) {
    if (offset >= kFifoBases[i] && offset < kFifoBases[i] + 0x20) {
      *rel = offset - kFifoBases[i];
      return i;
    }
  }
  return -1;
}
}  // namespace

AvalonFpga::AvalonFpga() : board(kBoardBytes) {
  // Registers are kept as 32-bit words, hence byte offsets divided by 4 throughout.
  for (int b : {0, 2}) regs_[b].assign(kBarBytes[b] / 4, 0);
  // Each byte follows from its board address, so tests can work out what a copy from a given
  // address must contain.
  for (std::uint32_t a = 0; a < kBoardBytes; ++a) board[a] = board_pattern(a);
}

// Reads the stored word without side effects. bar_read() instead counts down resets and composes
// the FIFO status, so a test that looks through here does not disturb the driver's polling.
std::uint32_t AvalonFpga::reg(int bar, std::uint32_t offset) {
  std::lock_guard lock(mutex_);
  return regs_[bar][offset / 4];
}

// Stores the word as it is, also where bar_write() would clear bits, which lets edge() raise an
// edge capture bit.
void AvalonFpga::set(int bar, std::uint32_t offset, std::uint32_t value) {
  std::lock_guard lock(mutex_);
  regs_[bar][offset / 4] = value;
}

bool AvalonFpga::pending(int engine) {
  std::lock_guard lock(mutex_);
  const std::uint32_t base = kEngineBases[engine] / 4;
  return sgdma[engine] ? regs_[0][base] & korva::SGDMA_STATUS_CHAIN_DONE
                       : regs_[0][base + korva::MSGDMA_PREFETCHER_STATUS / 4] & 1;
}

std::uint32_t AvalonFpga::bar_read(int bar, std::uint32_t offset) {
  std::lock_guard lock(mutex_);
  // A function gone from the bus reads as all ones.
  if (gone) return 0xFFFFFFFF;
  std::uint32_t* r = &regs_[bar][offset / 4];
  std::uint32_t rel = 0;
  if (bar == 0) {
    const int e = engine_at(offset, &rel);
    if (e < 0 || sgdma[e]) return *r;
    // The read that brings the count to zero already returns the cleared bits. The reset write
    // sets the count to the configured reads plus one, so with 2 configured two polls see the
    // reset and the third sees it finished.
    if (rel == korva::MSGDMA_DISPATCHER_STATUS && dispatcher_reset_left_[e] && --dispatcher_reset_left_[e] == 0) {
      *r &= ~(korva::MSGDMA_STATUS_RESETTING | korva::MSGDMA_STATUS_STOPPED);
      regs_[0][(kEngineBases[e] + korva::MSGDMA_DISPATCHER_CONTROL) / 4] = 0;
    }
    if (rel == korva::MSGDMA_PREFETCHER_CONTROL && prefetcher_reset_left_[e] && --prefetcher_reset_left_[e] == 0)
      *r &= ~(korva::MSGDMA_PREFETCH_RESET | korva::MSGDMA_PREFETCH_RUN);
    return *r;
  }
  const int f = fifo_at(offset, &rel);
  if (f < 0 || rel != korva::FIFO_STATUS) return *r;
  // The FIFO status is composed on each read from the knobs and the control register, not taken
  // from the stored word.
  std::uint32_t status = (sgdma[f] ? 0 : korva::FIFO_STATUS_MSGDMA) | (output[f] ? korva::FIFO_STATUS_OUTPUT : 0);
  const bool started = regs_[2][(kFifoBases[f] + korva::FIFO_CONTROL) / 4] & korva::FIFO_CONTROL_START;
  if (!started) return status | korva::FIFO_STATUS_STOPPED;
  // After a start the status shows neither stopped nor running until the count runs out. With
  // fifo_start_reads at 3, two reads return that state and the third reports running; with 0 the
  // first read does.
  if (fifo_never_runs || (fifo_start_left_[f] && --fifo_start_left_[f])) return status;
  return status | korva::FIFO_STATUS_RUNNING;
}

void AvalonFpga::bar_write(int bar, std::uint32_t offset, std::uint32_t value) {
  std::lock_guard lock(mutex_);
  std::uint32_t* r = &regs_[bar][offset / 4];
  std::uint32_t rel = 0;
  if (bar == 2) {
    // The PIOs' edge capture clears where 1 is written.
    if (offset == kPioBase + korva::AV_PIO_EDGE_REG || offset == kPioBase + 0x10 + korva::AV_PIO_EDGE_REG) {
      *r &= ~value;
      return;
    }
    const int f = fifo_at(offset, &rel);
    *r = value;
    // Each write with the start bit set begins the count again, even if the FIFO was already
    // started.
    if (f >= 0 && rel == korva::FIFO_CONTROL && (value & korva::FIFO_CONTROL_START))
      fifo_start_left_[f] = fifo_start_reads;
    return;
  }
  const int e = engine_at(offset, &rel);
  if (e < 0) {
    *r = value;
    return;
  }
  if (sgdma[e]) {
    // Writing ones clears those bits, and writing 0 clears the whole status word.
    if (rel == korva::SGDMA_STATUS) {
      *r = value ? *r & ~value : 0;
      return;
    }
    // Sampled before the register is overwritten, because only the change from stopped to running
    // starts a walk; writing the run bit again does not repeat the chain.
    const bool was_running = *r & korva::SGDMA_CONTROL_RUN;
    *r = value & ~(korva::SGDMA_CONTROL_RESET | korva::SGDMA_CONTROL_CLEAR_IRQ);
    if (rel == korva::SGDMA_CONTROL && !was_running && (value & korva::SGDMA_CONTROL_RUN) && walk_on_run) walk_sgdma(e);
    return;
  }
  switch (rel) {
    case korva::MSGDMA_PREFETCHER_STATUS:
      *r &= ~value;
      return;
    case korva::MSGDMA_DISPATCHER_CONTROL: {
      *r = value;
      std::uint32_t& status = regs_[0][kEngineBases[e] / 4];
      if (value & korva::MSGDMA_CONTROL_STOP) status |= korva::MSGDMA_STATUS_STOPPED;
      if (value & korva::MSGDMA_CONTROL_RESET) {
        status |= korva::MSGDMA_STATUS_RESETTING;
        // The extra one makes up for the read that finishes the reset, so exactly
        // dispatcher_reset_reads polls still see it in progress.
        dispatcher_reset_left_[e] = dispatcher_reset_reads + 1;
      }
      return;
    }
    case korva::MSGDMA_PREFETCHER_CONTROL: {
      const bool was_running = *r & korva::MSGDMA_PREFETCH_RUN;
      *r = value;
      if (value & korva::MSGDMA_PREFETCH_RESET) prefetcher_reset_left_[e] = prefetcher_reset_reads + 1;
      // The walk runs to its end inside this register write. When the driver's write returns, the
      // data is moved and the status bit may be set, but no handler has run yet.
      if (!was_running && (value & korva::MSGDMA_PREFETCH_RUN) && walk_on_run) walk_msgdma(e);
      return;
    }
    default:
      *r = value;
  }
}

// Copies piece by piece, since neighbouring bus pages may lie apart in host memory. If kPage were
// 4096, 0x200 bytes at page offset 0xF00 would go as two pieces of 0x100. An unmapped page or the
// end of board memory returns false, and the pieces copied before stay copied.
bool AvalonFpga::move(std::uint32_t board_address, std::uint32_t bus_address, std::uint32_t bytes, bool to_host) {
  for (std::uint32_t done = 0; done < bytes;) {
    std::uint8_t* host = bus.host(bus_address + done);
    if (!host || board_address + done >= kBoardBytes) return false;
    std::uint32_t take = kos::TableDmaBus::kPage - (bus_address + done) % kos::TableDmaBus::kPage;
    if (take > bytes - done) take = bytes - done;
    if (take > kBoardBytes - (board_address + done)) take = kBoardBytes - (board_address + done);
    if (to_host)
      std::memcpy(host, &board[board_address + done], take);
    else
      std::memcpy(&board[board_address + done], host, take);
    done += take;
  }
  return true;
}

// bar_write() calls this with mutex_ held, so it works on regs_ directly instead of going through
// reg() and set(), which lock.
void AvalonFpga::walk_msgdma(int e) {
  Walk walk{e, {}, 0};
  const std::uint32_t base = kEngineBases[e] / 4;
  std::uint32_t at = regs_[0][base + korva::MSGDMA_PREFETCHER_NEXT / 4];
  // The bound ends a chain that links back to itself without a stopping descriptor.
  for (int guard = 0; guard < 100000; ++guard) {
    auto* d = reinterpret_cast<korva::av_msgdma_desc*>(bus.host(at));
    if (!d || !(d->control & korva::MSGDMA_DESC_GO)) break;
    walk.descriptors.push_back(at);
    // The direction decides which descriptor address is the board's: the read address for input,
    // the write address for output.
    const bool in = !output[e];
    if (move(in ? d->read_address : d->write_address, in ? d->write_address : d->read_address, d->length, in))
      d->bytes_transferred = d->length;
    // Counts the length asked for even if the move failed; bytes_transferred is filled in only
    // after a complete move.
    walk.bytes += d->length;
    d->control &= ~korva::MSGDMA_DESC_OWNED_BY_HW;
    // Needs both the descriptor's request and the prefetcher's enable bit. Without either the data
    // still moves, but no completion is signalled.
    if ((d->control & korva::MSGDMA_DESC_COMPLETE_IRQ) &&
        (regs_[0][base + korva::MSGDMA_PREFETCHER_CONTROL / 4] & korva::MSGDMA_PREFETCH_IRQ_ENABLE))
      regs_[0][base + korva::MSGDMA_PREFETCHER_STATUS / 4] |= 1;
    at = d->next;
  }
  walks.push_back(walk);
}

// Differs from the other walk in three ways: the ownership bit alone ends the chain, data only
// goes to the host, and completion is signalled once after the whole chain.
void AvalonFpga::walk_sgdma(int e) {
  Walk walk{e, {}, 0};
  const std::uint32_t base = kEngineBases[e] / 4;
  std::uint32_t at = regs_[0][base + korva::SGDMA_NEXT / 4];
  for (int guard = 0; guard < 100000; ++guard) {
    auto* d = reinterpret_cast<korva::av_sgdma_desc*>(bus.host(at));
    if (!d || !(d->control & korva::SGDMA_DESC_OWNED_BY_HW)) break;
    walk.descriptors.push_back(at);
    if (move(d->read_address, d->write_address, d->bytes_to_transfer, true))
      d->bytes_transferred = d->bytes_to_transfer;
    walk.bytes += d->bytes_to_transfer;
    d->control &= static_cast<std::uint8_t>(~korva::SGDMA_DESC_OWNED_BY_HW);
    at = d->next;
  }
  if (regs_[0][base + korva::SGDMA_CONTROL / 4] & korva::SGDMA_CONTROL_IRQ_ON_CHAIN)
    regs_[0][base + korva::SGDMA_STATUS / 4] |= korva::SGDMA_STATUS_CHAIN_DONE;
  walks.push_back(walk);
}

namespace {
// Starts the board from within the initializer of mapped0, the first member that needs its device;
// mapped2 then relies on the context being there.
korva::KORVA_DEVICE_OBJECT* started(BoardFixture& board) {
  board.start();
  return board.context()->device;
}
}  // namespace

AvalonRig::AvalonRig(int i, std::uint32_t ring_start, std::uint32_t ring_end)
    : index(i),
      mapped0(&fpga.bar0, kBar0Physical, kBarBytes[0], 0, started(board), &log),
      mapped2(&fpga.bar2, kBar2Physical, kBarBytes[2], 2, board.context()->device, &log) {
  irq = board.context()->irq;
  korva::KORVA_DEVICE_OBJECT* device = board.context()->device;
  kos::setDeviceDmaBus(board.device(), &fpga.bus);
  korva::t_dma_xfer_init(&xfer, "av", korva::AVALON_XFER_MAX_LENGTH, korva::AVALON_XFER_MAX_ELEMENTS, device, &log);
  // The ring bounds are set in the object first, and the two calls after it write them to the
  // FPGA's registers.
  korva::av_fifo_init(&fifo, &bar2, kFifoBases[index], ring_start, ring_end, &log);
  korva::av_fifo_write_start(&fifo);
  korva::av_fifo_write_end(&fifo);
  korva::av_dmactrlr_proxy_init(&proxy, static_cast<std::uint32_t>(index), &fifo, &xfer, irq, &bar0,
                                kEngineBases[index], kEngineBases[index], &powers, &log);
  pio = korva::av_pio_new(irq, &powers, &log, &bar2, kPioBase);
}

// An exception leaving a destructor would end the whole test program. Each part is therefore
// destroyed only if its state shows it is no longer in use, and is otherwise left as it is.
AvalonRig::~AvalonRig() {
  // A test that failed half-way leaves what it left; nothing here may
  // throw.
  if (channel && korva::av_dma_channel_idle(channel)) {
    // In AvStream the strategy was deleted in TearDown before this runs, so the channel must not
    // keep a pointer to it.
    channel->channel.user = nullptr;
    korva::av_dma_channel_delete(channel);
  }
  if (prepared_) release();
  if (!proxy.engine) korva::av_dmactrlr_proxy_destroy(&proxy, &powers);
  bool pio_free = true;
  // One user still registered on any bit is enough to keep the PIO.
  for (korva::av_pio_user* user : pio->users) pio_free = pio_free && !user;
  if (pio_free) {
    korva::power_unregister(&powers, &pio->power);
    korva::av_pio_delete(pio);
  }
  if (xfer.state == korva::XFER_IDLE) korva::t_dma_xfer_destroy(&xfer);
  // The bus belongs to the rig's fpga member, so the device lets go of it before the members are
  // destroyed.
  kos::setDeviceDmaBus(board.device(), nullptr);
}

void AvalonRig::prepare() {
  if (proxy.power.ops->prepare(&proxy.power) != kos::STATUS_SUCCESS) throw std::runtime_error("prepare failed");
  // Set before the resume, so that the destructor releases the proxy even if resuming throws.
  prepared_ = true;
  proxy.power.ops->resume(&proxy.power);
}

void AvalonRig::release() {
  proxy.power.ops->release(&proxy.power);
  prepared_ = false;
}

void AvalonRig::make_channel(std::int32_t overflow_bit) {
  channel = korva::av_dma_channel_new("sync#0", &fifo, pio, overflow_bit, &proxy.ctrl, &xfer, &log);
}

// Adds the bit to those already captured, then plays the interrupt by hand: the isr under the
// interrupt lock, the deferred part without it. The deferred part runs whatever the isr returned.
void AvalonRig::edge(std::uint32_t bit) {
  const std::uint32_t reg = kPioBase + korva::AV_PIO_EDGE_REG;
  fpga.set(2, reg, fpga.reg(2, reg) | 1u << bit);
  irq->lock.acquire();
  pio->handler.ops->isr(&pio->handler);
  irq->lock.release();
  pio->handler.ops->deferred(&pio->handler);
}

// One delivery of the engine's interrupt. The deferred part, which leads to the completion
// callbacks, runs only if the isr claimed it.
bool AvalonRig::interrupt() {
  irq->lock.acquire();
  const std::uint32_t claimed = proxy.irq_handler.ops->isr(&proxy.irq_handler);
  irq->lock.release();
  if (claimed) proxy.irq_handler.ops->deferred(&proxy.irq_handler);
  return claimed;
}

// A completion may start the next transfer, which raises the interrupt again, so this repeats
// until the isr claims nothing and returns the number handled. The limit of 1000 stops a source
// that never goes quiet.
int AvalonRig::pump() {
  int n = 0;
  while (n < 1000 && interrupt()) ++n;
  return n;
}

}  // namespace korva_test
