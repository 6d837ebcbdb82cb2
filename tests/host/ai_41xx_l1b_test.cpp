// The 4130 LV L1B through the exports on a simulated board: the excitation
// voltage a host sets reaches the DAC7678 as the code of the board's
// calibration table and switches the channel's source on the first PCA9554;
// the shunt type switches the second PCA9554; the current mode takes the
// shunt calibration. Settings the listing refuses come from a fixture copy
// of the listing. The plain 4130 LV and the L1B open side by side.
#include <string>

#include "sim_support.h"

namespace korva_host {
namespace {

// The L1B is the 4130 LV with feature set 00010000; its own base version
// picks its EEPROM default, which holds the table {0 V: 100, 10 V: 4000}.
const std::string kL1bKey = "<KEY BaseModel='02000001' BaseVersion='01100' ConModel='FFFFFFFF' FeatureSet='00010000'/>";
const std::string kPlainKey =
    "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>";

std::string inSlot(const std::string& key, int slot) {
  return key + "<EncNumber>0</EncNumber><SlotNumber>" + std::to_string(slot) + "</SlotNumber>";
}

class Ai41xxL1b : public HostTest {
 protected:
  void startL1b(const std::string& level = "LogOnError") {
    writeConfiguration(loggerSection(level) +
                       simulatedBoards({inSlot(kL1bKey, 2)}, simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"})));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
    ASSERT_EQ(getText("BoardId0", "boardname").text, "KORVA-4130-LV-L1B");
    for (int channel : {2, 3, 4}) set(channel, "Used", "True");
  }
  // Runs the test again on a copy of the library whose listing has each
  // (text, replacement) applied to the L1B's part; true in the parent.
  bool runWithListingChanges(const std::vector<std::pair<std::string, std::string>>& changes) {
    if (inInstalledCopy()) return false;
    const std::filesystem::path folder = std::filesystem::path(libraryPath()).parent_path();
    std::string listing = readFile(folder / "BoardListing.xml");
    for (const auto& [text, replacement] : changes) {
      const std::size_t l1b = listing.find("KORVA-4130-LV-L1B");
      const std::size_t at = l1b == std::string::npos ? l1b : listing.find(text, l1b);
      EXPECT_NE(at, std::string::npos) << "the built listing no longer holds " << text;
      if (at != std::string::npos) listing.replace(at, text.size(), replacement);
    }
    return runInInstalledCopy(
        KORVA_HOST_TEST_BINARY,
        {{"BoardListing.xml", listing}, {"EnclosureListing.xml", readFile(folder / "EnclosureListing.xml")}});
  }

  static void set(int channel, const std::string& item, const std::string& value, int result = 0) {
    EXPECT_EQ(setText("BoardId0/AI" + std::to_string(channel), item, value), result)
        << "AI" << channel << " " << item << " " << value;
  }
  // The AI pass; its result also carries the steps of later subsystems,
  // so the tests look at the chips and the developer log instead.
  static void update(int board = 0) { api().SetParam_i32(board, CMD_UPDATE_PARAM_AI, 100000); }

  // The simulated chip's description on the bus of the L1B's base board;
  // `address8` is the chip's 8-bit write address.
  static std::string chip(int address8, int board = 0) {
    const TextAnswer answer = getText(kSystemSim, "<i2c board='" + std::to_string(board) + "' address='" +
                                                      std::to_string(address8) + "' clock='8000000'/>");
    EXPECT_EQ(answer.result, 0) << address8;
    return answer.text;
  }
  // The DAC7678's output code of a channel.
  static int dacCode(int channel, int board = 0) {
    const std::string text = chip(0x94, board);
    const std::string tag = "<Channel Index=\"" + std::to_string(channel) + "\" Code=\"";
    const std::size_t at = text.find(tag);
    if (at == std::string::npos) {
      ADD_FAILURE() << text;
      return -1;
    }
    return std::stoi(text.substr(at + tag.size()));
  }
  // A PCA9554's output register (0x72: the excitation voltage switches,
  // 0x76: the shunt switches).
  static int outputRegister(int address8) {
    const std::string text = chip(address8);
    const std::string group = "Semantic=\"Output\">";
    const std::string reg = "<Register Port=\"0\">";
    const std::size_t at = text.find(reg, text.find(group));
    if (text.find(group) == std::string::npos || at == std::string::npos) {
      ADD_FAILURE() << text;
      return -1;
    }
    return std::stoi(text.substr(at + reg.size(), 8), nullptr, 2);
  }
  static bool bit(int value, int channel) { return (value >> channel & 1) != 0; }
};

constexpr int kVoltageSwitches = 0x72;  // PCA9554 at 0x39
constexpr int kShuntSwitches = 0x76;    // PCA9554 at 0x3B

TEST_F(Ai41xxL1b, TheExcitationVoltageReachesTheDacAndSwitchesItsSource) {
  startL1b();
  // The line through {0 V: 100, 10 V: 4000}: code = 100 + 390 * v.
  const struct {
    const char* excitation;
    int code;
    bool on;
  } cases[] = {
      {"5 V", 2050, true},    // 100 + 1950
      {"2.5 V", 1075, true},  // 100 + 975
      {"10 V", 4000, true},   // the point itself
      {"0 V", 100, false},    // the code for 0 V, the source off
  };
  for (const auto& c : cases) {
    set(2, "Excitation", c.excitation);
    update();
    EXPECT_EQ(dacCode(2), c.code) << c.excitation;
    EXPECT_EQ(bit(outputRegister(kVoltageSwitches), 2), c.on) << c.excitation;
  }

  // An unused channel is updated too: its source goes to the 0 V code and
  // off.
  set(3, "Excitation", "5 V");
  update();
  ASSERT_EQ(dacCode(3), 2050);
  ASSERT_TRUE(bit(outputRegister(kVoltageSwitches), 3));
  set(3, "Used", "False");
  update();
  EXPECT_EQ(dacCode(3), 100);
  EXPECT_FALSE(bit(outputRegister(kVoltageSwitches), 3));
  // The listing refuses what the source cannot give.
  set(2, "Excitation", "12 V", WARNING_AI_EXCITATION_ADJUSTED);
  EXPECT_EQ(getText("BoardId0/AI2", "Excitation").text, "10 V");
  set(6, "Excitation", "5 V", WARNING_AI_EXCITATION_NOT_USED);
}

TEST_F(Ai41xxL1b, ACodeBeyondTheDacIsLimited) {
  // A source and table that reach 12 V: the line gives 100 + 390 * 12 =
  // 4780, beyond the DAC's 12 bits.
  if (runWithListingChanges({{R"(<Excitation Unit="V" Default="0" ProgMin="0" ProgMax="10">)",
                              R"(<Excitation Unit="V" Default="0" ProgMin="0" ProgMax="12">)"},
                             {R"(<AI_ExcVoltage Unit="V" Tag="1" Min="-1" Max="10">)",
                              R"(<AI_ExcVoltage Unit="V" Tag="1" Min="-1" Max="12">)"}}))
    return;
  startL1b("LogOnWarning");
  set(2, "Excitation", "12 V");
  update();
  EXPECT_EQ(dacCode(2), 4095);
  EXPECT_TRUE(bit(outputRegister(kVoltageSwitches), 2));
  stop();
  EXPECT_FALSE(linesWith(developerLog(), "WARNING_AI_EXCITATION_ADJUSTED (-122111)").empty());
}

TEST_F(Ai41xxL1b, WithoutATableOfTwoPointsNoCodeIsWrittenAndTheSourceStaysOff) {
  if (runWithListingChanges({{"<ID1>10</ID1>\n        </AI_ExcVoltage>", "</AI_ExcVoltage>"}})) return;
  startL1b("LogFuncCalls");
  set(2, "Excitation", "5 V");
  update();
  EXPECT_EQ(dacCode(2), 0) << "never written";
  EXPECT_FALSE(bit(outputRegister(kVoltageSwitches), 2));
  stop();
  EXPECT_FALSE(linesWith(developerLog(), "Unable to interpolate CalPWM").empty());
}

TEST_F(Ai41xxL1b, TheShuntTypeSwitchesTheShuntAndTheCurrentModeItsCorrection) {
  startL1b("LogFuncCalls");
  set(4, "Mode", "Current");
  EXPECT_EQ(getText("BoardId0/AI4", "shunttype").text, "Internal");
  update();
  EXPECT_TRUE(bit(outputRegister(kShuntSwitches), 4));
  EXPECT_FALSE(bit(outputRegister(kShuntSwitches), 3)) << "a voltage channel has no shunt";
  // No shunt outside the board is offered: the switch stays on the inside
  // one.
  set(4, "shunttype", "External", ERROR_AI_SHUNTTYPE_NOT_VALID);
  update();
  EXPECT_TRUE(bit(outputRegister(kShuntSwitches), 4));
  set(4, "shunttype", "2", ERROR_AI_SHUNTTYPE_NOT_VALID);
  set(6, "Mode", "Current", ERROR_AI_MODE_NOT_VALID);
  // The current mode's special gain is the shunt calibration's correction;
  // the voltage channels keep 1.0 without asking for it.
  stop();
  const std::string log = developerLog();
  EXPECT_FALSE(linesWith(log, "Entering paramupdateai::GetSpecialGainCurrentShunt( int channelno = 4,)").empty());
  EXPECT_TRUE(linesWith(log, "Entering paramupdateai::GetSpecialGainCurrentShunt( int channelno = 3,)").empty());
}

// A current range reaches the amplifier as the voltage across the shunt
// (the board's calibration access says every current channel has one): the
// internal shunt's 50 Ohm come with its shunt type. An external shunt, of a
// resistance no item could give, is not offered, so every range stays
// reachable.
TEST_F(Ai41xxL1b, ACurrentRangeReachesTheAmplifierThroughTheShunt) {
  startL1b();
  set(4, "Mode", "Current");
  EXPECT_EQ(getText("BoardId0/AI4", "shuntresistance").text, "50 Ohm");
  set(4, "range", "20 mA");
  EXPECT_EQ(getText("BoardId0/AI4", "range").text, "20 mA");
  set(4, "shunttype", "External", ERROR_AI_SHUNTTYPE_NOT_VALID);
  set(4, "range", "10 mA");
  EXPECT_EQ(getText("BoardId0/AI4", "shuntresistance").text, "50 Ohm");
}

TEST_F(Ai41xxL1b, ThePlainBoardAndTheL1bOpenAndUpdateSideBySide) {
  writeConfiguration(
      loggerSection("LogFuncCalls") +
      simulatedBoards({inSlot(kPlainKey, 2), inSlot(kL1bKey, 3)}, simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"})));
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  ASSERT_EQ(api().SetParam_i32(1, CMD_OPEN_BOARD, 0), 0);
  EXPECT_EQ(getText("BoardId0", "boardname").text, "KORVA-4130-LV");
  EXPECT_EQ(getText("BoardId1", "boardname").text, "KORVA-4130-LV-L1B");
  EXPECT_EQ(setText("BoardId0/AI2", "Excitation", "5 V"), WARNING_AI_EXCITATION_NOT_USED);
  EXPECT_EQ(setText("BoardId1/AI2", "Excitation", "5 V"), 0);
  EXPECT_EQ(setText("BoardId1/AI2", "Used", "True"), 0);
  update(0);
  update(1);
  EXPECT_EQ(dacCode(2, 0), 0) << "the plain board's updater leaves the DAC alone";
  EXPECT_EQ(dacCode(2, 1), 2050);
  stop();
  // Both descriptions were read without a complaint of the readers or the
  // import resolver.
  const std::string log = developerLog();
  for (const char* complaint : {"Key already exists", "Unmapable", "returned empty nodeset"})
    EXPECT_TRUE(linesWith(log, complaint).empty()) << complaint << "\n" << linesWith(log, complaint).front();
}

// An excitation whose number equals a marker's ("2147482624 nV" is
// 2.147 V, inside the source's 0..10 V) is a value: it reads back as that
// number in the host's unit and converted, and the next value is taken.
TEST_F(Ai41xxL1b, AnExcitationEqualToAMarkersNumberIsAValue) {
  startL1b();
  const struct {
    const char* value;
    const char* readBack;
    const char* volts;
  } cases[] = {
      {"2147482624 nV", "2.147483E+09 nV", "2.147483"},  // the not-used marker's number
      {"2147480064 nV", "2.14748E+09 nV", "2.14748"},    // "Off"'s
  };
  for (const auto& c : cases) {
    set(2, "Excitation", c.value);
    EXPECT_EQ(getText("BoardId0/AI2", "Excitation").text, c.readBack) << c.value;
    EXPECT_EQ(getText("BoardId0/AI2", "Excitation[asUnit(V)]").text, c.volts) << c.value;
    set(2, "Excitation", "5 V");
    EXPECT_EQ(getText("BoardId0/AI2", "Excitation").text, "5 V") << c.value;
  }
}

}  // namespace
}  // namespace korva_host
