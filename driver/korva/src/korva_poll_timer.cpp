// The poll timer pair.
#include "korva/korva_poll_timer.h"

#include "korva/korva_fatal.h"
#include "kos/trace.h"

namespace korva {

namespace {

void poll_timer_work(kos::WorkItem* item) {
  auto* pair = static_cast<t_poll_timer*>(kos::workItemContext(item));
  pair->lock.acquire();
  bool deliver = false;
  if (pair->state == POLL_ARMED || pair->state == POLL_QUEUED) {
    deliver = pair->token == pair->queued_token;
    if (deliver && pair->state == POLL_QUEUED) {
      pair->token = 0;
      pair->state = POLL_IDLE;
    }
  }
  pair->lock.release();
  if (deliver) pair->user->ops->work_item(pair->user);
}

}  // namespace

void t_poll_timer_fire(void* context) {
  auto* pair = static_cast<t_poll_timer*>(context);
  pair->lock.acquire();
  bool queue = false;
  if (pair->state == POLL_ARMED) {
    pair->queued_token = pair->token;
    switch (pair->user->ops->timer_expired(pair->user)) {
      case POLL_QUEUE_AND_KEEP:
        queue = true;
        [[fallthrough]];
      case POLL_KEEP:
        // Started again under the lock, so a cancel that follows always
        // finds the timer to stop.
        pair->timer.start(pair->period_ms);
        break;
      case POLL_STOP:
        pair->state = POLL_IDLE;
        pair->token = 0;
        break;
      case POLL_QUEUE_AND_STOP:
        queue = true;
        pair->state = POLL_QUEUED;
        break;
      default:
        pair->lock.release();
        kos::fatal(FATAL_POLL_TIMER_STATE);
    }
  }
  pair->lock.release();
  if (queue) kos::workItemEnqueue(pair->work_item);
}

bool t_poll_timer_init(t_poll_timer* pair, KORVA_DEVICE_OBJECT* device, const char* context_name,
                       t_poll_timer_user* user, const t_log* log) {
  pair->state = POLL_IDLE;
  pair->user = user;
  pair->log = log;
  pair->token = 0;
  pair->queued_token = 0;
  format(pair->name, sizeof pair->name, "korva%u:poll-%s", device->number, context_name);
  kos::WorkItemConfig config;
  config.callback = poll_timer_work;
  config.context = pair;
  return kos::NT_SUCCESS(kos::createWorkItem(device->device, config, &pair->work_item));
}

void t_poll_timer_release(t_poll_timer* pair) {
  pair->lock.acquire();
  const bool idle = pair->state == POLL_IDLE;
  pair->lock.release();
  if (!idle) kos::fatal(FATAL_POLL_TIMER_STATE);
  pair->timer.stop(true);
  kos::deleteWorkItem(pair->work_item);
  pair->work_item = nullptr;
}

void t_poll_timer_arm(t_poll_timer* pair, std::uint32_t period_ms, std::uint64_t token) {
  pair->lock.acquire();
  if (pair->state != POLL_IDLE || pair->token || !token) {
    pair->lock.release();
    kos::fatal(FATAL_POLL_TIMER_STATE);
  }
  pair->token = token;
  pair->state = POLL_ARMED;
  pair->period_ms = period_ms;
  pair->timer.start(period_ms);
  pair->lock.release();
}

void t_poll_timer_cancel(t_poll_timer* pair, std::uint64_t token) {
  pair->lock.acquire();
  bool stop_timer = false;
  if (pair->state == POLL_ARMED) {
    if (pair->token != token) {
      pair->lock.release();
      kos::fatal(FATAL_POLL_TIMER_STATE);
    }
    stop_timer = true;
    pair->state = POLL_IDLE;
    pair->token = 0;
  } else if (pair->state == POLL_QUEUED) {
    // The queued work item finds the pair idle and does nothing.
    pair->state = POLL_IDLE;
    pair->token = 0;
  }
  pair->lock.release();
  if (stop_timer) pair->timer.stop(true);
}

}  // namespace korva
