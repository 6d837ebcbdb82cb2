// The byte ring: offsets, the open reservation and the full/empty flag,
// each change under the ring's spin lock.
#include "korva/korva_ringbuf.h"

#include "korva/korva_fatal.h"
#include "kos/trace.h"

namespace korva {

namespace {

// Takes no lock itself: attach and reset call it with the lock held, init before the ring is in
// use. Equal offsets with last_was_write at 0 are what marks the ring as empty.
void ring_clear(t_ringbuf* ring) {
  ring->read_pos = 0;
  ring->write_pos = 0;
  ring->reserved = 0;
  ring->last_was_write = 0;
}

// Lengths of the ring stay below 2^32 (the user memory refuses more), so
// the log lines' %d fields take them whole.

std::uint64_t contiguous_available_unlocked(const t_ringbuf* ring) {
  const std::uint64_t length = t_ringbuf_length(ring);
  if (!length) return 0;
  const std::uint64_t r = ring->read_pos, w = ring->write_pos;
  // Equal offsets mean either full or empty, and only the flag tells which. A full ring of 4096
  // bytes with both offsets at 1024 gives 3072 here; the other 1024 bytes lie before the offset
  // and need a second run.
  if (r == w) return ring->last_was_write ? length - r : 0;
  return r < w ? w - r : length - r;
}

std::uint64_t contiguous_free_unlocked(const t_ringbuf* ring) {
  const std::uint64_t length = t_ringbuf_length(ring);
  if (!length) return 0;
  const std::uint64_t r = ring->read_pos, w = ring->write_pos;
  if (r == w) return ring->last_was_write ? 0 : length - w;
  // Counts only up to the end of the memory or up to the unread data, whichever the write side
  // meets first. With length 4096, read 1024 and write 3072 this is 1024, although 2048 bytes are
  // free in total.
  return r < w ? length - w : r - w;
}

// Every amount is a non-zero multiple of RING_ALIGN.
bool ring_amount_ok(const t_ringbuf* ring, std::uint64_t n, const char* zero, const char* unaligned) {
  // Zero is more than a useless call: it would leave the offsets alone but still set
  // last_was_write, and an empty ring would then read as full, or a full one as empty.
  if (n == 0) {
    log_error(ring->log, "%s", zero);
    return false;
  }
  if (n % RING_ALIGN) {
    log_error(ring->log, unaligned, as_log_int(n), as_log_int(RING_ALIGN));
    return false;
  }
  return true;
}

// The reserve operations of both directions: `start` is where the run
// begins, `limit` what may be reserved.
struct t_reserve_texts {
  const char* zero;
  const char* unaligned;
  const char* already;
  const char* short_of;
};

// Marks n bytes as reserved and describes them as one or two chunks. Neither offset moves here;
// that happens in t_ringbuf_commit_in or t_ringbuf_consume_out once the transfer is over.
bool ring_reserve(t_ringbuf* ring, std::uint64_t n, t_ring_chunks* chunks, bool in, const t_reserve_texts& texts) {
  *chunks = t_ring_chunks{};
  if (!ring_amount_ok(ring, n, texts.zero, texts.unaligned)) return false;
  ring->lock.acquire();
  // Both directions share this one count, so an open reservation blocks a second one of either
  // kind. The amount is copied first because the log line is written after the lock is released.
  if (ring->reserved) {
    const std::uint64_t open = ring->reserved;
    ring->lock.release();
    log_error(ring->log, texts.already, as_log_int(open));
    return false;
  }
  // A ring without memory has a limit of 0 and is refused below, which keeps the modulo in the
  // loop from dividing by zero. As n is at most the length, the loop makes two chunks at most.
  const std::uint64_t limit = in ? t_ringbuf_free_unlocked(ring) : t_ringbuf_available_unlocked(ring);
  if (limit < n) {
    ring->lock.release();
    log_error(ring->log, texts.short_of, as_log_int(limit), as_log_int(n));
    return false;
  }
  const std::uint64_t length = t_ringbuf_length(ring);
  std::uint64_t at = in ? ring->write_pos : ring->read_pos;
  std::uint64_t left = n;
  while (left) {
    // Cut at the end of the memory: with length 4096, start 3072 and n 2048 the chunks are 1024
    // bytes at 3072 and 1024 bytes at 0.
    const std::uint64_t chunk = left < length - at ? left : length - at;
    chunks->chunk[chunks->count].offset = at;
    chunks->chunk[chunks->count].length = chunk;
    ++chunks->count;
    ring->reserved += chunk;
    left -= chunk;
    at = (at + chunk) % length;
  }
  ring->lock.release();
  return true;
}

// Checks the reservation handed back against the open one and returns its
// size; the caller holds the lock.
std::uint64_t open_reservation(t_ringbuf* ring, const t_ring_chunks* chunks, std::uint64_t start) {
  const std::uint64_t s = ring_chunks_bytes(chunks);
  // The first chunk has to start at the offset about to move, otherwise the ring has moved since
  // the reservation was made. A mismatch is fatal rather than an error code, because the offsets
  // can no longer be relied on.
  if (!chunks->count || chunks->count > 2 || !s || ring->reserved < s || chunks->chunk[0].offset != start) {
    ring->lock.release();
    kos::fatal(FATAL_RING_RESERVATION);
  }
  return s;
}

}  // namespace

std::uint64_t ring_chunks_bytes(const t_ring_chunks* chunks) {
  std::uint64_t s = 0;
  // Stops after two chunks whatever count says, so open_reservation can take the sum before it has
  // checked count.
  for (std::uint64_t i = 0; i < chunks->count && i < 2; ++i) s += chunks->chunk[i].length;
  return s;
}

// Writes the fields without the lock, so it is only for a ring that no other thread uses yet;
// t_ringbuf_attach and t_ringbuf_reset are for a ring in use.
void t_ringbuf_init(t_ringbuf* ring, const t_log* log) {
  ring->log = log;
  ring->memory = nullptr;
  ring_clear(ring);
}

void t_ringbuf_init_with_memory(t_ringbuf* ring, t_mem* memory, const t_log* log) {
  t_ringbuf_init(ring, log);
  ring->memory = memory;
}

// Offsets and memory change under one hold of the lock, so nobody combines the old offsets with
// the new length.
void t_ringbuf_attach(t_ringbuf* ring, t_mem* memory) {
  ring->lock.acquire();
  ring_clear(ring);
  ring->memory = memory;
  ring->lock.release();
}

// Without memory the length is 0, so available and free both become 0 and reserve, commit and
// consume refuse. An open reservation is forgotten too; handing it back afterwards ends in the
// fatal check of open_reservation.
void t_ringbuf_reset(t_ringbuf* ring) {
  ring->lock.acquire();
  ring->memory = nullptr;
  ring_clear(ring);
  ring->lock.release();
}

std::uint64_t t_ringbuf_length(const t_ringbuf* ring) { return ring->memory ? t_mem_length(ring->memory) : 0; }

std::uint64_t t_ringbuf_available_unlocked(const t_ringbuf* ring) {
  const std::uint64_t length = t_ringbuf_length(ring);
  if (!length) return 0;
  const std::uint64_t r = ring->read_pos, w = ring->write_pos;
  if (r == w) return ring->last_was_write ? length : 0;
  // The wrapped case adds the tail and the head: length 4096, read 3072 and write 1024 give 1024 +
  // 1024 = 2048.
  return r < w ? w - r : length - r + w;
}

std::uint64_t t_ringbuf_free_unlocked(const t_ringbuf* ring) {
  // Bytes under an open inward reservation still count as free, since write_pos moves only at the
  // commit.
  return t_ringbuf_length(ring) - t_ringbuf_available_unlocked(ring);
}

std::uint64_t t_ringbuf_available(t_ringbuf* ring) {
  ring->lock.acquire();
  const std::uint64_t n = t_ringbuf_available_unlocked(ring);
  ring->lock.release();
  return n;
}

std::uint64_t t_ringbuf_free(t_ringbuf* ring) {
  ring->lock.acquire();
  const std::uint64_t n = t_ringbuf_free_unlocked(ring);
  ring->lock.release();
  return n;
}

std::uint64_t t_ringbuf_contiguous_available(t_ringbuf* ring) {
  ring->lock.acquire();
  const std::uint64_t n = contiguous_available_unlocked(ring);
  ring->lock.release();
  return n;
}

std::uint64_t t_ringbuf_contiguous_free(t_ringbuf* ring) {
  ring->lock.acquire();
  const std::uint64_t n = contiguous_free_unlocked(ring);
  ring->lock.release();
  return n;
}

// Moves the write side for data placed in the ring without a reservation. On failure for lack of
// room the ring is left as it was.
bool t_ringbuf_commit_write(t_ringbuf* ring, std::uint64_t n) {
  if (!ring_amount_ok(ring, n, "t_ringbuf__commit_write(): really want to tell me you've committed 0 bytes??",
                      "t_ringbuf__commit_write(): %d is not %d aligned"))
    return false;
  ring->lock.acquire();
  const std::uint64_t room = t_ringbuf_free_unlocked(ring);
  if (room < n) {
    ring->lock.release();
    log_error(ring->log, "t_ringbuf__commit_write(): overflow (avail: %d, push: %d)", as_log_int(room), as_log_int(n));
    return false;
  }
  const std::uint64_t length = t_ringbuf_length(ring);
  std::uint64_t left = n;
  while (left) {
    // Steps to the end of the memory and then on from 0, so an amount that wraps takes two passes.
    const std::uint64_t step = left < length - ring->write_pos ? left : length - ring->write_pos;
    if (step == 0) {
      ring->lock.release();
      log_error(ring->log, "t_ringbuf__commit_write(): chunksize == 0 error");
      return false;
    }
    ring->write_pos = (ring->write_pos + step) % length;
    left -= step;
  }
  // If the write side has just caught up with the read side, this flag makes the equal offsets
  // mean full.
  ring->last_was_write = 1;
  ring->lock.release();
  return true;
}

bool t_ringbuf_consume(t_ringbuf* ring, std::uint64_t n) {
  if (!ring_amount_ok(ring, n, "t_ringbuf__consume(): really want to tell me you've consumed 0 bytes??",
                      "t_ringbuf__consume(): %d is not %d aligned"))
    return false;
  ring->lock.acquire();
  const std::uint64_t have = t_ringbuf_available_unlocked(ring);
  if (have < n) {
    ring->lock.release();
    log_error(ring->log, "t_ringbuf__consume(): overflow (avail: %d, push: %d)", as_log_int(have), as_log_int(n));
    return false;
  }
  // The check above guarantees a non-zero length here, and n is at most that length, so a single
  // modulo covers the wrap.
  ring->read_pos = (ring->read_pos + n) % t_ringbuf_length(ring);
  ring->last_was_write = 0;
  ring->lock.release();
  return true;
}

bool t_ringbuf_reserve_in(t_ringbuf* ring, std::uint64_t n, t_ring_chunks* chunks) {
  static const t_reserve_texts texts = {"t_ringbuf__reserve_in(): refusing to reserve 0 bytes for DMA",
                                        "t_ringbuf__reserve_in(): %d is not %d aligned",
                                        "t_ringbuf__reserve_in(): already reserved %d bytes for DMA",
                                        "t_ringbuf__reserve_in(): room only for %d, want %d"};
  return ring_reserve(ring, n, chunks, true, texts);
}

bool t_ringbuf_reserve_out(t_ringbuf* ring, std::uint64_t n, t_ring_chunks* chunks) {
  static const t_reserve_texts texts = {"t_ringbuf__reserve_out(): refusing to reserve 0 bytes for DMA",
                                        "t_ringbuf__reserve_out(): %d is not %d aligned",
                                        "t_ringbuf__reserve_out(): already reserved %d bytes for DMA",
                                        "t_ringbuf__reserve_out(): data available only for %d, want %d"};
  return ring_reserve(ring, n, chunks, false, texts);
}

// Called when the transfer has filled the reserved bytes; only now do they become available to the
// reader. Both chunks are added as one sum, and the modulo takes care of the wrap.
void t_ringbuf_commit_in(t_ringbuf* ring, const t_ring_chunks* chunks) {
  ring->lock.acquire();
  const std::uint64_t s = open_reservation(ring, chunks, ring->write_pos);
  ring->write_pos = (ring->write_pos + s) % t_ringbuf_length(ring);
  ring->reserved -= s;
  ring->last_was_write = 1;
  ring->lock.release();
}

// The counterpart for the read side: the reserved bytes become free only here, so a writer cannot
// reuse them while a transfer still reads them.
void t_ringbuf_consume_out(t_ringbuf* ring, const t_ring_chunks* chunks) {
  ring->lock.acquire();
  const std::uint64_t s = open_reservation(ring, chunks, ring->read_pos);
  ring->read_pos = (ring->read_pos + s) % t_ringbuf_length(ring);
  ring->reserved -= s;
  ring->last_was_write = 0;
  ring->lock.release();
}

}  // namespace korva
