// The discrete update pass and the discrete outputs on a simulated board of
// the assembled library: the registers read back from the simulated BAR1,
// the direction expander from the simulator's PCA9554 model.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ApiErrorCodes.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "BoardRings.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "ParamUpdateChannelDi.h"
#include "ParamUpdateDi.h"
#include "board_sim/KorvaBoardSim.h"
#include "korva_core/DriverState.h"
#include "korva_test/captured_dev_log.h"
#include "simulated_library.h"
#include "system_sim/SimulatorSingleton.h"

namespace {

// Bits 16 to 27 carry the bus number: the expander test shifts and masks them down to 0x800, the
// simulated I2C bus its device is put on.
constexpr std::uint32_t kDiExpanderBus = 0x8000000;

// Each test starts from the same record of board 0: twelve discrete channels, no glitch filter, no
// pending update flag and the updater "DiUpdate_Base". A test then changes the settings it is
// about, flags channels and reads the outcome back from BAR1.
class DiscreteTest : public korva_test::SimulatedLibraryFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first because the lines below already reach into board 0's description
    // and record.
    korva_test::SimulatedLibraryFixture::SetUp();
    setDiUpdateType("DiUpdate_Base");
    // Glitch filter codes of the description: "Off" 0, 10 1, 100 2, 7 9.
    pugi::xml_node root = getBoardMgr().part<BoardDocuments>(0)->getBaseBoardNode().parent().parent();
    // An existing Variable node is reused, so the filter list joins what the description already
    // holds.
    pugi::xml_node variable = root.child("Variable") ? root.child("Variable") : root.append_child("Variable");
    pugi::xml_node filters = variable.append_child("DIOLPFlt");
    const char* values[] = {"Off", "10", "100", "1", "2", "3", "4", "5", "6", "7"};
    // The index in the node name is the code and the text is the filter value: ID1 holds "10", so
    // a Filter of 10 has code 1, and ID9 holds "7", so 7 has code 9.
    for (int i = 0; i < 10; ++i) filters.append_child(("ID" + std::to_string(i)).c_str()).text().set(values[i]);
    BOARD_PROP& r = record();
    for (BOARD_DI_CHANNEL_PROP& c : r.DiChnProp) {
      c = BOARD_DI_CHANNEL_PROP{};
      c.Filter = 2147482624.0f;  // no glitch filter
    }
    // With the flags cleared, only the channels a test flags itself can make an update run.
    for (auto& flag : r.UpdateState.DiChannel) flag = 0;
    r.FeatureInfo.Board.MaxChannelCountDiscret = 12;
    r.FeatureInfo.Declared.Discret = 12;
    r.FeatureInfo.Declared.DigitalIO = 0;
  }
  void TearDown() override {
    // The outputs test switches this off and can return early from an ASSERT, so it is set again
    // before the base tears the board down.
    g_simulatedMode = true;
    korva_test::SimulatedLibraryFixture::TearDown();
  }
  static BOARD_PROP& record() { return *getBoardMgr().part<BoardIdentity>(0)->getRawBoard(); }
  // Reads back from board 0, so a test sees what reached the register and not what the record
  // asked for.
  static std::uint32_t bar1(int offset) { return RtReadRegister(0, 1, offset); }
  static void setDiUpdateType(const char* name) {
    pugi::xml_node updater = getBoardMgr().part<BoardDocuments>(0)->getBaseBoardNode().child("Updater");
    pugi::xml_node key = updater.child("DiUpdateType");
    // The key is made only when absent, so a test may change the updater name repeatedly without
    // adding a second key.
    if (!key) key = updater.append_child("DiUpdateType");
    key.text().set(name);
  }
};

