// The plain driver model through a bus driver and two filters of the
// test's own: the order completion routines run in, skipped locations,
// out-direct and buffered transfers, a request completed later on another
// thread, the remove lock, interfaces, and files that outlive their stack.
#include "kos/wdm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// Named, so a unity build keeps these apart from the framework tests'.
namespace kos_wdm_test {
namespace {

using namespace kos::wdm;
using kos::NTSTATUS;

// Runs real requests through a small driver stack and checks the trace they leave. Filters sit on
// one physical device, the last attached on top, and file and control calls enter at the top
// filter and end in the bus routines. Each dispatch or completion routine appends a line to the
// current test's record, reached through one global pointer, so a test compares a whole request as
// an ordered list of strings. Besides the trace, the record holds the switch and the handover
// fields that let a second thread finish a request.
struct Seen {
  std::vector<std::string> calls;
  bool pendBelow = false;  // the bus parks device-control requests
  Irp* parked = nullptr;
  std::atomic<bool> isParked{false};
  bool pendingSeenAbove = false;
};
// The routines get only a device and a request, so they reach the running test through this
// pointer. It is set before the first driver object is created and cleared after the last is
// deleted.
Seen* seen = nullptr;

// The low two bits of a control code choose the transfer: 0x222000 & 3 is 0 (buffered), 0x80002002
// & 3 is 2 (out-direct).
constexpr std::uint32_t kBufferedCode = 0x222000;
constexpr std::uint32_t kOutDirectCode = 0x80002002;

NTSTATUS busControl(DeviceObject*, Irp* irp) {
  IoStackLocation* location = ioGetCurrentIrpStackLocation(irp);
  seen->calls.push_back("bus " + std::to_string(location->deviceIoControl.ioControlCode));
  const bool direct = (location->deviceIoControl.ioControlCode & 3) == METHOD_OUT_DIRECT;
  // An out-direct request has its output described by the MDL, while a buffered one shares the
  // system buffer between input and output.
  auto* out = static_cast<std::uint8_t*>(direct ? mmGetSystemAddressForMdlSafe(irp->mdlAddress) : irp->systemBuffer);
  const auto* in = static_cast<const std::uint8_t*>(irp->systemBuffer);
  // Answers the input's first byte + 1 in each output byte (a buffered
  // output overwrites the input).
  const std::uint8_t first = in[0];
  // Rereading in[0] here would go wrong for a buffered request: with input 0x41, out[0] becomes
  // 0x42 and the next byte would come out as 0x43.
  for (std::uint32_t i = 0; i < location->deviceIoControl.outputBufferLength; ++i) out[i] = first + 1;
  irp->ioStatus.information = location->deviceIoControl.outputBufferLength;
  // Input 0xEE fails the request although the output bytes and the length are already filled in,
  // so a test can see that neither reaches the caller.
  irp->ioStatus.status = first == 0xEE ? kos::STATUS_UNSUCCESSFUL : kos::STATUS_SUCCESS;
  if (seen->pendBelow) {
    // The mark comes before the request is handed over, because the other thread may complete it
    // as soon as isParked is set. The status and length are already in place, so that thread only
    // has to complete it.
    ioMarkIrpPending(irp);
    seen->parked = irp;
    // Stored after `parked`, so a thread that reads true here also sees the pointer. The request
    // must not be touched from this point on.
    seen->isParked = true;
    return STATUS_PENDING;
  }
  const NTSTATUS status = irp->ioStatus.status;
  ioCompleteRequest(irp);  // frees a request built to be waited for
  return status;
}

NTSTATUS busOther(DeviceObject*, Irp* irp) {
  // The request is answered with the status it arrived with, read out before completion because it
  // may be gone afterwards.
  const NTSTATUS status = irp->ioStatus.status;
  seen->calls.push_back("bus major " + std::to_string(ioGetCurrentIrpStackLocation(irp)->majorFunction));
  ioCompleteRequest(irp);
  return status;
}

NTSTATUS busEntry(DriverObject* driver) {
  driver->majorFunction[IRP_MJ_DEVICE_CONTROL] = &busControl;
  driver->majorFunction[IRP_MJ_CREATE] = &busOther;
  driver->majorFunction[IRP_MJ_CLEANUP] = &busOther;
  driver->majorFunction[IRP_MJ_CLOSE] = &busOther;
  return kos::STATUS_SUCCESS;
}

// A filter's extension: the device it lies on.
struct FilterExtension {
  DeviceObject* lower;
  const char* name;
};

NTSTATUS filterCompletion(DeviceObject* device, Irp* irp, void* context) {
  auto* e = static_cast<FilterExtension*>(device->deviceExtension);
  // A context other than the extension changes the recorded string, which makes the tests' order
  // comparison fail.
  seen->calls.push_back(std::string("done ") + e->name + (context == e ? "" : " (wrong context)"));
  if (irp->pendingReturned) {
    seen->pendingSeenAbove = true;
    // The dispatch routine returned the lower driver's STATUS_PENDING unchanged, so its own
    // location has to carry the pending mark too.
    ioMarkIrpPending(irp);
  }
  return kos::STATUS_SUCCESS;
}

// "watching" filters set a completion routine; the others skip their
// location.
NTSTATUS filterDispatch(DeviceObject* device, Irp* irp) {
  auto* e = static_cast<FilterExtension*>(device->deviceExtension);
  seen->calls.push_back(std::string("filter ") + e->name);
  if (std::strcmp(e->name, "watching") == 0) {
    ioCopyCurrentIrpStackLocationToNext(irp);
    // Set after the copy, since in WDM the routine lives in the next location and copying clears
    // its invoke flags. The three true values ask for the call on success, error and cancel, so
    // failed requests leave a "done" entry as well.
    ioSetCompletionRoutine(irp, &filterCompletion, e, true, true, true);
  } else {
    // The driver below reuses this filter's location, so there is no place for a completion
    // routine and no "done" entry appears.
    ioSkipCurrentIrpStackLocation(irp);
  }
  return ioCallDriver(e->lower, irp);
}

NTSTATUS filterEntry(DriverObject* driver) {
  // Every major function is forwarded, so creates, cleanups and closes show up in the trace as
  // well as control requests.
  for (DispatchRoutine& r : driver->majorFunction) r = &filterDispatch;
  return kos::STATUS_SUCCESS;
}

// Each test starts with a bare physical device and builds its stack with `attach`. Teardown
// unwinds in the opposite order: filters from the top, then the physical device, then the drivers.
class Wdm : public ::testing::Test {
 protected:
  void SetUp() override {
    seen = &seen_;
    bus_ = createDriverObject("bus", &busEntry, nullptr);
    filters_ = createDriverObject("filters", &filterEntry, nullptr);
    ASSERT_EQ(createPhysicalDevice(bus_, "PCI\\VEN_1\\2", 0, &physical_), kos::STATUS_SUCCESS);
  }
  void TearDown() override {
    for (auto it = filterDevices_.rbegin(); it != filterDevices_.rend(); ++it) {
      auto* e = static_cast<FilterExtension*>((*it)->deviceExtension);
      // Detaching takes the device below, which is read from the extension before the delete, as
      // the extension goes with its device.
      ioDetachDevice(e->lower);
      ioDeleteDevice(*it);
    }
    ioDeleteDevice(physical_);
    deleteDriverObject(filters_);
    deleteDriverObject(bus_);
    seen = nullptr;
  }
  void attach(const char* name) {
    DeviceObject* d = nullptr;
    ASSERT_EQ(ioCreateDevice(filters_, sizeof(FilterExtension), FILE_DEVICE_UNKNOWN, 0, false, &d),
              kos::STATUS_SUCCESS);
    auto* e = static_cast<FilterExtension*>(d->deviceExtension);
    e->name = name;
    // The new device lands on top of the stack, whatever already lies on physical_, and the former
    // top is returned. A second filter therefore gets the first one as its `lower`.
    e->lower = ioAttachDeviceToDeviceStack(d, physical_);
    ASSERT_NE(e->lower, nullptr);
    filterDevices_.push_back(d);
  }

