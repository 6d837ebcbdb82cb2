// The Avalon back end: construction in the order the power passes rely on,
// the wiring of the four data channels, the resume of the board-memory
// rings, teardown in reverse and the back-end interface.
#include "korva/av_hw_builder.h"

#include "korva/av_can_fd_out.h"
#include "korva/av_dma_channel.h"
#include "korva/av_dma_strategy_mm.h"
#include "korva/av_dmactrlr_proxy.h"
#include "korva/av_fifo.h"
#include "korva/av_firmware_flash.h"
#include "korva/av_mm_irq.h"
#include "korva/av_pio.h"
#include "korva/korva_async_dma.h"
#include "korva/korva_can.h"
#include "korva/korva_dma_xfer.h"
#include "korva/korva_fatal.h"
#include "korva/korva_sync_dma.h"
#include "kos/trace.h"

namespace korva {
namespace {

constexpr std::uint32_t kChannels = 4;
constexpr std::uint32_t kPio0 = 0x100, kPio1 = 0x110;
constexpr std::uint32_t kPio0Line = 5, kPio1Line = 7;

// One data channel's wiring: its FIFO block in BAR 2 with the default
// partition, its DMA engine in BAR 0, its demultiplexer line and its bits
// on the first PIO (-1: none). The index is the proxy's, the RAM
// partition's type and the order of the FIFOs at resume.
struct t_wiring {
  const char* name;
  std::uint32_t fifo;
  std::uint32_t partition_start, partition_end;
  std::uint32_t engine;
  std::uint32_t line;
  std::int32_t overflow_bit;
  std::int32_t threshold_bit;  // the synchronous channels only
};
constexpr t_wiring kWiring[kChannels] = {
    {"sync#0", 0x00, 0x0, 0xFFE0000, 0x4040, 2, 0, 1},
    {"sync#1", 0x60, 0x10000000, 0x20000000, 0x4100, 6, 5, 6},
    {"async#0", 0x20, 0xFFE0000, 0xFFF0000, 0x4080, 3, 3, -1},
    {"async#1", 0x40, 0xFFF0000, 0x10000000, 0x40C0, 4, 4, -1},
};
constexpr bool is_sync(std::uint32_t channel) { return channel < 2; }

// The back end and the objects it owns (null until built). Objects held by
// value are initialised in their construction step.
struct av_hw_builder {
  t_backend backend;
  t_power power;  // resume only
  t_post_reset hook;
  t_power_list* powers = nullptr;
  const t_log* log = nullptr;
  t_bar* bars[4] = {};
  t_i2c_front* i2c = nullptr;
  t_board* board = nullptr;
  av_firmware_flash* flash = nullptr;
  av_ram_partition ram;
  t_dma_xfer xfers[kChannels];
  std::uint32_t xfers_ready = 0;
  av_mm_irq* demux = nullptr;
  av_dmactrlr_proxy proxies[kChannels];
  std::uint32_t proxies_ready = 0;
  av_pio* pios[2] = {};
  av_fifo fifos[kChannels];
  av_dma_channel* channels[kChannels] = {};
  av_can_fd_out* canfd = nullptr;
  t_sync_ctx* sync[2] = {};
  t_async_backend* uart = nullptr;
  t_can_backend* can = nullptr;
  t_async_ctx* async[2] = {};
};

av_hw_builder* of(t_backend* b) { return reinterpret_cast<av_hw_builder*>(b); }
av_hw_builder* of(t_power* p) {
  return reinterpret_cast<av_hw_builder*>(reinterpret_cast<char*>(p) - offsetof(av_hw_builder, power));
}

// ---- resume

t_roller* roller_of(av_hw_builder* b, std::uint32_t channel) {
  if (is_sync(channel)) return b->sync[channel] ? &b->sync[channel]->roller : nullptr;
  t_async_ctx* ctx = b->async[channel - 2];
  return ctx ? &ctx->roller : nullptr;
}

// BAR 2 is mapped: the BARs are resumed (and prepared) before the builder.
kos::NTSTATUS builder_resume(t_power* p) {
  av_hw_builder* b = of(p);
  for (av_fifo& fifo : b->fifos) {
    av_fifo_write_start(&fifo);
    av_fifo_write_end(&fifo);
  }
  // An output FIFO's channel moves host memory to the board from now on;
  // a FIFO that reports input keeps what its channel was.
  for (std::uint32_t n = 0; n < kChannels; ++n) {
    if (!av_fifo_status_bit17(&b->fifos[n])) continue;
    b->fifos[n].mode = FIFO_OUTPUT;
    b->xfers[n].direction = DMA_HOST_TO_DEVICE;
    if (t_roller* roller = roller_of(b, n)) t_roller_set_direction(roller, DMA_HOST_TO_DEVICE);
  }
  return kos::STATUS_SUCCESS;
}

const t_power_ops kPowerOps = {nullptr, nullptr, nullptr, nullptr, nullptr, builder_resume};

// ---- teardown

void free_async_backend(t_async_backend* backend) {
  if (!backend) return;
  backend->ops->destroy(backend);
  backend->ops->del(backend);
}

void unregistered(av_hw_builder* b, t_power* p) {
  if (p->listed) power_unregister(b->powers, p);
}

// Frees what exists, newest first, and takes the power objects out of the
// device's list: used both when a construction step fails and when the
// device goes away.
void teardown(av_hw_builder* b) {
  // The frame contexts borrow the UART and CAN back ends: they go first.
  for (int i = 1; i >= 0; --i) t_async_dma_delete(b->async[i]);
  if (b->can) free_async_backend(t_can_backend_base(b->can));
  free_async_backend(b->uart);
  for (int i = 1; i >= 0; --i) t_sync_dma_delete(b->sync[i]);
  av_can_fd_out_delete(b->canfd);
  for (int i = kChannels - 1; i >= 0; --i) av_dma_channel_delete(b->channels[i]);
  for (int i = 1; i >= 0; --i) {
    if (!b->pios[i]) continue;
    unregistered(b, &b->pios[i]->power);
    av_pio_delete(b->pios[i]);
  }
  for (std::uint32_t i = b->proxies_ready; i-- > 0;) av_dmactrlr_proxy_destroy(&b->proxies[i], b->powers);
  if (b->demux) {
    unregistered(b, &b->demux->power);
    av_mm_irq_delete(b->demux);
  }
  for (std::uint32_t i = b->xfers_ready; i-- > 0;) t_dma_xfer_destroy(&b->xfers[i]);
  av_firmware_flash_delete(b->flash);
  if (b->board) unregistered(b, &b->board->power);
  t_board_delete(b->board);
  if (b->i2c) unregistered(b, &b->i2c->master->power);
  t_i2c_delete(b->i2c);
  unregistered(b, &b->power);
  for (int i = 3; i >= 0; --i) {
    if (!b->bars[i]) continue;
    unregistered(b, &b->bars[i]->power);
    t_bar_delete(b->bars[i]);
  }
  pool_delete(b);
}

// At device removal, after release hardware: nothing may still run.
void destroy(t_backend* backend) {
  av_hw_builder* b = of(backend);
  for (av_dma_channel* channel : b->channels)
    if (!av_dma_channel_idle(channel)) kos::fatal(FATAL_AV_BUILDER_NOT_IDLE);
  if (b->demux->state != AV_MM_IRQ_DISABLED) kos::fatal(FATAL_AV_BUILDER_NOT_IDLE);
  for (const av_dmactrlr_proxy& proxy : b->proxies)
    if (av_dmactrlr_proxy_has_engine(&proxy)) kos::fatal(FATAL_AV_BUILDER_NOT_IDLE);
  for (t_bar* bar : b->bars)
    if (bar->mapped) kos::fatal(FATAL_AV_BUILDER_NOT_IDLE);
}

// The registers another process may write while one owns a context of the
// board: none. Every register of BARs 0-2 runs a context or the board they
// share (the demultiplexer, the DMA engines, the reset requests, the
// acquisition words, the SPI master and the CAN FD transmitter, the FIFOs,
// the PIOs, the UART), and BAR 3 is the firmware flash.
const t_open_register* open_registers(std::uint32_t* n) {
  *n = 0;
  return nullptr;
}

const t_backend_ops kOps = {
    [](t_backend* b) { teardown(of(b)); },
    destroy,
    [](t_backend* b, std::uint32_t* n) -> t_bar* const* {
      *n = 4;
      return of(b)->bars;
    },
    [](t_backend* b) { return of(b)->i2c; },
    [](t_backend* b) { return of(b)->board; },
    [](t_backend* b) { return &of(b)->flash->flash; },
    [](t_backend* b) -> t_sync_ctx* const* { return of(b)->sync; },
    [](t_backend* b) -> t_async_ctx* const* { return of(b)->async; },
    [](t_backend* b) { return &of(b)->canfd->iface; },
    [](t_backend* b) { return &of(b)->hook; },
    [](t_backend* b) { return &of(b)->ram.base; },
    [](t_backend*, std::uint32_t* n) { return open_registers(n); },
};

bool built(av_hw_builder* b, const void* object, const char* name) {
  if (object) return true;
  log_error(b->log, "avalon back end: cannot create %s", name);
  teardown(b);
  return false;
}

// Steps 9 and 10: the demultiplexer with its six sources.
bool build_interrupts(av_hw_builder* b, const t_backend_args* args) {
  b->demux = av_mm_irq_new(args->irq, args->powers, args->log, b->bars[0], 0);
  if (!built(b, b->demux, "av_mm_irq")) return false;
  for (std::uint32_t i = 0; i < kChannels; ++i) {
    const t_wiring& w = kWiring[i];
    av_dmactrlr_proxy_init(&b->proxies[i], i, &b->fifos[i], &b->xfers[i], args->irq, b->bars[0], w.engine, w.engine,
                           args->powers, args->log);
    b->proxies_ready = i + 1;
  }
  for (std::uint32_t i = 0; i < 2; ++i) {
    b->pios[i] = av_pio_new(args->irq, args->powers, args->log, b->bars[2], i ? kPio1 : kPio0);
    if (!built(b, b->pios[i], i ? "PIO#1" : "PIO#0")) return false;
  }
  for (std::uint32_t i = 0; i < kChannels; ++i)
    av_mm_irq_register(b->demux, kWiring[i].line, &b->proxies[i].irq_handler);
  av_mm_irq_register(b->demux, kPio0Line, &b->pios[0]->handler);
  av_mm_irq_register(b->demux, kPio1Line, &b->pios[1]->handler);
  return true;
}

// Steps 11 to 16: FIFOs, channels, the transmitter, the contexts.
bool build_channels(av_hw_builder* b, const t_backend_args* args) {
  for (std::uint32_t i = 0; i < kChannels; ++i) {
    const t_wiring& w = kWiring[i];
    av_fifo_init(&b->fifos[i], b->bars[2], w.fifo, w.partition_start, w.partition_end, args->log);
  }
  for (std::uint32_t i = 0; i < kChannels; ++i) {
    const t_wiring& w = kWiring[i];
    b->channels[i] = av_dma_channel_new(w.name, &b->fifos[i], b->pios[0], w.overflow_bit, &b->proxies[i].ctrl,
                                        &b->xfers[i], args->log);
    if (!built(b, b->channels[i], w.name)) return false;
  }
  b->canfd = av_can_fd_out_new("canfdout#0", b->bars[1], b->pios[1], args->session_counter, args->owners, args->device,
                               args->log);
  if (!built(b, b->canfd, "canfdout#0")) return false;
  for (std::uint32_t i = 0; i < 2; ++i) {
    const t_wiring& w = kWiring[i];
    t_dma_strategy* strategy = av_dma_strategy_mm_new(w.name, b->channels[i], b->pios[0],
                                                      static_cast<std::uint32_t>(w.threshold_bit), args->log);
    if (!built(b, strategy, "av_dma_strategy_mm")) return false;
    b->sync[i] = t_sync_dma_new(w.name, strategy, &b->channels[i]->channel, args->session_counter, args->owners,
                                args->device, args->log);
    if (!built(b, b->sync[i], w.name)) return false;
  }
  b->uart = av_uart_backend_new(b->bars[2], args->log);
  if (!built(b, b->uart, "av_uart_backend")) return false;
  b->can = t_can_backend_new(b->bars[1], args->log);
  if (!built(b, b->can, "t_can_backend")) return false;
  for (std::uint32_t i = 0; i < 2; ++i) {
    const t_wiring& w = kWiring[2 + i];
    b->async[i] = t_async_dma_new(w.name, &b->channels[2 + i]->channel, b->can, b->uart, args->session_counter,
                                  args->owners, args->device, args->log);
    if (!built(b, b->async[i], w.name)) return false;
  }
  return true;
}

}  // namespace

t_backend* av_hw_builder_new(const t_backend_args* args) {
  av_hw_builder* b = pool_new<av_hw_builder>();
  if (!b) {
    log_error(args->log, "avalon back end: cannot create %s", "av_hw_builder");
    return nullptr;
  }
  b->backend.ops = &kOps;
  b->powers = args->powers;
  b->log = args->log;
  // 1. and 2.: the BARs, then the builder's own power object, so the BARs
  // are mapped when its resume places the rings.
  for (std::uint32_t i = 0; i < 4; ++i) {
    static const char* const names[4] = {"BAR#0", "BAR#1", "BAR#2", "BAR#3"};
    b->bars[i] = t_bar_new(args->device, args->powers, args->log, i);
    if (!built(b, b->bars[i], names[i])) return nullptr;
  }
  b->power.ops = &kPowerOps;
  b->power.name = "av_hw_builder";
  power_register(args->powers, &b->power);
  // 3. to 8.: the post-reset hook (nothing to do after a board reset), I2C,
  // board, flash, RAM partition, transfer objects.
  b->hook.after_reset = [](t_post_reset*) {};
  b->i2c = t_i2c_new(args->powers, args->log, b->bars[1]);
  if (!built(b, b->i2c, "t_i2c_wb")) return nullptr;
  b->board = t_board_new(args->powers, args->log, b->bars[1], b->i2c, &b->hook, args->owners);
  if (!built(b, b->board, "t_board")) return nullptr;
  b->flash = av_firmware_flash_new(b->bars[3], args->log);
  if (!built(b, b->flash, "av_firmware_flash")) return nullptr;
  av_fifo* fifos[kChannels] = {&b->fifos[0], &b->fifos[1], &b->fifos[2], &b->fifos[3]};
  av_ram_partition_init(&b->ram, fifos, b->bars[2], args->log);
  for (std::uint32_t i = 0; i < kChannels; ++i) {
    t_dma_xfer_init(&b->xfers[i], "av", AVALON_XFER_MAX_LENGTH, AVALON_XFER_MAX_ELEMENTS, args->device, args->log);
    b->xfers_ready = i + 1;
  }
  if (!build_interrupts(b, args) || !build_channels(b, args)) return nullptr;
  return &b->backend;
}

}  // namespace korva
