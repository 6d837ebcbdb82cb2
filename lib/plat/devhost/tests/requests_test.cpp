// The board driver behind plat's device I/O: what the device host adds to
// the driver's own objects (the started stacks and their interfaces, the
// completion mapping, the files with their process, the BARs and the
// interrupt line of the simulated function, the description's bus
// location).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "board_sim/KorvaBoardSim.h"
#include "host_fixture.h"
#include "korva/korva_os_test.h"
#include "korva/korva_results.h"
#include "pcisim/AvalonFunction.h"
#include "pcisim/BoardModel.h"
#include "plat/device_host.h"
#include "plat/memory.h"

namespace devhost_test {
namespace {

using korva::t_ioctl_data;

class DeviceHostRequests : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    writeMachine(korvaDevice(kBoardA, kSlot2, 0x1203, 5u << 16 | 1u));
    handle_ = open(0);
    ASSERT_NE(handle_, plat::INVALID_HANDLE_VALUE);
  }
  std::uint32_t bar1(std::uint32_t offset) {
    std::uint32_t value = 0;
    EXPECT_TRUE(function(kBoardA).read32(1, offset, value));
    return value;
  }
  plat::HANDLE handle_ = plat::INVALID_HANDLE_VALUE;
};

TEST_F(DeviceHostRequests, StartedDevicesGetTheDriversNamesAndInterfacesInMachineOrder) {
  writeMachine(korvaDevice(kBoardA, kSlot2) + korvaDevice(kBoardB, kSlot3) +
               korvaDevice("PCI\\VEN_1172&DEV_0DE5&SUBSYS_00000000&REV_01\\4&1&0&20", "") +
               korvaDevice("PCI\\VEN_1172&DEV_0DE6&SUBSYS_00000000&REV_01\\4&1&0&28", "") +
               "<device instance='PCI\\VEN_1172&amp;DEV_0004\\4&amp;1&amp;0&amp;30' service='vema2'>"
               "<interface guid='{24AA3542-2869-483C-B362-48F44D907AEC}' path='\\\\?\\vema2'/></device>");
  const std::vector<std::string> paths = interfacePaths();
  EXPECT_EQ(
      paths,
      (std::vector<std::string>{
          "\\\\?\\PCI#VEN_1172&DEV_0006&SUBSYS_00000000&REV_01#4&1&0&10#{24AA3542-2869-483C-B362-48F44D907AEC}",
          "\\\\?\\PCI#VEN_1172&DEV_0006&SUBSYS_00000000&REV_01#4&1&0&18#{24AA3542-2869-483C-B362-48F44D907AEC}"}));
  EXPECT_STREQ(kos::deviceName(host().device(kBoardA)), "\\Device\\korva0");
  EXPECT_STREQ(kos::deviceSymbolicLink(host().device(kBoardA)), "\\DosDevices\\korva0");
  EXPECT_STREQ(kos::deviceName(host().device(kBoardB)), "\\Device\\korva1");
  EXPECT_STREQ(kos::deviceSymbolicLink(host().device(kBoardB)), "\\DosDevices\\korva1");

  // The functions that did not start are absent from the lists of present
  // devices, whose class they share.
  EXPECT_TRUE(traced("Unknown vendor/device IDs: 1172/de5"));
  // The Avalon function has no board behind it: its registers read all
  // ones, and the back end built for it finds the board gone.
  EXPECT_TRUE(traced("instantiating avalon"));
  EXPECT_TRUE(logged("DEV_0DE6&SUBSYS_00000000&REV_01\\4&1&0&28: prepare hardware failed"));
  EXPECT_FALSE(traced("instantiating legacy") && traced("back end not built in this driver: legacy"));
  // A device of the other kernel driver, which is not built: absent, its
  // description's interface is no device of the host.
  EXPECT_TRUE(logged("no driver of service vema2 is built"));
  const plat::GUID klass = *plat::guidFromString("{6B4A3C2E-0D1F-4A5B-9C8D-7E6F5A4B3C2D}");
  plat::HDEVINFO set = plat::SetupDiGetClassDevsA(&klass, nullptr, nullptr, plat::DIGCF_PRESENT);
  plat::SP_DEVINFO_DATA data{};
  data.cbSize = sizeof data;
  plat::DWORD present = 0;
  while (plat::SetupDiEnumDeviceInfo(set, present, &data)) ++present;
  plat::SetupDiDestroyDeviceInfoList(set);
  EXPECT_EQ(present, 2u);
}

