// The report package's failures that a user's road seldom reaches: a folder
// that cannot be walked, a listed file that is gone before it is packed, a
// target folder that does not exist; and what each leaves behind.
#include "shell/report_package.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "korva_test/plat_root.h"

namespace report_package_test {

namespace fs = std::filesystem;

class ReportPackageTest : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    PlatRootFixture::SetUp();
    folder_ = root() / "config";
    fs::create_directories(folder_ / "sub");
    std::ofstream(folder_ / "sub" / "kept.txt") << "kept";
  }
  fs::path folder_;
};

TEST_F(ReportPackageTest, AFolderThatCannotBeWalkedListsNothing) {
  const report_package::FileList missing = report_package::collectReportFiles((root() / "gone").string());
  EXPECT_TRUE(missing.walkFailed);
  EXPECT_TRUE(missing.files.empty());
  // A subfolder the walk may not enter fails the walk, not just that
  // folder: a package that silently lacks files would mislead support.
  if (::geteuid() == 0) GTEST_SKIP() << "root enters every folder";
  fs::create_directories(folder_ / "closed");
  fs::permissions(folder_ / "closed", fs::perms::none);
  const report_package::FileList closed = report_package::collectReportFiles(folder_.string());
  fs::permissions(folder_ / "closed", fs::perms::owner_all);
  EXPECT_TRUE(closed.walkFailed);
  EXPECT_TRUE(closed.files.empty());
}

TEST_F(ReportPackageTest, FailuresLeaveNoArchiveBehind) {
  const fs::path archive = root() / "package.zip";
  std::ofstream(archive) << "an older package";
  const struct {
    const char* why;
    std::vector<std::string> files;
  } cases[] = {
      {"a listed file is gone", {"sub/kept.txt", "sub/gone.txt"}},
      {"a listed path leaves the folder", {"../outside.txt"}},
  };
  std::ofstream(root() / "outside.txt") << "outside";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(report_package::writePackage(folder_.string(), c.files, archive.string()),
              report_package::kPackageFailed);
    EXPECT_FALSE(fs::exists(archive));
  }
  EXPECT_EQ(report_package::writePackage(folder_.string(), {"sub/kept.txt"}, archive.string()),
            report_package::kPacked);
  EXPECT_TRUE(fs::exists(archive));
}

TEST_F(ReportPackageTest, AMoveIntoAMissingFolderFailsAndKeepsThePackage) {
  const fs::path from = root() / "temp.zip";
  std::ofstream(from) << "package";
  EXPECT_TRUE(report_package::savePackage(from.string(), (root() / "no" / "such" / "p.zip").string()));
  EXPECT_TRUE(fs::exists(from));
  EXPECT_FALSE(report_package::savePackage(from.string(), (root() / "p.zip").string()));
  EXPECT_FALSE(fs::exists(from));
  EXPECT_TRUE(fs::exists(root() / "p.zip"));
}

}  // namespace report_package_test
