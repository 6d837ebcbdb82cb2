// The report package's worker behind the busy dialog.
#include "shell/report_package_run.h"

#include <string>
#include <system_error>
#include <thread>

#include "shell/report_package.h"
#include "support/status_texts.h"
#include "widgets/progress_animation.h"

namespace {

// The busy face with the animated circle.
constexpr int kCircleFace = 1;

// The worker's body. `run` is the worker's alone until the join.
std::int32_t packFolder(ReportPackageRun& run) {
  run.tempPath = vema2explorer::makeUniqueTempPath();
  const report_package::PackageFiles package = report_package::collectPackageFiles(run.sources);
  run.walkFailed = package.walkFailed;
  if (package.files.empty()) return report_package::kNothingToCollect;
  return report_package::writePackage(package.files, run.tempPath);
}

}  // namespace

std::int32_t collectReportPackage(QWidget* parent, ReportPackageRun& run) {
  ProgressAnimation* busy = createProgressAnimation("System", "Collecting report package files.", kCircleFace, parent);
  std::int32_t result = 0;
  std::thread* worker = startProgressWorker(
      busy, [&run] { return packFolder(run); }, result);
  execProgressAnimation(worker, busy);
  return result;
}

std::error_code saveReportPackage(QWidget* parent, const ReportPackageRun& run, const std::string& target) {
  ProgressAnimation* busy = createProgressAnimation("System", "Saving report package.", kCircleFace, parent);
  std::error_code error;
  std::int32_t result = 0;
  std::thread* worker = startProgressWorker(
      busy,
      [&run, &target, &error] {
        error = report_package::savePackage(run.tempPath, target);
        return 0;
      },
      result);
  execProgressAnimation(worker, busy);
  if (!error && result != 0) error = std::make_error_code(std::errc::io_error);
  return error;
}
