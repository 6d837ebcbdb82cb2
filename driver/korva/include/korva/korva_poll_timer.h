// A one-shot timer and a work item used as a pair: the timer callback
// looks (at dispatch level) whether there is work, the work item does it
// at passive level. The session token taken when the work item is queued
// must still be the armed one when it runs, so a stop and restart in
// between cannot hand an old session's work to the new one.
#pragma once
#include <cstdint>

#include "korva/korva_common.h"
#include "kos/clock.h"
#include "kos/device.h"
#include "kos/sync.h"

namespace korva {

// What the timer callback asks the user; the answers:
enum t_poll_answer : std::uint32_t {
  POLL_KEEP = 0,            // keep polling
  POLL_QUEUE_AND_KEEP = 1,  // queue the work item and keep polling
  POLL_STOP = 2,            // stop
  POLL_QUEUE_AND_STOP = 3,  // queue the work item and stop polling
};

struct t_poll_timer_user;
struct t_poll_timer_user_ops {
  void (*del)(t_poll_timer_user*);
  void (*none)(t_poll_timer_user*);
  std::uint32_t (*timer_expired)(t_poll_timer_user*);  // under the pair's spin lock
  void (*work_item)(t_poll_timer_user*);
};
struct t_poll_timer_user {
  const t_poll_timer_user_ops* ops = nullptr;
  void* owner = nullptr;
};

enum t_poll_timer_state : std::uint32_t { POLL_IDLE = 0, POLL_ARMED = 1, POLL_QUEUED = 2 };

void t_poll_timer_fire(void* context);

struct t_poll_timer {
  // Guards state, period, token and queued_token; taken inside the
  // strategy's lock (arm, cancel) and alone in the callbacks.
  kos::SpinLock lock;
  std::uint32_t state = POLL_IDLE;
  kos::Timer timer{t_poll_timer_fire, this};
  std::uint32_t period_ms = 0;
  kos::WorkItem* work_item = nullptr;
  char name[48] = {};
  t_poll_timer_user* user = nullptr;
  std::uint64_t token = 0;         // while armed or queued
  std::uint64_t queued_token = 0;  // taken when the work item was queued
  const t_log* log = nullptr;
};

// False when the work item cannot be made.
bool t_poll_timer_init(t_poll_timer* pair, KORVA_DEVICE_OBJECT* device, const char* context_name,
                       t_poll_timer_user* user, const t_log* log);
// Stops the timer and deletes the work item; the pair must be idle.
void t_poll_timer_release(t_poll_timer* pair);
void t_poll_timer_arm(t_poll_timer* pair, std::uint32_t period_ms, std::uint64_t token);
void t_poll_timer_cancel(t_poll_timer* pair, std::uint64_t token);

}  // namespace korva
