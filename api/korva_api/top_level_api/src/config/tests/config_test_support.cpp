#include "config_test_support.h"

#include <fstream>

#include "ApiConfig.h"
#include "ApiLogSettings.h"
#include "ApiProperties.h"
#include "DataFolders.h"
#include "KorvaBoardMgr.h"
#include "KorvaConfig.h"
#include "KorvaEnclosureMgr.h"
#include "SimulationInfo.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"

namespace {

int routeToApiLevel(const std::string& target, const std::string& item, const std::string& value) {
  return setApiLevelProperty(target, item, value);
}

void resetAll() {
  KorvaConfig::releaseInstance();
  korva_seams::clearAllSeams();
  simulationDescription().reset();
  clearVirtualTargetDocuments();
  setLogLevel(LogOff);
  setLogType(LogTypeNormal);
  setLogAppend(true);
  setLogFileRotationSize(0);
  setCmdLogFileRotationSize(0);
  g_boardCount = 0;
}

}  // namespace

void ConfigFixture::SetUp() {
  PlatRootFixture::SetUp();
  resetAll();
  createBoardMgr();
  createEnclosureMgr();
  korva_seams::setParamStruct_str.refill(&routeToApiLevel);
}

void ConfigFixture::TearDown() {
  resetAll();
  releaseEnclosureMgr();
  releaseBoardMgr();
  PlatRootFixture::TearDown();
}

std::filesystem::path ConfigFixture::writeFile(const std::filesystem::path& folder, const std::string& name,
                                               const std::string& text) {
  std::filesystem::create_directories(folder);
  std::filesystem::path path = folder / name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string ConfigFixture::dataFolder() {
  std::string folder;
  EXPECT_EQ(getDataFolder(folder), 0);
  return folder;
}

std::string ConfigFixture::tempFolder() {
  char buffer[4096];
  EXPECT_NE(getTempFolder(buffer, sizeof buffer), nullptr);
  return buffer;
}
