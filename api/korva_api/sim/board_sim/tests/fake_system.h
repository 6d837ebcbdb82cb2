// Small stand-ins for the board object, the simulated acquisition and the
// system simulator, with every answer settable by the test.
#pragma once
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "board_sim/BoardSimHost.h"

namespace sim::testing {

// Each accessor reads its field at the moment of the call, so a test can change an answer between
// two calls on the board.
class FakeHost : public IfSimBoardHost {
 public:
  std::int32_t archetypeValue = 0;
  std::int32_t aiChannels = 0;
  std::uint32_t versionWord0 = 0;
  std::uint32_t featureSetWord = 0;
  SimSampleRate rate{1000.0, 0};
  std::uint32_t extClk = 0;
  // Atomic, so that one thread may set it while another asks.
  std::atomic<bool> running{false};
  SimBoardIdentity ident{0x4130, 0x0102, 0x5};
  std::map<std::string, std::string> modules;
  std::optional<SimBoardScanLayout> layout[2];

  std::int32_t archetype() const override { return archetypeValue; }
  std::int32_t aiChannelCount() const override { return aiChannels; }
  // Only selector 0 has a settable word; the others give 0.
  std::uint32_t versionWord(std::int32_t selector) const override { return selector == 0 ? versionWord0 : 0; }
  std::uint32_t featureSet() const override { return featureSetWord; }
  SimSampleRate sampleRate(std::int32_t) const override { return rate; }
  std::uint32_t externalClock() const override { return extClk; }
  void setAcqRunning(bool value) override { running = value; }
  bool isAcqRunning() const override { return running; }
  SimBoardIdentity identity() const override { return ident; }
  std::map<std::string, std::string> channelModules() const override { return modules; }
  std::optional<SimBoardScanLayout> scanLayout(std::int32_t buffer) const override {
    // The range check keeps a wrong buffer number from reading past the two layouts. It gives the
    // same empty answer as a buffer whose layout was never set.
    return buffer >= 0 && buffer < 2 ? layout[buffer] : std::nullopt;
  }
};

// Holds the geometry and an address but no memory: whoever passes a nonzero address keeps the
// block alive for as long as the ring may clear it.
class FakeRing : public IfSimRing {
 public:
  std::uint64_t address = 0;
  std::uint32_t scan = 0, block = 0, count = 0;
  std::uint32_t freeScanCount = 0;
  // Empty until a test says otherwise, whatever the geometry.
  bool empty = true;
  int clears = 0;

  bool setup(std::uint32_t s, std::uint32_t b, std::uint32_t c, std::uint64_t a) override {
    // The 64-bit product is compared with the one cut to 32 bits, so a size of 2^32 bytes or more
    // is refused. The fields are assigned only afterwards, which leaves the earlier geometry
    // intact on refusal.
    const std::uint64_t product = std::uint64_t{s} * b * c;
    if (product != static_cast<std::uint32_t>(s * b * c)) return false;
    scan = s, block = b, count = c, address = a;
    return true;
  }
  std::uint64_t data() const override { return address; }
  std::uint64_t totalBytes() const override { return std::uint64_t{scan} * block * count; }
  std::uint64_t end() const override { return address + totalBytes(); }
  std::uint32_t scanSize() const override { return scan; }
  std::uint32_t blockSize() const override { return block; }
  std::uint32_t blockCount() const override { return count; }
  std::uint32_t freeScans() const override { return freeScanCount; }
  bool isEmpty() const override { return empty; }
  void clear() override {
    ++clears;
    // An address of 0 means geometry only. Then there is nothing to zero, but the call is still
    // counted.
    if (address) std::memset(reinterpret_cast<void*>(address), 0, totalBytes());
  }
};

// Board and buffer numbers are ignored, so one set of answers serves them all. Calls that change
// something leave a count or their last argument behind for the test.
class FakeAcquisition : public IfSimAcquisition {
 public:
  // Kept in order of creation and with their concrete type, so that tests can reach fields the
  // interface does not offer.
  std::vector<std::shared_ptr<FakeRing>> rings;
  std::int32_t statusValue = 0;
  // Atomic because the wait test stores to it while the waiting thread polls.
  std::atomic<std::uint64_t> generated{0};
  bool canPoll = true;
  std::uint32_t available = 0;
  bool readable = true;
  bool acceptFree = true;
  bool prepareOk = true;
  bool attachOk = true;
  bool acquiring = false;  // refuses ring set-ups
  std::shared_ptr<IfSimRing> attached;
  std::uint32_t freed = 0;
  int starts = 0, startAlls = 0, stops = 0, stopAlls = 0, prepares = 0;
  std::optional<TimeBase> base;

  std::shared_ptr<IfSimRing> makeRing() override {
    rings.push_back(std::make_shared<FakeRing>());
    // The caller and the list share the ring, so a change made by the test is seen by the board.
    return rings.back();
  }
  std::int32_t status(std::int32_t) override { return statusValue; }
  std::uint64_t generatedSamples(std::int32_t) override { return generated; }
  bool pollScans(std::int32_t, std::uint64_t& scans) override {
    // The output is written even when the poll is set to fail; only the return value tells whether
    // it counts. The read of the available scans below works the same way.
    scans = generated;
    return canPoll;
  }
  bool readAvailable(std::int32_t, std::uint32_t& scans) override {
    scans = available;
    return readable;
  }
  bool setFreeSamples(std::int32_t, std::uint32_t scans) override {
    freed = scans;
    return acceptFree;
  }
  bool prepareBoard(std::int32_t) override {
    ++prepares;
    return prepareOk;
  }
  bool attachRing(std::int32_t, std::shared_ptr<IfSimRing> ring) override {
    // The ring is recorded even when the attachment is answered with false.
    attached = ring;
    return attachOk;
  }
  // While acquiring, the set-up function is not called at all. Otherwise its own result is passed
  // on, so a refused geometry comes back as false.
  bool setUpRings(std::int32_t, const std::function<bool()>& setUp) override { return !acquiring && setUp(); }
  bool startBoard(std::int32_t) override { return ++starts, true; }
  std::vector<std::int32_t> followers;
  // Stays -1 until stopAll is called, a value no board number takes.
  std::int32_t stoppedMaster = -1;
  bool startAll(const std::vector<std::int32_t>& group) override {
    followers = group;
    return ++startAlls, true;
  }
  bool stopBoard(std::int32_t) override { return ++stops, true; }
  bool stopAll(std::int32_t master) override {
    stoppedMaster = master;
    return ++stopAlls, true;
  }
  std::optional<TimeBase> timeBase(std::int32_t) override { return base; }
};

// Gives the same host for any board index. The board under test keeps using the host and
// acquisition held here, so this object has to outlive it.
class FakeSystem : public IfSimSystem {
 public:
  FakeHost host;
  FakeAcquisition acq;
  bool hasBoardManager = true;
  bool simulated = true;
  std::vector<std::pair<std::int32_t, std::string>> adapterCalls;

  IfSimBoardHost& boardHost(std::int32_t) override {
    // Thrown on each request while the flag is off, which lets a test see how the caller copes
    // with a missing manager.
    if (!hasBoardManager) throw std::runtime_error("Singleton not instantiated");
    return host;
  }
  IfSimAcquisition& acquisition() override { return acq; }
  bool boardsSimulated() const override { return simulated; }
  std::int32_t attachAdapterTeds(std::int32_t, std::int32_t channel, const std::string& adapter) override {
    // Stores channel and adapter in order of the calls; the board index is dropped and the answer
    // is the same 512 each time.
    adapterCalls.emplace_back(channel, adapter);
    return 512;
  }
};

}  // namespace sim::testing
