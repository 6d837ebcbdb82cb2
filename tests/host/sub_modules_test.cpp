// A simulated 43xx SUB with SUB modules through the exports: the modules
// read from their TEDS at open, the voltage modules' range bytes in BAR1
// 0x340/0x344 after an update, the current transducer's I/O ports in the
// DS2406 latches that its bridge shows, written only when they change, the
// channel's first module template deciding its module, and every channel
// still acquiring its generator's signal.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "acquired_channels.h"
#include "cal_43xx_power_host.h"
#include "sim_support.h"

namespace korva_host {
namespace {

std::string subWith(const std::string& modules) {
  return loggerSection("LogOnWarning") +
         simulatedBoards({"<KEY BaseModel='0200000F' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                          "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>" +
                          modules},
                         simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

std::string subWithModules() {
  return subWith(
      "<ChannelModules><AI1>KORVA-SUB-XV</AI1><AI2>KORVA-SUB-CT</AI2><AI5>KORVA-SUB-XV</AI5></ChannelModules>");
}

std::string channel(int n) { return "BoardId0/AI" + std::to_string(n); }
uint32_t lane(uint32_t value, int n) { return (value >> (8 * n)) & 0xFFu; }

class SubModules : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(subWithModules());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
    // The current transducer is calibrated up to 2 A: an update of it at
    // the listing's default range of 10 has no calibration to write.
    set(2, "range", "2 V");
  }
  static void set(int n, const std::string& item, const std::string& value) {
    EXPECT_EQ(setText(channel(n), item, value), 0) << n << " " << item << " " << value;
  }
  static int update() { return api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0); }
  // The bridge (8-bit 0x30 on the bus 0x10000) as the simulator shows it.
  static std::string bridge() {
    const TextAnswer answer = getText(kSystemSim, "<i2c board='0' address='0x30' clock='10000'/>");
    EXPECT_EQ(answer.result, 0);
    return answer.text;
  }
  // The PIO latches of the DS2406 on bridge channel 2 ("AB") and its
  // count of status writes.
  static std::string ports(int* writes = nullptr) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(bridge().c_str()));
    const pugi::xml_node device = document.select_node("//OneWireChannel[@Index='2']/OneWireDevice[@PIOA]").node();
    EXPECT_TRUE(device) << bridge();
    if (writes) *writes = device.attribute("StatusWrites").as_int();
    return std::string(device.attribute("PIOA").value()) + device.attribute("PIOB").value();
  }
};

TEST_F(SubModules, TheModulesAreReadAtOpen) {
  EXPECT_EQ(getText(channel(5), "channelmodule").text, "KORVA-SUB-XV");
  EXPECT_EQ(getText(channel(2), "channelmodule").text, "KORVA-SUB-CT");
  EXPECT_EQ(getText(channel(0), "channelmodule").text, "");
  expectNamesBuilt(developerLog(), {"initKorva_43xx_Sub", "AiUpdate_43xx_SUB", "Cal_43XX_POWER", "Teds_43XX_SUB"});
}

TEST_F(SubModules, TheVoltageModulesGetTheirRangeBytes) {
  const uint32_t low = simulatedBar1Register(0x340), high = simulatedBar1Register(0x344);
  for (int n = 0; n < 8; ++n) set(n, "Used", "True");
  set(5, "range", "10 V");
  set(5, "AutoRanging", "True");
  set(1, "range", "10 V");
  EXPECT_EQ(update(), 0);
  const uint32_t lowAfter = simulatedBar1Register(0x340), highAfter = simulatedBar1Register(0x344);
  EXPECT_EQ(lane(highAfter, 1), 0x82u) << std::hex << highAfter;
  EXPECT_EQ(highAfter & 0xFFFF00FFu, high & 0xFFFF00FFu);
  EXPECT_EQ(lane(lowAfter, 1), 0x02u) << std::hex << lowAfter;
  EXPECT_EQ(lowAfter & 0xFFFF00FFu, low & 0xFFFF00FFu) << "AI0 and AI2 have no voltage module";

  set(5, "range", "1 V");
  set(5, "AutoRanging", "False");
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(lane(simulatedBar1Register(0x344), 1), 0x03u);

  // A range the module has no code for is refused as on a channel without
  // module, and the channel keeps what it had.
  EXPECT_EQ(setText(channel(5), "range", "20 V"), ERROR_AI_RANGE_NOT_VALID);
  EXPECT_EQ(getText(channel(5), "range").text, "1 V");
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(lane(simulatedBar1Register(0x344), 1), 0x03u);
}

TEST_F(SubModules, TheCurrentTransducersPortsFollowItsInputAndRange) {
  for (int n = 0; n < 8; ++n) set(n, "Used", "True");
  set(2, "InputType", "DIFF");
  set(2, "range", "2 V");
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(ports(), "00");
  set(2, "range", "0.5 V");
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(ports(), "01");
  set(2, "InputType", "Input");
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(ports(), "11");

  // A channel update that leaves the ports as they are does not write them
  // again.
  int before = 0, after = 0;
  ports(&before);
  EXPECT_EQ(before, 2) << "the ports read at open were 00 already: two changes";
  set(2, "iirfilter_val", "Off");
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(ports(&after), "11");
  EXPECT_EQ(after, before);
}

