// The crash monitor over POSIX signal handlers, registered as well with the
// platform's crash reporting service (which records, and takes over
// nothing). The handler may only make async-signal-safe calls: it writes a
// text prepared beforehand and the signal number, formatted by hand.
#include "crash_monitor/crash_monitor.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "plat/crash_reporter.h"

namespace crash_monitor {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

// Plain pointers, on purpose: an exit() while the monitor is installed (Qt's
// own when its display goes) runs no destructor here, so nothing is freed
// twice and the caller's exit code stands. uninstallCrashMonitor frees them.
CrashMonitor* g_monitor = nullptr;

// What the handler reads: a path and a report text that stay valid while
// they are published; replaced only on the GUI thread.
struct Report {
  std::string path;
  std::string text;
};
std::atomic<const Report*> g_report{nullptr};
Report* g_ownedReport = nullptr;
struct sigaction g_previous[kSignalCount];

void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = ::write(fd, data, size);
    if (done <= 0) return;
    data += done;
    size -= static_cast<std::size_t>(done);
  }
}

void onFatalSignal(int signal) {
  if (const Report* report = g_report.exchange(nullptr)) {
    const int fd = ::open(report->path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      char number[16];
      std::size_t at = sizeof number;
      number[--at] = '\n';
      for (int n = signal; at > 0;) {
        number[--at] = static_cast<char>('0' + n % 10);
        n /= 10;
        if (n == 0) break;
      }
      writeAll(fd, "signal ", 7);
      writeAll(fd, number + at, sizeof number - at);
      writeAll(fd, report->text.data(), report->text.size());
      ::close(fd);
    }
  }
  // The default action, so the process ends as the signal would end it.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

CrashMonitor::~CrashMonitor() { uninstall(); }

CrashMonitor& CrashMonitor::instance() {
  if (!g_monitor) g_monitor = new CrashMonitor;
  return *g_monitor;
}

void CrashMonitor::addFile(const std::string& path, const std::string& description) {
  files_.push_back(path);
  descriptions_.push_back(installed_ ? description : std::string());
  if (!installed_) return;
  plat::crAddFile2A(path, "", description, kAddFileFlags);
  prepareReport();
}

void CrashMonitor::prepareReport() {
  auto* report = new Report;
  report->path = folder_ + "/crash_" + std::to_string(::getpid()) + ".txt";
  report->text = std::string(kApplicationName) + " " + kApplicationVersion + "\n";
  for (std::size_t i = 0; i < files_.size(); ++i)
    report->text += "file " + files_[i] + (descriptions_[i].empty() ? "" : " (" + descriptions_[i] + ")") + "\n";
  g_report.store(report);
  delete g_ownedReport;
  g_ownedReport = report;
}

bool CrashMonitor::install(const std::string& reportFolder) {
  if (installed_) return true;
  if (reportFolder.empty()) return false;
  plat::CR_INSTALL_INFOA info;
  info.pszAppName = kApplicationName;
  info.pszAppVersion = kApplicationVersion;
  info.dwFlags = kInstallFlags;
  info.uMiniDumpType = kMiniDumpType;
  info.pszErrorReportSaveDir = reportFolder;
  if (plat::crInstallA(info) != 0) {
    char error[256];
    plat::crGetLastErrorMsgA(error, sizeof error);
    return false;
  }
  folder_ = reportFolder;
  prepareReport();
  struct sigaction action {};
  action.sa_handler = onFatalSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (std::size_t i = 0; i < kSignalCount; ++i)
    if (::sigaction(kFatalSignals[i], &action, &g_previous[i]) != 0) {
      while (i-- > 0) ::sigaction(kFatalSignals[i], &g_previous[i], nullptr);
      g_report.store(nullptr);
      plat::crUninstall();
      return false;
    }
  plat::crAddScreenshot2(kScreenshotFlags, kScreenshotQuality);
  for (const std::string& file : files_) plat::crAddFile2A(file, "", "", kAddFileFlags);
  installed_ = true;
  return true;
}

void CrashMonitor::uninstall() {
  if (!installed_) return;
  for (std::size_t i = 0; i < kSignalCount; ++i) ::sigaction(kFatalSignals[i], &g_previous[i], nullptr);
  g_report.store(nullptr);
  delete g_ownedReport;
  g_ownedReport = nullptr;
  plat::crUninstall();
  installed_ = false;
}

bool installCrashMonitor(const std::string& reportFolder) { return CrashMonitor::instance().install(reportFolder); }

void uninstallCrashMonitor() {
  CrashMonitor* monitor = g_monitor;
  g_monitor = nullptr;
  delete monitor;
}

}  // namespace crash_monitor
