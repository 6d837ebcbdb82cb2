// The OS test object.
#include "korva/korva_os_test.h"

#include "korva/korva_results.h"
#include "kos/memory.h"

namespace korva {
namespace {

void timer_expired(void* context) {
  auto* test = static_cast<t_os_test*>(context);
  log_debug(test->log, "os_test: timer expired");
  test->lock.acquire();
  test->timer_pending = 0;
  test->lock.release();
  wait_signal(&test->wait);
}

bool timer_done(void* context) {
  auto* test = static_cast<t_os_test*>(context);
  log_debug(test->log, "os_test: cond-func");
  return test->timer_pending == 0;
}

std::uint32_t wait_for_timer(t_os_test* test, std::uint32_t milliseconds) {
  test->lock.acquire();
  test->timer_pending = 1;
  test->timer.start(milliseconds);
  test->lock.release();
  test->lock.acquire();
  t_wait_outcome outcome;
  const kos::NTSTATUS status = wait_with_spin_lock(&test->wait, &test->lock, &outcome);
  if (outcome.interrupted) {
    test->timer.stop(true);
    test->lock.acquire();
    test->timer_pending = 0;
    test->lock.release();
    return ApiInterruptedSystemCall;
  }
  if (!kos::NT_SUCCESS(status)) return ApiFixmeError;
  test->lock.release();
  return ApiSuccess;
}

// A wait of `amount` `unit`s: refused above `limit`, otherwise run after
// the wait in progress.
template <class Wait>
std::uint32_t limited_wait(t_os_test* test, const char* name, std::uint32_t amount, std::uint32_t limit,
                           const char* unit, Wait&& wait) {
  if (amount > limit) {
    log_error(test->log, "%s: %u %s is longer than the limit of %u %s", name, amount, unit, limit, unit);
    return ApiInvalidValue;
  }
  test->waits.acquire();
  const std::uint32_t rc = wait();
  test->waits.release();
  return rc;
}

}  // namespace

t_os_test::t_os_test(KORVA_DEVICE_OBJECT* owner, const t_log* l) : timer(timer_expired, this), device(owner), log(l) {
  wait.predicate = timer_done;
  wait.argument = this;
  wait.log = l;
}

t_os_test* t_os_test_new(KORVA_DEVICE_OBJECT* device, const t_log* log) {
  void* memory = kos::poolAllocate(kos::PoolType::NonPaged, sizeof(t_os_test), KORVA_POOL_TAG);
  return memory ? new (memory) t_os_test(device, log) : nullptr;
}

void t_os_test_delete(t_os_test* test) { pool_delete(test); }

std::uint32_t t_os_test_udelay(t_os_test* test, std::uint32_t microseconds) {
  return limited_wait(test, "t_os_test_udelay", microseconds, OS_TEST_MAX_UDELAY_US, "us", [&] {
    log_debug(test->log, "t_os_test_udelay: %d", microseconds);
    kos::stallUs(microseconds);
    log_debug(test->log, "t_os_test_udelay: done");
    return ApiSuccess;
  });
}

std::uint32_t t_os_test_spinlock_lock_unlock(t_os_test* test) {
  log_debug(test->log, "t_os_test_spinlock_lock_unlock");
  test->lock.acquire();
  test->lock.release();
  return ApiSuccess;
}

std::uint32_t t_os_test_mutex_lock_unlock(t_os_test* test) {
  log_debug(test->log, "t_os_test_mutex_lock_unlock");
  test->mutex.acquire();
  test->mutex.release();
  return ApiSuccess;
}

std::uint32_t t_os_test_wait_for_timer(t_os_test* test, std::uint32_t milliseconds) {
  return limited_wait(test, "t_os_test_wait_for_timer", milliseconds, OS_TEST_MAX_TIMER_MS, "ms",
                      [&] { return wait_for_timer(test, milliseconds); });
}

std::uint32_t t_os_test_user_memory_access(t_os_test* test, std::uint64_t address, std::uint32_t length,
                                           std::uint8_t pattern) {
  log_debug(test->log, "t_os_test_user_memory_access()");
  t_mem mem;
  mem.log = test->log;
  if (!kos::NT_SUCCESS(t_mem_lock(&mem, address, length, false))) return ApiFixmeError;
  auto* copy = static_cast<std::uint8_t*>(kos::poolAllocate(kos::PoolType::NonPaged, length, KORVA_POOL_TAG));
  if (!copy) {
    t_mem_unlock(&mem);
    return ApiInsufficientResources;
  }
  std::uint32_t rc = ApiSuccess;
  t_mem_read(&mem, 0, copy, length);
  for (std::uint32_t i = 0; i < length; ++i) {
    if (copy[i] != pattern) {
      log_debug(test->log, "t_os_test_user_memory_access(): [%u]==0x%x != 0x%x", i, copy[i], pattern);
      rc = ApiFailed;
      break;
    }
  }
  if (rc == ApiSuccess) {
    for (std::uint32_t i = 0; i < length; ++i) copy[i] = static_cast<std::uint8_t>(copy[i] + 1);
    t_mem_write(&mem, 0, copy, length);
  }
  kos::poolFree(copy, KORVA_POOL_TAG);
  t_mem_unlock(&mem);
  return rc;
}

}  // namespace korva
