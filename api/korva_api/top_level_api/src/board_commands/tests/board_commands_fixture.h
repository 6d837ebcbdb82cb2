// One open board over the board driver model whose start/stop back end, CAN
// proxy and update passes are recorders: every call they see lands, in
// order, in one list ("start(0)", "routingGroup(0,0x8000)", "AI(0,100000)").
// The board commands are reached through the numeric switch as the library
// wires them, so bundled commands run the real handlers.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BoardBackendInterfaces.h"
#include "BoardCanProxy.h"
#include "board_fixture.h"

namespace board_commands_test {

using CallList = std::vector<std::string>;

// The next scripted result, 0 once the script is used up.
int nextResult(std::deque<int>& script);

class RecordingStartStop : public korva::IfStartStopAcq {
 public:
  explicit RecordingStartStop(CallList& calls) : calls_(calls) {}
  int startAcquisition(int board) override;
  int stopAcquisition(int board) override;
  int getAcqState(int board) override;

  std::deque<int> startResults;
  std::deque<int> stopResults;
  int state = 0;
  // Run inside each stop, once it is recorded: what a host's other thread
  // does while the stop is under way.
  std::function<void()> duringStop;

 private:
  CallList& calls_;
};

class RecordingCanProxy : public IfBoardCanProxy {
 public:
  explicit RecordingCanProxy(CallList& calls) : calls_(calls) {}
  void attachBackends(std::shared_ptr<can::IfCANBackend>, std::shared_ptr<can::IfCANDataSimulationBackend>) override {}
  void setFrameDmaChannel(std::uint32_t) override {}
  void releaseBackend() override {}
  void notifyAcquisitionStartStop() override { calls_.push_back("canStartStop"); }
  int setAsyncPollingTime(int) override { return 0; }
  bool isOpen() const override { return false; }
  bool isStarted() const override { return false; }
  bool supportsBusFaultReport() const override { return false; }
  bool isBusFault(int) const override { return false; }

 private:
  CallList& calls_;
};

class BoardCommandsFixture : public korva_test::BoardFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The board's back ends made afresh, with the recording start/stop back
  // end unless `withStartStop` is false.
  void makeBackends(bool withStartStop = true);
  // Scan descriptors of the given scan sizes (0: none) and two empty rings.
  void makeScanRings(std::int32_t size0, std::int32_t size1);
  // The record's running flag as the start sets it, for tests that begin
  // with a running acquisition.
  void markRunning() { g_boardProps[0].AcqRunning = true; }
  bool running() const { return g_boardProps[0].AcqRunning; }
  // A numeric set or get through the switch, the lock held.
  int set(int board, uint32_t code, int32_t value);
  int32_t getNumber(uint32_t code);

  CallList calls;
  std::shared_ptr<RecordingStartStop> startStop = std::make_shared<RecordingStartStop>(calls);
  std::shared_ptr<RecordingCanProxy> canProxy = std::make_shared<RecordingCanProxy>(calls);
  // Results the recorded passes answer, by the pass's name ("clockPath",
  // "AI", ...); 0 for every other pass.
  std::map<std::string, std::deque<int>> passResults;
};

}  // namespace board_commands_test
