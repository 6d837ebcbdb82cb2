// A board device for the driver's object tests: the driver added through
// the kernel services with a hardware ID and a resource list whose BARs are
// fakes (BAR 1 with a model of the FPGA's I2C core behind its bridge, the
// self-clearing reset register and the CAN boards' SPI master), built by a back end of real driver
// objects; requests go through the device's queue as the device host sends
// them. Time is the manual clock, fatal errors throw.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "korva/korva_device.h"
#include "korva/korva_ioctl.h"
#include "kos/clock.h"
#include "kos/memory.h"
#include "kos/test_fatal.h"
#include "kos/trace.h"
#include "pcisim/CanSpiMaster.h"
#include "sample_fakes.h"

namespace korva_test {

// Collects the trace lines (from any thread; read them once the threads
// are done).
class TraceLines : public kos::TraceSink {
 public:
  TraceLines();
  ~TraceLines() override;
  void message(std::uint32_t level, std::uint32_t device, const char* text) override;
  bool has(const std::string& line) const;
  // Index of the first line equal to `line`, or -1.
  long find(const std::string& line) const;
  std::vector<std::string> lines;
  std::vector<std::uint32_t> devices;

 private:
  std::mutex mutex_;  // guards the lists while threads write
};

// BAR 1 of the legacy FPGA as the driver sees it: plain registers, the reset
// register 0x08 whose bits 0x1111 clear themselves at the first read after
// they were written, and the I2C core behind the bridge 0x50/0x54/0x58.
class FakeBar1 : public kos::IoSpace {
 public:
  explicit FakeBar1(std::size_t bytes) : memory_(bytes) {}
  std::uint32_t read32(std::uint64_t offset) override;
  void write32(std::uint64_t offset, std::uint32_t value) override;

  std::vector<std::uint32_t> control_writes;   // 0x50
  std::vector<std::uint32_t> bridge_commands;  // 0x54
  std::vector<std::uint32_t> reset_writes;     // 0x08
  std::uint32_t status_reads = 0;
  // Knobs of the core.
  bool no_ack = false;
  bool arbitration_lost = false;
  bool stuck_0x40 = false;
  std::uint8_t receive = 0x5A;
  // The SPI master and its MCP2515 controllers at 0x6000.
  pcisim::CanSpiMaster can;

 private:
  void core_write(std::uint32_t reg, std::uint32_t value);
  kos::MemoryIoSpace memory_;
  std::uint32_t selected_ = 0;
  std::uint32_t status_ = 0;
  bool reset_pending_ = false;
  std::uint32_t core_[8] = {};
};

// BAR 0 of the legacy FPGA: plain registers but for the CSR, whose start
// and stop bits the engines take at once (switching their on bits), and
// the interrupt pending register, whose bits clear where 1 is written.
class FakeBar0 : public kos::IoSpace {
 public:
  explicit FakeBar0(std::size_t bytes) : memory_(bytes) {}
  std::uint32_t read32(std::uint64_t offset) override;
  void write32(std::uint64_t offset, std::uint32_t value) override;
  // Raises interrupt pending bits, as the engines do.
  void pend(std::uint32_t bits) {
    std::lock_guard<std::mutex> lock(mutex_);
    memory_.write32(0x104, memory_.read32(0x104) | bits);
  }
  // Knobs: CSR command bits the engines never take; on bits that stay set.
  std::uint32_t untaken = 0;
  std::uint32_t stuck_on = 0;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> writes;

 private:
  // Registers are single accesses for every thread that reaches them (the
  // interrupt thread, a test's board thread).
  std::mutex mutex_;
  kos::MemoryIoSpace memory_;
};

class BoardFixture {
 public:
  // The hardware ID is the first string of the property.
  explicit BoardFixture(const std::string& hardware_id = "PCI\\VEN_1172&DEV_0006&SUBSYS_00000000&REV_01");
  ~BoardFixture();
  BoardFixture(const BoardFixture&) = delete;
  BoardFixture& operator=(const BoardFixture&) = delete;

  // Adds a device (the first is korva0); false when device add failed.
  bool add(kos::NTSTATUS* status = nullptr);
  // add, prepare hardware, D0 entry.
  void start();
  void stop();
  kos::File* open(kos::ProcessId process);
  void close(kos::File* file);

  struct Answer {
    kos::NTSTATUS status;
    korva::t_ioctl_data record;
    std::size_t returned;
  };
  Answer request(kos::File* file, std::uint32_t code, const korva::t_ioctl_data& record);
  static korva::t_ioctl_data record(std::uint32_t data_type, std::initializer_list<std::uint32_t> words = {});

  kos::Device* device() const { return devices_.back(); }
  korva::KORVA_DEVICE_CONTEXT* context() const { return korva::korva_device_context(device()); }

  kos::ManualClock clock;
  kos::FatalTrap trap;
  TraceLines trace;
  FakeBar1 bar1{0x10000};
  FakeBar0 bar0{0x1000};
  std::vector<std::uint8_t> hardware_id;
  kos::DeviceProperties properties;
  std::uint32_t post_resets = 0;
  // The frame context "async#0" over async_channel.
  bool with_async_context = false;
  FakeChannel async_channel;
  // Synchronous contexts "sync" (and "sync#1") over fake DMA channels,
  // with the legacy stream strategy or, with sync_polls, the poll strategy.
  int sync_contexts = 0;
  bool sync_polls = false;
  FakeChannel sync_channels[2];

 private:
  kos::DriverObject* object_ = nullptr;
  std::vector<kos::Device*> devices_;
  std::vector<kos::File*> files_;
  std::vector<kos::ResourceDescriptor> descriptors_;
  kos::ResourceList resources_{};
  bool started_ = false;
};

std::vector<std::uint8_t> utf16(const std::string& text);

}  // namespace korva_test
