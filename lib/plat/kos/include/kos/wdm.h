// The plain driver model of the kernel services, for drivers that use no
// framework objects: device objects with their extension stacked on a bus
// driver's physical device, request packets with one stack location per
// device they pass, completion routines run on the way back up, the
// remove lock, device interfaces of a physical device, the query for the
// bus interface and out-direct buffers described by an MDL. The driver side
// calls the functions of the first half; the bus side (the device host,
// tests) the "host" functions at the end.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "kos/status.h"
#include "kos/sync.h"

namespace kos::wdm {

inline constexpr NTSTATUS STATUS_PENDING = 0x00000103;
inline constexpr NTSTATUS STATUS_MORE_PROCESSING_REQUIRED = static_cast<NTSTATUS>(0xC0000016);
inline constexpr NTSTATUS STATUS_DELETE_PENDING = static_cast<NTSTATUS>(0xC0000056);
inline constexpr NTSTATUS STATUS_NOT_SUPPORTED = static_cast<NTSTATUS>(0xC00000BB);
inline constexpr NTSTATUS STATUS_INVALID_DEVICE_REQUEST = static_cast<NTSTATUS>(0xC0000010);
inline constexpr NTSTATUS STATUS_DEVICE_REMOVED = static_cast<NTSTATUS>(0xC00002B6);
inline constexpr NTSTATUS STATUS_OBJECT_NAME_NOT_FOUND = static_cast<NTSTATUS>(0xC0000034);

// Major functions (the dispatch table's index).
inline constexpr std::uint8_t IRP_MJ_CREATE = 0x00;
inline constexpr std::uint8_t IRP_MJ_CLOSE = 0x02;
inline constexpr std::uint8_t IRP_MJ_DEVICE_CONTROL = 0x0E;
inline constexpr std::uint8_t IRP_MJ_CLEANUP = 0x12;
inline constexpr std::uint8_t IRP_MJ_POWER = 0x16;
inline constexpr std::uint8_t IRP_MJ_SYSTEM_CONTROL = 0x17;
inline constexpr std::uint8_t IRP_MJ_PNP = 0x1B;
inline constexpr std::size_t kMajorFunctions = 0x1C;

// Plug-and-play and power minor functions.
inline constexpr std::uint8_t IRP_MN_START_DEVICE = 0x00;
inline constexpr std::uint8_t IRP_MN_REMOVE_DEVICE = 0x02;
inline constexpr std::uint8_t IRP_MN_QUERY_INTERFACE = 0x08;
inline constexpr std::uint8_t IRP_MN_DEVICE_USAGE_NOTIFICATION = 0x16;
inline constexpr std::uint8_t IRP_MN_SET_POWER = 0x02;
inline constexpr std::uint8_t IRP_MN_QUERY_POWER = 0x03;

// Device object flags and characteristics.
inline constexpr std::uint32_t DO_BUFFERED_IO = 0x00000004;
inline constexpr std::uint32_t DO_DIRECT_IO = 0x00000010;
inline constexpr std::uint32_t DO_DEVICE_INITIALIZING = 0x00000080;
inline constexpr std::uint32_t DO_POWER_PAGABLE = 0x00002000;
inline constexpr std::uint32_t FILE_REMOVABLE_MEDIA = 0x00000001;
inline constexpr std::uint32_t FILE_DEVICE_UNKNOWN = 0x00000022;

// Transfer methods: the low two bits of a device-control code.
inline constexpr std::uint32_t METHOD_BUFFERED = 0;
inline constexpr std::uint32_t METHOD_IN_DIRECT = 1;
inline constexpr std::uint32_t METHOD_OUT_DIRECT = 2;

struct DriverObject;
struct DeviceObject;
struct Irp;
struct FileObject;
class PhysicalDevice;

using DispatchRoutine = NTSTATUS (*)(DeviceObject* device, Irp* irp);
using AddDeviceRoutine = NTSTATUS (*)(DriverObject* driver, DeviceObject* physical);
using CompletionRoutine = NTSTATUS (*)(DeviceObject* device, Irp* irp, void* context);

struct DriverObject {
  // Every entry starts as the routine that fails with
  // STATUS_INVALID_DEVICE_REQUEST.
  DispatchRoutine majorFunction[kMajorFunctions];
  AddDeviceRoutine addDevice = nullptr;
  void (*unload)(DriverObject* driver) = nullptr;
  char name[32];
};

struct DeviceObject {
  DriverObject* driverObject = nullptr;
  // The device attached above this one (null at the top of the stack).
  DeviceObject* attachedDevice = nullptr;
  void* deviceExtension = nullptr;
  std::uint32_t flags = 0;
  std::uint32_t characteristics = 0;
  std::uint32_t deviceType = 0;
  // Stack locations a request sent to this device needs.
  std::int8_t stackSize = 1;
  bool exclusive = false;
  // Kept by the services: the device this one attached to, and for a bus
  // driver's device the physical device it stands for.
  DeviceObject* attachedTo = nullptr;
  PhysicalDevice* physical = nullptr;
  // The device's own reference and one per open file that holds it: a
  // deleted device is freed when the last file is closed.
  std::atomic<int> references{0};
};

struct FileObject {
  DeviceObject* deviceObject = nullptr;  // the physical device opened
  ProcessId process = 0;
  void* fsContext = nullptr;  // the driver's, per file
  void* held = nullptr;       // the services': the devices it holds
};

struct IoStatusBlock {
  NTSTATUS status = STATUS_SUCCESS;
  std::size_t information = 0;
};

// Caller memory described for the driver (out-direct output buffers).
struct Mdl {
  void* address = nullptr;
  std::size_t bytes = 0;
};

// An interface a driver below hands out with IRP_MN_QUERY_INTERFACE.
struct Interface {
  std::uint16_t size;
  std::uint16_t version;
  void* context;
  void (*interfaceReference)(void* context);
  void (*interfaceDereference)(void* context);
};

inline constexpr std::uint32_t PCI_WHICHSPACE_CONFIG = 0;
// The standard bus interface: configuration-space access of the device
// the bus driver enumerated. Either access may be missing.
struct BusInterfaceStandard {
  std::uint16_t size;
  std::uint16_t version;
  void* context;
  void (*interfaceReference)(void* context);
  void (*interfaceDereference)(void* context);
  void* translateBusAddress;
  void* getDmaAdapter;
  // Bytes transferred.
  std::uint32_t (*setBusData)(void* context, std::uint32_t dataType, void* buffer, std::uint32_t offset,
                              std::uint32_t length);
  std::uint32_t (*getBusData)(void* context, std::uint32_t dataType, void* buffer, std::uint32_t offset,
                              std::uint32_t length);
};
static_assert(sizeof(BusInterfaceStandard) == 64, "the size a driver asks for");
inline constexpr char GUID_BUS_INTERFACE_STANDARD[] = "{496B8280-6F25-11D0-BEAF-08002BE2092F}";

inline constexpr std::uint8_t SL_PENDING_RETURNED = 0x01;
inline constexpr std::uint8_t SL_INVOKE_ON_CANCEL = 0x20;
inline constexpr std::uint8_t SL_INVOKE_ON_SUCCESS = 0x40;
inline constexpr std::uint8_t SL_INVOKE_ON_ERROR = 0x80;

struct IoStackLocation {
  std::uint8_t majorFunction = 0;
  std::uint8_t minorFunction = 0;
  std::uint8_t control = 0;
  struct {
    std::uint32_t outputBufferLength = 0;
    std::uint32_t inputBufferLength = 0;
    std::uint32_t ioControlCode = 0;
  } deviceIoControl;
  struct {
    const char* interfaceType = nullptr;  // GUID text
    std::uint16_t size = 0;
    std::uint16_t version = 0;
    Interface* interface = nullptr;
    void* interfaceSpecificData = nullptr;
  } queryInterface;
  struct {
    bool inPath = false;
    std::uint32_t type = 0;
  } usageNotification;
  struct {
    std::uint32_t type = 0;  // 0 system, 1 device
    std::uint32_t state = 0;
  } power;
  DeviceObject* deviceObject = nullptr;
  FileObject* fileObject = nullptr;
  CompletionRoutine completionRoutine = nullptr;
  void* context = nullptr;
};

inline constexpr int kMaxStackLocations = 8;

struct Irp {
  IoStatusBlock ioStatus;
  Mdl* mdlAddress = nullptr;
  void* systemBuffer = nullptr;  // buffered input (and output)
  bool pendingReturned = false;
  std::int8_t stackCount = 0;
  // 1..stackCount while a driver holds it; stackCount + 1 before the first
  // call and after the completion passed the top.
  std::int8_t currentLocation = 0;
  IoStackLocation stack[kMaxStackLocations + 1];  // [1..stackCount] used
  // Set for a request built to be waited for; it is freed at completion.
  Event* userEvent = nullptr;
  IoStatusBlock* userIosb = nullptr;
  bool freeAtCompletion = false;
};

// ---- device objects

// An unnamed device with a zeroed extension, marked initialising.
NTSTATUS ioCreateDevice(DriverObject* driver, std::size_t extensionBytes, std::uint32_t deviceType,
                        std::uint32_t characteristics, bool exclusive, DeviceObject** device);
// The device must be detached and have nothing attached above it; its
// memory stays until no open file holds it.
void ioDeleteDevice(DeviceObject* device);
// Attaches `source` on top of the stack `target` belongs to; the device it
// now lies on, or null when that stack is being removed.
DeviceObject* ioAttachDeviceToDeviceStack(DeviceObject* source, DeviceObject* target);
// Takes the device above `lower` off it.
void ioDetachDevice(DeviceObject* lower);
// The top of the stack `device` belongs to.
DeviceObject* ioGetAttachedDevice(DeviceObject* device);

// ---- request packets

IoStackLocation* ioGetCurrentIrpStackLocation(Irp* irp);
IoStackLocation* ioGetNextIrpStackLocation(Irp* irp);
// The driver below sees this driver's location as its own.
void ioSkipCurrentIrpStackLocation(Irp* irp);
// The next location gets this one's parameters, without completion routine.
void ioCopyCurrentIrpStackLocationToNext(Irp* irp);
void ioSetCompletionRoutine(Irp* irp, CompletionRoutine routine, void* context, bool onSuccess, bool onError,
                            bool onCancel);
void ioMarkIrpPending(Irp* irp);
// Passes the request to the device's dispatch routine one location down;
// STATUS_INVALID_PARAMETER (the request completed) when it has no
// location left.
NTSTATUS ioCallDriver(DeviceObject* device, Irp* irp);
// Runs the completion routines from the current location up; a routine
// answering STATUS_MORE_PROCESSING_REQUIRED stops the walk (its driver
// completes or frees the request later).
void ioCompleteRequest(Irp* irp);
Irp* ioAllocateIrp(std::int8_t stackSize);
void ioFreeIrp(Irp* irp);
// A request for `target`'s stack of one major function that the caller
// waits for: `event` is set and `iosb` filled when it completes, and it is
// freed then. Its status starts as STATUS_NOT_SUPPORTED.
Irp* ioBuildSynchronousRequest(std::uint8_t majorFunction, DeviceObject* target, Event* event, IoStatusBlock* iosb);

// The caller's memory an out-direct request's MDL describes (null for none).
void* mmGetSystemAddressForMdlSafe(Mdl* mdl);

// Power requests: the next one may start; passed down as any request.
void poStartNextPowerIrp(Irp* irp);
NTSTATUS poCallDriver(DeviceObject* device, Irp* irp);

// ---- remove lock

// Lives in a device extension; zeroed memory is its state before
// initialisation. Each acquire is matched by a release (the tag names the
// holder for traces only).
struct RemoveLock {
  std::atomic<long> count;
  std::atomic<bool> removed;
};
void ioInitializeRemoveLock(RemoveLock* lock, std::uint32_t tag, std::uint32_t maxLockedMinutes,
                            std::uint32_t highWatermark);
// STATUS_DELETE_PENDING (nothing held) once the removal began.
NTSTATUS ioAcquireRemoveLock(RemoveLock* lock, const void* tag);
void ioReleaseRemoveLock(RemoveLock* lock, const void* tag);
// From the removal, holding the lock once: marks it removed, releases the
// caller's hold and waits until every other holder released it.
void ioReleaseRemoveLockAndWait(RemoveLock* lock, const void* tag);

// ---- device interfaces

// Registers an interface class for the physical device (no reference
// string); `linkName` gets the symbolic link, freed with rtlFreeLinkName.
// Registering again answers the same link.
NTSTATUS ioRegisterDeviceInterface(DeviceObject* physical, const char* interfaceGuid, char** linkName);
// STATUS_OBJECT_NAME_NOT_FOUND for a link no device registered.
NTSTATUS ioSetDeviceInterfaceState(const char* linkName, bool enable);
void rtlFreeLinkName(char* linkName);

// ---- host side

// A driver object with the default dispatch table; `entry` (may be null)
// fills it.
DriverObject* createDriverObject(const char* name, NTSTATUS (*entry)(DriverObject*), NTSTATUS* status);
// Runs the driver's unload and frees the object (its devices must be gone).
void deleteDriverObject(DriverObject* driver);

// A bus driver's physical device of an instance id: the bottom of a stack.
// Its registered interfaces go with it.
NTSTATUS createPhysicalDevice(DriverObject* busDriver, const char* instanceId, std::size_t extensionBytes,
                              DeviceObject** device);
const char* physicalDeviceInstance(DeviceObject* physical);
// The interface registered at `index` (null past the end), whether it is
// enabled and its link.
const char* physicalDeviceInterface(DeviceObject* physical, std::uint32_t index, bool* enabled, const char** linkName);

// A plug-and-play or power request sent to the top of the stack, waited
// for; its status.
NTSTATUS sendPnp(DeviceObject* physical, std::uint8_t minorFunction);
NTSTATUS sendPower(DeviceObject* physical, std::uint8_t minorFunction, std::uint32_t type, std::uint32_t state);

// A file of the calling process on the physical device: IRP_MJ_CREATE to
// the top of its stack, whose devices it holds until it is closed. Null
// with the status on refusal.
NTSTATUS openFile(DeviceObject* physical, FileObject** file);
// IRP_MJ_CLEANUP, then IRP_MJ_CLOSE; the file is gone.
void closeFile(FileObject* file);
// One device-control request to the top of the file's stack, waited for:
// buffered codes carry input and output in one system buffer (the output
// copied back on success), direct codes the input in the system buffer
// and the output described by an MDL over `output`.
NTSTATUS deviceControl(FileObject* file, std::uint32_t code, const void* input, std::size_t inputBytes, void* output,
                       std::size_t outputBytes, std::size_t* information);

}  // namespace kos::wdm
