// The explorer's start-up: font and scaling, folders and log file, the
// command line, the firewall rule, the application data with its
// translation, then the main window.
#include "shell/explorer_main.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <clocale>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "plat/system.h"
#include "qt_start/platform_check.h"
#include "shell/explorer_options.h"
#include "shell/firewall_rule.h"
#include "shell/high_dpi_util.h"
#include "shell/log_file.h"
#include "shell/vx_app_data.h"
#include "shell/vx_main_window.h"
#include "support/app_paths.h"
#include "support/shell_loggers.h"
#include "support/translation_manager.h"
#include "uni/log.h"

namespace vema2explorer {
namespace {

constexpr int kStartFailed = 1;

// The program file's absolute path: a rule for a relative start's path
// would name a different file from every other folder.
std::string absoluteProgramPath(const char* argv0) {
  std::error_code error;
  std::filesystem::path program = std::filesystem::absolute(argv0 ? argv0 : "", error);
  return (error ? std::filesystem::path(argv0 ? argv0 : "") : program).lexically_normal().string();
}

// The program file whose folder is the application's: the path that
// started it when an installation marker is within reach of its folder (a
// link placed in an installation), else the program's own file when one is
// (the command on the path, a link into the installation, or a bare name
// the shell found on the path), else the path as before.
std::string applicationFile(const char* argv0) {
  const std::string started = argv0 && std::strchr(argv0, '/') ? argv0 : "";
  const auto holdsInstallation = [](const std::string& file) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(file, error).lexically_normal().parent_path();
    return !error && !findApplicationDataFolder(folder).empty();
  };
  if (!started.empty() && holdsInstallation(started)) return started;
  std::vector<char> buffer(4096);
  const plat::DWORD length = plat::GetModuleFileNameA(nullptr, buffer.data(), static_cast<plat::DWORD>(buffer.size()));
  const std::string own = length > 0 && length < buffer.size() ? std::string(buffer.data(), length) : std::string();
  if (!own.empty() && holdsInstallation(own)) return own;
  if (!started.empty()) return started;
  return own.empty() ? std::string(argv0 ? argv0 : "") : own;
}

// Steps from the application data to the main window; the result is the
// exit code.
int runApplication(const ExplorerOptions& options) {
  std::unique_ptr<VxAppData> appData = std::make_unique<VxAppData>();
  appData->translationManager()->setFolder(resolveAppPath(AppPathKind::Translation).string());
  if (options.language) appData->setLanguage(QString::fromStdString(*options.language));
  appData->setSimAsHardware(options.simAsHardware);
  if (options.emulatedTimes) appData->setEmulatedTimes(*options.emulatedTimes);
  appData->applyLanguage();
  // The window goes before the application data it borrows.
  VxMainWindow window(*appData);
  // The first event of the loop.
  QMetaObject::invokeMethod(&window, "showSplashScreen", Qt::QueuedConnection);
  return QApplication::exec();
}

}  // namespace

int explorerMain(int argc, char** argv) {
  QFont font("Segoe UI");
  font.setPixelSize(12);
  QGuiApplication::setFont(font);
  HighDPIUtil::enableHighDpiScaling();
  const std::string programFile = applicationFile(argc > 0 ? argv[0] : nullptr);
  setApplicationPath(programFile);

  uni::log::prepareLogging();
  setupLogFile(true, UniLogSeverityLevel::info);

  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const ExplorerOptions options = parseExplorerOptions(arguments);
  reportOptionWarnings(options, std::cout, std::cerr);
  if (options.help) {
    printOptionsDescription(std::cout);
    return 0;
  }

  // Qt aborts the process when it cannot load its platform or finds no display.
  qt_start::PlatformCheck platform;
  if (const std::string trouble = platform.trouble(argc, argv); !trouble.empty()) {
    UNI_LOG(olv, error) << "the start failed: " << trouble;
    std::cerr << "VELMARIS Explorer: " << trouble << '\n';
    return kStartFailed;
  }
  QApplication application(argc, argv);
  // Qt holds its own connection to the X server now.
  platform.release();
  QApplication::setQuitOnLastWindowClosed(false);

  // The file that runs, also when a bare name was found on the path.
  const std::string programPath = absoluteProgramPath(programFile.c_str());
  bool firewallOk = false;
  {
    const FirewallRule own = explorerFirewallRule(programPath);
    firewallOk = ensureFirewallRule(own);
  }
  if (options.noElevation && options.addFirewallRule) return 0;
  if (!options.noElevation && !firewallOk) relaunchElevated(programPath, arguments);

  std::setlocale(LC_NUMERIC, "C");
  try {
    return runApplication(options);
  } catch (const std::exception& error) {
    UNI_LOG(olv, error) << "the start failed: " << error.what();
    std::cerr << "VELMARIS Explorer: the start failed: " << error.what() << '\n';
  } catch (...) {
    UNI_LOG(olv, error) << "the start failed: unknown exception";
    std::cerr << "VELMARIS Explorer: the start failed: unknown exception\n";
  }
  return kStartFailed;
}

}  // namespace vema2explorer
