// A board function of the PCI simulation under the driver, in a fresh
// platform root: the machine description's first function with its BARs
// mapped through the kernel services as the device host maps them (every
// register the driver touches is the simulator's), its interrupt, its
// DMA through the machine's IOMMU, and the driver with one back end's
// maker installed.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board_fixture.h"
#include "devhost/MachineTime.h"
#include "korva/korva_device.h"
#include "korva_test/plat_root.h"
#include "kos/dma.h"
#include "pcisim/PciMachine.h"

namespace korva_test {

// One BAR of a simulated function, reached by physical address as a bus
// would: an address no decoding BAR holds reads all ones. Writes are kept
// in order for the checks.
class PciBarSpace : public kos::IoSpace {
 public:
  PciBarSpace(pcisim::PciMachine& machine, std::uint64_t base) : machine_(machine), base_(base) {}
  std::uint32_t read32(std::uint64_t offset) override;
  void write32(std::uint64_t offset, std::uint32_t value) override;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> writes;
  // Bits register 0 always reads as set: an engine that does not take a
  // command.
  std::uint32_t stuck_at_0 = 0;

 private:
  pcisim::PciMachine& machine_;
  std::uint64_t base_;
};

class SimFunctionFixture : public PlatRootFixture {
 protected:
  // <root>/machine/devices.xml of `devices` (the <device> elements; the
  // first is the driver's function), loaded; the first function's BARs
  // mapped; the driver entered with `maker` for `kind`.
  void load(const std::string& devices, korva::t_fpga_kind kind, korva::t_backend_maker maker);
  void TearDown() override;
  // The <device> element of the driver's function on bus 3 at `address`
  // ("0x40000") holding the board entry, the instance path's '&' escaped.
  static std::string driverFunction(const std::string& instance, const std::string& address, const std::string& board);
  // Device add with every pool allocation failing once in turn until one
  // succeeds (`device` then holds it): each failure must leave no device
  // and nothing allocated; returned, in order, the objects the back end's
  // lines ("<backEnd> back end: cannot create ...") name, a repeat of the
  // previous one kept once.
  std::vector<std::string> failedConstructionSteps(const std::string& backEnd);

  // The device properties the bus gives the function's device.
  void describe(const pcisim::PciFunction& f);
  pcisim::PciFunction& function() { return machine.at(0); }
  std::uint32_t reg(std::size_t bar, std::uint32_t offset);
  // Device add, the machine's IOMMU as its DMA bus, prepare hardware, D0
  // entry.
  void start();
  kos::File* open(kos::ProcessId process);
  korva::t_ioctl_data send(std::uint32_t code, const korva::t_ioctl_data& record, kos::File* file = nullptr);

  kos::ManualClock clock;
  kos::FatalTrap trap;
  TraceLines trace;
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
  // The device host's part for DMA: the driver's bus mappings are the
  // machine's IOMMU.
  devhost::IommuBus bus{machine.iommu()};

 private:
  korva::t_fpga_kind kind_ = korva::FPGA_LEGACY;
};

}  // namespace korva_test
