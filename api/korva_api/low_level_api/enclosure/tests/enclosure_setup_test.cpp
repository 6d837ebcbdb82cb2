// The configuration's enclosure step with the enclosure manager behind its
// seams: what the step decides must end up in the manager.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BoardServices.h"
#include "ConfigServices.h"
#include "EncIdentData.h"
#include "EnclosureServices.h"
#include "EnclosureSetup.h"
#include "KorvaConfig.h"
#include "KorvaEnclosureMgr.h"
#include "SimulationInfo.h"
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

class EnclosureSetupWithManager : public korva_test::PlatRootFixture, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    PlatRootFixture::SetUp();
    plat::setElevatedOverride(1);
    KorvaConfig::releaseInstance();
    simulationDescription().reset();
    savedBoardServices = boardServices();
    configServices() = ConfigServices{};
    createEnclosureMgr();
    installEnclosureServices();
  }
  void TearDown() override {
    releaseEnclosureMgr();
    configServices() = ConfigServices{};
    installBoardServices(savedBoardServices);
    simulationDescription().reset();
    KorvaConfig::releaseInstance();
    plat::setElevatedOverride(-1);
    PlatRootFixture::TearDown();
  }

  BoardServices savedBoardServices;
};

TEST_P(EnclosureSetupWithManager, ManagerHoldsTheResult) {
  const Case& c = GetParam();
  const std::vector<std::uint8_t> image = identificationImage();
  ConfigServices& services = configServices();
  int boards = c.source == Source::BreskOnly ? 0 : 1;
  services.countDeviceBoards = [boards] { return boards; };
  services.forcedBreskBoardCount = [] { return 2; };
  int updaterRuns = 0;
  services.runBridgeUpdater = [&updaterRuns] { return ++updaterRuns, 0; };

  if (c.source == Source::Registry) {
    ASSERT_TRUE(writeRegistryContent(kEnclosureInfoKey, kEnclosureInfoValue, image.data(), image.size()));
  }
  if (c.source == Source::RedirectFile) {
    std::filesystem::path file = root() / "enclosure.bin";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                static_cast<std::streamsize>(image.size()));
    ASSERT_TRUE(KorvaConfig::getInstance().setValue("enclosure_e2prom/redirect_file", file.string()));
  }

  // Leftovers that the step has to overwrite.
  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  mgr.setEnumerationMode(7);
  mgr.getEnclosure(0).UserSlotCnt = 9;
  mgr.getEnclosure(0).EncFamily = 3;

  ASSERT_EQ(setUpEnclosures(), 0);
  EXPECT_EQ(updaterRuns, 0);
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

INSTANTIATE_TEST_SUITE_P(
    Sources, EnclosureSetupWithManager,
    ::testing::Values(Case{"Registry", Source::Registry, 0, kStoredName, kStoredSerial, 0, 0},
                      Case{"RedirectFile", Source::RedirectFile, 2, kStoredName, kStoredSerial, 0, 0},
                      Case{"BreskOnly", Source::BreskOnly, 0, 0x01FFFFF0u, 0xFFFFFFFFu, 1, 4}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
