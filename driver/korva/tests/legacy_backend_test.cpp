// The legacy back end on a simulated 1172:0006 function: its BARs mapped
// through the kernel services over the PCI simulation, as the device host
// maps them, so every register the driver touches is the simulator's.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "board_fixture.h"
#include "korva/korva_results.h"
#include "korva/leg_hw_builder.h"
#include "korva_test/plat_root.h"
#include "pcisim/PciMachine.h"
#include "plat/devices.h"
#include "plat/memory.h"

namespace {

using korva::t_ioctl_data;
using korva_test::BoardFixture;

// One BAR of a simulated function, reached by physical address as a bus
// would: an address no decoding BAR holds reads all ones. Writes are kept
// in order for the checks.
class PciBarSpace : public kos::IoSpace {
 public:
  PciBarSpace(pcisim::PciMachine& machine, std::uint64_t base) : machine_(machine), base_(base) {}
  std::uint32_t read32(std::uint64_t offset) override {
    std::uint32_t value = 0xFFFFFFFF;
    if (auto at = machine_.resolve(base_ + offset, 4)) at->function->read32(at->bar, at->offset, value);
    return offset == 0 ? value | stuck_at_0 : value;
  }
  void write32(std::uint64_t offset, std::uint32_t value) override {
    writes.emplace_back(offset, value);
    if (auto at = machine_.resolve(base_ + offset, 4)) at->function->write32(at->bar, at->offset, value);
  }
  std::vector<std::pair<std::uint64_t, std::uint32_t>> writes;
  // Bits register 0 always reads as set: an engine that does not take a
  // command.
  std::uint32_t stuck_at_0 = 0;