TEST_F(DiscreteTest, GlitchFiltersTenCodesARegister) {
  BOARD_PROP& r = record();
  for (int i = 0; i < 12; ++i) r.DiChnProp[i].Filter = 10.0f;  // code 1
  r.UpdateState.DiChannel[4] = 1;
  r.UpdateState.DiChannel[7] = 1;
  // 100000 asks for all channels, so this single call has to clear both flags set above.
  EXPECT_EQ(paramUpdateChannelDI(0, 100000), 0);
  // A code takes three bits and ten fit a register: 1 at bits 0, 3, 6 up to 27 gives 0x09249249.
  // Channels 10 and 11 go on at bits 0 and 3 of 0x4084, which gives 9.
  EXPECT_EQ(bar1(0x4080), 0x09249249u);
  EXPECT_EQ(bar1(0x4084), 9u);
  EXPECT_EQ(r.UpdateState.DiChannel[4], 0);
  EXPECT_EQ(r.UpdateState.DiChannel[7], 0);

  // Each channel's own filter decides whether it has one; a value without
  // a code is an error and leaves its bits 0.
  r.DiChnProp[0].Filter = 2147482624.0f;  // not supported
  r.DiChnProp[1].Filter = 100.0f;         // code 2
  r.DiChnProp[2].Filter = 7.0f;           // code 9: too big
  r.DiChnProp[3].Filter = 0.3f;           // no code
  r.UpdateState.DiChannel[0] = 1;
  // Channel 0 is the one asked for and its own setting is valid, yet the call fails: one run
  // encodes the filters of the other channels too.
  EXPECT_EQ(paramUpdateChannelDI(0, 0), ERR_INTERNAL_ERROR);
  // The mask covers channels 0 to 3. Code 2 at bits 3 to 5 is 0x010; code 9 needs four bits and
  // must not be cut to 1 and written at bits 6 to 8.
  EXPECT_EQ(bar1(0x4080) & 0xFFF, 0x010u) << "channel 1's code, channels 2 and 3 none";
  EXPECT_EQ(r.UpdateState.DiChannel[0], 1) << "a failed update is tried again";
}

TEST_F(DiscreteTest, BusEnableDirectionsAndTheExpander) {
  BOARD_PROP& r = record();
  r.FeatureInfo.Board.MaxChannelCountDiscret = 64;
  r.FeatureInfo.Declared.Discret = 64;
  r.FeatureInfo.Declared.DigitalIO = 8;
  for (BOARD_DI_CHANNEL_PROP& c : r.DiChnProp) c.Filter = 2147482624.0f;
  // Channel 40 lies in the second bank of 32, so only bit 1 of the bus enables is expected.
  r.DiChnProp[40].Used = 1;
  r.DiChnProp[1].Direction = 2;
  r.DiChnProp[3].Direction = 3;
  r.DiChnProp[5].Direction = 1;
  r.DiChnProp[33].Direction = 2;
  auto expander = std::make_shared<korva_api_sim::pca9554::Device>(0x38);
  expander->setAddress(0x38);
  sim::systemSimulator().getBoardSim(0).i2c().addDevice((kDiExpanderBus >> 16) & 0xFFF, expander);
  r.UpdateState.DiChannel[40] = 1;
  EXPECT_EQ(paramUpdateChannelDI(0, 40), 0);
  EXPECT_EQ(bar1(0x40A0), 2u) << "bus 1 only";
  // Directions 2 and 3 set a channel's bit and direction 1 does not: channels 1 and 3 give 0xA,
  // channel 5 adds nothing, and channel 33 is bit 1 of the next register.
  EXPECT_EQ(bar1(0x40A4), 0xAu);
  EXPECT_EQ(bar1(0x40A8), 0x2u);
  // The expander takes the first eight directions inverted: 0x0A becomes 0xF5.
  EXPECT_EQ(expander->registerValue(1), 0xF5);
  const BoardChannelConfig config = getBoardMgr().part<BoardRings>(0)->getChannelConfig();
  EXPECT_EQ(config.entries[3].count, 1);
  EXPECT_EQ(config.entries[3].size, 4);
}

