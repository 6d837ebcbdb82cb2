// Driver entry, device add and start-up, file, plug-and-play and power
// callbacks, and the control queue's arrival checks.
#include "korva/korva_device.h"

#include <new>

#include "korva/korva_fatal.h"
#include "korva/korva_hwid.h"
#include "korva/korva_results.h"
#include "kos/trace.h"

namespace korva {
namespace {

t_backend_maker makers[2] = {nullptr, nullptr};

KORVA_DRIVER_CONTEXT* driver_context(kos::Driver* driver) {
  return static_cast<KORVA_DRIVER_CONTEXT*>(kos::driverContext(driver));
}

// ---- files

kos::NTSTATUS file_create(kos::Device* device, kos::File* file) {
  KORVA_DEVICE_CONTEXT* ctx = korva_device_context(device);
  const kos::ProcessId process = kos::fileProcess(file);
  ctx->handles_lock.acquire();
  t_process_handles* slot = nullptr;
  for (t_process_handles& h : ctx->handles) {
    if (h.handles && h.process == process) {
      slot = &h;
      break;
    }
    if (!h.handles && !slot) slot = &h;
  }
  if (!slot) {
    ctx->handles_lock.release();
    log_error(&ctx->log, "file create: %u processes hold the device already", KORVA_MAX_PROCESSES);
    return kos::STATUS_INSUFFICIENT_RESOURCES;
  }
  slot->process = process;
  ++slot->handles;
  ctx->handles_lock.release();
  t_board_open(ctx->requests.ioctl.board);
  return kos::STATUS_SUCCESS;
}

void file_close(kos::File* file) {
  KORVA_DEVICE_CONTEXT* ctx = korva_device_context(kos::fileDevice(file));
  t_board_close(ctx->requests.ioctl.board);
}

void file_cleanup(kos::File* file) {
  KORVA_DEVICE_CONTEXT* ctx = korva_device_context(kos::fileDevice(file));
  i2c_file_gone(ctx->requests.ioctl.i2c, file);
  const kos::ProcessId process = kos::fileProcess(file);
  bool last = false;
  ctx->handles_lock.acquire();
  for (t_process_handles& h : ctx->handles) {
    if (h.handles && h.process == process) {
      last = --h.handles == 0;
      break;
    }
  }
  ctx->handles_lock.release();
  // Only the process's last handle takes its contexts along.
  if (last) owner_gone_for_current_process(&ctx->owners);
  ioctl_report_refusals(ctx->device, &ctx->log);
}

// ---- plug and play and power

kos::NTSTATUS prepare_hardware(kos::Device* device, const kos::ResourceList* translated) {
  KORVA_DEVICE_CONTEXT* ctx = korva_device_context(device);
  if (ctx->device->resources) kos::fatal(FATAL_RESOURCES_STORED_TWICE);
  ctx->device->resources = translated;
  return power_prepare_all(&ctx->powers);
}

kos::NTSTATUS release_hardware(kos::Device* device, const kos::ResourceList* translated) {
  KORVA_DEVICE_CONTEXT* ctx = korva_device_context(device);
  if (ctx->device->resources != translated) kos::fatal(FATAL_RESOURCES_NOT_STORED);
  power_release_all(&ctx->powers);
  ctx->device->resources = nullptr;
  return kos::STATUS_SUCCESS;
}

kos::NTSTATUS d0_entry(kos::Device* device) { return power_resume_all(&korva_device_context(device)->powers); }

kos::NTSTATUS d0_exit(kos::Device* device) {
  power_suspend_all(&korva_device_context(device)->powers);
  return kos::STATUS_SUCCESS;
}

// ---- requests

void device_control(kos::Queue* queue, kos::Request* request, std::size_t, std::size_t, std::uint32_t code) {
  auto* holder = static_cast<KORVA_REQUEST_HOLDER*>(kos::queueContext(queue));
  const t_log* log = &holder->log;
  if (queue == holder->queue && korva_request_waits(code)) {
    const kos::NTSTATUS forwarded = kos::requestForwardToQueue(request, holder->wait_queue);
    if (kos::NT_SUCCESS(forwarded)) return;
    log_error(log, "WdfRequestForwardToIoQueue() failed (status %x, command %d)", static_cast<unsigned>(forwarded),
              code);
    kos::requestCompleteWithInformation(request, forwarded, sizeof(t_ioctl_data));
    return;
  }
  void* in = nullptr;
  void* out = nullptr;
  std::size_t in_bytes = 0, out_bytes = 0;
  kos::NTSTATUS status = kos::requestRetrieveInputBuffer(request, sizeof(t_ioctl_data), &in, &in_bytes);
  if (!kos::NT_SUCCESS(status)) {
    log_error(log, "WdfRequestRetrieveInputBuffer() failed (status %x, command %d)", status, code);
  } else if (in_bytes != sizeof(t_ioctl_data)) {
    log_error(log, "ioctl: input buffer size (%d) is not what's expected (%d) (command %d)", static_cast<int>(in_bytes),
              static_cast<int>(sizeof(t_ioctl_data)), code);
    status = kos::STATUS_UNSUCCESSFUL;
  } else if (!kos::NT_SUCCESS(status =
                                  kos::requestRetrieveOutputBuffer(request, sizeof(t_ioctl_data), &out, &out_bytes))) {
    log_error(log, "ioctl: WdfRequestRetrieveOutputBuffer() failed (status %x, command %d)", status, code);
  } else if (out_bytes != sizeof(t_ioctl_data)) {
    log_error(log, "ioctl: output buffer size (%d) is not what's expected (%d) (command %d)",
              static_cast<int>(out_bytes), static_cast<int>(sizeof(t_ioctl_data)), code);
    status = kos::STATUS_UNSUCCESSFUL;
  } else {
    // Buffered transfer: in and out are the one system buffer.
    auto* data = static_cast<t_ioctl_data*>(in);
    status = ioctl_dispatch(&holder->ioctl, kos::requestFile(request), code, data) ? kos::STATUS_SUCCESS
                                                                                   : kos::STATUS_NOT_IMPLEMENTED;
  }
  kos::requestCompleteWithInformation(request, status, sizeof(t_ioctl_data));
}

// ---- start-up and cleanup

void device_cleanup(kos::Device* device) {
  KORVA_DEVICE_CONTEXT* ctx = korva_device_context(device);
  if (!ctx->device) return;  // start-up never ran
  log_debug(&ctx->log, "device destroy (name %s)", ctx->name);
  ioctl_report_refusals(ctx->device, &ctx->log);
  if (t_backend* backend = ctx->backend) {
    if (backend->ops->destroy) backend->ops->destroy(backend);
    backend->ops->del(backend);
  }
  t_os_test_delete(ctx->os_test);
  t_irq_delete(ctx->irq);
  KORVA_DEVICE_OBJECT* object = ctx->device;
  ctx->~KORVA_DEVICE_CONTEXT();
  pool_delete(object);
}

bool read_pci_ids(KORVA_DEVICE_CONTEXT* ctx, std::uint16_t* vendor, std::uint16_t* device) {
  std::uint8_t ids[500];
  std::size_t bytes = 0;
  const kos::NTSTATUS status =
      kos::queryDeviceProperty(ctx->device->device, kos::DeviceProperty::HardwareId, sizeof ids, ids, &bytes);
  if (!kos::NT_SUCCESS(status)) {
    log_error(&ctx->log, "WdfDeviceQueryProperty(DevicePropertyHardwareID) failed, status=%u/0x%x",
              static_cast<unsigned>(status), static_cast<unsigned>(status));
    return false;
  }
  return parse_hardware_id(ids, bytes, vendor, device, &ctx->log);
}

bool backend_complete(const t_backend* backend) {
  const t_backend_ops* ops = backend->ops;
  return ops && ops->del && ops->bar_table && ops->i2c && ops->board && ops->sync_contexts && ops->async_contexts &&
         ops->post_reset && ops->open_registers;
}

// Steps of device start-up; false when the device has no back end or an
// object cannot be made.
bool device_start(KORVA_DEVICE_CONTEXT* ctx, KORVA_DEVICE_OBJECT* object, kos::NTSTATUS* failure) {
  ctx->device = object;
  ctx->log.device_number = object->number;
  format(ctx->name, sizeof ctx->name, "korva%u", object->number);
  log_debug(&ctx->log, "device init: device name is \"%s\"", ctx->name);
  *failure = kos::STATUS_DEVICE_CONFIGURATION_ERROR;
  std::uint16_t vendor = 0, device = 0;
  if (!read_pci_ids(ctx, &vendor, &device)) {
    log_error(&ctx->log, "cannot determine device's PCI IDs");
    log_error(&ctx->log, "cannot determine PCI device type");
    return false;
  }
  t_fpga_kind kind;
  if (vendor == KORVA_VENDOR && device == 0x0006) {
    kind = FPGA_LEGACY;
  } else if (vendor == KORVA_VENDOR && (device == 0x0DE4 || device == 0x0DE6)) {
    kind = FPGA_AVALON;
  } else {
    log_error(&ctx->log, "Unknown vendor/device IDs: %x/%x", vendor, device);
    log_error(&ctx->log, "cannot determine PCI device type");
    return false;
  }
  ctx->owners.log = &ctx->log;
  ctx->powers.log = &ctx->log;
  *failure = kos::STATUS_INSUFFICIENT_RESOURCES;
  ctx->irq = t_irq_new(object, &ctx->powers, &ctx->log, ctx->name);
  if (!ctx->irq) return false;
  log_debug(&ctx->log, "instantiating %s", korva_fpga_name(kind));
  if (!makers[kind]) {
    log_error(&ctx->log, "back end not built in this driver: %s", korva_fpga_name(kind));
    *failure = kos::STATUS_DEVICE_CONFIGURATION_ERROR;
    return false;
  }
  const t_backend_args args{ctx->irq, &ctx->session_counter, &ctx->owners, object, &ctx->powers, &ctx->log};
  ctx->backend = makers[kind](&args);
  if (!ctx->backend) return false;
  if (!backend_complete(ctx->backend)) kos::fatal(FATAL_BACKEND_SLOT_MISSING);
  const t_backend_ops* ops = ctx->backend->ops;
  t_sync_ctx* const* sync = ops->sync_contexts(ctx->backend);
  t_async_ctx* const* async = ops->async_contexts(ctx->backend);
  for (int i = 0; i < 2; ++i) {
    ctx->sync[i] = sync[i];
    ctx->async[i] = async[i];
  }
  ctx->canfd = ops->canfd_tx ? ops->canfd_tx(ctx->backend) : nullptr;
  ctx->os_test = t_os_test_new(object, &ctx->log);
  if (!ctx->os_test) return false;
  KORVA_REQUEST_HOLDER* holder = &ctx->requests;
  holder->log = ctx->log;
  t_ioctl* ioctl = &holder->ioctl;
  ioctl->device = object;
  ioctl->bars = ops->bar_table(ctx->backend, &ioctl->bar_count);
  ioctl->ram = ops->ram_partition ? ops->ram_partition(ctx->backend) : nullptr;
  ioctl->flash = ops->flash ? ops->flash(ctx->backend) : nullptr;
  ioctl->board = ops->board(ctx->backend);
  ioctl->i2c = ops->i2c(ctx->backend);
  for (int i = 0; i < 2; ++i) {
    ioctl->sync[i] = ctx->sync[i];
    ioctl->async[i] = ctx->async[i];
  }
  ioctl->canfd = ctx->canfd;
  ioctl->os_test = ctx->os_test;
  ioctl->open_registers = ops->open_registers(ctx->backend, &ioctl->open_count);
  ioctl->log = &holder->log;
  char link[40];
  format(link, sizeof link, "\\DosDevices\\korva%u", object->number);
  kos::NTSTATUS status = kos::createSymbolicLink(object->device, link);
  if (kos::NT_SUCCESS(status)) {
    kos::QueueConfig queue;
    queue.ioDeviceControl = device_control;
    status = kos::createQueue(object->device, queue, holder, &holder->queue);
    if (kos::NT_SUCCESS(status)) status = kos::createParallelQueue(object->device, queue, holder, &holder->wait_queue);
  }
  if (!kos::NT_SUCCESS(status)) {
    *failure = status;
    return false;
  }
  power_dump(&ctx->powers);
  return true;
}

kos::NTSTATUS device_add(kos::Driver* driver, kos::DeviceInit* init) {
  const std::uint32_t number = driver_context(driver)->device_counter.fetch_add(1);
  kos::deviceInitSetDeviceType(init, KORVA_DEVICE_TYPE);
  kos::deviceInitSetExclusive(init, false);
  kos::deviceInitSetIoType(init, kos::IoType::Direct);
  kos::FileCallbacks files;
  files.create = file_create;
  files.close = file_close;
  files.cleanup = file_cleanup;
  kos::deviceInitSetFileCallbacks(init, files);
  kos::PnpPowerCallbacks pnp;
  pnp.prepareHardware = prepare_hardware;
  pnp.releaseHardware = release_hardware;
  pnp.d0Entry = d0_entry;
  pnp.d0Exit = d0_exit;
  kos::deviceInitSetPnpPowerCallbacks(init, pnp);
  char name[40];
  format(name, sizeof name, "\\Device\\korva%u", number);
  kos::NTSTATUS status = kos::deviceInitAssignName(init, name);
  if (kos::NT_SUCCESS(status)) status = kos::deviceInitAssignSddl(init, KORVA_SDDL);
  if (!kos::NT_SUCCESS(status)) return status;
  kos::Device* device = nullptr;
  status = kos::createDevice(init, sizeof(KORVA_DEVICE_CONTEXT), device_cleanup, &device);
  if (!kos::NT_SUCCESS(status)) return status;
  KORVA_DEVICE_OBJECT* object = pool_new<KORVA_DEVICE_OBJECT>();
  if (!object) return kos::STATUS_INSUFFICIENT_RESOURCES;
  object->device = device;
  object->number = number;
  // The framework gave zeroed memory; the context's locks are constructed
  // in it.
  KORVA_DEVICE_CONTEXT* ctx = new (kos::deviceContext(device)) KORVA_DEVICE_CONTEXT;
  kos::NTSTATUS failure = kos::STATUS_SUCCESS;
  if (!device_start(ctx, object, &failure)) {
    if (!ctx->device) pool_delete(object);
    return failure;
  }
  return kos::createDeviceInterface(device, KORVA_INTERFACE_GUID);
}

void driver_unload(kos::Driver*) {}

}  // namespace

bool korva_request_waits(std::uint32_t code) {
  const t_request_entry* entry = request_entry(code);
  return entry && entry->beside_queue;
}

KORVA_DEVICE_CONTEXT* korva_device_context(kos::Device* device) {
  return static_cast<KORVA_DEVICE_CONTEXT*>(kos::deviceContext(device));
}

void korva_set_backend_maker(t_fpga_kind kind, t_backend_maker maker) { makers[kind] = maker; }

const char* korva_fpga_name(t_fpga_kind kind) { return kind == FPGA_LEGACY ? "legacy" : "avalon"; }

kos::NTSTATUS korva_driver_entry(kos::DriverObject* object) {
  kos::DriverConfig config;
  config.deviceAdd = device_add;
  config.unload = driver_unload;
  kos::Driver* driver = nullptr;
  const kos::NTSTATUS status = kos::createDriver(object, config, sizeof(KORVA_DRIVER_CONTEXT), &driver);
  if (!kos::NT_SUCCESS(status)) {
    t_log log;
    log_error(&log, "WdfDriverCreate failed with status 0x%x", static_cast<unsigned>(status));
    return status;
  }
  new (driver_context(driver)) KORVA_DRIVER_CONTEXT;
  return kos::STATUS_SUCCESS;
}

}  // namespace korva
