// The version manifest "API.DLL.Manifest.XML".
#include <gtest/gtest.h>
#include <korva_test/plat_root.h>
#include <plat/file.h>
#include <plat/system.h>

#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "BuildInfo.h"
#include "DataFolders.h"
#include "KorvaConfig.h"
#include "VersionInfo.h"
#include "VersionManifest.h"
#include "korva_core/Seams.h"
#include "xml_names.h"

namespace {

using version_test::childNames;

class ManifestTest : public korva_test::PlatRootFixture {
 protected:
  void TearDown() override {
    korva_seams::clearAllSeams();
    KorvaConfig::releaseInstance();
    korva_test::PlatRootFixture::TearDown();
  }

  static std::string manifestPath() {
    std::string folder;
    EXPECT_EQ(0, getLogFilesFolder(folder));
    return folder + "/API.DLL.Manifest.XML";
  }

  static std::string manifestText() {
    std::ifstream in(manifestPath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(ManifestTest, HoldsTheElementsInOrderWithoutDeclaration) {
  VersionManifest();
  const std::string text = manifestText();
  EXPECT_EQ(0u, text.rfind("<Manifest>", 0)) << text;
  EXPECT_EQ(std::string::npos, text.find('\n')) << text;

  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(text.c_str()));
  const pugi::xml_node manifest = document.child("Manifest");
  EXPECT_EQ((std::vector<std::string>{"VersionFullVersion", "VersionSVNRevision", "VersionSVNDate", "VersionIsClean",
                                      "VersionBuildDate", "VersionBuildTime", "VersionConfig", "VersionBuildPC",
                                      "VersionBuildUser", "DllPath", "AttachedProcess", "SysDriverVersion",
                                      "DllConfiguration"}),
            childNames(manifest));
  const std::pair<const char*, const char*> build[] = {
      {"VersionFullVersion", BuildInfo::fullVersion}, {"VersionSVNRevision", BuildInfo::revision},
      {"VersionSVNDate", BuildInfo::revisionDate},    {"VersionIsClean", BuildInfo::cleanFlag},
      {"VersionBuildDate", BuildInfo::compileDate},   {"VersionBuildTime", BuildInfo::compileTime},
      {"VersionConfig", BuildInfo::configuration},    {"VersionBuildPC", BuildInfo::buildComputer},
      {"VersionBuildUser", BuildInfo::buildUser},
  };
  for (const auto& [element, value] : build) EXPECT_STREQ(value, manifest.child(element).text().get()) << element;
  if (std::string(BuildInfo::cleanFlag).empty()) {
    EXPECT_FALSE(manifest.child("VersionIsClean").first_child());
  }

  char module[260] = {};
  ASSERT_NE(nullptr, getModuleFolder(module, sizeof module));
  EXPECT_STREQ(module, manifest.child("DllPath").text().get());
  char process[260] = {};
  plat::GetModuleFileNameA(nullptr, process, sizeof process);
  EXPECT_STREQ(process, manifest.child("AttachedProcess").text().get());
  EXPECT_FALSE(manifest.child("SysDriverVersion").first_child());

  const pugi::xml_node configuration = manifest.child("DllConfiguration");
  EXPECT_EQ((std::vector<std::string>{"LogLevel", "LogAppend", "LogFile", "CmdLogFile", "LogType", "SimulatedMode"}),
            childNames(configuration));
  for (const char* unread : {"LogLevel", "LogAppend", "LogFile", "CmdLogFile", "LogType"}) {
    EXPECT_FALSE(configuration.child(unread).first_child()) << unread;  // no router yet: no text
  }
  EXPECT_EQ(KorvaConfig::getInstance().getValue("simulation/mode"), configuration.child("SimulatedMode").text().get());
}

TEST_F(ManifestTest, ConfigurationIsReadThroughTheRouterAndTheSettings) {
  std::vector<std::string> reads;
  korva_seams::getParamStruct_str.refill(
      [&reads](const std::string& target, const std::string& item, std::string& value) {
        reads.push_back(target + "|" + item);
        if (item == "LogType") return 100007;  // a failed read leaves the element empty
        value = "value of " + item;
        return 0;
      });
  ASSERT_TRUE(KorvaConfig::getInstance().setValue("simulation/mode", "SIMMODE_FORCE"));
  VersionManifest();
  pugi::xml_document document;
  ASSERT_TRUE(document.load_file(manifestPath().c_str()));
  const pugi::xml_node manifest = document.child("Manifest");
  const pugi::xml_node configuration = manifest.child("DllConfiguration");
  EXPECT_STREQ("value of Loglevel", configuration.child("LogLevel").text().get());
  EXPECT_STREQ("value of CmdLogFileLocation", configuration.child("CmdLogFile").text().get());
  EXPECT_FALSE(configuration.child("LogType").first_child());
  EXPECT_STREQ("SIMMODE_FORCE", configuration.child("SimulatedMode").text().get());
  EXPECT_EQ((std::vector<std::string>{"Driver/Api|Loglevel", "Driver/Api|LogAppend", "Driver/Api|LogFileLocation",
                                      "Driver/Api|CmdLogFileLocation", "Driver/Api|LogType"}),
            reads);
}

TEST_F(ManifestTest, EveryStartReplacesTheFileEvenWhenReadOnly) {
  VersionManifest();
  const std::string first = manifestText();
  { std::ofstream(manifestPath(), std::ios::trunc) << "stale"; }
  ASSERT_TRUE(plat::SetFileAttributesA(manifestPath().c_str(), plat::FILE_ATTRIBUTE_READONLY));
  KorvaConfig::getInstance().setValue("simulation/mode", "SIMMODE_OFF");
  VersionManifest();
  const std::string second = manifestText();
  EXPECT_EQ(std::string::npos, second.find("stale"));
  EXPECT_NE(std::string::npos, second.find("<SimulatedMode>SIMMODE_OFF</SimulatedMode>")) << second;
  EXPECT_NE(first, second);
  const plat::DWORD attributes = plat::GetFileAttributesA(manifestPath().c_str());
  EXPECT_EQ(0u, attributes & plat::FILE_ATTRIBUTE_READONLY);
}

}  // namespace