TEST_F(DeviceHostRequests, CompletionsMapToWin32ErrorsAndAFailedCallReturnsNothing) {
  const struct {
    const char* name;
    std::uint32_t code;
    t_ioctl_data record;
    plat::DWORD in, out;
    plat::DWORD error;  // 0: the call succeeds
    const char* line;
  } cases[] = {
      {"hello", korva::KORVA_SAY_HELLO, record(99), 32, 32, 0, "ioctl: Seas oida!"},
      {"31 bytes", korva::KORVA_SAY_HELLO, record(99), 31, 32, plat::ERROR_GEN_FAILURE, nullptr},
      {"33 bytes", korva::KORVA_SAY_HELLO, record(99), 33, 32, plat::ERROR_GEN_FAILURE,
       "ioctl: input buffer size (33) is not what's expected (32) (command 2236420)"},
      {"no handler", 0x222054, record(1), 32, 32, plat::ERROR_INVALID_FUNCTION,
       "ioctl: invalid command: 2236500 (humbug)"},
      {"BAR 9", korva::KORVA_BAR_GET, record(2, {9, 0}), 32, 32, plat::ERROR_INVALID_FUNCTION,
       "ioctl: cannot read from invalid BAR #9"},
      {"data type", korva::KORVA_PCI_BOARD_RESET, record(2), 32, 32, plat::ERROR_INVALID_FUNCTION, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer a = send(handle_, c.code, c.record, c.in, c.out);
    EXPECT_EQ(a.ok, c.error == 0);
    EXPECT_EQ(a.error, c.error);
    if (c.line) {
      EXPECT_TRUE(traced(c.line)) << c.line;
    }
    if (c.error == 0) {
      EXPECT_EQ(a.returned, 32u);
      EXPECT_EQ(a.record.result(), korva::ApiSuccess);
    } else {
      EXPECT_EQ(a.returned, 0u);
      EXPECT_EQ(a.record.u32(0), 0xEEEEEEEEu);  // the caller's buffer stays as it was
    }
  }
}

TEST_F(DeviceHostRequests, BarRequestsReachTheSimulatedFunctionsRegisters) {
  // The identity registers the simulation gives the entry.
  Answer a{};
  std::uint32_t nonZero = 0;
  for (std::uint32_t offset : {0x00u, 0x04u, 0x0Cu}) {
    a = send(handle_, korva::KORVA_BAR_GET, record(2, {1, offset}));
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.record.result(), korva::ApiSuccess);
    EXPECT_EQ(a.record.u32(16), bar1(offset)) << offset;
    nonZero |= a.record.u32(16);
  }
  EXPECT_NE(nonZero, 0u);

  a = send(handle_, korva::KORVA_BAR_GET, record(2, {1, 6, 77}));
  EXPECT_EQ(a.record.result(), korva::ApiUnalignedBARAccess);
  EXPECT_EQ(a.record.u32(16), 77u);

  // Past BAR 1's 64 KiB: the record comes back and the registers are left.
  a = send(handle_, korva::KORVA_BAR_SET, record(2, {1, 0x10000, 5}));
  EXPECT_EQ(a.record.result(), korva::ApiInvalidRegister);

  ASSERT_EQ(send(handle_, korva::KORVA_BAR_SET, record(2, {0, 0x20, 0xABCD})).record.result(), korva::ApiSuccess);
  std::uint32_t bar0 = 0;
  ASSERT_TRUE(function(kBoardA).read32(0, 0x20, bar0));
  EXPECT_EQ(bar0, 0xABCDu);

  // The clock-source rule: the lowest source of the written bits.
  ASSERT_EQ(send(handle_, korva::KORVA_BAR_SET, record(2, {1, 0x50, 0x0FFF0000})).record.result(), korva::ApiSuccess);
  EXPECT_EQ(bar1(0x50), 0x10000u);
}

