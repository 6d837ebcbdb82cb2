/*
 * Replaces what a board reset touches with recorders that write each call as text into the
 * fixture's call list and answer from a script. The router's property tables are filled once per
 * process, before the first test; the numeric commands, seams and back ends are replaced again in
 * each SetUp. The recorders are mostly free functions and small classes, so they share their state
 * through the call list pointer and the two script maps, while the DMA-UART flags live in the
 * fixture. SetUp has to install the factories before it makes the back ends, and it empties the
 * call list last so that a test sees only its own calls.
 */
#include "reset_fixture.h"

#include <fmt/core.h>

#include <algorithm>

#include "ApiErrorCodes.h"
#include "BoardBackendInterfaces.h"
#include "BoardCommandNumericRows.h"
#include "BoardDocuments.h"
#include "I2CAccess.h"
#include "KorvaBackends.h"
#include "NumericTableBuilder.h"
#include "PropertyTable.h"
#include "board_commands_wiring.h"
#include "korva_core/Seams.h"
#include "uart_backend_double.h"

namespace reset_test {
namespace {

// Points to the running fixture's list and does not own it. It is null outside SetUp and TearDown,
// and note() then drops the call.
CallList* g_calls = nullptr;

// The action runs before the result is taken, so it can change board state, or even queue the
// result, for the very call that triggers it. Looking up an unknown key creates an empty queue,
// which answers 0.
int scripted(const std::string& key) {
  if (const auto action = scriptedActions().find(key); action != scriptedActions().end()) action->second();
  return board_commands_test::nextResult(scriptedResults()[key]);
}

void note(const std::string& call) {
  if (g_calls) g_calls->push_back(call);
}

// The router's stand-ins: one catch-all row per target kind.
struct KindName {
  // The channels flag decides whether the channel number becomes part of the recorded name, as in
  // "AI0" against plain "AcqProp".
  int32_t kind;
  const char* name;
  bool channels;
};
constexpr KindName kKinds[] = {
    {TargetKind::AI, "AI", true},
    {TargetKind::CNT, "CNT", true},
    {TargetKind::Discret, "DI", true},
    {TargetKind::BoardCNT, "BoardCNT", true},
    {TargetKind::CAN, "CAN", true},
    {TargetKind::CANFD, "CANFD", true},
    {TargetKind::UART, "UART", true},
    {TargetKind::ARef, "ARef", true},
    {TargetKind::AcqProp, "AcqProp", false},
    {TargetKind::BoardInfo, "Board", false},
};

// The setter's parameters do not tell the target kind, so each kind gets its own instantiation.
// The call carries the channel but the script key does not: "Voltage" for "Mode" on AI channel 0
// is noted as "AI0.Mode=Voltage" and answered from "AI.Mode", one queue for all AI channels.
template <std::size_t Index>
int standInSet(int, int channel, const char* item, const char* value) {
  const KindName& kind = kKinds[Index];
  const std::string where = kind.channels ? fmt::format("{}{}", kind.name, channel) : kind.name;
  note(fmt::format("{}.{}={}", where, item, value));
  return scripted(fmt::format("{}.{}", kind.name, item));
}

// Notes the value as the caller passed it in and leaves it unchanged, which is how a file path
// handed to "ConfigFile" gets into the list. The channel is not recorded.
template <std::size_t Index>
int standInGet(int, int, const char* item, std::string& value) {
  const KindName& kind = kKinds[Index];
  note(fmt::format("{}.get {}={}", kind.name, item, value));
  return scripted(fmt::format("{}.get {}", kind.name, item));
}

constexpr Fanout kPassChannels{kSelectorRefused, nullptr, kSelectorPassed, nullptr};

template <std::size_t... Index>
void registerStandIns(PropertyTableBuilder& tables, std::index_sequence<Index...>) {
  // The pack expands to one single-row array per kind; being static, the rows outlive this call.
  static const PropertyTableEntry rows[][1] = {
      {{callSpec<SetterForm2>(&standInSet<Index>, kPassChannels),
        callSpec<GetterForm2>(&standInGet<Index>, kPassChannels), "", kMatchExact, 1}}...};
  (tables.add(kKinds[Index].kind, rows[Index]), ...);
}

void registerRouterStandIns(PropertyTableBuilder& tables) {
  // The number of rows follows from the size of kKinds, so a new entry there is registered without
  // a change here.
  registerStandIns(tables, std::make_index_sequence<std::size(kKinds)>());
}

// The tables are built once per process: this build, before the library's
// wiring runs, holds only the stand-ins.
class StandInTables : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(buildPropertyTables({registerRouterStandIns})); }
};
// Registered during static initialization, so that its SetUp runs before the first test.
// GoogleTest takes ownership of the object.
const auto* const standInTables = ::testing::AddGlobalTestEnvironment(new StandInTables);

