// A simulated system over small stand-ins for the library's boards: each
// board index has a host with settable answers, and the fixture's
// simulator is the process-wide one, driven by a manual counter and clock.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "acq_sim/PerformanceCounter.h"
#include "system_sim/KorvaSystemSim.h"
#include "system_sim/SimulatorSingleton.h"

namespace sim::testing {

// Supplies the simulator with boards made of plain fields that a test sets directly, and the
// fixture that builds and releases the simulator around a test. The directory keeps one record per
// board index and answers the simulator's questions from it, and the host inside the record does
// the same for a single board. SetUp creates the process-wide simulator over the directory and the
// counter; install() then creates and opens the boards, so fields that matter at installation have
// to be set between the two.
class FakeHost : public IfSimBoardHost {
 public:
  std::int32_t archetypeValue = 0;
  std::int32_t aiChannels = 8;
  SimSampleRate rate{1000.0, 0};
  bool running = false;
  SimBoardIdentity ident{0x4130, 0x0102, 0};
  std::optional<SimBoardScanLayout> layout[2];

  std::int32_t archetype() const override { return archetypeValue; }
  std::int32_t aiChannelCount() const override { return aiChannels; }
  std::uint32_t versionWord(std::int32_t) const override { return 0; }
  std::uint32_t featureSet() const override { return 0; }
  SimSampleRate sampleRate(std::int32_t) const override { return rate; }
  std::uint32_t externalClock() const override { return 0; }
  void setAcqRunning(bool value) override { running = value; }
  bool isAcqRunning() const override { return running; }
  SimBoardIdentity identity() const override { return ident; }
  std::map<std::string, std::string> channelModules() const override { return {}; }
  std::optional<SimBoardScanLayout> scanLayout(std::int32_t buffer) const override {
    // The index is checked before the array is touched; other buffers have no layout, just like a
    // buffer whose layout was never set.
    return buffer == 0 || buffer == 1 ? layout[buffer] : std::nullopt;
  }
};

struct FakeBoard {
  FakeHost host;
  std::int32_t simType = 0;
  std::string connectorBlock;
  std::string internalName;
  std::map<std::int32_t, SimChannelUse> ai, counters;
  SimChannelUse boardCounter;
  // Only sync and role get a value here; syncInputMode starts empty.
  std::optional<std::int32_t> sync = 0, role = 15, syncInputMode;
  bool timingMode = false;
  int configRewrites = 0;
  std::optional<std::string> mcuType;
};

class FakeDirectory : public IfSimBoardDirectory {
 public:
  // A std::map keeps its elements in place when others are added, so references given out by
  // board() and host() stay valid as boards are added.
  std::map<std::int32_t, FakeBoard> boards;

  FakeBoard& board(std::int32_t b) { return boards[b]; }
  // Creates the record of an unknown board, while the const questions below go through get() and
  // add nothing.
  IfSimBoardHost& host(std::int32_t b) override { return boards[b].host; }
  bool boardsSimulated() const override { return true; }
  std::int32_t simType(std::int32_t b) const override { return get(b).simType; }
  std::string connectorBlock(std::int32_t b) const override { return get(b).connectorBlock; }
  std::string internalName(std::int32_t b) const override { return get(b).internalName; }
  SimChannelUse aiChannel(std::int32_t b, std::int32_t c) const override { return find(get(b).ai, c); }
  SimChannelUse counterChannel(std::int32_t b, std::int32_t c) const override { return find(get(b).counters, c); }
  SimChannelUse boardCounter(std::int32_t b) const override { return get(b).boardCounter; }
  std::optional<std::int32_t> syncWord(std::int32_t b) const override { return get(b).sync; }
  std::optional<std::int32_t> startRoleWord(std::int32_t b) const override { return get(b).role; }
  bool isBoardInTimingMode(std::int32_t b) const override { return get(b).timingMode; }
  std::optional<std::int32_t> syncInputMode(std::int32_t b) const override { return get(b).syncInputMode; }
  // The comma expression counts the call and then returns true.
  bool updateBoardConfigXML(std::int32_t b) override { return ++boards[b].configRewrites, true; }
  McuSimServices mcuServices(std::int32_t b) override {
    // The type is looked up when the function is called, so a later change of mcuType is seen. The
    // function holds a plain pointer to this directory, which has to outlive it.
    return {[this, b] { return get(b).mcuType; }, nullptr};
  }

 private:
  const FakeBoard& get(std::int32_t b) const {
    // One shared default record answers for unknown boards; being static, it can be returned by
    // reference.
    static const FakeBoard none;
    const auto it = boards.find(b);
    return it == boards.end() ? none : it->second;
  }
  static SimChannelUse find(const std::map<std::int32_t, SimChannelUse>& uses, std::int32_t c) {
    const auto it = uses.find(c);
    return it == uses.end() ? SimChannelUse{} : it->second;
  }
};

class SystemSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory = std::make_shared<FakeDirectory>();
    counter = std::make_shared<acq_sim::ManualPerformanceCounter>(1000000);
    system = &uni::Singleton<KorvaSystemSim>::createInstance(directory, counter);
    // The clock reads the fixture's member at each call, which is how advanceClock() takes effect.
    // It captures the fixture, so TearDown has to release the simulator before the fixture goes.
    system->setClock([this] { return wallClock; });
  }
  void TearDown() override { uni::Singleton<KorvaSystemSim>::releaseInstance(); }

  void install(std::int32_t count) {
    // Creates missing records and leaves existing ones as the test has set them.
    for (std::int32_t b = 0; b < count; ++b) directory->board(b);
    // A failed ASSERT leaves only this helper: the devices stay closed, and the calling test goes
    // on.
    ASSERT_TRUE(system->installSimulatedBoards(count));
    for (std::int32_t b = 0; b < count; ++b) system->openDevice(b);
  }
  void advanceClock(std::chrono::milliseconds step) { wallClock += step; }

  std::shared_ptr<FakeDirectory> directory;
  std::shared_ptr<acq_sim::ManualPerformanceCounter> counter;
  KorvaSystemSim* system = nullptr;
  // 2024-03-01 13:45:07.250 UTC
  std::chrono::system_clock::time_point wallClock =
      std::chrono::system_clock::time_point{std::chrono::seconds{1709300707}} + std::chrono::milliseconds{250};
};

}  // namespace sim::testing
