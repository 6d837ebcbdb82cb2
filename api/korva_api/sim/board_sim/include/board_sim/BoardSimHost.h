// What a simulated board needs from the rest of the library: the board
// object of its index (identity, archetype, sample rates, scan layout), the
// simulated acquisition that fills its rings, and the system simulator that
// owns it. The system simulator implements these over the board manager and
// the simulated acquisition; tests implement them with small fakes.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// The identification a simulated board presents in BAR1 0x00, 0x04, 0x0C.
struct SimBoardIdentity {
  std::uint32_t baseModel = 0;
  std::uint32_t fwRevision = 0;
  // The variant bits of the simulated feature set, in their place within
  // the word (the family's feature-bit handler says which they are).
  std::uint32_t featureField = 0;
};

// Acquisition sample-rate record of one buffer: the scan rate and the
// clock divider the library's clock path programmed (the converter clocks
// of one scan; 0 before the clock path ran).
struct SimSampleRate {
  double rateHz = 0;
  std::uint32_t clockDivider = 0;
};

// One entry of the board's scan layout as the library describes it.
struct SimScanEntry {
  std::int32_t type = 0;  // 3: discrete
  std::uint32_t bitOffset = 0;
  std::uint32_t bitSize = 0;
  std::uint32_t channelMask = 0;
  std::uint32_t index = 0;  // channel index
  std::vector<SimScanEntry> subEntries;
};
inline constexpr std::int32_t kScanEntryDiscrete = 3;

struct SimBoardScanLayout {
  std::vector<SimScanEntry> entries;
  std::int32_t discretePacking = 0;
  std::uint32_t scanSize = 0;
};

// One sample of the simulator's scan layout: a layout entry, or the
// discrete entries of one group merged into one sample of the group's unit.
struct SimScanSample {
  std::int32_t type = 0;
  // The entry's channel index; for merged discrete entries the group number
  // (channel index / unit), which the digital generators take as theirs.
  std::uint32_t channelIndex = 0;
  std::uint32_t bitOffset = 0;
  std::uint32_t width = 0;
  std::uint32_t channelMask = 0;
  bool merged = false;
  bool operator==(const SimScanSample&) const = default;
};

struct SimScanDescriptor {
  std::vector<SimScanSample> samples;
  std::uint32_t scanSize = 0;
};

// The board object of the simulated board's index.
class IfSimBoardHost {
 public:
  virtual ~IfSimBoardHost() = default;
  virtual std::int32_t archetype() const = 0;
  // "BoardFeatures/AI/Channels", 0 when absent.
  virtual std::int32_t aiChannelCount() const = 0;
  virtual std::uint32_t versionWord(std::int32_t selector) const = 0;
  // FeatureSet of the board's record.
  virtual std::uint32_t featureSet() const = 0;
  virtual SimSampleRate sampleRate(std::int32_t index) const = 0;
  // The external-clock setting of the board's record ("SetBoardExtClk").
  virtual std::uint32_t externalClock() const = 0;
  virtual void setAcqRunning(bool running) = 0;
  virtual bool isAcqRunning() const = 0;
  virtual SimBoardIdentity identity() const = 0;
  // The simulated board's "ChannelModules": "AI<n>" -> module name.
  virtual std::map<std::string, std::string> channelModules() const = 0;
  virtual std::optional<SimBoardScanLayout> scanLayout(std::int32_t buffer) const = 0;
};

// A ring over caller memory or owned memory that the simulated acquisition
// fills (input) or drains (output).
class IfSimRing {
 public:
  virtual ~IfSimRing() = default;
  // Refused when the 32-bit product of the three numbers overflows, and
  // for memory with a zero product. The board sets its DMA rings up only
  // inside IfSimAcquisition::setUpRings.
  virtual bool setup(std::uint32_t scanSize, std::uint32_t blockSize, std::uint32_t blockCount,
                     std::uint64_t address) = 0;
  virtual std::uint64_t data() const = 0;
  virtual std::uint64_t end() const = 0;
  virtual std::uint64_t totalBytes() const = 0;
  virtual std::uint32_t scanSize() const = 0;
  virtual std::uint32_t blockSize() const = 0;
  virtual std::uint32_t blockCount() const = 0;
  virtual std::uint32_t freeScans() const = 0;
  // Read and write position equal and not full.
  virtual bool isEmpty() const = 0;
  virtual void clear() = 0;
};

