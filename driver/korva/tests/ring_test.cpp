// The byte ring: its arithmetic in every position of the offsets, the
// refusals that leave it unchanged, the reservations that wrap and the
// fatal use of a reservation that is not the open one.
#include <gtest/gtest.h>

#include "board_fixture.h"
#include "korva/korva_fatal.h"
#include "korva/korva_ringbuf.h"
#include "sample_fakes.h"

namespace {

using korva::t_ring_chunks;
using korva::t_ringbuf;
using korva_test::LockedBuffer;

// A 4096-byte buffer seen as a shorter ring: the ring's length is the
// locked length.
class Ring : public testing::Test {
 protected:
  void SetUp() override { buffer_.mem.locked_length = 64; }
  // Kept out of SetUp because one test needs to look at a ring that has been initialised but has
  // no memory yet.
  void attach() {
    korva::t_ringbuf_init(&ring_, &log_);
    korva::t_ringbuf_attach(&ring_, &buffer_.mem);
  }
  // Writes the state directly, so a test can begin at any position without a history of commits.
  // It leaves reserved alone and checks nothing, so the caller must pass offsets below 64 and a
  // flag that fits them.
  void place(std::uint64_t r, std::uint64_t w, std::uint32_t last_was_write) {
    ring_.read_pos = r;
    ring_.write_pos = w;
    ring_.last_was_write = last_was_write;
  }
  kos::FatalTrap trap_;
  korva_test::TraceLines trace_;
  korva::t_log log_;
  LockedBuffer buffer_{4096};
  t_ringbuf ring_;
};

TEST_F(Ring, QueriesFollowTheOffsetsAndTheFlag) {
  // Equal offsets can mean empty or full, and the flag decides: full if the last operation was a
  // write, empty otherwise. The contiguous figures stop at the end of the ring. With R 8 and W 40,
  // 32 bytes are free, but only 24 of them lie before the end and the other 8 are at the start.
  struct Case {
    std::uint64_t r, w;
    std::uint32_t last_was_write;
    std::uint64_t available, free, contiguous_available, contiguous_free;
  } cases[] = {
      {0, 0, 0, 0, 64, 0, 64},     // fresh
      {0, 0, 1, 64, 0, 64, 0},     // full from the start
      {48, 48, 0, 0, 64, 0, 16},   // empty in the middle
      {48, 48, 1, 64, 0, 16, 0},   // full in the middle: reading wraps
      {8, 40, 1, 32, 32, 32, 24},  // data between the offsets
      {40, 8, 1, 32, 32, 24, 32},  // data wrapping round the end
  };
  attach();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "R " << c.r << " W " << c.w << " flag " << c.last_was_write);
    place(c.r, c.w, c.last_was_write);
    EXPECT_EQ(korva::t_ringbuf_available(&ring_), c.available);
    EXPECT_EQ(korva::t_ringbuf_free(&ring_), c.free);
    EXPECT_EQ(korva::t_ringbuf_contiguous_available(&ring_), c.contiguous_available);
    EXPECT_EQ(korva::t_ringbuf_contiguous_free(&ring_), c.contiguous_free);
  }
}

TEST_F(Ring, WithoutMemoryEverythingIsZero) {
  korva::t_ringbuf_init(&ring_, &log_);
  EXPECT_EQ(korva::t_ringbuf_available(&ring_), 0u);
  EXPECT_EQ(korva::t_ringbuf_free(&ring_), 0u);
  EXPECT_EQ(korva::t_ringbuf_contiguous_free(&ring_), 0u);
  attach();
  // This moves the write offset away from 0, so the reset that follows has something to clear. It
  // also drops the memory, which brings the free space back to 0.
  korva::t_ringbuf_commit_write(&ring_, 16);
  korva::t_ringbuf_reset(&ring_);
  EXPECT_EQ(ring_.memory, nullptr);
  EXPECT_EQ(ring_.write_pos, 0u);
  EXPECT_EQ(korva::t_ringbuf_free(&ring_), 0u);
}

