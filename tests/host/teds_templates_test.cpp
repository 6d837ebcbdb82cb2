// The TEDS template files the start loads from the listing archive beside
// the library, as the developer log of a start tells it.
#include <gtest/gtest.h>

#include "HostLibrary.h"

namespace {

using namespace korva_host;

class TedsTemplateFiles : public HostTest {};

// The built library has the project's archive beside it: "default.tdl" and
// "power.tdl" are extracted and yield their templates; the two files that
// hold no template are named as such.
TEST_F(TedsTemplateFiles, TheStartLoadsTheTemplateFilesOfTheArchive) {
  writeConfiguration(loggerSection("LogDeveloperDebug"));
  ASSERT_TRUE(started(start()));
  stop();
  const std::string log = developerLog();
  EXPECT_TRUE(linesWith(log, "Error extracting TemplateFile ").empty()) << log;
  const auto empty = linesWith(log, "Error Loading TemplateFile ");
  ASSERT_EQ(empty.size(), 2U) << log;
  EXPECT_NE(empty[0].find("template_filename = 'application.tdl',"), std::string::npos);
  EXPECT_NE(empty[1].find("template_filename = 'legacy.tdl',"), std::string::npos);
  EXPECT_TRUE(linesWith(log, "'default.tdl'").empty()) << log;
  EXPECT_TRUE(linesWith(log, "'power.tdl'").empty()) << log;
}

// Without the archive the start goes on; each of the four files is
// reported as not extracted.
TEST_F(TedsTemplateFiles, WithoutTheArchiveEveryFileIsReportedAndTheStartGoesOn) {
  if (runInInstalledCopy(KORVA_HOST_TEST_BINARY, {})) return;
  writeConfiguration(loggerSection("LogDeveloperDebug"));
  ASSERT_TRUE(started(start()));
  stop();
  const auto lines = linesWith(developerLog(), "Error extracting TemplateFile  std::string template_filename = '");
  ASSERT_EQ(lines.size(), 4U) << developerLog();
  for (const char* name : {"default.tdl", "application.tdl", "legacy.tdl", "power.tdl"}) {
    EXPECT_FALSE(linesWith(developerLog(), std::string("'") + name + "',").empty()) << name;
  }
  EXPECT_TRUE(linesWith(developerLog(), "Error Loading TemplateFile ").empty());
}

}  // namespace
