// The CAN and CAN FD update passes over a recording CAN proxy and
// termination updater: which channels are handed on, what record reaches the
// back end, which flags stay raised, and that nothing goes to standard
// output.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardCanProxy.h"
#include "IfUpdateCan.h"
#include "KorvaBackends.h"
#include "ParamUpdateChannelCan.h"
#include "board_fixture.h"
#include "korva_test/captured_dev_log.h"

namespace {

class RecordingCanProxy : public IfBoardCanProxy {
 public:
  void attachBackends(std::shared_ptr<can::IfCANBackend>, std::shared_ptr<can::IfCANDataSimulationBackend>) override {}
  void setFrameDmaChannel(std::uint32_t) override {}
  void releaseBackend() override {}
  int setAsyncPollingTime(int) override { return 0; }
  bool isOpen() const override { return true; }
  bool supportsBusFaultReport() const override { return false; }
  bool isBusFault(int) const override { return false; }
  void notifyAcquisitionStartStop() override {}

  bool isStarted() const override { return !started.empty(); }
  bool isChannelStarted(int channel) const override { return started.count(channel) != 0; }
  std::optional<std::uint32_t> getAchievableBaudRate(std::uint32_t rate, int phase, int channel) override {
    calls.push_back("rate(" + std::to_string(rate) + "," + std::to_string(phase) + "," + std::to_string(channel) + ")");
    auto it = achievable.find(rate);
    if (it == achievable.end()) return rate;
    return it->second;
  }
  int setChannelPropertyCAN(int channel, const BOARD_CAN_PARAM& param) override {
    calls.push_back("can(" + std::to_string(channel) + ")");
    canParams.push_back(param);
    return configureResult;
  }
  int setChannelProperty(int channel, const BOARD_CAN_FD_PARAM& param) override {
    calls.push_back("canfd(" + std::to_string(channel) + ")");
    fdParams.push_back(param);
    return configureResult;
  }
  int postUpdateChore(int channel) override {
    calls.push_back("post(" + std::to_string(channel) + ")");
    return 0;
  }

  std::map<int, bool> started;
  // Rates the controller reaches otherwise than asked (nullopt: not at all).
  std::map<std::uint32_t, std::optional<std::uint32_t>> achievable;
  int configureResult = 0;
  std::vector<std::string> calls;
  std::vector<BOARD_CAN_PARAM> canParams;
  std::vector<BOARD_CAN_FD_PARAM> fdParams;
};

class RecordingTermination : public param_update_can::IfUpdateCan {
 public:
  explicit RecordingTermination(std::vector<std::string>& calls) : calls_(calls) {}
  int updateTermination(int board, int channel) override {
    calls_.push_back("termination(" + std::to_string(board) + "," + std::to_string(channel) + ")");
    return result;
  }
  int result = 0;

 private:
  std::vector<std::string>& calls_;
};

using Calls = std::vector<std::string>;

class CanUpdateTest : public korva_test::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    releaseBoardMgr();
    createBoardMgr();
    backends(0).setCANBackendProxy(proxy);
    g_boardCount = 1;
    record().Opened = true;
    backendFactories().updateCan = [this](int) { return termination; };
    backends(0).getBackends()->createAll(0);
  }
  static BOARD_PROP& record() { return g_boardProps[0]; }
  void setCounts(std::uint32_t can, std::uint32_t canFd) {
    record().FeatureInfo.Board.MaxChannelCountCAN = can;
    record().FeatureInfo.Board.MaxChannelCountCANFD = canFd;
  }
  Calls takeCalls() {
    Calls all = proxy->calls;
    proxy->calls.clear();
    return all;
  }

  std::shared_ptr<RecordingCanProxy> proxy = std::make_shared<RecordingCanProxy>();
  std::shared_ptr<RecordingTermination> termination = std::make_shared<RecordingTermination>(proxy->calls);
  korva_test::CapturedDevLog log{LogOnError};
};

