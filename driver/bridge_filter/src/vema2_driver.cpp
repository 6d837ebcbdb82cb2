// The bridge filter's device object and dispatch routines: add device,
// the remove lock around every request, the interface, plug and play and
// power; the requests themselves are the request core's.
#include "vema2/vema2_driver.h"

#include <new>

#include "vema2/vema2_requests.h"

namespace vema2 {
namespace {

namespace wdm = kos::wdm;

// One per attached bridge, in the device object's extension.
struct bridge_filter_extension {
  wdm::DeviceObject* self = nullptr;
  wdm::DeviceObject* lower = nullptr;
  wdm::DeviceObject* physical = nullptr;
  char* interfaceLink = nullptr;
  // The bus interface of the stack below; hasBus when the query succeeded
  // (either access may still be missing).
  wdm::BusInterfaceStandard bus{};
  bool hasBus = false;
  // Word cache, identity, mode and base word, with the request lock.
  BridgeState state;
  wdm::RemoveLock removeLock{};
};

bridge_filter_extension* extensionOf(wdm::DeviceObject* device) {
  return static_cast<bridge_filter_extension*>(device->deviceExtension);
}

// The request core's configuration access over the bus interface.
std::uint32_t readConfig(void* context, std::uint32_t offset, std::uint32_t* value) {
  auto* e = static_cast<bridge_filter_extension*>(context);
  return e->bus.getBusData(e->bus.context, wdm::PCI_WHICHSPACE_CONFIG, value, offset, 4);
}

std::uint32_t writeConfig(void* context, std::uint32_t offset, std::uint32_t value) {
  auto* e = static_cast<bridge_filter_extension*>(context);
  return e->bus.setBusData(e->bus.context, wdm::PCI_WHICHSPACE_CONFIG, &value, offset, 4);
}

kos::NTSTATUS complete(wdm::Irp* irp, kos::NTSTATUS status, std::size_t information) {
  irp->ioStatus.status = status;
  irp->ioStatus.information = information;
  wdm::ioCompleteRequest(irp);
  return status;
}

// Asks the stack below for the standard bus interface, waiting for it.
void queryBusInterface(bridge_filter_extension* e) {
  kos::Event done;
  wdm::IoStatusBlock iosb;
  wdm::Irp* irp = wdm::ioBuildSynchronousRequest(wdm::IRP_MJ_PNP, e->lower, &done, &iosb);
  if (!irp) return;
  wdm::IoStackLocation* next = wdm::ioGetNextIrpStackLocation(irp);
  next->minorFunction = wdm::IRP_MN_QUERY_INTERFACE;
  next->queryInterface.interfaceType = wdm::GUID_BUS_INTERFACE_STANDARD;
  next->queryInterface.size = sizeof(wdm::BusInterfaceStandard);
  next->queryInterface.version = 1;
  next->queryInterface.interface = reinterpret_cast<wdm::Interface*>(&e->bus);
  next->queryInterface.interfaceSpecificData = nullptr;
  kos::NTSTATUS status = wdm::ioCallDriver(e->lower, irp);
  if (status == wdm::STATUS_PENDING) {
    done.wait(false);
    status = iosb.status;
  }
  e->hasBus = kos::NT_SUCCESS(status);
  if (!e->hasBus) e->bus = wdm::BusInterfaceStandard{};
}

kos::NTSTATUS addDevice(wdm::DriverObject* driver, wdm::DeviceObject* physical) {
  wdm::DeviceObject* self = nullptr;
  kos::NTSTATUS status =
      wdm::ioCreateDevice(driver, sizeof(bridge_filter_extension), wdm::FILE_DEVICE_UNKNOWN, 0, false, &self);
  if (!kos::NT_SUCCESS(status)) return status;
  auto* e = new (self->deviceExtension) bridge_filter_extension;
  wdm::ioInitializeRemoveLock(&e->removeLock, 0, 0, 0);
  e->self = self;
  e->physical = physical;
  e->state.eepromMode = 2;
  e->lower = wdm::ioAttachDeviceToDeviceStack(self, physical);
  if (!e->lower) {
    wdm::ioDeleteDevice(self);
    return wdm::STATUS_DEVICE_REMOVED;
  }
  self->flags |= e->lower->flags & (wdm::DO_BUFFERED_IO | wdm::DO_DIRECT_IO | wdm::DO_POWER_PAGABLE);
  self->flags &= ~wdm::DO_DEVICE_INITIALIZING;
  status = wdm::ioRegisterDeviceInterface(physical, kBridgeInterfaceGuid, &e->interfaceLink);
  if (!kos::NT_SUCCESS(status)) {
    wdm::ioDetachDevice(e->lower);
    wdm::ioDeleteDevice(self);
    return status;
  }
  queryBusInterface(e);
  // A bridge whose bus offers no configuration access, or whose identity
  // does not read, stays attached: its requests pass down (or answer
  // STATUS_DEVICE_CONFIGURATION_ERROR), so the device works as without
  // the filter.
  const BusInterface access{e, e->hasBus && e->bus.getBusData ? &readConfig : nullptr,
                            e->hasBus && e->bus.setBusData ? &writeConfig : nullptr};
  bridgeIdentify(e->state, &access);
  e->state.baseWord = e->state.device == 0xE112 ? kE112BaseWord : 0;
  return kos::STATUS_SUCCESS;
}

kos::NTSTATUS passDown(bridge_filter_extension* e, wdm::Irp* irp) {
  wdm::ioSkipCurrentIrpStackLocation(irp);
  const kos::NTSTATUS status = wdm::ioCallDriver(e->lower, irp);
  wdm::ioReleaseRemoveLock(&e->removeLock, irp);
  return status;
}

kos::NTSTATUS createClose(wdm::DeviceObject*, wdm::Irp* irp) { return complete(irp, kos::STATUS_SUCCESS, 0); }

kos::NTSTATUS deviceControl(wdm::DeviceObject* device, wdm::Irp* irp) {
  bridge_filter_extension* e = extensionOf(device);
  const kos::NTSTATUS locked = wdm::ioAcquireRemoveLock(&e->removeLock, irp);
  if (!kos::NT_SUCCESS(locked)) return complete(irp, locked, 0);
  const wdm::IoStackLocation* location = wdm::ioGetCurrentIrpStackLocation(irp);
  std::uint32_t information = 0;
  bool down = false;
  const kos::NTSTATUS status = bridgeDeviceControl(e->state, location->deviceIoControl.ioControlCode,
                                                   wdm::mmGetSystemAddressForMdlSafe(irp->mdlAddress),
                                                   location->deviceIoControl.outputBufferLength, &information, &down);
  if (down) return passDown(e, irp);
  complete(irp, status, information);
  wdm::ioReleaseRemoveLock(&e->removeLock, irp);
  return status;
}

kos::NTSTATUS startCompletion(wdm::DeviceObject* device, wdm::Irp* irp, void*) {
  bridge_filter_extension* e = extensionOf(device);
  if (irp->pendingReturned) wdm::ioMarkIrpPending(irp);
  if (e->lower->characteristics & wdm::FILE_REMOVABLE_MEDIA) device->characteristics |= wdm::FILE_REMOVABLE_MEDIA;
  wdm::ioReleaseRemoveLock(&e->removeLock, irp);
  return kos::STATUS_SUCCESS;
}

kos::NTSTATUS usageCompletion(wdm::DeviceObject* device, wdm::Irp* irp, void*) {
  bridge_filter_extension* e = extensionOf(device);
  if (irp->pendingReturned) wdm::ioMarkIrpPending(irp);
  if (!(e->lower->flags & wdm::DO_POWER_PAGABLE)) device->flags &= ~wdm::DO_POWER_PAGABLE;
  wdm::ioReleaseRemoveLock(&e->removeLock, irp);
  return kos::STATUS_SUCCESS;
}

kos::NTSTATUS pnp(wdm::DeviceObject* device, wdm::Irp* irp) {
  bridge_filter_extension* e = extensionOf(device);
  const kos::NTSTATUS locked = wdm::ioAcquireRemoveLock(&e->removeLock, irp);
  if (!kos::NT_SUCCESS(locked)) return complete(irp, locked, 0);
  switch (wdm::ioGetCurrentIrpStackLocation(irp)->minorFunction) {
    case wdm::IRP_MN_START_DEVICE:
      wdm::ioCopyCurrentIrpStackLocationToNext(irp);
      wdm::ioSetCompletionRoutine(irp, &startCompletion, nullptr, true, true, true);
      if (e->interfaceLink) wdm::ioSetDeviceInterfaceState(e->interfaceLink, true);
      return wdm::ioCallDriver(e->lower, irp);
    case wdm::IRP_MN_DEVICE_USAGE_NOTIFICATION:
      if (!device->attachedDevice || (device->attachedDevice->flags & wdm::DO_POWER_PAGABLE))
        device->flags |= wdm::DO_POWER_PAGABLE;
      wdm::ioCopyCurrentIrpStackLocationToNext(irp);
      wdm::ioSetCompletionRoutine(irp, &usageCompletion, nullptr, true, true, true);
      return wdm::ioCallDriver(e->lower, irp);
    case wdm::IRP_MN_REMOVE_DEVICE: {
      wdm::ioSkipCurrentIrpStackLocation(irp);
      const kos::NTSTATUS status = wdm::ioCallDriver(e->lower, irp);
      // Requests inside the filter end before its device goes; later ones
      // find the lock removed.
      wdm::ioReleaseRemoveLockAndWait(&e->removeLock, irp);
      if (e->interfaceLink) {
        wdm::ioSetDeviceInterfaceState(e->interfaceLink, false);
        wdm::rtlFreeLinkName(e->interfaceLink);
        e->interfaceLink = nullptr;
      }
      if (e->hasBus && e->bus.interfaceDereference) e->bus.interfaceDereference(e->bus.context);
      e->hasBus = false;
      wdm::ioDetachDevice(e->lower);
      wdm::ioDeleteDevice(device);
      return status;
    }
    default:
      return passDown(e, irp);
  }
}

kos::NTSTATUS power(wdm::DeviceObject* device, wdm::Irp* irp) {
  bridge_filter_extension* e = extensionOf(device);
  wdm::poStartNextPowerIrp(irp);
  const kos::NTSTATUS locked = wdm::ioAcquireRemoveLock(&e->removeLock, irp);
  if (!kos::NT_SUCCESS(locked)) return complete(irp, locked, 0);
  wdm::ioSkipCurrentIrpStackLocation(irp);
  const kos::NTSTATUS status = wdm::poCallDriver(e->lower, irp);
  wdm::ioReleaseRemoveLock(&e->removeLock, irp);
  return status;
}

kos::NTSTATUS passThrough(wdm::DeviceObject* device, wdm::Irp* irp) {
  bridge_filter_extension* e = extensionOf(device);
  const kos::NTSTATUS locked = wdm::ioAcquireRemoveLock(&e->removeLock, irp);
  if (!kos::NT_SUCCESS(locked)) return complete(irp, locked, 0);
  return passDown(e, irp);
}

void unload(wdm::DriverObject*) {}

}  // namespace

kos::NTSTATUS vema2DriverEntry(wdm::DriverObject* driver) {
  if (!driver) return kos::STATUS_INVALID_PARAMETER;
  for (wdm::DispatchRoutine& r : driver->majorFunction) r = &passThrough;
  driver->majorFunction[wdm::IRP_MJ_CREATE] = &createClose;
  driver->majorFunction[wdm::IRP_MJ_CLOSE] = &createClose;
  driver->majorFunction[wdm::IRP_MJ_DEVICE_CONTROL] = &deviceControl;
  driver->majorFunction[wdm::IRP_MJ_PNP] = &pnp;
  driver->majorFunction[wdm::IRP_MJ_POWER] = &power;
  driver->addDevice = &addDevice;
  driver->unload = &unload;
  return kos::STATUS_SUCCESS;
}

}  // namespace vema2
