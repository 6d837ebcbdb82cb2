// Board 0 over scripted registers for the start/stop back ends: BAR1 0x7C
// carries an acquisition state that the test scripts or that follows the
// library's writes as a board's would (the reset pulse on 0x08 idles it,
// the forced-start bit runs it, a write with neither the enable nor the
// forced-start bit idles it). Pauses are recorded, never slept.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "ApiErrorCodes.h"
#include "StartStopAcq.h"
#include "UpdateBoardFixture.h"

namespace start_stop_test {

inline constexpr std::uint32_t kAcqControl = 0x7C;
inline constexpr std::uint32_t kRouting = 0x78;
inline constexpr std::uint32_t kBoardControl = 0x08;
inline constexpr std::uint32_t kStateField = 0x07000000;

class ScriptedAcqRegisters : public update_test::RegisterEntries {
 public:
  std::int32_t SimDevRegisterRead(plat::HANDLE h, std::uint32_t bar, std::uint32_t offset,
                                  std::uint32_t* value) override {
    if (bar == 1 && offset == kAcqControl && !stateReads.empty()) {
      setState(stateReads.front());
      stateReads.pop_front();
    }
    if (bar == 1 && offset == kAcqControl) ++stateReadCount;
    return RegisterEntries::SimDevRegisterRead(h, bar, offset, value);
  }
  std::int32_t SimDevRegisterWrite(plat::HANDLE h, std::uint32_t bar, std::uint32_t offset,
                                   std::uint32_t value) override {
    const std::int32_t answer = RegisterEntries::SimDevRegisterWrite(h, bar, offset, value);
    if (answer != ApiSuccess || bar != 1) return answer;
    if (offset == kBoardControl && (value & 0x100) && resetIdles) setState(0);
    if (offset == kAcqControl && (value & 0x200) && forcedStartRuns) setState(3);
    if (offset == kAcqControl && !(value & 0x300) && disableIdles) setState(0);
    return answer;
  }
  std::int32_t SimDevFinishAcqStop(plat::HANDLE) override { return finishAnswer; }

  void setState(std::uint32_t field) { values[kAcqControl] = (values[kAcqControl] & ~kStateField) | (field << 24); }

  // Field values the next reads of 0x7C show, one a read.
  std::deque<std::uint32_t> stateReads;
  int stateReadCount = 0;
  bool resetIdles = true;
  bool forcedStartRuns = true;
  bool disableIdles = true;
  std::int32_t finishAnswer = ApiSuccess;
};

// A timing updater that answers its timing mode and nothing else.
class TimingModeDouble : public param_update_timing::IfUpdateTiming {
 public:
  explicit TimingModeDouble(bool timing) : timing_(timing) {}
  bool hasBoardTiming(int) override { return true; }
  bool isBoardInTimingMode(int) override { return timing_; }
  int issueResync(int) override { return 0; }
  int getTimingState(int, std::int32_t*) override { return 0; }
  int updateSystemTimeStruct(int) override { return 0; }
  int updateAcqStartTimeStruct(int) override { return 0; }
  int updateHardware(int) override { return 0; }
  int readMcuByte(int, std::uint32_t, std::uint8_t*) override { return 0; }
  int writeMcuByte(int, std::uint32_t, std::uint8_t) override { return 0; }
  std::string getPtp4lConfig() const override { return {}; }

 private:
  bool timing_;
};

// Ring 0's scans: a board whose acquisition carries scans, so that on the
// driver its stop finishes the device side.
class ScansOfSize : public IfScanDescriptor {
 public:
  explicit ScansOfSize(std::int32_t size) : size_(size) {}
  void clear() override {}
  int update(const ScanDescriptorBoard&) override { return 0; }
  bool hasChannel(const std::string&) const override { return false; }
  const ScanDescriptorEntries& getChannelEntries(const std::string& name) const override { return entries_.at(name); }
  const ScanDescriptorMap& getEntryMap() const override { return entries_; }
  std::int32_t getScanSize() const override { return size_; }
  int getDescriptorKind() const override { return 1; }
  int getDirection() const override { return 0; }

 private:
  ScanDescriptorMap entries_;
  std::int32_t size_;
};

class StartStopBoard : public update_test::UpdateBoardTest {
 protected:
  void SetUp() override {
    UpdateBoardTest::SetUp();
    auto entries = std::make_shared<ScriptedAcqRegisters>();
    acq = entries.get();
    registers = entries.get();
    sim::installSimulatorDeviceAccess(entries);
    korva::registerStartStopAcqBackends();
    backendFactories().updateTiming.registerType("TimingOn",
                                                 [](int) { return std::make_shared<TimingModeDouble>(true); });
    backendFactories().updateTiming.registerType("TimingOff",
                                                 [](int) { return std::make_shared<TimingModeDouble>(false); });
    record().Opened = true;
    record().SampleRateInfo[0].SampleRate = 1000.0f;
    rings().setScanDescriptor(0, std::make_shared<ScansOfSize>(8));
    useBackend("vema2");
  }
  // The board's "AcqCtrl/StartStop" names `backend`; `timingUpdater`, when
  // given, its "Updater/TimingUpdateType".
  void useBackend(const std::string& backend, const std::string& timingUpdater = {}) {
    auto document = std::make_shared<pugi::xml_document>();
    std::string base = "<AcqCtrl><StartStop>" + backend + "</StartStop></AcqCtrl>";
    if (!timingUpdater.empty()) base += "<Updater><TimingUpdateType>" + timingUpdater + "</TimingUpdateType></Updater>";
    const std::string text = "<Properties><BoardSetup><BaseBoard>" + base + "</BaseBoard></BoardSetup></Properties>";
    ASSERT_TRUE(document->load_string(text.c_str()));
    documents().setPropertiesXML(document);
    backendAccess().getBackends()->createAll(0);
    ASSERT_TRUE(backend_()) << backend;
  }
  static std::shared_ptr<korva::IfStartStopAcq> backend_() { return backendAccess().getStartStopAcq(); }
  static int start() { return backend_()->startAcquisition(0); }
  static int stop() { return backend_()->stopAcquisition(0); }

  // The values written to `offset` since the write with index `from`.
  std::vector<std::uint32_t> writesTo(std::uint32_t offset, std::size_t from = 0) const {
    std::vector<std::uint32_t> found;
    for (std::size_t i = from; i < acq->writes.size(); ++i)
      if (acq->writes[i].first == offset) found.push_back(acq->writes[i].second);
    return found;
  }
  std::size_t countSleeps(std::uint32_t ms) const {
    std::size_t n = 0;
    for (std::uint32_t s : clock.sleeps) n += s == ms;
    return n;
  }

  ScriptedAcqRegisters* acq = nullptr;
};

}  // namespace start_stop_test
