// The synchronous acquisition DMA context: the parameters, state, owner
// and waiting readers of the sample stream of one acquisition DMA channel
// into a ring in the application's memory. The samples move through the
// context's roller and its transfer strategy; the context converts between
// the scans the library counts and the bytes the ring counts.
#pragma once
#include <atomic>
#include <cstdint>

#include "korva/korva_common.h"
#include "korva/korva_roller.h"
#include "kos/sync.h"

namespace korva {

struct t_sync_dma_params {
  std::uint64_t user_addr = 0;    // in the owner's address space; 0: none
  std::uint32_t scan_size = 0;    // bytes per scan
  std::uint32_t block_size = 0;   // scans per block
  std::uint32_t block_count = 0;  // blocks in the ring
};

struct t_sync_dma_mem {
  std::uint32_t allocated = 0;  // 1 exactly while `mem` is locked
  t_sync_dma_params editable;
  t_sync_dma_params live;  // copied from editable when locked, cleared when released
  t_mem mem;
  const char* name = nullptr;
};

enum t_sync_dma_state : std::uint32_t { SYNC_INIT = 0, SYNC_CONFIGURING = 1, SYNC_ALLOCATED = 2, SYNC_RUNNING = 3 };

struct t_sync_dma {
  t_owner owner;  // first: the registry's record
  char name[16] = {};
  // Serialises every operation; a waiting reader releases it only inside
  // its wait. Guards state, session_id and memory. Taken after the owner
  // registry's lock, before the roller's.
  kos::WaitLock lock;
  std::uint32_t state = SYNC_INIT;
  std::atomic<std::uint32_t>* session_counter = nullptr;  // the device's, shared by its contexts
  std::int64_t session_id = 0;
  t_sync_dma_mem memory;
  t_wait_event wait;  // set by the roller's notifications and by a stop
  t_dma_strategy* strategy = nullptr;
  t_roller roller;
  t_roller_user roller_user;
  t_dma_channel* channel = nullptr;
  t_owner_registry* owners = nullptr;
  const t_log* log = nullptr;
};

const char* t_sync_dma_state_name(std::uint32_t state);
// Takes the strategy (deleted with the context); null when the pool is
// exhausted, and the strategy is deleted then too.
t_sync_dma* t_sync_dma_new(const char* name, t_dma_strategy* strategy, t_dma_channel* channel,
                           std::atomic<std::uint32_t>* session_counter, t_owner_registry* owners,
                           KORVA_DEVICE_OBJECT* device, const t_log* log);
void t_sync_dma_delete(t_sync_dma* ctx);

// Each answers a driver result code.
std::uint32_t sync_set_editable_params(t_sync_dma* ctx, std::uint64_t user_addr, std::uint32_t scan_size,
                                       std::uint32_t block_size, std::uint32_t block_count);
std::uint32_t sync_dma_alloc(t_sync_dma* ctx);
std::uint32_t sync_start_session(t_sync_dma* ctx);
// The polls read the board once while the context runs, so that a board
// that is gone fails the device within one poll (the channel notices).
void sync_probe_board(t_sync_dma* ctx);
std::uint32_t sync_get_available_samples(t_sync_dma* ctx, std::uint64_t* samples);
std::uint32_t sync_wait_available_samples(t_sync_dma* ctx, std::uint64_t* samples);
std::uint32_t sync_consume_samples(t_sync_dma* ctx, std::uint64_t samples);
std::uint32_t sync_commit_samples(t_sync_dma* ctx, std::uint64_t samples);
std::uint32_t sync_get_free_mem(t_sync_dma* ctx, std::uint64_t* samples);
std::uint32_t sync_current_start_pos(t_sync_dma* ctx, std::uint64_t* address);
void sync_get_editable_params(t_sync_dma* ctx, t_sync_dma_params* params);
std::uint32_t sync_get_live_params(t_sync_dma* ctx, t_sync_dma_params* params);
std::uint32_t sync_clear_overflow(t_sync_dma* ctx);
std::uint32_t sync_partial_close(t_sync_dma* ctx);
// The finish-stop: the partial close, and success in state 0.
std::uint32_t sync_finish_stop(t_sync_dma* ctx);
std::uint32_t sync_board_mem_free(t_sync_dma* ctx, std::uint64_t* bytes);
std::uint32_t sync_board_mem_size(t_sync_dma* ctx, std::uint64_t* bytes);
std::uint32_t sync_inject_overflow(t_sync_dma* ctx);

}  // namespace korva
