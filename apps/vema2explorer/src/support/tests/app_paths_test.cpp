// The explorer's folders over a fresh platform root and a program folder
// laid out as an installation.
#include "support/app_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "korva_test/plat_root.h"
#include "plat/root.h"
#include "support/shell_loggers.h"
#include "support_log.h"

namespace fs = std::filesystem;
using vema2explorer::AppPathKind;

namespace {

// Each test starts with an empty installation folder below root(). A test lays out its own program
// folder and marker file there, so none depends on what is installed on the machine.
class AppPathsTest : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    PlatRootFixture::SetUp();
    install_ = root() / "install";
    fs::create_directories(install_);
  }
  // Both failures are switched off here, not in the test that sets them, so that they are also
  // cleared when an assertion ends a test early.
  void TearDown() override {
    plat::injectFailure("common_documents", false);
    plat::injectFailure("temp_path", false);
    PlatRootFixture::TearDown();
  }
  // The parent folders come first because std::ofstream creates a file but no folder for it.
  static void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
  }
  fs::path install_;
};

TEST_F(AppPathsTest, RelativeProgramPathGivesAbsoluteFolder) {
  fs::path before = fs::current_path();
  fs::create_directories(install_ / "bin");
  // The relative path is handed over while install_ is the working folder, and the old folder is
  // back before the check. A path resolved only when asked for would come out below the wrong
  // folder.
  fs::current_path(install_);
  vema2explorer::setApplicationPath("./bin/velmaris_explorer");
  fs::current_path(before);
  EXPECT_EQ(vema2explorer::applicationPath(), install_ / "bin");
}

// The marker is looked for in the program folder and three folders above
// it: one more level up is outside the installation.
TEST_F(AppPathsTest, MarkerIsFoundUpToThreeLevelsAbove) {
  // Four levels deep, so that even the folder four above, install_ itself, lies within the test's
  // tree. The cases put the marker at d, c, a and install_, that is 0, 1, 3 and 4 levels up.
  const fs::path program = install_ / "a" / "b" / "c" / "d";
  struct Case {
    fs::path markerFolder;
    bool found;
  } cases[] = {{program, true},
               {program.parent_path(), true},
               {program.parent_path().parent_path().parent_path(), true},
               {program.parent_path().parent_path().parent_path().parent_path(), false}};
  for (const Case& c : cases) {
    // A marker left from the case before would be found as well: the one in d, for instance, would
    // answer in place of a's.
    fs::remove_all(install_);
    fs::create_directories(program);
    touch(c.markerFolder / "licenses" / "license_qt_lgpl.xml");
    EXPECT_EQ(vema2explorer::findApplicationDataFolder(program), c.found ? c.markerFolder.string() : std::string())
        << c.markerFolder;
  }
}

TEST_F(AppPathsTest, FoldersResolveOverTheirBaseFolders) {
  const fs::path program = install_ / "bin";
  touch(install_ / "licenses" / "license_qt_lgpl.xml");
  fs::create_directories(program);
  vema2explorer::setApplicationPath((program / "velmaris_explorer").string());

  EXPECT_EQ(vema2explorer::resolveAppPath(AppPathKind::Log), root() / "PublicDocuments/Velmaris/vema2explorer/log");
  EXPECT_EQ(vema2explorer::resolveAppPath(AppPathKind::Lock), root() / "PublicDocuments/Velmaris/vema2explorer/Lock");
  EXPECT_EQ(vema2explorer::resolveAppPath(AppPathKind::Translation), install_ / "translation");

  // The failures add up. Without the common documents the log folder moves below Temp with the
  // same subfolders; with both gone the result is an empty path.
  plat::injectFailure("common_documents", true);
  EXPECT_EQ(vema2explorer::resolveAppPath(AppPathKind::Log), root() / "Temp/Velmaris/vema2explorer/log");
  plat::injectFailure("temp_path", true);
  EXPECT_EQ(vema2explorer::resolveAppPath(AppPathKind::Log), fs::path());
}

// Without the marker there is no translation folder at all (not one below
// the file system's root), and the log says which file was missing.
TEST_F(AppPathsTest, NoMarkerMeansNoTranslationFolder) {
  fs::create_directories(install_ / "bin");
  vema2explorer::setApplicationPath((install_ / "bin" / "velmaris_explorer").string());
  // Must exist before the look-up, as it collects only the records that arrive while it lives.
  support_test::ChannelLog log("QT_TRANSLATOR");
  EXPECT_EQ(vema2explorer::resolveAppPath(AppPathKind::Translation), fs::path());
  auto warnings = log.messages(UniLogSeverityLevel::warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("licenses/license_qt_lgpl.xml"), std::string::npos) << warnings[0];
}

TEST_F(AppPathsTest, EnsureDirectory) {
  // A plain file is refused both as the folder itself and as a parent of one.
  touch(install_ / "file");
  EXPECT_FALSE(vema2explorer::ensureDirectory(install_ / "file"));
  EXPECT_FALSE(vema2explorer::ensureDirectory(install_ / "file" / "below"));
  EXPECT_FALSE(vema2explorer::ensureDirectory(fs::path()));
  EXPECT_TRUE(vema2explorer::ensureDirectory(install_ / "x" / "y" / "z"));
  EXPECT_TRUE(fs::is_directory(install_ / "x" / "y" / "z"));
  // x was made on the way to z, so this call covers a folder that already exists, which counts as
  // success.
  EXPECT_TRUE(vema2explorer::ensureDirectory(install_ / "x"));
  if (::geteuid() != 0) {  // rights do not hold back the superuser
    fs::create_directories(install_ / "locked");
    // Without the owner's write right the folder can be entered and listed, but takes no new
    // entry.
    fs::permissions(install_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(vema2explorer::ensureDirectory(install_ / "locked" / "new"));
    fs::permissions(install_ / "locked", fs::perms::owner_all);
  }
}

}  // namespace
