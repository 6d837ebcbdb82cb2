// The acquisition of a board function: while BAR 1 0x7C's acquisition
// enable is set, the simulator's sample generators write scans at the rate
// the clock registers programmed, laid out as the converter enable register
// and the resolution say (a legacy board), or as the ADC enable mask of
// BAR 1 0x8C/0x90 and the sync FIFO's packet size say (an Avalon board),
// and the scans go to the board's first data FIFO. It knows the scan only from the register image. Time moves only
// when the machine's clock does (`PciMachine::advance`). Not thread-safe:
// the function calls it under its lock.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "AvalonScan.h"
#include "LegacyScan.h"

namespace acq_sim {
class AcqSystemSim;
class ManualPerformanceCounter;
class MeasurementBuffer;
}  // namespace acq_sim
namespace acq_common {
class ScanDescriptor;
}

namespace pcisim {

class AcqSource {
 public:
  static constexpr std::uint32_t kAdcControl = 0x7C;
  static constexpr std::uint32_t kAcqEnable = 0x100;
  static constexpr std::uint32_t kOutputMode16 = 1u << 20;
  static constexpr std::uint32_t kAdcEnable = 0x8C;
  static constexpr std::uint32_t kAdcEnableHigh = 0x90;
  static constexpr std::uint32_t kConverterBits = 0xFF;
  static constexpr std::uint32_t kDivider = 0x68;
  static constexpr std::uint32_t kInterval = 0x6C;
  static constexpr std::uint32_t kDenominator = 0x70;
  static constexpr std::uint32_t kNumerator = 0x74;
  static constexpr std::uint32_t kSkipperHold = 0x100000;
  // Beyond every listed board's converters (200000 scans/s at most): a
  // clock this fast was not programmed (BAR 1 0x68 reads 0 after a reset).
  static constexpr std::uint32_t kMaxScansPerSecond = 1000000;
  // The machine clock's ticks per second.
  static constexpr std::uint64_t kTicksPerSecond = 1000000000u;

  // What the stream of one start is, read from the registers.
  struct Stream {
    legacy_scan::AnalogLayout layout;
    std::uint32_t resolution = 0;
    std::uint32_t scanBytes = 0;
    std::uint32_t scansPerSecond = 0;
  };
  using ReadRegister = std::function<std::uint32_t(std::uint32_t offset)>;
  using Push = std::function<void(const std::uint8_t* data, std::size_t length)>;
  // The bytes of one packet of the FIFO the scans go to (0: not set).
  using PacketBytes = std::function<std::uint32_t()>;

  AcqSource(std::int32_t archetype, std::uint32_t aiChannels);
  ~AcqSource();
  AcqSource(const AcqSource&) = delete;
  AcqSource& operator=(const AcqSource&) = delete;

  // From now on the scans are laid out as an Avalon board's: the analog
  // part from the ADC enable mask, a scan as long as a packet of the FIFO
  // (whole 32-bit words of the analog part while none is set).
  void useAvalonLayout(PacketBytes packetBytes) { packetBytes_ = std::move(packetBytes); }

  // The stream the registers describe now.
  Stream streamOf(const ReadRegister& read) const;
  // Starts at the clock's current reading with the stream the registers
  // describe; a running acquisition stays as it is. False (not running)
  // when they describe none: no converter enabled, no rate, or a rate above
  // kMaxScansPerSecond.
  bool start(const ReadRegister& read);
  void stop();
  bool running() const { return running_; }
  const Stream& stream() const { return stream_; }
  // Moves the clock to `ticks` (an earlier reading changes nothing) and
  // hands the whole scans due by then to `push`.
  void runUntil(std::uint64_t ticks, const Push& push);
  std::uint64_t scansDelivered() const { return delivered_; }

 private:
  void generate(std::uint64_t ticks, const Push& push);

  std::int32_t archetype_;
  std::uint32_t aiChannels_;
  std::shared_ptr<acq_sim::ManualPerformanceCounter> counter_;
  std::unique_ptr<acq_sim::AcqSystemSim> system_;
  std::unique_ptr<acq_sim::MeasurementBuffer> ring_;
  std::unique_ptr<acq_common::ScanDescriptor> descriptor_;
  std::vector<std::uint8_t> memory_;
  std::uint64_t now_ = 0;
  std::uint64_t generated_ = 0;   // scans the generators wrote since the start
  std::uint64_t readOffset_ = 0;  // within the ring, of the next scan to push
  std::uint64_t delivered_ = 0;
  Stream stream_;
  PacketBytes packetBytes_;  // set for an Avalon board
  bool running_ = false;
};

}  // namespace pcisim