  Seen seen_;
  DriverObject* bus_ = nullptr;
  DriverObject* filters_ = nullptr;
  DeviceObject* physical_ = nullptr;
  std::vector<DeviceObject*> filterDevices_;
};

TEST_F(Wdm, RequestsPassTheStackDownAndTheirCompletionsComeBackUp) {
  attach("watching");
  attach("skipping");
  EXPECT_EQ(ioGetAttachedDevice(physical_), filterDevices_[1]);
  // One location for the physical device and one for each of the two filters.
  EXPECT_EQ(filterDevices_[1]->stackSize, 3);
  FileObject* file = nullptr;
  ASSERT_EQ(openFile(physical_, &file), kos::STATUS_SUCCESS);
  // Opening the file already sent a create through the stack, so its entries are dropped before
  // the order is checked.
  seen_.calls.clear();

  // Out-direct: the bus writes the caller's memory itself.
  std::uint8_t in = 0x41;
  std::uint8_t out[3] = {};
  std::size_t information = 0;
  ASSERT_EQ(deviceControl(file, kOutDirectCode, &in, 1, out, sizeof out, &information), kos::STATUS_SUCCESS);
  EXPECT_EQ(information, 3u);
  EXPECT_EQ(out[2], 0x42);
  const std::vector<std::string> order = {"filter skipping", "filter watching", "bus " + std::to_string(kOutDirectCode),
                                          "done watching"};
  EXPECT_EQ(seen_.calls, order);

  // Buffered: the output comes back only on success.
  std::uint8_t buffered[2] = {};
  ASSERT_EQ(deviceControl(file, kBufferedCode, &in, 1, buffered, sizeof buffered, &information), kos::STATUS_SUCCESS);
  EXPECT_EQ(buffered[1], 0x42);
  std::uint8_t failing = 0xEE;
  std::uint8_t untouched[2] = {7, 7};
  // The bus reported two bytes and wrote them to the system buffer, yet the caller must see a
  // length of 0 and its own 7s.
  EXPECT_EQ(deviceControl(file, kBufferedCode, &failing, 1, untouched, sizeof untouched, &information),
            kos::STATUS_UNSUCCESSFUL);
  EXPECT_EQ(information, 0u);
  EXPECT_EQ(untouched[0], 7);
  // Neither transfer is offered.
  EXPECT_EQ(deviceControl(file, 0x222003, &in, 1, out, 1, &information), kos::STATUS_INVALID_PARAMETER);
  closeFile(file);
}

TEST_F(Wdm, ARequestCompletedLaterOnAnotherThreadReachesTheWaitingCaller) {
  attach("watching");
  FileObject* file = nullptr;
  ASSERT_EQ(openFile(physical_, &file), kos::STATUS_SUCCESS);
  seen_.pendBelow = true;
  std::thread completer([&] {
    while (!seen_.isParked) std::this_thread::yield();
    // The completion routine runs on this thread, while the test's thread waits inside
    // deviceControl.
    ioCompleteRequest(seen_.parked);
  });
  std::uint8_t in = 1;
  std::uint8_t out[4] = {};
  std::size_t information = 0;
  EXPECT_EQ(deviceControl(file, kOutDirectCode, &in, 1, out, sizeof out, &information), kos::STATUS_SUCCESS);
  // pendingSeenAbove is a plain bool written on the completer thread, so it is read only after the
  // join.
  completer.join();
  EXPECT_EQ(information, 4u);
  EXPECT_TRUE(seen_.pendingSeenAbove);
  seen_.pendBelow = false;
  closeFile(file);
}

TEST_F(Wdm, ARequestWithTooFewLocationsFailsInsteadOfRunningOffItsStack) {
  attach("watching");
  Irp* irp = ioAllocateIrp(1);  // the stack needs two
  ASSERT_NE(irp, nullptr);
  ioGetNextIrpStackLocation(irp)->majorFunction = IRP_MJ_CREATE;
  // The filter uses up the single location, so its own call to the bus is refused and that status
  // comes back through it. The trace shows that neither the bus nor the completion routine ran.
  EXPECT_EQ(ioCallDriver(filterDevices_[0], irp), kos::STATUS_INVALID_PARAMETER);
  EXPECT_EQ(seen_.calls, std::vector<std::string>{"filter watching"});
  EXPECT_EQ(irp->ioStatus.status, kos::STATUS_INVALID_PARAMETER);
  // Nothing completed the request, so it still belongs to the test.
  ioFreeIrp(irp);
  EXPECT_EQ(ioAllocateIrp(kMaxStackLocations + 1), nullptr);
}

TEST_F(Wdm, TheRemoveLockWaitsForItsHoldersAndRefusesNewOnes) {
  RemoveLock lock{};
  ioInitializeRemoveLock(&lock, 0, 0, 0);
  ASSERT_EQ(ioAcquireRemoveLock(&lock, this), kos::STATUS_SUCCESS);   // the removal's own hold
  ASSERT_EQ(ioAcquireRemoveLock(&lock, &lock), kos::STATUS_SUCCESS);  // a request inside
  std::atomic<bool> removed{false};
  std::thread remover([&] {
    // Gives up the removal's own hold, taken with the same tag, and blocks until the request's
    // hold is released too.
    ioReleaseRemoveLockAndWait(&lock, this);
    removed = true;
  });
  while (!lock.removed) std::this_thread::yield();
  EXPECT_EQ(ioAcquireRemoveLock(&lock, nullptr), STATUS_DELETE_PENDING);
  EXPECT_FALSE(removed);
  ioReleaseRemoveLock(&lock, &lock);
  remover.join();
  EXPECT_TRUE(removed);
  // Two holds were taken and two released, so the refused acquire left no count behind.
  EXPECT_EQ(lock.count.load(), 0);
}

TEST_F(Wdm, InterfacesAreRegisteredOncePerClassAndEnabledByTheirLink) {
  char* link = nullptr;
  ASSERT_EQ(ioRegisterDeviceInterface(physical_, "{FD8AF7F3-65D4-48D5-9FAE-33BDCBC803B6}", &link), kos::STATUS_SUCCESS);
  // The link is the device's name with its backslashes turned into '#', followed by the class.
  EXPECT_STREQ(link, "\\??\\PCI#VEN_1#2#{FD8AF7F3-65D4-48D5-9FAE-33BDCBC803B6}");
  char* again = nullptr;
  // The class is matched without regard to case, and the link keeps the first spelling.
  ASSERT_EQ(ioRegisterDeviceInterface(physical_, "{fd8af7f3-65d4-48d5-9fae-33bdcbc803b6}", &again),
            kos::STATUS_SUCCESS);
  EXPECT_STREQ(again, link);
  bool enabled = true;
  ASSERT_NE(physicalDeviceInterface(physical_, 0, &enabled, nullptr), nullptr);
  // `enabled` began as true, so false proves the query wrote it: a new interface starts disabled.
  EXPECT_FALSE(enabled);
  EXPECT_EQ(ioSetDeviceInterfaceState(link, true), kos::STATUS_SUCCESS);
  physicalDeviceInterface(physical_, 0, &enabled, nullptr);
  EXPECT_TRUE(enabled);
  // Index 1 is empty because the second registration added no entry.
  EXPECT_EQ(physicalDeviceInterface(physical_, 1, &enabled, nullptr), nullptr);
  EXPECT_EQ(ioSetDeviceInterfaceState("\\??\\nothing", true), STATUS_OBJECT_NAME_NOT_FOUND);
  // Only a bus driver's physical device has interfaces.
  attach("skipping");
  char* none = nullptr;
  EXPECT_EQ(ioRegisterDeviceInterface(filterDevices_[0], "{FD8AF7F3-65D4-48D5-9FAE-33BDCBC803B6}", &none),
            STATUS_INVALID_DEVICE_REQUEST);
  rtlFreeLinkName(again);
  rtlFreeLinkName(link);
}

TEST_F(Wdm, AFileOpenedBeforeItsFilterWentStillClosesThroughTheStackItOpened) {
  attach("watching");
  FileObject* file = nullptr;
  ASSERT_EQ(openFile(physical_, &file), kos::STATUS_SUCCESS);
  // The filter goes while the file is open, as at a surprise removal.
  DeviceObject* filter = filterDevices_.back();
  // Taken off the list so that teardown does not detach and delete it a second time.
  filterDevices_.pop_back();
  ioDetachDevice(physical_);
  ioDeleteDevice(filter);
  EXPECT_EQ(ioGetAttachedDevice(physical_), physical_);
  seen_.calls.clear();
  closeFile(file);  // reaches the deleted filter, then frees it
  // Majors are recorded in decimal: 18 is the cleanup, which comes first, and 2 is the close.
  const std::vector<std::string> order = {"filter watching", "bus major 18", "done watching",
                                          "filter watching", "bus major 2",  "done watching"};
  EXPECT_EQ(seen_.calls, order);
}

}  // namespace
}  // namespace kos_wdm_test