 private:
  pcisim::PciMachine& machine_;
  std::uint64_t base_;
};

constexpr char kInstance[] = "PCI\\VEN_1172&DEV_0006&SUBSYS_00000000&REV_01\\4&1&0&10";
constexpr char kBoard[] =
    "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>";

class LegacyBackend : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    PlatRootFixture::SetUp();
    std::filesystem::create_directories(root() / "machine");
    std::string instance;
    for (char c : std::string(kInstance)) instance += c == '&' ? std::string("&amp;") : std::string(1, c);
    std::ofstream(plat::machineDescriptionPath())
        << "<machine><device instance='" << instance << "' bus='3' address='0x50000' service='korva'><board>" << kBoard
        << "</board></device><device instance='PCI\\VEN_1172&amp;DEV_0DE6\\4&amp;2&amp;0&amp;10'/></machine>";
    std::string error;
    ASSERT_TRUE(machine.load(KORVA_LISTING_FOLDER, error)) << error;
    pcisim::PciFunction& f = function();
    std::uint16_t command = 0;
    f.readConfig(0x04, &command, 2);
    command |= 0x2;  // memory decoding, as the bus driver enables it
    f.writeConfig(0x04, &command, 2);
    for (std::size_t bar = 0; bar < 2; ++bar) {
      bars.push_back(std::make_unique<PciBarSpace>(machine, f.barAddress(bar)));
      kos::registerIoSpace(f.barAddress(bar), f.barLength(bar), bars.back().get());
      descriptors.push_back({kos::ResourceType::Memory, f.barAddress(bar), f.barLength(bar)});
    }
    descriptors.push_back({kos::ResourceType::Interrupt, f.interrupt().number(), 0});
    resources = {descriptors.data(), static_cast<std::uint32_t>(descriptors.size())};
    describe(f);
    object = kos::createDriverObject("korva");
    korva::korva_driver_entry(object);
    korva::korva_set_backend_maker(korva::FPGA_LEGACY, korva::leg_hw_builder_new);
  }

  void TearDown() override {
    for (kos::File* file : files) kos::closeFile(file);
    if (started) {
      kos::d0Exit(device);
      kos::releaseHardware(device);
    }
    if (device) kos::removeDevice(device);
    kos::deleteDriverObject(object);
    korva::korva_set_backend_maker(korva::FPGA_LEGACY, nullptr);
    for (const kos::ResourceDescriptor& d : descriptors)
      if (d.type == kos::ResourceType::Memory) kos::unregisterIoSpace(d.start);
    EXPECT_EQ(kos::poolOutstanding(korva::KORVA_POOL_TAG), 0u);
    PlatRootFixture::TearDown();
  }

  // The device properties the bus gives the function's device.
  void describe(const pcisim::PciFunction& f) {
    hardware_id = korva_test::utf16(f.entry().hardwareId);
    properties.hardwareIds = hardware_id.data();
    properties.hardwareIdsBytes = hardware_id.size();
    properties.hasBusNumber = true;
    properties.busNumber = f.entry().bus;
    properties.hasAddress = true;
    properties.address = f.entry().address;
  }

  pcisim::PciFunction& function() { return machine.at(0); }
  std::uint32_t reg(std::size_t bar, std::uint32_t offset) {
    std::uint32_t value = 0;
    EXPECT_TRUE(function().read32(bar, offset, value));
    return value;
  }

  // Device add, prepare hardware, D0 entry.
  void start() {
    ASSERT_EQ(kos::addDevice(object, properties, &device), kos::STATUS_SUCCESS);
    ASSERT_EQ(kos::prepareHardware(device, &resources), kos::STATUS_SUCCESS);
    ASSERT_EQ(kos::d0Entry(device), kos::STATUS_SUCCESS);
    started = true;
  }
  kos::File* open(kos::ProcessId process) {
    kos::ProcessScope scope(process);
    kos::File* file = nullptr;
    EXPECT_EQ(kos::createFile(device, &file), kos::STATUS_SUCCESS);
    files.push_back(file);
    return file;
  }
  t_ioctl_data send(std::uint32_t code, const t_ioctl_data& record, kos::File* file = nullptr) {
    if (!file) file = files.empty() ? open(1) : files.front();
    t_ioctl_data out{};
    std::size_t returned = 0;
    kos::ProcessScope scope(kos::fileProcess(file));
    EXPECT_EQ(kos::deviceIoControl(file, code, &record, sizeof record, &out, sizeof out, &returned),
              kos::STATUS_SUCCESS);
    return out;
  }

  kos::ManualClock clock;
  kos::FatalTrap trap;
  korva_test::TraceLines trace;
  pcisim::PciMachine machine;
  std::vector<std::unique_ptr<PciBarSpace>> bars;
  std::vector<kos::ResourceDescriptor> descriptors;
  kos::ResourceList resources{};
  std::vector<std::uint8_t> hardware_id;
  kos::DeviceProperties properties;
  kos::DriverObject* object = nullptr;
  kos::Device* device = nullptr;
  std::vector<kos::File*> files;
  bool started = false;
};

TEST_F(LegacyBackend, StartsWithItsPowerObjectsInConstructionOrder) {
  start();
  EXPECT_TRUE(trace.has("instantiating legacy"));
  const long dump = trace.find("6 power objects ...");
  ASSERT_GE(dump, 0);
  std::vector<std::string> names;
  for (std::size_t i = dump + 1; i < trace.lines.size() && names.size() < 6; ++i)
    if (trace.lines[i].rfind("    ", 0) != 0) names.push_back(trace.lines[i]);
  EXPECT_EQ(names,
            (std::vector<std::string>{"  t_irq", "  t_bar", "  t_bar", "  t_i2c_wb", "  t_board", "  leg_csr_mgr"}));
  // The CSR manager's preparation ran after the board's reset, and its
  // resume stopped both engines without touching the rest.
  EXPECT_EQ(reg(0, 0x000), 0x300u);
  EXPECT_EQ(function().board()->resetCount(), 1u);
}

TEST_F(LegacyBackend, BarGetReadsTheRegisterModel) {
  start();
  for (std::uint32_t offset : {0x00u, 0x04u, 0x0Cu}) {
    SCOPED_TRACE(offset);
    const t_ioctl_data a = send(korva::KORVA_BAR_GET, BoardFixture::record(2, {1, offset}));
    EXPECT_EQ(a.result(), korva::ApiSuccess);
    EXPECT_EQ(a.u32(16), reg(1, offset));
  }
  // Register 0x00 is the entry's base model, not an empty register.
  EXPECT_EQ(reg(1, 0x00), 0x02000001u);
}

