// The event queue as the explorer's threads use it: waits by time-out, data
// read in pieces and dropped at release, replies to senders, destruction
// under a waiting sender; and the chunk sizes of its byte store.
#include "uni/event_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "thread_test_support.h"
#include "uni/chunked_byte_queue.h"
#include "uni/semaphore.h"

namespace {

using uni_test::eventually;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Exercises the queue, the semaphore and the byte store directly, with a second thread only where
// a call has to block or compete for a lock. After a successful waitEvent the calling thread holds
// the queue's lock until releaseEvent, so each test pairs the two before it waits again or lets
// the queue go. The codes are written out as numbers, so a changed value in the library fails
// here.
constexpr std::int32_t kTimeout = -8;
constexpr std::int32_t kNoData = -14;

// The cast cuts fractions off: 99.9 ms counts as 99, so a result of 100 means that the full 100 ms
// have passed.
long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(EventQueueWait, AnEmptyQueueTimesOutAfterTheTimeGiven) {
  uni::EventQueue queue;
  std::int32_t id = 77;
  std::uint32_t length = 77;

  // 0 checks once: a wait for ever would hang here and end the run.
  EXPECT_EQ(queue.waitEvent(id, length, 0), kTimeout);

  const auto start = Clock::now();
  EXPECT_EQ(queue.waitEvent(id, length, 100), kTimeout);
  const auto waited = msSince(start);
  EXPECT_GE(waited, 100);
  // Milliseconds, not seconds: half of the wait read in seconds holds
  // however late a loaded machine wakes.
  EXPECT_LT(waited, 100 * 1000 / 2);

  // Only -1 waits without limit. -5 reaches the semaphore's waitFor, which polls once for 0 or
  // less.
  EXPECT_EQ(queue.waitEvent(id, length, -5), kTimeout) << "other negative values check once";
  EXPECT_EQ(id, 77) << "a time-out writes no out-value";
  EXPECT_EQ(length, 77u);
}

TEST(EventQueueWait, APostDuringTheWaitEndsIt) {
  uni::EventQueue queue;
  std::thread poster([&] {
    // Gives the receiver time to block first. If it is slower than that, the post is still counted
    // and the wait returns at once, so the test does not depend on the timing.
    std::this_thread::sleep_for(30ms);
    queue.postEvent(5, nullptr, 0);
  });
  std::int32_t id = 0;
  std::uint32_t length = 1;
  // The post ends the wait (0, not the time-out) long before its limit.
  constexpr std::int32_t kLimitMs = 10000;
  const auto start = Clock::now();
  ASSERT_EQ(queue.waitEvent(id, length, kLimitMs), 0);
  EXPECT_LT(msSince(start), kLimitMs / 2);
  EXPECT_EQ(id, 5);
  EXPECT_EQ(length, 0u);
  // With no bytes remaining, the call returns before it touches the buffer, so id is not
  // overwritten.
  EXPECT_EQ(queue.readEventData(&id, sizeof id), kNoData) << "an event without data";
  queue.releaseEvent(0);
  poster.join();
}

TEST(EventQueueData, ReadInPiecesThenNothingLeft) {
  uni::EventQueue queue;
  const char payload[] = "0123456789";
  queue.postEvent(1, payload, 10);
  std::int32_t id;
  std::uint32_t length;
  ASSERT_EQ(queue.waitEvent(id, length, -1), 0);
  EXPECT_EQ(length, 10u);
  char buffer[4];
  std::string read;
  std::vector<std::int32_t> counts;
  // The reads take min(4, 10) = 4, min(4, 6) = 4 and min(4, 2) = 2 bytes; the fourth finds nothing
  // remaining and answers -14.
  for (int i = 0; i < 4; ++i) {
    const std::int32_t n = queue.readEventData(buffer, sizeof buffer);
    counts.push_back(n);
    if (n > 0) read.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(counts, (std::vector<std::int32_t>{4, 4, 2, kNoData}));
  EXPECT_EQ(read, "0123456789");
  queue.releaseEvent(0);
}

TEST(EventQueueData, ReleaseDropsTheUnreadRestAndKeepsTheOrder) {
  uni::EventQueue queue;
  queue.postEvent(1, "aaaaaaaaaa", 10);
  queue.postEvent(2, nullptr, 0);
  queue.postEvent(3, "bbbbb", 5);
  std::int32_t id;
  std::uint32_t length;
  char buffer[16] = {};

  ASSERT_EQ(queue.waitEvent(id, length, 0), 0);
  EXPECT_EQ(queue.readEventData(buffer, 3), 3);
  // The data of all events lies back to back in one store. Release must skip the 7 unread bytes
  // here, or event 3 would start with what is left of event 1.
  queue.releaseEvent(0);
  ASSERT_EQ(queue.waitEvent(id, length, 0), 0);
  EXPECT_EQ(id, 2);
  queue.releaseEvent(0);
  ASSERT_EQ(queue.waitEvent(id, length, 0), 0);
  EXPECT_EQ(id, 3);
  ASSERT_EQ(queue.readEventData(buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer, 5), "bbbbb");
  queue.releaseEvent(0);
  EXPECT_EQ(queue.waitEvent(id, length, 0), kTimeout);
}

TEST(EventQueueSend, TheSenderGetsTheReleasedValue) {
  uni::EventQueue queue;
  // The async policy is required: a deferred call would run only inside reply.get(), and waitEvent
  // below would time out with nothing sent.
  auto reply = std::async(std::launch::async, [&] { return queue.sendEvent(9, "x", 1); });
  std::int32_t id;
  std::uint32_t length;
  ASSERT_EQ(queue.waitEvent(id, length, 5000), 1) << "a sent event";
  EXPECT_EQ(id, 9);
  queue.releaseEvent(4711);
  EXPECT_EQ(reply.get(), 4711);
}

TEST(EventQueueSend, ConcurrentSendersEachGetTheirOwnReply) {
  uni::EventQueue queue;
  auto first = std::async(std::launch::async, [&] { return queue.sendEvent(1, nullptr, 0); });
  auto second = std::async(std::launch::async, [&] { return queue.sendEvent(2, nullptr, 0); });
  // Both wait before the receiver takes either.
  ASSERT_TRUE(eventually([&] { return queue.queuedEvents() == 2; }));
  // Which sender queued first is open, so the reply is computed from the id: 1 gives 10 and 2
  // gives 20 in either order.
  for (int i = 0; i < 2; ++i) {
    std::int32_t id;
    std::uint32_t length;
    ASSERT_EQ(queue.waitEvent(id, length, 5000), 1);
    queue.releaseEvent(id * 10);
  }
  EXPECT_EQ(first.get(), 10);
  EXPECT_EQ(second.get(), 20);
}

TEST(EventQueueSend, DestroyingTheQueueWakesAWaitingSender) {
  auto queue = std::make_unique<uni::EventQueue>();
  // Captures the queue object, not the unique_ptr, which the main thread resets while the sender
  // is still blocked. The sender shares ownership of its reply, so it can read the value after the
  // queue is gone.
  auto reply = std::async(std::launch::async, [&q = *queue] { return q.sendEvent(3, "abc", 3); });
  ASSERT_TRUE(eventually([&] { return queue->queuedEvents() == 1; }));
  queue.reset();
  ASSERT_EQ(reply.wait_for(5s), std::future_status::ready) << "the sender still waits";
  EXPECT_EQ(reply.get(), kTimeout);
}

TEST(SemaphoreWait, CountsAndTimeOuts) {
  // The count goes 2, 1, 0 and the third take times out. Two posts raise it to 2, drain returns it
  // to 0, and the last post supplies the one that wait() takes without blocking.
  uni::Semaphore semaphore(2);
  EXPECT_EQ(semaphore.tryWait(), 0);
  EXPECT_EQ(semaphore.waitFor(0), 0);
  EXPECT_EQ(semaphore.tryWait(), kTimeout);
  semaphore.post();
  semaphore.post();
  semaphore.drain();
  EXPECT_EQ(semaphore.waitFor(-3), kTimeout);
  semaphore.post();
  EXPECT_EQ(semaphore.wait(), 0);
}

TEST(SemaphoreWait, APollNeverMissesACountWhileTheLockIsBusy) {
  // The count never falls below what the poller still needs, while another
  // thread keeps the internal lock busy: a poll that gave up on a busy lock
  // would report a time-out here.
  constexpr int kCounts = 2000;
  uni::Semaphore semaphore(kCounts);
  std::atomic<bool> polling{true};
  std::thread contender([&] {
    while (polling) {
      // Posting before waiting keeps the count at or above what the poller still needs. It also
      // means that this wait finds at least its own count, so the thread reaches the loop test and
      // can be joined even after the poller has taken all the others.
      semaphore.post();
      semaphore.wait();
    }
  });
  int taken = 0;
  for (int i = 0; i < kCounts; ++i) taken += semaphore.tryWait() == 0;
  polling = false;
  contender.join();
  EXPECT_EQ(taken, kCounts);
}

// The sizes written in turn, then the store's chunk size and number of chunks expected before
// anything is read back.
struct ChunkCase {
  std::vector<std::uint32_t> writes;
  std::uint32_t chunkSize;
  std::size_t chunks;
};

TEST(ChunkedByteQueueGrowth, ChunkSizesDoubleOnlyForAWriteThatDoesNotFit) {
  // Chunks start at 128 bytes. 300 doubles that twice to 512; 128 fills the first chunk, so 172
  // needs a second one of 256; 100 and 20 share one chunk. In the last case the single byte opens
  // a second chunk of 128, and the 127 that follow fill it exactly, so the size does not grow.
  const ChunkCase cases[] = {
      {{300}, 512, 1}, {{128, 172}, 256, 2}, {{100, 20}, 128, 1}, {{129}, 256, 1}, {{128, 1, 127}, 128, 2},
  };
  for (const auto& c : cases) {
    uni::ChunkedByteQueue store;
    std::vector<std::uint8_t> written;
    for (std::uint32_t n : c.writes) {
      std::vector<std::uint8_t> bytes(n);
      // Each byte holds its position over all writes of the case, modulo 256, so chunks read back
      // in the wrong order would show.
      for (auto& b : bytes) b = static_cast<std::uint8_t>(written.size() + (&b - bytes.data()));
      store.write(n, bytes.data());
      written.insert(written.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(store.chunkSize(), c.chunkSize) << c.writes.size() << " writes, first " << c.writes[0];
    EXPECT_EQ(store.chunkCount(), c.chunks) << c.writes.size() << " writes, first " << c.writes[0];
    // The bytes come back in order across the chunk borders.
    std::vector<std::uint8_t> read(written.size());
    // Reads past every border in one call: a chunk read to its end is dropped, while the last one
    // is rewound and kept.
    store.read(static_cast<std::uint32_t>(read.size()), read.data());
    EXPECT_EQ(read, written);
    EXPECT_EQ(store.stored(), 0u);
  }
}

TEST(ChunkedByteQueueGrowth, ClearStartsAgainAt128) {
  uni::ChunkedByteQueue store;
  std::vector<std::uint8_t> bytes(1000, 1);
  // Grows the chunk size from 128 to 1024, so that clear has a changed size to reset as well as
  // bytes to drop.
  store.write(1000, bytes.data());
  // A null destination skips bytes without copying them, leaving 990 stored.
  store.read(10, nullptr);
  EXPECT_EQ(store.stored(), 990u);
  store.clear();
  EXPECT_EQ(store.stored(), 0u);
  EXPECT_EQ(store.chunkCount(), 0u);
  EXPECT_EQ(store.chunkSize(), 128u);
}

}  // namespace
