// A board function shows in BAR 1 0x00, 0x04 and 0x0C what the library's
// own simulation shows for the same configuration entry: the library is
// started in-process on the entry, its simulated board's registers read,
// and the same entry described as a PCI function.
#include <gtest/gtest.h>

#include <array>

#include "DocumentCache.h"
#include "api_configuration.h"
#include "avalon_fixture.h"
#include "board_sim/KorvaBoardSim.h"
#include "system_sim/SimulatorSingleton.h"
#include "vmpxi_api.h"

namespace pcisim {
namespace {

using Identity = std::array<std::uint32_t, 3>;
constexpr std::uint32_t kIdentityRegisters[3] = {0x00, 0x04, 0x0C};

// The entry and the function that carries it.
struct Described {
  const char* entry;
  const char* instance;
};

class LibraryIdentity : public testing::MachineFixture, public ::testing::WithParamInterface<Described> {
 protected:
  Identity librarySimulation(const std::string& entry) {
    EXPECT_TRUE(korva_test::writeApiConfiguration(
        "<vmpxi_api_config><Configuration><Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode>"
        "<SimulatedEnclosures><ID0><KEY EncName='01FFFFF0'/></ID0></SimulatedEnclosures>"
        "<SimulatedBoards><ID0>" +
        entry + "</ID0></SimulatedBoards></Simulation></Configuration></vmpxi_api_config>\n"));
    DocumentCache::CreateInstance(KORVA_LISTING_FOLDER);
    std::int32_t boards = 0;
    EXPECT_EQ(VeMaDriverInit(&boards), 0);
    EXPECT_EQ(boards, -1);
    Identity identity{};
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_TRUE(sim::systemSimulator().getBoardSim(0).bar().readRegister(1, kIdentityRegisters[i], identity[i]));
    VeMaDriverDeInit();
    return identity;
  }
};

TEST_P(LibraryIdentity, Bar1IdentityEqualsTheLibrarysSimulationOfTheEntry) {
  const std::string entry = GetParam().entry;
  const Identity expected = librarySimulation(entry);
  writeMachine(testing::boardDevice(GetParam().instance, entry));
  ASSERT_TRUE(load());
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(bar1(kIdentityRegisters[i]), expected[i]) << "BAR1 0x" << std::hex << kIdentityRegisters[i];
}

INSTANTIATE_TEST_SUITE_P(
    Entries, LibraryIdentity,
    ::testing::Values(
        Described{"<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                  "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>",
                  testing::kLegacyInstance},
        Described{"<KEY BaseModel='02000001' ConModel='FFFFFFFF' FeatureSet='00010000'/><SlotNumber>3</SlotNumber>"
                  "<FWRevision>0x00020105</FWRevision>",
                  testing::kLegacyInstance},
        // A feature set with bits in the FPGA's variant field of its model,
        // on the Avalon function that carries the board.
        Described{"<KEY BaseModel='0200001A' ConModel='FFFFFFFF' FeatureSet='00000600'/><FWRevision>11</FWRevision>",
                  testing::kAvalonInstance}));

}  // namespace
}  // namespace pcisim
