// The crash reporting recorder.
#include "plat/crash_reporter.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "plat/journal.h"
#include "plat/root.h"

namespace plat {
namespace {

std::mutex crashReporterLock;  // guards crashReporterInstalled and crashReporterError
bool crashReporterInstalled = false;
std::string crashReporterError;

int fail(const std::string& text) {
  std::lock_guard<std::mutex> lock(crashReporterLock);
  crashReporterError = text;
  return 1;
}

bool isInstalled() {
  std::lock_guard<std::mutex> lock(crashReporterLock);
  return crashReporterInstalled;
}

}  // namespace

int crInstallA(const CR_INSTALL_INFOA& info) {
  journalCall("crInstallA", {{"cb", static_cast<std::int64_t>(info.cb)},
                             {"pszAppName", info.pszAppName},
                             {"pszAppVersion", info.pszAppVersion},
                             {"dwFlags", static_cast<std::int64_t>(info.dwFlags)},
                             {"uMiniDumpType", static_cast<std::int64_t>(info.uMiniDumpType)},
                             {"pszErrorReportSaveDir", info.pszErrorReportSaveDir}});
  if (info.cb != 184) return fail("crInstall: the record has the wrong size");
  if (isFailureInjected("crash_install")) return fail("crInstall: the crash reporting service is unavailable");
  if (isInstalled()) return fail("crInstall: crash reporting is installed already");
  std::lock_guard<std::mutex> lock(crashReporterLock);
  crashReporterInstalled = true;
  crashReporterError.clear();
  return 0;
}

int crAddFile2A(const std::string& file, const std::string& destinationName, const std::string& description,
                std::uint32_t flags) {
  journalCall("crAddFile2A", {{"pszFile", file},
                              {"pszDestFile", destinationName},
                              {"pszDesc", description},
                              {"dwFlags", static_cast<std::int64_t>(flags)}});
  return isInstalled() ? 0 : fail("crAddFile2: crash reporting is not installed");
}

int crAddScreenshot2(std::uint32_t flags, int jpegQuality) {
  journalCall("crAddScreenshot2", {{"dwFlags", static_cast<std::int64_t>(flags)},
                                   {"nJpegQuality", static_cast<std::int64_t>(jpegQuality)}});
  return isInstalled() ? 0 : fail("crAddScreenshot2: crash reporting is not installed");
}

int crUninstall() {
  journalCall("crUninstall", {});
  std::lock_guard<std::mutex> lock(crashReporterLock);
  if (!crashReporterInstalled) {
    crashReporterError = "crUninstall: crash reporting is not installed";
    return 1;
  }
  crashReporterInstalled = false;
  return 0;
}

int crGetLastErrorMsgA(char* buffer, std::uint32_t size) {
  std::lock_guard<std::mutex> lock(crashReporterLock);
  if (!buffer || size == 0) return 0;
  const std::size_t length = std::min<std::size_t>(crashReporterError.size(), size - 1);
  std::memcpy(buffer, crashReporterError.data(), length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

}  // namespace plat
