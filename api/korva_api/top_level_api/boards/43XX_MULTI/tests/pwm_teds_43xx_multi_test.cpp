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

// One input range; the excitation points of every channel: 0..30 V on
// codes 0..30000, 0..100 mA (the high range, tag 0) on codes 0..10000, the
// IEPE current source's 0..10 mA.
std::string excitationE2Prom() {
  std::string channels;
  for (int c = 0; c < 4; ++c)
    channels += fmt::format(
        "<AI{0}><ExcVoltage Tag='0'><ID0>30000</ID0><ID1>0</ID1></ExcVoltage>"
        "<ExcCur Tag='0'><ID0>10000</ID0><ID1>0</ID1></ExcCur>"
        "<IEPEExcCur Tag='0'><ID0>1000</ID0><ID1>0</ID1></IEPEExcCur></AI{0}>",
        c);
  return "<E2PromData><CalMethod><AI_ADC><Range><ID0>10</ID0></Range></AI_ADC>"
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
    ASSERT_NO_FATAL_FAILURE(describeUpdaters(kUpdaters));
    // The description again with the range and filter lists the update
    // looks up.
    auto properties = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(properties->load_string(
        "<BoardProperties><BoardSetup><BaseBoard><Devices><I2CAccess>I2CAccess_Test</I2CAccess></Devices><Updater>"
        "<AiUpdateType>AiUpdate_43xx_MULTI</AiUpdateType></Updater><CalAccessType>Cal_43XX_MULTI</CalAccessType>"
        "</BaseBoard></BoardSetup>"
        "<Variable><RangeDef><ID0>10</ID0></RangeDef>"
        "<LPFlt><ID0>20000</ID0><ID1>100000</ID1><ID2>500000</ID2><ID3>2000000</ID3></LPFlt>"
        "<HPFlt><ID1>0</ID1><ID2>0.16</ID2></HPFlt></Variable></BoardProperties>"));
    getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(properties);
    getBoardMgr().partAt<BoardBackendAccess>(0)->getBackends()->createAll(0);
    for (int c = 0; c < 4; ++c) {
      channel(c).LPFilterVal = 2000000.0f;
      channel(c).HPFilterVal = 0.0f;
      channel(c).IIRFilterVal = static_cast<float>(0x7FFFFC00);
      channel(c).HPIIRFilterVal = static_cast<float>(0x7FFFFC00);
      channel(c).LinearisationTable = 1;
    }
    auto e2prom = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(e2prom->load_string(excitationE2Prom().c_str()));
    getBoardMgr().part<BoardFacetAccess>(0)->setBaseE2PromXML(e2prom, 0);
    boards[0]->setReg(1, kPwmLowHalf, 0x11223344u);
    boards[0]->setReg(1, kPwmHighHalf, 0x55667788u);
    boards[0]->clearRequests();
  }

  static constexpr const char* kUpdaters = "<AiUpdateType>AiUpdate_43xx_MULTI</AiUpdateType>";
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
  // The results the PWM steps logged since logSeen, as
  // "ERROR_REGISTER_READ_FAILED (100102)".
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
// byte lane changes (channel 1: lane 1 of 0xEC).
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
    EXPECT_EQ(updater.updateChannel(1), 0);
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
    EXPECT_GT(transport->calls.size(), 1u) << "the rest of the update still runs";
  }
}

// A refused PWM write is reported (100010); the next step still reads and
// writes the register.
TEST_F(Multi43xxSequenceTest, ARefusedPwmWriteIsReported) {
  voltageChannel(1, 24.0f, kVolt);
  boards[0]->refuseRegisterWrite(1, kPwmLowHalf, 0x11222544u);
  paramupdateai::ChannelUpdateAI_HighSpeed_Multi updater(0);
  EXPECT_EQ(updater.updateChannel(1), ERR_INTERNAL_ERROR);
  flushPwm();
  EXPECT_EQ(sequence, (std::vector<std::string>{"0xEC=0x11222544", "10 ms", "0xEC=0x11222844"}));
  EXPECT_EQ(pwmStepResults(), std::vector<std::string>{"ERR_INTERNAL_ERROR (100010)"});
  EXPECT_EQ(boards[0]->reg(1, kPwmLowHalf), 0x11222844u);
}