// The simulated acquisition of all boards, addressed by board index.
class IfSimAcquisition {
 public:
  virtual ~IfSimAcquisition() = default;
  virtual std::shared_ptr<IfSimRing> makeRing() = 0;
  // 0 normal, 1 overrun, other values errors.
  virtual std::int32_t status(std::int32_t board) = 0;
  // Generated samples since the start (rate × elapsed), 0 without time base.
  virtual std::uint64_t generatedSamples(std::int32_t board) = 0;
  // Whole scans generated since the start; false when the board does not
  // generate or has no ring.
  virtual bool pollScans(std::int32_t board, std::uint64_t& scans) = 0;
  virtual bool readAvailable(std::int32_t board, std::uint32_t& scans) = 0;
  // readAvailable's answer when the acquisition published it for this
  // moment (no lock, no clock read); false when the caller must ask it.
  virtual bool quietAvailable(std::int32_t board, std::uint32_t& scans) noexcept {
    (void)board;
    (void)scans;
    return false;
  }
  virtual bool setFreeSamples(std::int32_t board, std::uint32_t scans) = 0;
  virtual bool prepareBoard(std::int32_t board) = 0;
  virtual bool attachRing(std::int32_t board, std::shared_ptr<IfSimRing> ring) = 0;
  // Runs `setUp`, which lays the board's rings out anew, under the lock of
  // the board's polls (they run without the API lock); refused (false,
  // nothing run) while the board acquires, else `setUp`'s answer.
  virtual bool setUpRings(std::int32_t board, const std::function<bool()>& setUp) = 0;
  virtual bool startBoard(std::int32_t board) = 0;
  // The synchronised start of the master board: the listed boards (its
  // armed group) follow its time base, no other board is touched.
  virtual bool startAll(const std::vector<std::int32_t>& followers) = 0;
  virtual bool stopBoard(std::int32_t board) = 0;
  // Stops the master board and the boards that follow it.
  virtual bool stopAll(std::int32_t master) = 0;
  struct TimeBase {
    std::uint64_t startTick = 0;
    std::uint64_t lastTick = 0;
    std::uint64_t tickFrequency = 0;
  };
  virtual std::optional<TimeBase> timeBase(std::int32_t board) = 0;
  // Time since the board's acquisition started, read from the counter at
  // the moment of the call; none while the board has no time base. The
  // default takes the time base's last update instead.
  struct Elapsed {
    std::uint64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
  };
  virtual std::optional<Elapsed> elapsedNow(std::int32_t board);
};

// rate × (last tick − start tick) / tick frequency, exact in whole samples;
// std::runtime_error for a time base without frequency.
std::uint64_t samplesSinceStart(const IfSimAcquisition::TimeBase& base, std::uint64_t rate);

// The system simulator as a simulated board sees it.
class IfSimSystem {
 public:
  virtual ~IfSimSystem() = default;
  // The board object of the index; throws std::runtime_error("Singleton not
  // instantiated") without a board manager.
  virtual IfSimBoardHost& boardHost(std::int32_t board) = 0;
  virtual IfSimAcquisition& acquisition() = 0;
  // True while the boards are simulated (the process-wide flag).
  virtual bool boardsSimulated() const = 0;
  // Whether the boards' I2C bytes take the bus's time, when the system
  // decides it itself (a simulated machine's functions, as their host was
  // told); nullopt: always on hardware, on simulated boards as
  // "i2c_sim/limit_speed" says.
  virtual std::optional<bool> i2cAtBusSpeed() const { return std::nullopt; }
  // Builds a sensor adapter's TEDS memory and attaches it to the 1-Wire
  // master of the TEDS channel (or the connector block); 512 or 513.
  virtual std::int32_t attachAdapterTeds(std::int32_t board, std::int32_t channel, const std::string& adapter) = 0;
};

}  // namespace sim
