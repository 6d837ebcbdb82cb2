// The framework objects. Each device keeps what its driver set at add, its
// plug-and-play state and its queue; the calls of the bus side run the
// driver's callbacks on the calling thread, with that device as the current
// one, so a fatal error names it.
#include "kos/device.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fifo_gate.h"
#include "kos/dma.h"
#include "kos/sync.h"
#include "kos/test_queue.h"
#include "kos/trace.h"

namespace kos {

class DriverObject {
 public:
  std::string name;
  Driver* driver = nullptr;
};

class Driver {
 public:
  DriverObject* object = nullptr;
  DriverConfig config;
  std::unique_ptr<std::max_align_t[]> context;
};

class DeviceInit {
 public:
  Driver* driver = nullptr;
  const DeviceProperties* properties = nullptr;
  std::uint32_t type = 0;
  bool exclusive = false;
  IoType ioType = IoType::Buffered;
  FileCallbacks files;
  PnpPowerCallbacks pnp;
  std::string name;
  std::string sddl;
  Device* created = nullptr;
};

class Device {
 public:
  Driver* driver = nullptr;
  std::vector<std::uint8_t> hardwareIds;
  DeviceProperties properties;
  std::uint32_t type = 0;
  bool exclusive = false;
  IoType ioType = IoType::Buffered;
  FileCallbacks files;
  PnpPowerCallbacks pnp;
  std::string name, sddl, link;
  std::vector<std::string> interfaces;
  void (*cleanup)(Device*) = nullptr;
  std::unique_ptr<std::max_align_t[]> context;
  Queue* queue = nullptr;
  std::vector<Queue*> parallelQueues;
  std::vector<Interrupt*> interrupts;
  std::vector<WorkItem*> workItems;
  std::atomic<bool> failed{false};
  std::atomic<DmaBus*> dmaBus{nullptr};
  std::atomic<std::uint32_t> alignment{0};
  std::mutex pnpMutex;  // one plug-and-play or power callback at a time; guards the state below
  bool prepared = false;
  std::atomic<bool> working{false};
  const ResourceList* resources = nullptr;
  std::mutex interruptMutex;  // one interrupt of the device at a time; guards the lists
  // The device's interrupt thread, started by the first interrupt queued
  // to it.
  std::thread irqThread;
  std::mutex irqQueueMutex;  // guards the state below
  std::condition_variable irqChanged;
  unsigned irqPending = 0;
  bool workPending = false;  // a work item was queued
  // A thread serves the device's interrupts and work items: the interrupt
  // thread or a thread that serves what it raises. One at a time; whoever
  // serves drains what is raised or queued meanwhile.
  bool irqBusy = false;
  bool irqQuit = false;
  unsigned irqWaiters = 0;     // threads waiting for the device's interrupts to be handled
  bool irqThreadIdle = false;  // the interrupt thread waits for work
};

class File {
 public:
  Device* device = nullptr;
  ProcessId process = 0;
};

class Queue {
 public:
  Device* device = nullptr;
  QueueConfig config;
  void* context = nullptr;
  bool parallel = false;
  FifoGate presenting;  // one request at a time, first come first served (sequential queues)
};

class Request {
 public:
  File* file = nullptr;
  std::uint8_t* buffer = nullptr;
  std::size_t inputBytes = 0, outputBytes = 0;
  bool completed = false;
  Queue* forwardedTo = nullptr;
  NTSTATUS status = STATUS_SUCCESS;
  std::size_t information = 0;
};

class Interrupt {
 public:
  Device* device = nullptr;
  InterruptConfig config;
  bool dpcQueued = false;  // guarded by the device's interruptMutex
};

class WorkItem {
 public:
  Device* device = nullptr;
  WorkItemConfig config;
  std::atomic<bool> queued{false};
  std::mutex serial;     // the callbacks never overlap; guards deleted
  bool deleted = false;  // kept until the device goes, never run again
};

namespace {
thread_local Device* current = nullptr;
// The calling thread serves the interrupts it raises (a bus side's thread
// that holds no lock of any driver).
thread_local bool servesRaised = false;

class DeviceScope {
 public:
  explicit DeviceScope(Device* device) : previous_(current) { current = device; }
  ~DeviceScope() { current = previous_; }
  DeviceScope(const DeviceScope&) = delete;
  DeviceScope& operator=(const DeviceScope&) = delete;