// The bytes of the first write to a chip in a part of the bus log: "S 44
// 84 B4 A0 72 P" gives {0xB4, 0xA0, 0x72} for the prefix "S 44 84"; reads
// ("S 44 84 S 45 ...") are skipped.
std::vector<std::uint8_t> firstWrite(const std::string& log, const std::string& prefix) {
  for (std::size_t at = log.find(prefix + " "); at != std::string::npos; at = log.find(prefix + " ", at + 1)) {
    const std::size_t begin = at + prefix.size() + 1;
    if (log.compare(begin, 2, "S ") == 0) continue;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = begin; i + 2 <= log.size() && log[i] != 'P'; i += 3)
      bytes.push_back(static_cast<std::uint8_t>(std::stoul(log.substr(i, 2), nullptr, 16)));
    return bytes;
  }
  return {};
}
// The channel's TCA6424 image its update wrote (bytes port 0 first).
std::uint32_t tca6424Image(const std::string& log) {
  const std::vector<std::uint8_t> bytes = firstWrite(log, "S 44 84");
  EXPECT_EQ(bytes.size(), 3u) << log;
  return bytes.size() == 3 ? bytes[0] | bytes[1] << 8 | bytes[2] << 16 : 0xFFFFFFFFu;
}
// The AD5667's voltage code (its channel A: command 00).
std::uint32_t excitationVoltageCode(const std::string& log) {
  const std::vector<std::uint8_t> bytes = firstWrite(log, "S 1E 00");
  EXPECT_GE(bytes.size(), 2u) << log;
  return bytes.size() >= 2 ? static_cast<std::uint32_t>(bytes[0] << 8 | bytes[1]) : 0xFFFFFFFFu;
}

// The channel's front end as the update left it: the input type, its PWM
// byte (channel 2: lane 2 of 0xEC), the expander image and excitation
// voltage code written since the bus log's `from`, and the PWM writes and
// pauses noted so far.
struct FrontEnd {
  std::uint32_t inputType = 0;
  std::uint32_t pwm = 0;
  std::uint32_t tca6424 = 0;
  std::uint32_t voltageCode = 0;
  std::vector<std::string> sequence;
};

// The family's TEDS access whose link to the sensor is only made after
// the front end was observed: what the read meets.
class ObservingTedsAccess : public teds::TEDSHWAccess_hsmulti {
 public:
  std::function<FrontEnd()> observe;
  std::vector<FrontEnd> seen;
  std::shared_ptr<teds::IfTEDSHWConnection> getConnection(std::uint32_t board, std::uint32_t channel) override {
    seen.push_back(observe());
    return TEDSHWAccess_hsmulti::getConnection(board, channel);
  }
};

// An IEPE channel (current source on, "IEPEBias") is read in the scan
// state: 3 V supply (PWM 11, voltage code 3000), bit 3 (current source) and
// bits 11..8 clear, bits 1..0 (bias) clear, after 20 ms; afterwards it is back in its own input
// type and state.
TEST_F(Multi43xxSequenceTest, AnIepeChannelIsReadInTheScanState) {
  channel(2).Used = 1;
  channel(2).Mode = 4;        // "IEPE"
  channel(2).InputType = 38;  // "IEPEBias"
  channel(2).Excitation = 4.0f;
  channel(2).ExcitationUnit = kMilliampere;
  std::size_t from = bus->log().size();
  const auto frontEnd = [&] {
    const std::string part = bus->log().substr(from);
    return FrontEnd{channel(2).InputType & 0xFFFFu, boards[0]->reg(1, kPwmLowHalf) >> 16 & 0xFFu, tca6424Image(part),
                    excitationVoltageCode(part), sequence};
  };
  const std::shared_ptr<paramupdateai::IfChannelUpdate> updater =
      getBoardMgr().partAt<BoardBackendAccess>(0)->getBackends()->getChannelUpdateAI();
  ASSERT_TRUE(updater);
  ASSERT_EQ(updater->updateChannel(2), 0);
  const FrontEnd before = frontEnd();
  EXPECT_EQ(before.tca6424 & 0xF0Fu, 0xF0Fu);
  EXPECT_EQ(before.pwm, 0u);
  EXPECT_EQ(before.voltageCode, 0u);

  flushPwm();
  sequence.clear();
  from = bus->log().size();
  ObservingTedsAccess access;
  std::size_t readAt = 0;
  access.observe = [&] {
    readAt = bus->log().size();
    return frontEnd();
  };
  auto record = std::make_shared<TEDSData>();
  access.readTEDS(record, 0, 2, teds::kTedsIgnoreSupport);
  ASSERT_EQ(access.seen.size(), 1u);
  const FrontEnd& during = access.seen[0];
  EXPECT_EQ(during.inputType, 40u) << "IEPETEDSScan";
  EXPECT_EQ(during.pwm, 11u);
  EXPECT_EQ(during.voltageCode, 3000u) << "3 V";
  EXPECT_EQ(during.tca6424 & 0xF0Bu, 0u);
  // The 1 MOhm input (bit 15) is on without the bias; the rest stays.
  EXPECT_EQ(during.tca6424 & 0x8000u, 0x8000u);
  EXPECT_EQ(during.tca6424 & ~0x8F0Fu, before.tca6424 & ~0x8F0Fu);
  // The supply went to 3 V in one write, then 20 ms passed before the read.
  EXPECT_EQ(during.sequence, (std::vector<std::string>{"0xEC=0x110B3344", "20 ms"}));

  // Put back after the read.
  from = readAt;
  const FrontEnd after = frontEnd();
  EXPECT_EQ(after.inputType, 38u);
  EXPECT_EQ(after.tca6424, before.tca6424);
  EXPECT_EQ(after.pwm, 0u);
  EXPECT_EQ(after.voltageCode, 0u);
}

}  // namespace
}  // namespace board_init_test