// The channel's first module template decides its module: with 55 before
// 57 the update sets no module range byte; template 57 without an
// amplifier type is a voltage module, which gets its byte. AI0 has no
// simulated module: the test host supplies its TEDS data.
TEST_F(SubModules, TheFirstTemplateDecidesTheChannelsModule) {
  for (int n = 0; n < 8; ++n) set(n, "Used", "True");
  // Ranges the simulated voltage modules have codes for.
  for (int n : {1, 5}) set(n, "range", "10 V");
  const std::vector<ModuleRange> unitLines = {{"-1000", "1000", "-1000", "1000"},
                                              {"-100", "100", "-100", "100"},
                                              {"-10", "10", "-10", "10"},
                                              {"-1", "1", "-1", "1"}};
  const uint32_t before = lane(simulatedBar1Register(0x340), 0);
  ASSERT_NE(before, 0x02u) << "the byte of a voltage module at 10 V";
  const struct {
    const char* name;
    std::string templates;
    const char* range;  // a change, so that the channel is updated again
    uint32_t rangeByte;
  } cases[] = {{"55 before 57", oneRangeTemplate(55, {"-10", "10", "-10", "10"}) + multiRangeTemplate("11", unitLines),
                "10 V", before},
               {"57 without an amplifier type", multiRangeTemplate(std::nullopt, unitLines), "1 V", 0x03u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(supplyModule(0, c.templates), 0);
    set(0, "range", c.range);
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(lane(simulatedBar1Register(0x340), 0), c.rangeByte);
  }
}

// A module offers only the ranges it is calibrated for: the current
// transducer (2 and 0.5) and the voltage module (1000, 100, 10, 1) keep those
// of the listing's that they have, a channel without a module keeps them all.
// The current transducer's channel starts at one of its own ranges, so an
// update of the board as opened succeeds, and a range the module lacks is
// refused.
class SubModuleRanges : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(subWithModules());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  }
  // The values the channel's voltage mode lists for "range", as "<n> V".
  static std::vector<std::string> offeredRanges(int n) {
    const TextAnswer described = getXml("BoardId0/BoardProperties", "ChannelProperties/AI" + std::to_string(n));
    EXPECT_EQ(described.result, 0);
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(described.text.c_str()));
    std::vector<std::string> values;
    for (const pugi::xpath_node range : document.select_nodes("//Mode[@Mode='Voltage']/range"))
      for (const pugi::xml_node value : range.node().children())
        values.push_back(std::string(value.child_value()) + " " + range.node().attribute("Unit").value());
    return values;
  }
};

