// A legacy board function's acquisition: the simulator's generators and
// time base over a staging ring, read out scan by scan into the FIFO.
#include "pcisim/AcqSource.h"

#include <algorithm>

#include "acq_sim/AcqBoardSim.h"
#include "acq_sim/AcqSystemSim.h"
#include "acq_sim/GeneratorRegistry.h"
#include "acq_sim/MeasurementBuffer.h"
#include "acq_sim/PerformanceCounter.h"
#include "acq_sim/ScanDescriptor.h"

namespace pcisim {
namespace {

constexpr std::uint32_t kAnalog = 0;
// Scans the staging ring holds; the clock moves in steps that fill at most
// half of it, so the generators never see an overflow.
constexpr std::uint64_t kRingScans = 4096;

// Boards whose ADC control bit 20 selects the converters' 16-bit output
// mode; on the others it counts channels, and they deliver 24 bits.
bool hasOutputModeBit(std::int32_t archetype) {
  switch (archetype) {
    case 2:
    case 3:
    case 4:
    case 16:
    case 17:
    case 18:
    case 19:
    case 21:
      return false;
    default:
      return true;
  }
}

}  // namespace

AcqSource::AcqSource(std::int32_t archetype, std::uint32_t aiChannels)
    : archetype_(archetype),
      aiChannels_(aiChannels),
      counter_(std::make_shared<acq_sim::ManualPerformanceCounter>(kTicksPerSecond)),
      system_(std::make_unique<acq_sim::AcqSystemSim>(counter_)),
      ring_(std::make_unique<acq_sim::MeasurementBuffer>()),
      descriptor_(std::make_unique<acq_common::ScanDescriptor>()) {
  system_->setBoardCount(1);
  // Every sample is generated while the acquisition runs, and the scans of
  // a step are taken out before the next: nothing is generated ahead.
  system_->setPolicy("SET_SAMPLE_GENERATION_METHOD", "SAMPLE_GEN_DURING_ACQ");
  system_->setPolicy("SET_SAMPLE_FREE_POLICY", "FREE_SAMPLES_AUTO");
}

AcqSource::~AcqSource() = default;

AcqSource::Stream AcqSource::streamOf(const ReadRegister& read) const {
  Stream s;
  if (packetBytes_) {
    const std::uint64_t mask = read(kAdcEnable) | std::uint64_t{read(kAdcEnableHigh)} << 32;
    s.layout = avalon_scan::analogLayout(mask, aiChannels_);
    s.resolution = s.layout.slots.empty() ? 0 : s.layout.slots.front().bitSize;
    const std::uint32_t packet = packetBytes_();
    s.scanBytes = packet ? packet : (s.layout.bits + 31) / 32 * 4;
    // A sample the packet does not hold is not written.
    std::erase_if(s.layout.slots, [&](const legacy_scan::AnalogSlot& slot) {
      return std::uint64_t{slot.bitOffset} + slot.bitSize > std::uint64_t{s.scanBytes} * 8;
    });
  } else {
    const std::uint32_t control = read(kAdcControl);
    s.resolution = hasOutputModeBit(archetype_) && (control & kOutputMode16) != 0 ? 16 : 24;
    s.layout = legacy_scan::analogLayout(read(kAdcEnable) & kConverterBits, s.resolution, aiChannels_);
    s.scanBytes = s.layout.bits / 8;
  }
  const legacy_scan::DirectDivision clock{legacy_scan::kDefaultBaseClock, read(kDivider) + 1, read(kInterval),
                                          read(kDenominator), read(kNumerator)};
  const std::uint32_t skipper = read(legacy_scan::skipperRegister(archetype_));
  // The FPGA keeps one sample in (skipper + 1); held, it keeps none.
  if ((skipper & kSkipperHold) == 0)
    s.scansPerSecond = static_cast<std::uint32_t>(legacy_scan::reachedRate(clock) / (skipper + 1.0));
  return s;
}

bool AcqSource::start(const ReadRegister& read) {
  if (running_) return true;
  stream_ = streamOf(read);
  if (stream_.scanBytes == 0 || stream_.scansPerSecond == 0 || stream_.scansPerSecond > kMaxScansPerSecond)
    return false;
  descriptor_->clear();
  descriptor_->setScanSize(stream_.scanBytes);
  for (const legacy_scan::AnalogSlot& slot : stream_.layout.slots)
    descriptor_->addEntry({kAnalog, slot.channel, slot.bitOffset, legacy_scan::wordMask(slot), slot.bitSize});
  acq_sim::AcqBoardSim& board = *system_->boardAt(0);
  board.stop();
  memory_.assign(kRingScans * stream_.scanBytes, 0);
  if (!ring_->setup(stream_.scanBytes, 1, kRingScans, memory_.data())) return false;
  system_->setScanDescriptor(0, descriptor_.get());
  // The generators take their frequencies from the rate they are made at.
  system_->setSampleRate(0, stream_.scansPerSecond);
  system_->clearChannelGenerators(0);
  for (const legacy_scan::AnalogSlot& slot : stream_.layout.slots)
    system_->makeChannelGenerator(0, kAnalog, slot.channel, acq_sim::defaultAnalogGenerator(slot.channel));
  if (!system_->attachBuffer(0, false, ring_.get()) || !system_->prepare(0) || !system_->start(0)) return false;
  generated_ = 0;
  readOffset_ = 0;
  delivered_ = 0;
  running_ = true;
  return true;
}

void AcqSource::stop() {
  if (!running_) return;
  system_->stop(0);
  running_ = false;
}

void AcqSource::runUntil(std::uint64_t ticks, const Push& push) {
  if (ticks <= now_) return;
  if (!running_) {
    now_ = ticks;
    counter_->set(now_);
    return;
  }
  // Half a ring's worth of time per step.
  const std::uint64_t step = std::max<std::uint64_t>(1, kRingScans / 2 * kTicksPerSecond / stream_.scansPerSecond);
  while (now_ < ticks) {
    now_ = std::min(ticks, now_ + step);
    generate(now_, push);
  }
}

void AcqSource::generate(std::uint64_t ticks, const Push& push) {
  counter_->set(ticks);
  acq_sim::AcqBoardSim& board = *system_->boardAt(0);
  // A tick writes up to the ring's end; the next one goes on from its start.
  for (;;) {
    board.advanceTime();
    const std::uint64_t total = board.generatedScans();
    if (total == generated_) break;
    std::uint64_t scans = total - generated_;
    generated_ = total;
    while (scans > 0) {
      const std::uint64_t run = std::min(scans, kRingScans - readOffset_);
      push(memory_.data() + readOffset_ * stream_.scanBytes, run * stream_.scanBytes);
      readOffset_ = (readOffset_ + run) % kRingScans;
      delivered_ += run;
      scans -= run;
    }
  }
}

}  // namespace pcisim
