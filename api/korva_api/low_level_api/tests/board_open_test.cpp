// Bringing a board into service: the once-per-board initialisation, the init
// functions and their merged results, the buffer objects, the checked
// buffer geometry, the polled values, the critical-test mark and the source
// predicates.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "ApiErrorCodes.h"
#include "KorvaBoard.h"
#include "PropBoard.h"
#include "board_fixture.h"
#include "korva_test/captured_dev_log.h"

namespace korva_test {
namespace {

// Covers how a KorvaBoard is initialised and what its buffers, polled registers and source
// predicates answer. Init steps note their names in a call list, so tests see which ones ran:
// initOnce() decides whether the work runs at all, and runInitSequence() runs the entries and
// merges their results. The buffer tests give board 0 a hand-made Prop::Board model and AcqBuffer
// objects, since the limits come from the former and the values end up in the latter. The polling
// test registers the backend declared here, and the last test takes the global record through
// snapshot, reset and restore.
class PolledRange : public polling::IfPollingBackend {
 public:
  PolledRange(std::uint32_t first, std::uint32_t end) : first_(first), end_(end) {}
  int stopPolling() override { return 0; }
  int setPollingEnabled(bool) override { return 0; }
  bool isPollingEnabled() const override { return false; }
  // The end is exclusive: 0x100 to 0x110 spans 0x10 bytes, which makes four 32-bit registers.
  std::pair<std::uint32_t, std::uint32_t> getPolledRegisterRange() const override { return {first_, end_}; }
  // Leaves out the second register of the range, so a test can see one entry skipped between
  // neighbours that are read.
  bool isRegisterPolled(std::uint32_t offset) const override { return offset != first_ + 4; }

 private:
  std::uint32_t first_, end_;
};

class BoardOpenTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    board(0).bindBoardProp(0, &g_boardProps[0]);
  }
  // Undoes the work in reverse order: what the tests put into board 0 goes first, then the base
  // fixture.
  void TearDown() override {
    board(0).setDmaBuffers({});
    board(0).setPropBoard(nullptr);
    BoardFixture::TearDown();
  }
  // An init function that records its call and answers `result`.
  InitSequenceEntry entry(const std::string& name, int result) {
    // Name and result are captured by value because the entry outlives this call; only the call
    // list is reached through the fixture. The integer argument from the sequence is ignored.
    return {name, 0, [this, name, result](int) {
              calls.push_back(name);
              return result;
            }};
  }
  // Holds the step names in the order they ran. Tests clear it between phases to count afresh.
  std::vector<std::string> calls;
};

