// Back-end factories chosen by name from the board description, the slot
// set of a board, the board's connection of its back ends, and the UART
// writes through the UART back end. The slot tests walk the slot list
// itself, so a slot added to the list is tested with the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "ApiErrorCodes.h"
#include "DmaConfig.h"
#include "KorvaBoard.h"
#include "board_fixture.h"
#include "korva_test/captured_dev_log.h"

namespace korva_test {
namespace {

// The test back end of an interface: a pointer of its own, never
// dereferenced, so that interfaces known only by name can be handed out too.
template <class T>
std::shared_ptr<T> slotTestBackend() {
  // Each T gets a mark of its own, and repeated calls for one T give the same address, so a
  // pointer held by a slot can be compared with the one from the factory.
  static char mark;
  // The deleter does nothing because no T exists behind the pointer and the mark is static
  // storage. It also lets the pointer be made for a type that is declared but not defined here.
  return std::shared_ptr<T>(reinterpret_cast<T*>(&mark), [](T*) {});
}

constexpr const char* kSlotTestType = "SlotTest_Type";

// Registers a slot's test back end in its factory: under the test type for a
// named factory, as the whole factory otherwise.
template <class T>
void registerSlotTestBackend(backend_rule::Key, NamedBackendFactory<T>& factory) {
  // The rule tag in the first argument picks the overload and is otherwise unused. This one enters
  // a name, so the slot stays empty until the description names that type.
  factory.registerType(kSlotTestType, [](int) { return slotTestBackend<T>(); });
}
template <class T>
void registerSlotTestBackend(backend_rule::Board, BoardBackendFactory<T>& factory) {
  // The factory is a single function without a name to look up, so assigning it replaces whatever
  // was registered before.
  factory = [](int) { return slotTestBackend<T>(); };
}
template <class T>
void registerSlotTestBackend(backend_rule::Receiver, std::function<std::shared_ptr<T>(int, int)>& factory) {
  // Channel 0 gets the test back end and all others null, so a board has exactly one receiver to
  // compare.
  factory = [](int, int channel) { return channel == 0 ? slotTestBackend<T>() : nullptr; };
}
template <class T>
void registerSlotTestBackend(backend_rule::Can, std::function<CanBackendPair(int)>& factory) {
  // T plays no part in the body: the pair holds both CAN interfaces, so registering it again from
  // another slot of this rule gives the same two pointers.
  factory = [](int) {
    return CanBackendPair{slotTestBackend<can::IfCANBackend>(), slotTestBackend<can::IfCANDataSimulationBackend>()};
  };
}

// One line of the slot list with its interface type erased. Plain function pointers and void
// pointers let slots of different interfaces share one array and one loop.
struct SlotCase {
  int slot;
  const char* getter;
  const char* key;  // empty when the slot's rule reads none
  bool madeByCreateAll;
  bool madeForEveryBoard;  // the DMA set-up: whatever is registered
  // Does nothing for a slot whose list line names no factory.
  void (*registerTestBackend)();
  const void* (*held)(const KorvaBoardBackends&);
  // The pointer the slot must hold once its factory has run; the same mark that
  // registerTestBackend hands out.
  const void* testBackend;
};

// The list is included with a macro that turns each of its lines into one element. The empty
// literal before key makes an omitted key an empty string, and __VA_OPT__ drops the registration
// call when no factory follows the key. The lambdas capture nothing, which is what lets them
// convert to function pointers.
const SlotCase kSlotCases[] = {
#define KORVA_BACKEND_SLOT(slot, getter, Interface, make, rule, key, ...)                                        \
  {slot,                                                                                                         \
   #getter,                                                                                                      \
   "" key,                                                                                                       \
   backend_rule::rule::kMadeByCreateAll,                                                                         \
   std::is_same_v<backend_rule::rule, backend_rule::Dma>,                                                        \
   [] { __VA_OPT__(registerSlotTestBackend<Interface>(backend_rule::rule{}, backendFactories().__VA_ARGS__);) }, \
   [](const KorvaBoardBackends& backends) -> const void* { return backends.getter().get(); },                    \
   slotTestBackend<Interface>().get()},
#include "KorvaBackendSlots.def"
#undef KORVA_BACKEND_SLOT
};

class BackendsTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    // One found board: index 0 is valid and index 1 is the first one outside.
    g_boardCount = 1;
    // The factory hands out the fixture's own fake, so a test can set its answers and read what
    // was written through the board.
    backendFactories().uartBackend.registerType("UartUpdate_Legacy", [this](int) { return uart; });
  }