// Records the bridge commands that reach the function's BAR 1.
struct BridgeRecorder {
  void onWrite(sim::KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value) { commands.push_back(value); }
  std::vector<std::uint32_t> commands;
};

TEST_F(DeviceHostRequests, EachD0EntryInitialisesTheI2cCoreOnTheWire) {
  BridgeRecorder recorder;
  function(kBoardA).withBoard([&](pcisim::BoardModel* b) {
    b->registerModel().bar().addWriteCallback(1, 0x54, &recorder, &BridgeRecorder::onWrite);
  });
  kos::Device* device = host().device(kBoardA);
  for (int entry = 0; entry < 2; ++entry) {
    recorder.commands.clear();
    ASSERT_EQ(kos::d0Exit(device), kos::STATUS_SUCCESS);
    ASSERT_EQ(kos::d0Entry(device), kos::STATUS_SUCCESS);
    EXPECT_EQ(recorder.commands, (std::vector<std::uint32_t>{0x00000, 0x70000, 0x00000, 0x70100, 0x00100, 0x70041,
                                                             0x00041, 0x702C0, 0x002C0}));
  }
  function(kBoardA).withBoard(
      [&](pcisim::BoardModel* b) { b->registerModel().bar().removeWriteCallbacks(1, 0x54, &recorder); });
  const auto core = function(kBoardA).withBoard(
      [](pcisim::BoardModel* b) { return b->i2c().coreRegister(pcisim::I2cCore::kPrescaleLow); });
  EXPECT_EQ(core, 0x41u);
}

TEST_F(DeviceHostRequests, ClockSourcesAndTheI2cCoresFailureKnobs) {
  EXPECT_EQ(send(handle_, korva::KORVA_I2C_SET_CLOCKSOURCE, record(5, {12})).record.result(), korva::ApiSuccess);
  EXPECT_EQ(bar1(0x50), 0x08000000u);
  EXPECT_EQ(send(handle_, korva::KORVA_I2C_SET_CLOCKSOURCE, record(5, {13})).record.result(),
            korva::ApiI2CInvalidClocksource);
  ASSERT_EQ(send(handle_, korva::KORVA_I2C_SET_CLOCKSOURCE, record(5, {0})).record.result(), korva::ApiSuccess);

  struct Case {
    const char* name;
    pcisim::I2cCore::Knobs knobs;
    std::uint32_t code;
    std::uint32_t result;
    const char* line;
  };
  pcisim::I2cCore::Knobs noAck, arbitration, stuck;
  noAck.noAcknowledge = true;
  arbitration.arbitrationLost = true;
  stuck.stuckStatus = 0x40;
  const Case cases[] = {
      {"no acknowledge", noAck, korva::KORVA_I2C_WRITEBYTE_STARTNOSTOP, korva::ApiI2CNoAckSeen,
       "i2c start failed: clock None(0), addr 0x42 (0x21+w)"},
      {"arbitration", arbitration, korva::KORVA_I2C_WRITEBYTE_STARTNOSTOP, korva::ApiI2CArbitrationLost,
       "i2c/wb: sending 9 stop bits to recover from arbitration loss"},
      {"stuck 0x40", stuck, korva::KORVA_I2C_READBYTE_NOSTARTNOSTOP, korva::ApiI2CTimeout,
       "i2c wb: read nostartnostop: timeout after 200 retries, interval 50 us"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    function(kBoardA).withBoard([&](pcisim::BoardModel* b) { b->i2c().setKnobs(c.knobs); });
    const Answer a = send(handle_, c.code, record(5, {0x42}));
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.record.result(), c.result);
    EXPECT_TRUE(traced(c.line)) << c.line;
    function(kBoardA).withBoard([&](pcisim::BoardModel* b) { b->i2c().setKnobs({}); });
  }
}