 private:
  Device* previous_;
};

std::unique_ptr<std::max_align_t[]> zeroed(std::size_t bytes) {
  const std::size_t n = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
  auto memory = std::make_unique<std::max_align_t[]>(n ? n : 1);
  std::memset(memory.get(), 0, (n ? n : 1) * sizeof(std::max_align_t));
  return memory;
}

void stopInterruptThread(Device* device) {
  {
    std::unique_lock lock(device->irqQueueMutex);
    device->irqQuit = true;
    // A thread serving what it raised finishes first.
    ++device->irqWaiters;
    device->irqChanged.notify_all();
    device->irqChanged.wait(lock, [&] { return !device->irqBusy; });
    --device->irqWaiters;
  }
  if (device->irqThread.joinable()) device->irqThread.join();
}

void freeDevice(Device* device) {
  stopInterruptThread(device);
  for (Interrupt* i : device->interrupts) delete i;
  for (WorkItem* w : device->workItems) delete w;
  delete device->queue;
  for (Queue* q : device->parallelQueues) delete q;
  delete device;
}
}  // namespace

NTSTATUS createDriver(DriverObject* object, const DriverConfig& config, std::size_t contextBytes, Driver** driver) {
  if (!object || object->driver || !config.deviceAdd) return STATUS_INVALID_PARAMETER;
  auto* d = new Driver;
  d->object = object;
  d->config = config;
  d->context = zeroed(contextBytes);
  object->driver = d;
  *driver = d;
  return STATUS_SUCCESS;
}

void* driverContext(Driver* driver) { return driver->context.get(); }

std::uint32_t resourceCount(const ResourceList* list) { return list ? list->count : 0; }

const ResourceDescriptor* resourceDescriptor(const ResourceList* list, std::uint32_t index) {
  return list && index < list->count ? &list->descriptors[index] : nullptr;
}

void deviceInitSetDeviceType(DeviceInit* init, std::uint32_t type) { init->type = type; }
void deviceInitSetExclusive(DeviceInit* init, bool exclusive) { init->exclusive = exclusive; }
void deviceInitSetIoType(DeviceInit* init, IoType type) { init->ioType = type; }
void deviceInitSetFileCallbacks(DeviceInit* init, const FileCallbacks& callbacks) { init->files = callbacks; }
void deviceInitSetPnpPowerCallbacks(DeviceInit* init, const PnpPowerCallbacks& callbacks) { init->pnp = callbacks; }

NTSTATUS deviceInitAssignName(DeviceInit* init, const char* name) {
  if (!name || std::strlen(name) > 127) return STATUS_INVALID_PARAMETER;
  init->name = name;
  return STATUS_SUCCESS;
}

NTSTATUS deviceInitAssignSddl(DeviceInit* init, const char* sddl) {
  if (!sddl || !*sddl) return STATUS_INVALID_PARAMETER;
  init->sddl = sddl;
  return STATUS_SUCCESS;
}

NTSTATUS createDevice(DeviceInit* init, std::size_t contextBytes, void (*cleanup)(Device*), Device** device) {
  if (init->created) return STATUS_INVALID_DEVICE_STATE;
  auto* d = new Device;
  d->driver = init->driver;
  d->hardwareIds.assign(init->properties->hardwareIds,
                        init->properties->hardwareIds + init->properties->hardwareIdsBytes);
  d->properties = *init->properties;
  d->properties.hardwareIds = d->hardwareIds.data();
  d->type = init->type;
  d->exclusive = init->exclusive;
  d->ioType = init->ioType;
  d->files = init->files;
  d->pnp = init->pnp;
  d->name = init->name;
  d->sddl = init->sddl;
  d->cleanup = cleanup;
  d->context = zeroed(contextBytes);
  init->created = d;
  // The rest of device add runs for this device.
  current = d;
  *device = d;
  return STATUS_SUCCESS;
}

void* deviceContext(Device* device) { return device->context.get(); }

NTSTATUS queryDeviceProperty(Device* device, DeviceProperty property, std::size_t bufferBytes, void* buffer,
                             std::size_t* resultBytes) {
  const void* source = nullptr;
  std::size_t bytes = 0;
  switch (property) {
    case DeviceProperty::HardwareId:
      if (device->hardwareIds.empty()) return STATUS_NOT_FOUND;
      source = device->hardwareIds.data();
      bytes = device->hardwareIds.size();
      break;
    case DeviceProperty::BusNumber:
      if (!device->properties.hasBusNumber) return STATUS_NOT_FOUND;
      source = &device->properties.busNumber;
      bytes = sizeof(std::uint32_t);
      break;
    case DeviceProperty::Address:
      if (!device->properties.hasAddress) return STATUS_NOT_FOUND;
      source = &device->properties.address;
      bytes = sizeof(std::uint32_t);
      break;
  }
  if (resultBytes) *resultBytes = bytes;
  if (bufferBytes < bytes) return STATUS_BUFFER_TOO_SMALL;
  std::memcpy(buffer, source, bytes);
  return STATUS_SUCCESS;
}

std::uint32_t readBusConfig(Device* device, std::uint32_t offset, void* buffer, std::uint32_t length) {
  if (currentIrql() > Irql::Dispatch) fatal(FATAL_CONFIG_ABOVE_DISPATCH);
  const DeviceProperties& p = device->properties;
  return p.readConfig ? p.readConfig(p.configContext, offset, buffer, length) : 0;
}

NTSTATUS createDeviceInterface(Device* device, const char* interfaceGuid) {
  if (!interfaceGuid || !*interfaceGuid) return STATUS_INVALID_PARAMETER;
  device->interfaces.emplace_back(interfaceGuid);
  return STATUS_SUCCESS;
}

NTSTATUS createSymbolicLink(Device* device, const char* link) {
  if (!link || !*link) return STATUS_INVALID_PARAMETER;
  if (!device->link.empty()) return STATUS_OBJECT_NAME_COLLISION;
  device->link = link;
  return STATUS_SUCCESS;
}

namespace {
Queue* newQueue(Device* device, const QueueConfig& config, void* context, bool parallel) {
  auto* q = new Queue;
  q->device = device;
  q->config = config;
  q->context = context;
  q->parallel = parallel;
  return q;
}
}  // namespace

NTSTATUS createQueue(Device* device, const QueueConfig& config, void* context, Queue** queue) {
  if (device->queue) return STATUS_INVALID_DEVICE_STATE;
  if (!config.ioDeviceControl) return STATUS_INVALID_PARAMETER;
  *queue = device->queue = newQueue(device, config, context, false);
  return STATUS_SUCCESS;
}

NTSTATUS createParallelQueue(Device* device, const QueueConfig& config, void* context, Queue** queue) {
  if (!config.ioDeviceControl) return STATUS_INVALID_PARAMETER;
  *queue = newQueue(device, config, context, true);
  device->parallelQueues.push_back(*queue);
  return STATUS_SUCCESS;
}

NTSTATUS requestForwardToQueue(Request* request, Queue* target) {
  if (!target || !target->parallel || request->completed || request->forwardedTo) return STATUS_INVALID_PARAMETER;
  request->forwardedTo = target;
  return STATUS_SUCCESS;
}

void* queueContext(Queue* queue) { return queue->context; }
Device* queueDevice(Queue* queue) { return queue->device; }

namespace {
NTSTATUS retrieve(Request* request, std::size_t available, std::size_t minimumBytes, void** buffer,
                  std::size_t* bytes) {
  if (available < minimumBytes || available == 0) return STATUS_BUFFER_TOO_SMALL;
  *buffer = request->buffer;
  if (bytes) *bytes = available;
  return STATUS_SUCCESS;
}
}  // namespace

NTSTATUS requestRetrieveInputBuffer(Request* request, std::size_t minimumBytes, void** buffer, std::size_t* bytes) {
  return retrieve(request, request->inputBytes, minimumBytes, buffer, bytes);
}

NTSTATUS requestRetrieveOutputBuffer(Request* request, std::size_t minimumBytes, void** buffer, std::size_t* bytes) {
  return retrieve(request, request->outputBytes, minimumBytes, buffer, bytes);
}

void requestCompleteWithInformation(Request* request, NTSTATUS status, std::size_t information) {
  if (request->completed) fatal(FATAL_REQUEST_COMPLETED_TWICE);
  request->completed = true;
  request->status = status;
  request->information = information;
}

File* requestFile(Request* request) { return request->file; }
Device* fileDevice(File* file) { return file->device; }
ProcessId fileProcess(File* file) { return file->process; }

NTSTATUS createInterrupt(Device* device, const InterruptConfig& config, Interrupt** interrupt) {
  if (!config.isr || !config.spinLock) return STATUS_INVALID_PARAMETER;
  auto* i = new Interrupt;
  i->device = device;
  i->config = config;
  std::lock_guard lock(device->interruptMutex);
  device->interrupts.push_back(i);
  *interrupt = i;
  return STATUS_SUCCESS;
}

void* interruptContext(Interrupt* interrupt) { return interrupt->config.context; }

bool interruptQueueDpc(Interrupt* interrupt) {
  if (!interrupt->config.dpc) return false;
  const bool was = interrupt->dpcQueued;
  interrupt->dpcQueued = true;
  return !was;
}

NTSTATUS createWorkItem(Device* device, const WorkItemConfig& config, WorkItem** item) {
  if (!config.callback) return STATUS_INVALID_PARAMETER;
  auto* w = new WorkItem;
  w->device = device;
  w->config = config;
  std::lock_guard lock(device->interruptMutex);
  device->workItems.push_back(w);
  *item = w;
  return STATUS_SUCCESS;
}

void* workItemContext(WorkItem* item) { return item->config.context; }
namespace {
void interruptThread(Device* device);
}  // namespace

void workItemEnqueue(WorkItem* item) {
  if (item->queued.exchange(true)) return;  // once until it runs
  Device* device = item->device;
  {
    std::lock_guard lock(device->irqQueueMutex);
    if (device->irqQuit) return;
    device->workPending = true;
    // The thread serving the device runs it before it stops serving.
    if (device->irqBusy) return;
    if (!device->irqThread.joinable()) device->irqThread = std::thread(interruptThread, device);
  }
  device->irqChanged.notify_all();
}

void deleteWorkItem(WorkItem* item) {
  if (!item) return;
  std::lock_guard serial(item->serial);
  item->deleted = true;
  item->queued = false;
}

DriverObject* createDriverObject(const char* name) {
  auto* object = new DriverObject;
  object->name = name ? name : "";
  return object;
}

void deleteDriverObject(DriverObject* object) {
  if (!object) return;
  if (Driver* d = object->driver) {
    if (d->config.unload) d->config.unload(d);
    delete d;
  }
  delete object;
}

NTSTATUS addDevice(DriverObject* object, const DeviceProperties& properties, Device** device) {
  *device = nullptr;
  if (!object->driver) return STATUS_INVALID_DEVICE_STATE;
  DeviceInit init;
  init.driver = object->driver;
  init.properties = &properties;
  NTSTATUS status;
  {
    DeviceScope scope(nullptr);
    IrqlScope level(Irql::Passive);
    status = object->driver->config.deviceAdd(object->driver, &init);
  }
  if (!NT_SUCCESS(status)) {
    if (Device* d = init.created) {
      // The framework deletes what device add created: its cleanup runs.
      DeviceScope scope(d);
      if (d->cleanup) d->cleanup(d);
      freeDevice(d);
    }
    return status;
  }
  if (!init.created) return STATUS_INVALID_DEVICE_STATE;
  *device = init.created;
  return STATUS_SUCCESS;
}

NTSTATUS prepareHardware(Device* device, const ResourceList* translated) {
  std::lock_guard lock(device->pnpMutex);
  if (device->prepared) return STATUS_INVALID_DEVICE_STATE;
  DeviceScope scope(device);
  NTSTATUS status = STATUS_SUCCESS;
  if (device->pnp.prepareHardware) status = device->pnp.prepareHardware(device, translated);
  if (NT_SUCCESS(status)) {
    device->prepared = true;
    device->resources = translated;
  } else if (device->pnp.releaseHardware) {
    // As the framework does: a failed preparation is released again, so
    // what was prepared before the failure is undone.
    device->pnp.releaseHardware(device, translated);
  }
  return status;
}

NTSTATUS releaseHardware(Device* device) {
  std::lock_guard lock(device->pnpMutex);
  if (!device->prepared || device->working) return STATUS_INVALID_DEVICE_STATE;
  DeviceScope scope(device);
  NTSTATUS status = STATUS_SUCCESS;
  if (device->pnp.releaseHardware) status = device->pnp.releaseHardware(device, device->resources);
  device->prepared = false;
  device->resources = nullptr;
  return status;
}

NTSTATUS d0Entry(Device* device) {
  std::lock_guard lock(device->pnpMutex);
  if (!device->prepared || device->working) return STATUS_INVALID_DEVICE_STATE;
  DeviceScope scope(device);
  NTSTATUS status = STATUS_SUCCESS;
  if (device->pnp.d0Entry) status = device->pnp.d0Entry(device);
  if (NT_SUCCESS(status)) device->working = true;
  return status;
}

NTSTATUS d0Exit(Device* device) {
  std::lock_guard lock(device->pnpMutex);
  if (!device->working) return STATUS_INVALID_DEVICE_STATE;
  device->working = false;
  DeviceScope scope(device);
  // Requests finish before the device leaves its working state.
  std::unique_lock<FifoGate> queueLock;
  if (device->queue) queueLock = std::unique_lock(device->queue->presenting);
  return device->pnp.d0Exit ? device->pnp.d0Exit(device) : STATUS_SUCCESS;
}

void removeDevice(Device* device) {
  if (!device) return;
  // No interrupt runs while the driver tears its objects down.
  stopInterruptThread(device);
  {
    DeviceScope scope(device);
    if (device->cleanup) device->cleanup(device);
  }
  freeDevice(device);
}

NTSTATUS createFile(Device* device, File** file) {
  *file = nullptr;
  if (device->failed) return STATUS_INVALID_DEVICE_STATE;
  auto* f = new File;
  f->device = device;
  f->process = currentProcess();
  NTSTATUS status = STATUS_SUCCESS;
  if (device->files.create) {
    DeviceScope scope(device);
    status = device->files.create(device, f);
  }
  if (!NT_SUCCESS(status)) {
    delete f;
    return status;
  }
  *file = f;
  return STATUS_SUCCESS;
}

void closeFile(File* file) {
  if (!file) return;
  Device* device = file->device;
  {
    DeviceScope scope(device);
    // The cleanup runs for the process that closes its handle.
    ProcessScope process(file->process);
    if (device->files.cleanup) device->files.cleanup(file);
    if (device->files.close) device->files.close(file);
  }
  delete file;
}

std::size_t requestsWaiting(Queue* queue) { return static_cast<std::size_t>(queue->presenting.waiting()); }

NTSTATUS deviceIoControl(File* file, std::uint32_t code, const void* input, std::size_t inputBytes, void* output,
                         std::size_t outputBytes, std::size_t* returnedBytes) {
  if (returnedBytes) *returnedBytes = 0;
  Device* device = file->device;
  if (!device->working || device->failed || !device->queue) return STATUS_INVALID_DEVICE_STATE;
  Queue* queue = device->queue;
  std::unique_lock presenting(queue->presenting);
  if (!device->working) return STATUS_INVALID_DEVICE_STATE;
  // Buffered transfer: one system buffer carries the input in and the
  // output back.
  std::vector<std::uint8_t> buffer(inputBytes > outputBytes ? inputBytes : outputBytes);
  if (inputBytes) std::memcpy(buffer.data(), input, inputBytes);
  Request request;
  request.file = file;
  request.buffer = buffer.empty() ? nullptr : buffer.data();
  request.inputBytes = inputBytes;
  request.outputBytes = outputBytes;
  {
    DeviceScope scope(device);
    IrqlScope level(Irql::Passive);
    queue->config.ioDeviceControl(queue, &request, outputBytes, inputBytes, code);
    if (Queue* target = request.forwardedTo) {
      presenting.unlock();
      target->config.ioDeviceControl(target, &request, outputBytes, inputBytes, code);
    }
    if (!request.completed) fatal(FATAL_REQUEST_NOT_COMPLETED);
  }
  if (NT_SUCCESS(request.status)) {
    const std::size_t n = request.information < outputBytes ? request.information : outputBytes;
    if (n) std::memcpy(output, buffer.data(), n);
    if (returnedBytes) *returnedBytes = n;
  }
  return request.status;
}

namespace {
// The queued work items at passive level, until none is queued.
void runWorkItems(Device* device) {
  std::vector<WorkItem*> items;
  {
    std::lock_guard lock(device->interruptMutex);
    items = device->workItems;
  }
  for (bool ran = true; ran;) {
    ran = false;
    for (WorkItem* w : items) {
      if (!w->queued.load()) continue;
      std::lock_guard serial(w->serial);
      if (w->deleted || !w->queued.exchange(false)) continue;
      DeviceScope scope(device);
      IrqlScope level(Irql::Passive);
      w->config.callback(w);
      ran = true;
    }
  }
}

// One interrupt: the service routine under the interrupt lock at device
// level, a queued deferred call at dispatch level, then the queued work
// items at passive level.
void handleInterrupt(Device* device) {
  std::unique_lock lock(device->interruptMutex);
  DeviceScope scope(device);
  for (Interrupt* i : device->interrupts) {
    {
      IrqlScope level(Irql::Device);
      i->config.spinLock->acquire();
      i->config.isr(i, 0);
      i->config.spinLock->release();
    }
    if (i->dpcQueued) {
      i->dpcQueued = false;
      IrqlScope level(Irql::Dispatch);
      i->config.dpc(i, device);
    }
  }
  lock.unlock();
  runWorkItems(device);
}

// With the queue lock held and the device claimed (irqBusy): the raised
// interrupts one after the other, then the queued work items, until none
// is left; what another thread raises or queues meanwhile is served too.
void serveQueued(Device* device, std::unique_lock<std::mutex>& lock) {
  while (device->irqPending || device->workPending) {
    const bool interrupt = device->irqPending > 0;
    if (interrupt)
      --device->irqPending;
    else
      device->workPending = false;
    lock.unlock();
    try {
      if (interrupt)
        handleInterrupt(device);
      else
        runWorkItems(device);
    } catch (...) {
      // A fatal error's handler may throw; the device is marked failed and
      // the thread goes on serving (or ending) it.
    }
    lock.lock();
  }
}

void interruptThread(Device* device) {
  std::unique_lock lock(device->irqQueueMutex);
  for (;;) {
    device->irqThreadIdle = true;
    device->irqChanged.wait(
        lock, [&] { return !device->irqBusy && (device->irqPending || device->workPending || device->irqQuit); });
    device->irqThreadIdle = false;
    if (!device->irqPending && !device->workPending) return;  // quit, all handled
    device->irqBusy = true;
    serveQueued(device, lock);
    device->irqBusy = false;
    if (device->irqWaiters) device->irqChanged.notify_all();
  }
}
}  // namespace

void raiseInterrupt(Device* device) {
  std::unique_lock lock(device->irqQueueMutex);
  if (device->irqQuit) return;
  ++device->irqPending;
  // Whoever serves the device serves this one before it stops.
  if (device->irqBusy) return;
  // As a processor takes a device's interrupt on what it runs: a thread
  // outside every driver's callback (it holds none of their locks) serves
  // what it raises, without a hand-over to the interrupt thread.
  if (servesRaised && !current && currentIrql() == Irql::Passive) {
    device->irqBusy = true;
    serveQueued(device, lock);
    device->irqBusy = false;
    if (device->irqWaiters || (device->irqThreadIdle && device->irqQuit)) device->irqChanged.notify_all();
    return;
  }
  if (!device->irqThread.joinable()) device->irqThread = std::thread(interruptThread, device);
  lock.unlock();
  device->irqChanged.notify_all();
}

void waitInterruptsHandled(Device* device) {
  std::unique_lock lock(device->irqQueueMutex);
  ++device->irqWaiters;
  device->irqChanged.wait(lock, [&] { return device->irqPending == 0 && !device->workPending && !device->irqBusy; });
  --device->irqWaiters;
}

ServeRaisedInterrupts::ServeRaisedInterrupts() : previous_(servesRaised) { servesRaised = true; }
ServeRaisedInterrupts::~ServeRaisedInterrupts() { servesRaised = previous_; }

const char* deviceName(Device* device) { return device->name.c_str(); }
const char* deviceSddl(Device* device) { return device->sddl.c_str(); }
const char* deviceSymbolicLink(Device* device) { return device->link.c_str(); }
const char* deviceInterface(Device* device, std::uint32_t index) {
  return index < device->interfaces.size() ? device->interfaces[index].c_str() : nullptr;
}
std::uint32_t deviceType(Device* device) { return device->type; }
bool deviceExclusive(Device* device) { return device->exclusive; }
IoType deviceIoType(Device* device) { return device->ioType; }
bool deviceFailed(Device* device) { return device->failed; }
bool deviceWorking(Device* device) { return device->working; }

Device* currentDevice() { return current; }

void setDeviceDmaBus(Device* device, DmaBus* bus) { device->dmaBus = bus; }
DmaBus* deviceDmaBus(Device* device) { return device->dmaBus; }
void deviceSetAlignmentRequirement(Device* device, std::uint32_t mask) { device->alignment = mask; }
std::uint32_t deviceAlignmentRequirement(Device* device) { return device->alignment; }
void markDeviceFailed(Device* device) { device->failed = true; }

}  // namespace kos