class RecordingUart : public korva_test::UartBackendDouble {
 public:
  // Keeps a reference to the fixture's flags, not a copy, so it sees at once what the seams
  // change. It must not be used after the fixture is gone.
  explicit RecordingUart(const DmaUartState& state) : state_(state) {}
  bool isStarted() const override { return state_.started; }
  bool isOpen() const override { return state_.open; }

 private:
  const DmaUartState& state_;
};

// Only the stop is recorded and scripted; the other members give neutral answers and leave no
// trace in the list.
class RecordingPolling : public polling::IfPollingBackend {
 public:
  int stopPolling() override {
    note("stopPolling");
    return scripted("stopPolling");
  }
  int setPollingEnabled(bool) override { return 0; }
  bool isPollingEnabled() const override { return false; }
  std::pair<std::uint32_t, std::uint32_t> getPolledRegisterRange() const override { return {0, 0}; }
  bool isRegisterPolled(std::uint32_t) const override { return false; }
};

// A receiver that frames a line as "<line>*\r\n".
class FramingReceiver : public gps::IfGPSHWAccess {
 public:
  std::string makeCommand(const std::string& line) const override { return line + "*\r\n"; }
  std::string getNMEAMessagesCommand(const BOARD_UART_CHANNEL_PROP_EX&) override { return {}; }
  std::vector<std::string> getReceiverSettingsCommands(const BOARD_UART_CHANNEL_PROP_EX&) override { return {}; }
  std::string getCommTestCommand(int, int) override { return {}; }
  bool checkCommTestAnswer(int, int, const std::string&, std::uint32_t) override { return false; }
  std::string getBaudRateCommand(const BOARD_UART_CHANNEL_PROP_EX&, std::uint32_t) override { return {}; }
};

// Only clear() is recorded, with force written as 1 or 0; set() and setGroup() succeed silently.
class RecordingDiscret : public discret::IfDiscretAccess {
 public:
  int set(int) override { return 0; }
  int clear(int channel, bool force) override {
    note(fmt::format("discretClear({},{})", channel, force ? 1 : 0));
    return scripted("discretClear");
  }
  int setGroup(int, std::uint32_t) override { return 0; }
};

class RecordingI2C : public i2c::IfI2CAccess {
 public:
  int readCommandWord(std::uint8_t, std::uint32_t, std::uint8_t, std::uint16_t&) override { return 0; }
  int readByte(std::uint8_t, std::uint32_t, std::uint8_t&) override { return 0; }
  // The address is noted shifted left by one bit: byte 0x1 to 7-bit address 0x20 on bus 0 reads
  // "i2c(0x40,0) 0x1".
  int writeByte(std::uint8_t address7, std::uint32_t bus, std::uint8_t byte, int&) override {
    note(fmt::format("i2c({:#x},{}) {:#x}", address7 << 1, bus, byte));
    return scripted("i2c");
  }
  // Noted with two bytes, command and value, but answered from the same "i2c" queue as writeByte,
  // so scripted results are used up across both.
  int writeCommandByte(std::uint8_t address7, std::uint32_t bus, std::uint8_t command, std::uint8_t value,
                       int&) override {
    note(fmt::format("i2c({:#x},{}) {:#x} {:#x}", address7 << 1, bus, command, value));
    return scripted("i2c");
  }
  int getType() const override { return i2c::kI2CAccessKorvaLegacy; }
};

}  // namespace

// The map lives as long as the process, so SetUp and TearDown both clear it; otherwise unused
// results would answer calls of the next test.
std::map<std::string, std::deque<int>>& scriptedResults() {
  static std::map<std::string, std::deque<int>> results;
  return results;
}

std::map<std::string, std::function<void()>>& scriptedActions() {
  static std::map<std::string, std::function<void()>> actions;
  return actions;
}

// Both pointers share one proxy: the base class works with canProxy, and a test switches open and
// started through switchableCan. It is in place before SetUp runs.
ResetFixture::ResetFixture() {
  switchableCan = std::make_shared<SwitchableCanProxy>(calls);
  canProxy = switchableCan;
}

