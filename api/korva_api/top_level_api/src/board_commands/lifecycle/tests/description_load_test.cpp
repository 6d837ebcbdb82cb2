// Loading a board's description: the property model and the record tables
// read from the property document, the scan descriptors of the archetype,
// the binding of the back ends with the board opened for it, and the close
// after a critical hardware test.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ApiErrorCodes.h"
#include "BoardCanProxy.h"
#include "KorvaBoard.h"
#include "SignalSourceReaders.h"
#include "korva_core/Seams.h"
#include "lifecycle_fixture.h"

namespace korva_test {
namespace {

// Runs the description steps of board_lifecycle on the fixture's boards and checks what they leave
// in the board object, in g_boardProps and in the recording services. processXMLProperties hands
// the root of the board's document to the reader together with a new model; the sources and
// constants found in that model then fill the record tables. The services answer as each test sets
// and write opens and closes into one log, so the order of steps is compared as a list of strings.
// The constant is what a record table holds for a threshold or retrigger that its signal source
// does not have.
constexpr float kNotSupported = 2147482624.0f;

using DescriptionLoad = LifecycleFixture;

// The reader's answer is passed through as the result and does not keep the tables from being
// filled: -12 comes back and the model is there. Without a document no model is made.
TEST_F(DescriptionLoad, TheModelAndRecordTablesAreBuiltWhateverTheReaderAnswers) {
  KorvaBoard& b = board(0);
  EXPECT_EQ(board_lifecycle::processXMLProperties(b, services), ERR_INTERNAL_ERROR) << "no document";
  EXPECT_EQ(b.getPropBoard(), nullptr);

  b.setPropertiesXML(parseDocument("<P/>"));
  services.readerResult = -12;
  EXPECT_EQ(board_lifecycle::processXMLProperties(b, services), -12);
  ASSERT_NE(b.getPropBoard(), nullptr);
  const BOARD_PROP& r = g_boardProps[0];
  ASSERT_EQ(r.CntChannelMap.size(), 2u);
  // The fixture's reader creates Threshold on Gate and ReTrigger on Clock without giving either a
  // value. The presence of the property is enough for 87.5 or 62.5, its absence gives
  // kNotSupported.
  EXPECT_EQ(r.CntChannelMap.at("Gate").threshold, 87.5f);
  EXPECT_EQ(r.CntChannelMap.at("Gate").retrigger, kNotSupported);
  EXPECT_EQ(r.CntChannelMap.at("Clock").threshold, kNotSupported);
  EXPECT_EQ(r.CntChannelMap.at("Clock").retrigger, 62.5f);
  // Defaults of different kinds end as integers: the text "  -5x" gives -5 without its blanks and
  // its tail, the unsigned 4294967295 wraps to -1, and 2.9 is cut to 2.
  EXPECT_EQ(r.AoConstantValues.at("Text"), -5);
  EXPECT_EQ(r.AoConstantValues.at("Wide"), -1);
  EXPECT_EQ(r.AoConstantValues.at("Real"), 2);
  // "None" has no Default attribute and so gets no entry. "Ignored" has one, but sits in the
  // section "Other", which does not feed this table.
  EXPECT_EQ(r.AoConstantValues.count("None"), 0u);
  EXPECT_EQ(r.AoConstantValues.count("Ignored"), 0u);
  EXPECT_EQ(r.AoPatternMemory.count("Pattern"), 1u);
}

// The document's own counter signal sources and constant sources, read by
// the section readers, give the record tables their content.
TEST_F(DescriptionLoad, TheReadSourcesOfTheDocumentReachTheRecordTables) {
  // A reader set here replaces the fixture's own filling and its readerResult, so the tables below
  // hold just what the section readers take from the document text.
  services.reader = [](const pugi::xml_node& root, Prop::Board& model) {
    for (pugi::xml_node section : root.child("ChannelProperties").children("CounterSignalSources"))
      xml_signalsources::process_signalsources(section, &model);
    const pugi::xml_node shared = root.child("SharedChannelProperties");
    xml_const_signalsources::process_const_signalsources(shared.child("SourceChannel_A_CONST"), &model);
    xml_const_signalsources::process_fgen_properties(shared.child("FGenProperties"), &model);
    return 0;
  };
  KorvaBoard& b = board(0);
  b.setPropertiesXML(parseDocument(
      "<P><ChannelProperties><CounterSignalSources>"
      "<Signal Name='Input_A'><Threshold><ID0>Auto</ID0></Threshold></Signal>"
      "<Signal Name='Input_B'><Threshold/><ReTrigger/></Signal><Signal Name='Input_Z'/>"
      "</CounterSignalSources></ChannelProperties>"
      "<SharedChannelProperties><SourceChannel_A_CONST>"
      "<Const0 Default='2.5'><ID0>2.5</ID0></Const0><Const1 Default='-7'/><Const2/>"
      "</SourceChannel_A_CONST><FGenProperties><LookupCsv0/></FGenProperties></SharedChannelProperties></P>"));
  ASSERT_EQ(board_lifecycle::processXMLProperties(b, services), 0);
  const BOARD_PROP& r = g_boardProps[0];
  // Input_Z has neither a Threshold nor a ReTrigger and still gets its entry. The empty Threshold
  // and ReTrigger elements of Input_B count as present.
  ASSERT_EQ(r.CntChannelMap.size(), 3u);
  EXPECT_EQ(r.CntChannelMap.at("Input_A").threshold, 87.5f);
  EXPECT_EQ(r.CntChannelMap.at("Input_A").retrigger, kNotSupported);
  EXPECT_EQ(r.CntChannelMap.at("Input_B").retrigger, 62.5f);
  EXPECT_EQ(r.CntChannelMap.at("Input_Z").threshold, kNotSupported);
  // Three constants are in the document but two reach the table, as Const2 has no Default. The
  // default 2.5 of Const0 is cut to 2.
  ASSERT_EQ(r.AoConstantValues.size(), 2u);
  EXPECT_EQ(r.AoConstantValues.at("Const0"), 2);
  EXPECT_EQ(r.AoConstantValues.at("Const1"), -7);
  EXPECT_EQ(r.AoPatternMemory.count("LookupCsv0"), 1u);
}

// A description that cannot be built leaves the board without document and
// model, with the state 100010: one board's fault is not the library's.
TEST_F(DescriptionLoad, ADescriptionThatThrowsLeavesTheBoardUndescribed) {
  KorvaBoard& b = board(0);
  services.reader = [](const pugi::xml_node&, Prop::Board&) -> int {
    throw std::runtime_error("Recursion error in Variable/tmp");
  };
  // The exception does not leave loadDescription: it becomes the result and also the stored
  // hardware test state, which a later caller can still read from the board.
  EXPECT_EQ(board_lifecycle::loadDescription(b, services), ERR_INTERNAL_ERROR);
  EXPECT_EQ(b.getHWTestResult(), ERR_INTERNAL_ERROR);
  EXPECT_EQ(b.getPropertiesXML(), nullptr);
  EXPECT_EQ(b.getPropBoard(), nullptr);
}

TEST_F(DescriptionLoad, EachProcessingReadsIntoANewModelAndClearsTheOldOne) {
  // Board 3 is bound to its own record, so an index that was merely left at 0 would show up in the
  // checks of boardIndex below.
  board(3).bindBoardProp(3, &g_boardProps[3]);
  KorvaBoard& b = board(3);
  b.setPropertiesXML(parseDocument("<P/>"));
  ASSERT_EQ(board_lifecycle::processXMLProperties(b, services), 0);
  const std::shared_ptr<Prop::Board> first = b.getPropBoard();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->boardIndex(), 3);
  ASSERT_NE(first->findSection("AcqProp"), nullptr);

