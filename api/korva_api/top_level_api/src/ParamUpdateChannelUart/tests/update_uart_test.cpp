// The UART update pass and the receiver baud negotiation over a scripted
// UART back end and GNSS receiver: the receiver talks at one rate and is
// heard only while the board UART is set to it; a switch command moves it.
// Time passes only through the test's clock.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiReturnCode.h"
#include "BoardBackendInterfaces.h"
#include "KorvaBackends.h"
#include "ParamUpdateChannelUart.h"
#include "PropBoard.h"
#include "WaitClock.h"
#include "board_fixture.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"

namespace {

using Texts = std::vector<std::string>;

// Holds nanoseconds, as nowNs must return them; sleepMs(250) adds 250,000,000. Nothing really
// waits, so timeouts of seconds cost the tests no time.
class ManualClock : public korva::IfWaitClock {
 public:
  std::int64_t nowNs() override { return now; }
  void sleepMs(std::uint32_t ms) override { now += std::int64_t{ms} * 1000000; }
  void yield() override {}
  std::int64_t now = 0;
};

// The receiver: its rate, the texts it is sent, what it answers.
struct ScriptedReceiver {
  // Compared with the board UART's hwRate: only when both are equal does the receiver get a switch
  // command or deliver output.
  std::uint32_t rate = 9600;
  // When false, the receiver ignores switch commands, though they are still recorded in sent.
  bool obeysSwitch = true;
  std::string output = "$GPGGA,1";  // what it sends while heard
  Texts sent;
};

// Stands in for the board UART and records two things apart: the texts go to the receiver's sent
// list, the rate and sync counter settings to calls, in the order they arrive.
class ScriptedUart : public korva_test::UartBackendDouble {
 public:
  // Four channels match the channel records; sendToReceiver reports an error for a channel the
  // UART does not have.
  explicit ScriptedUart(ScriptedReceiver& receiver) : receiver_(receiver) { channels = 4; }
  bool isOpen() const override { return true; }
  bool isStarted() const override { return true; }
  std::int32_t writeBytes(std::int32_t, const std::uint8_t* bytes, std::uint64_t count) override {
    const std::string text(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
    // Recorded before the outcome is decided, so refused texts and texts sent at the wrong rate
    // appear in sent too.
    receiver_.sent.push_back(text);
    // The receiver moves only if it could hear the command. "SWITCH " has 7 characters, so "SWITCH
    // 115200" sets the rate 115200.
    if (text.rfind("SWITCH ", 0) == 0 && receiver_.obeysSwitch && hwRate == receiver_.rate)
      receiver_.rate = static_cast<std::uint32_t>(std::stoul(text.substr(7)));
    // Counts down on each write: with 2, the first two writes are refused and the third succeeds.
    // Below zero it refuses nothing.
    return writeRefusals-- > 0 ? ApiFailed : ApiSuccess;
  }
  bool supportsAutoBaud() const override { return softwareBaud; }
  std::uint32_t getConfiguredBaudRate(std::int32_t) const override { return configured; }
  std::int32_t setBaudRate(std::uint32_t rate) override {
    calls.push_back("rate " + std::to_string(rate));
    hwRate = rate;
    return ApiSuccess;
  }
  std::int32_t setSyncCounter(std::int32_t mode) override {
    calls.push_back("sync " + std::to_string(mode));
    return mode == refusedSyncMode ? ApiFailed : ApiSuccess;
  }
  std::uint32_t getBaudRate() override { return hwRate; }

  bool softwareBaud = true;
  std::uint32_t configured = 115200;
  std::uint32_t hwRate = 0;
  // The default 0 refuses neither of the modes used here, 2 from the record and 3 from the rate
  // test.
  std::int32_t refusedSyncMode = 0;
  int writeRefusals = 0;
  Texts calls;

 private:
  ScriptedReceiver& receiver_;
};

// Returns short plain texts as commands, so a test can read in sent which step produced each of
// them.
class ScriptedGps : public gps::IfGPSHWAccess {
 public:
  std::string getNMEAMessagesCommand(const BOARD_UART_CHANNEL_PROP_EX&) override { return nmea; }
  std::vector<std::string> getReceiverSettingsCommands(const BOARD_UART_CHANNEL_PROP_EX&) override { return settings; }
  std::string getCommTestCommand(int, int) override { return "TEST"; }
  bool checkCommTestAnswer(int, int, const std::string& line, std::uint32_t) override { return line == "ACK"; }
  std::string getBaudRateCommand(const BOARD_UART_CHANNEL_PROP_EX&, std::uint32_t rate) override {
    return "SWITCH " + std::to_string(rate);
  }
  std::string makeCommand(const std::string& line) const override { return line; }
  std::string nmea;
  std::vector<std::string> settings;
};

class UartUpdateTest : public korva_test::BoardFixture {
 protected:
  // Connects the clock, the UART seams and the two back-end factories to the doubles. The
  // factories are registered before describe(), because describe() creates the back ends from
  // them.
  void SetUp() override {
    BoardFixture::SetUp();
    g_boardCount = 1;
    korva::setWaitClock(&clock);
    namespace s = korva_seams;
    s::isDmaUartOpen.refill([](int, bool& flag) {
      flag = true;
      return 0;
    });
    s::isDmaUartStarted.refill([](int, bool& flag) {
      flag = true;
      return 0;
    });
    s::openDmaUart.refill([](int) { return 0; });
    s::startDmaUart.refill([](int, int) { return 0; });
    s::swFlushUART.refill([](int, int, std::uint32_t) { return 0; });
    // Plays the receiver's side of a read. At equal rates a line arrives after 10 ms; otherwise
    // the full timeout passes and ERR_INTERNAL_ERROR comes back, on which testBaudrate keeps
    // reading. Time moves in both cases, so its loop always comes to an end.
    s::readUARTLine.refill([this](int, int, std::uint32_t timeoutMs, std::string& line) -> int {
      ++reads;
      if (uart->hwRate == receiver.rate) {
        clock.now += std::int64_t{10} * 1000000;
        line = receiver.output;
        return 0;
      }
      clock.now += std::int64_t{timeoutMs} * 1000000;
      return ERR_INTERNAL_ERROR;
    });
    // The name must equal the UartUpdateType text in describe(). Each creation returns the same
    // object, so its recorded calls survive a repeated createAll.
    backendFactories().uartBackend.registerType("UartUpdate_Test", [this](int) { return uart; });
    // The flag is read when the back ends are created, so a later change takes effect only after
    // another createAll.
    backendFactories().gpsHWAccess = [this](int, int) { return withReceiverAccess ? gps : nullptr; };
    describe();
    record().FeatureInfo.Board.MaxChannelCountUART = 4;
    record().Opened = true;
  }
  void TearDown() override {
    // The clock is a member of this fixture, so it is detached before it is destroyed.
    korva::setWaitClock(nullptr);
    BoardFixture::TearDown();
  }
  static BOARD_PROP& record() { return g_boardProps[0]; }
  // The board's description with the test's UART back end, the supported
  // receiver rates and the receiver type of UART channel 0.
  void describe(std::vector<float> rates = {9600.0f, 38400.0f, 115200.0f}, std::uint32_t receiverType = 1) {
    auto document = std::make_shared<pugi::xml_document>();
    document->load_string(
        "<BoardProperties><BoardSetup><BaseBoard><Updater><UartUpdateType>UartUpdate_Test</UartUpdateType>"
        "</Updater></BaseBoard></BoardSetup></BoardProperties>");
    documents(0).setPropertiesXML(document);
    auto model = std::make_shared<Prop::Board>(0);
    if (!rates.empty()) {
      Prop::Property& option =
          model->sections["AcqProp"].properties.getOrCreate("Timing").subProperties.getOrCreate("OptionGPSUart");
      for (float rate : rates) option.appendValue(Prop::ValueVariant(rate));
    }
    model->addChannel(0, Prop::kChannelUART);
    model->findChannelElement(0, Prop::kChannelUART)
        ->properties.getOrCreate("ReceiverType")
        .appendValue(Prop::ValueVariant(receiverType));
    documents(0).setPropBoard(model);
    backends(0).getBackends()->createAll(0);
  }
  // Empties the list as it returns it, so each check sees only the texts sent since the last one.
  Texts takeSent() { return std::exchange(receiver.sent, {}); }