  // Board 0 described by a BaseBoard node with the given inner text.
  KorvaBoard& describe(const std::string& baseBoard) {
    auto document = std::make_shared<pugi::xml_document>();
    std::string text =
        "<BoardProperties><BoardSetup><BaseBoard>" + baseBoard + "</BaseBoard></BoardSetup></BoardProperties>";
    // A fragment that does not parse fails the test here instead of passing as a board that
    // describes nothing.
    EXPECT_TRUE(document->load_string(text.c_str()));
    board(0).setPropertiesXML(document);
    return board(0);
  }

  // Board 0 described with every key of the slot list naming the type.
  void describeEveryKey(const char* type) {
    auto document = std::make_shared<pugi::xml_document>();
    pugi::xml_node base =
        document->append_child("BoardProperties").append_child("BoardSetup").append_child("BaseBoard");
    // Walks the keys as paths below BaseBoard and leaves the type as the text of the last element.
    for (const SlotCase& c : kSlotCases) {
      pugi::xml_node node = base;
      // Takes one path step per turn. For "Updater/AiUpdateType" the first turn cuts 8 characters,
      // the name and its slash. The second has no slash left, so the name is all 12 remaining
      // characters, and the minimum keeps the cut at 12 rather than 13, since removing more than
      // the view holds is undefined.
      for (std::string_view rest = c.key; !rest.empty();) {
        std::string name(rest.substr(0, rest.find('/')));
        rest.remove_prefix(std::min(rest.size(), name.size() + 1));
        // An element that exists is used again, so keys with a common first step end up under one
        // parent, and slots sharing a key share one element.
        pugi::xml_node child = node.child(name.c_str());
        node = child ? child : node.append_child(name.c_str());
      }
      // A slot without a key leaves node at the base, whose text must not become a type name.
      if (node != base) node.text().set(type);
    }
    board(0).setPropertiesXML(document);
  }

  std::shared_ptr<FakeUart> uart = std::make_shared<FakeUart>();
};

