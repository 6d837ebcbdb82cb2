// The configuration's enclosure step with the enclosure manager: what the
// step decides must end up in the manager.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DocumentCache.h"
#include "EncIdentData.h"
#include "EnclosureSetup.h"
#include "KorvaConfig.h"
#include "KorvaEnclosureMgr.h"
#include "MachineBuilder.h"
#include "SimulationInfo.h"
#include "enclosure_fixture.h"
#include "korva_test/plat_root.h"
#include "plat/root.h"

namespace {

constexpr std::uint32_t kStoredName = 0x01040810u;
constexpr std::uint32_t kStoredSerial = 0x00BC614Eu;

std::vector<std::uint8_t> identificationImage() {
  EncIdentData r;
  r.EncType = 0;
  r.EncVersion = 0;
  r.EncName = kStoredName;
  r.SerialNumber = kStoredSerial;
  r.Options = {{kEncOptionSync, 0, {1}}};
  ImageWords image{};
  EXPECT_EQ(encodeIdentificationImage(&r, &image), 0);
  std::vector<std::uint8_t> bytes(kImageBytes);
  std::memcpy(bytes.data(), image.data(), bytes.size());
  return bytes;
}

enum class Source { Registry, RedirectFile, BreskOnly };

struct Case {
  const char* name;
  Source source;
  std::int32_t mode;
  std::uint32_t encName;
  std::uint32_t serial;
  std::int32_t userSlots;
  std::int32_t idStorage;
};

// The bridge filter model, a fresh settings map and description, the
// enclosure manager the step fills, and a document cache over a library
// folder without enclosure listing (no enclosure gets a new document).
class EnclosureSetupFixture : public enclosure_test::EnclosureFixture {
 protected:
  void SetUp() override {
    EnclosureFixture::SetUp();
    plat::setElevatedOverride(1);
    KorvaConfig::releaseInstance();
    simulationDescription().reset();
    createEnclosureMgr();
    std::filesystem::create_directories(root() / "library");
    DocumentCache::CreateInstance((root() / "library").string());
  }
  void TearDown() override {
    DocumentCache::ReleaseInstance();
    releaseEnclosureMgr();
    ::unsetenv("VEMA_BASE_MODEL");
    simulationDescription().reset();
    KorvaConfig::releaseInstance();
    plat::setElevatedOverride(-1);
    EnclosureFixture::TearDown();
  }
};

class EnclosureSetupWithManager : public EnclosureSetupFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(EnclosureSetupWithManager, ManagerHoldsTheResult) {
  const Case& c = GetParam();
  const std::vector<std::uint8_t> image = identificationImage();
  // One board of the board driver, or none and a forced Bresk module.
  if (c.source == Source::BreskOnly) {
    ::setenv("VEMA_BASE_MODEL", "40000000", 1);
  } else {
    korva_test::MachineBuilder().withBoardClass().board("PCI\\VEN_1172&DEV_0DE4\\1", 3, 0).write();
  }

  if (c.source == Source::Registry) {
    ASSERT_TRUE(writeRegistryContent(kEnclosureInfoKey, kEnclosureInfoValue, image.data(), image.size()));
  }
  if (c.source == Source::RedirectFile) {
    std::filesystem::path file = root() / "enclosure.bin";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    ASSERT_TRUE(KorvaConfig::getInstance().setValue("enclosure_e2prom/redirect_file", file.string()));
  }

  // Leftovers that the step has to overwrite.
  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  mgr.setEnumerationMode(7);
  mgr.getEnclosure(0).UserSlotCnt = 9;
  mgr.getEnclosure(0).EncFamily = 3;

  ASSERT_EQ(setUpEnclosures(), 0);
  EXPECT_EQ(mgr.getEnclosureCount(), 1u);
  EXPECT_EQ(mgr.getEnumerationMode(), c.mode);
  const KorvaEnclosure& first = mgr.getEnclosure(0);
  EXPECT_EQ(first.EncName, c.encName);
  EXPECT_EQ(first.SerialNumber, c.serial);
  EXPECT_EQ(first.UserSlotCnt, c.userSlots);
  EXPECT_EQ(first.EncFamily, c.idStorage);

