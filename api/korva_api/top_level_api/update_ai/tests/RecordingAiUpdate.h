// An AI channel updater that records its calls as "<operation> <channel>"
// and answers what the test set for an operation and channel (0 when
// nothing is set). updateChannel raises the post-update flag and wait the
// test set for the channel.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BoardBackendInterfaces.h"
#include "BoardProp.h"

namespace update_test {

class RecordingAiUpdate : public paramupdateai::IfChannelUpdate {
 public:
  explicit RecordingAiUpdate(int board) : board_(board) {}

  int initFromBoard() override { return call("initFromBoard", -1); }
  int updateSpecialGain(int channel) override { return call("updateSpecialGain", channel); }
  int updateSpecialOffset(int channel) override { return call("updateSpecialOffset", channel); }
  int updateChannel(int channel) override {
    if (auto it = postWaits.find(channel); it != postWaits.end()) {
      g_boardProps[board_].UpdateState.AiChannel[channel].PostUpdateNeeded = 1;
      g_boardProps[board_].UpdateState.AiChannel[channel].PostUpdateWaitMs = it->second;
    }
    return call("updateChannel", channel);
  }
  int postUpdateChannel(int channel) override { return call("postUpdateChannel", channel); }
  int finalizeUpdate() override { return call("finalizeUpdate", -1); }
  int updateDataPathDependencies(int channel) override { return call("updateDataPathDependencies", channel); }
  int getBoardIndex() override { return board_; }
  int resetUpdater() override { return call("resetUpdater", -1); }
  bool needsUnusedChannelUpdate(int) override { return updatesUnused; }
  int updateDigitalFilters(int channel) override { return call("updateDigitalFilters", channel); }
  bool isHighPassActive(int) override { return false; }

  std::vector<std::string> calls;
  std::map<std::pair<std::string, int>, int> answers;
  std::map<int, std::int32_t> postWaits;
  bool updatesUnused = false;

 private:
  int call(const char* operation, int channel) {
    calls.push_back(channel < 0 ? std::string(operation) : std::string(operation) + " " + std::to_string(channel));
    auto it = answers.find({operation, channel});
    return it == answers.end() ? 0 : it->second;
  }
  int board_;
};

}  // namespace update_test
