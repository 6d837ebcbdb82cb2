// The 43XX_MULTI channel update on a recording board: the PWM register
// writes of the excitation supply in order with the pauses between them,
// the PWM register left alone when its value cannot be read, and the
// front end an IEPE channel has while its TEDS sensor is read.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "ChannelUpdateAI_HighSpeed_Multi.h"
#include "TEDSData.h"
#include "TEDSHWAccess_hsmulti.h"
#include "WaitClock.h"
#include "bring_up_fixture.h"
#include "korva_test/captured_dev_log.h"

namespace board_init_test {
namespace {

constexpr std::uint32_t kVolt = 0x00010000u;
constexpr std::uint32_t kMilliampere = 0x21003u;
constexpr std::uint32_t kPwmLowHalf = 0xEC;
constexpr std::uint32_t kPwmHighHalf = 0xF0;

// Excitation points of every channel: 0..30 V on codes 0..30000, 0..100 mA
// (the high range, tag 0) on codes 0..10000; the IEPE current source's
// 0..10 mA.
std::string excitationE2Prom() {
  std::string channels;
  for (int c = 0; c < 4; ++c)
    channels += fmt::format(
        "<AI{0}><ExcVoltage Tag='0'><ID0>30000</ID0><ID1>0</ID1></ExcVoltage>"
        "<ExcCur Tag='0'><ID0>10000</ID0><ID1>0</ID1></ExcCur>"
        "<IEPEExcCur Tag='0'><ID0>1000</ID0><ID1>0</ID1></IEPEExcCur></AI{0}>",
        c);
  return "<E2PromData><CalMethod>"
         "<AI_ExcVoltage Unit='V' Tag='0'><ID0>30</ID0><ID1>0</ID1></AI_ExcVoltage>"
         "<AI_ExcCur Unit='mA' Tag='0'><ID0>100</ID0><ID1>0</ID1></AI_ExcCur>"
         "<AI_IEPEExcCur Unit='mA' Tag='0'><ID0>10</ID0><ID1>0</ID1></AI_IEPEExcCur>"
         "</CalMethod><BaseCal>" +
         channels + "</BaseCal></E2PromData>";
}

// Notes the pauses of the code under test among the PWM register writes
// made before each of them.
class SequenceClock final : public korva::IfWaitClock {
 public:
  explicit SequenceClock(std::function<void(std::uint32_t)> onSleep) : onSleep_(std::move(onSleep)) {
    korva::setWaitClock(this);
  }
  ~SequenceClock() override { korva::setWaitClock(nullptr); }
  std::int64_t nowNs() override { return now_; }
  void sleepMs(std::uint32_t milliseconds) override {
    onSleep_(milliseconds);
    now_ += std::int64_t{milliseconds} * 1000000;
  }
  void yield() override { now_ += 10000; }

 private:
  std::function<void(std::uint32_t)> onSleep_;
  std::int64_t now_ = 0;
};

// The four-channel board with the family's AI updater and the excitation
// points; the PWM registers hold other channels' bytes.
class Multi43xxSequenceTest : public TransportBringUpFixture {
 protected:
  void SetUp() override {
    TransportBringUpFixture::SetUp();
    g_boardProps[0].TypeInfo.BaseVersion = 4;
    g_boardProps[0].FeatureInfo.Declared.AI = 4;
    g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 4;
    ASSERT_NO_FATAL_FAILURE(describeUpdaters("<AiUpdateType>AiUpdate_43xx_MULTI</AiUpdateType>"));
    auto e2prom = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(e2prom->load_string(excitationE2Prom().c_str()));
    getBoardMgr().part<BoardFacetAccess>(0)->setBaseE2PromXML(e2prom, 0);
    boards[0]->setReg(1, kPwmLowHalf, 0x11223344u);
    boards[0]->setReg(1, kPwmHighHalf, 0x55667788u);
    boards[0]->clearRequests();
  }

  BOARD_AI_CHANNEL_PROP& channel(int c) { return g_boardProps[0].AiChnProp[c]; }
  void voltageChannel(int c, float excitation, std::uint32_t unit) {
    channel(c).Used = 1;
    channel(c).Mode = 1;       // "Voltage"
    channel(c).InputType = 2;  // "Input"
    channel(c).Excitation = excitation;
    channel(c).ExcitationUnit = unit;
  }