TEST_F(LegacyBackend, BoardResetResetsTheFpgaAndStopsBothEngines) {
  start();
  // Something the reset must take away: interrupts enabled.
  ASSERT_EQ(send(korva::KORVA_BAR_SET, BoardFixture::record(2, {0, 0x100, 0x80000013})).result(), korva::ApiSuccess);
  bars[0]->writes.clear();
  bars[1]->writes.clear();
  EXPECT_EQ(send(korva::KORVA_PCI_BOARD_RESET, BoardFixture::record(1)).result(), korva::ApiSuccess);
  EXPECT_EQ(bars[1]->writes, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{0x08, 0x1111}}));
  EXPECT_EQ(reg(1, 0x08), 0u);
  EXPECT_EQ(function().board()->resetCount(), 2u);
  // Both engines' reset pulses around the CSR as it stood, the engine
  // reset, a stop of each engine, then CSR and interrupt enable cleared.
  EXPECT_EQ(bars[0]->writes, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{0x000, 0x10300},
                                                                                   {0x000, 0x300},
                                                                                   {0x000, 0x20300},
                                                                                   {0x000, 0x300},
                                                                                   {0x208, 1},
                                                                                   {0x000, 0x2},
                                                                                   {0x000, 0x20},
                                                                                   {0x000, 0},
                                                                                   {0x100, 0}}));
  EXPECT_EQ(reg(0, 0x100), 0u);

  // A second handle refuses the reset and leaves the board alone.
  open(2);
  bars[0]->writes.clear();
  bars[1]->writes.clear();
  EXPECT_EQ(send(korva::KORVA_PCI_BOARD_RESET, BoardFixture::record(1)).result(), korva::ApiDeviceInUse);
  EXPECT_TRUE(bars[0]->writes.empty());
  EXPECT_TRUE(bars[1]->writes.empty());
}

