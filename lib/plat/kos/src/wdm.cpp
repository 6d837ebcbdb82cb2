// The plain driver model: device stacks, request packets with their stack
// locations and completion walk, the remove lock and the interfaces of a
// physical device. A request runs on the thread that sends it; a driver
// that answers STATUS_PENDING completes it later on any thread.
#include "kos/wdm.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace kos::wdm {

// What the host keeps for a physical device beside its DeviceObject. createPhysicalDevice builds
// it and lists it in physicalDevices; ioDeleteDevice takes it off that list, but it is deleted
// only with the device's last reference, so an open file can keep it past the delete.
class PhysicalDevice {
 public:
  struct Registration {
    std::string guid;
    std::string link;
    bool enabled = false;
  };
  std::string instanceId;
  std::vector<Registration> interfaces;  // guarded by stackMutex
};

namespace {

// Guards every stack's links (attachedDevice, attachedTo) and the
// interface registrations; held only for the pointer updates.
std::mutex stackMutex;
// The physical devices, for the interface state calls.
std::vector<PhysicalDevice*> physicalDevices;  // guarded by stackMutex

// Device and extension share one allocation. The object comes first, so that freeDevice can turn a
// DeviceObject pointer back into the block, and the element type of the extension gives the
// driver's data the strictest ordinary alignment.
struct DeviceBlock {
  DeviceObject object;
  std::max_align_t extension[1];  // the extension follows
};

// Stands in the dispatch entries a driver leaves alone. It returns the constant, as the request
// may already be freed once ioCompleteRequest has run.
NTSTATUS failInvalidRequest(DeviceObject*, Irp* irp) {
  irp->ioStatus.status = STATUS_INVALID_DEVICE_REQUEST;
  irp->ioStatus.information = 0;
  ioCompleteRequest(irp);
  return STATUS_INVALID_DEVICE_REQUEST;
}

DeviceObject* topOf(DeviceObject* device) {
  while (device->attachedDevice) device = device->attachedDevice;
  return device;
}

// The interface path part of a link: the instance id with its backslashes
// as '#', then the class.
std::string linkOf(const std::string& instanceId, const std::string& guid) {
  std::string link = "\\??\\" + instanceId + "#" + guid;
  for (std::size_t i = 4; i < link.size(); ++i)
    if (link[i] == '\\') link[i] = '#';
  return link;
}

bool equalNoCase(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A request built by the host and waited for.
struct Waited {
  Event done;
  IoStatusBlock iosb;
};

// The waited record lies on the sender's stack and the request points into it. A driver that will
// complete the request later must therefore answer STATUS_PENDING; any other answer ends the call
// at once, and the frame with it.
NTSTATUS callAndWait(DeviceObject* top, Irp* irp, Waited& waited) {
  const NTSTATUS status = ioCallDriver(top, irp);
  if (status == STATUS_PENDING) {
    // Not alertable: an alert would end the wait while the request can still write to the status
    // block and the event.
    waited.done.wait(false);
    return waited.iosb.status;
  }
  return status;
}

}  // namespace

// ---- device objects

NTSTATUS ioCreateDevice(DriverObject* driver, std::size_t extensionBytes, std::uint32_t deviceType,
                        std::uint32_t characteristics, bool exclusive, DeviceObject** device) {
  *device = nullptr;
  if (!driver) return STATUS_INVALID_PARAMETER;
  void* memory = ::operator new(sizeof(DeviceBlock) + extensionBytes, std::nothrow);
  if (!memory) return STATUS_INSUFFICIENT_RESOURCES;
  // The driver finds its extension zeroed, past the one element that the block's own
  // initialisation reaches.
  std::memset(memory, 0, sizeof(DeviceBlock) + extensionBytes);
  auto* block = new (memory) DeviceBlock{};
  DeviceObject* d = &block->object;
  d->driverObject = driver;
  d->deviceExtension = extensionBytes ? block->extension : nullptr;
  d->deviceType = deviceType;
  d->characteristics = characteristics;
  d->exclusive = exclusive;
  d->flags = DO_DEVICE_INITIALIZING;
  // A device alone needs one stack location; attaching it to a stack raises this.
  d->stackSize = 1;
  d->references.store(1);  // the device's own, given back by ioDeleteDevice
  *device = d;
  return STATUS_SUCCESS;
}

namespace {
void freeDevice(DeviceObject* device) {
  delete device->physical;
  auto* block = reinterpret_cast<DeviceBlock*>(device);
  // The block was constructed in raw memory from operator new, so it is destroyed by hand and the
  // memory given back the same way.
  block->~DeviceBlock();
  ::operator delete(block);
}

void referenceDevice(DeviceObject* device) { device->references.fetch_add(1); }

void dereferenceDevice(DeviceObject* device) {
  if (device->references.fetch_sub(1) == 1) freeDevice(device);
}

// The devices of a stack from its top down to the physical device.
std::vector<DeviceObject*> stackOf(DeviceObject* physical) {
  std::vector<DeviceObject*> devices;
  std::lock_guard lock(stackMutex);
  // The top comes first, and targetOf relies on it: it sends a file's requests to the front of
  // this list.
  for (DeviceObject* d = topOf(physical); d; d = d->attachedTo) devices.push_back(d);
  return devices;
}
}  // namespace

void ioDeleteDevice(DeviceObject* device) {
  if (!device) return;
  // Its interfaces go at once: a stack built again for the same instance
  // registers and enables its own.
  if (PhysicalDevice* p = device->physical) {
    std::lock_guard lock(stackMutex);
    for (auto it = physicalDevices.begin(); it != physicalDevices.end(); ++it)
      if (*it == p) {
        physicalDevices.erase(it);
        break;
      }
  }
  // The device's own reference goes; a file that still holds it frees it
  // at its close.
  dereferenceDevice(device);
}

DeviceObject* ioAttachDeviceToDeviceStack(DeviceObject* source, DeviceObject* target) {
  if (!source || !target) return nullptr;
  std::lock_guard lock(stackMutex);
  // The target may be any device of the stack; the source lands on the top one, which is returned
  // as the device to pass requests down to. Stack sizes count up from the bottom: a physical
  // device has 1, the next device 2, a filter above it 3.
  DeviceObject* top = topOf(target);
  // The same limit bounds ioAllocateIrp, so a request sized for the top device can be allocated.
  if (top->stackSize >= kMaxStackLocations) return nullptr;
  top->attachedDevice = source;
  source->attachedTo = top;
  source->stackSize = static_cast<std::int8_t>(top->stackSize + 1);
  return top;
}

// Takes the device below, not the one that leaves. The device above keeps its stackSize, by which
// fileIrp still sizes the requests of files opened before the stack was taken apart.
void ioDetachDevice(DeviceObject* lower) {
  if (!lower) return;
  std::lock_guard lock(stackMutex);
  if (DeviceObject* above = lower->attachedDevice) above->attachedTo = nullptr;
  lower->attachedDevice = nullptr;
}

DeviceObject* ioGetAttachedDevice(DeviceObject* device) {
  std::lock_guard lock(stackMutex);
  return topOf(device);
}

// ---- request packets

IoStackLocation* ioGetCurrentIrpStackLocation(Irp* irp) { return &irp->stack[irp->currentLocation]; }
// Locations are used from stackCount down to 1. In a new request of 3 locations the current one is
// 4, so the sender fills location 3 for the top driver.
IoStackLocation* ioGetNextIrpStackLocation(Irp* irp) { return &irp->stack[irp->currentLocation - 1]; }

// Cancels the decrement in ioCallDriver, so that the lower driver gets this same location, with
// the completion routine the driver above put there.
void ioSkipCurrentIrpStackLocation(Irp* irp) { ++irp->currentLocation; }

void ioCopyCurrentIrpStackLocationToNext(Irp* irp) {
  IoStackLocation* next = ioGetNextIrpStackLocation(irp);
  *next = *ioGetCurrentIrpStackLocation(irp);
  // The routine belongs to the driver above and stays in the current location; copied along, it
  // would run a second time.
  next->completionRoutine = nullptr;
  next->context = nullptr;
  next->control = 0;
}

void ioSetCompletionRoutine(Irp* irp, CompletionRoutine routine, void* context, bool onSuccess, bool onError,
                            bool onCancel) {
  // The routine goes into the lower driver's location, so it is set after
  // ioCopyCurrentIrpStackLocationToNext, which clears it. After ioSkipCurrentIrpStackLocation the
  // next location is the caller's own, and the routine of the driver above would be overwritten.
  IoStackLocation* next = ioGetNextIrpStackLocation(irp);
  next->completionRoutine = routine;
  next->context = context;
  next->control = static_cast<std::uint8_t>((onSuccess ? SL_INVOKE_ON_SUCCESS : 0) |
                                            (onError ? SL_INVOKE_ON_ERROR : 0) | (onCancel ? SL_INVOKE_ON_CANCEL : 0));
}

void ioMarkIrpPending(Irp* irp) { ioGetCurrentIrpStackLocation(irp)->control |= SL_PENDING_RETURNED; }

NTSTATUS ioCallDriver(DeviceObject* device, Irp* irp) {
  // At location 1 there is none left for another driver. The request is completed here as well, so
  // its sender is still told and the caller must not complete it again.
  if (!device || irp->currentLocation <= 1) {
    irp->ioStatus.status = STATUS_INVALID_PARAMETER;
    ioCompleteRequest(irp);
    return STATUS_INVALID_PARAMETER;
  }
  --irp->currentLocation;
  IoStackLocation* location = ioGetCurrentIrpStackLocation(irp);
  location->deviceObject = device;
  // The request may be completed and freed before this returns; the caller has only the returned
  // status to go by.
  return device->driverObject->majorFunction[location->majorFunction](device, irp);
}

void ioCompleteRequest(Irp* irp) {
  // Walks up from the location of the driver that completes. With 2 locations and the lower driver
  // completing, it handles 1, then 2, and at 3 the sender is told.
  while (irp->currentLocation <= irp->stackCount) {
    IoStackLocation* location = ioGetCurrentIrpStackLocation(irp);
    irp->pendingReturned = location->control & SL_PENDING_RETURNED;
    // Moved on before the routine runs, so that the routine finds its own driver's location as the
    // current one. If it keeps the request with STATUS_MORE_PROCESSING_REQUIRED, a later
    // ioCompleteRequest goes on from there.
    ++irp->currentLocation;
    const bool ok = NT_SUCCESS(irp->ioStatus.status);
    const bool invoke =
        location->completionRoutine && (location->control & (ok ? SL_INVOKE_ON_SUCCESS : SL_INVOKE_ON_ERROR));
    if (invoke) {
      // The routine runs for the driver that set it: the device of the
      // location above, none past the top.
      DeviceObject* owner =
          irp->currentLocation <= irp->stackCount ? ioGetCurrentIrpStackLocation(irp)->deviceObject : nullptr;
      // From here the request belongs to the routine's driver, which may have freed it already:
      // nothing of it may be touched after this answer.
      if (location->completionRoutine(owner, irp, location->context) == STATUS_MORE_PROCESSING_REQUIRED) return;
    } else if (irp->pendingReturned && irp->currentLocation <= irp->stackCount) {
      // Without a routine the pending mark is carried up here; a routine that ran has to carry it
      // itself, by pendingReturned.
      ioMarkIrpPending(irp);
    }
  }
  // The order matters: the status is written before the event wakes the waiter that reads it, the
  // event's address is fetched before the request is freed, and the event is set last, because the
  // waiter may then drop the status block and the event.
  if (irp->userIosb) *irp->userIosb = irp->ioStatus;
  Event* event = irp->userEvent;
  if (irp->freeAtCompletion) ioFreeIrp(irp);
  if (event) event->set();
}

Irp* ioAllocateIrp(std::int8_t stackSize) {
  if (stackSize < 1 || stackSize > kMaxStackLocations) return nullptr;
  auto* irp = new (std::nothrow) Irp;
  if (!irp) return nullptr;
  irp->stackCount = stackSize;
  // One past the top location: no driver has the request yet, and the first ioCallDriver steps
  // down to the top.
  irp->currentLocation = static_cast<std::int8_t>(stackSize + 1);
  return irp;
}

void ioFreeIrp(Irp* irp) { delete irp; }

Irp* ioBuildSynchronousRequest(std::uint8_t majorFunction, DeviceObject* target, Event* event, IoStatusBlock* iosb) {
  if (!target) return nullptr;
  Irp* irp = ioAllocateIrp(ioGetAttachedDevice(target)->stackSize);
  if (!irp) return nullptr;
  // The answer the sender gets when the drivers complete the request without setting a status of
  // their own.
  irp->ioStatus.status = STATUS_NOT_SUPPORTED;
  irp->userEvent = event;
  irp->userIosb = iosb;
  irp->freeAtCompletion = true;
  ioGetNextIrpStackLocation(irp)->majorFunction = majorFunction;
  return irp;
}

void* mmGetSystemAddressForMdlSafe(Mdl* mdl) { return mdl ? mdl->address : nullptr; }

// Power requests are not held back one behind another here, so there is no next one to start, and
// poCallDriver is a plain call.
void poStartNextPowerIrp(Irp*) {}
NTSTATUS poCallDriver(DeviceObject* device, Irp* irp) { return ioCallDriver(device, irp); }

// ---- remove lock

void ioInitializeRemoveLock(RemoveLock* lock, std::uint32_t, std::uint32_t, std::uint32_t) {
  lock->removed.store(false);
  lock->count.store(1);  // the device's own hold, given back at removal
}

NTSTATUS ioAcquireRemoveLock(RemoveLock* lock, const void*) {
  // Counted before the flag is read: either this caller sees the removal and gives its hold back,
  // or the remover sees the hold and waits for it. Checked the other way round, a removal could
  // finish in between.
  lock->count.fetch_add(1);
  if (lock->removed.load()) {
    ioReleaseRemoveLock(lock, nullptr);
    return STATUS_DELETE_PENDING;
  }
  return STATUS_SUCCESS;
}

void ioReleaseRemoveLock(RemoveLock* lock, const void*) {
  if (lock->count.fetch_sub(1) == 1) lock->count.notify_all();
}

void ioReleaseRemoveLockAndWait(RemoveLock* lock, const void* tag) {
  lock->removed.store(true);
  // Two holds go: the one the caller acquired for the removal request and the device's own. With
  // one other request running, the count goes from 3 to 1, and the loop waits until that request's
  // release brings it to 0.
  ioReleaseRemoveLock(lock, tag);
  ioReleaseRemoveLock(lock, tag);
  for (long n = lock->count.load(); n != 0; n = lock->count.load()) lock->count.wait(n);
}

// ---- device interfaces

NTSTATUS ioRegisterDeviceInterface(DeviceObject* physical, const char* interfaceGuid, char** linkName) {
  *linkName = nullptr;
  if (!physical || !physical->physical) return STATUS_INVALID_DEVICE_REQUEST;
  if (!interfaceGuid || !*interfaceGuid) return STATUS_INVALID_PARAMETER;
  std::lock_guard lock(stackMutex);
  PhysicalDevice& p = *physical->physical;
  const PhysicalDevice::Registration* found = nullptr;
  for (const auto& r : p.interfaces)
    if (equalNoCase(r.guid, interfaceGuid)) found = &r;
  if (!found) {
    p.interfaces.push_back({interfaceGuid, linkOf(p.instanceId, interfaceGuid), false});
    // Taken after the push, which may move the registrations.
    found = &p.interfaces.back();
  }
  // The caller owns this copy and gives it back through rtlFreeLinkName.
  char* text = new (std::nothrow) char[found->link.size() + 1];
  if (!text) return STATUS_INSUFFICIENT_RESOURCES;
  std::memcpy(text, found->link.c_str(), found->link.size() + 1);
  *linkName = text;
  return STATUS_SUCCESS;
}

NTSTATUS ioSetDeviceInterfaceState(const char* linkName, bool enable) {
  if (!linkName) return STATUS_INVALID_PARAMETER;
  std::lock_guard lock(stackMutex);
  for (PhysicalDevice* p : physicalDevices)
    for (auto& r : p->interfaces)
      if (r.link == linkName) {
        r.enabled = enable;
        return STATUS_SUCCESS;
      }
  return STATUS_OBJECT_NAME_NOT_FOUND;
}

void rtlFreeLinkName(char* linkName) { delete[] linkName; }

// ---- host side

DriverObject* createDriverObject(const char* name, NTSTATUS (*entry)(DriverObject*), NTSTATUS* status) {
  auto* driver = new DriverObject;
  // Filled before the entry runs, so that the entry replaces just the functions its driver handles
  // and ioCallDriver finds a routine in the others.
  for (DispatchRoutine& r : driver->majorFunction) r = &failInvalidRequest;
  std::snprintf(driver->name, sizeof driver->name, "%s", name ? name : "");
  const NTSTATUS s = entry ? entry(driver) : STATUS_SUCCESS;
  if (status) *status = s;
  if (!NT_SUCCESS(s)) {
    // A driver whose entry failed is dropped without a call to its unload routine.
    delete driver;
    return nullptr;
  }
  return driver;
}

void deleteDriverObject(DriverObject* driver) {
  if (!driver) return;
  // Unload still gets a whole driver object. Devices find their dispatch routines through it, so
  // none of them may be sent a request afterwards.
  if (driver->unload) driver->unload(driver);
  delete driver;
}

NTSTATUS createPhysicalDevice(DriverObject* busDriver, const char* instanceId, std::size_t extensionBytes,
                              DeviceObject** device) {
  const NTSTATUS status = ioCreateDevice(busDriver, extensionBytes, FILE_DEVICE_UNKNOWN, 0, false, device);
  if (!NT_SUCCESS(status)) return status;
  auto* p = new PhysicalDevice;
  p->instanceId = instanceId ? instanceId : "";
  (*device)->physical = p;
  (*device)->flags &= ~DO_DEVICE_INITIALIZING;
  std::lock_guard lock(stackMutex);
  // Listed last, once the instance id is in place, since ioSetDeviceInterfaceState can find it
  // from here on.
  physicalDevices.push_back(p);
  return STATUS_SUCCESS;
}

const char* physicalDeviceInstance(DeviceObject* physical) {
  return physical && physical->physical ? physical->physical->instanceId.c_str() : "";
}

// A caller lists the interfaces by counting the index up from 0 until null comes back. The
// returned texts belong to the registration: they are to be used before another interface is
// registered, which may move them, and before the device is freed.
const char* physicalDeviceInterface(DeviceObject* physical, std::uint32_t index, bool* enabled, const char** linkName) {
  if (!physical || !physical->physical) return nullptr;
  std::lock_guard lock(stackMutex);
  const auto& list = physical->physical->interfaces;
  if (index >= list.size()) return nullptr;
  if (enabled) *enabled = list[index].enabled;
  if (linkName) *linkName = list[index].link.c_str();
  return list[index].guid.c_str();
}

NTSTATUS sendPnp(DeviceObject* physical, std::uint8_t minorFunction) {
  Waited waited;
  Irp* irp = ioBuildSynchronousRequest(IRP_MJ_PNP, physical, &waited.done, &waited.iosb);
  if (!irp) return STATUS_INSUFFICIENT_RESOURCES;
  // The minor function goes into the top driver's location, which becomes current only with the
  // call.
  ioGetNextIrpStackLocation(irp)->minorFunction = minorFunction;
  return callAndWait(ioGetAttachedDevice(physical), irp, waited);
}

NTSTATUS sendPower(DeviceObject* physical, std::uint8_t minorFunction, std::uint32_t type, std::uint32_t state) {
  Waited waited;
  Irp* irp = ioBuildSynchronousRequest(IRP_MJ_POWER, physical, &waited.done, &waited.iosb);
  if (!irp) return STATUS_INSUFFICIENT_RESOURCES;
  IoStackLocation* next = ioGetNextIrpStackLocation(irp);
  next->minorFunction = minorFunction;
  next->power.type = type;
  next->power.state = state;
  return callAndWait(ioGetAttachedDevice(physical), irp, waited);
}

namespace {
// A file's requests go to the top of its stack as it stood at the open,
// also once that stack was taken apart (its devices are held).
DeviceObject* targetOf(FileObject* file) {
  auto* held = static_cast<std::vector<DeviceObject*>*>(file->held);
  return held && !held->empty() ? held->front() : ioGetAttachedDevice(file->deviceObject);
}

Irp* fileIrp(FileObject* file, std::uint8_t majorFunction, Waited& waited) {
  DeviceObject* target = targetOf(file);
  Irp* irp = ioAllocateIrp(target->stackSize);
  if (!irp) return nullptr;
  irp->userEvent = &waited.done;
  irp->userIosb = &waited.iosb;
  irp->freeAtCompletion = true;
  IoStackLocation* next = ioGetNextIrpStackLocation(irp);
  next->majorFunction = majorFunction;
  next->fileObject = file;
  return irp;
}

NTSTATUS fileRequest(FileObject* file, std::uint8_t majorFunction) {
  Waited waited;
  Irp* irp = fileIrp(file, majorFunction, waited);
  if (!irp) return STATUS_INSUFFICIENT_RESOURCES;
  return callAndWait(targetOf(file), irp, waited);
}
}  // namespace

NTSTATUS openFile(DeviceObject* physical, FileObject** file) {
  *file = nullptr;
  if (!physical) return STATUS_INVALID_PARAMETER;
  auto* f = new FileObject;
  f->deviceObject = physical;
  f->process = currentProcess();
  auto* held = new std::vector<DeviceObject*>(stackOf(physical));
  // The whole stack is held, not just its top, since a request passes through the lower devices
  // too, also after ioDeleteDevice.
  for (DeviceObject* d : *held) referenceDevice(d);
  f->held = held;
  const NTSTATUS status = fileRequest(f, IRP_MJ_CREATE);
  // A refused open gets no cleanup or close request; only the references go back.
  if (!NT_SUCCESS(status)) {
    for (DeviceObject* d : *held) dereferenceDevice(d);
    delete held;
    delete f;
    return status;
  }
  *file = f;
  return STATUS_SUCCESS;
}

void closeFile(FileObject* file) {
  if (!file) return;
  {
    // The closing thread may run for another process; drivers that ask for the current process on
    // this thread get the one that opened the file.
    ProcessScope process(file->process);
    // Cleanup comes before close, and the file goes whatever the two answer. The device references
    // are dropped only afterwards, as the last one frees the device.
    fileRequest(file, IRP_MJ_CLEANUP);
    fileRequest(file, IRP_MJ_CLOSE);
  }
  auto* held = static_cast<std::vector<DeviceObject*>*>(file->held);
  if (held)
    for (DeviceObject* d : *held) dereferenceDevice(d);
  delete held;
  delete file;
}

NTSTATUS deviceControl(FileObject* file, std::uint32_t code, const void* input, std::size_t inputBytes, void* output,
                       std::size_t outputBytes, std::size_t* information) {
  if (information) *information = 0;
  // The stack location carries both lengths in 32 bits, so a longer buffer is refused instead of
  // being cut.
  if (inputBytes > 0xFFFFFFFFu || outputBytes > 0xFFFFFFFFu || (inputBytes && !input) || (outputBytes && !output))
    return STATUS_INVALID_PARAMETER;
  // The low two bits of a control code name its transfer method; the fourth one, which hands over
  // raw pointers, is refused.
  const std::uint32_t method = code & 3;
  if (method != METHOD_BUFFERED && method != METHOD_IN_DIRECT && method != METHOD_OUT_DIRECT)
    return STATUS_INVALID_PARAMETER;
  const bool buffered = method == METHOD_BUFFERED;
  // A buffered request uses one buffer both ways, so it takes the larger size: 8 bytes in and 32
  // out give 32, the last 24 zero. The direct methods put only the input here and reach the output
  // through the MDL.
  std::vector<std::uint8_t> system(buffered ? (inputBytes > outputBytes ? inputBytes : outputBytes) : inputBytes);
  if (inputBytes) std::memcpy(system.data(), input, inputBytes);
  Mdl mdl{output, outputBytes};

  Waited waited;
  Irp* irp = fileIrp(file, IRP_MJ_DEVICE_CONTROL, waited);
  if (!irp) return STATUS_INSUFFICIENT_RESOURCES;
  irp->systemBuffer = system.empty() ? nullptr : system.data();
  irp->mdlAddress = !buffered && outputBytes ? &mdl : nullptr;
  IoStackLocation* next = ioGetNextIrpStackLocation(irp);
  next->deviceIoControl.ioControlCode = code;
  next->deviceIoControl.inputBufferLength = static_cast<std::uint32_t>(inputBytes);
  next->deviceIoControl.outputBufferLength = static_cast<std::uint32_t>(outputBytes);
  NTSTATUS status = ioCallDriver(targetOf(file), irp);
  if (status == STATUS_PENDING) waited.done.wait(false);
  // Read from the status block in both cases, as completion has filled it by now.
  status = waited.iosb.status;
  // The driver's count is capped at the caller's buffer: 24 reported for 16 bytes copies 16. A
  // failed request copies nothing and reports 0.
  std::size_t n = waited.iosb.information < outputBytes ? waited.iosb.information : outputBytes;
  if (!NT_SUCCESS(status)) n = 0;
  if (buffered && n) std::memcpy(output, system.data(), n);
  if (information) *information = n;
  return status;
}

}  // namespace kos::wdm
