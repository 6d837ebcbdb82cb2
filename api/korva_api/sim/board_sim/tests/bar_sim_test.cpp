/*
 * Tests the simulated register file and the acquisition and DMA state machines that work with it.
 * The first group drives KorvaBarSim alone through reads, writes and callbacks that log, add
 * further callbacks or throw. The second connects a KorvaAcqSM to a register file and a fake
 * system, then checks its state both through its methods and through the register bits it
 * publishes. The last test walks the DMA machine through its return codes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApiReturnCode.h"
#include "board_sim/KorvaBarSim.h"
#include "board_sim/KorvaStateMachines.h"
#include "fake_system.h"

namespace {

using sim::KorvaBarSim;

// Records every write callback run, tagged with the owner's name.
struct Recorder {
  std::string name;
  // Not owned: recorders of one test share the fixture's log, so its order shows the order of the
  // calls.
  std::vector<std::string>* log;
  void onWrite(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value) {
    log->push_back(name + ":" + std::to_string(value));
  }
};

class BarSimTest : public ::testing::Test {
 protected:
  void SetUp() override { bar.reset(3); }
  KorvaBarSim bar;
  std::vector<std::string> log;
};

// The last valid offsets are 0xAFFF in BAR 1 and 337 in BAR 2. The refused cases are the offsets
// right behind them and the BAR numbers 0 and 3.
TEST_F(BarSimTest, SizesAndRefusedAccessesLeaveEverythingUntouched) {
  EXPECT_EQ(bar.boardIndex(), 3);
  EXPECT_TRUE(bar.isValidRegister(1, 0xAFFF));
  EXPECT_TRUE(bar.isValidRegister(2, 337));
  struct Case {
    std::uint32_t bar, offset;
  } refused[] = {{0, 0}, {3, 0}, {1, 0xB000}, {2, 338}};
  Recorder r{"r", &log};
  for (const auto& c : refused) {
    SCOPED_TRACE(::testing::Message() << c.bar << "/" << c.offset);
    // A marker value, to show that a refused read does not write to its output.
    std::uint32_t out = 0xDEAD;
    EXPECT_FALSE(bar.readRegister(c.bar, c.offset, out));
    EXPECT_EQ(out, 0xDEADu);
    EXPECT_FALSE(bar.writeRegister(c.bar, c.offset, 1));
    EXPECT_FALSE(bar.setReadCallback(c.bar, c.offset, [](auto&, auto, auto, auto) { return 1u; }));
    EXPECT_EQ(bar.addWriteCallback(c.bar, c.offset, &r, &Recorder::onWrite), nullptr);
    EXPECT_FALSE(bar.removeWriteCallbacks(c.bar, c.offset, &r));
    // Returns nothing to check; the call only has to get through on a register that does not
    // exist.
    bar.clearReadCallback(c.bar, c.offset);
  }
}

TEST_F(BarSimTest, EveryWriteRunsCallbacksInOrderIncludingOnesAddedDuringTheWalk) {
  Recorder first{"a", &log}, second{"b", &log}, late{"late", &log};
  bar.addWriteCallback(1, 0x7C, &first, &Recorder::onWrite);
  bar.addWriteCallback(1, 0x7C, &second, &Recorder::onWrite);
  bar.writeRegister(1, 0x7C, 5);
  // The same value again: callbacks run on each write, not only on a change.
  bar.writeRegister(1, 0x7C, 5);
  EXPECT_EQ(log, (std::vector<std::string>{"a:5", "b:5", "a:5", "b:5"}));

  // A callback that registers another on the same register: the new one
  // runs in the same write.
  struct Adder {
    Recorder* late;
    bool done = false;
    void onWrite(KorvaBarSim& file, std::uint32_t b, std::uint32_t o, std::uint32_t) {
      // Registers on the very register whose callbacks are being walked, so the list grows under
      // the loop. The flag keeps a later write from adding the recorder again.
      if (!done) file.addWriteCallback(b, o, late, &Recorder::onWrite);
      done = true;
    }
  } adder{&late};
  bar.addWriteCallback(1, 0x80, &adder, &Adder::onWrite);
  log.clear();
  bar.writeRegister(1, 0x80, 9);
  // The adder itself logs nothing, so the single entry comes from the callback it added.
  EXPECT_EQ(log, (std::vector<std::string>{"late:9"}));

  // A callback that gives many other registers their first callbacks: the
  // callbacks of the register being written stay in place and the rest of
  // them still run.
  struct Spreader {
    Recorder* late;
    void onWrite(KorvaBarSim& file, std::uint32_t b, std::uint32_t, std::uint32_t) {
      // 600 registers get their first callback while the walk over 0x84 is under way, so storage
      // that moves its entries as it grows would break that walk.
      for (std::uint32_t o = 0x1000; o < 0x1000 + 600; ++o) file.addWriteCallback(b, o, late, &Recorder::onWrite);
    }
  } spreader{&late};
  bar.addWriteCallback(1, 0x84, &spreader, &Spreader::onWrite);
  bar.addWriteCallback(1, 0x84, &second, &Recorder::onWrite);
  log.clear();
  bar.writeRegister(1, 0x84, 3);
  // The last of the 600 registers shows that the additions made during the walk took effect.
  bar.writeRegister(1, 0x1000 + 599, 4);
  EXPECT_EQ(log, (std::vector<std::string>{"b:3", "late:4"}));

  log.clear();
  // With false as the last argument the value is stored but no callback runs, as the read below
  // confirms.
  bar.writeRegister(1, 0x7C, 6, false);
  EXPECT_TRUE(log.empty());
  std::uint32_t out = 0;
  bar.readRegister(1, 0x7C, out);
  EXPECT_EQ(out, 6u);
}

TEST_F(BarSimTest, RemovingCallbacksIsPerOwner) {
  Recorder a{"a", &log}, b{"b", &log}, stranger{"s", &log};
  bar.addWriteCallback(1, 0x10, &a, &Recorder::onWrite);
  bar.addWriteCallback(1, 0x10, &b, &Recorder::onWrite);
  // An owner without a callback on the register gets false, and the callbacks of the others stay.
  EXPECT_FALSE(bar.removeWriteCallbacks(1, 0x10, &stranger));
  EXPECT_TRUE(bar.removeWriteCallbacks(1, 0x10, &a));
  bar.writeRegister(1, 0x10, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"b:1"}));
}

TEST_F(BarSimTest, ReadCallbackAnswersUnlessRawAndIsNeverReplaced) {
  bar.writeRegister(1, 0x18, 7);
  // The callback receives the stored value, so 7 reads as 107, while a raw read still gives 7.
  EXPECT_TRUE(bar.setReadCallback(1, 0x18, [](auto&, auto, auto, std::uint32_t stored) { return stored + 100; }));
  // A second callback is refused while one is set; it has to be cleared first, as the end of the
  // test does.
  EXPECT_FALSE(bar.setReadCallback(1, 0x18, [](auto&, auto, auto, auto) { return 0u; }));
  std::uint32_t out = 0;
  bar.readRegister(1, 0x18, out);
  EXPECT_EQ(out, 107u);
  bar.readRegister(1, 0x18, out, true);
  EXPECT_EQ(out, 7u);
  bar.clearReadCallback(1, 0x18);
  EXPECT_TRUE(bar.setReadCallback(1, 0x18, [](auto&, auto, auto, auto) { return 1u; }));
  bar.readRegister(1, 0x18, out);
  EXPECT_EQ(out, 1u);
}

TEST_F(BarSimTest, OutOfRangeFailureInCallbackEndsTheOperation) {
  struct Thrower {
    // at(1) on an empty vector throws std::out_of_range, which the register file has to turn into
    // a failed operation.
    void onWrite(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t) { std::vector<int>{}.at(1); }
  } thrower;
  Recorder after{"after", &log};
  bar.addWriteCallback(1, 0x20, &thrower, &Thrower::onWrite);
  bar.addWriteCallback(1, 0x20, &after, &Recorder::onWrite);
  EXPECT_FALSE(bar.writeRegister(1, 0x20, 4));
  // The callback behind the throwing one is skipped.
  EXPECT_TRUE(log.empty());
  std::uint32_t out = 0;
  EXPECT_TRUE(bar.readRegister(1, 0x20, out));
  // The value was stored before the callbacks ran, so it remains although the write reported
  // failure.
  EXPECT_EQ(out, 4u);
  bar.setReadCallback(1, 0x20, [](auto&, auto, auto, auto) -> std::uint32_t { return std::vector<int>{}.at(0); });
  out = 9;
  EXPECT_FALSE(bar.readRegister(1, 0x20, out));
  // A read whose callback throws leaves the output as it was.
  EXPECT_EQ(out, 9u);
}

TEST_F(BarSimTest, DumpListsNonZeroRegistersOnly) {
  pugi::xml_document doc;
  // The callback would answer 5, but the stored value is 0. The dump goes by stored values, so the
  // register must not appear.
  bar.setReadCallback(1, 0x18, [](auto&, auto, auto, auto) { return 5u; });
  bar.dumpBar(doc, 1);
  EXPECT_FALSE(doc.child("BAR").first_child());
  bar.writeRegister(1, 0x7C, 0x12);
  // A fresh document, since child("BAR") would otherwise find the empty element of the first dump.
  pugi::xml_document doc2;
  bar.dumpBar(doc2, 1);
  pugi::xml_node element = doc2.child("BAR");
  EXPECT_STREQ(element.attribute("Index").value(), "1");
  ASSERT_EQ(std::distance(element.children().begin(), element.children().end()), 1);
  EXPECT_STREQ(element.child("Register").attribute("Offset").value(), "0x007c");
  EXPECT_STREQ(element.child("Register").text().get(), "0x00000012");
}

// --- state machines ---

class AcqSMTest : public ::testing::Test {
 protected:
  // The context is filled in completely before init receives it.
  void SetUp() override {
    board.bar.reset(0);
    board.boardIndex = 0;
    board.host = &system.host;
    board.system = &system;
    acq.init(board);
  }
  std::uint32_t field() {
    std::uint32_t v = 0;
    // A raw read, so the field is checked as stored and not as a read callback might answer it.
    board.bar.readRegister(1, 0x7C, v, true);
    return (v >> 24) & 7;
  }
  sim::testing::FakeSystem system;
  sim::SimBoardContext board;
  sim::KorvaAcqSM acq;
};

TEST_F(AcqSMTest, TransitionsPublishTheStateField) {
  // The steps build on one another, so their order matters. The field reads 0 for idle, 1 for
  // prepared and 3 for running; a refused call must leave it as it was.
  struct Step {
    const char* name;
    std::int32_t (sim::KorvaAcqSM::*op)();
    std::int32_t result;
    std::uint32_t field;
  } steps[] = {
      {"start from idle", &sim::KorvaAcqSM::start, ApiFixmeError, 0},
      {"prepare", &sim::KorvaAcqSM::prepare, ApiSuccess, 1},
      {"prepare again", &sim::KorvaAcqSM::prepare, ApiSuccess, 1},
      {"start", &sim::KorvaAcqSM::start, ApiSuccess, 3},
      {"prepare while running", &sim::KorvaAcqSM::prepare, ApiFixmeError, 3},
      {"start while running", &sim::KorvaAcqSM::start, ApiFixmeError, 3},
      {"stop", &sim::KorvaAcqSM::stop, ApiSuccess, 0},
      {"stop idle", &sim::KorvaAcqSM::stop, ApiSuccess, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    // Calls through the pointer to member, so one loop serves all three operations.
    EXPECT_EQ((acq.*s.op)(), s.result);
    EXPECT_EQ(field(), s.field);
  }
}

TEST_F(AcqSMTest, LibraryWritesStartAndReset) {
  // Setting bit 9 starts the acquisition directly from idle, with no prepare before it.
  board.bar.writeRegister(1, 0x7C, 0x200);
  EXPECT_EQ(acq.state(), sim::KorvaAcqSM::kRunning);
  EXPECT_EQ(field(), 3u);
  // While bit 9 stays set, a stop is accepted but the field reads running.
  EXPECT_EQ(acq.stop(), ApiSuccess);
  EXPECT_EQ(field(), 3u);
  // A reset through register 0x08 does not change the field either while bit 9 is set.
  board.bar.writeRegister(1, 0x08, 0x100);
  EXPECT_EQ(field(), 3u);

  // Clears bit 9 first, so that the field follows the state machine alone for the rest of the
  // test.
  board.bar.writeRegister(1, 0x7C, 0);
  acq.prepare();
  acq.start();
  board.bar.writeRegister(1, 0x08, 0x100);
  EXPECT_EQ(acq.state(), sim::KorvaAcqSM::kIdle);
  EXPECT_EQ(field(), 0u);
  std::uint32_t v = 0;
  board.bar.readRegister(1, 0x08, v);
  // The reset bit stays readable in the register after the reset is done.
  EXPECT_EQ(v, 0x100u);
}

TEST_F(AcqSMTest, AuxCommandBitClearsItselfOnArchetype8Only) {
  for (std::int32_t archetype : {8, 3}) {
    SCOPED_TRACE(archetype);
    system.host.archetypeValue = archetype;
    acq.resetRegisters();
    // The second call works on registers that are already set up, and repeating it must not change
    // the outcome.
    acq.resetRegisters();
    board.bar.writeRegister(1, 0x204, 0x10000001);
    std::uint32_t v = 0;
    board.bar.readRegister(1, 0x204, v);
    // Only bit 28 clears itself, and only for archetype 8; bit 0 stays set in both cases.
    EXPECT_EQ(v, archetype == 8 ? 1u : 0x10000001u);
  }
}

TEST_F(AcqSMTest, SampleCounterFollowsGenerationAndDivider) {
  // Starts at 99 so that the 0 expected below must come from the read.
  std::uint32_t v = 99;
  board.bar.readRegister(1, 0x18, v);
  EXPECT_EQ(v, 0u);
  system.acq.generated = 250;
  system.host.rate.clockDivider = 4;
  board.bar.readRegister(1, 0x18, v);
  // 250 generated scans times the divider 4 give 1000 clocks.
  EXPECT_EQ(v, 1000u);
  board.bar.readRegister(1, 0x18, v, true);
  // The raw read gives the same number, so the count is also stored in the register and not just
  // answered.
  EXPECT_EQ(v, 1000u);
}

// A divider that is no count of clocks counts as 1: none programmed yet,
// a negative word, the "not used" marker.
TEST_F(AcqSMTest, SampleCounterCountsScansForADividerThatIsNoCount) {
  system.acq.generated = 250;
  for (std::uint32_t divider : {0u, 0xFFFFFFFFu, 0x7FFFFC00u, 0x7FFF0000u}) {
    SCOPED_TRACE(divider);
    system.host.rate.clockDivider = divider;
    std::uint32_t v = 0;
    board.bar.readRegister(1, 0x18, v);
    // 250 times 1, for each of the dividers.
    EXPECT_EQ(v, 250u);
  }
}

TEST(DmaSMTest, LifeCycleCodes) {
  // Without init, open reports a memory error, while start and close report a wrong state.
  sim::KorvaDmaSM fresh;
  EXPECT_EQ(fresh.close(), ApiFixmeError);
  EXPECT_EQ(fresh.open(), ApiMemoryError);
  EXPECT_EQ(fresh.start(), ApiFixmeError);

  sim::KorvaDmaSM dma;
  EXPECT_EQ(dma.init(), ApiSuccess);
  EXPECT_EQ(dma.open(), ApiSuccess);
  EXPECT_EQ(dma.open(), ApiMemoryError);
  EXPECT_EQ(dma.start(), ApiSuccess);
  EXPECT_EQ(dma.start(), ApiFixmeError);
  EXPECT_EQ(dma.close(), ApiSuccess);
  // Closing a running machine takes it back to the set-up state.
  EXPECT_EQ(dma.state(), sim::KorvaDmaSM::kSetUp);
  EXPECT_EQ(dma.open(), ApiSuccess);  // no new set-up needed after close
}

}  // namespace