TEST_F(DiscreteTest, WhichChannelsRunTheUpdate) {
  BOARD_PROP& r = record();
  r.ChannelGroups.Discret = {2, 3};
  r.DiChnProp[5].Direction = 2;
  // Starting from 0 makes the register a witness: it stays 0 as long as no update has run.
  ASSERT_TRUE(RtWriteRegister(0, 1, 0x40A4, 0));
  r.UpdateState.DiChannel[5] = 1;
  EXPECT_EQ(paramUpdateChannelDI(0, 4), 0) << "channel 4 is not flagged";
  // A request that meets no flagged channel is a success that writes nothing and keeps channel 5's
  // flag.
  EXPECT_EQ(paramUpdateChannelDI(0, 100001), 0) << "channel 5 is outside the group";
  EXPECT_EQ(bar1(0x40A4), 0u);
  EXPECT_EQ(r.UpdateState.DiChannel[5], 1);
  r.UpdateState.DiChannel[3] = 1;
  EXPECT_EQ(paramUpdateChannelDI(0, 100001), 0);
  // The flag of channel 3 starts the run, but the run writes the directions of channels outside
  // the group as well: bit 5 is 0x20. Only the flags inside the group are cleared.
  EXPECT_EQ(bar1(0x40A4), 0x20u);
  EXPECT_EQ(r.UpdateState.DiChannel[3], 0);
  EXPECT_EQ(r.UpdateState.DiChannel[5], 1);

  // Without discrete channels there is nothing to set up.
  r.FeatureInfo.Declared.Discret = 0;
  EXPECT_EQ(paramUpdateChannelDI(0, 5), 0);
  EXPECT_EQ(r.UpdateState.DiChannel[5], 0);
  r.FeatureInfo.Declared.Discret = 12;

  // Discrete channels without a known updater.
  const struct {
    const char* name;
    int result;
  } updaters[] = {{"DiUpdate_Nothing", ERR_INTERNAL_ERROR}, {"diupdate_base", 0}};
  // The second name differs from the known one in case alone and must still be found. An unknown
  // name fails and leaves the flag set for another try.
  for (const auto& u : updaters) {
    setDiUpdateType(u.name);
    r.UpdateState.DiChannel[5] = 1;
    EXPECT_EQ(paramUpdateChannelDI(0, 5), u.result) << u.name;
    EXPECT_EQ(r.UpdateState.DiChannel[5], u.result > 0 ? 1 : 0) << u.name;
  }
}

TEST_F(DiscreteTest, ChannelsOutsideTheConditionsAreRefused) {
  // This flag is the witness that a refused call touches nothing.
  record().UpdateState.DiChannel[3] = 1;
  const struct {
    int board, channel, result;
    const char* condition;
  } cases[] = {
      {0, 64, ERR_INTERNAL_ERROR,
       "Condition nChannelNo < MAX_CHANNEL_COUNT_DIO || nChannelNo == UPDATE_ALL_CHANNELS || nChannelNo == "
       "UPDATE_GROUP_CHANNELS failed"},
      {0, 100002, ERR_INTERNAL_ERROR, "UPDATE_GROUP_CHANNELS failed"},
      {0, -1, ERR_INTERNAL_ERROR, "Condition nChannelNo >= 0 failed"},
      {-1, 0, ERR_BOARD_NOT_FOUND, "Condition boardno >= 0 failed"},
      {129, 0, ERR_BOARD_NOT_FOUND, "Condition boardno < ARRCOUNT(aBoards) failed"},
  };
  for (const auto& c : cases) {
    // A fresh log for each case keeps the message of an earlier case from satisfying the search.
    korva_test::CapturedDevLog log(LogOnError);
    EXPECT_EQ(paramUpdateChannelDI(c.board, c.channel), c.result) << c.condition;
    EXPECT_NE(log.all().find(c.condition), std::string::npos) << log.all();
  }
  EXPECT_EQ(record().UpdateState.DiChannel[3], 1) << "no flag changes";
}