TEST_F(BoardOpenTest, TheSequenceRunsOnceUnlessItFailed) {
  KorvaBoard& b = board(0);
  b.initSequence().push_back(entry("a", 0));
  auto open = [&b] { return b.initOnce([&b] { return b.runInitSequence(); }); };
  EXPECT_EQ(open(), 0);
  EXPECT_EQ(open(), 0);
  EXPECT_EQ(calls.size(), 1u) << "a second open does not run the sequence again";
  // The done flag is the only thing that holds the sequence back, so clearing it is enough to make
  // the next open run it again.
  b.setInitDone(false);  // re-initialisation
  EXPECT_EQ(open(), 0);
  EXPECT_EQ(calls.size(), 2u);

  // A failed initialisation is tried again at the next open; a warning
  // counts as done.
  int result = 5;
  // A second board is needed because board 0 already counts as initialised. The step below
  // captures result by reference, so the same callable can fail first and warn later.
  KorvaBoard& c = board(1);
  auto step = [&] {
    calls.push_back("c");
    return result;
  };
  calls.clear();
  EXPECT_EQ(c.initOnce(step), 5);
  EXPECT_FALSE(c.isInitDone());
  result = -7;
  EXPECT_EQ(c.initOnce(step), -7);
  EXPECT_TRUE(c.isInitDone());
  // A skipped initialisation answers 0, not the -7 of the run before, so a warning reaches the
  // caller only once.
  EXPECT_EQ(c.initOnce(step), 0);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(BoardOpenTest, InitResultsAreMergedAndNeverStopTheSequence) {
  struct Case {
    std::vector<int> results;
    int expected;
  } cases[] = {
      {{0, -3, 0}, -3},    // a warning then 0 stays the warning
      {{-3, 9}, 9},        // a warning then an error is the error
      {{9, -3, 0, 4}, 4},  // a later error replaces an earlier one
  };
  for (const Case& c : cases) {
    KorvaBoard& b = board(0);
    // Each round uses the same board, so the entries of the previous case have to go or they would
    // run again.
    b.initSequence().clear();
    calls.clear();
    for (std::size_t i = 0; i < c.results.size(); ++i)
      b.initSequence().push_back(entry(std::to_string(i), c.results[i]));
    // Zero does not overwrite a noted result, and a positive one replaces a warning or an earlier
    // error. In the last row the 4 can only come out if the sequence keeps running after the 9.
    EXPECT_EQ(b.runInitSequence(), c.expected);
    EXPECT_EQ(calls.size(), c.results.size());
  }
}

TEST_F(BoardOpenTest, AnUnknownInitFunctionFailsTheOpenAndIsRetried) {
  KorvaBoard& b = board(0);
  // The middle entry has a name but an empty std::function, and calling that throws. The exception
  // leaves the sequence at once, unlike an error result, so "third" does not run.
  b.initSequence() = {entry("first", 0), {"NoSuchFunction", 0, {}}, entry("third", 0)};
  EXPECT_THROW(b.initOnce([&b] { return b.runInitSequence(); }), std::bad_function_call);
  EXPECT_EQ(calls, std::vector<std::string>{"first"});
  EXPECT_FALSE(b.isInitDone()) << "the next open tries again";
  // The board still does not count as initialised, so the empty callable is really called. On an
  // initialised board initOnce() would return 0 without touching it.
  EXPECT_THROW(b.initOnce(std::function<int()>()), std::bad_function_call);
}

TEST_F(BoardOpenTest, BufferObjectsAreMadeOnceAndKept) {
  KorvaBoard& b = board(0);
  g_boardProps[0].TypeInfo.BaseModel = 0x8200000Cu;
  b.createDmaBuffers();
  ASSERT_EQ(b.dmaBufferCount(), 2u);
  auto first = b.getDmaBuffer(0);
  b.createDmaBuffers();
  EXPECT_EQ(b.dmaBufferCount(), 2u);
  // The count alone would not show a rebuild, as two new objects are also two. The same pointer
  // proves that earlier holders still share the board's buffer.
  EXPECT_EQ(b.getDmaBuffer(0), first);
}

TEST_F(BoardOpenTest, BlockGeometryIsCheckedAgainstItsAllowedRange) {
  auto model = std::make_shared<Prop::Board>(0);
  Prop::PropertyMap& ring = model->sections["DMABuffer0"].properties;
  ring.getOrCreate("BlockCount").attributes.set("ProgMin", Prop::ValueVariant("2"));
  // The attribute name is in lower case on purpose: the limit of 1024 only takes effect if the
  // lookup ignores case.
  ring.getOrCreate("BlockCount").attributes.set("progmax", Prop::ValueVariant("1024"));
  ring.getOrCreate("BlockSize").attributes.set("ProgMin", Prop::ValueVariant("1"));
  ring.getOrCreate("BlockSize").attributes.set("ProgMax", Prop::ValueVariant("x"));  // not a number
  // This ring gets a lower limit only. A range with one end missing refuses the setting, as the
  // case with buffer 1 shows.
  model->sections["DMABuffer1"].properties.getOrCreate("BlockCount").attributes.set("ProgMin", Prop::ValueVariant("1"));
  KorvaBoard& b = board(0);
  b.setPropBoard(model);
  b.setDmaBuffers({std::make_shared<AcqBuffer>(), std::make_shared<AcqBuffer>()});
  struct Case {
    int buffer;
    std::uint32_t count;
    bool taken;
  } cases[] = {{0, 1024, true}, {0, 2, true}, {0, 1025, false}, {0, 1, false}, {1, 8, false}, {2, 8, false}};
  // Both limits are inclusive: 2 and 1024 are taken, 1 and 1025 are not. Buffer 2 has neither a
  // section nor an object and is refused as well.
  for (const Case& c : cases) EXPECT_EQ(b.isBufferSettingInRange(c.buffer, "BlockCount", c.count), c.taken);
  // 1 meets the lower limit, so the refusal comes from the upper limit that cannot be converted.
  EXPECT_FALSE(b.isBufferSettingInRange(0, "BlockSize", 1));
  EXPECT_TRUE(b.setBlockCount(0, 1024));
  EXPECT_FALSE(b.setBlockCount(0, 1025));
  EXPECT_EQ(b.getDmaBuffer(0)->blockCount(), 1024u) << "a refused count changes nothing";
  EXPECT_FALSE(b.setBlockSize(0, 4)) << "a setting that is not a number refuses";
}

TEST_F(BoardOpenTest, DmaBufferDefaultsApplyTheDescribedGeometry) {
  struct Case {
    const char* name;
    const char* countDefault;  // null: no "Default" attribute
    const char* sizeDefault;
    std::uint32_t count;
    std::uint32_t size;
    bool warned;
  } const cases[] = {
      {"both apply", "32", "4096", 32, 4096, false},
      {"an unconvertible size keeps the size", "32", "4k", 32, 7, false},
      {"an unconvertible count stops before the size", "32x", "4096", 3, 7, false},
      {"a count without default stops before the size", nullptr, "4096", 3, 7, false},
      {"a count outside the limits is logged, the size still applies", "5000", "4096", 3, 4096, true},
      {"a negative count is outside the limits", "-1", "4096", 3, 4096, true},
  };
  KorvaBoard& b = board(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto model = std::make_shared<Prop::Board>(0);
    Prop::PropertyMap& ring = model->sections["DMABuffer0"].properties;
    for (const char* property : {"BlockCount", "BlockSize"}) {
      ring.getOrCreate(property).attributes.set("ProgMin", Prop::ValueVariant("1"));
      ring.getOrCreate(property).attributes.set("ProgMax", Prop::ValueVariant("65536"));
    }
    // Narrows the upper limit for the count after the loop gave both properties 65536. That makes
    // 5000 too large as a count, while 4096 stays valid as a size.
    ring.getOrCreate("BlockCount").attributes.set("ProgMax", Prop::ValueVariant("1024"));
    if (c.countDefault) ring.getOrCreate("BlockCount").attributes.set("Default", Prop::ValueVariant(c.countDefault));
    ring.getOrCreate("BlockSize").attributes.set("Default", Prop::ValueVariant(c.sizeDefault));
    b.setPropBoard(model);
    b.setDmaBuffers({std::make_shared<AcqBuffer>(), std::make_shared<AcqBuffer>()});
    // 3 and 7 occur as defaults in none of the cases, so finding them afterwards means that the
    // value was not touched.
    b.getDmaBuffer(0)->setBlockCount(3);
    b.getDmaBuffer(0)->setBlockSize(7);
    // Created anew in each round, so the number of warnings belongs to one case only.
    CapturedDevLog log(LogDeveloperDebug);
    // The count is handled before the size. "32x" ends the loading there and the size stays 7,
    // whereas 5000 converts, fails the limit of 1024 with a warning, and the size still becomes
    // 4096.
    b.loadDmaBufferDefaults(0);
    b.loadDmaBufferDefaults(1);  // no section: nothing happens
    EXPECT_EQ(b.getDmaBuffer(0)->blockCount(), c.count);
    EXPECT_EQ(b.getDmaBuffer(0)->blockSize(), c.size);
    EXPECT_EQ(log.recordsAt(SpdLevel::warn).size(), c.warned ? 1u : 0u) << log.all();
  }

  // A described ring the board has no object for is logged, not thrown.
  auto model = std::make_shared<Prop::Board>(0);
  model->sections["DMABuffer1"].properties.getOrCreate("BlockCount").attributes.set("Default", Prop::ValueVariant("8"));
  b.setPropBoard(model);
  // One object means that index 0 is the only valid one, so ring 1 is described in the model but
  // has nowhere to put its 8.
  b.setDmaBuffers({std::make_shared<AcqBuffer>()});
  CapturedDevLog log(LogDeveloperDebug);
  EXPECT_NO_THROW(b.loadDmaBufferDefaults(1));
  EXPECT_EQ(log.recordsAt(SpdLevel::warn).size(), 1u) << log.all();
}

TEST_F(BoardOpenTest, PolledValuesAreReadOnlyWhenTheTableFitsTheRange) {
  makeBoards(1);
  ASSERT_EQ(DevDeviceOpen(0, "", g_boardProps[0]), ApiSuccess);
  KorvaBoard& b = board(0);
  EXPECT_EQ(b.readPolledValues(), ERR_NOT_SUPPORTED_FUNCTION);

  auto document = std::make_shared<pugi::xml_document>();
  document->load_string(
      "<P><BoardSetup><BaseBoard><Updater><PollingType>Test</PollingType></Updater>"
      "</BaseBoard></BoardSetup></P>");
  b.setPropertiesXML(document);
  // The name matches the PollingType in the document. Both have to be in place before createAll(),
  // which makes the backend from them.
  backendFactories().pollingBackend.registerType("Test",
                                                 [](int) { return std::make_shared<PolledRange>(0x100, 0x110); });
  b.getBackends()->createAll(0);
  for (std::uint32_t i = 0; i < 4; ++i) boards[0]->setReg(1, 0x100 + 4 * i, 0xA0 + i);

  // Three entries face a range of four registers. The mismatch is found before the first read, so
  // the entries stay 0 and are not filled in part.
  b.sizeCurrentValues(3);
  EXPECT_EQ(b.readPolledValues(), ERR_INTERNAL_ERROR);
  EXPECT_EQ(b.currentValues(), (std::vector<std::uint32_t>{0, 0, 0})) << "nothing is read";

  // Taken before the resizing so that the checks below can tell whether the array has moved.
  std::uint32_t* const address = b.currentValueAddress();
  b.sizeCurrentValues(4);
  EXPECT_EQ(b.readPolledValues(), 0);
  // Register 0x104 holds 0xA1 on the device, but the backend reports it as not polled, so its
  // entry stays 0 and the later ones keep their places.
  EXPECT_EQ(b.currentValues(), (std::vector<std::uint32_t>{0xA0, 0, 0xA2, 0xA3}));
  EXPECT_EQ(address[2], 0xA2u) << "the array is read in place";
  b.sizeCurrentValues(CurrentValueArray::kCapacity + 1);
  EXPECT_EQ(b.currentValueCount(), 0u) << "a block beyond the array's capacity gets no entries";
  EXPECT_EQ(b.currentValueAddress(), address) << "a rebuild never moves the array";
  DevDeviceClose(g_boardProps[0]);
}

TEST_F(BoardOpenTest, SourcePredicatesTestTheirCodes) {
  KorvaBoard& b = board(0);
  auto set = [](int field, std::uint32_t code) { g_boardProps[0].AcqRegisterFields[field].Value = code; };
  // The acquisition clock's routed source, with or without its kind.
  struct Case {
    std::uint32_t code;
    bool external;
  } clocks[] = {{47, false}, {48, true}, {49, true}, {50, false}, {0x00050030, true}, {0x0005000D, false}};
  // Only 48 and 49 count as external, with 47 and 50 as the neighbours just outside. In 0x00050030
  // the low half is 0x30 = 48 and the kind above it is ignored; 0x0005000D has 13 there.
  for (const Case& c : clocks) {
    g_boardProps[0].SigRouting.AcqClk.Source = c.code;
    EXPECT_EQ(b.isInExternalClockMode(), c.external) << c.code;
  }
  // The composed register field does not decide it.
  g_boardProps[0].SigRouting.AcqClk.Source = 13;
  set(kRegisterFieldClockSource, 48);
  // The register field now holds 48 and would say external if it were asked, while the routed
  // source of 13 says no.
  EXPECT_FALSE(b.isInExternalClockMode());
  set(kRegisterFieldStartSource, 0xF1);
  set(kRegisterFieldStopSource, 0x17);
  // Start and stop hold different codes, so a predicate that looked at the wrong field would give
  // the opposite answer.
  EXPECT_TRUE(b.hasStartSourceF0F1());
  EXPECT_FALSE(b.hasStartSource17());
  EXPECT_TRUE(b.hasStopSource17());
  EXPECT_FALSE(b.hasStopSourceF0F1());
}

}  // namespace
}  // namespace korva_test

