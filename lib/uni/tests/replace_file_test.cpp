// A save by rename: what the name holds afterwards, and what a refused save
// leaves behind.
#include "uni/replace_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "korva_test/file_checks.h"
#include "korva_test/plat_root.h"

namespace {

namespace fs = std::filesystem;

using korva_test::fileContents;
using korva_test::folderNames;

class ReplaceFileTest : public korva_test::PlatRootFixture {};

TEST_F(ReplaceFileTest, ANewFileAndAReplacedOneHoldTheContentAndKeepTheirModeAndOwner) {
  const fs::path file = root() / "settings.xml";
  ASSERT_FALSE(uni::replaceFileContent(file.string(), "first"));
  EXPECT_EQ(fileContents(file), "first");
  ::chmod(file.c_str(), 0640);
  const std::string large(1 << 20, 'x');
  ASSERT_FALSE(uni::replaceFileContent(file.string(), large));
  EXPECT_EQ(fileContents(file), large);
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  // Another owner's file stays theirs where this process may give it.
  if (::chown(file.c_str(), 4321, 4321) == 0) {
    ASSERT_FALSE(uni::replaceFileContent(file.string(), "theirs"));
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 4321u);
  }
  ASSERT_FALSE(uni::replaceFileContent(file.string(), ""));
  EXPECT_EQ(fileContents(file), "");
  EXPECT_EQ(folderNames(root()), std::vector<std::string>{"settings.xml"});
}

TEST_F(ReplaceFileTest, ALinkStaysALinkToTheReplacedFile) {
  fs::create_directory(root() / "real");
  std::ofstream(root() / "real" / "config.xml") << "old";
  fs::create_symlink("real/config.xml", root() / "link.xml");
  ASSERT_FALSE(uni::replaceFileContent((root() / "link.xml").string(), "new"));
  EXPECT_TRUE(fs::is_symlink(root() / "link.xml"));
  EXPECT_EQ(fileContents(root() / "real" / "config.xml"), "new");
  EXPECT_EQ(folderNames(root() / "real"), std::vector<std::string>{"config.xml"});
}

TEST_F(ReplaceFileTest, ASaveThatCannotBeMadeIsToldAndChangesNothing) {
  fs::create_directory(root() / "folder");
  std::ofstream(root() / "folder" / "kept.xml") << "kept";
  struct Case {
    fs::path path;
    std::string cause;
  };
  const Case cases[] = {
      {root() / "missing" / "config.xml", "the folder does not exist"},
      {root() / "folder", "not a file that can be written"},
      {fs::path(), "not a file that can be written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    const std::error_code error = uni::replaceFileContent(c.path.string(), "new");
    ASSERT_TRUE(error);
    EXPECT_EQ(uni::saveErrorText(error), c.cause);
    EXPECT_EQ(uni::saveFailureText(c.path.string(), error),
              "'" + c.path.string() + "' could not be written: " + c.cause);
  }
  EXPECT_EQ(fileContents(root() / "folder" / "kept.xml"), "kept");
  EXPECT_EQ(folderNames(root() / "folder"), std::vector<std::string>{"kept.xml"});
  EXPECT_EQ(uni::saveErrorText(std::make_error_code(std::errc::no_space_on_device)), "no space left on the device");
  EXPECT_EQ(uni::saveErrorText(std::make_error_code(std::errc::read_only_file_system)), "not allowed to write");
  EXPECT_EQ(uni::saveErrorText(std::make_error_code(std::errc::permission_denied)), "not allowed to write");
}

// A file size limit stops the write half-way, as a full disk does: the
// older file stays byte for byte and the temporary goes.
TEST_F(ReplaceFileTest, AWriteThatStopsHalfWayLeavesTheOlderFile) {
  const fs::path file = root() / "report.txt";
  ASSERT_FALSE(uni::replaceFileContent(file.string(), "older"));
  std::error_code error;
  ASSERT_TRUE(korva_test::withFileSizeLimit(
      4096, [&] { error = uni::replaceFileContent(file.string(), std::string(64 * 1024, 'n')); }));
  EXPECT_EQ(error, std::errc::file_too_large);
  EXPECT_EQ(fileContents(file), "older");
  EXPECT_EQ(folderNames(root()), std::vector<std::string>{"report.txt"});
}

}  // namespace
