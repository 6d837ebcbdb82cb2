// The report package's worker against the GUI thread: the worker walks and
// packs a folder while the GUI thread runs the busy dialog's loop, and the
// GUI thread reads what the worker found only after the join; the same for
// the worker that saves the package at its target. The
// ThreadSanitizer build sees any access the join leaves open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "korva_test/plat_root.h"
#include "shell/report_package.h"
#include "shell/report_package_run.h"

namespace report_package_run_test {

namespace fs = std::filesystem;

class ReportPackageRunTest : public korva_test::PlatRootFixture {};

TEST_F(ReportPackageRunTest, TheWorkerPacksWhileTheDialogRuns) {
  const fs::path folder = root() / "config";
  for (int i = 0; i < 20; ++i) {
    fs::create_directories(folder / std::to_string(i % 4));
    std::ofstream(folder / std::to_string(i % 4) / ("f" + std::to_string(i) + ".txt")) << std::string(5000, 'a' + i);
  }
  for (int round = 0; round < 3; ++round) {
    ReportPackageRun run;
    run.folder = folder.string();
    run.sources = {{folder.string(), "config", ""}};
    EXPECT_EQ(collectReportPackage(nullptr, run), report_package::kPacked);
    EXPECT_FALSE(run.walkFailed);
    ASSERT_FALSE(run.tempPath.empty());
    EXPECT_TRUE(fs::is_regular_file(run.tempPath));
    // In the platform's private temporary folder.
    EXPECT_EQ(fs::path(run.tempPath).parent_path(), root() / "Temp");
    // Saved by a worker of its own behind the busy dialog; a folder that is
    // not there refuses it and the temporary package stays for the caller.
    EXPECT_EQ(saveReportPackage(nullptr, run, (root() / "no" / "p.zip").string()),
              std::errc::no_such_file_or_directory);
    EXPECT_TRUE(fs::is_regular_file(run.tempPath));
    const fs::path target = root() / ("package" + std::to_string(round) + ".zip");
    EXPECT_FALSE(saveReportPackage(nullptr, run, target.string()));
    EXPECT_TRUE(fs::is_regular_file(target));
    EXPECT_FALSE(fs::exists(run.tempPath));
  }
  // A folder that is not there gives no files, and no package.
  ReportPackageRun missing;
  missing.folder = (root() / "gone").string();
  missing.sources = {{missing.folder, "", ""}};
  EXPECT_EQ(collectReportPackage(nullptr, missing), report_package::kNothingToCollect);
  EXPECT_FALSE(missing.walkFailed);
  std::error_code error;
  EXPECT_FALSE(fs::exists(missing.tempPath, error));
}

}  // namespace report_package_run_test