  // The configuration's own description tells the same.
  const SimulationDescription& description = simulationDescription();
  EXPECT_EQ(description.enclosureCount, 1);
  EXPECT_EQ(description.enumerationMode, c.mode);
  EXPECT_EQ(description.enclosures[0].modelCode, c.encName);
  EXPECT_EQ(description.enclosures[0].userSlotCount, c.userSlots);
  EXPECT_EQ(description.enclosures[0].idStorage, c.idStorage);
}

INSTANTIATE_TEST_SUITE_P(Sources, EnclosureSetupWithManager,
                         ::testing::Values(Case{"Registry", Source::Registry, 0, kStoredName, kStoredSerial, 0, 0},
                                           Case{"RedirectFile", Source::RedirectFile, 2, kStoredName, kStoredSerial, 0,
                                                0},
                                           Case{"BreskOnly", Source::BreskOnly, 0, 0x01FFFFF0u, 0xFFFFFFFFu, 1, 4}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

// ---- where the identification comes from ------------------------------------

namespace {

using namespace enclosure_test;

// A machine with one board of the board driver (or none).
class EnclosureSetupDecisions : public EnclosureSetupFixture {
 protected:
  void writeMachine(bool withBoard) {
    if (withBoard) machine.board(boardId(0x0DE4, 1), 3, 0);
    machine.write();
  }
  static void setSetting(const char* key, const std::string& value) {
    ASSERT_TRUE(KorvaConfig::getInstance().setValue(key, value));
  }
  std::filesystem::path writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::path path = root() / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
};

TEST_F(EnclosureSetupDecisions, ContentShorterThanAnImageIsNeverDecoded) {
  writeMachine(true);
  std::vector<std::uint8_t> image = identificationImage();
  image.resize(100);
  ASSERT_TRUE(writeRegistryContent(kEnclosureInfoKey, kEnclosureInfoValue, image.data(), image.size()));
  ASSERT_EQ(setUpEnclosures(), 0);
  EXPECT_EQ(getEnclosureMgr().getEnclosure(0).EncName, 0xFFFFFFF1u) << "unidentified default";
  EXPECT_EQ(getEnclosureMgr().getEnclosureCount(), 1u);

  // A redirect file that is missing: mode 2, one unidentified enclosure.
  ASSERT_TRUE(clearRegistryContent(kEnclosureInfoKey, kEnclosureInfoValue));
  setSetting("enclosure_e2prom/redirect_file", (root() / "missing.bin").string());
  ASSERT_EQ(setUpEnclosures(), 0);
  EXPECT_EQ(getEnclosureMgr().getEnumerationMode(), 2);
  EXPECT_EQ(simulationDescription().enclosures[0].modelCode, 0xFFFFFFF1u);
}

TEST_F(EnclosureSetupDecisions, WithoutBoardsOrBreskModulesNothingIsIdentified) {
  writeMachine(false);
  ASSERT_TRUE(writeRegistryContent(kEnclosureInfoKey, kEnclosureInfoValue, identificationImage().data(),
                                   identificationImage().size()));
  setSetting("simulation/mode", "SIMMODE_NORMAL");
  getEnclosureMgr().getEnclosure(0).EncName = 0x12345678u;
  ASSERT_EQ(setUpEnclosures(), 0);
  EXPECT_EQ(getEnclosureMgr().getEnclosure(0).EncName, 0x12345678u) << "the registry copy is not read";

  // Forced simulation keeps the simulated enclosures as they are.
  setSetting("simulation/mode", "SIMMODE_FORCE");
  ASSERT_EQ(readSimulatedEnclosures("<E><ID0><KEY EncName='10'/></ID0><ID1/></E>", false), 0);
  handSimulatedEnclosuresToManager();
  ASSERT_EQ(setUpEnclosures(), 0);
  EXPECT_EQ(getEnclosureMgr().getEnclosureCount(), 2u);
  EXPECT_EQ(getEnclosureMgr().getEnclosure(0).EncName, 0x10u);
}

TEST_F(EnclosureSetupDecisions, BridgesGiveTheEnclosuresAndNoneGivesTheDefault) {
  const std::string first = bridgeId(0xE110, 1), second = bridgeId(0xE110, 2);
  machine.device(filteredBridge(first, 5, 0)).device(filteredBridge(second, 9, 0));
  writeMachine(true);
  storeImage(first, sampleIdentification(0x01040810u, 0x1111), false);
  storeImage(second, sampleIdentification(0x01040820u, 0x2222), false);
  ASSERT_EQ(setUpEnclosures(), 0);
  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  EXPECT_EQ(mgr.getEnumerationMode(), 1);
  EXPECT_EQ(simulationDescription().enclosureCount, 2);
  EXPECT_EQ(mgr.getEnclosureCount(), 2u);
}

TEST_F(EnclosureSetupDecisions, NoBridgeAndNoEnclosureGiveOneUnidentifiedEnclosure) {
  writeMachine(true);
  ASSERT_EQ(setUpEnclosures(), 0);
  EXPECT_EQ(getEnclosureMgr().getEnumerationMode(), 0);
  EXPECT_EQ(getEnclosureMgr().getEnclosureCount(), 1u);
  EXPECT_EQ(simulationDescription().enclosures[0].modelCode, 0xFFFFFFF1u);
}

}  // namespace
