// The queue between threads as the network client uses it: several posting
// threads and senders waiting for their replies, one receiving uni::Thread
// whose stop hook wakes it with a quit event.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "thread_test_support.h"
#include "uni/event_queue.h"
#include "uni/thread.h"

namespace {

// Runs four posting threads and two sending threads against one receiving thread, then checks the
// totals, the order of each poster's events and each sender's reply. The receiver's counters are
// plain ints: its body alone changes them, and the test reads them only after stop() has joined
// it. The other threads are joined before that stop, so the quit event is queued behind all of
// theirs and the body handles everything before it returns.
constexpr std::int32_t kPosted = 1;
constexpr std::int32_t kQuit = 2;
constexpr std::int32_t kFirstSentId = 1000;

struct Payload {
  std::int32_t producer;
  std::int32_t sequence;
};

class ReceiverThread : public uni::Thread {
 public:
  explicit ReceiverThread(int producers)
      : uni::Thread("receiver", true), nextSequence_(static_cast<std::size_t>(producers), 0) {}
  // Must stop here: the hook and the queue it posts to are gone by the time the base destructor
  // runs.
  ~ReceiverThread() override { stop(); }

  uni::EventQueue queue;
  // Read after the join.
  int posted = 0;
  int sent = 0;
  int outOfOrder = 0;

 protected:
  void run() override {
    for (;;) {
      std::int32_t id;
      std::uint32_t length;
      const std::int32_t taken = queue.waitEvent(id, length, -1);
      if (taken < 0) continue;
      if (id == kQuit) {
        // The quit event needs its release too, or the queue's lock would stay held and block the
        // queue's destructor.
        queue.releaseEvent(0);
        return;
      }
      if (id == kPosted) {
        Payload payload{};
        // The order of these tests matters: payload.producer is used as an index only after a full
        // payload was read. A negative read result converts to a huge unsigned number, so it
        // counts as a mismatch.
        if (length != sizeof payload || queue.readEventData(&payload, sizeof payload) != sizeof payload ||
            payload.sequence != nextSequence_[static_cast<std::size_t>(payload.producer)]++)
          ++outOfOrder;
        ++posted;
      } else {
        ++sent;
      }
      // Only a sent event (1) has a waiting sender: id 1005 is answered with 10050. The -1 for a
      // posted event goes nowhere.
      queue.releaseEvent(taken == 1 ? id * 10 : -1);
    }
  }
  void onStopRequested() override { queue.postEvent(kQuit, nullptr, 0); }

 private:
  std::vector<std::int32_t> nextSequence_;
};

TEST(ThreadsMeetingAtAQueue, PostersAndSendersReachOneReceiver) {
  uni_test::ThreadLogCapture log;
  constexpr int kProducers = 4;
  constexpr int kEventsEach = 300;
  constexpr int kSenders = 2;
  constexpr int kSendsEach = 40;
  ReceiverThread receiver(kProducers);
  receiver.start();

  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&receiver, p] {
      for (int s = 0; s < kEventsEach; ++s) {
        const Payload payload{p, s};
        receiver.queue.postEvent(kPosted, &payload, sizeof payload);
      }
    });
  std::atomic<int> wrongReplies{0};
  for (int t = 0; t < kSenders; ++t)
    producers.emplace_back([&receiver, &wrongReplies, t] {
      for (int s = 0; s < kSendsEach; ++s) {
        const std::int32_t id = kFirstSentId + t * kSendsEach + s;
        if (receiver.queue.sendEvent(id, nullptr, 0) != id * 10) ++wrongReplies;
      }
    });
  for (auto& producer : producers) producer.join();
  receiver.stop();

  EXPECT_EQ(receiver.posted, kProducers * kEventsEach);
  EXPECT_EQ(receiver.sent, kSenders * kSendsEach);
  EXPECT_EQ(receiver.outOfOrder, 0);
  EXPECT_EQ(wrongReplies, 0);
  EXPECT_EQ(receiver.state(), uni::Thread::Stopped);
  EXPECT_EQ(log.count("Thread 'receiver': execution ended"), 1);
}

}  // namespace