TEST_F(CanUpdateTest, SelectedFlaggedChannelsBelowFourAreUpdated) {
  const struct Case {
    const char* name;
    std::uint32_t count;
    std::vector<int> flagged;
    int selector;
    Calls calls;
    std::vector<int> stillFlagged;
  } cases[] = {
      {"all channels",
       2,
       {0, 1},
       100000,
       {"termination(0,0)", "rate(500000,0,0)", "can(0)", "termination(0,1)", "rate(500000,0,1)", "can(1)"},
       {}},
      {"the group selector acts as all", 2, {1}, 100001, {"termination(0,1)", "rate(500000,0,1)", "can(1)"}, {}},
      {"one channel", 3, {0, 2}, 2, {"termination(0,2)", "rate(500000,0,2)", "can(2)"}, {0}},
      {"one channel not flagged", 3, {0}, 1, {}, {0}},
      {"channel 5 of 8", 8, {0, 1, 2, 3}, 5, {}, {0, 1, 2, 3}},
      {"no CAN channels", 0, {0}, 100000, {}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setCounts(c.count, 0);
    for (int i = 0; i < 4; ++i) {
      record().CanChnProp[i].BaudRate = 500000;
      record().UpdateState.CanChannel[i] = 0;
    }
    for (int i : c.flagged) record().UpdateState.CanChannel[i] = 1;
    EXPECT_EQ(ParamUpdateChannelCAN(0, c.selector), 0);
    EXPECT_EQ(takeCalls(), c.calls);
    std::vector<int> flagged;
    for (int i = 0; i < 4; ++i) {
      if (record().UpdateState.CanChannel[i] == 1) flagged.push_back(i);
    }
    EXPECT_EQ(flagged, c.stillFlagged);
  }
}

TEST_F(CanUpdateTest, TheClassicRecordReachesTheBackEndFieldByField) {
  setCounts(1, 0);
  BOARD_CAN_CHANNEL_PROP_EX& channel = record().CanChnProp[0];
  channel.Used = 1;
  channel.BaudRate = 250000;
  channel.ListenOnly = 1;
  channel.Loopback = 0;
  channel.Termination = 1;
  channel.PhyLayer = 2;
  channel.SyncCounter = 3;
  channel.WriteFrameRetransmit = 1;
  channel.Cnf1 = 0x11, channel.Cnf2 = 0x22, channel.Cnf3 = 0x33, channel.Flag2 = 0x44;
  channel.StatusMessages = 1;
  proxy->achievable[250000] = 249000;
  record().UpdateState.CanChannel[0] = 1;
  EXPECT_EQ(ParamUpdateChannelCAN(0, 0), 0);
  ASSERT_EQ(proxy->canParams.size(), 1u);
  const BOARD_CAN_PARAM& p = proxy->canParams[0];
  EXPECT_EQ(p.Leading, 0);
  EXPECT_TRUE(p.Used);
  EXPECT_EQ(p.BaudRate, 250000u);
  EXPECT_TRUE(p.ListenOnly);
  EXPECT_FALSE(p.Loopback);
  EXPECT_EQ(p.Termination, 1u);
  EXPECT_EQ(p.PhyLayer, 2u);
  EXPECT_EQ(p.SyncCounter, 3u);
  EXPECT_EQ(std::vector<int>(p.RecordBytes, p.RecordBytes + 4), (std::vector<int>{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(std::vector<int>(p.BitTimingBytes, p.BitTimingBytes + 3), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(p.AchievableBaudRate, 249000u);
}

TEST_F(CanUpdateTest, TheCanFdRecordReachesTheBackEndFieldByField) {
  setCounts(0, 2);
  BOARD_CANFD_CHANNEL_PROP_EX& channel = record().CanFDChnProp[1];
  channel.Used = 1;
  channel.BaudRate = 500000;
  channel.BaudRateHigh = 2000000;
  channel.ListenOnly = 0;
  channel.Loopback = 1;
  channel.WriteFrameRetransmit = 2;  // only 1 switches it on
  channel.Termination = 1;
  channel.PhyLayer = 4;
  channel.SyncCounter = 2;
  channel.BitTiming = {0.875f, 4, 20, 16, 3};
  channel.BitTimingHigh = {0.75f, 1, 10, 6, 255};
  channel.TxSelfAcknowledge = 1;
  proxy->achievable[2000000] = 1999000;
  record().UpdateState.CanFdChannel[1] = 1;
  EXPECT_EQ(ParamUpdateChannelCANFD(0, 100000), 0);
  EXPECT_EQ(takeCalls(), (Calls{"rate(500000,0,1)", "rate(2000000,1,1)", "canfd(1)", "post(0)", "post(1)"}));
  ASSERT_EQ(proxy->fdParams.size(), 1u);
  const BOARD_CAN_FD_PARAM& p = proxy->fdParams[0];
  EXPECT_TRUE(p.Used);
  EXPECT_EQ(p.NominalBitRate, 500000u);
  EXPECT_EQ(p.DataBitRate, 1999000u);
  EXPECT_FALSE(p.ListenOnly);
  EXPECT_TRUE(p.Loopback);
  EXPECT_FALSE(p.WriteFrameRetransmit);
  EXPECT_EQ(p.Termination, 1u);
  EXPECT_EQ(p.PhyLayer, 4u);
  EXPECT_EQ(p.SyncCounter, 2u);
  EXPECT_FLOAT_EQ(p.NominalTiming.SamplePoint, 0.875f);
  EXPECT_EQ(p.NominalTiming.Sjw, 1);
  EXPECT_EQ(p.DataTiming.Sjw, 1);
  EXPECT_EQ(p.NominalTiming.TSeg1, 16);
  EXPECT_EQ(p.NominalTiming.TSeg2, 3);
  EXPECT_EQ(p.NominalTiming.Prescaler, 4u);
  EXPECT_FLOAT_EQ(p.DataTiming.SamplePoint, 0.75f);
  EXPECT_EQ(p.DataTiming.TSeg1, 6);
  EXPECT_EQ(p.DataTiming.TSeg2, 255);
  EXPECT_EQ(p.DataTiming.Prescaler, 1u);
  EXPECT_TRUE(p.TxSelfAcknowledge);
  EXPECT_EQ(record().UpdateState.CanFdChannel[1], 0);
}

TEST_F(CanUpdateTest, RefusedUpdatesKeepTheirFlagAndLeaveTheBackEndAlone) {
  setCounts(0, 1);
  const struct Case {
    const char* name;
    bool started;
    std::uint32_t nominal, data;
    std::int32_t tseg1, tseg2High;
    int result;
  } cases[] = {
      {"started channel", true, 500000, 1000000, 10, 5, ERR_CAN_ALREADY_STARTED},
      {"data rate below nominal", false, 500000, 250000, 10, 5, ERROR_CANFD_BAUDRATE_NOT_VALID},
      {"TSeg1 beyond a byte", false, 500000, 1000000, 256, 5, ERROR_CANFD_BAUDRATE_NOT_VALID},
      {"negative TSeg2", false, 500000, 1000000, 10, -1, ERROR_CANFD_BAUDRATE_NOT_VALID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    proxy->started.clear();
    if (c.started) proxy->started[0] = true;
    BOARD_CANFD_CHANNEL_PROP_EX& channel = record().CanFDChnProp[0];
    channel.BaudRate = c.nominal;
    channel.BaudRateHigh = c.data;
    channel.BitTiming.TSeg1 = c.tseg1;
    channel.BitTimingHigh.TSeg2 = c.tseg2High;
    record().UpdateState.CanFdChannel[0] = 1;
    EXPECT_EQ(ParamUpdateChannelCANFD(0, 0), c.result);
    EXPECT_TRUE(proxy->fdParams.empty()) << "the back end was configured";
    EXPECT_EQ(record().UpdateState.CanFdChannel[0], 1) << "the change is still pending";
  }
  // The classic pass: a started channel, and a rate the controller cannot
  // reach.
  setCounts(1, 0);
  proxy->started[0] = true;
  record().UpdateState.CanChannel[0] = 1;
  EXPECT_EQ(ParamUpdateChannelCAN(0, 0), ERR_CAN_ALREADY_STARTED);
  EXPECT_EQ(record().UpdateState.CanChannel[0], 1);
  proxy->started.clear();
  record().CanChnProp[0].BaudRate = 123;
  proxy->achievable[123] = std::nullopt;
  EXPECT_EQ(ParamUpdateChannelCAN(0, 100000), ERROR_CAN_BAUDRATE_NOT_VALID);
  EXPECT_TRUE(proxy->canParams.empty());
}

TEST_F(CanUpdateTest, TerminationAndBackEndResultsAreMergedAndNothingIsPrinted) {
  setCounts(2, 0);
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  // Not open: 261, and the flag stays for the update after the opening.
  record().Opened = false;
  record().UpdateState.CanChannel[0] = 1;
  EXPECT_EQ(ParamUpdateChannelCAN(0, 0), ERR_BOARD_NOT_OPEN);
  EXPECT_EQ(record().UpdateState.CanChannel[0], 1);
  record().Opened = true;
  // A started channel, for the text that once went to standard output.
  proxy->started[1] = true;
  record().UpdateState.CanChannel[1] = 1;
  EXPECT_EQ(ParamUpdateChannelCAN(0, 1), ERR_CAN_ALREADY_STARTED);
  proxy->started.clear();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  int inDevLog = 0;
  for (const std::string& line : log.texts()) {
    inDevLog +=
        line.find(": Board not open") != std::string::npos || line.find(": already started") != std::string::npos;
  }
  EXPECT_EQ(inDevLog, 2);

  // A termination warning survives the back end's success; a back-end
  // warning clears the flag like a success.
  termination->result = -5;
  EXPECT_EQ(ParamUpdateChannelCAN(0, 0), -5);
  EXPECT_EQ(record().UpdateState.CanChannel[0], 0);
  termination->result = 0;
  proxy->configureResult = ERR_INVALID_IOCTL;
  record().UpdateState.CanChannel[1] = 1;
  EXPECT_EQ(ParamUpdateChannelCAN(0, 100000), ERR_INVALID_IOCTL);
  EXPECT_EQ(record().UpdateState.CanChannel[1], 1);

  // No termination updater: 100010, the configuration still sent.
  backendFactories().updateCan = nullptr;
  backends(0).getBackends()->createAll(0);
  proxy->configureResult = 0;
  proxy->canParams.clear();
  EXPECT_EQ(ParamUpdateChannelCAN(0, 1), ERR_INTERNAL_ERROR);
  EXPECT_EQ(proxy->canParams.size(), 1u);
  bool logged = false;
  for (const std::string& line : log.texts()) {
    logged |= line.find("BoardId 0: CAN termination updater unavailable in UpdateCANKorva_CAN") != std::string::npos;
  }
  EXPECT_TRUE(logged);
}

// A family's updater, entered for its archetype as a family's registration
// unit does.
class RegisteredTermination final : public param_update_can::IfUpdateCan {
 public:
  int updateTermination(int, int) override { return 5; }
};
[[maybe_unused]] const bool kRegistered = param_update_can::registerUpdateCan(
    98, []() -> std::shared_ptr<param_update_can::IfUpdateCan> { return std::make_shared<RegisteredTermination>(); });

TEST_F(CanUpdateTest, ARegisteredFamilyUpdaterServesItsArchetype) {
  identity(0).setArchetype(98);
  const auto updater = param_update_can::createUpdateCan(0);
  ASSERT_NE(updater, nullptr);
  EXPECT_EQ(updater->updateTermination(0, 0), 5);
}

// No family is linked into this program: every archetype whose family sets
// the termination gets the stand-in.
TEST_F(CanUpdateTest, TheFamiliesWithATerminationGetAnUpdaterThatSaysItIsNotThereYet) {
  for (int archetype : {0, 1, 2, 3, 7, 9, 14, 15, 18, 20, 21}) {
    SCOPED_TRACE(archetype);
    identity(0).setArchetype(archetype);
    const auto updater = param_update_can::createUpdateCan(0);
    const bool listed = archetype >= 2 && archetype != 21;
    ASSERT_EQ(updater != nullptr, listed);
    if (updater) {
      EXPECT_EQ(updater->updateTermination(0, 0), ERR_FUNCTION_NOT_IMPLEMENTED);
    }
  }
}

}  // namespace
