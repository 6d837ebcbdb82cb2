// What a host sees of the bring-up of a simulated 4130 LV: the start looks
// the listed init function up by name, the simulated base board carries the
// chips the bring-up addresses, and the simulator's state query shows what
// the bring-up and the routing updates left in them.
#include <pugixml.hpp>

#include "sim_support.h"

namespace korva_host {
namespace {

class Simulated4130BringUp : public HostTest {
 protected:
  void describe(const std::string& logger = {}) {
    writeConfiguration(logger +
                       simulatedBoards({"<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' "
                                        "FeatureSet='00000000'/><EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                                       simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"})));
  }
};

TEST_F(Simulated4130BringUp, TheStartLooksUpTheListedInitFunction) {
  describe(loggerSection("LogFuncCalls"));
  ASSERT_EQ(start().result, 0);
  stop();
  const std::vector<std::string> lookups = linesWith(developerLog(), "Entering getInitFunc(");
  ASSERT_EQ(lookups.size(), 1u) << developerLog();
  EXPECT_NE(lookups[0].find("std::string init_function_name = 'initKorva_4130LV'"), std::string::npos) << lookups[0];
}

TEST_F(Simulated4130BringUp, TheBaseBoardCarriesTheChipsTheBringUpAddresses) {
  describe();
  ASSERT_EQ(start().result, 0);
  // The requests give the 8-bit write address on the base-board bus.
  expectSimulatedChips({
      {"<i2c board='0' address='120' clock='4000000'/>", R"(PartNumber="PCA9554" Address="0x3c")"},
      {"<i2c board='0' address='116' clock='4000000'/>", R"(PartNumber="PCA9554" Address="0x3a")"},
  });
}

// The bring-up sets the PCA9554 at 0x3C up as outputs, all high; the same
// expander drives the trigger lines, and every routing update writes its
// outputs with the lines the board does not drive (bit n high: TRIGn not
// driven). The master the open leaves drives start and clock on TRIG0 and
// TRIG1 only; a slave drives none.
TEST_F(Simulated4130BringUp, TheTriggerLineExpanderShowsTheLinesTheBoardDrives) {
  describe();
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  const auto expander = [](const char* semantic) {
    const TextAnswer state = getText(kSystemSim, "<boardstate board='0'/>", 1 << 20);
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(state.text.c_str())) << state.text;
    EXPECT_EQ(document.select_nodes("//I2C/Bus[@Key='0x0400']").size(), 1u) << "each bus once";
    std::string path = "//I2C/Bus[@Key='0x0400']/Device[@Address='0x3c']/MemoryDump/RegisterGroup[@Semantic='";
    path.append(semantic).append("']/Register");
    return std::string(document.select_node(path.c_str()).node().text().get());
  };
  EXPECT_EQ(expander("Configuration"), "00000000");
  EXPECT_EQ(expander("PolarityInversion"), "00000000");
  EXPECT_EQ(expander("Output"), "11111100");
  ASSERT_EQ(setText("BoardId0/AcqProp", "OperationMode", "Slave"), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_MUX, 0), 0);
  EXPECT_EQ(expander("Output"), "11111111");
}

}  // namespace
}  // namespace korva_host
