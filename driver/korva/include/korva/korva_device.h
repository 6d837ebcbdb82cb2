// The board driver's device framework: driver entry, device add with its
// name, security and interface, device start-up with the choice of the
// back end, the back-end interface, file callbacks and the plug-and-play
// and power callbacks that drive the power-object list.
#pragma once
#include <atomic>
#include <cstdint>

#include "korva/korva_bar.h"
#include "korva/korva_common.h"
#include "korva/korva_i2c.h"
#include "korva/korva_ioctl.h"
#include "korva/korva_irq.h"
#include "korva/korva_os_test.h"
#include "korva/korva_power.h"
#include "kos/device.h"

namespace korva {

inline constexpr const char* KORVA_INTERFACE_GUID = "{24AA3542-2869-483C-B362-48F44D907AEC}";
inline constexpr const char* KORVA_TRACE_GUID = "{90059091-3354-4D5C-B10C-256FF92F1FF0}";
inline constexpr const char* KORVA_SDDL = "D:P(A;;GA;;;SY)(A;;GRGWGX;;;BA)(A;;GRGW;;;WD)(A;;GR;;;RC)";
inline constexpr std::uint32_t KORVA_DEVICE_TYPE = 0x22;
inline constexpr std::uint16_t KORVA_VENDOR = 0x1172;

struct KORVA_DRIVER_CONTEXT {
  std::atomic<std::uint32_t> device_counter{0};
};

// The back-end interface: every back end answers this table.
struct t_backend;
struct t_backend_ops {
  void (*del)(t_backend*);
  void (*destroy)(t_backend*);
  t_bar* const* (*bar_table)(t_backend*, std::uint32_t* count);
  t_i2c_front* (*i2c)(t_backend*);
  t_board* (*board)(t_backend*);
  t_flash* (*flash)(t_backend*);
  t_sync_ctx* const* (*sync_contexts)(t_backend*);    // an array of two
  t_async_ctx* const* (*async_contexts)(t_backend*);  // an array of two
  t_canfd_tx* (*canfd_tx)(t_backend*);
  t_post_reset* (*post_reset)(t_backend*);
  t_ram_partition* (*ram_partition)(t_backend*);
  // The registers another process may write while one owns a context.
  const t_open_register* (*open_registers)(t_backend*, std::uint32_t* count);
};
struct t_backend {
  const t_backend_ops* ops = nullptr;
};

// What a back end is built with.
struct t_backend_args {
  t_irq* irq;
  std::atomic<std::uint32_t>* session_counter;
  t_owner_registry* owners;
  KORVA_DEVICE_OBJECT* device;
  t_power_list* powers;
  const t_log* log;
};

enum t_fpga_kind : std::uint32_t { FPGA_LEGACY = 0, FPGA_AVALON = 1 };
// Builds a back end; null when it cannot (the device does not start).
using t_backend_maker = t_backend* (*)(const t_backend_args* args);
// The back ends are built in their own units, which install their makers
// where the driver is assembled. A kind without a maker does not start.
void korva_set_backend_maker(t_fpga_kind kind, t_backend_maker maker);
const char* korva_fpga_name(t_fpga_kind kind);

inline constexpr std::uint32_t KORVA_MAX_PROCESSES = 64;
struct t_process_handles {
  kos::ProcessId process;
  std::uint32_t handles;
};

struct KORVA_REQUEST_HOLDER {
  t_log log;
  t_ioctl ioctl;
  kos::Queue* queue = nullptr;
  // Requests that wait or take long are presented here, so a reader
  // waiting for samples does not hold the sequential queue against the stop
  // that would wake it, and a diagnostic wait or a whole flash image holds
  // up no other request of the board; the contexts' own locks (the OS test
  // object's for the diagnostic waits, the flash lock for the flash) still
  // serialise them.
  kos::Queue* wait_queue = nullptr;
};

// True for the requests that may wait (for the board, or for the time a
// diagnostic wait asks for) or move a whole flash image: the request
// table's `beside_queue`.
bool korva_request_waits(std::uint32_t code);

struct KORVA_DEVICE_CONTEXT {
  KORVA_DEVICE_OBJECT* device = nullptr;
  char name[16] = {};
  t_owner_registry owners;
  t_power_list powers;
  t_log log;
  t_irq* irq = nullptr;
  t_backend* backend = nullptr;
  t_os_test* os_test = nullptr;
  std::atomic<std::uint32_t> session_counter{0};
  t_sync_ctx* sync[2] = {nullptr, nullptr};
  t_async_ctx* async[2] = {nullptr, nullptr};
  t_canfd_tx* canfd = nullptr;
  KORVA_REQUEST_HOLDER requests;
  // Open handles per process, so the contexts of a process are released on
  // its last handle only.
  kos::WaitLock handles_lock;
  t_process_handles handles[KORVA_MAX_PROCESSES] = {};  // guarded by handles_lock
};

KORVA_DEVICE_CONTEXT* korva_device_context(kos::Device* device);

// The driver's entry: creates the framework driver with device add and
// unload.
kos::NTSTATUS korva_driver_entry(kos::DriverObject* object);

}  // namespace korva
