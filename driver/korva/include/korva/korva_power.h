// Power objects: every hardware object that takes part in start and stop.
// They are started in the order of construction and stopped in reverse.
#pragma once
#include <cstdint>

#include "korva/korva_common.h"

namespace korva {

struct t_power;
struct t_power_ops {
  void (*del)(t_power*);
  void (*nop)(t_power*);
  kos::NTSTATUS (*prepare)(t_power*);
  void (*release)(t_power*);
  kos::NTSTATUS (*suspend)(t_power*);
  kos::NTSTATUS (*resume)(t_power*);
};

struct t_power {
  const t_power_ops* ops = nullptr;
  t_power* prev = nullptr;
  t_power* next = nullptr;
  const char* name = "";
  std::uint32_t prepare_count = 0;
  std::uint32_t release_count = 0;
  std::uint32_t position = 0;
  bool listed = false;
};

struct t_power_list {
  t_power* first = nullptr;
  t_power* last = nullptr;
  std::uint32_t count = 0;
  const t_log* log = nullptr;
};

void power_register(t_power_list* list, t_power* object);
// Takes an object out again (a back end that could not be built, or one
// being deleted), so the list never holds freed memory.
void power_unregister(t_power_list* list, t_power* object);
kos::NTSTATUS power_prepare_all(t_power_list* list);
void power_release_all(t_power_list* list);
kos::NTSTATUS power_suspend_all(t_power_list* list);
kos::NTSTATUS power_resume_all(t_power_list* list);
void power_dump(const t_power_list* list);

}  // namespace korva