TEST_F(DeviceHostRequests, AResetCountsTheHandlesOfEveryFile) {
  plat::HANDLE second = open(0);
  ASSERT_NE(second, plat::INVALID_HANDLE_VALUE);
  EXPECT_EQ(send(handle_, korva::KORVA_PCI_BOARD_RESET, record(1)).record.result(), korva::ApiDeviceInUse);
  EXPECT_TRUE(logged("board is open multiple (2) times"));
  const std::uint32_t resets = function(kBoardA).withBoard([](pcisim::BoardModel* b) { return b->resetCount(); });
  plat::CloseHandle(second);
  EXPECT_EQ(send(handle_, korva::KORVA_PCI_BOARD_RESET, record(1)).record.result(), korva::ApiSuccess);
  EXPECT_EQ(function(kBoardA).withBoard([](pcisim::BoardModel* b) { return b->resetCount(); }), resets + 1);
  EXPECT_EQ(bar1(0x08) & 0x1111u, 0u);
}

TEST_F(DeviceHostRequests, DiagnosticsReadTheDescriptionsLocationAndTheCallersMemory) {
  Answer a = send(handle_, korva::KORVA_GET_PCI_LOCATION, record(5));
  EXPECT_EQ(a.record.result(), korva::ApiSuccess);
  EXPECT_EQ(a.record.u32(8), 0x12u);
  EXPECT_EQ(a.record.u32(12), 0x03u);
  EXPECT_EQ(a.record.u32(16), 5u);
  EXPECT_EQ(a.record.u32(20), 1u);

  const struct {
    std::uint32_t code;
    const char* text;
  } texts[] = {{korva::KORVA_GET_VERSION_INFO_DESCRIPTION, "VELMARIS KORVA Driver"},
               {korva::KORVA_GET_VERSION_INFO_HG_REV, "11034"},
               {korva::KORVA_GET_VERSION_INFO_DKMS_VERSION, "8.3.1.0"},
               {korva::KORVA_GET_VERSION_INFO_API_VERSION, "8.3.1.11034"}};
  for (const auto& t : texts) {
    a = send(handle_, t.code, record(10));
    EXPECT_EQ(a.record.result(), korva::ApiSuccess) << t.text;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.record.bytes + 8)), t.text);
  }

  auto* buffer = static_cast<std::uint8_t*>(
      plat::VirtualAlloc(nullptr, 4096, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE));
  ASSERT_NE(buffer, nullptr);
  const auto test = [&](const void* address) {
    const auto at = reinterpret_cast<std::uint64_t>(address);
    return send(handle_, korva::KORVA_OS_TEST_USER_MEMORY_ACCESS,
                record(5, {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at >> 32), 16, 0xFF}))
        .record.result();
  };
  std::memset(buffer, 0xFF, 16);
  EXPECT_EQ(test(buffer), korva::ApiSuccess);
  EXPECT_EQ(std::count(buffer, buffer + 16, 0x00), 16);
  std::memset(buffer, 0xFF, 16);
  buffer[4] = 0x00;
  EXPECT_EQ(test(buffer), korva::ApiFailed);
  EXPECT_EQ(std::count(buffer, buffer + 16, 0xFF), 15);
  plat::VirtualFree(buffer, 0, plat::MEM_RELEASE);
  std::uint8_t notAllocated[16];
  std::memset(notAllocated, 0xFF, sizeof notAllocated);
  EXPECT_EQ(test(notAllocated), korva::ApiFixmeError);
  EXPECT_EQ(notAllocated[0], 0xFF);

  EXPECT_EQ(send(handle_, korva::KORVA_OS_TEST_WAIT_FOR_TIMER, record(5, {10})).record.result(), korva::ApiSuccess);
  EXPECT_TRUE(traced("os_test: timer expired"));
  EXPECT_EQ(send(handle_, korva::KORVA_OS_TEST_CRASH, record(1)).record.result(), korva::ApiUnsupportedFunction);
}

