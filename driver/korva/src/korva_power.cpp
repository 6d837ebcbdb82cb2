// The power-object list and its passes.
#include "korva/korva_power.h"

#include "korva/korva_fatal.h"
#include "kos/trace.h"

namespace korva {

void power_register(t_power_list* list, t_power* object) {
  if (!object->ops) kos::fatal(FATAL_POWER_WITHOUT_OPS);
  if (object->listed) kos::fatal(FATAL_POWER_REGISTERED_TWICE);
  object->listed = true;
  object->prev = list->last;
  object->next = nullptr;
  if (list->last)
    list->last->next = object;
  else
    list->first = object;
  list->last = object;
  ++list->count;
}

void power_unregister(t_power_list* list, t_power* object) {
  if (!object->listed) kos::fatal(FATAL_POWER_NOT_LISTED);
  if (object->prev)
    object->prev->next = object->next;
  else
    list->first = object->next;
  if (object->next)
    object->next->prev = object->prev;
  else
    list->last = object->prev;
  object->prev = object->next = nullptr;
  object->listed = false;
  --list->count;
}

kos::NTSTATUS power_prepare_all(t_power_list* list) {
  std::uint32_t position = 0;
  for (t_power* p = list->first; p; p = p->next, ++position) {
    p->position = position;
    if (!p->ops->prepare) continue;
    log_debug(list->log, "power: prepare hardware: %s @ %p", p->name, static_cast<void*>(p));
    ++p->prepare_count;
    const kos::NTSTATUS status = p->ops->prepare(p);
    if (!kos::NT_SUCCESS(status)) {
      log_error(list->log, "power: cannot prepare object \"%s\"", p->name);
      return status;
    }
  }
  return kos::STATUS_SUCCESS;
}

void power_release_all(t_power_list* list) {
  std::uint32_t position = list->count;
  for (t_power* p = list->last; p; p = p->prev) {
    p->position = --position;
    if (!p->ops->release) continue;
    ++p->release_count;
    p->ops->release(p);
  }
}

kos::NTSTATUS power_suspend_all(t_power_list* list) {
  for (t_power* p = list->last; p; p = p->prev) {
    if (!p->ops->suspend) continue;
    log_debug(list->log, "power: suspend: %s", p->name);
    const kos::NTSTATUS status = p->ops->suspend(p);
    if (!kos::NT_SUCCESS(status)) {
      log_error(list->log, "power: cannot suspend object \"%s\"", p->name);
      return status;
    }
  }
  return kos::STATUS_SUCCESS;
}

kos::NTSTATUS power_resume_all(t_power_list* list) {
  for (t_power* p = list->first; p; p = p->next) {
    if (!p->ops->resume) continue;
    log_debug(list->log, "power: resume: %s", p->name);
    const kos::NTSTATUS status = p->ops->resume(p);
    if (!kos::NT_SUCCESS(status)) {
      log_error(list->log, "power: cannot resume object \"%s\"", p->name);
      return status;
    }
  }
  return kos::STATUS_SUCCESS;
}

namespace {
void* op(const void* f) { return const_cast<void*>(f); }
}  // namespace

void power_dump(const t_power_list* list) {
  log_debug(list->log, "%d power objects ...", static_cast<int>(list->count));
  for (const t_power* p = list->first; p; p = p->next) {
    log_debug(list->log, "  %s", p->name);
    log_debug(list->log, "    prepare %p, release %p, suspend %p, resume %p)",
              op(reinterpret_cast<const void*>(p->ops->prepare)), op(reinterpret_cast<const void*>(p->ops->release)),
              op(reinterpret_cast<const void*>(p->ops->suspend)), op(reinterpret_cast<const void*>(p->ops->resume)));
  }
}

}  // namespace korva
