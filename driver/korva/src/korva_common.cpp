// Log context, formatting, owners, waits and user memory of the driver.
#include "korva/korva_common.h"

#include <cstdio>
#include <cstring>

#include "korva/korva_fatal.h"
#include "korva/korva_results.h"
#include "kos/clock.h"
#include "kos/trace.h"

namespace korva {

int vformat(char* buffer, std::size_t size, const char* fmt, va_list args) {
  if (size == 0 || size > 0x7FFFFFFFu) kos::fatal(FATAL_FORMAT_SIZE);
  const int n = std::vsnprintf(buffer, size, fmt, args);
  buffer[size - 1] = 0;
  if (n < 0) buffer[0] = 0;
  return n;
}

int format(char* buffer, std::size_t size, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int n = vformat(buffer, size, fmt, args);
  va_end(args);
  return n;
}

namespace {

// The request the calling thread serves.
thread_local t_repeats* current_repeats = nullptr;
thread_local std::uint32_t current_code = 0;

// A count line of the table, cut to a line's 127 characters.
void write_count(std::uint32_t device_number, const line_repeats::CountLine& count) {
  char text[128];
  line_repeats::formatCountLine(count, text, sizeof text);
  kos::traceMessage(count.level, device_number, text);
}

// Whether the line is counted instead of written.
bool counted(std::uint32_t level, std::uint32_t device_number, const char* line) {
  t_repeats* repeats = current_repeats;
  const std::size_t length = std::strlen(line);
  const std::uint64_t kind = line_repeats::kindOf(current_code, line, length);
  // Interrupt time counts 100 ns.
  const std::uint64_t now = kos::interruptTime() * 100;
  line_repeats::Outcome outcome;
  repeats->lock.acquire();
  repeats->table.take(kind, level, line, length, now, &outcome);
  repeats->lock.release();
  for (std::uint32_t i = 0; i < outcome.counts; ++i) write_count(device_number, outcome.count[i]);
  return !outcome.writeLine;
}

void log_line(std::uint32_t level, const t_log* log, const char* fmt, va_list args) {
  if (!kos::traceEnabled(level)) return;
  char line[128];
  if (vformat(line, sizeof line, fmt, args) < 0) std::strcpy(line, "STATUS_INVALID_PARAMETER in some T_*()");
  const std::uint32_t device_number = log ? log->device_number : 0;
  if (level != kos::TRACE_DEBUG && current_repeats && counted(level, device_number, line)) return;
  kos::traceMessage(level, device_number, line);
}

}  // namespace

t_request_lines::t_request_lines(t_repeats* repeats, std::uint32_t code)
    : previous_repeats_(current_repeats), previous_code_(current_code) {
  current_repeats = repeats;
  current_code = code;
}

t_request_lines::~t_request_lines() {
  current_repeats = previous_repeats_;
  current_code = previous_code_;
}

void repeats_report(t_repeats* repeats, const t_log* log) {
  for (;;) {
    line_repeats::CountLine count;
    repeats->lock.acquire();
    const bool taken = repeats->table.takeCount(&count);
    repeats->lock.release();
    if (!taken) return;
    write_count(log ? log->device_number : 0, count);
  }
}

void log_debug(const t_log* log, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  log_line(kos::TRACE_DEBUG, log, fmt, args);
  va_end(args);
}

void log_warning(const t_log* log, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  log_line(kos::TRACE_WARNING, log, fmt, args);
  va_end(args);
}

void log_error(const t_log* log, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  log_line(kos::TRACE_ERROR, log, fmt, args);
  va_end(args);
}

void owner_registry_add(t_owner_registry* registry, t_owner* record) {
  registry->lock.acquire();
  for (t_owner* r = registry->first; r; r = r->next) {
    if (r == record) {
      // The lock goes first: whoever looks at the failed device can still
      // take it.
      registry->lock.release();
      kos::fatal(FATAL_OWNER_ADDED_TWICE);
    }
  }
  record->next = registry->first;
  registry->first = record;
  registry->lock.release();
}

void owner_registry_remove(t_owner_registry* registry, t_owner* record) {
  registry->lock.acquire();
  t_owner** link = &registry->first;
  while (*link && *link != record) link = &(*link)->next;
  if (!*link) {
    registry->lock.release();
    kos::fatal(FATAL_OWNER_NOT_LISTED);
  }
  *link = record->next;
  record->next = nullptr;
  registry->lock.release();
}

bool owner_registry_any_owned(t_owner_registry* registry) {
  registry->lock.acquire();
  bool any = false;
  for (t_owner* r = registry->first; r && !any; r = r->next) any = r->owned;
  registry->lock.release();
  return any;
}

void owner_gone_for_current_process(t_owner_registry* registry) {
  const kos::ProcessId process = kos::currentProcess();
  registry->lock.acquire();
  for (t_owner* r = registry->first; r; r = r->next)
    if (r->owned && r->owner == process && r->ops && r->ops->owner_gone) r->ops->owner_gone(r);
  registry->lock.release();
}

bool owner_claim_or_check(t_owner* record) {
  const kos::ProcessId process = kos::currentProcess();
  if (!record->owned) {
    record->owner = process;
    record->owned = true;
    return true;
  }
  return record->owner == process;
}

void owner_release(t_owner* record) {
  if (!record->owned || record->owner != kos::currentProcess()) kos::fatal(FATAL_OWNER_RELEASED_BY_OTHER);
  record->owned = false;
  record->owner = 0;
}

void owner_assert_free(const t_owner* record) {
  if (record->owned) kos::fatal(FATAL_OWNER_NOT_FREE);
}

namespace {
template <typename Lock>
kos::NTSTATUS wait_with(t_wait_event* wait, Lock* lock, t_wait_outcome* outcome) {
  outcome->sleeps = 0;
  outcome->interrupted = false;
  for (;;) {
    if (wait->predicate(wait->argument)) return kos::STATUS_SUCCESS;
    ++outcome->sleeps;
    lock->release();
    const kos::NTSTATUS status = wait->event.wait(true);
    if (status == kos::STATUS_ALERTED) {
      log_debug(wait->log, "KeWaitForSingleObject: interrupted");
      outcome->interrupted = true;
      return status;
    }
    if (!kos::NT_SUCCESS(status)) return status;
    lock->acquire();
  }
}
}  // namespace

kos::NTSTATUS wait_with_wait_lock(t_wait_event* wait, kos::WaitLock* lock, t_wait_outcome* outcome) {
  return wait_with(wait, lock, outcome);
}

kos::NTSTATUS wait_with_spin_lock(t_wait_event* wait, kos::SpinLock* lock, t_wait_outcome* outcome) {
  return wait_with(wait, lock, outcome);
}

void wait_signal(t_wait_event* wait) { wait->event.set(); }

kos::NTSTATUS t_mem_lock(t_mem* mem, std::uint64_t user_address, std::uint64_t length, bool map) {
  const t_log* log = mem->log;
  *mem = t_mem{};
  mem->log = log;
  if (length >= (std::uint64_t{1} << 32)) {
    log_error(log, "t_mem_init_usermem(): ridiculously large buffer (%lu)", static_cast<unsigned long>(length));
    return kos::STATUS_UNSUCCESSFUL;
  }
  kos::Mdl* mdl = kos::allocateMdl(user_address, length);
  if (!mdl) return kos::STATUS_INSUFFICIENT_RESOURCES;
  const kos::NTSTATUS probed = kos::probeAndLockPages(mdl);
  if (!kos::NT_SUCCESS(probed)) {
    log_error(log, "t_mem_init_usermem(): MmProbeAndLockPages() failed; status %d", probed);
    kos::freeMdl(mdl);
    return probed;
  }
  mem->mdl = mdl;
  mem->locked_length = length;
  mem->user = reinterpret_cast<std::uint64_t>(mdl->startVa) + mdl->byteOffset;
  if (map) {
    mem->system = mdl->systemVa ? mdl->systemVa : kos::mapLockedPages(mdl);
    if (!mem->system) log_error(log, "t_mem_init_usermem(): cannot create MDL virtual address in system-space");
  }
  if (!mem->user || (map && !mem->system)) {
    log_error(log, "t_mem_init_usermem(): cannot create MDL virtual address");
    t_mem_unlock(mem);
    return kos::STATUS_UNSUCCESSFUL;
  }
  return kos::STATUS_SUCCESS;
}

void t_mem_unlock(t_mem* mem) {
  if (!mem->mdl) return;
  kos::unlockPages(mem->mdl);
  kos::freeMdl(mem->mdl);
  mem->mdl = nullptr;
  mem->system = nullptr;
  mem->user = 0;
  mem->locked_length = 0;
}

std::uint64_t t_mem_length(const t_mem* mem) { return mem->mdl ? mem->locked_length : 0; }

bool t_mem_write(t_mem* mem, std::uint64_t offset, const void* source, std::size_t n) {
  if (!mem->mdl) kos::fatal(FATAL_MEM_NOT_LOCKED);
  const std::uint64_t length = mem->locked_length;
  if (!(offset < length && length - offset >= n)) return false;
  // The held pages, never the application's view, which it may release.
  auto* to = mem->system ? static_cast<std::uint8_t*>(mem->system) : kos::lockedPagesAddress(mem->mdl);
  std::memcpy(to + offset, source, n);
  return true;
}

bool t_mem_read(t_mem* mem, std::uint64_t offset, void* destination, std::size_t n) {
  if (!mem->mdl) kos::fatal(FATAL_MEM_NOT_LOCKED);
  const std::uint64_t length = mem->locked_length;
  if (!(offset < length && length - offset >= n)) return false;
  const auto* from = mem->system ? static_cast<const std::uint8_t*>(mem->system) : kos::lockedPagesAddress(mem->mdl);
  std::memcpy(destination, from + offset, n);
  return true;
}

void korva_fail_device(KORVA_DEVICE_OBJECT* device, const t_log* log, const char* what) {
  // Two requests may meet the fault at once: the first one's line stands.
  if (device->hardware_failed.exchange(true)) return;
  log_error(log, "device failed: %s; its requests answer %d from now on", what, ApiFailed);
}

bool korva_device_failed(const KORVA_DEVICE_OBJECT* device) { return device && device->hardware_failed.load(); }

}  // namespace korva