// An Avalon board that disappears while its ring runs (every register
// reads all ones): the next poll answers that the device failed, and so
// does every poll after it, instead of counting scans no board delivers.
TEST_F(HostFixture, AnAvalonBoardGoneWhileItsRingRunsFailsTheNextPoll) {
  const char kAvalon[] = "PCI\\VEN_1172&DEV_0DE4&SUBSYS_00000000&REV_01\\4&1&0&20";
  writeMachine(korvaDevice(kAvalon,
                           "<KEY BaseModel='0200000C' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                           "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"));
  plat::HANDLE h = open(0);
  ASSERT_NE(h, plat::INVALID_HANDLE_VALUE);
  constexpr std::size_t kRingBytes = 4 * 4096;
  void* ring = plat::VirtualAlloc(nullptr, kRingBytes, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE);
  ASSERT_NE(ring, nullptr);
  const auto at = reinterpret_cast<std::uint64_t>(ring);
  ASSERT_EQ(send(h, korva::KORVA_SYNC_DMA_BUFFER_INIT,
                 record(3, {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at >> 32), 16, 256, 4, 0}))
                .record.result(),
            korva::ApiSuccess);
  ASSERT_EQ(send(h, korva::KORVA_SYNC_DMA_ALLOC, record(16, {0})).record.result(), korva::ApiSuccess);
  ASSERT_EQ(send(h, korva::KORVA_SYNC_DMA_START, record(16, {0})).record.result(), korva::ApiSuccess);
  ASSERT_EQ(send(h, korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, record(4, {0})).record.result(), korva::ApiSuccess);

  pcisim::AvalonFunction::Knobs gone;
  gone.boardGone = true;
  function(kAvalon).avalon()->setKnobs(gone);
  const struct {
    std::uint32_t code;
    korva::t_ioctl_data record;
  } polls[] = {{korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, record(4, {0})},
               {korva::KORVA_SYNC_BUFFER_GET_CUR_START_POS, record(4, {0})},
               {korva::KORVA_SYNC_BUFFER_SET_FREE_SAMPLES, record(4, {0, 0})},
               {korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, record(4, {0})}};
  for (const auto& p : polls)
    EXPECT_EQ(send(h, p.code, p.record).record.result(), korva::ApiFailed) << std::hex << p.code;
  EXPECT_TRUE(logged("the board is gone"));
  send(h, korva::KORVA_SYNC_DMA_PARTIAL_CLOSE, record(16, {0}));  // the ring's memory is the driver's no more
  plat::VirtualFree(ring, 0, plat::MEM_RELEASE);
}

// A register of all ones says that the board is gone only when its
// configuration space agrees: on an Avalon board that is there, a register
// written all ones reads back so and the device stays sound; once the board
// left the bus (its vendor ID reads all ones too), the first register read
// fails the device, with no ring run before.
TEST_F(HostFixture, ARegisterOfAllOnesFailsTheDeviceOnlyWhenTheVendorIdReadsAllOnesToo) {
  const char kAvalon[] = "PCI\\VEN_1172&DEV_0DE4&SUBSYS_00000000&REV_01\\4&1&0&20";
  writeMachine(korvaDevice(kAvalon,
                           "<KEY BaseModel='0200000C' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                           "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"));
  plat::HANDLE h = open(0);
  ASSERT_NE(h, plat::INVALID_HANDLE_VALUE);
  constexpr std::uint32_t kInputModes = 0x40C0;  // BAR 1, a register that keeps what is written
  ASSERT_EQ(send(h, korva::KORVA_BAR_SET, record(2, {1, kInputModes, 0xFFFFFFFF})).record.result(), korva::ApiSuccess);
  const Answer ones = send(h, korva::KORVA_BAR_GET, record(2, {1, kInputModes}));
  EXPECT_EQ(ones.record.result(), korva::ApiSuccess);
  EXPECT_EQ(ones.record.u32(16), 0xFFFFFFFFu);
  EXPECT_EQ(send(h, korva::KORVA_SAY_HELLO, record(1)).record.result(), korva::ApiSuccess);
  EXPECT_FALSE(logged("the board is gone"));

  pcisim::AvalonFunction::Knobs gone;
  gone.boardGone = true;
  function(kAvalon).avalon()->setKnobs(gone);
  std::uint16_t vendor = 0;
  ASSERT_TRUE(function(kAvalon).readConfigOnBus(0, &vendor, sizeof vendor));
  EXPECT_EQ(vendor, 0xFFFF);
  EXPECT_EQ(send(h, korva::KORVA_BAR_GET, record(2, {1, 0x00})).record.result(), korva::ApiFailed);
  EXPECT_EQ(send(h, korva::KORVA_SAY_HELLO, record(1)).record.result(), korva::ApiFailed);
  EXPECT_TRUE(logged("BAR1+0x0 reads all ones and so does the vendor ID: the board is gone"));
}

// The loader's simulation-speed settings reach the machine when the host
// starts: its I2C buses move bytes without their bus time, and the driver's
// busy waits end at once, each only when the loader says so; without a
// word from it the functions keep the pace of hardware.
TEST_F(HostFixture, TheLoadersSimulationSpeedSettingsReachTheFunctions) {
  // A paced case waits out one short stall. A skipping case sends the
  // longest stalls the driver takes, kStalls of them back to back: waited
  // out they would take kStalls seconds, so half of that still tells a
  // skipped wait from a waited one on a machine as slow as it gets.
  constexpr std::uint32_t kPacedStallUs = 300000;
  constexpr std::uint32_t kStalls = 4;
  constexpr auto kAllStalls = std::chrono::microseconds(std::uint64_t{kStalls} * korva::OS_TEST_MAX_UDELAY_US);
  const struct {
    const char* name;
    std::uint32_t flags;
    bool i2cPaced;
    bool stallsWait;
  } cases[] = {
      {"hardware pace", 0, true, true},
      {"unpaced buses", kPlatHostI2cUnpaced, false, true},
      {"settling waits skipped", kPlatHostStallsSkipped, true, false},
      {"both", kPlatHostI2cUnpaced | kPlatHostStallsSkipped, false, false},
      {"hardware pace again", 0, true, true},
  };
  writeMachine(korvaDevice(kBoardA, kSlot2));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plat::setDeviceHostTiming([flags = c.flags] { return flags; });
    plat::resetDeviceHost();
    plat::HANDLE h = open(0);
    ASSERT_NE(h, plat::INVALID_HANDLE_VALUE);
    EXPECT_EQ(pcisim::BoardModel::i2cAtBusSpeed(), c.i2cPaced);
    const auto begin = std::chrono::steady_clock::now();
    if (c.stallsWait) {
      EXPECT_EQ(send(h, korva::KORVA_OS_TEST_UDELAY, record(5, {kPacedStallUs})).record.result(), korva::ApiSuccess);
      EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::microseconds(kPacedStallUs));
    } else {
      for (std::uint32_t i = 0; i < kStalls; ++i)
        EXPECT_EQ(send(h, korva::KORVA_OS_TEST_UDELAY, record(5, {korva::OS_TEST_MAX_UDELAY_US})).record.result(),
                  korva::ApiSuccess);
      EXPECT_LT(std::chrono::steady_clock::now() - begin, kAllStalls / 2);
    }
  }
  plat::setDeviceHostTiming(nullptr);
}

TEST_F(DeviceHostRequests, AFileActsForTheProcessThatOpenedIt) {
  plat::HANDLE other = open(0, 4711);
  ASSERT_NE(other, plat::INVALID_HANDLE_VALUE);
  // A start makes this file the bus owner; the other process's file waits.
  ASSERT_EQ(send(handle_, korva::KORVA_I2C_WRITEBYTE_STARTNOSTOP, record(5, {0xA0})).record.result(),
            korva::ApiSuccess);
  EXPECT_EQ(send(other, korva::KORVA_I2C_WRITEBYTE_STARTNOSTOP, record(5, {0xA0})).record.result(),
            korva::ApiI2CBusNotOwned);
  // Its handle gone, the bus is free again.
  plat::CloseHandle(handle_);
  handle_ = plat::INVALID_HANDLE_VALUE;
  EXPECT_EQ(send(other, korva::KORVA_I2C_WRITEBYTE_STARTNOSTOP, record(5, {0xA0})).record.result(), korva::ApiSuccess);
  EXPECT_EQ(send(other, korva::KORVA_I2C_WRITEBYTE_NOSTARTSTOP, record(5, {0x00})).record.result(), korva::ApiSuccess);
}

TEST_F(DeviceHostRequests, AChangedDescriptionRestartsTheMachine) {
  writeMachine(korvaDevice(kBoardB, kSlot3));
  EXPECT_EQ(interfacePaths().size(), 1u);
  EXPECT_EQ(host().device(kBoardA), nullptr);
  ASSERT_NE(host().device(kBoardB), nullptr);
  EXPECT_STREQ(kos::deviceName(host().device(kBoardB)), "\\Device\\korva0");
  // A handle of the stopped device answers, and nothing runs for it.
  const Answer a = send(handle_, korva::KORVA_SAY_HELLO, record(1));
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.error, plat::ERROR_DEVICE_NOT_CONNECTED);
  plat::HANDLE fresh = open(0);
  ASSERT_NE(fresh, plat::INVALID_HANDLE_VALUE);
  EXPECT_TRUE(send(fresh, korva::KORVA_SAY_HELLO, record(1)).ok);
}