namespace korva_test {
namespace {

TEST_F(BoardOpenTest, ReinitialisationGivesTheRecordItsIdentityBack) {
  for (bool simulated : {false, true}) {
    g_simulatedMode = simulated;
    BOARD_PROP& live = g_boardProps[0];
    live.hDevice = reinterpret_cast<plat::HANDLE>(0x42);
    std::strcpy(live.DriverName, "korva0");
    live.SystemInfo.SlotNo = 5;
    live.ChannelOffsetInfo.of(ChannelNumberKind::AI).First = 1;
    live.ChannelOffsetInfo.Trailer[31] = 2;
    live.TypeInfo.FPGAType = 0x200000Cu;  // variant field in bits 8..11
    live.TypeInfo.FeatureSet = 0x1234u;
    board(0).getSimulationInfo()->uartDataReady = true;
    // Has to come before initBoardProp(), which overwrites the values set above.
    BoardStateSnapshot saved = snapshotBoardState(0);
    initBoardProp(nullptr, live);
    // This flag belongs to the simulation data and not to the record, so the test clears it by
    // hand to see whether the restore brings it back.
    board(0).getSimulationInfo()->uartDataReady = false;

    restoreBoardRecord(0, saved);
    EXPECT_EQ(live.hDevice, reinterpret_cast<plat::HANDLE>(0x42));
    EXPECT_STREQ(live.DriverName, "korva0");
    EXPECT_EQ(live.SystemInfo.SlotNo, 5);
    EXPECT_EQ(live.ChannelOffsetInfo.Trailer[31], 2) << "the trailing part comes back";
    EXPECT_EQ(live.ChannelOffsetInfo.of(ChannelNumberKind::AI).First, 0u) << "the rest keeps its default";
    EXPECT_EQ(live.TypeInfo.FPGAType, simulated ? 0x200000Cu : 0u);
    // Clearing bits 8 to 11 turns 0x1234 into 0x1034. Without simulation the type information is
    // not restored and keeps the reset values.
    EXPECT_EQ(live.TypeInfo.FeatureSet, simulated ? 0x1034u : 0xFFFFFFFFu) << "the variant field is cleared";
    EXPECT_EQ(board(0).getSimulationInfo()->uartDataReady, simulated);
    // The handle is a made-up number and the record is global, so it is cleared before other code
    // takes it for an open device.
    live.hDevice = nullptr;
  }
}

}  // namespace
}  // namespace korva_test