TEST_F(BackendsTest, NamesAreComparedWithoutRegardToCase) {
  // The second case also has blanks around the name, so they must not count. The third follows two
  // that filled the slot, so its null also shows that the earlier back end does not stay.
  const struct {
    const char* description;
    bool filled;
  } cases[] = {
      {"<Updater><UartUpdateType>UartUpdate_Legacy</UartUpdateType></Updater>", true},
      {"<Updater><UartUpdateType> UARTUPDATE_legacy </UartUpdateType></Updater>", true},
      {"<Updater><UartUpdateType>UartUpdate_None</UartUpdateType></Updater>", false},  // nobody registered it
      {"<Updater/>", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    describe(c.description).getBackends()->createAll(0);
    EXPECT_EQ(board(0).getUartBackend() != nullptr, c.filled);
    if (c.filled) {
      EXPECT_EQ(board(0).getUartBackend(), uart);
    }
  }
}

TEST_F(BackendsTest, EverySlotIsMadeByItsFactoryAndAnsweredByItsGetter) {
  // The phases vary the described name and the registration separately, which tells a name that
  // does not match from a factory that has nothing to offer.
  const struct {
    const char* what;
    const char* described;  // the type every key names
    bool registered;
    bool typeKnown;
  } phases[] = {
      {"the test type", kSlotTestType, true, true},
      {"the test type in capitals", "SLOTTEST_TYPE", true, true},
      {"an unknown type", "SlotTest_Other", true, false},
      {"nothing registered", kSlotTestType, false, false},
  };
  for (const auto& phase : phases) {
    SCOPED_TRACE(phase.what);
    // Drops the test back ends of the phase before; without it the last phase would still find
    // them.
    resetBackendFactories();
    if (phase.registered)
      for (const SlotCase& c : kSlotCases) c.registerTestBackend();
    describeEveryKey(phase.described);
    // A set made for this phase, apart from the board's own, so no slot is filled from an earlier
    // phase.
    KorvaBoardBackends backends(std::make_unique<KorvaBackendsInjector>());

    backends.createAll(0);
    // The first pass checks that slots left out by createAll are still empty, the second that
    // createMcuAccess fills them and leaves the others as they were.
    for (bool mcuStepDone : {false, true}) {
      if (mcuStepDone) backends.createMcuAccess(0);
      for (const SlotCase& c : kSlotCases) {
        SCOPED_TRACE(std::string(c.getter) + (mcuStepDone ? " after createMcuAccess" : " after createAll"));
        const void* held = c.held(backends);
        // The DMA set-up does not come from a registered factory, so it must be there in all four
        // phases and must not be the test pointer.
        if (c.madeForEveryBoard) {
          EXPECT_NE(held, nullptr);
          EXPECT_NE(held, c.testBackend);
          continue;
        }
        // A slot without a key has no name to mismatch. With an unknown type registered phase, a
        // keyless slot made by createAll gives true && true && (false || true) and is filled,
        // while a keyed one gives false and stays null.
        bool made = (c.madeByCreateAll || mcuStepDone) && phase.registered && (phase.typeKnown || !*c.key);
        EXPECT_EQ(held, made ? c.testBackend : nullptr) << "slot " << c.slot;
      }
    }
  }
}

TEST_F(BackendsTest, AFactoryReportsUnknownTypesAndFallsBackToItsDefault) {
  // A factory local to the test, so the global ones need no reset afterwards.
  NamedBackendFactory<acq_path::IfAcqPath> factory;
  auto legacy = std::make_shared<FakeAcqPath>();
  factory.registerType("AcqDataPath_Legacy", [&](int) { return legacy; });
  BackendChoice choice{};
  // The second argument says whether the description has the key at all, the third is its text.
  // The answer comes back through choice.
  EXPECT_EQ(factory.create(0, true, "acqdatapath_legacy", &choice), legacy);
  EXPECT_EQ(choice, BackendChoice::Created);
  EXPECT_EQ(factory.create(0, true, "AcqDataPath_Other", &choice), nullptr);
  EXPECT_EQ(choice, BackendChoice::UnknownType);
  // An absent key is reported apart from an unknown name, although both give null.
  EXPECT_EQ(factory.create(0, false, "", &choice), nullptr);
  EXPECT_EQ(choice, BackendChoice::KeyMissing);

  auto fallback = std::make_shared<FakeAcqPath>();
  // With a default set, both failures above turn into a created back end, and choice says Created
  // for them too.
  factory.setDefault([&](int) { return fallback; });
  EXPECT_EQ(factory.create(0, true, "AcqDataPath_Other", &choice), fallback);
  EXPECT_EQ(factory.create(0, false, "", &choice), fallback);
  EXPECT_EQ(choice, BackendChoice::Created);
}

// The analog-output slots choose by the AI update type, whose names the AI
// channel updater's slot owns: an AI update type they do not take leaves
// them empty without a word, and a type nobody knows is named once, by the
// owner.
TEST_F(BackendsTest, SlotsSharingAKeyLeaveItsUnknownNamesToItsOwner) {
  using param_update_ao_pattern::IfUpdateAOPattern;
  using paramupdateai::IfChannelUpdate;
  using paramupdateao_const_value::IfUpdateAoConstValue;
  resetBackendFactories();
  BackendFactories& f = backendFactories();
  // The AI factory knows both names and the two analog-output factories know the second alone.
  // "AiUpdate_Test" is therefore known to the key's owner and unknown to the slots that share the
  // key.
  for (const char* name : {"AiUpdate_Test", "AiUpdate_TestAo"})
    f.channelUpdateAI.registerType(name, [](int) { return slotTestBackend<IfChannelUpdate>(); });
  f.updateAOPattern.registerType("AiUpdate_TestAo", [](int) { return slotTestBackend<IfUpdateAOPattern>(); });
  f.updateAoConstValue.registerType("AiUpdate_TestAo", [](int) { return slotTestBackend<IfUpdateAoConstValue>(); });
  const struct {
    const char* type;
    bool ai, ao;
    std::size_t warnings;
  } cases[] = {
      {"AiUpdate_Test", true, false, 0},
      {"AiUpdate_TestAo", true, true, 0},
      {"AiUpdate_Other", false, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // A new capture for each case, so the count below covers this case alone.
    CapturedDevLog log(LogOnWarning);
    KorvaBoard& b = describe(std::string("<Updater><AiUpdateType>") + c.type + "</AiUpdateType></Updater>");
    b.getBackends()->createAll(0);
    EXPECT_EQ(b.getBackends()->getChannelUpdateAI() != nullptr, c.ai);
    EXPECT_EQ(b.getBackends()->getChannelUpdateAO() != nullptr, c.ao);
    EXPECT_EQ(b.getBackends()->getChannelUpdateAOStream() != nullptr, c.ao);
    std::size_t warnings = 0;
    // The comparison adds 0 or 1 per logged text. For "AiUpdate_Other" three slots find nothing,
    // yet one warning is expected.
    for (const std::string& text : log.texts()) warnings += text.find("unknown type") != std::string::npos;
    EXPECT_EQ(warnings, c.warnings) << log.all();
  }
  // Takes the two test names out of the global factories again.
  resetBackendFactories();
}

TEST_F(BackendsTest, SlotsAreReleasedAndMadeAgain) {
  KorvaBoard& b = describe("<Updater><UartUpdateType>UartUpdate_Legacy</UartUpdateType></Updater>");
  auto backends = b.getBackends();
  backends->createAll(0);
  ASSERT_NE(backends->getDmaConfig(), nullptr) << "every board gets a DMA configuration";
  ASSERT_NE(backends->getUartBackend(), nullptr);
  // Releasing empties the DMA slot as well, though creating fills it for any board.
  backends->releaseAll();
  EXPECT_EQ(backends->getDmaConfig(), nullptr);
  EXPECT_EQ(backends->getUartBackend(), nullptr);
  backends->createAll(0);
  EXPECT_NE(backends->getUartBackend(), nullptr) << "the injector still works";

  KorvaBackendsInjector injector;
  // Indices outside the boards give null. For the DMA configuration, which needs no registration,
  // the index alone decides this.
  EXPECT_EQ(injector.makeUartBackend(129), nullptr);
  EXPECT_EQ(injector.makeDmaConfig(-1), nullptr);
}

TEST_F(BackendsTest, AnMcuFactoryThatThrowsLeavesTheBoardWithoutMcuAccess) {
  // The return type is spelled out because a body that just throws would be deduced as void, which
  // the factory cannot take.
  backendFactories().mcuAccess.registerType("MCU_STM32_PTP_CC2", [](int) -> std::shared_ptr<mcu_access::IfMCUAccess> {
    throw std::runtime_error("no answer from the microcontroller");
  });
  KorvaBoard& b = describe("<McuType>mcu_stm32_ptp_cc2</McuType>");
  // The exception has to end inside createMcuAccess: the slot stays empty and the caller carries
  // on without a microcontroller.
  EXPECT_NO_THROW(b.getBackends()->createMcuAccess(0));
  EXPECT_FALSE(b.hasMCUAccess());
}

// Opening the board for the MCU and AI steps is the board life cycle's
// (board_lifecycle::bindBackends).
TEST_F(BackendsTest, ConnectingTheBackEndsSetsTheUartChannelAndThePolledValues) {
  backendFactories().pollingBackend.registerType("Polling_CC2", [](int) { return std::make_shared<FakePolling>(); });
  KorvaBoard& b = describe(
      "<Updater><UartUpdateType>UartUpdate_Legacy</UartUpdateType><PollingType>polling_cc2</PollingType></Updater>");
  // The FPGA type must be set before connectBackends, which derives the UART channel from it, and
  // createAll must have made the back ends by then.
  b.setFpgaType(FpgaType::Avalon);
  b.getBackends()->createAll(0);
  b.connectBackends();
  EXPECT_EQ(uart->driverChannel, 1) << "an Avalon board carries UART frames on channel 1";
  EXPECT_EQ(b.currentValueCount(), 16u) << "one word per polled register";
}

TEST_F(BackendsTest, UartWritesAreCheckedInOrder) {
  describe("<Updater><UartUpdateType>UartUpdate_Legacy</UartUpdateType></Updater>").getBackends()->createAll(0);
  // Apart from the first row, each row breaks at most one condition. In the first, board 0 is also
  // outside a count of 0, so it shows that "no boards" is answered ahead of a wrong index.
  const struct {
    const char* what;
    int boardCount, board, channel;
    bool opened, started;
    std::int32_t answer;
    int expected;
  } cases[] = {
      {"no boards", 0, 0, 0, true, true, ApiSuccess, ERR_BOARD_NOT_FOUND},
      {"board outside", 1, 1, 0, true, true, ApiSuccess, ERR_INVALID_BOARD_NO},
      {"negative board", 1, -1, 0, true, true, ApiSuccess, ERR_INVALID_BOARD_NO},
      {"not open", 1, 0, 0, false, true, ApiSuccess, ERR_BOARD_NOT_OPEN},
      {"not started", 1, 0, 0, true, false, ApiSuccess, ERR_UART_NOT_STARTED},
      {"channel = count", 1, 0, 2, true, true, ApiSuccess, ERR_INVALID_CHANNEL_NO},
      {"negative channel", 1, 0, -1, true, true, ApiSuccess, ERR_INVALID_CHANNEL_NO},
      {"write fails", 1, 0, 1, true, true, ApiFailed, ERROR_REGISTER_WRITE_FAILED},
      {"written", 1, 0, 1, true, true, ApiSuccess, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Board and fake are shared by all rows, so each row sets the whole state again and empties
    // the record of writes.
    g_boardCount = c.boardCount;
    g_boardProps[0].Opened = c.opened;
    uart->started = c.started;
    uart->answer = c.answer;
    uart->written.clear();
    EXPECT_EQ(internal::veMaWriteUart(c.board, c.channel, "$PUBX"), c.expected);
    // A failing write has still been handed to the back end; a failed check before it must leave
    // the record empty.
    bool reached = c.expected == 0 || c.expected == ERROR_REGISTER_WRITE_FAILED;
    // Asserted, not expected, because the next check reads element 0.
    ASSERT_EQ(uart->written.size(), reached ? 1u : 0u);
    if (reached) {
      EXPECT_EQ(uart->written[0], (std::pair<std::uint32_t, std::string>{1, "$PUBX"}));
    }
  }
}

TEST_F(BackendsTest, TheUartStatusIsDeprecatedOnceStarted) {
  describe("<Updater><UartUpdateType>UartUpdate_Legacy</UartUpdateType></Updater>").getBackends()->createAll(0);
  g_boardProps[0].Opened = true;
  // A value other than 0 shows whether the call wrote to it: the deprecated answer sets 0, the
  // refusal leaves 5.
  int value = 5;
  EXPECT_EQ(getUartStatus(0, &value), WARNING_FUNCTION_DEPRECATED);
  EXPECT_EQ(value, 0);
  uart->started = false;
  value = 5;
  EXPECT_EQ(getUartStatus(0, &value), ERR_UART_NOT_STARTED);
  EXPECT_EQ(value, 5);
}

}  // namespace
}  // namespace korva_test