TEST_F(DiscreteTest, OutputsAreSwitchedInTheirRegisters) {
  BOARD_PROP& r = record();
  r.FeatureInfo.Declared.Discret = 40;
  r.DiChnProp[3].Direction = 2;
  r.DiChnProp[33].Direction = 3;
  r.DiChnProp[9].Direction = 1;
  const auto access = getBoardMgr().part<BoardBackendAccess>(0)->getBackends()->getDiscret();
  ASSERT_TRUE(access) << "the library's discrete access";

  ASSERT_TRUE(RtWriteRegister(0, 1, 0x40AC, 0x11));
  ASSERT_TRUE(RtWriteRegister(0, 1, 0x40B0, 0));
  EXPECT_EQ(VeMaSetParam_i32(0, CMD_DISCRET_STATE_SET, 3), 0);
  // Setting channel 3 adds bit 3 to what the register held: 0x11 becomes 0x19.
  EXPECT_EQ(bar1(0x40AC), 0x19u);
  // The simulated register, like the board's, reads bit 0 back inverted.
  EXPECT_EQ(bar1(0x40B0), 1u) << "bit 0 keeps its state";
  ASSERT_TRUE(RtWriteRegister(0, 1, 0x40B0, 1));
  ASSERT_EQ(bar1(0x40B0), 0u);
  EXPECT_EQ(access->set(33), 0);
  EXPECT_EQ(bar1(0x40B0), 2u) << "3 written: bit 0 was last written as 1";

  // An input is refused off the simulator, and switched on it.
  g_simulatedMode = false;
  EXPECT_EQ(access->set(9), ERROR_DI_DIRECTION_NOT_VALID);
  EXPECT_EQ(bar1(0x40AC) & (1u << 9), 0u);
  EXPECT_EQ(access->set(100000), 0) << "all outputs leave the inputs alone";
  EXPECT_EQ(bar1(0x40AC) & (1u << 9), 0u);
  EXPECT_EQ(access->clear(3, false), 0);
  EXPECT_EQ(bar1(0x40AC) & (1u << 3), 0u);
  // The bit is written straight to the register because set() refuses channel 9, and the refused
  // clear needs a bit that could be lost.
  ASSERT_TRUE(RtWriteRegister(0, 1, 0x40AC, 1u << 9));
  EXPECT_EQ(access->clear(9, false), ERROR_DI_DIRECTION_NOT_VALID);
  EXPECT_EQ(bar1(0x40AC), 1u << 9);
  EXPECT_EQ(access->clear(9, true), 0) << "forced";
  EXPECT_EQ(bar1(0x40AC), 0u);
  g_simulatedMode = true;
  EXPECT_EQ(access->set(9), 0);
  EXPECT_EQ(bar1(0x40AC), 1u << 9);

  // Group 1 covers channels 32 to 63 and goes to 0x40B0. The whole word is replaced, whatever the
  // channel directions are.
  EXPECT_EQ(access->setGroup(1, 0x80000001u), 0);
  EXPECT_EQ(bar1(0x40B0), 0x80000000u) << "written as given, read back with bit 0 inverted";
  EXPECT_EQ(access->setGroup(2, 5), ERR_DI_CHANNEL_NOT_VALID);
  // The parameter call names no group and lands in the first register, 0x40AC.
  EXPECT_EQ(VeMaSetParam_i32(0, CMD_DISCRET_GROUP32_SET, 0x1234), 0);
  EXPECT_EQ(bar1(0x40AC), 0x1234u);
}

TEST_F(DiscreteTest, RefusedRegistersAreReportedAndKeepTheFlags) {
  BOARD_PROP& r = record();
  r.DiChnProp[3].Direction = 2;
  const auto access = getBoardMgr().part<BoardBackendAccess>(0)->getBackends()->getDiscret();
  ASSERT_TRUE(access);
  r.UpdateState.DiChannel[3] = 1;
  // The simulated device refuses every register access while it is closed.
  sim::systemSimulator().closeDevice(0);
  EXPECT_EQ(access->set(3), ERR_INTERNAL_ERROR) << "no output is written from an unknown state";
  EXPECT_EQ(access->clear(100000, true), ERR_INTERNAL_ERROR);
  EXPECT_EQ(access->setGroup(0, 1), ERR_INTERNAL_ERROR);
  EXPECT_EQ(paramUpdateChannelDI(0, 3), ERR_INTERNAL_ERROR);
  // The device is opened again before the retry, which succeeds because the failed update kept
  // channel 3's flag.
  sim::systemSimulator().openDevice(0);
  EXPECT_EQ(r.UpdateState.DiChannel[3], 1);
  EXPECT_EQ(paramUpdateChannelDI(0, 3), 0);
  EXPECT_EQ(r.UpdateState.DiChannel[3], 0);
}

}  // namespace
