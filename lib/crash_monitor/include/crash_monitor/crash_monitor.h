// The desktop programs' crash monitor: one process-wide instance that
// collects the files a crash report is to name and, once installed, writes
// a report into its folder when the process dies of a fatal signal
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), then lets the signal end the
// process as it would have. Install, add and uninstall run on the GUI
// thread during start-up and teardown.
#pragma once
#include <string>
#include <vector>

namespace crash_monitor {

class CrashMonitor {
 public:
  // The reports name the program so, not by its own name.
  static constexpr const char* kApplicationName = "CrashRptTest";
  static constexpr const char* kApplicationVersion = "1.0";
  // What the crash reporting service is asked for: every handler (0x1FFF)
  // and the bits 0x8000, 0x80000 and 0x800000; a dump with data segments,
  // handle data, unloaded modules, private read-write memory, memory and
  // thread information; a screenshot of the desktop at JPEG quality 95;
  // files attached as they are, without a copy's name.
  static constexpr unsigned kInstallFlags = 0x889FFF;
  static constexpr unsigned kMiniDumpType = 0x1A25;
  static constexpr unsigned kScreenshotFlags = 1;
  static constexpr int kScreenshotQuality = 95;
  static constexpr unsigned kAddFileFlags = 7;

  virtual ~CrashMonitor();

  // Created, not installed and without files, on first use.
  static CrashMonitor& instance();

  // Registers a file for the reports; the description is kept only for a
  // file added after installation, as the reports list it then.
  void addFile(const std::string& path, const std::string& description);
  // Takes over the fatal signals; a report goes to
  // <reportFolder>/crash_<pid>.txt. False when the folder is empty or the
  // handlers cannot be set (then nothing is taken over).
  bool install(const std::string& reportFolder);
  bool installed() const { return installed_; }
  const std::vector<std::string>& files() const { return files_; }

 private:
  friend void uninstallCrashMonitor();
  CrashMonitor() = default;
  void uninstall();
  // The report's text, rebuilt whenever a file is added, so that the
  // signal handler only writes it.
  void prepareReport();

  bool installed_ = false;
  std::string folder_;
  std::vector<std::string> files_;
  std::vector<std::string> descriptions_;
};

bool installCrashMonitor(const std::string& reportFolder);
// Gives the signals back and releases the instance; nothing without one.
void uninstallCrashMonitor();

}  // namespace crash_monitor
