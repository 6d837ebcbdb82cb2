// The board-counter update pass on a simulated board of the assembled
// library: BoardCNT_SEL and BoardCNT_MODE read back from the simulated BAR1.
#include <gtest/gtest.h>

#include <cstdint>

#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "BoardRings.h"
#include "KorvaBoardMgr.h"
#include "ParamUpdateChannelBdCnt.h"
#include "simulated_library.h"
#include "system_sim/SimulatorSingleton.h"

namespace {

// A bit pattern that shows whether a register was written at all: a register still holding it was
// left alone.
constexpr std::uint32_t kUntouched = 0xA5A5A5A5u;

class BoardCounterUpdateTest : public korva_test::SimulatedLibraryFixture {
 protected:
  void SetUp() override {
    korva_test::SimulatedLibraryFixture::SetUp();
    BOARD_PROP& r = record();
    // Two channels are declared so that selector 1 passes the channel loop and the tests can see
    // that index 1 is not handled.
    r.FeatureInfo.Board.MaxChannelCountBoardCNT = 2;
    r.BdCntChnProp = BOARD_CNT_CHANNEL_PROP{};
    r.UpdateState.BdCntChannel[0] = 1;
    r.AcqRunning = false;
    ASSERT_TRUE(RtWriteRegister(0, 1, 0x60, kUntouched));
    ASSERT_TRUE(RtWriteRegister(0, 1, 0x64, kUntouched));
  }
  static BOARD_PROP& record() { return *getBoardMgr().part<BoardIdentity>(0)->getRawBoard(); }
  static std::uint32_t bar1(int offset) { return RtReadRegister(0, 1, offset); }
  // Changes the loaded description in place. The pass looks the updater name up on every command,
  // so the next call already uses the new one.
  static void setBdCntUpdateType(const char* name) {
    pugi::xml_node key =
        getBoardMgr().part<BoardDocuments>(0)->getBaseBoardNode().child("Updater").child("BdCntUpdateType");
    ASSERT_TRUE(key) << "the 4130 LV names its board-counter updater";
    key.text().set(name);
  }
};

TEST_F(BoardCounterUpdateTest, EventsCountingDownOnTheFirstTrigger) {
  BOARD_CNT_CHANNEL_PROP& c = record().BdCntChnProp;
  c.Used = 1;
  c.Mode = 1;  // "Events"
  c.CountDown = 1;
  c.SourceA = 0x0100;  // "TRIG1"
  c.SourceB = 0x00F0;  // "Low"
  c.SourceZ = 0x000C;  // "High"
  c.FilterA = c.FilterB = c.FilterZ = 0.1f;
  EXPECT_EQ(ParamUpdateChannelBdCNT(0, 100000), 0);
  // "TRIG1" not inverted gives 0x01 | 0x80 = 0x81 for input A, "High" gives 0x40 for Z, and "Low"
  // adds nothing for B. Bit 26 is the enable of the main counter.
  EXPECT_EQ(bar1(0x60), (1u << 26) | 0x81u << 16 | 0x40u << 8);
  // The filter 0.1 has code 1 at all three places, and events counting down without a reset on
  // signal give 0x3C + 0.
  EXPECT_EQ(bar1(0x64), (1u << 22) | (1u << 19) | (1u << 16) | 0x3Cu);
  EXPECT_EQ(record().UpdateState.BdCntChannel[0], 0) << "handled";
  const BoardChannelConfig config = getBoardMgr().part<BoardRings>(0)->getChannelConfig();
  // Entry 4 belongs to the main counter and entry 5 to the sub-counter, which is not used here.
  EXPECT_EQ(config.entries[4].count, 1);
  EXPECT_EQ(config.entries[4].size, 4);
  EXPECT_EQ(config.entries[5].count, 0);
}

TEST_F(BoardCounterUpdateTest, SourceFieldsAndModeWords) {
  // Builds a record from the defaults plus the one change under test. An inversion value of 2
  // keeps 0x80 and 0xC0 out of the fields, so the inputs a row does not mention add 0 to the
  // expected word.
  const auto with = [](auto change) {
    BOARD_CNT_CHANNEL_PROP r;
    r.InvertedA = r.InvertedB = r.InvertedZ = 2;  // no inversion bits
    change(r);
    return r;
  };
  const struct {
    const char* name;
    BOARD_CNT_CHANNEL_PROP record;
    std::uint32_t sel, mode;
  } cases[] = {
      {"FIFO inverted", with([](auto& r) { r.SourceA = 0x2000, r.InvertedA = 1; }), 1u << 31, 0x01},
      {"temperature sensor", with([](auto& r) { r.SourceA = 0x1F00; }), 1u << 31, 0x01},
      {"TwoPulseEdgeSep sub-mode without reset on signal",
       with([](auto& r) { r.ModeSub = 1, r.Reset = 1, r.SourceZ = 0x0300; }), 0x40u << 8, 0x01 | 1u << 14},
      {"same with reset on signal",
       with([](auto& r) { r.ModeSub = 1, r.Reset = 3, r.SourceZ = 0x0300, r.InvertedZ = 0; }), 0x83u << 8, 0x01},
      {"DI3 inverted, CONV_CLK, ACQ_SYNC", with([](auto& r) {
         // DI3 gives 0x23 - 0x21 = 2, inverted 0xC2. CONV_CLK gives 0x0F | 0x80 = 0x8F. Input Z
         // keeps the inversion value 2, so 0x0900 gives the bare 0x09.
         r.SourceA = 0x2300, r.InvertedA = 1, r.SourceB = 0x1E00, r.InvertedB = 0, r.SourceZ = 0x0900;
       }),
       0xC2u << 16 | 0x8Fu | 0x09u << 8, 0x01},
      {"unknown source", with([](auto& r) { r.SourceB = 0x0C00, r.InvertedB = 1; }), 0xC0u, 0x01},
      {"Period repeating, counting up", with([](auto& r) { r.Mode = 3, r.RepeatLastVal = 1; }), 0, 0x1D},
      {"PulseWidth", with([](auto& r) { r.Mode = 4; }), 0, 0x11},
      {"TwoPulseEdgeSep repeating", with([](auto& r) { r.Mode = 5, r.RepeatLastVal = 1; }), 0, 0x25},
      {"Events on signal", with([](auto& r) { r.Mode = 1, r.Reset = 3; }), 0, 0x39},
      {"Up/Down counting down", with([](auto& r) { r.Mode = 7, r.CountDown = 1; }), 0, 0x3E},
      {"Encoder X4 on signal, A and B high",
       with([](auto& r) { r.Mode = 6, r.EncoderMode = 2, r.Reset = 3, r.EncoderReset = 0x11; }), 0,
       0x09 + 0x40 + 0x80 + 0x100},
      {"Encoder A-Up/B-Down", with([](auto& r) { r.Mode = 6, r.EncoderMode = 3; }), 0, 0x0D},
      {"reset on restart", with([](auto& r) { r.Reset = 2; }), 0, 0x01 | 1u << 13},
      {"sub-counter Frequency, Auto in Encoder",
       with([](auto& r) { r.UsedSub = 1, r.Mode = 6, r.ModeSub = 2, r.InputSub = 3; }), 1u << 27,
       0x01 | 2u << 11 | 3u << 9},
      {"sub-counter Time_Main", with([](auto& r) { r.UsedSub = 1, r.InputSub = 1; }), 1u << 27, 0x01 | 2u << 9},
      {"filters 5, 10, 100", with([](auto& r) { r.FilterA = 5.0f, r.FilterZ = 10.0f, r.FilterB = 100.0f; }), 0,
       0x01 | 5u << 22 | 6u << 19 | 7u << 16},
  };
  for (const auto& c : cases) {
    record().BdCntChnProp = c.record;
    // A successful update lowers the flag, so it has to be raised again for each row; otherwise
    // the registers would keep the values of the row before.
    record().UpdateState.BdCntChannel[0] = 1;
    EXPECT_EQ(ParamUpdateChannelBdCNT(0, 0), 0) << c.name;
    EXPECT_EQ(bar1(0x60), c.sel) << c.name;
    EXPECT_EQ(bar1(0x64), c.mode) << c.name;
  }
}

TEST_F(BoardCounterUpdateTest, WhatIsNotHandledWritesNothing) {
  // The flag of channel 1 is raised and the channel is selected, yet the command returns 0 and
  // leaves the flag up, because the pass handles index 0 alone.
  record().UpdateState.BdCntChannel[1] = 1;
  EXPECT_EQ(ParamUpdateChannelBdCNT(0, 1), 0) << "only channel 0 exists";
  EXPECT_EQ(record().UpdateState.BdCntChannel[1], 1);
  record().UpdateState.BdCntChannel[0] = 0;
  EXPECT_EQ(ParamUpdateChannelBdCNT(0, 100000), 0) << "not flagged";
  EXPECT_EQ(ParamUpdateChannelBdCNT(0, 100001), 0) << "an empty group";
  EXPECT_EQ(bar1(0x60), kUntouched);
  EXPECT_EQ(bar1(0x64), kUntouched);
  // Called directly, the composer refuses the channel before it touches a register; the pass
  // itself calls it with channel 0.
  EXPECT_EQ(updateBdCntKorvaGeneric(0, 1), ERR_BOARDCNT_CHANNEL_NOT_VALID);
  EXPECT_EQ(ParamUpdateChannelBdCNT(-1, 0), ERR_BOARD_NOT_FOUND);
  EXPECT_EQ(bar1(0x60), kUntouched);
}

TEST_F(BoardCounterUpdateTest, TheEnablesStayWhileTheBoardAcquires) {
  record().BdCntChnProp.Used = 1;
  // The hardware has just the sub-counter enabled, while the record asks for the main counter (bit
  // 26). During an acquisition the hardware wins, so bit 27 stays and bit 26 is not set.
  ASSERT_TRUE(RtWriteRegister(0, 1, 0x60, 1u << 27));
  record().AcqRunning = true;
  EXPECT_EQ(ParamUpdateChannelBdCNT(0, 0), 0);
  EXPECT_EQ(bar1(0x60) & 0x0C000000u, 1u << 27);
  // The board is set back to idle before the fixture takes it down.
  record().AcqRunning = false;
}

TEST_F(BoardCounterUpdateTest, TheUpdaterNamesAndAFailedUpdateKeepsItsFlag) {
  setBdCntUpdateType("BdCntUpdate_None");
  EXPECT_EQ(ParamUpdateChannelBdCNT(0, 0), 0);
  // An updater that does nothing still counts as a success, so the flag falls although neither
  // register changed.
  EXPECT_EQ(record().UpdateState.BdCntChannel[0], 0);
  EXPECT_EQ(bar1(0x60), kUntouched);

  // The lower-case spelling checks that names are compared without regard to case.
  setBdCntUpdateType("bdcntupdate_dacc");
  record().UpdateState.BdCntChannel[0] = 1;
  EXPECT_EQ(ParamUpdateChannelBdCNT(0, 0), 0);
  // With a default record each of the three inputs has code 0 and is not inverted, which gives
  // 0x80 per field and no enable bits.
  EXPECT_EQ(bar1(0x60), 0x808080u) << "the generic composer: three inputs not inverted";
  EXPECT_EQ(bar1(0x64), 0x01u);

  setBdCntUpdateType("BdCntUpdate_Unknown");
  record().UpdateState.BdCntChannel[0] = 1;
  EXPECT_EQ(ParamUpdateChannelBdCNT(0, 0), ERR_BOARD_TYPE_NOT_VALID);
  EXPECT_EQ(record().UpdateState.BdCntChannel[0], 1) << "tried again by the next command";

  // Registers the device refuses: 100010, the flag stays.
  setBdCntUpdateType("BdCntUpdate_41XX");
  // With the device closed, register access fails. The idle board fails at its writes; once
  // AcqRunning is set, the composer already fails at reading the enables.
  sim::systemSimulator().closeDevice(0);
  EXPECT_EQ(ParamUpdateChannelBdCNT(0, 0), ERR_INTERNAL_ERROR);
  record().AcqRunning = true;
  EXPECT_EQ(updateBdCntKorvaGeneric(0, 0), ERR_INTERNAL_ERROR) << "the enables cannot be read";
  record().AcqRunning = false;
  sim::systemSimulator().openDevice(0);
  // The flag was raised for the unknown updater name and no call since then has succeeded, so it
  // must still be up.
  EXPECT_EQ(record().UpdateState.BdCntChannel[0], 1);
}

}  // namespace
