// What a host sees of the bring-up of a simulated 4130 LV while the open
// command is not part of the library: the start looks the listed init
// function up by name, and the simulated base board carries the chips the
// bring-up addresses, as the simulator's state query shows.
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
      {"<i2c board='0' address='232' clock='4000000'/>", R"(PartNumber="PCA9554" Address="0x74")"},
  });
}

}  // namespace
}  // namespace korva_host
