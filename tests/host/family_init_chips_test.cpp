// What a host sees of the chips the 4130 LV's init functions address on a
// simulated 4130 LV: the board's listed archetype gives it a TCA6424 on
// every channel bus, and the second base-board bus carries the L1B
// variant's second expander and DAC beside the first expander.
#include "sim_support.h"

namespace korva_host {
namespace {

class Simulated4130Chips : public HostTest {
 protected:
  void describe() {
    writeConfiguration(simulatedBoards({"<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' "
                                        "FeatureSet='00000000'/><EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                                       simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"})));
  }
};

TEST_F(Simulated4130Chips, TheFamilysChipsSitWhereItsInitFunctionsAddressThem) {
  describe();
  ASSERT_EQ(start().result, 0);
  // The requests give the 8-bit write address on the bus.
  std::vector<SimulatedChipCase> cases;
  // The bus masks of channels 0..7, in the query's hexadecimal.
  for (const char* bus : {"10000", "20000", "40000", "80000", "100000", "200000", "400000", "800000"})
    cases.push_back(
        {std::string("<i2c board='0' address='68' clock='") + bus + "'/>", R"(PartNumber="TCA6424" Address="0x22")"});
  cases.push_back({"<i2c board='0' address='114' clock='8000000'/>", R"(PartNumber="PCA9554" Address="0x39")"});
  cases.push_back({"<i2c board='0' address='118' clock='8000000'/>", R"(PartNumber="PCA9554" Address="0x3b")"});
  cases.push_back({"<i2c board='0' address='148' clock='8000000'/>", R"(PartNumber="DAC7678" Address="0x4a")"});
  expectSimulatedChips(cases);
}

}  // namespace
}  // namespace korva_host