TEST_F(LegacyBackend, FlashRamPartitionAndContextsAreNotOnThisBoard) {
  start();
  void* buffer = plat::VirtualAlloc(nullptr, 4096, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE);
  const auto address = reinterpret_cast<std::uint64_t>(buffer);
  const t_ioctl_data flash = BoardFixture::record(
      12, {static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(address >> 32), 0, 256});
  struct Case {
    std::uint32_t code;
    t_ioctl_data record;
    std::uint32_t result;
    const char* line;
  } cases[] = {
      {korva::KORVA_AVALON_WRITE_FIRMWARE_FLASH, flash, korva::ApiUnsupportedFunction,
       "not supported: write firmware flash (offset 0, size 256)"},
      {korva::KORVA_AVALON_READ_FIRMWARE_FLASH, flash, korva::ApiUnsupportedFunction,
       "not supported: read firmware flash (offset 0, size 256)"},
      {korva::KORVA_AVALON_SET_RAM_PARTITION, BoardFixture::record(17, {0, 0, 100}), korva::ApiUnsupportedFunction,
       "not supported: set RAM partition (fifo 0, start 0, end 100)"},
      {korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, BoardFixture::record(4, {0}), korva::ApiDmaChannelUnavailable,
       nullptr},
      {korva::KORVA_SYNC_DMA_START, BoardFixture::record(16, {0}), korva::ApiDmaChannelUnavailable, nullptr},
      {korva::KORVA_ASYNC_DMA_START, BoardFixture::record(5, {0}), korva::ApiDmaChannelUnavailable,
       "ioctl: no async channel at #0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(korva::ioctl_name(c.code));
    std::memset(buffer, 0xA5, 4096);
    EXPECT_EQ(send(c.code, c.record).result(), c.result);
    if (c.line) {
      EXPECT_TRUE(trace.has(c.line));
    }
    EXPECT_EQ(static_cast<std::uint8_t*>(buffer)[0], 0xA5);  // nothing read into the caller's memory
  }
  plat::VirtualFree(buffer, 0, plat::MEM_RELEASE);
}

// An engine that does not take its stop bit keeps the device out of D0
// with the status that says so; the other engine is still stopped.
TEST_F(LegacyBackend, AnEngineThatDoesNotStopFailsTheResume) {
  struct Case {
    std::uint32_t stuck;
    const char* line;
    std::uint32_t other_stop;
  } cases[] = {
      {0x02, "CSR: stop DMA#0: stop-bit did not clear", 0x20},
      {0x20, "CSR: stop DMA#1: stop-bit did not clear", 0x02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    bars[0]->stuck_at_0 = c.stuck;
    trace.lines.clear();
    ASSERT_EQ(kos::addDevice(object, properties, &device), kos::STATUS_SUCCESS);
    ASSERT_EQ(kos::prepareHardware(device, &resources), kos::STATUS_SUCCESS);
    bars[0]->writes.clear();  // the board reset's stops are not the resume's
    EXPECT_EQ(kos::d0Entry(device), korva::LEG_CSR_STUCK);
    EXPECT_TRUE(trace.has(c.line));
    EXPECT_TRUE(trace.has("probe device: CSR bits don't move"));
    EXPECT_TRUE(trace.has("power: cannot resume object \"leg_csr_mgr\""));
    bool other_stopped = false;
    for (const auto& w : bars[0]->writes) other_stopped |= w.first == 0 && (w.second & c.other_stop);
    EXPECT_TRUE(other_stopped);
    kos::releaseHardware(device);
    kos::removeDevice(device);
    device = nullptr;
  }
}

// The Avalon function of the same machine is told apart by its IDs; its
// back end is not part of this driver, so its device does not start, and
// the legacy one is never built for it.
TEST_F(LegacyBackend, AnAvalonFunctionDoesNotStartWithoutItsBackEnd) {
  describe(machine.at(1));
  EXPECT_NE(kos::addDevice(object, properties, &device), kos::STATUS_SUCCESS);
  EXPECT_EQ(device, nullptr);
  const long avalon = trace.find("instantiating avalon");
  ASSERT_GE(avalon, 0);
  EXPECT_GT(trace.find("back end not built in this driver: avalon"), avalon);
  EXPECT_FALSE(trace.has("instantiating legacy"));
}

// Every allocation of device add fails once in turn: the device does not
// start, the line names the back end's object that could not be made, and
// nothing stays allocated.
TEST_F(LegacyBackend, AFailedConstructionStepLeavesNothingBehind) {
  std::vector<std::string> failed;
  kos::NTSTATUS status = kos::STATUS_UNSUCCESSFUL;
  for (long k = 0; k < 500 && !kos::NT_SUCCESS(status); ++k) {
    trace.lines.clear();
    kos::setPoolFailAfter(k);
    status = kos::addDevice(object, properties, &device);
    kos::setPoolFailAfter(-1);
    if (kos::NT_SUCCESS(status)) break;
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(kos::poolOutstanding(korva::KORVA_POOL_TAG), 0u) << "allocation " << k;
    for (const std::string& line : trace.lines) {
      const std::string prefix = "legacy back end: cannot create ";
      if (line.rfind(prefix, 0) == 0 && (failed.empty() || failed.back() != line.substr(prefix.size())))
        failed.push_back(line.substr(prefix.size()));
    }
  }
  ASSERT_TRUE(kos::NT_SUCCESS(status));
  EXPECT_EQ(failed, (std::vector<std::string>{"leg_hw_builder", "BAR#0", "BAR#1", "leg_reset", "t_i2c_wb", "t_board",
                                              "flash", "RAM partition", "leg_csr_mgr"}));
  // The device that finally started works.
  ASSERT_EQ(kos::prepareHardware(device, &resources), kos::STATUS_SUCCESS);
  ASSERT_EQ(kos::d0Entry(device), kos::STATUS_SUCCESS);
  started = true;
  EXPECT_EQ(send(korva::KORVA_BAR_GET, BoardFixture::record(2, {1, 0x0C})).u32(16), reg(1, 0x0C));
}

}  // namespace