namespace {

// The numeric commands the reset and the clear-out send, recorded and
// answered from the script; the other board commands as the library
// installs them.
int sentCommand(const korva_dispatch::SetCall& a) {
  // The code is written in hex without leading zeros: 0x0004 is noted as "cmd(0x4,0)" and scripted
  // as "cmd 0x4".
  note(fmt::format("cmd({:#x},{})", a.code, a.value));
  return scripted(fmt::format("cmd {:#x}", a.code));
}

void registerCommandStandIns(korva_dispatch::NumericTableBuilder& b) {
  using korva_dispatch::GetCall;
  using korva_dispatch::SetCall;
  b.set(0x0004, &sentCommand);
  // The running flag is cleared before the script is asked, so a scripted failure of 0x5 still
  // leaves the acquisition marked as stopped.
  b.set(0x0005, [](const SetCall& a) {
    note(fmt::format("cmd(0x5,{})", a.value));
    g_boardProps[a.board].AcqRunning = false;
    return scripted("cmd 0x5");
  });
  b.set(0x0012, &sentCommand);
  b.set(0x0010, [](const SetCall& a) {
    note(fmt::format("cmd(0x10,{})", a.value));
    return scripted("cmd 0x10");
  });
  b.set(0x001E, &sentCommand);
  b.set(0x0102, [](const SetCall& a) {
    note(fmt::format("cmd(0x102,{})", a.value));
    return scripted("cmd 0x102");
  });
  b.set(0x0107, [](const SetCall& a) {
    note(fmt::format("cmd(0x107,{})", a.value));
    return scripted("cmd 0x107");
  });
  // Uses two queues: "available" supplies the sample count and "get 0x25" the return code. The
  // count is written even when the code is an error.
  b.get(
      0x0025,
      [](const GetCall& a) {
        note("get(0x25)");
        *a.value = scripted("available");
        return scripted("get 0x25");
      },
      true);
  b.set(0x0027, [](const SetCall& a) {
    note(fmt::format("cmd(0x27,{})", a.value));
    return scripted("cmd 0x27");
  });
}

}  // namespace

void ResetFixture::SetUp() {
  BoardCommandsFixture::SetUp();
  scriptedResults().clear();
  scriptedActions().clear();
  g_calls = &calls;
  namespace s = korva_seams;

  // The recorders are added first and addMissingRows then fills in the library's rows for the
  // remaining codes, so the order decides which handler a code gets.
  korva_dispatch::installNumericRows({[](korva_dispatch::NumericTableBuilder& b) {
    registerCommandStandIns(b);
    board_commands_test::addMissingRows(b, &registerBoardCommandNumericRows);
  }});
  s::UpdateIDLed.refill([](int, int32_t colour) {
    note(fmt::format("led({})", colour));
    return scripted("led");
  });
  // Recorded but not scripted: this update succeeds whatever the script holds.
  s::ParamUpdateChannelUART.refill([](int, int32_t value) {
    note(fmt::format("cmd(0x52,{})", value));
    return 0;
  });

  // CAN and the DMA-UART.
  s::stopCAN.refill([](int, int channel) {
    note(fmt::format("stopCAN({})", channel));
    return scripted("stopCAN");
  });
  s::closeCAN.refill([](int) {
    note("closeCAN");
    return scripted("closeCAN");
  });
  s::isDmaUartOpen.refill([this](int, bool& flag) {
    flag = uart.open;
    return 0;
  });
  s::isDmaUartStarted.refill([this](int, bool& flag) {
    flag = uart.started;
    return 0;
  });
  // The flag is set only when the scripted code is 0. Even a warning leaves the DMA-UART closed
  // here, and startDmaUart below treats its flag the same way.
  s::openDmaUart.refill([this](int) {
    note("openDmaUart");
    const int rc = scripted("openDmaUart");
    if (rc == 0) uart.open = true;
    return rc;
  });
  s::startDmaUart.refill([this](int, int channel) {
    note(fmt::format("startDmaUart({})", channel));
    const int rc = scripted("startDmaUart");
    if (rc == 0) uart.started = true;
    return rc;
  });
  // Unlike a start, a stop takes effect even when its scripted code is an error; closeDmaUart
  // clears the open flag likewise.
  s::stopDmaUart.refill([this](int, int channel) {
    note(fmt::format("stopDmaUart({})", channel));
    uart.started = false;
    return scripted("stopDmaUart");
  });
  s::closeDmaUart.refill([this](int) {
    note("closeDmaUart");
    uart.open = false;
    return scripted("closeDmaUart");
  });

  // The AI updater's cache.
  s::clearPendingChannelUpdates.refill([](int) {
    note("clearPendingChannelUpdates");
    return scripted("clearPendingChannelUpdates");
  });

  // The back ends the reset reaches.
  BackendFactories& factories = backendFactories();
  factories.uartBackend.setDefault([this](int) { return std::make_shared<RecordingUart>(uart); });
  // withPolling is read each time a back end is made, so a test that changes it has to call
  // makeBackends() again.
  factories.pollingBackend.setDefault([this](int) -> std::shared_ptr<polling::IfPollingBackend> {
    if (!withPolling) return nullptr;
    return std::make_shared<RecordingPolling>();
  });
  factories.gpsHWAccess = [this](int, int) -> std::shared_ptr<gps::IfGPSHWAccess> {
    if (!withGnssAccess) return nullptr;
    return std::make_shared<FramingReceiver>();
  };
  factories.discretAccess = [](int) { return std::make_shared<RecordingDiscret>(); };
  factories.i2cAccess.setDefault([](int) { return std::make_shared<RecordingI2C>(); });
  // Comes after the factories above, since it is they that supply the recorders.
  makeBackends();

  // The router takes the board as a present one.
  g_boardProps[0].UpdateState.BoardPresent = 1;
  // The fixture and the board's documents share this empty model, so channels a test adds later
  // are visible to the reset.
  model_ = std::make_shared<Prop::Board>(0);
  documents(0).setPropBoard(model_);
  calls.clear();
}