  ManualClock clock;
  ScriptedReceiver receiver;
  // Keeps a reference to receiver and is therefore declared after it.
  std::shared_ptr<ScriptedUart> uart = std::make_shared<ScriptedUart>(receiver);
  std::shared_ptr<ScriptedGps> gps = std::make_shared<ScriptedGps>();
  bool withReceiverAccess = true;
  int reads = 0;
};

// The single TEST text and the one rate setting show that neither a search nor a switch took
// place.
TEST_F(UartUpdateTest, AKnownRateThatIsHeardIsOnlyTested) {
  receiver.rate = 115200;
  std::uint32_t last = 115200;
  EXPECT_EQ(setGPSUARTBaudRate(0, 0, 115200, last), 0);
  EXPECT_EQ(last, 115200u);
  EXPECT_EQ(takeSent(), Texts{"TEST"});
  EXPECT_EQ(uart->calls, (Texts{"rate 115200", "sync 3"}));
  EXPECT_EQ(reads, 1) << "heard at the first read";
}

// In the second case the search tries 9600, then 115200, then hears the receiver at 38400 and
// switches it. In the third, the failed short test has already moved the hardware to 115200, so
// the search goes 115200, 9600, 38400.
TEST_F(UartUpdateTest, TheSearchFindsTheReceiverAndSwitchesItOnlyWhenNeeded) {
  const struct Case {
    const char* name;
    std::uint32_t receiverRate;
    std::uint32_t hwRate;
    std::uint32_t last;
    Texts switchCommands;
  } cases[] = {
      {"already at the requested rate", 115200, 9600, 0, {}},
      {"at another rate", 38400, 9600, 0, {"SWITCH 115200"}},
      {"remembered rate no longer heard", 38400, 9600, 115200, {"SWITCH 115200"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    receiver.rate = c.receiverRate;
    uart->hwRate = c.hwRate;
    std::uint32_t last = c.last;
    EXPECT_EQ(setGPSUARTBaudRate(0, 0, 115200, last), 0);
    EXPECT_EQ(last, 115200u);
    EXPECT_EQ(receiver.rate, 115200u);
    EXPECT_EQ(uart->hwRate, 115200u);
    Texts switches;
    for (const std::string& text : takeSent()) {
      // The TEST texts are left out, since their number depends on how many rates were tried
      // before the receiver was heard.
      if (text.rfind("SWITCH", 0) == 0) switches.push_back(text);
    }
    EXPECT_EQ(switches, c.switchCommands);
  }
}

TEST_F(UartUpdateTest, EachCandidateIsTestedOnce) {
  // Hardware at 9600, requested 9600, and 9600 among the supported rates:
  // one test at 9600, then one at each other rate.
  receiver.rate = 57600;
  describe({9600.0f, 57600.0f});
  uart->hwRate = 9600;
  // Starts at a value other than 0 so that a result left unwritten would show.
  std::uint32_t found = 1;
  EXPECT_EQ(doAutoBaud(0, 0, {9600, 9600, 9600, 57600}, found), 0);
  EXPECT_EQ(found, 57600u);
  Texts rates;
  for (const std::string& call : uart->calls) {
    if (call.rfind("rate", 0) == 0) rates.push_back(call);
  }
  EXPECT_EQ(rates, (Texts{"rate 9600", "rate 57600"}));

  // Nobody answers: every distinct candidate gets its 2 s.
  receiver.rate = 1;
  // Each silent candidate takes eight reads of 250 ms, and the repeated 9600 is skipped, so two
  // candidates add up to 4000 ms. The call still returns 0, as that only reports the opening of
  // the UART.
  clock.now = 0;
  EXPECT_EQ(doAutoBaud(0, 0, {9600, 57600, 9600}, found), 0);
  EXPECT_EQ(found, 0u);
  EXPECT_EQ(clock.now, 2 * std::int64_t{2000} * 1000000);
}

// Reading the hardware rate throws and is caught, then the missing rate list ends the call before
// the requested rate is tried.
TEST_F(UartUpdateTest, NoSupportedRatesIsAnErrorWithoutATest) {
  describe({});
  std::uint32_t last = 0;
  EXPECT_EQ(setGPSUARTBaudRate(0, 0, 115200, last), ERR_INTERNAL_ERROR);
  EXPECT_EQ(reads, 0);
  EXPECT_TRUE(takeSent().empty());
}

// The receiver is at the tested rate in every case, so only the text decides. The last two lines
// do arrive, but match neither prefix nor the answer "ACK".
TEST_F(UartUpdateTest, WhatCountsAsHearingTheReceiver) {
  const struct Case {
    const char* output;
    int result;
  } cases[] = {
      {"\n$GPGGA,123", 0},
      {"\r\n$POTHER", 0},
      {"ACK", 0},
      {"GPGGA,no dollar", ERR_INTERNAL_ERROR},
      {"$GNGGA", ERR_INTERNAL_ERROR},
  };
  receiver.rate = 38400;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    receiver.output = c.output;
    clock.now = 0;
    reads = 0;
    EXPECT_EQ(testBaudrate(*gps, 0, 0, 38400, 250), c.result);
    if (c.result != 0) {
      // An unknown line does not end the test early: reads of 10 ms go on until 250 ms have
      // passed.
      EXPECT_GE(clock.now, std::int64_t{250} * 1000000);
    }
  }
}

// The first call finds the receiver at 38400, but it ignores the switch and stays silent at
// 115200. Because 0 is remembered, the second call finds it at 38400 again.
TEST_F(UartUpdateTest, AFailedSwitchIsSearchedAgainNextTime) {
  receiver.rate = 38400;
  receiver.obeysSwitch = false;
  uart->hwRate = 9600;
  std::uint32_t last = 0;
  EXPECT_EQ(setGPSUARTBaudRate(0, 0, 115200, last), ERR_INTERNAL_ERROR);
  EXPECT_EQ(last, 0u) << "the receiver may be at either rate";
  // The next update searches and, the receiver obeying now, switches it.
  receiver.obeysSwitch = true;
  EXPECT_EQ(setGPSUARTBaudRate(0, 0, 115200, last), 0);
  EXPECT_EQ(last, 115200u);
  EXPECT_EQ(receiver.rate, 115200u);
}

TEST_F(UartUpdateTest, SimulatedBoardsOnlySetTheRate) {
  g_simulatedMode = true;
  std::uint32_t last = 38400;
  EXPECT_EQ(setGPSUARTBaudRate(0, 0, 115200, last), 0);
  // The remembered rate is left as it was, since no receiver was asked.
  EXPECT_EQ(last, 38400u);
  EXPECT_EQ(uart->calls, Texts{"rate 115200"});
  EXPECT_TRUE(takeSent().empty());
  // The flag is global and would otherwise stay on for the tests that follow.
  g_simulatedMode = false;
}

// The receiver type is 0 in each row, so the rate is set directly and no negotiation adds calls.
// The refused sync counter still appears in calls, because the double records before it answers.
// Selectors that match no channel leave the list empty.
TEST_F(UartUpdateTest, ThePassSetsRateReceiverAndSyncCounterPerChannel) {
  const struct Case {
    const char* name;
    std::uint32_t receiverType;
    bool receiverAccess;
    std::uint32_t mode;
    std::uint32_t refusedSync;
    int selector;
    int result;
    Texts calls;
  } cases[] = {
      {"no receiver, NMEA mode", 0, true, 2, 0, 0, 0, {"rate 115200", "sync 2"}},
      {"no receiver access, NMEA", 0, false, 2, 0, 0, ERR_INTERNAL_ERROR, {"rate 115200", "sync 2"}},
      {"raw mode", 0, false, 1, 0, 0, 0, {"rate 115200", "sync 2"}},
      {"sync counter refused", 0, true, 1, 2, 0, ERR_SET_VALUE, {"rate 115200", "sync 2"}},
      {"selector 5 of 4", 0, true, 1, 0, 5, 0, {}},
      {"selector 100001", 0, true, 1, 0, 100001, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    describe({9600.0f, 115200.0f}, c.receiverType);
    withReceiverAccess = c.receiverAccess;
    // describe() created the back ends before withReceiverAccess was changed, so they are created
    // again to pick up the new value.
    backends(0).getBackends()->createAll(0);
    record().FeatureInfo.Board.MaxChannelCountUART = 1;
    record().UartChnProp[0].Mode = c.mode;
    record().UartChnProp[0].SyncCounter = 2;
    uart->refusedSyncMode = c.refusedSync;
    uart->calls.clear();
    EXPECT_EQ(ParamUpdateChannelUART(0, c.selector), c.result);
    EXPECT_EQ(uart->calls, c.calls);
  }
}

TEST_F(UartUpdateTest, ReceiverSettingsAreAllSentAndAllCount) {
  record().UartChnProp[0].Mode = 2;
  gps->nmea = "NMEA";
  gps->settings = {"A", "", "B", "C"};
  EXPECT_EQ(updateReceiverSettings(0, 0), 0);
  EXPECT_EQ(takeSent(), (Texts{"A", "B", "C"})) << "the empty entry is skipped";
  // Two refused commands, then a good one: the refusal is the result.
  uart->writeRefusals = 2;
  EXPECT_EQ(updateReceiverSettings(0, 0), ERROR_REGISTER_WRITE_FAILED);
  // The two refusals were used up by A and B, so this write goes through and the earlier error
  // does not carry over.
  EXPECT_EQ(UpdateNMEAMessages(0, 0), 0);
  EXPECT_EQ(takeSent(), (Texts{"A", "B", "C", "NMEA"}));
  // With no NMEA text the call succeeds and writes nothing.
  gps->nmea.clear();
  EXPECT_EQ(UpdateNMEAMessages(0, 0), 0);
  EXPECT_TRUE(takeSent().empty());
  // A channel without a record is refused, not read beyond the records.
  EXPECT_EQ(UpdateNMEAMessages(0, 4), ERR_INVALID_CHANNEL_NO);
  EXPECT_EQ(updateReceiverSettings(0, -1), ERR_INVALID_CHANNEL_NO);
  EXPECT_EQ(UpdateUart(0, 4), ERR_INVALID_CHANNEL_NO);
}

}  // namespace
