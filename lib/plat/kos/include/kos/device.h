// The driver framework of the kernel services: driver and device objects,
// the files a process opens on a device, the sequential control queue that
// runs each request on the thread that sent it, the plug-and-play and
// power callbacks with their resource lists, the interrupt object with its
// deferred call and work items. The driver side calls the functions of the
// first half; the bus side (the device host, tests) the "host" functions.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kos/status.h"

namespace kos {

class SpinLock;
class DriverObject;
class Driver;
class DeviceInit;
class Device;
class File;
class Queue;
class Request;
class Interrupt;
class WorkItem;

// ---- driver

struct DriverConfig {
  NTSTATUS (*deviceAdd)(Driver* driver, DeviceInit* init) = nullptr;
  void (*unload)(Driver* driver) = nullptr;
};
// Creates the framework driver of the object, with a zeroed context.
NTSTATUS createDriver(DriverObject* object, const DriverConfig& config, std::size_t contextBytes, Driver** driver);
void* driverContext(Driver* driver);

// ---- device creation (inside device add)

enum class IoType { Buffered, Direct };
struct FileCallbacks {
  NTSTATUS (*create)(Device* device, File* file) = nullptr;
  void (*close)(File* file) = nullptr;
  void (*cleanup)(File* file) = nullptr;
};

enum class ResourceType { Memory, Port, Interrupt };
struct ResourceDescriptor {
  ResourceType type;
  std::uint64_t start;   // physical address, port or vector
  std::uint64_t length;  // bytes
};
struct ResourceList {
  const ResourceDescriptor* descriptors;
  std::uint32_t count;
};
std::uint32_t resourceCount(const ResourceList* list);
// Null for an index past the end.
const ResourceDescriptor* resourceDescriptor(const ResourceList* list, std::uint32_t index);

struct PnpPowerCallbacks {
  NTSTATUS (*prepareHardware)(Device* device, const ResourceList* translated) = nullptr;
  NTSTATUS (*releaseHardware)(Device* device, const ResourceList* translated) = nullptr;
  NTSTATUS (*d0Entry)(Device* device) = nullptr;
  NTSTATUS (*d0Exit)(Device* device) = nullptr;
};

void deviceInitSetDeviceType(DeviceInit* init, std::uint32_t type);
void deviceInitSetExclusive(DeviceInit* init, bool exclusive);
void deviceInitSetIoType(DeviceInit* init, IoType type);
void deviceInitSetFileCallbacks(DeviceInit* init, const FileCallbacks& callbacks);
void deviceInitSetPnpPowerCallbacks(DeviceInit* init, const PnpPowerCallbacks& callbacks);
// Names are kept as given (at most 127 characters).
NTSTATUS deviceInitAssignName(DeviceInit* init, const char* name);
NTSTATUS deviceInitAssignSddl(DeviceInit* init, const char* sddl);
// The device with a zeroed context; `cleanup` runs when the device goes
// (also when device add fails after this call).
NTSTATUS createDevice(DeviceInit* init, std::size_t contextBytes, void (*cleanup)(Device*), Device** device);
void* deviceContext(Device* device);

enum class DeviceProperty { HardwareId, BusNumber, Address };
// Copies the property; STATUS_BUFFER_TOO_SMALL (with the size needed) when
// it does not fit, STATUS_NOT_FOUND when the bus reported none.
NTSTATUS queryDeviceProperty(Device* device, DeviceProperty property, std::size_t bufferBytes, void* buffer,
                             std::size_t* resultBytes);
// Reads `length` bytes of the device's configuration space at `offset`
// through the bus driver's standard bus interface; the bytes read (0 where
// the bus offers no configuration access). At most dispatch level.
std::uint32_t readBusConfig(Device* device, std::uint32_t offset, void* buffer, std::uint32_t length);
NTSTATUS createDeviceInterface(Device* device, const char* interfaceGuid);
NTSTATUS createSymbolicLink(Device* device, const char* link);

// ---- control queue and requests

struct QueueConfig {
  void (*ioDeviceControl)(Queue* queue, Request* request, std::size_t outputBytes, std::size_t inputBytes,
                          std::uint32_t code) = nullptr;
};
// The device's default queue, presenting one request at a time.
NTSTATUS createQueue(Device* device, const QueueConfig& config, void* context, Queue** queue);
// A further queue that presents each request at once, several at a time,
// each on the thread that sent it; it takes requests only by forwarding.
NTSTATUS createParallelQueue(Device* device, const QueueConfig& config, void* context, Queue** queue);
// From the default queue's callback, instead of completing: the request
// leaves that queue, which presents its next request, and is presented on
// `target` once the callback returns.
NTSTATUS requestForwardToQueue(Request* request, Queue* target);
void* queueContext(Queue* queue);
Device* queueDevice(Queue* queue);

NTSTATUS requestRetrieveInputBuffer(Request* request, std::size_t minimumBytes, void** buffer, std::size_t* bytes);
NTSTATUS requestRetrieveOutputBuffer(Request* request, std::size_t minimumBytes, void** buffer, std::size_t* bytes);
// Exactly once per request, before the callback returns.
void requestCompleteWithInformation(Request* request, NTSTATUS status, std::size_t information);
File* requestFile(Request* request);
Device* fileDevice(File* file);
ProcessId fileProcess(File* file);

// ---- interrupt, deferred call, work item

struct InterruptConfig {
  bool (*isr)(Interrupt* interrupt, std::uint32_t messageId) = nullptr;
  void (*dpc)(Interrupt* interrupt, Device* device) = nullptr;
  SpinLock* spinLock = nullptr;  // taken around the service routine
  void* context = nullptr;
};
NTSTATUS createInterrupt(Device* device, const InterruptConfig& config, Interrupt** interrupt);
void* interruptContext(Interrupt* interrupt);
// From the service routine: runs the deferred call once after it.
bool interruptQueueDpc(Interrupt* interrupt);

struct WorkItemConfig {
  void (*callback)(WorkItem* item) = nullptr;
  void* context = nullptr;
};
// Serialised: the callbacks of one item never overlap.
NTSTATUS createWorkItem(Device* device, const WorkItemConfig& config, WorkItem** item);
void* workItemContext(WorkItem* item);
// Runs the callback once at passive level on the thread serving the
// device's interrupts (after the interrupt in progress, if any), else on
// the device's interrupt thread; queuing a queued item again changes
// nothing.
void workItemEnqueue(WorkItem* item);
// The item is never run again (a running callback ends first); its memory
// goes with the device.
void deleteWorkItem(WorkItem* item);

// ---- host side

DriverObject* createDriverObject(const char* name);
// Runs the driver's unload and frees the object (its devices must be gone).
void deleteDriverObject(DriverObject* object);

struct DeviceProperties {
  const std::uint8_t* hardwareIds = nullptr;  // raw UTF-16LE multi-string
  std::size_t hardwareIdsBytes = 0;
  bool hasBusNumber = false;
  std::uint32_t busNumber = 0;
  bool hasAddress = false;
  std::uint32_t address = 0;  // device << 16 | function
  // The bus driver's configuration-space read of the device, the bytes it
  // read; null where the bus offers none.
  std::uint32_t (*readConfig)(void* context, std::uint32_t offset, void* buffer, std::uint32_t length) = nullptr;
  void* configContext = nullptr;
};
// Runs device add; on failure the device is gone and *device is null.
NTSTATUS addDevice(DriverObject* object, const DeviceProperties& properties, Device** device);
// The list must outlive the prepared state. When the driver's preparation
// fails, its release runs with the same list.
NTSTATUS prepareHardware(Device* device, const ResourceList* translated);
NTSTATUS releaseHardware(Device* device);
NTSTATUS d0Entry(Device* device);
NTSTATUS d0Exit(Device* device);
// Runs the device's cleanup and frees it; open files must be closed.
void removeDevice(Device* device);

// A file of the calling process; null with the driver's status on refusal.
NTSTATUS createFile(Device* device, File** file);
// Cleanup, then close, then the file is gone.
void closeFile(File* file);
// One buffered device-control request through the device's queue, on the
// calling thread: the record goes back into `output` only on success. A
// request forwarded to a parallel queue no longer holds the default one.
// STATUS_INVALID_DEVICE_STATE while the device is not working or failed.
NTSTATUS deviceIoControl(File* file, std::uint32_t code, const void* input, std::size_t inputBytes, void* output,
                         std::size_t outputBytes, std::size_t* returnedBytes);
// Signals the device's interrupt line: the interrupt service runs (under
// its lock, at device level), then a queued deferred call, then queued
// work items, one interrupt at a time. The device's interrupt thread runs
// them, or, on a thread that serves what it raises (below) and is outside
// every driver callback, the calling thread before the call returns; while
// one thread serves the device, it also serves what others raise.
void raiseInterrupt(Device* device);
// Returns when every interrupt raised and every work item queued so far
// has been handled.
void waitInterruptsHandled(Device* device);
// For its scope the calling thread serves the interrupts it raises, as a
// processor runs the service of the device that interrupts it: for a bus
// side's thread that holds no lock a driver takes and waits for nothing a
// driver's callback holds up (the machine's clock).
class ServeRaisedInterrupts {
 public:
  ServeRaisedInterrupts();
  ~ServeRaisedInterrupts();
  ServeRaisedInterrupts(const ServeRaisedInterrupts&) = delete;
  ServeRaisedInterrupts& operator=(const ServeRaisedInterrupts&) = delete;

 private:
  bool previous_;
};

const char* deviceName(Device* device);
const char* deviceSddl(Device* device);
const char* deviceSymbolicLink(Device* device);
// The registered interfaces, in order; null past the end.
const char* deviceInterface(Device* device, std::uint32_t index);
std::uint32_t deviceType(Device* device);
bool deviceExclusive(Device* device);
IoType deviceIoType(Device* device);
bool deviceFailed(Device* device);
bool deviceWorking(Device* device);

// The device whose callback the calling thread runs (null outside one).
Device* currentDevice();
void markDeviceFailed(Device* device);

}  // namespace kos
