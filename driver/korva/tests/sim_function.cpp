// The simulated function under the driver.
#include "sim_function.h"

#include <filesystem>
#include <fstream>

#include "korva/korva_common.h"
#include "korva/korva_results.h"
#include "plat/devices.h"

namespace korva_test {

// Puts the driver on a simulated PCI function and plays the bus and the device host for it. load
// writes and loads the machine description, registers each BAR as an I/O space, lists the
// resources and enters the driver; start then adds the device and takes it to D0. open and send
// pass requests to it in the name of a process. Register accesses go by physical address through
// the machine each time, so they follow its decoding state. TearDown undoes what was reached and
// checks that the driver's pool is empty.
std::uint32_t PciBarSpace::read32(std::uint64_t offset) {
  std::uint32_t value = 0xFFFFFFFF;
  if (auto at = machine_.resolve(base_ + offset, 4)) at->function->read32(at->bar, at->offset, value);
  return offset == 0 ? value | stuck_at_0 : value;
}

void PciBarSpace::write32(std::uint64_t offset, std::uint32_t value) {
  // Noted before the address is resolved, so writes that no BAR takes are in the list too.
  writes.emplace_back(offset, value);
  if (auto at = machine_.resolve(base_ + offset, 4)) at->function->write32(at->bar, at->offset, value);
}

void SimFunctionFixture::load(const std::string& devices, korva::t_fpga_kind kind, korva::t_backend_maker maker) {
  std::filesystem::create_directories(root() / "machine");
  std::ofstream(plat::machineDescriptionPath()) << "<machine>" << devices << "</machine>";
  std::string error;
  ASSERT_TRUE(machine.load(KORVA_LISTING_FOLDER, error)) << error;
  pcisim::PciFunction& f = function();
  std::uint16_t command = 0;
  // Read, changed and written back so that the other bits of the command register stay as they
  // are.
  f.readConfig(0x04, &command, 2);
  command |= 0x2;  // memory decoding, as the bus driver enables it
  f.writeConfig(0x04, &command, 2);
  for (std::size_t bar = 0; bar < f.barCount(); ++bar) {
    // Held by pointer: the registered address must stay valid when the vector grows.
    bars.push_back(std::make_unique<PciBarSpace>(machine, f.barAddress(bar)));
    kos::registerIoSpace(f.barAddress(bar), f.barLength(bar), bars.back().get());
    descriptors.push_back({kos::ResourceType::Memory, f.barAddress(bar), f.barLength(bar)});
  }
  descriptors.push_back({kos::ResourceType::Interrupt, f.interrupt().number(), 0});
  // Points into the vector's storage, so it is set after the last push_back; a later one could
  // move the descriptors away from it.
  resources = {descriptors.data(), static_cast<std::uint32_t>(descriptors.size())};
  describe(f);
  object = kos::createDriverObject("korva");
  korva::korva_driver_entry(object);
  kind_ = kind;
  korva::korva_set_backend_maker(kind, maker);
}

std::string SimFunctionFixture::driverFunction(const std::string& instance, const std::string& address,
                                               const std::string& board) {
  std::string escaped;
  for (char c : instance) escaped += c == '&' ? std::string("&amp;") : std::string(1, c);
  return "<device instance='" + escaped + "' bus='3' address='" + address + "' service='korva'><board>" + board +
         "</board></device>";
}

std::vector<std::string> SimFunctionFixture::failedConstructionSteps(const std::string& backEnd) {
  const std::string prefix = backEnd + " back end: cannot create ";
  std::vector<std::string> failed;
  kos::NTSTATUS status = kos::STATUS_UNSUCCESSFUL;
  // Each round lets one more allocation succeed before the failure, so construction gets a step
  // further every time. The bound of 500 ends the loop if device add never succeeds.
  for (long k = 0; k < 500 && !kos::NT_SUCCESS(status); ++k) {
    trace.lines.clear();
    kos::setPoolFailAfter(k);
    status = kos::addDevice(object, properties, &device);
    kos::setPoolFailAfter(-1);
    if (kos::NT_SUCCESS(status)) break;
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(kos::poolOutstanding(korva::KORVA_POOL_TAG), 0u) << "allocation " << k;
    // With backEnd "x", the line "x back end: cannot create timer" gives "timer". Only the last
    // entry is compared, so a name that comes back after another one is listed again.
    for (const std::string& line : trace.lines)
      if (line.rfind(prefix, 0) == 0 && (failed.empty() || failed.back() != line.substr(prefix.size())))
        failed.push_back(line.substr(prefix.size()));
  }
  EXPECT_TRUE(kos::NT_SUCCESS(status)) << "device add never succeeded";
  return failed;
}

void SimFunctionFixture::TearDown() {
  for (kos::File* file : files) kos::closeFile(file);
  // A load that failed early leaves the machine empty, and function() would then ask for an entry
  // that is not there. Disconnecting first keeps interrupts away from a device being taken down.
  if (machine.size()) function().interrupt().disconnect();
  if (started) {
    kos::d0Exit(device);
    kos::releaseHardware(device);
  }
  if (device) kos::removeDevice(device);
  if (object) kos::deleteDriverObject(object);
  korva::korva_set_backend_maker(kind_, nullptr);
  for (const kos::ResourceDescriptor& d : descriptors)
    if (d.type == kos::ResourceType::Memory) kos::unregisterIoSpace(d.start);
  EXPECT_EQ(kos::poolOutstanding(korva::KORVA_POOL_TAG), 0u);
  PlatRootFixture::TearDown();
}

void SimFunctionFixture::describe(const pcisim::PciFunction& f) {
  // Kept in a member because properties holds only a pointer to these bytes.
  hardware_id = utf16(f.entry().hardwareId);
  properties.hardwareIds = hardware_id.data();
  properties.hardwareIdsBytes = hardware_id.size();
  properties.hasBusNumber = true;
  properties.busNumber = f.entry().bus;
  properties.hasAddress = true;
  properties.address = f.entry().address;
}

// Reads the simulator's function directly, past PciBarSpace, so the bits of stuck_at_0 do not show
// here.
std::uint32_t SimFunctionFixture::reg(std::size_t bar, std::uint32_t offset) {
  std::uint32_t value = 0;
  EXPECT_TRUE(function().read32(bar, offset, value));
  return value;
}

void SimFunctionFixture::start() {
  ASSERT_EQ(kos::addDevice(object, properties, &device), kos::STATUS_SUCCESS);
  // As the device host does: the engines' descriptor memory is had at
  // prepare, through the bus.
  kos::setDeviceDmaBus(device, &bus);
  ASSERT_EQ(kos::prepareHardware(device, &resources), kos::STATUS_SUCCESS);
  ASSERT_EQ(kos::d0Entry(device), kos::STATUS_SUCCESS);
  // Reached only when every step above succeeded, since a failed ASSERT returns; TearDown leaves
  // D0 and releases the hardware only then.
  started = true;
}

kos::File* SimFunctionFixture::open(kos::ProcessId process) {
  kos::ProcessScope scope(process);
  kos::File* file = nullptr;
  EXPECT_EQ(kos::createFile(device, &file), kos::STATUS_SUCCESS);
  // TearDown closes every handle in this list, so a test must not close one itself.
  files.push_back(file);
  return file;
}

korva::t_ioctl_data SimFunctionFixture::send(std::uint32_t code, const korva::t_ioctl_data& record, kos::File* file) {
  // Without a file the first open handle serves, or a new one of process 1. The request then runs
  // in the process that the handle belongs to.
  if (!file) file = files.empty() ? open(1) : files.front();
  korva::t_ioctl_data out{};
  std::size_t returned = 0;
  kos::ProcessScope scope(kos::fileProcess(file));
  EXPECT_EQ(kos::deviceIoControl(file, code, &record, sizeof record, &out, sizeof out, &returned), kos::STATUS_SUCCESS);
  return out;
}

}  // namespace korva_test