  ASSERT_EQ(board_lifecycle::processXMLProperties(b, services), 0);
  // Holding `first` keeps the old model allocated, so the new one cannot reuse its address and the
  // comparison of pointers is reliable.
  ASSERT_NE(b.getPropBoard(), first);
  EXPECT_EQ(b.getPropBoard()->boardIndex(), 3);
  EXPECT_EQ(first->findSection("AcqProp"), nullptr) << "the old model is cleared for its other holders";
  EXPECT_EQ(services.readModels.size(), 2u);
  EXPECT_EQ(services.readModels[1], b.getPropBoard().get());
  // The services note the index at the moment the reader is called, which shows that the model
  // knows its board before anything is read into it.
  EXPECT_EQ(services.readBoardIndexes, (std::vector<int>{3, 3}));
}

// Each case gives the descriptors expected as kind and buffer number. Archetype 16 gets one for
// buffer 0 and one for buffer 1, so both scan sizes are 64; archetype 1 gets one, so buffer 1
// reports 0; 13 and 0 get none.
TEST_F(DescriptionLoad, ScanDescriptorsFollowTheArchetype) {
  const struct {
    int archetype;
    std::vector<std::pair<ScanDescriptorKind, int>> expected;
  } cases[] = {
      {16, {{ScanDescriptorKind::AnalogOut0, 0}, {ScanDescriptorKind::AnalogOut1, 1}}},
      {1, {{ScanDescriptorKind::Cyclone3, 0}}},
      {19, {{ScanDescriptorKind::Avalon, 0}}},
      {18, {{ScanDescriptorKind::Bresk, 0}}},
      {20, {{ScanDescriptorKind::CanFd, 0}}},
      {13, {}},
      {0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archetype);
    // A new board for each case keeps descriptors of the previous archetype out of the checks. The
    // services are shared by the cases, so their record is cleared as well.
    KorvaBoard b;
    b.setArchetype(c.archetype);
    services.made.clear();
    board_lifecycle::createScanDescriptors(b, services);
    EXPECT_EQ(services.made, c.expected);
    EXPECT_EQ(b.hasScanDescriptor(1), c.expected.size() == 2);
    EXPECT_EQ(b.getScanSize(0), c.expected.empty() ? 0 : 64);
    EXPECT_EQ(b.getScanSize(1), c.expected.size() == 2 ? 64 : 0);
  }
}

TEST_F(DescriptionLoad, BindingOpensTheBoardForTheMcuAndAiStepsAndClosesItAgain) {
  std::vector<std::string>& log = services.log;
  auto uart = std::make_shared<FakeUart>();
  // The factory hands out the same object that the test holds, so the channel set during binding
  // can be read afterwards.
  backendFactories().uartBackend.registerType("UartUpdate_Legacy", [uart](int) { return uart; });
  backendFactories().pollingBackend.registerType("Polling_CC2", [](int) { return std::make_shared<FakePolling>(); });
  // The fake writes into the services' own log, which puts its initialisation in order with the
  // open and the close.
  backendFactories().channelUpdateAI.registerType("AiUpdate_None",
                                                  [&](int) { return std::make_shared<FakeAiUpdate>(log); });
  g_boardCount = 1;
  KorvaBoard& b = board(0);
  // The updater names in the document select the registered factories. PollingType is spelled
  // polling_cc2 against the registered Polling_CC2, so the lookup has to ignore case for the
  // current values below to be sized.
  b.setPropertiesXML(parseDocument(
      "<BoardProperties><BoardSetup><BaseBoard><Updater><UartUpdateType>UartUpdate_Legacy</UartUpdateType>"
      "<PollingType>polling_cc2</PollingType><AiUpdateType>AiUpdate_None</AiUpdateType></Updater>"
      "</BaseBoard></BoardSetup></BoardProperties>"));
  b.setFpgaType(FpgaType::Avalon);

  board_lifecycle::bindBackends(b, services);
  // The close entry carries no "skipping the reset": this close includes the reset, unlike the one
  // after channel modules were found.
  EXPECT_EQ(log, (std::vector<std::string>{"open 0", "ai init", "close 0"}));
  EXPECT_EQ(uart->driverChannel, 1) << "an Avalon board carries UART frames on channel 1";
  EXPECT_EQ(b.currentValueCount(), 16u) << "one word per polled register";

  log.clear();
  // The flag is set straight in the record, without an open command. Binding must then leave out
  // both its open and its close, or it would close a board that someone else opened.
  g_boardProps[0].Opened = true;
  board_lifecycle::bindBackends(b, services);
  EXPECT_EQ(log, (std::vector<std::string>{"ai init"})) << "an open board stays open";
  // The record is global and outlives the test, so the flag is taken back.
  g_boardProps[0].Opened = false;
}

// A CAN proxy that notes the frame channel it is given.
class FrameChannelCanProxy final : public IfBoardCanProxy {
 public:
  void attachBackends(std::shared_ptr<can::IfCANBackend>, std::shared_ptr<can::IfCANDataSimulationBackend>) override {}
  void setFrameDmaChannel(std::uint32_t channel) override { frameChannel = static_cast<int>(channel); }
  void releaseBackend() override {}
  int setAsyncPollingTime(int) override { return 0; }
  bool isOpen() const override { return false; }
  bool isStarted() const override { return false; }
  bool supportsBusFaultReport() const override { return false; }
  bool isBusFault(int) const override { return false; }
  void notifyAcquisitionStartStop() override {}
  // Starts at -1 because 0 is the channel the test expects; a proxy that was never connected can
  // thus be told from one on channel 0.
  int frameChannel = -1;
};

// A board object is made with its CAN proxy; binding its back ends
// connects the proxy it has to frame channel 0 and keeps it.
TEST_F(DescriptionLoad, BindingConnectsTheCanProxyTheBoardWasMadeWith) {
  g_boardCount = 1;
  KorvaBoard& b = board(0);
  const std::shared_ptr<IfBoardCanProxy> made = b.getCANBackendProxy();
  ASSERT_NE(made, nullptr) << "a board object is made with one";
  EXPECT_FALSE(made->isOpen());
  const auto proxy = std::make_shared<FrameChannelCanProxy>();
  b.setCANBackendProxy(proxy);
  board_lifecycle::bindBackends(b, services);
  EXPECT_EQ(proxy->frameChannel, 0) << "connected to frame channel 0";
  EXPECT_EQ(b.getCANBackendProxy(), proxy);
  // The board gets its own proxy back, so the fake does not stay in it after the test.
  b.setCANBackendProxy(made);
}

TEST_F(DescriptionLoad, ACriticalTestMarksTheBoardAndClosesIt) {
  // The answer of the close is the result of marking, even when it is a warning. The critical
  // state itself is found in the board's identity, where CmdOpenBoard reads it and refuses to open
  // the board.
  services.closeAnswer = WARNING_BOARD_NOT_OPEN;
  EXPECT_EQ(board_lifecycle::markHWTestCritical(board(0), services), WARNING_BOARD_NOT_OPEN);
  EXPECT_EQ(identity(0).getHWTestResult(), ERR_HW_TEST_CRITICAL);
  EXPECT_EQ(services.log, std::vector<std::string>{"close 0"});
  EXPECT_EQ(services.configurationStores, 1) << "the host's settings are stored as on any close";
}

}  // namespace
}  // namespace korva_test