void ResetFixture::TearDown() {
  // Cleared first, so that anything the base class still calls while it shuts down is no longer
  // recorded.
  g_calls = nullptr;
  scriptedResults().clear();
  scriptedActions().clear();
  korva_dispatch::installNumericRows({});
  BoardCommandsFixture::TearDown();
}

Prop::ChannelElement& ResetFixture::addChannel(std::uint32_t type, int index, std::vector<const char*> modes,
                                               const char* defaultMode) {
  EXPECT_EQ(model_->addChannel(index, type), index);
  for (const char* mode : modes) EXPECT_EQ(model_->addMode(index, type, mode), 0);
  // The document reader counts the channel elements it reads.
  BOARD_DECLARED_COUNTS& declared = g_boardProps[0].FeatureInfo.Declared;
  // Indexed by the channel type, so the order must match the values of the Prop::kChannel
  // constants and the type must be below 8. It is not the order of kKinds, where UART comes before
  // ARef.
  std::uint32_t* const counts[] = {&declared.AI,  &declared.CNT,   &declared.Discret, &declared.BoardCNT,
                                   &declared.CAN, &declared.CANFD, &declared.ARef,    &declared.UART};
  std::uint32_t& count = *counts[type];
  // The count covers the highest index and never shrinks: adding index 2 makes it at least 3, and
  // adding index 0 afterwards leaves it there.
  count = std::max(count, static_cast<std::uint32_t>(index + 1));
  Prop::ChannelElement& element = *model_->findChannelElement(index, type);
  if (*defaultMode) element.attributes.set("Default", Prop::ValueVariant(defaultMode));
  return element;
}

// The channel must have been added before. The assertion leaves only this helper, so the test
// itself runs on after the failure.
void ResetFixture::addChannelDefault(std::uint32_t type, int index, const char* property, std::uint32_t code) {
  Prop::ChannelElement* element = model_->findChannelElement(index, type);
  ASSERT_NE(element, nullptr);
  element->properties.getOrCreate(property).attributes.set("Default", Prop::ValueVariant(code));
}

// Creates the entries on the way where they are absent and appends to the lines already there; a
// second call with the same name adds to the first.
void ResetFixture::addTimingLines(const char* name, std::vector<const char*> lines) {
  Prop::Property& entry = model_->sections["AcqProp"].properties.getOrCreate("Timing").subProperties.getOrCreate(name);
  for (const char* line : lines) entry.appendValue(Prop::ValueVariant(line));
}

CallList ResetFixture::callsOf(std::vector<std::string> prefixes) const {
  CallList found;
  for (const std::string& call : calls)
    for (const std::string& prefix : prefixes)
      if (call.rfind(prefix, 0) == 0) {
        // The break after this keeps a call that matches several prefixes from being listed more
        // than once.
        found.push_back(call);
        break;
      }
  return found;
}

}  // namespace reset_test
