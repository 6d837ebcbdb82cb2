// The roller ring and the transfer strategy base, with the four interfaces
// that join a DMA context, its roller, the strategy and the DMA channel.
// Every interface is a table of operations: slot 0 deletes the object,
// slot 1 is present and empty where the interface has nothing for it.
//
// Lock order: context wait lock, roller lock, strategy lock, channel lock,
// ring spin lock. A strategy tells the roller of data and overflows only
// after releasing its own lock, since the roller's stop takes it.
#pragma once
#include <cstdint>

#include "korva/korva_common.h"
#include "korva/korva_ringbuf.h"
#include "kos/sync.h"

namespace korva {

struct t_dma_strategy;
struct t_dma_channel;
struct t_dma_completion;
struct t_roller_user;
struct t_roller;

enum t_dma_direction : std::uint32_t { DMA_DEVICE_TO_HOST = 0, DMA_HOST_TO_DEVICE = 1 };

// The strategy interface.
struct t_dma_strategy_ops {
  void (*del)(t_dma_strategy*);
  // Before deletion: the strategy must be idle; it frees its helpers.
  void (*release_check)(t_dma_strategy*);
  void (*start_session)(t_dma_strategy*, std::uint64_t token, t_mem* memory, t_ringbuf* ring,
                        std::uint64_t samples_per_block, std::uint64_t sample_size);
  void (*stop_session)(t_dma_strategy*);
  // The application committed bytes to an output ring.
  void (*commit_write)(t_dma_strategy*, std::uint64_t bytes);
  t_dma_channel* (*dma_channel)(t_dma_strategy*);
  void (*spare)(t_dma_strategy*);
};

// The DMA-channel interface.
struct t_dma_channel_ops {
  void (*del)(t_dma_channel*);
  void (*none)(t_dma_channel*);
  // Bytes the board holds ready for the next transfer.
  std::uint64_t (*bytes_available)(t_dma_channel*);
  // The completion user is set before the call.
  void (*start_session)(t_dma_channel*, std::uint64_t samples_per_block, std::uint64_t sample_size,
                        std::uint64_t token);
  void (*stop_session)(t_dma_channel*);
  void (*start_dma)(t_dma_channel*, t_mem* memory, const t_ring_chunks* reservation);
  // Ends the current transfer, after its completion or to abort it.
  void (*stop_dma)(t_dma_channel*);
  std::uint32_t (*busy)(t_dma_channel*);
  // Reports a hardware buffer overflow as if the board had signalled one.
  void (*inject_overflow)(t_dma_channel*);
  std::uint64_t (*board_mem_free)(t_dma_channel*);
  std::uint64_t (*board_mem_size)(t_dma_channel*);
};
// The first part of every channel.
struct t_dma_channel {
  const t_dma_channel_ops* ops = nullptr;
  // Who hears of completions and overflows; set by the bound strategy.
  t_dma_completion* user = nullptr;
};

// The completion user interface, called by a channel from its work item
// or deferred call with the session token of the transfer.
struct t_dma_completion_ops {
  void (*del)(t_dma_completion*);
  void (*none)(t_dma_completion*);
  void (*dma_completed)(t_dma_completion*, std::uint64_t token);
  void (*buffer_overflow)(t_dma_completion*, std::uint64_t token);
};
struct t_dma_completion {
  const t_dma_completion_ops* ops = nullptr;
  void* owner = nullptr;  // the object that implements it
};

// The roller user interface, implemented by the contexts.
struct t_roller_user_ops {
  void (*del)(t_roller_user*);
  void (*none)(t_roller_user*);
  void (*data_available)(t_roller_user*);
  void (*overflow)(t_roller_user*);
};
struct t_roller_user {
  const t_roller_user_ops* ops = nullptr;
  void* owner = nullptr;
};

// The first part of every strategy.
struct t_dma_strategy {
  const t_dma_strategy_ops* ops = nullptr;
  const char* name = nullptr;
  t_roller* roller = nullptr;
  // Of the running session; null while unbound.
  t_mem* memory = nullptr;
  t_ringbuf* ring = nullptr;
  std::uint32_t direction = DMA_DEVICE_TO_HOST;  // always the roller's
  std::uint64_t samples_per_block = 0;
  std::uint64_t sample_size = 0;  // bytes per sample; 0: no rounding
  t_ring_chunks reservation;
  std::uint64_t session_token = 0;  // 0 while unbound
  const t_log* log = nullptr;
};

enum t_setup_answer : std::uint32_t { SETUP_STARTED = 0, SETUP_OVERFLOW = 1, SETUP_EMPTY = 2 };

void t_dma_strategy_init(t_dma_strategy* strategy, const t_dma_strategy_ops* ops, const char* name, const t_log* log);
void t_dma_strategy_bind(t_dma_strategy* strategy, std::uint64_t token, t_mem* memory, t_ringbuf* ring,
                         std::uint64_t samples_per_block, std::uint64_t sample_size, t_dma_channel* channel,
                         t_dma_completion* completion);
void t_dma_strategy_unbind(t_dma_strategy* strategy, t_dma_channel* channel);
// The strategy's lock is held.
t_setup_answer t_dma_strategy_setup_transfer(t_dma_strategy* strategy, std::uint64_t bytes, t_dma_channel* channel);
void t_dma_strategy_finish_transfer(t_dma_strategy* strategy, t_dma_channel* channel);
bool t_dma_strategy_transfer_open(const t_dma_strategy* strategy);
// The slots of input strategies, which have nothing to do there.
void t_dma_strategy_no_commit_write(t_dma_strategy* strategy, std::uint64_t bytes);
void t_dma_strategy_no_spare(t_dma_strategy* strategy);

enum t_roller_state : std::uint32_t { ROLLER_INIT = 0, ROLLER_RUNNING = 1, ROLLER_BUFFER_OVERFLOW = 2 };

struct t_roller {
  // Passive level; guards state, memory, token and the ring's attachment.
  kos::WaitLock lock;
  t_roller_user* user = nullptr;
  t_dma_strategy* strategy = nullptr;
  std::uint32_t state = ROLLER_INIT;
  t_mem* memory = nullptr;
  t_ringbuf ring;
  std::uint32_t direction = DMA_DEVICE_TO_HOST;
  std::uint64_t session_token = 0;
  KORVA_DEVICE_OBJECT* device = nullptr;
  const t_log* log = nullptr;
};

const char* t_roller_state_name(std::uint32_t state);
void t_roller_init(t_roller* roller, t_roller_user* user, t_dma_strategy* strategy, KORVA_DEVICE_OBJECT* device,
                   const t_log* log);
void t_roller_destroy(t_roller* roller);
void t_roller_set_direction(t_roller* roller, std::uint32_t direction);
bool t_roller_start_session(t_roller* roller, std::uint64_t token, t_mem* memory, std::uint64_t samples_per_block,
                            std::uint64_t sample_size);
void t_roller_stop_session(t_roller* roller);
std::uint32_t t_roller_commit(t_roller* roller, std::uint64_t bytes);
std::uint32_t t_roller_consume(t_roller* roller, std::uint64_t bytes);
std::uint64_t t_roller_available(t_roller* roller, std::uint32_t* overflow);
std::uint64_t t_roller_free(t_roller* roller, std::uint32_t* overflow);
// The ring offset a context reports as its start position: the read offset
// of a device-to-host ring, the write offset of the other. Read under the
// ring's lock, it may still be stale by the time the caller sees it.
std::uint64_t t_roller_start_offset(t_roller* roller);
// From the strategy, never under its lock.
void t_roller_data_available(t_roller* roller, std::uint64_t token);
void t_roller_overflow(t_roller* roller, std::uint64_t token);

}  // namespace korva
