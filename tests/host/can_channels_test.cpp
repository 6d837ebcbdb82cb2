// The CAN channels of the listed "KBT_CAN" board (KORVA-CAN-4) on the
// simulator: the CAN items of target "BoardId0/CAN<n>" with their
// validation and defaults, and the CAN update pass's controller settings
// read back from the simulated MCP2515s.
#include <cstdint>
#include <string>
#include <vector>

#include "HostLibrary.h"
#include "sim_support.h"

namespace korva_host {
namespace {

// Checks channel settings at two levels: the text items the library stores, and the controller
// registers that the update pass derives from them. Each test gets a freshly started library with
// board 0 open, but no channel is opened or started. The item tests write and read text only. The
// bit timing test sets an item, runs CMD_UPDATE_PARAM_CAN and then queries the simulator, whose
// register bytes rateOfCnf turns back into a bit rate.
class OpenCanBoard : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(simulatedCan4And4130Lv());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  }
  // EXPECT is used because ASSERT cannot stand in a function that returns a value; after a failure
  // the text is still returned.
  static std::string get(int channel, const std::string& item) {
    const TextAnswer answer = getText("BoardId0/CAN" + std::to_string(channel), item);
    EXPECT_EQ(answer.result, 0) << item;
    return answer.text;
  }
  static int set(int channel, const std::string& item, const std::string& value) {
    return setText("BoardId0/CAN" + std::to_string(channel), item, value);
  }
  // The simulated controller of one channel, as the "cansim" query shows it.
  static std::string controller(int channel) {
    // The query takes a bit mask of channels, not an index: channel 2 is asked for as '4'.
    const TextAnswer answer =
        getText(kSystemSim, "<cansim board='0' channels='" + std::to_string(1 << channel) + "'/>");
    EXPECT_EQ(answer.result, 0);
    return answer.text;
  }
};