  // The PWM register writes since the last note ("0xEC=0x11222544"), then
  // the pause; flushPwm() takes the writes after the last pause.
  void flushPwm() {
    const std::vector<korva_test::RecordedRequest> requests = boards[0]->requests();
    for (; requestsSeen < requests.size(); ++requestsSeen) {
      const korva_test::RecordedRequest& r = requests[requestsSeen];
      if (r.code != KORVA_BAR_SET || r.input.u32(8) != 1) continue;
      const std::uint32_t offset = r.input.u32(12);
      if (offset == kPwmLowHalf || offset == kPwmHighHalf)
        sequence.push_back(fmt::format("0x{:02X}=0x{:08X}", offset, r.input.u32(16)));
    }
  }
  // The results the PWM steps logged since logSeen ("ERROR_REGISTER_READ_FAILED
  // (100102)").
  std::vector<std::string> pwmStepResults() const {
    const std::vector<std::string> texts = log.texts();
    std::vector<std::string> results;
    for (std::size_t i = logSeen; i < texts.size(); ++i)
      if (const std::string& text = texts[i]; text.rfind("Entering paramupdateai::setPwm(", 0) == 0)
        results.push_back(text.substr(text.rfind(") : ") + 4));
    return results;
  }

  korva_test::CapturedDevLog log{5};
  std::size_t logSeen = 0;
  std::vector<std::string> sequence;
  std::size_t requestsSeen = 0;
  SequenceClock sequenceClock{[this](std::uint32_t ms) {
    flushPwm();
    sequence.push_back(std::to_string(ms) + " ms");
  }};
};

// 24 V needs the supply's out-of-range code 40: it steps there over 37
// with 10 ms between; 10 V (21) and 0 V are one write. Only the channel's
// byte lane changes (channel 1: lane 1 of 0xEC). The bare board has no
// filter nodes: the update's result carries those, not the PWM steps'.
TEST_F(Multi43xxSequenceTest, TheSupplyStepsOverThirtySevenOnlyAboveIt) {
  const struct {
    const char* name;
    float excitation;
    std::uint32_t unit;
    std::vector<std::string> sequence;
  } cases[] = {
      {"24 V", 24.0f, kVolt, {"0xEC=0x11222544", "10 ms", "0xEC=0x11222844"}},
      {"24000 mV", 24000.0f, 0x11003u, {"0xEC=0x11222544", "10 ms", "0xEC=0x11222844"}},
      {"10 V", 10.0f, kVolt, {"0xEC=0x11221544"}},
      {"22.6 V", 22.6f, kVolt, {"0xEC=0x11222544"}},
      {"0 V", 0.0f, kVolt, {"0xEC=0x11220044"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boards[0]->setReg(1, kPwmLowHalf, 0x11223344u);
    sequence.clear();
    voltageChannel(1, c.excitation, c.unit);
    paramupdateai::ChannelUpdateAI_HighSpeed_Multi updater(0);
    logSeen = log.texts().size();
    updater.updateChannel(1);
    flushPwm();
    EXPECT_EQ(sequence, c.sequence);
    EXPECT_TRUE(pwmStepResults().empty()) << "no PWM step failed";
    EXPECT_EQ(boards[0]->reg(1, kPwmHighHalf), 0x55667788u);
  }
}

// Without the register's value the other channels' bytes are unknown:
// nothing is written to it (100102), at neither step, and the rest of the
// update still runs.
TEST_F(Multi43xxSequenceTest, AnUnreadablePwmRegisterIsNotWritten) {
  for (float volts : {24.0f, 10.0f}) {
    SCOPED_TRACE(volts);
    voltageChannel(1, volts, kVolt);
    boards[0]->failCall(KORVA_BAR_GET);
    sequence.clear();
    transport->calls.clear();
    paramupdateai::ChannelUpdateAI_HighSpeed_Multi updater(0);
    logSeen = log.texts().size();
    EXPECT_GT(updater.updateChannel(1), 0);
    flushPwm();
    boards[0]->failCall(KORVA_BAR_GET, false);
    const std::string failed = "ERROR_REGISTER_READ_FAILED (100102)";
    std::vector<std::string> expected, results;
    if (volts > 23.0f) {
      expected.push_back("10 ms");
      results.push_back(failed);
    }
    results.push_back(failed);
    EXPECT_EQ(sequence, expected);
    EXPECT_EQ(pwmStepResults(), results);
    EXPECT_EQ(boards[0]->reg(1, kPwmLowHalf), 0x11223344u);
    EXPECT_GT(transport->calls.size(), 1u) << "the expanders are still written";
  }
}

// The TEDS access of the family with the read itself replaced: the state
// of the channel's front end when the read begins.
struct FrontEnd {
  std::uint32_t inputType = 0;
  std::uint32_t pwm = 0;
  std::string tca6424;                // the last image written to the channel's TCA6424
  std::vector<std::string> sequence;  // PWM writes and pauses so far
};

class ObservingTedsAccess : public teds::TEDSHWAccess_hsmulti {
 public:
  std::function<FrontEnd()> observe;
  std::vector<FrontEnd> seen;
  std::shared_ptr<teds::IfTEDSHWConnection> getConnection(std::uint32_t board, std::uint32_t channel) override {
    seen.push_back(observe());
    return TEDSHWAccess_hsmulti::getConnection(board, channel);
  }
};

// The last TCA6424 output image on the bus ("S 44 84 b0 b1 b2 P").
std::string lastTca6424(const std::string& log) {
  const std::size_t at = log.rfind("S 44 84 ");
  if (at == std::string::npos) return {};
  const std::string rest = log.substr(at + 8);
  if (rest.rfind("S 45", 0) == 0) return {};
  return rest.substr(0, 8);
}

// An IEPE channel (current source on, "IEPEBias") is read in the scan
// state: 3 V supply (PWM 11), bit 3 (current source) and bits 11..8 clear,
// after 20 ms; afterwards it is back in its own input type and state.
TEST_F(Multi43xxSequenceTest, DISABLED_AnIepeChannelIsReadInTheScanState) {
  channel(2).Used = 1;
  channel(2).Mode = 4;        // "IEPE"
  channel(2).InputType = 38;  // "IEPEBias"
  channel(2).Excitation = 4.0f;
  channel(2).ExcitationUnit = kMilliampere;
  const std::shared_ptr<paramupdateai::IfChannelUpdate> updater =
      getBoardMgr().partAt<BoardBackendAccess>(0)->getBackends()->getChannelUpdateAI();
  ASSERT_TRUE(updater);
  updater->updateChannel(2);
  const std::string before = lastTca6424(bus->log());
  ASSERT_EQ(before.size(), 8u) << bus->log();
  const std::uint32_t beforeImage = static_cast<std::uint32_t>(std::stoul(before.substr(0, 2), nullptr, 16)) |
                                    static_cast<std::uint32_t>(std::stoul(before.substr(3, 2), nullptr, 16)) << 8;
  EXPECT_EQ(beforeImage & 0xF0Fu, 0xF0Fu) << before;
  EXPECT_EQ(boards[0]->reg(1, kPwmLowHalf) >> 16 & 0xFFu, 0u);

  ObservingTedsAccess access;
  access.observe = [this] {
    return FrontEnd{channel(2).InputType & 0xFFFFu, boards[0]->reg(1, kPwmLowHalf) >> 16 & 0xFFu,
                    lastTca6424(bus->log()), sequence};
  };
  sequence.clear();
  auto record = std::make_shared<TEDSData>();
  access.readTEDS(record, 0, 2, teds::kTedsIgnoreSupport);
  ASSERT_EQ(access.seen.size(), 1u);
  const FrontEnd& during = access.seen[0];
  EXPECT_EQ(during.inputType, 40u) << "IEPETEDSScan";
  EXPECT_EQ(during.pwm, 11u) << "3 V";
  ASSERT_EQ(during.tca6424.size(), 8u);
  const std::uint32_t scan = static_cast<std::uint32_t>(std::stoul(during.tca6424.substr(0, 2), nullptr, 16)) |
                             static_cast<std::uint32_t>(std::stoul(during.tca6424.substr(3, 2), nullptr, 16)) << 8;
  EXPECT_EQ(scan & 0xF08u, 0u) << during.tca6424;
  // The supply went to 3 V in one write, then 20 ms passed before the read.
  EXPECT_EQ(during.sequence, (std::vector<std::string>{"0xEC=0x110B3344", "20 ms"}));
  // Put back.
  EXPECT_EQ(channel(2).InputType, 38u);
  EXPECT_EQ(lastTca6424(bus->log()), before);
  EXPECT_EQ(boards[0]->reg(1, kPwmLowHalf) >> 16 & 0xFFu, 0u);
}

}  // namespace
}  // namespace board_init_test
