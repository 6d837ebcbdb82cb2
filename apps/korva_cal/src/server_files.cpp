// The server's folders, session log, IPC file and console handler.
#include "korva_cal/server_files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include "crash_monitor/crash_monitor.h"
#include "korva_cal/cal_logger.h"
#include "korva_cal/korva_cal_window.h"
#include "plat/console.h"
#include "plat/system.h"
#include "uni/log_forwarder.h"

namespace korva_cal {
namespace {
namespace fs = std::filesystem;

// The window the handler queues its shut-down to; the lock keeps it from
// being forgotten (and deleted) between the look and the queued call.
std::mutex g_consoleMutex;  // guards g_consoleWindow
KorvaCalWindow* g_consoleWindow = nullptr;

plat::BOOL consoleControlHandler(plat::DWORD event) {
  switch (event) {
    case plat::CTRL_C_EVENT:
    case plat::CTRL_BREAK_EVENT:
    case plat::CTRL_CLOSE_EVENT: {
      // Without a window (before the start made it, after the end let it
      // go) the event keeps its default: it ends the process.
      std::lock_guard lock(g_consoleMutex);
      if (!g_consoleWindow) return 0;
      std::fputs("-> Close event detected; Quitting application!\n", stdout);
      std::fflush(stdout);
      g_consoleWindow->requestShutdown();
      return 1;
    }
    default:
      return 0;
  }
}

// Console lines of INFO and above: "<SEVERITY> [<channel>] <message>".
class ConsoleLog : public uni::log::UniLogReceiver {
 public:
  void receive(const uni::log::UniLogRecord& record) override {
    if (record.severity() < UniLogSeverityLevel::info) return;
    std::ostringstream line;
    line << record.severity() << " [" << record.channel() << "] " << record.message() << '\n';
    const std::string text = line.str();
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
};

// The console sink of the moment (GUI thread only).
uni::log::ForwarderSinkHandle g_consoleSink;

}  // namespace

void openConsoleLog() {
  uni::log::prepareLogging();
  if (g_consoleSink) uni::log::removeForwarderSink(g_consoleSink);
  g_consoleSink = uni::log::addForwarderSink(std::make_shared<ConsoleLog>());
}

void closeConsoleLog() {
  uni::log::removeForwarderSink(g_consoleSink);
  g_consoleSink.reset();
}

int setupPaths(std::map<std::string, std::string>& paths) {
  char documents[260] = {};
  // Without the folder the paths stay relative to the working folder.
  const fs::path base =
      plat::SHGetFolderPathA(plat::CSIDL_COMMON_DOCUMENTS, documents) == plat::S_OK ? fs::path(documents) : fs::path();
  const fs::path server = base / "Velmaris" / "KORVA_CAL";
  const std::string systemXml = (base / "Velmaris" / "Korva" / "SystemXML").string();
  const std::string logs = (server / "Logs").string();
  const std::string ipc = (server / "_IPC.txt").string();
  const std::string backups = (server / "E2PromBackups").string();
  CAL_LOG(info) << "SystemXMLPath:" << systemXml;
  CAL_LOG(info) << "CalServerPath:" << server.string();
  CAL_LOG(info) << "LogPath      :" << logs;
  CAL_LOG(info) << "IPCFileName  :" << ipc;
  CAL_LOG(info) << "DefaultE2PromBackup  :" << backups;
  paths["SystemXMLPath"] = systemXml;
  paths["CalServerPath"] = server.string();
  paths["LogPath"] = logs;
  paths["IPCFileName"] = ipc;
  paths["DefaultE2PromBackup"] = backups;
  // A folder that cannot be made is reported by the part that needs it.
  for (const std::string& folder : {systemXml, server.string(), logs, backups}) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) fs::create_directories(folder, ec);
  }
  return 0;
}

std::string sessionLogName(const std::tm& local) {
  char name[96];
  std::snprintf(name, sizeof name, "KORVA_CAL_Log__%02i%02i%i_%02ih%02im%02is.txt", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return name;
}

bool openSessionLog(const std::string& logFolder) {
  if (logFolder.empty()) return false;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // The sink empties the file it opens: a session started within the
  // second of the last one gets "_2", "_3", ... rather than erasing it.
  const std::string name = sessionLogName(local);
  fs::path path = fs::path(logFolder) / name;
  std::error_code ec;
  for (int n = 2; fs::exists(path, ec); ++n)
    path = fs::path(logFolder) / (name.substr(0, name.size() - 4) + "_" + std::to_string(n) + ".txt");
  const std::string file = path.string();
  uni::log::prepareLogging();
  constexpr std::uint64_t kNoRotation = ~std::uint64_t{0};
  if (!uni::log::initLogging(file, true, UniLogSeverityLevel::info, kNoRotation, false, "", 0, 0, "")) return false;
  crash_monitor::CrashMonitor::instance().addFile(file, "Application Log File");
  CAL_LOG(info) << "LOGGING INIT PASSED";
  return true;
}

bool signalIpcFile(const std::string& state, const std::string& ipcFile) {
  std::ofstream out(ipcFile, std::ios::binary | std::ios::trunc);
  if (!out) {
    CAL_LOG(info) << "-> Failed to signal IPC File: " << state;
    return false;
  }
  CAL_LOG(info) << "-> Signaled IPC File: " << state;
  out << state;
  out.flush();
  return static_cast<bool>(out);
}

int installConsoleHandler(KorvaCalWindow* window) {
  {
    std::lock_guard lock(g_consoleMutex);
    g_consoleWindow = window;
  }
  // Once per process: every run of an application (a test runs several)
  // hands the event to the window of the moment.
  static const bool installed = plat::SetConsoleCtrlHandler(consoleControlHandler, 1) != 0;
  if (!installed) {
    CAL_LOG(info) << "-> Control Handler NOT installed....";
    return -1;
  }
  CAL_LOG(info) << "-> Control Handler installed....";
  CAL_LOG(info) << "-> Close Appi with Close Event";
  CAL_LOG(info) << "-> Close Appi with Ctrl-Break";
  CAL_LOG(info) << "-> Close Appi with Ctrl-C";
  return 0;
}

void forgetConsoleWindow() {
  std::lock_guard lock(g_consoleMutex);
  g_consoleWindow = nullptr;
}

}  // namespace korva_cal
