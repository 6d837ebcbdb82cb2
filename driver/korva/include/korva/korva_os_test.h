// The OS test object: the kernel-service checks of the diagnostic requests
// (busy wait, spin lock, wait lock, a timer wait, user memory access).
#pragma once
#include <cstdint>

#include "korva/korva_common.h"
#include "kos/clock.h"

namespace korva {

struct t_os_test {
  t_os_test(KORVA_DEVICE_OBJECT* device, const t_log* log);
  kos::WaitLock mutex;
  // The waits run beside the board's control queue, one at a time: the
  // timer is the device's only one.
  kos::WaitLock waits;
  kos::SpinLock lock;
  std::uint32_t timer_pending = 0;  // guarded by lock
  kos::Timer timer;
  t_wait_event wait;
  KORVA_DEVICE_OBJECT* device;
  const t_log* log;
};

// The longest wait a diagnostic request may ask for: a longer busy wait or
// timer test is refused at once with ApiInvalidValue and waits nothing.
// The waits do not hold the board's control queue (they are presented on
// the device's queue of requests that wait), so no other request of the
// board waits behind one; a wait waits behind the wait in progress only.
inline constexpr std::uint32_t OS_TEST_MAX_UDELAY_US = 1000000;
inline constexpr std::uint32_t OS_TEST_MAX_TIMER_MS = 1000;

t_os_test* t_os_test_new(KORVA_DEVICE_OBJECT* device, const t_log* log);
void t_os_test_delete(t_os_test* test);

std::uint32_t t_os_test_udelay(t_os_test* test, std::uint32_t microseconds);
std::uint32_t t_os_test_spinlock_lock_unlock(t_os_test* test);
std::uint32_t t_os_test_mutex_lock_unlock(t_os_test* test);
std::uint32_t t_os_test_wait_for_timer(t_os_test* test, std::uint32_t milliseconds);
std::uint32_t t_os_test_user_memory_access(t_os_test* test, std::uint64_t address, std::uint32_t length,
                                           std::uint8_t pattern);

}  // namespace korva
