// The asynchronous frame DMA context: a ring of fixed-size CAN or UART
// frames in the application's memory that the board fills by DMA through
// the context's roller and timer-poll strategy, the owner of that ring,
// and the message back end (CAN controllers or UART) that feeds it. The
// asynchronous back-end interface and its two simplest back ends live here
// too.
#pragma once
#include <atomic>
#include <cstdint>

#include "korva/korva_common.h"
#include "korva/korva_ioctl.h"
#include "korva/korva_roller.h"
#include "kos/sync.h"

namespace korva {

// A CAN channel's configuration as the request layer carries it.
struct t_can_config {
  std::uint8_t bit_timing[3] = {};  // CNF1, CNF2, CNF3
  std::uint32_t listen_only = 0;
  std::uint32_t loopback = 0;
  std::uint32_t counter = 0;
};

// The asynchronous back-end interface. Every slot may be empty (the
// tables name only the slots they fill); the context answers 795 for an
// empty one.
struct t_async_backend;
struct t_async_backend_ops {
  void (*del)(t_async_backend*) = nullptr;
  void (*destroy)(t_async_backend*) = nullptr;
  std::uint32_t (*stop_acquisition)(t_async_backend*) = nullptr;
  std::uint32_t (*reset)(t_async_backend*) = nullptr;
  std::uint32_t (*can_configure_channel)(t_async_backend*, std::uint32_t channel, const t_can_config* config) = nullptr;
  std::uint32_t (*can_get_channel_configuration)(t_async_backend*, std::uint32_t channel,
                                                 t_can_config* config) = nullptr;
  std::uint32_t (*can_send_frame)(t_async_backend*, const t_can_frame* frame) = nullptr;
  std::uint32_t (*can_start_channel)(t_async_backend*, std::uint32_t channel) = nullptr;
  std::uint32_t (*can_stop_channel)(t_async_backend*, std::uint32_t channel) = nullptr;
  std::uint32_t (*can_read_mcp2515_register)(t_async_backend*, std::uint32_t channel, std::uint32_t address,
                                             std::uint8_t* value) = nullptr;
  std::uint32_t (*can_write_mcp2515_register)(t_async_backend*, std::uint32_t channel, std::uint32_t address,
                                              std::uint32_t value) = nullptr;
  std::uint32_t (*uart_start)(t_async_backend*) = nullptr;
};
// The first part of every back end.
struct t_async_backend {
  const t_async_backend_ops* ops = nullptr;
  const t_log* log = nullptr;
};

// The CAN back end as the context selects it: its configured channel count
// is set first (512, or 774 above 4).
struct t_can_backend;
std::uint32_t t_can_backend_set_channel_count(t_can_backend* can, std::uint64_t count);
t_async_backend* t_can_backend_base(t_can_backend* can);

// The empty back end: every slot empty. Each context has its own.
t_async_backend* null_async_backend_new(const t_log* log);
// The Avalon board's UART back end: stop, reset and start answer 512 and
// do nothing else; it keeps its BAR and register offset for the board.
struct t_bar;
t_async_backend* av_uart_backend_new(t_bar* bar, const t_log* log);

enum t_async_state : std::uint32_t { ASYNC_NOTINIT = 0, ASYNC_OWNED = 1, ASYNC_DMA_ACTIVE = 2 };

struct t_async_memory {
  std::uint64_t user_addr = 0;
  std::uint32_t frame_size = 0;
  std::uint32_t num_frames = 0;
};

// What the four poll and wait operations report.
struct t_async_frames {
  std::uint64_t first_address = 0;  // user address of the first unread frame
  std::uint32_t first_index = 0;
  std::uint32_t count = 0;
};

struct t_async_dma {
  t_owner owner;  // first: the registry's record
  char name[16] = {};
  // Serialises every operation, also the CAN back end's use of the shared
  // SPI master; a waiter releases it only inside its wait. Guards state,
  // session_id, memory, mem and the current back end. Taken after the
  // owner registry's lock, before the roller's and the back ends' locks.
  kos::WaitLock lock;
  std::uint32_t state = ASYNC_NOTINIT;
  std::atomic<std::uint32_t>* session_counter = nullptr;  // the device's
  std::uint64_t session_id = 0;
  t_async_memory memory;
  t_mem mem;  // locked while dma-active
  // The current back end; changed only outside dma-active.
  std::atomic<t_async_backend*> backend{nullptr};
  t_async_backend* null_backend = nullptr;  // owned by the context
  t_can_backend* can = nullptr;             // borrowed from the back end's builder; may be null
  t_async_backend* uart = nullptr;          // borrowed; may be null
  t_wait_event wait;                        // set by the roller's notifications, stop_dma and owner_gone
  t_dma_strategy* strategy = nullptr;       // a timer-poll strategy, owned
  t_roller roller;
  t_roller_user roller_user;
  t_owner_registry* owners = nullptr;
  const t_log* log = nullptr;
};

const char* t_async_state_name(std::uint32_t state);
// Builds the context with its own timer-poll strategy on `channel` and the
// empty back end current; null when the pool is exhausted. The CAN and
// UART back ends are borrowed and must outlive the context.
t_async_dma* t_async_dma_new(const char* name, t_dma_channel* channel, t_can_backend* can, t_async_backend* uart,
                             std::atomic<std::uint32_t>* session_counter, t_owner_registry* owners,
                             KORVA_DEVICE_OBJECT* device, const t_log* log);
// The context must have no owner (every handle is closed).
void t_async_dma_delete(t_async_dma* ctx);

// Each answers a driver result code.
std::uint32_t async_configure_memory(t_async_dma* ctx, std::uint64_t user_addr, std::uint32_t frame_size,
                                     std::uint32_t num_frames);
void async_get_memory_configuration(t_async_dma* ctx, t_async_memory* memory);
std::uint32_t async_start_dma(t_async_dma* ctx);
std::uint32_t async_stop_dma(t_async_dma* ctx);
std::uint32_t async_poll_frames(t_async_dma* ctx, t_async_frames* frames);
std::uint32_t async_poll_frames_nowrap(t_async_dma* ctx, t_async_frames* frames);
std::uint32_t async_wait_frames(t_async_dma* ctx, t_async_frames* frames);
std::uint32_t async_wait_frames_nowrap(t_async_dma* ctx, t_async_frames* frames);
std::uint32_t async_consume_frames(t_async_dma* ctx, std::uint64_t count);
std::uint32_t async_set_backend_can(t_async_dma* ctx, std::uint64_t channels);
std::uint32_t async_set_backend_uart(t_async_dma* ctx);
// The period of the context's poll timer: 10..1000 ms are stored (512);
// any other period answers 513 and the timer keeps the one it had. Only
// the owner, or anyone while nobody owns the context, sets it (803).
inline constexpr std::uint64_t ASYNC_POLL_MIN_MS = 10, ASYNC_POLL_MAX_MS = 1000;
std::uint32_t async_set_poll_time(t_async_dma* ctx, std::uint64_t ms);
std::uint32_t async_can_configure_channel(t_async_dma* ctx, std::uint32_t channel, const t_can_config* config);
std::uint32_t async_can_get_channel_configuration(t_async_dma* ctx, std::uint32_t channel, t_can_config* config);
std::uint32_t async_can_send_frame(t_async_dma* ctx, const t_can_frame* frame);
std::uint32_t async_can_start_channel(t_async_dma* ctx, std::uint32_t channel);
std::uint32_t async_can_stop_channel(t_async_dma* ctx, std::uint32_t channel);
std::uint32_t async_can_read_register(t_async_dma* ctx, std::uint32_t channel, std::uint32_t address,
                                      std::uint8_t* value);
std::uint32_t async_can_write_register(t_async_dma* ctx, std::uint32_t channel, std::uint32_t address,
                                       std::uint32_t value);
std::uint32_t async_uart_start(t_async_dma* ctx);

}  // namespace korva
