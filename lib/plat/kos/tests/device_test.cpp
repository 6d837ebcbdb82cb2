// The framework through a small driver of the test's own: device add with
// its facts, files with their process, the queue's buffered transfer, the
// plug-and-play order and the interrupt path.
#include "kos/device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kos/sync.h"
#include "kos/test_fatal.h"
#include "kos/test_queue.h"

namespace {

// The state shared by a test and the driver callbacks. The result and complete fields steer what
// the callbacks do, the handles let one callback reach objects created by another, and the rest
// records what happened. The interrupt thread writes some of it, so a test calls
// waitInterruptsHandled() before it reads those records.
struct Seen {
  std::vector<std::string> calls;
  std::vector<kos::ProcessId> processes;
  // Returned at the very end of deviceAdd, when the device, its queues, interrupt and work item
  // already exist, so a failure here also exercises their removal.
  kos::NTSTATUS addResult = kos::STATUS_SUCCESS;
  kos::NTSTATUS prepareResult = kos::STATUS_SUCCESS;
  // When false, control() returns from an ordinary request without completing or forwarding it.
  bool complete = true;
  kos::Interrupt* interrupt = nullptr;
  kos::WorkItem* item = nullptr;
  kos::Queue* parallel = nullptr;
  kos::Queue* sequential = nullptr;
  kos::Event release;  // lets a parked request complete
  kos::SpinLock interruptLock;
  std::vector<kos::Irql> levels;
  // The thread that ran the latest service routine; tests compare it with their own to see who
  // served the interrupt.
  std::thread::id thread;
  // The work item raises the device's interrupt again this many times.
  int raisesFromWorkItem = 0;
  kos::Device* device = nullptr;
  std::atomic<int> inService{0};  // service routines running now
  std::atomic<int> overlaps{0};   // service routines that found another running
  // The processes of the requests that held the sequential queue, in the
  // order it presented them (written by the presented request only).
  std::vector<kos::ProcessId> served;
  // The callers of the queue test have this many requests left (process
  // 1 and 2), both set before either begins.
  std::atomic<int> left[3] = {0, 0, 0};
};
// Callbacks without captures reach the fixture's record through this pointer and do not check it,
// so it has to be set for as long as any of them can run.
Seen* seen = nullptr;

// Appends to calls and levels together. Their indexes match only while a test clears both; some
// clear calls alone and then check no levels.
void log(const std::string& call) {
  seen->calls.push_back(call);
  seen->levels.push_back(kos::currentIrql());
}

// The handler of both queues. Codes 7, 11 and 9 are special cases that leave no entry in calls;
// every other code is logged, has its bytes raised by one and succeeds only when it is 1.
void control(kos::Queue* queue, kos::Request* request, std::size_t, std::size_t inputBytes, std::uint32_t code) {
  // Forwarding to the queue the request is already on is refused and leaves the request usable, so
  // the second forward can still succeed. After that the request belongs to the parallel queue,
  // and completing it here would be wrong. The same handler then receives it again with queue
  // equal to parallel and takes the next branch.
  if (code == 7 && queue == seen->sequential) {
    EXPECT_EQ(kos::requestForwardToQueue(request, seen->sequential), kos::STATUS_INVALID_PARAMETER);
    EXPECT_EQ(kos::requestForwardToQueue(request, seen->parallel), kos::STATUS_SUCCESS);
    return;
  }
  if (code == 7) {
    // Parked on the parallel queue until the test lets it go.
    seen->release.wait(false);
    kos::requestCompleteWithInformation(request, kos::STATUS_SUCCESS, 0);
    return;
  }
  if (code == 11) {
    // Holds the queue a while, as a diagnostic wait does. While both
    // callers have requests left, a request holds it until the other
    // caller's next request waits (a loaded machine may take longer than
    // the hold to bring a caller back), so that the order the queue
    // chooses is seen, not the scheduler's.
    const kos::ProcessId process = kos::fileProcess(kos::requestFile(request));
    seen->served.push_back(process);
    // Only processes 1 and 2 have a counter in left; this test also keeps the index inside its
    // three elements.
    if (process == 1u || process == 2u) {
      // Counted down before the loop, so a caller's last request sees its own counter at zero and
      // does not wait for a rival that may have nothing more to send. The two second limit ends
      // the loop if the other caller never shows up.
      --seen->left[process];
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (seen->left[1] > 0 && seen->left[2] > 0 && kos::requestsWaiting(queue) == 0 &&
             std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    kos::requestCompleteWithInformation(request, kos::STATUS_SUCCESS, 0);
    return;
  }
  if (code == 9) {
    // Raised while a driver callback is on the stack, which is what sends it to the interrupt
    // thread even if the calling thread serves its own interrupts.
    kos::raiseInterrupt(seen->device);
    kos::requestCompleteWithInformation(request, kos::STATUS_SUCCESS, 0);
    return;
  }
  log("ioctl " + std::to_string(code));
  // Recorded before the buffer is fetched, so a request that turns out too short still leaves its
  // process here.
  seen->processes.push_back(kos::fileProcess(kos::requestFile(request)));
  if (!seen->complete) return;
  void* buffer = nullptr;
  // Asks for at least four bytes; an input of three ends here with STATUS_BUFFER_TOO_SMALL.
  if (!kos::NT_SUCCESS(kos::requestRetrieveInputBuffer(request, 4, &buffer, nullptr))) {
    kos::requestCompleteWithInformation(request, kos::STATUS_BUFFER_TOO_SMALL, 0);
    return;
  }
  // Buffered transfer: the answer is written over the input.
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  for (std::size_t i = 0; i < inputBytes; ++i) bytes[i] = static_cast<std::uint8_t>(bytes[i] + 1);
  // The byte count is given on failure too. The caller still sees 0 bytes returned and its output
  // unchanged, which shows that the framework drops the record unless the status is a success.
  kos::requestCompleteWithInformation(request, code == 1 ? kos::STATUS_SUCCESS : kos::STATUS_NOT_IMPLEMENTED,
                                      inputBytes);
}

// Everything set on init comes before createDevice(), and everything that needs the device comes
// after it. The handles go into seen, because control() compares its queue with them and the
// deferred call needs the work item.
kos::NTSTATUS deviceAdd(kos::Driver*, kos::DeviceInit* init) {
  log("add");
  kos::deviceInitSetDeviceType(init, 0x22);
  kos::deviceInitSetIoType(init, kos::IoType::Direct);
  // The callbacks are create, close and cleanup, in that order. Create takes the process from the
  // file and cleanup takes it from the running thread, so a test can see that both agree.
  kos::deviceInitSetFileCallbacks(init, {[](kos::Device*, kos::File* f) {
                                           seen->processes.push_back(kos::fileProcess(f));
                                           log("create");
                                           return kos::STATUS_SUCCESS;
                                         },
                                         [](kos::File*) { log("close"); },
                                         [](kos::File* f) {
                                           seen->processes.push_back(kos::currentProcess());
                                           (void)f;
                                           log("cleanup");
                                         }});
  kos::deviceInitSetPnpPowerCallbacks(init, {[](kos::Device*, const kos::ResourceList* list) {
                                               log("prepare " + std::to_string(kos::resourceCount(list)));
                                               return seen->prepareResult;
                                             },
                                             [](kos::Device*, const kos::ResourceList*) {
                                               log("release");
                                               return kos::STATUS_SUCCESS;
                                             },
                                             [](kos::Device*) {
                                               log("d0 entry");
                                               return kos::STATUS_SUCCESS;
                                             },
                                             [](kos::Device*) {
                                               log("d0 exit");
                                               return kos::STATUS_SUCCESS;
                                             }});
  kos::deviceInitAssignName(init, "\\Device\\test0");
  kos::deviceInitAssignSddl(init, "D:P(A;;GA;;;SY)");
  kos::Device* device = nullptr;
  kos::NTSTATUS status = kos::createDevice(
      init, 64, [](kos::Device*) { log("device cleanup"); }, &device);
  if (!kos::NT_SUCCESS(status)) return status;
  // The new device is already the current one while deviceAdd is still running.
  EXPECT_EQ(kos::currentDevice(), device);
  // Both queues share one handler, which tells them apart by the pointers stored here.
  kos::createQueue(device, {control}, nullptr, &seen->sequential);
  kos::createParallelQueue(device, {control}, nullptr, &seen->parallel);
  kos::createSymbolicLink(device, "\\DosDevices\\test0");
  kos::createDeviceInterface(device, "{24AA3542-2869-483C-B362-48F44D907AEC}");
  kos::InterruptConfig irq;
  // The lock belongs to the fixture's record and not to the device, so it outlives the interrupt
  // that uses it.
  irq.spinLock = &seen->interruptLock;
  irq.isr = [](kos::Interrupt* i, std::uint32_t) {
    // fetch_add returns the value before the addition: 0 means this routine is alone, anything
    // else means another one is still between the two counter updates and is noted as an overlap.
    if (seen->inService.fetch_add(1) != 0) ++seen->overlaps;
    log("isr");
    seen->thread = std::this_thread::get_id();
    seen->inService.fetch_sub(1);
    // Starts the chain the interrupt tests look for: the service routine queues the deferred call,
    // and the deferred call enqueues the work item.
    kos::interruptQueueDpc(i);
    return true;
  };
  irq.dpc = [](kos::Interrupt*, kos::Device*) {
    log("dpc");
    kos::workItemEnqueue(seen->item);
  };
  kos::createInterrupt(device, irq, &seen->interrupt);
  kos::createWorkItem(device,
                      {[](kos::WorkItem*) {
                         log("work item");
                         if (seen->raisesFromWorkItem > 0) {
                           // Counted down before the raise, since the raise leads to another run
                           // of this work item. With a start value of 1 the second run finds 0 and
                           // the chain ends.
                           --seen->raisesFromWorkItem;
                           kos::raiseInterrupt(seen->device);
                         }
                       },
                       nullptr},
                      &seen->item);
  seen->device = device;
  return seen->addResult;
}

// Gives each test a fresh driver object and record. start() brings a device up in the order add,
// prepare, D0 entry; the tests take it down in reverse with d0Exit(), releaseHardware() and
// removeDevice().
class KosDevice : public testing::Test {
 protected:
  void SetUp() override {
    // Set before the driver exists, because its callbacks write through this pointer.
    seen = &seen_;
    object_ = kos::createDriverObject("test");
    kos::DriverConfig config;
    config.deviceAdd = deviceAdd;
    config.unload = [](kos::Driver*) { log("unload"); };
    ASSERT_EQ(kos::createDriver(object_, config, 4, &driver_), kos::STATUS_SUCCESS);
    properties_.hardwareIds = ids_;
    properties_.hardwareIdsBytes = sizeof ids_;
    properties_.hasBusNumber = true;
    properties_.busNumber = 0x1203;
  }
  void TearDown() override {
    // The unload callback logs through seen, so the pointer is cleared only after the driver
    // object is gone.
    kos::deleteDriverObject(object_);
    seen = nullptr;
  }
  // Uses EXPECT and not ASSERT because a fatal googletest assertion returns without a value, which
  // does not compile in a function that returns a pointer.
  kos::Device* start() {
    kos::Device* device = nullptr;
    EXPECT_EQ(kos::addDevice(object_, properties_, &device), kos::STATUS_SUCCESS);
    EXPECT_EQ(kos::prepareHardware(device, &resources_), kos::STATUS_SUCCESS);
    EXPECT_EQ(kos::d0Entry(device), kos::STATUS_SUCCESS);
    return device;
  }

  Seen seen_;
  // "PCI" in two-byte characters takes 6 bytes; its terminator and a second one that closes the
  // list bring it to 10.
  const std::uint8_t ids_[10] = {'P', 0, 'C', 0, 'I', 0, 0, 0, 0, 0};
  kos::DriverObject* object_ = nullptr;
  kos::Driver* driver_ = nullptr;
  kos::DeviceProperties properties_;
  // Two descriptors, which is where the 2 in the logged "prepare 2" comes from.
  kos::ResourceDescriptor descriptors_[2] = {{kos::ResourceType::Memory, 0x1000, 0x100},
                                             {kos::ResourceType::Interrupt, 5, 0}};
  kos::ResourceList resources_{descriptors_, 2};
};

TEST_F(KosDevice, KeepsWhatDeviceAddSet) {
  kos::Device* device = start();
  EXPECT_STREQ(kos::deviceName(device), "\\Device\\test0");
  EXPECT_STREQ(kos::deviceSddl(device), "D:P(A;;GA;;;SY)");
  EXPECT_STREQ(kos::deviceSymbolicLink(device), "\\DosDevices\\test0");
  EXPECT_STREQ(kos::deviceInterface(device, 0), "{24AA3542-2869-483C-B362-48F44D907AEC}");
  EXPECT_EQ(kos::deviceInterface(device, 1), nullptr);
  EXPECT_EQ(kos::deviceType(device), 0x22u);
  EXPECT_EQ(kos::deviceIoType(device), kos::IoType::Direct);
  std::uint32_t bus = 0;
  std::size_t bytes = 0;
  EXPECT_EQ(kos::queryDeviceProperty(device, kos::DeviceProperty::BusNumber, 4, &bus, &bytes), kos::STATUS_SUCCESS);
  EXPECT_EQ(bus, 0x1203u);
  // The fixture supplies a bus number but no address, so this property is reported as missing.
  EXPECT_EQ(kos::queryDeviceProperty(device, kos::DeviceProperty::Address, 4, &bus, &bytes), kos::STATUS_NOT_FOUND);
  char small[4];
  EXPECT_EQ(kos::queryDeviceProperty(device, kos::DeviceProperty::HardwareId, sizeof small, small, &bytes),
            kos::STATUS_BUFFER_TOO_SMALL);
  // The 10 byte list does not fit into 4 bytes, yet the size is still reported, so a caller can
  // learn how much room it needs.
  EXPECT_EQ(bytes, 10u);
  kos::d0Exit(device);
  kos::releaseHardware(device);
  kos::removeDevice(device);
  EXPECT_EQ(seen_.calls,
            (std::vector<std::string>{"add", "prepare 2", "d0 entry", "d0 exit", "release", "device cleanup"}));
}

TEST_F(KosDevice, AFailedAddRemovesTheDeviceItCreated) {
  seen_.addResult = kos::STATUS_INSUFFICIENT_RESOURCES;
  kos::Device* device = nullptr;
  EXPECT_EQ(kos::addDevice(object_, properties_, &device), kos::STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(device, nullptr);
  // Neither prepare nor release appears: a device whose add fails goes straight from creation to
  // its cleanup, and the caller's pointer stays null.
  EXPECT_EQ(seen_.calls, (std::vector<std::string>{"add", "device cleanup"}));
}

TEST_F(KosDevice, RequestsCarryTheFileAndReturnTheRecordOnlyOnSuccess) {
  kos::Device* device = start();
  kos::File* file = nullptr;
  {
    // The scope ends before the first request is sent, so the 77 seen later has to come from the
    // file and not from the calling thread.
    kos::ProcessScope process(77);
    ASSERT_EQ(kos::createFile(device, &file), kos::STATUS_SUCCESS);
  }
  std::uint8_t in[4] = {1, 2, 3, 4}, out[4] = {};
  std::size_t returned = 0;
  EXPECT_EQ(kos::deviceIoControl(file, 1, in, 4, out, 4, &returned), kos::STATUS_SUCCESS);
  EXPECT_EQ(returned, 4u);
  EXPECT_EQ(std::memcmp(out, "\2\3\4\5", 4), 0);
  std::uint8_t untouched[4] = {9, 9, 9, 9};
  EXPECT_EQ(kos::deviceIoControl(file, 2, in, 4, untouched, 4, &returned), kos::STATUS_NOT_IMPLEMENTED);
  EXPECT_EQ(returned, 0u);
  // A tab has the value 9, so this compares with the four bytes the buffer started with.
  EXPECT_EQ(std::memcmp(untouched, "\t\t\t\t", 4), 0);
  EXPECT_EQ(kos::deviceIoControl(file, 1, in, 3, out, 4, &returned), kos::STATUS_BUFFER_TOO_SMALL);
  kos::closeFile(file);
  // Create, both requests and the cleanup ran for process 77.
  ASSERT_EQ(seen_.processes.size(), 5u);
  for (kos::ProcessId p : seen_.processes) EXPECT_EQ(p, 77u);
  for (kos::Irql level : seen_.levels) EXPECT_EQ(level, kos::Irql::Passive);
  kos::d0Exit(device);
  kos::releaseHardware(device);
  kos::removeDevice(device);
}

// The configuration space is read through the bus that added the device,
// from passive or dispatch level; the interrupt service's level reads none.
TEST_F(KosDevice, ReadsTheConfigurationSpaceThroughItsBusBelowTheInterruptLevel) {
  // Read as little-endian words, bytes 72 11 at offset 0 give 0x1172 and E4 0D at offset 2 give
  // 0x0DE4. The array is static so that the callback can use it without a capture.
  static const std::uint8_t kSpace[4] = {0x72, 0x11, 0xE4, 0x0D};
  properties_.readConfig = [](void* context, std::uint32_t offset, void* buffer, std::uint32_t length) {
    ++*static_cast<int*>(context);
    // The offset is checked first, so the subtraction cannot wrap below zero. At offset 3 one byte
    // is left, and a read of two returns 0 instead of a partial result.
    if (offset > sizeof kSpace || length > sizeof kSpace - offset) return 0u;
    std::memcpy(buffer, kSpace + offset, length);
    return length;
  };
  int reads = 0;
  properties_.configContext = &reads;
  // While the trap is in place a fatal error arrives as a FatalError exception, which lets the
  // test go on and look at lastFatal().
  kos::FatalTrap trap;
  kos::Device* device = start();
  std::uint16_t word = 0;
  EXPECT_EQ(kos::readBusConfig(device, 0, &word, sizeof word), 2u);
  EXPECT_EQ(word, 0x1172);
  {
    kos::IrqlScope level(kos::Irql::Dispatch);
    EXPECT_EQ(kos::readBusConfig(device, 2, &word, sizeof word), 2u);
    EXPECT_EQ(word, 0x0DE4);
  }
  EXPECT_EQ(kos::readBusConfig(device, 3, &word, sizeof word), 0u) << "past what the bus holds";
  {
    kos::IrqlScope level(kos::Irql::Device);
    EXPECT_THROW(kos::readBusConfig(device, 0, &word, sizeof word), kos::FatalError);
  }
  EXPECT_EQ(kos::lastFatal().code, kos::FATAL_CONFIG_ABOVE_DISPATCH);
  // The reads at offsets 0, 2 and 3 reached the bus callback; the one at device level was stopped
  // before it.
  EXPECT_EQ(reads, 3);
  kos::d0Exit(device);
  kos::releaseHardware(device);
  kos::removeDevice(device);
}

TEST_F(KosDevice, ARequestLeftIncompleteIsFatalAndFailsTheDevice) {
  kos::FatalTrap trap;
  kos::Device* device = start();
  kos::File* file = nullptr;
  ASSERT_EQ(kos::createFile(device, &file), kos::STATUS_SUCCESS);
  seen_.complete = false;
  std::uint8_t record[4] = {};
  EXPECT_THROW(kos::deviceIoControl(file, 1, record, 4, record, 4, nullptr), kos::FatalError);
  EXPECT_EQ(kos::lastFatal().code, kos::FATAL_REQUEST_NOT_COMPLETED);
  EXPECT_EQ(kos::lastFatal().device, device);
  EXPECT_TRUE(kos::deviceFailed(device));
  // complete is still false, so a request that reached the handler would be fatal again. The plain
  // error status shows that a failed device turns requests away earlier.
  EXPECT_EQ(kos::deviceIoControl(file, 1, record, 4, record, 4, nullptr), kos::STATUS_INVALID_DEVICE_STATE);
  kos::closeFile(file);
  kos::d0Exit(device);
  kos::releaseHardware(device);
  kos::removeDevice(device);
}

TEST_F(KosDevice, AFailedPreparationIsReleasedAgain) {
  seen_.prepareResult = kos::STATUS_DEVICE_CONFIGURATION_ERROR;
  kos::Device* device = nullptr;
  ASSERT_EQ(kos::addDevice(object_, properties_, &device), kos::STATUS_SUCCESS);
  EXPECT_EQ(kos::prepareHardware(device, &resources_), kos::STATUS_DEVICE_CONFIGURATION_ERROR);
  EXPECT_EQ(kos::d0Entry(device), kos::STATUS_INVALID_DEVICE_STATE);
  seen_.prepareResult = kos::STATUS_SUCCESS;
  EXPECT_EQ(kos::prepareHardware(device, &resources_), kos::STATUS_SUCCESS);
  // The framework calls release by itself after the failed prepare, and the device can then be
  // prepared again. The refused d0Entry() left no trace because its callback did not run.
  EXPECT_EQ(seen_.calls, (std::vector<std::string>{"add", "prepare 2", "release", "prepare 2"}));
  kos::releaseHardware(device);
  kos::removeDevice(device);
}

TEST_F(KosDevice, RequestsWaitForTheWorkingState) {
  kos::Device* device = nullptr;
  ASSERT_EQ(kos::addDevice(object_, properties_, &device), kos::STATUS_SUCCESS);
  kos::File* file = nullptr;
  ASSERT_EQ(kos::createFile(device, &file), kos::STATUS_SUCCESS);
  std::uint8_t record[4] = {};
  // A file can be opened on a device that was only added, but its requests fail at once until D0
  // entry has succeeded.
  EXPECT_EQ(kos::deviceIoControl(file, 1, record, 4, record, 4, nullptr), kos::STATUS_INVALID_DEVICE_STATE);
  EXPECT_EQ(kos::d0Entry(device), kos::STATUS_INVALID_DEVICE_STATE);  // not prepared
  kos::closeFile(file);
  kos::removeDevice(device);
}

TEST_F(KosDevice, AnInterruptRunsServiceDeferredCallAndWorkItemOnTheInterruptThread) {
  kos::Device* device = start();
  // Drops the entries from add, prepare and D0 entry, so that only the interrupt's own calls are
  // compared.
  seen_.calls.clear();
  seen_.levels.clear();
  kos::raiseInterrupt(device);
  // The raise returns without waiting for the service, so the records of the interrupt thread are
  // read only after this call.
  kos::waitInterruptsHandled(device);
  EXPECT_NE(seen_.thread, std::this_thread::get_id());
  EXPECT_EQ(seen_.calls, (std::vector<std::string>{"isr", "dpc", "work item"}));
  EXPECT_EQ(seen_.levels, (std::vector<kos::Irql>{kos::Irql::Device, kos::Irql::Dispatch, kos::Irql::Passive}));
  kos::d0Exit(device);
  kos::releaseHardware(device);
  kos::removeDevice(device);
}

TEST_F(KosDevice, AThreadServingWhatItRaisesRunsTheWholeInterruptBeforeTheRaiseReturns) {
  kos::Device* device = start();
  seen_.calls.clear();
  seen_.levels.clear();
  // The work item raises once more, as a driver re-arming its engine does
  // when the data for the next block is already there.
  seen_.raisesFromWorkItem = 1;
  {
    const kos::ServeRaisedInterrupts serving;
    kos::raiseInterrupt(device);
    // No wait is needed before these checks, since the whole chain has run on this thread by the
    // time the raise returns. One extra raise makes two rounds of three calls.
    EXPECT_EQ(seen_.thread, std::this_thread::get_id());
    EXPECT_EQ(seen_.calls, (std::vector<std::string>{"isr", "dpc", "work item", "isr", "dpc", "work item"}));
    EXPECT_EQ(seen_.levels, (std::vector<kos::Irql>{kos::Irql::Device, kos::Irql::Dispatch, kos::Irql::Passive,
                                                    kos::Irql::Device, kos::Irql::Dispatch, kos::Irql::Passive}));
    // Serving on the caller's thread must leave no trace there: the level is passive again and no
    // device is current.
    EXPECT_EQ(kos::currentIrql(), kos::Irql::Passive);
    EXPECT_EQ(kos::currentDevice(), nullptr);
  }
  // Outside the scope the interrupt thread serves again.
  seen_.calls.clear();
  kos::raiseInterrupt(device);
  kos::waitInterruptsHandled(device);
  EXPECT_NE(seen_.thread, std::this_thread::get_id());
  EXPECT_EQ(seen_.calls, (std::vector<std::string>{"isr", "dpc", "work item"}));
  kos::d0Exit(device);
  kos::releaseHardware(device);
  kos::removeDevice(device);
}

TEST_F(KosDevice, AnInterruptRaisedInsideADriverCallbackGoesToTheInterruptThread) {
  kos::Device* device = start();
  kos::File* file = nullptr;
  ASSERT_EQ(kos::createFile(device, &file), kos::STATUS_SUCCESS);
  seen_.calls.clear();
  // A request's callback may hold the driver's locks its interrupt path
  // takes: what it raises is never served on its thread.
  const kos::ServeRaisedInterrupts serving;
  std::uint8_t record[4] = {};
  EXPECT_EQ(kos::deviceIoControl(file, 9, record, 4, record, 4, nullptr), kos::STATUS_SUCCESS);
  // Needed although this thread has a serving scope: the raise came from inside the request
  // callback, so the interrupt thread runs the chain and may still be busy when the request
  // returns.
  kos::waitInterruptsHandled(device);
  EXPECT_NE(seen_.thread, std::this_thread::get_id());
  EXPECT_EQ(seen_.calls, (std::vector<std::string>{"isr", "dpc", "work item"}));
  kos::closeFile(file);
  kos::d0Exit(device);
  kos::releaseHardware(device);
  kos::removeDevice(device);
}

TEST_F(KosDevice, InterruptsRaisedByAServingThreadAndByOthersAreEachServedOnceOneAtATime) {
  kos::Device* device = start();
  seen_.calls.clear();
  seen_.levels.clear();
  constexpr int kRaises = 300;
  std::thread clock([&] {
    // The scope is opened inside the thread function because it applies to the thread that creates
    // it. The other thread has none, so its raises go to the interrupt thread and the two compete
    // for the same device.
    const kos::ServeRaisedInterrupts serving;
    for (int i = 0; i < kRaises; ++i) kos::raiseInterrupt(device);
  });
  std::thread other([&] {
    for (int i = 0; i < kRaises; ++i) {
      kos::raiseInterrupt(device);
      kos::workItemEnqueue(seen_.item);
    }
  });
  clock.join();
  other.join();
  // The joins only prove that all raises were made; the interrupt thread may still have some of
  // them to serve.
  kos::waitInterruptsHandled(device);
  const auto count = [&](const char* call) { return std::count(seen_.calls.begin(), seen_.calls.end(), call); };
  // Interrupts are not merged: 300 raises from each of two threads give exactly 600 service
  // routines and 600 deferred calls.
  EXPECT_EQ(count("isr"), 2 * kRaises);
  EXPECT_EQ(count("dpc"), 2 * kRaises);
  EXPECT_GE(count("work item"), 1);
  // The upper bound is 600 runs queued by deferred calls plus 300 queued directly. The count may
  // fall far below that, since queuing an item that is still waiting adds no run.
  EXPECT_LE(count("work item"), 3 * kRaises);
  EXPECT_EQ(seen_.overlaps.load(), 0);
  // Each deferred call follows its own service routine.
  for (std::size_t i = 0; i < seen_.calls.size(); ++i) {
    if (seen_.calls[i] == "dpc") {
      // Keeps the index i - 1 valid. A work item may run between one interrupt and the next, but
      // not between a service routine and its deferred call.
      ASSERT_GT(i, 0u);
      EXPECT_EQ(seen_.calls[i - 1], "isr") << i;
    }
  }
  kos::d0Exit(device);
  kos::releaseHardware(device);
  kos::removeDevice(device);
}

TEST_F(KosDevice, AWorkItemQueuedOutsideAnInterruptRunsOnceOnTheInterruptThreadUntilDeleted) {
  kos::Device* device = start();
  seen_.calls.clear();
  seen_.levels.clear();
  {
    kos::IrqlScope level(kos::Irql::Dispatch);  // as from a timer callback
    kos::workItemEnqueue(seen_.item);
    kos::workItemEnqueue(seen_.item);
  }
  kos::waitInterruptsHandled(device);
  EXPECT_LE(seen_.calls.size(), 2u);  // the second may find it still queued
  ASSERT_GE(seen_.calls.size(), 1u);
  EXPECT_EQ(seen_.calls[0], "work item");
  // The item was queued at dispatch level but runs at passive level, so the level of the queuing
  // thread is not carried over.
  EXPECT_EQ(seen_.levels[0], kos::Irql::Passive);
  seen_.calls.clear();
  kos::deleteWorkItem(seen_.item);
  // Queuing a deleted item has no effect, neither from here nor from the deferred call, which
  // still uses the same handle. That is why the calls end with "dpc".
  kos::workItemEnqueue(seen_.item);
  kos::raiseInterrupt(device);  // its deferred call queues the item again
  kos::waitInterruptsHandled(device);
  EXPECT_EQ(seen_.calls, (std::vector<std::string>{"isr", "dpc"}));
  kos::d0Exit(device);
  kos::releaseHardware(device);
  kos::removeDevice(device);
}

TEST_F(KosDevice, AForwardedRequestNoLongerHoldsTheSequentialQueue) {
  kos::Device* device = start();
  kos::File* file = nullptr;
  ASSERT_EQ(kos::createFile(device, &file), kos::STATUS_SUCCESS);
  // This call blocks until release is set, so it needs a thread of its own. Its request passes
  // through the sequential queue and then waits on the parallel one.
  std::thread parked([&] {
    std::uint8_t record[4] = {};
    EXPECT_EQ(kos::deviceIoControl(file, 7, record, 4, record, 4, nullptr), kos::STATUS_SUCCESS);
  });
  // Sent while the first is parked: served at once.
  std::uint8_t record[4] = {1, 2, 3, 4};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(kos::deviceIoControl(file, 1, record, 4, record, 4, nullptr), kos::STATUS_SUCCESS);
  // The same buffer is input and output, so each round adds one to what the last one left: 1
  // becomes 4 after three.
  EXPECT_EQ(record[0], 4);
  // Has to come before the join, because the parked request does not complete until the event is
  // set.
  seen_.release.set();
  parked.join();
  kos::closeFile(file);
  kos::d0Exit(device);
  kos::releaseHardware(device);
  kos::removeDevice(device);
}

// Two callers that each send back to back from one thread: every request
// that waits is presented before the next one of the caller just served, so
// neither holds the queue twice in a row while the other waits.
TEST_F(KosDevice, TheSequentialQueuePresentsWaitingRequestsInTheOrderTheyCame) {
  kos::Device* device = start();
  kos::File* files[2] = {};
  for (kos::ProcessId p : {1u, 2u}) {
    kos::ProcessScope process(p);
    ASSERT_EQ(kos::createFile(device, &files[p - 1]), kos::STATUS_SUCCESS);
  }
  // Each call returns only when its request is complete, so a caller has at most one request in
  // the queue at a time.
  const auto flood = [](kos::File* file, int requests) {
    std::uint8_t record[4] = {};
    for (int i = 0; i < requests; ++i)
      EXPECT_EQ(kos::deviceIoControl(file, 11, record, 4, record, 4, nullptr), kos::STATUS_SUCCESS);
  };
  // Both counts set first: the flood's first request is held until the
  // second caller's first one waits, however late that thread runs.
  seen_.left[1] = 60;
  // These counts have to match the numbers of requests passed to flood(), as control() takes one
  // off for each request it is presented.
  seen_.left[2] = 20;
  std::thread flooder(flood, files[0], 60);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the flood holds the queue
  flood(files[1], 20);
  flooder.join();

  // From the second caller's first to its last request the two alternate.
  const auto first = std::find(seen_.served.begin(), seen_.served.end(), 2u);
  // base() of the reverse iterator points one past the last 2, so the range from first to last
  // includes that request.
  const auto last = std::find(seen_.served.rbegin(), seen_.served.rend(), 2u).base();
  ASSERT_NE(first, seen_.served.end());
  EXPECT_EQ(std::count(first, last, 2u), 20);
  // Twenty requests of the second caller have nineteen gaps between them, and strict alternation
  // puts one request of the first caller in each.
  EXPECT_GE(std::count(first, last, 1u), 19) << "the flood went on meanwhile";
  int longestRun = 0, run = 0;
  for (auto i = first; i != last; ++i) {
    // Any request of the second caller resets the run, so longestRun is the most the first caller
    // was served in a row inside the range.
    run = *i == 1u ? run + 1 : 0;
    longestRun = std::max(longestRun, run);
  }
  EXPECT_LE(longestRun, 1) << "requests of the first caller in a row while the second waited";
  for (kos::File* f : files) kos::closeFile(f);
  kos::d0Exit(device);
  kos::releaseHardware(device);
  kos::removeDevice(device);
}

}  // namespace