TEST_F(OpenCanBoard, ItemsAreValidatedStoredAndReadBack) {
  // The defaults, read before anything is set. Item names match in either case, as "used" here and
  // "Used" below show.
  EXPECT_EQ(get(0, "mode"), "HighSpeed");
  EXPECT_EQ(get(0, "BaudRate"), "500000");
  EXPECT_EQ(get(0, "used"), "True");
  // The cases build on each other on channel 1, so their order matters: "maybe" must leave the
  // True stored by the case before it. 900000 cannot be reached and is stored as 888889, which is
  // 16 MHz / 18 rounded.
  const struct Case {
    const char* item;
    const char* value;
    int result;
    const char* reads;  // null: not read back
  } cases[] = {
      {"listenonly", "TRUE", ERR_NONE, "True"},
      {"listenonly", "maybe", ERROR_CAN_LISTENONLY_NOT_VALID, "True"},
      {"BaudRate", "abc", ERROR_CAN_BAUDRATE_NOT_VALID, "500000"},
      {"BaudRate", "3000", ERROR_CAN_BAUDRATE_NOT_VALID, "500000"},
      {"BaudRate", "500500", ERR_NONE, "500500"},  // within 0.25 % of 500000
      {"BaudRate", "900000", WARNING_CANFD_BAUDRATE_ADJUSTED, "888889"},
      {"Used", "1", ERROR_CAN_USED_NOT_VALID, "True"},
      {"Used", "Flase", ERROR_CAN_USED_NOT_VALID, "True"},
      {"SyncCounter", "10 MHzCount", ERR_NONE, "10 MHzCount"},
      {"StatusMessages", "OnPoll", ERR_NONE, "OnPoll"},
      {"mode", "LowSpeed", ERROR_CAN_MODE_NOT_VALID, "HighSpeed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + c.value);
    EXPECT_EQ(set(1, c.item, c.value), c.result);
    // Read back after refusals too, to prove that a refused value leaves the stored one alone.
    EXPECT_EQ(get(1, c.item), c.reads);
  }
  EXPECT_EQ(getText("BoardId0/CAN0", "foo").result, ERR_CAN_ITEM_NOT_VALID);
  EXPECT_EQ(setText("BoardId0/CAN0", "foo", "1"), ERR_CAN_ITEM_NOT_VALID);
}

TEST_F(OpenCanBoard, TheModeReloadsItsDefaultsButNotPhyLayerAndRetransmit) {
  const std::vector<std::pair<std::string, std::string>> changed = {{"Used", "False"},
                                                                    {"BaudRate", "125000"},
                                                                    {"ListenOnly", "True"},
                                                                    {"Termination", "False"},
                                                                    {"SyncCounter", "10 MHzCount"},
                                                                    {"Loopback", "True"},
                                                                    {"StatusMessages", "OnPoll"},
                                                                    {"WriteFrameRetransmit", "True"}};
  for (const auto& [item, value] : changed) ASSERT_EQ(set(2, item, value), 0) << item;
  // The mode is HighSpeed already; setting the same value again still reloads the defaults.
  EXPECT_EQ(set(2, "mode", "HighSpeed"), 0);
  EXPECT_EQ(get(2, "Used"), "True");
  EXPECT_EQ(get(2, "BaudRate"), "500000");
  EXPECT_EQ(get(2, "ListenOnly"), "False");
  EXPECT_EQ(get(2, "Termination"), "True");
  EXPECT_EQ(get(2, "SyncCounter"), "SampleCount");
  EXPECT_EQ(get(2, "Loopback"), "False");
  EXPECT_EQ(get(2, "StatusMessages"), "False");
  EXPECT_EQ(get(2, "WriteFrameRetransmit"), "True") << "not a mode default";
  EXPECT_EQ(get(2, "PhyLayer"), "HighSpeed");
}

TEST_F(OpenCanBoard, AllChannelsAndChannelsTheBoardLacks) {
  EXPECT_EQ(setText("BoardId0/CANall", "ListenOnly", "True"), 0);
  for (int channel = 0; channel < 4; ++channel) EXPECT_EQ(get(channel, "ListenOnly"), "True") << channel;
  // The target check refuses channel 4 of a four-channel board; nothing
  // is set.
  EXPECT_EQ(setText("BoardId0/CAN4", "ListenOnly", "False"), ERR_CAN_CHANNEL_NOT_VALID);
  // Still the value set through "CANall", so the refused call did not fall back to another
  // channel.
  EXPECT_EQ(get(3, "ListenOnly"), "True");
  // Setting one item on all channels leaves their other items as they were.
  EXPECT_EQ(get(0, "Termination"), "True");
}

// The MCP2515 bit time: one sync quantum and PRSEG + 1, PHSEG1 + 1 and
// PHSEG2 + 1 quanta, each quantum 2 (BRP + 1) / 16 MHz; the rate the bytes
// give, exactly, as 16 MHz / (2 (BRP + 1) quanta).
struct Rational {
  // Kept as a fraction because some rates are not whole numbers: 16000000 / 18 is 888888.9, and
  // rounding it would blur the tolerance check.
  std::uint64_t num, den;
};
Rational rateOfCnf(unsigned cnf1, unsigned cnf2, unsigned cnf3) {
  // For cnf2 0xa4 and cnf3 0x04 the three fields are 4 each, so the bit has 1 + 5 + 5 + 5 = 16
  // quanta. With cnf1 0x00 that gives 16000000 / 32 = 500000.
  const std::uint64_t quanta = 1 + ((cnf2 & 7) + 1) + (((cnf2 >> 3) & 7) + 1) + ((cnf3 & 7) + 1);
  // The mask keeps the six BRP bits of CNF1; the two bits above them hold the jump width and do
  // not affect the rate.
  return {16000000, 2 * ((cnf1 & 0x3F) + 1) * quanta};
}
unsigned hexByte(const std::string& text, const std::string& attribute) {
  // Finds the first place where the attribute is followed by an equals sign and a quote. The value
  // starts two characters after the name and is read as two hex digits, so "a4" gives 164.
  const std::size_t at = text.find(attribute + "=\"");
  EXPECT_NE(at, std::string::npos) << attribute << " in " << text;
  // Without this branch the offset would wrap round from npos and digits from an unrelated place
  // would be read. The EXPECT above has already recorded the failure.
  return at == std::string::npos
             ? 0u
             : static_cast<unsigned>(std::stoul(text.substr(at + attribute.size() + 2, 2), nullptr, 16));
}

TEST_F(OpenCanBoard, TheUpdateProgramsTheControllersBitTiming) {
  // The bytes range from 8 quanta at 1000000 to 25 at 20000, where 16000000 / (2 * 16 * 25) gives
  // the rate exactly.
  const struct Case {
    const char* rate;
    const char* cnf;  // as the simulator writes it
  } cases[] = {
      {"500000", "cnf1=\"00\" cnf2=\"a4\" cnf3=\"04\""}, {"250000", "cnf1=\"01\" cnf2=\"a4\" cnf3=\"04\""},
      {"100000", "cnf1=\"03\" cnf2=\"ae\" cnf3=\"05\""}, {"1000000", "cnf1=\"00\" cnf2=\"90\" cnf3=\"02\""},
      {"20000", "cnf1=\"0f\" cnf2=\"bf\" cnf3=\"07\""},  {"888889", "cnf1=\"00\" cnf2=\"91\" cnf3=\"02\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    ASSERT_LE(set(0, "BaudRate", c.rate), 0);
    // A stored item reaches the controller through this pass, so the query has to come after it.
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CAN, 0), ERR_NONE);
    const std::string text = controller(0);
    EXPECT_NE(text.find(c.cnf), std::string::npos) << text;
    // The stored rate is the one the bytes reach on the bus, within 0.25 %.
    const Rational reached = rateOfCnf(hexByte(text, "cnf1"), hexByte(text, "cnf2"), hexByte(text, "cnf3"));
    const std::uint64_t wanted = std::stoull(c.rate);
    // The larger product comes first because the values are unsigned and a negative difference
    // would wrap. For 888889 it is 888889 * 18 - 16000000 = 2.
    const std::uint64_t off =
        wanted * reached.den > reached.num ? wanted * reached.den - reached.num : reached.num - wanted * reached.den;
    // 0.25 % is 1/400, so multiplying keeps the comparison in whole numbers: 2 * 400 = 800 is far
    // below 16000000.
    EXPECT_LE(off * 400, reached.num) << "the bytes give " << reached.num << "/" << reached.den;
  }
  // Both items are set first and carried over by a single update pass.
  ASSERT_EQ(set(0, "SyncCounter", "10 MHzCount"), 0);
  ASSERT_EQ(set(0, "ListenOnly", "True"), 0);
  api().SetParam_i32(0, CMD_UPDATE_PARAM_CAN, 0);
  const std::string text = controller(0);
  EXPECT_NE(text.find("<Counter>2</Counter>"), std::string::npos) << text;
  EXPECT_NE(text.find("<ListenOnly>true</ListenOnly>"), std::string::npos) << text;
}

}  // namespace
}  // namespace korva_host