TEST_F(Ring, CommitWriteFillsTheRingAndWraps) {
  attach();
  // Filling all 64 bytes brings the write offset round to 0, where the read offset already is.
  // Nothing but the flag now separates this full ring from a fresh one.
  ASSERT_TRUE(korva::t_ringbuf_commit_write(&ring_, 64));
  EXPECT_EQ(ring_.read_pos, 0u);
  EXPECT_EQ(ring_.write_pos, 0u);
  EXPECT_EQ(korva::t_ringbuf_available(&ring_), 64u);
  EXPECT_EQ(korva::t_ringbuf_free(&ring_), 0u);
  EXPECT_EQ(korva::t_ringbuf_contiguous_free(&ring_), 0u);

  place(48, 48, 0);
  // 48 + 40 is 88, and 88 - 64 gives the new write offset of 24.
  ASSERT_TRUE(korva::t_ringbuf_commit_write(&ring_, 40));
  EXPECT_EQ(ring_.write_pos, 24u);
  EXPECT_EQ(ring_.last_was_write, 1u);
  EXPECT_EQ(korva::t_ringbuf_available(&ring_), 40u);

  // The read offset makes the same trip from 48 to 24 and meets the write offset. Clearing the
  // flag is what turns the equal offsets into an empty ring.
  ASSERT_TRUE(korva::t_ringbuf_consume(&ring_, 40));
  EXPECT_EQ(ring_.read_pos, 24u);
  EXPECT_EQ(ring_.last_was_write, 0u);
  EXPECT_EQ(korva::t_ringbuf_available(&ring_), 0u);
}