TEST_F(SubModuleRanges, AModuleNarrowsItsChannelsRanges) {
  const struct {
    int channel;
    std::vector<std::string> ranges;
  } cases[] = {{2, {"0.5 V", "2 V"}}, {1, {"1 V", "10 V"}}, {0, {"0.5 V", "1 V", "2 V", "5 V", "10 V", "20 V"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    const std::vector<std::string> offered = offeredRanges(c.channel);
    EXPECT_EQ(offered, c.ranges);
    const TextAnswer range = getText(channel(c.channel), "range");
    EXPECT_EQ(range.result, 0);
    EXPECT_NE(std::find(offered.begin(), offered.end(), range.text), offered.end()) << range.text;
  }
  // The listing's default of 10 V stays where the module has it; only the
  // current transducer's channel had to move, which the log tells.
  EXPECT_EQ(getText(channel(1), "range").text, "10 V");
  EXPECT_EQ(getText(channel(0), "range").text, "10 V");
  const std::vector<std::string> moved = linesWith(developerLog(), "WARNING_AI_RANGE_ADJUSTED");
  ASSERT_FALSE(moved.empty()) << developerLog();
  for (const std::string& line : moved) EXPECT_NE(line.find("AI2:"), std::string::npos) << line;
}

TEST_F(SubModuleRanges, TheCurrentTransducerUpdatesAsOpened) {
  for (int n = 0; n < 8; ++n) EXPECT_EQ(setText(channel(n), "Used", "True"), 0) << n;
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  const std::string opened = getText(channel(2), "range").text;

  EXPECT_EQ(opened, "2 V");
  // A range the module lists is taken as it is; a text that is no range is
  // refused and changes nothing.
  EXPECT_EQ(setText(channel(2), "range", "0.5 V"), 0);
  EXPECT_EQ(getText(channel(2), "range").text, "0.5 V");
  EXPECT_GT(setText(channel(2), "range", "bogus"), 0);
  EXPECT_EQ(getText(channel(2), "range").text, "0.5 V");
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  EXPECT_EQ(getText(channel(2), "range").text, "0.5 V");
}

// A module's ranges are a list: a range outside it (one of the plain
// channel's, or one no channel has) is refused with the code a plain
// channel answers, and the channel, its range and the update stay as they
// were; every range the module lists is taken and updates.
TEST_F(SubModuleRanges, ARangeOutsideTheModulesListIsRefused) {
  for (int n = 0; n < 8; ++n) EXPECT_EQ(setText(channel(n), "Used", "True"), 0) << n;
  for (const int n : {2, 1}) {
    SCOPED_TRACE(n);
    const std::vector<std::string> offered = offeredRanges(n);
    for (const std::string& range : offered) {
      EXPECT_EQ(setText(channel(n), "range", range), 0) << range;
      EXPECT_EQ(getText(channel(n), "range").text, range);
      EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0) << range;
    }
    const std::string kept = getText(channel(n), "range").text;
    for (const char* refused : {"30 V", "3 V", "0.3 V", "20 V", "5 V", "1000 V"}) {
      if (std::find(offered.begin(), offered.end(), refused) != offered.end()) continue;
      SCOPED_TRACE(refused);
      EXPECT_EQ(setText(channel(n), "range", refused), ERROR_AI_RANGE_NOT_VALID);
      EXPECT_EQ(getText(channel(n), "range").text, kept);
      EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
    }
  }
  // The plain channel answers the same to a range it lacks.
  const std::string plain = getText(channel(0), "range").text;
  for (const char* refused : {"30 V", "3 V", "0.3 V"}) {
    EXPECT_EQ(setText(channel(0), "range", refused), ERROR_AI_RANGE_NOT_VALID) << refused;
    EXPECT_EQ(getText(channel(0), "range").text, plain);
  }
}

// A configuration saved of the board before its modules were fitted is
// the board's own: loaded on the modules (from its file, or the same
// document set as "config"), a range a channel's module lacks takes the
// module's largest with a warning, as the open's default does, and the rest
// of the document is taken; the host's own set of that range stays refused.
TEST_F(HostTest, AConfigurationSavedWithoutTheModulesLoadsOnThem) {
  writeConfiguration(subWith(""));
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  ASSERT_EQ(setText(channel(1), "range", "20 V"), 0);
  ASSERT_EQ(setText(channel(2), "range", "10 V"), 0);
  ASSERT_EQ(setText(channel(3), "range", "5 V"), 0);
  ASSERT_EQ(setText(channel(3), "Used", "True"), 0);
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "5000"), 0);
  const TextAnswer saved = getText("BoardId0", "config");
  ASSERT_EQ(saved.result, 0);
  const std::string file = (dataFolder() / "without_modules.XML").string();
  char value[16] = "";
  ASSERT_EQ(api().GetParamStructEx_str("BoardId0", "configfile", file.c_str(), value, sizeof value), 0);
  stop();

  writeConfiguration(subWithModules());
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  const struct {
    const char* item;
    std::string value;
  } loads[] = {{"configfile", file}, {"config", saved.text}};
  for (const auto& load : loads) {
    SCOPED_TRACE(load.item);
    ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "1000"), 0);
    ASSERT_EQ(setText(channel(3), "Used", "False"), 0);
    EXPECT_EQ(setText("BoardId0", load.item, load.value), WARNING_AI_RANGE_ADJUSTED);
    EXPECT_EQ(getText(channel(1), "range").text, "10 V");
    EXPECT_EQ(getText(channel(2), "range").text, "2 V");
    EXPECT_EQ(getText(channel(3), "range").text, "5 V");
    EXPECT_EQ(getText(channel(3), "Used").text, "True");
    const std::string rate = getText("BoardId0/AcqProp", "SampleRate").text;
    EXPECT_EQ(rate.substr(0, rate.find(' ')), "5000");
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  }
  EXPECT_EQ(setText(channel(2), "range", "10 V"), ERROR_AI_RANGE_NOT_VALID);
  EXPECT_EQ(getText(channel(2), "range").text, "2 V");
}

// The start reads the modules of a closed board by opening and closing it:
// that close leaves the configuration the host's close saved as it was, so
// "lastconfig" after a restart brings the host's settings back.
TEST_F(HostTest, TheLastConfigurationSurvivesTheStartsModuleRead) {
  writeConfiguration(subWithModules());
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "5000"), 0);
  ASSERT_EQ(setText(channel(1), "range", "1 V"), 0);
  ASSERT_EQ(setText(channel(2), "range", "0.5 V"), 0);
  ASSERT_EQ(setText(channel(3), "Used", "True"), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), 0);
  const std::filesystem::path file = dataFolder() / "SystemXML" / "Board0_Config.XML";
  ASSERT_TRUE(std::filesystem::exists(file));
  stop();

  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  EXPECT_EQ(getText(channel(1), "range").text, "10 V") << "the open brings the defaults";
  EXPECT_EQ(setText("BoardId0", "lastconfig", ""), 0);
  const std::string rate = getText("BoardId0/AcqProp", "SampleRate").text;
  EXPECT_EQ(rate.substr(0, rate.find(' ')), "5000");
  EXPECT_EQ(getText(channel(1), "range").text, "1 V");
  EXPECT_EQ(getText(channel(2), "range").text, "0.5 V");
  EXPECT_EQ(getText(channel(3), "Used").text, "True");
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
}

TEST_F(SubModules, EveryChannelStillAcquiresItsGeneratorsSignal) { expectEveryChannelAcquires(8); }

}  // namespace
}  // namespace korva_host
