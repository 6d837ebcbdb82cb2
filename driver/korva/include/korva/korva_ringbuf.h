// The byte ring over an application's locked buffer. A DMA never touches
// the ring's offsets directly: its strategy reserves a run of bytes, the
// DMA moves them, the strategy commits the reservation; the application's
// side consumes what it read (or commits what it wrote for an output ring).
#pragma once
#include <cstdint>

#include "korva/korva_common.h"
#include "kos/sync.h"

namespace korva {

// A reservation: one chunk, or two when it wraps (the second at offset 0).
struct t_ring_chunk {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};
struct t_ring_chunks {
  std::uint64_t count = 0;
  t_ring_chunk chunk[2];
};
std::uint64_t ring_chunks_bytes(const t_ring_chunks* chunks);

// Every amount handed to the ring is a multiple of this.
inline constexpr std::uint64_t RING_ALIGN = 4;

struct t_ringbuf {
  // Taken at dispatch level by every operation but the unlocked queries;
  // the callers' own locks (the roller's wait lock) come before it. Guards
  // memory, the offsets, the reservation and the flag.
  kos::SpinLock lock;
  t_mem* memory = nullptr;  // null while no buffer is attached
  std::uint64_t read_pos = 0;
  std::uint64_t write_pos = 0;
  std::uint64_t reserved = 0;
  // Tells a full ring from an empty one when both offsets are equal.
  std::uint32_t last_was_write = 0;
  const t_log* log = nullptr;
};

void t_ringbuf_init(t_ringbuf* ring, const t_log* log);
void t_ringbuf_init_with_memory(t_ringbuf* ring, t_mem* memory, const t_log* log);
void t_ringbuf_attach(t_ringbuf* ring, t_mem* memory);
void t_ringbuf_reset(t_ringbuf* ring);

std::uint64_t t_ringbuf_length(const t_ringbuf* ring);  // the caller holds the lock (or owns the ring alone)
std::uint64_t t_ringbuf_available(t_ringbuf* ring);
std::uint64_t t_ringbuf_available_unlocked(const t_ringbuf* ring);
std::uint64_t t_ringbuf_free(t_ringbuf* ring);
std::uint64_t t_ringbuf_free_unlocked(const t_ringbuf* ring);
std::uint64_t t_ringbuf_contiguous_available(t_ringbuf* ring);
std::uint64_t t_ringbuf_contiguous_free(t_ringbuf* ring);

bool t_ringbuf_commit_write(t_ringbuf* ring, std::uint64_t bytes);
bool t_ringbuf_consume(t_ringbuf* ring, std::uint64_t bytes);
bool t_ringbuf_reserve_in(t_ringbuf* ring, std::uint64_t bytes, t_ring_chunks* chunks);
bool t_ringbuf_reserve_out(t_ringbuf* ring, std::uint64_t bytes, t_ring_chunks* chunks);
// The reservation must be the open one: anything else is fatal.
void t_ringbuf_commit_in(t_ringbuf* ring, const t_ring_chunks* chunks);
void t_ringbuf_consume_out(t_ringbuf* ring, const t_ring_chunks* chunks);

}  // namespace korva