// The functions keep their files below the root the host started under: a
// new root with the same description starts the machine again there.
TEST_F(DeviceHostRequests, ANewPlatformRootRestartsTheMachineForTheSameDescription) {
  const std::filesystem::path first = root();
  const std::filesystem::path second = korva_test::makeTempFolder("korva-devhost-root");
  ::setenv("KORVA_PLAT_ROOT", second.c_str(), 1);
  std::filesystem::create_directories(second / "machine");
  writeMachine(korvaDevice(kBoardA, kSlot2, 0x1203, 5u << 16 | 1u));
  EXPECT_EQ(interfacePaths().size(), 1u);
  const std::filesystem::path eeprom = function(kBoardA).board()->eepromFile();
  EXPECT_EQ(eeprom.string().rfind(second.string(), 0), 0u) << eeprom;
  EXPECT_TRUE(std::filesystem::exists(eeprom));
  // The old root's device is gone with its machine.
  EXPECT_EQ(send(handle_, korva::KORVA_SAY_HELLO, record(1)).error, plat::ERROR_DEVICE_NOT_CONNECTED);
  plat::resetDeviceHost();
  ::setenv("KORVA_PLAT_ROOT", first.c_str(), 1);
  std::filesystem::remove_all(second);
}

// The machine's clock runs in real time from the host's start: it moves on
// by itself and never gets ahead of the time that really passed.
TEST_F(HostFixture, TheMachinesClockFollowsTheRealTime) {
  const auto before = std::chrono::steady_clock::now();
  writeMachine(korvaDevice(kBoardA, kSlot2));
  ASSERT_EQ(interfacePaths().size(), 1u);
  const pcisim::PciMachine& machine = host().machine();
  const auto deadline = before + std::chrono::seconds(10);
  while (machine.now() < 50000000 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::uint64_t reading = machine.now();
  const auto passed = std::chrono::steady_clock::now() - before;
  EXPECT_GE(reading, 50000000u);
  EXPECT_LE(reading, static_cast<std::uint64_t>(std::chrono::nanoseconds(passed).count()));
}

TEST_F(HostFixture, WithoutTheHostTheDriversDevicesAreAbsentAndTheReasonLogged) {
  plat::useDeviceHost(nullptr);  // load it from this program's folder, where it is not
  writeMachine(korvaDevice(kBoardA, kSlot2));
  EXPECT_TRUE(interfacePaths().empty());
  EXPECT_TRUE(logged("device host: cannot load "));
  EXPECT_TRUE(logged("libkorva_devhost.so"));
  EXPECT_TRUE(logged("device host: the devices of the kernel drivers are absent"));
  plat::HANDLE h = plat::CreateDeviceFileA(
      "\\\\?\\PCI#VEN_1172&DEV_0006&SUBSYS_00000000&REV_01#4&1&0&10#{24AA3542-2869-483C-B362-48F44D907AEC}",
      plat::GENERIC_READ, 0, plat::OPEN_EXISTING, 0);
  EXPECT_EQ(h, plat::INVALID_HANDLE_VALUE);
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace devhost_test
