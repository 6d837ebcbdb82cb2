// Services every object of the board driver uses: the log context, bounded
// formatting, owner records with the owner registry, waits and user memory.
#pragma once
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "kos/device.h"
#include "kos/memory.h"
#include "kos/status.h"
#include "kos/sync.h"
#include "line_repeats/line_repeats.h"

namespace korva {

// The pool tag of every allocation of the driver ("VEMA").
inline constexpr std::uint32_t KORVA_POOL_TAG = 0x56454D41;

// Allocates and constructs one object from non-paged pool; null when the
// pool is exhausted.
template <typename T>
T* pool_new() {
  void* memory = kos::poolAllocate(kos::PoolType::NonPaged, sizeof(T), KORVA_POOL_TAG);
  return memory ? new (memory) T : nullptr;
}
template <typename T>
void pool_delete(T* object) {
  if (!object) return;
  object->~T();
  kos::poolFree(object, KORVA_POOL_TAG);
}

// printf-style into buffer; longer output is cut, the buffer always ends
// with 0. A size of 0 or above 2^31 - 1 is fatal. Answers the length that
// would have been written (negative when the format is rejected).
int format(char* buffer, std::size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
int vformat(char* buffer, std::size_t size, const char* fmt, va_list args);

// The log context: every line carries the device number.
struct t_log {
  std::uint32_t device_number = 0;
};
void log_debug(const t_log* log, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void log_warning(const t_log* log, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void log_error(const t_log* log, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The warning and error lines a request writes, counted by their kind (the
// request code and the line with its numbers left out, line_repeats.h): a
// request that answers the same again and again, whatever numbers its line
// carries, writes its line once, then a count ("... (repeated N times)") at
// most once a second while it goes on, and the rest when they are reported
// (repeats_report). The table holds a fixed number of kinds; beyond them
// lines are counted together. Lines written outside a request are all
// written.
struct t_repeats {
  kos::SpinLock lock;
  line_repeats::Table table;  // guarded by lock
};
// While it lives, the calling thread's lines are those of request `code`.
class t_request_lines {
 public:
  t_request_lines(t_repeats* repeats, std::uint32_t code);
  ~t_request_lines();
  t_request_lines(const t_request_lines&) = delete;
  t_request_lines& operator=(const t_request_lines&) = delete;

 private:
  t_repeats* previous_repeats_;
  std::uint32_t previous_code_;
};
// Writes the counts not written yet and forgets the lines, so the next of
// them is written in full.
void repeats_report(t_repeats* repeats, const t_log* log);

// A byte count for a log line's %d field (the log texts keep their formats).
inline int as_log_int(std::uint64_t v) { return static_cast<int>(v); }

// Owner records tie a context to the process that configured it.
struct t_owner;
struct t_owner_ops {
  void (*del)(t_owner*);
  void (*destroy)(t_owner*);
  // The owning process is gone: the context stops and frees what it holds.
  void (*owner_gone)(t_owner*);
};
// `owned` and `owner` change under the context's lock and are read under
// the registry's lock (which does not hold the context's), so they are
// atomic: the owner is set before the record reads as owned.
struct t_owner {
  const t_owner_ops* ops = nullptr;
  std::atomic<bool> owned{false};
  std::atomic<kos::ProcessId> owner{0};
  t_owner* next = nullptr;  // guarded by the registry's lock
};

// The device's owner records, newest first. Lock order: the registry's
// lock, then a context's lock.
struct t_owner_registry {
  t_owner* first = nullptr;  // guarded by lock
  kos::WaitLock lock;
  const t_log* log = nullptr;
};
void owner_registry_add(t_owner_registry* registry, t_owner* record);
void owner_registry_remove(t_owner_registry* registry, t_owner* record);
bool owner_registry_any_owned(t_owner_registry* registry);
void owner_gone_for_current_process(t_owner_registry* registry);

// The caller holds its context's lock.
bool owner_claim_or_check(t_owner* record);
void owner_release(t_owner* record);
void owner_assert_free(const t_owner* record);

// A wait: an auto-reset event, a predicate with its argument and a log.
struct t_wait_event {
  kos::Event event;
  bool (*predicate)(void* argument) = nullptr;
  void* argument = nullptr;
  const t_log* log = nullptr;
};
struct t_wait_outcome {
  std::uint32_t sleeps = 0;
  bool interrupted = false;
};
// Entered with the lock held. Success: the predicate is true and the lock
// is held. Interrupted or failed: the lock is not held.
kos::NTSTATUS wait_with_wait_lock(t_wait_event* wait, kos::WaitLock* lock, t_wait_outcome* outcome);
kos::NTSTATUS wait_with_spin_lock(t_wait_event* wait, kos::SpinLock* lock, t_wait_outcome* outcome);
void wait_signal(t_wait_event* wait);

// A locked user buffer.
struct t_mem {
  kos::Mdl* mdl = nullptr;
  void* system = nullptr;  // present only when a mapping was asked for
  std::uint64_t user = 0;  // the buffer's user-space address
  std::uint64_t locked_length = 0;
  const t_log* log = nullptr;
};
kos::NTSTATUS t_mem_lock(t_mem* mem, std::uint64_t user_address, std::uint64_t length, bool map);
void t_mem_unlock(t_mem* mem);
std::uint64_t t_mem_length(const t_mem* mem);
bool t_mem_write(t_mem* mem, std::uint64_t offset, const void* source, std::size_t n);
bool t_mem_read(t_mem* mem, std::uint64_t offset, void* destination, std::size_t n);

}  // namespace korva

namespace korva {

// The device object (non-paged pool, tag KORVA_POOL_TAG): the framework
// device, its number, and the translated resources while the hardware is
// prepared.
struct KORVA_DEVICE_OBJECT {
  kos::Device* device = nullptr;
  std::uint32_t number = 0;
  const kos::ResourceList* resources = nullptr;
  // The board stopped answering (an engine that does not take its command
  // bits, a board that left the bus): from then on every request answers
  // 513.
  std::atomic<bool> hardware_failed{false};
  // The failed board's refused requests by request slot (the code's number
  // from the first code on; the last slot takes every other code), counted
  // from the first of a run, whose line alone is written, until the run is
  // reported (ioctl_report_refusals).
  static constexpr std::uint32_t REFUSAL_SLOTS = 132;
  std::atomic<std::uint32_t> refused[REFUSAL_SLOTS] = {};
  // The lines of requests that answer the same again.
  t_repeats repeats;
};

// Marks the board failed with the error line naming what did not answer.
// Not `fatal`: the machine and the driver's state are sound, only this
// board is unusable for the rest of the device's life.
void korva_fail_device(KORVA_DEVICE_OBJECT* device, const t_log* log, const char* what);
bool korva_device_failed(const KORVA_DEVICE_OBJECT* device);

}  // namespace korva