TEST_F(Ring, RefusalsLogTheirLineAndChangeNothing) {
  attach();
  // With 4 bytes held and 60 free, each row of the table breaks one rule only. Consuming 2 would
  // fit and fails for alignment alone, while consuming 8 is aligned and fails for the amount.
  place(8, 12, 1);  // 4 bytes held
  t_ring_chunks chunks;
  // Lambdas without captures convert to plain function pointers. The common signature carries the
  // chunks even for calls that take none, so one loop can run both kinds.
  struct Case {
    const char* what;
    bool (*call)(t_ringbuf*, t_ring_chunks*);
    const char* line;
  } cases[] = {
      {"consume past the data", [](t_ringbuf* r, t_ring_chunks*) { return korva::t_ringbuf_consume(r, 8); },
       "t_ringbuf__consume(): overflow (avail: 4, push: 8)"},
      {"consume 0", [](t_ringbuf* r, t_ring_chunks*) { return korva::t_ringbuf_consume(r, 0); },
       "t_ringbuf__consume(): really want to tell me you've consumed 0 bytes??"},
      {"consume unaligned", [](t_ringbuf* r, t_ring_chunks*) { return korva::t_ringbuf_consume(r, 2); },
       "t_ringbuf__consume(): 2 is not 4 aligned"},
      {"commit past the room", [](t_ringbuf* r, t_ring_chunks*) { return korva::t_ringbuf_commit_write(r, 64); },
       "t_ringbuf__commit_write(): overflow (avail: 60, push: 64)"},
      {"commit 0", [](t_ringbuf* r, t_ring_chunks*) { return korva::t_ringbuf_commit_write(r, 0); },
       "t_ringbuf__commit_write(): really want to tell me you've committed 0 bytes??"},
      {"commit unaligned", [](t_ringbuf* r, t_ring_chunks*) { return korva::t_ringbuf_commit_write(r, 6); },
       "t_ringbuf__commit_write(): 6 is not 4 aligned"},
      {"reserve_in unaligned", [](t_ringbuf* r, t_ring_chunks* c) { return korva::t_ringbuf_reserve_in(r, 6, c); },
       "t_ringbuf__reserve_in(): 6 is not 4 aligned"},
      {"reserve_in 0", [](t_ringbuf* r, t_ring_chunks* c) { return korva::t_ringbuf_reserve_in(r, 0, c); },
       "t_ringbuf__reserve_in(): refusing to reserve 0 bytes for DMA"},
      {"reserve_in past the room", [](t_ringbuf* r, t_ring_chunks* c) { return korva::t_ringbuf_reserve_in(r, 64, c); },
       "t_ringbuf__reserve_in(): room only for 60, want 64"},
      {"reserve_out past the data",
       [](t_ringbuf* r, t_ring_chunks* c) { return korva::t_ringbuf_reserve_out(r, 8, c); },
       "t_ringbuf__reserve_out(): data available only for 4, want 8"},
      {"reserve_out 0", [](t_ringbuf* r, t_ring_chunks* c) { return korva::t_ringbuf_reserve_out(r, 0, c); },
       "t_ringbuf__reserve_out(): refusing to reserve 0 bytes for DMA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trace_.lines.clear();
    chunks.count = 7;
    EXPECT_FALSE(c.call(&ring_, &chunks));
    EXPECT_TRUE(trace_.has(c.line));
    // Offsets, reservation and flag are all compared, since a refusal that changed the flag alone
    // could turn a full ring into an empty one.
    EXPECT_EQ(ring_.read_pos, 8u);
    EXPECT_EQ(ring_.write_pos, 12u);
    EXPECT_EQ(ring_.reserved, 0u);
    EXPECT_EQ(ring_.last_was_write, 1u);
  }
}

TEST_F(Ring, AReservationWrapsIntoTwoChunksAndCommitsWhole) {
  attach();
  place(48, 48, 0);
  t_ring_chunks chunks;
  // Only 16 bytes remain between offset 48 and the end, so 32 bytes need a second chunk of 16 at
  // offset 0.
  ASSERT_TRUE(korva::t_ringbuf_reserve_in(&ring_, 32, &chunks));
  ASSERT_EQ(chunks.count, 2u);
  EXPECT_EQ(chunks.chunk[0].offset, 48u);
  EXPECT_EQ(chunks.chunk[0].length, 16u);
  EXPECT_EQ(chunks.chunk[1].offset, 0u);
  EXPECT_EQ(chunks.chunk[1].length, 16u);
  EXPECT_EQ(ring_.reserved, 32u);
  // The reserved bytes are not yet data.
  EXPECT_EQ(korva::t_ringbuf_available(&ring_), 0u);

  t_ring_chunks second;
  // Only one reservation may be open at a time. The trace line names the 32 bytes of the first
  // one, so it is the open reservation and not a lack of room that refuses these 4 bytes.
  EXPECT_FALSE(korva::t_ringbuf_reserve_in(&ring_, 4, &second));
  EXPECT_TRUE(trace_.has("t_ringbuf__reserve_in(): already reserved 32 bytes for DMA"));
  EXPECT_FALSE(korva::t_ringbuf_reserve_out(&ring_, 4, &second));

  // The commit takes both chunks at once: 48 + 32 - 64 puts the write offset at 16, and only now
  // do the bytes count as data.
  korva::t_ringbuf_commit_in(&ring_, &chunks);
  EXPECT_EQ(ring_.write_pos, 16u);
  EXPECT_EQ(ring_.reserved, 0u);
  EXPECT_EQ(korva::t_ringbuf_available(&ring_), 32u);

  // Reading out wraps in the same way. The space becomes free with consume_out, which moves the
  // read offset to 16 and leaves the ring empty.
  ASSERT_TRUE(korva::t_ringbuf_reserve_out(&ring_, 32, &chunks));
  ASSERT_EQ(chunks.count, 2u);
  EXPECT_EQ(chunks.chunk[0].offset, 48u);
  korva::t_ringbuf_consume_out(&ring_, &chunks);
  EXPECT_EQ(ring_.read_pos, 16u);
  EXPECT_EQ(korva::t_ringbuf_available(&ring_), 0u);
  EXPECT_EQ(korva::t_ringbuf_free(&ring_), 64u);
}

TEST_F(Ring, CommittingWhatIsNotTheOpenReservationIsFatal) {
  attach();
  t_ring_chunks chunks;
  ASSERT_TRUE(korva::t_ringbuf_reserve_in(&ring_, 16, &chunks));
  // Three ways to miss the open reservation: the right length at another offset, the right offset
  // with another length, and no chunks at all.
  t_ring_chunks elsewhere = chunks;
  elsewhere.chunk[0].offset = 4;
  t_ring_chunks larger = chunks;
  larger.chunk[0].length = 32;
  t_ring_chunks none{};
  for (const t_ring_chunks* bad : {&elsewhere, &larger, &none}) {
    // A try block is used instead of EXPECT_THROW because the code inside the error has to be
    // checked too. If the commit returns normally, ADD_FAILURE reports it.
    try {
      korva::t_ringbuf_commit_in(&ring_, bad);
      ADD_FAILURE() << "no fatal error";
    } catch (const kos::FatalError& e) {
      EXPECT_EQ(e.code, korva::FATAL_RING_RESERVATION);
    }
  }
  // The lock went with the fatal error; the ring still works.
  korva::t_ringbuf_commit_in(&ring_, &chunks);
  // The 16 bytes show that the three refused commits neither closed nor altered the real
  // reservation.
  EXPECT_EQ(korva::t_ringbuf_available(&ring_), 16u);
}

}  // namespace
