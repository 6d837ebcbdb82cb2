// The processor time and memory the server spends per protocol line on its
// communication log once the log already holds 200, 50,000 or 100,000
// lines, the application started as the program starts it (its command
// line, "settings.ini" in a platform root of the benchmark's own) under an
// X server of the benchmark's own: in command-line mode (-c, no window), and
// with the window shown, its log view hidden (the baseline) and shown.
// Another thread adds each line's two entries, the command and its answer,
// to the application's log buffer, paced as the worker answers a calibrator
// (a line per 10 ms), and the window's 20 ms pump takes them. Reported: the
// process's processor time per line ("cpu_ms_per_line", all threads) and
// the resident memory the log added since the application started
// ("log_mb").
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "korva_cal/korva_cal_application.h"
#include "korva_cal_window/main_window.h"
#include "korva_cal_window/window_factory.h"
#include "xvfb_start.h"

namespace {

using namespace std::chrono_literals;

constexpr int kMeasuredLines = 200;
constexpr auto kLinePace = 10ms;

double processSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void addLine(korva_cal::logging::LogBuffer& buffer, int number) {
  buffer.addLogEntry(0, "VeMaGetParam_i32;0;CMD_ACT_SAMPLE_COUNT");
  buffer.addLogEntry(1, "!00; 0; " + std::to_string(number));
}

double residentMb() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0;
  long long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Runs the event loop until the buffer is empty and, where the window keeps
// its log, the view's last row is `newest`.
void pumpUntil(korva_cal::logging::LogBuffer& buffer, QListView& view, bool keeps, const QString& newest) {
  // Sleeps until an event comes: the pump's timer wakes it every 20 ms.
  const auto last = [&] { return view.model()->index(view.model()->rowCount() - 1, 0).data().toString(); };
  while (!buffer.isEmpty() || (keeps && last() != newest))
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

enum Mode { kCommandLine = 0, kViewHidden = 1, kViewShown = 2 };

void BM_LogLineCost(benchmark::State& state) {
  const auto mode = static_cast<Mode>(state.range(0));
  int logged = static_cast<int>(state.range(1));
  const std::filesystem::path server =
      std::filesystem::path(std::getenv("KORVA_PLAT_ROOT")) / "PublicDocuments" / "Velmaris" / "KORVA_CAL";
  std::filesystem::create_directories(server);
  std::ofstream(server / "settings.ini") << "[General]\nLogVisible=" << (mode == kViewShown ? "true" : "false") << "\n";
  std::string program = "korva_cal";
  std::string commandLine = "-c";
  std::vector<char*> argv = {program.data()};
  if (mode == kCommandLine) argv.push_back(commandLine.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(argv.size()) - 1;
  korva_cal::KorvaCalApplication application(argc, argv.data(), korva_cal::mainWindowFactory);
  double cpu = 0;
  long long lines = 0;
  double logMb = 0;
  QTimer::singleShot(0, [&] {
    auto& window = static_cast<korva_cal::KorvaCalMainWindow*>(application.window())->mainWindow();
    auto* view = window.findChild<QListView*>("m_lst_com_log");
    window.findChild<QPushButton*>("m_btn_clear_log")->click();
    const auto buffer = window.logBuffer();
    const bool keeps = mode != kCommandLine;
    ::malloc_trim(0);
    const double before = residentMb();
    for (int i = 0; i < logged; ++i) addLine(*buffer, i);
    pumpUntil(*buffer, *view, keeps, "!00; 0; " + QString::number(logged - 1));
    for (auto _ : state) {
      const double start = processSeconds();
      std::thread worker([&] {
        for (int i = 0; i < kMeasuredLines; ++i) {
          addLine(*buffer, logged + i);
          std::this_thread::sleep_for(kLinePace);
        }
      });
      pumpUntil(*buffer, *view, keeps, "!00; 0; " + QString::number(logged + kMeasuredLines - 1));
      worker.join();
      logged += kMeasuredLines;
      cpu += processSeconds() - start;
      lines += kMeasuredLines;
    }
    ::malloc_trim(0);
    logMb = residentMb() - before;
    application.window()->shutDown();
  });
  application.run(argc, argv.data());
  state.counters["cpu_ms_per_line"] = 1000.0 * cpu / static_cast<double>(lines);
  state.counters["log_mb"] = logMb;
}

BENCHMARK(BM_LogLineCost)
    ->ArgNames({"mode", "lines_logged"})
    ->ArgsProduct({{kCommandLine, kViewHidden, kViewShown}, {200, 50000, 100000}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The X server and the one application object of the run.
class XServer {
 public:
  XServer() {
    const gui_test::StartedXvfb started = gui_test::startXvfb();
    pid_ = started.pid;
    if (pid_ == 0 || started.display.empty()) {
      std::fputs("Xvfb (Debian's xvfb package, scripts/setup) could not start\n", stderr);
      std::exit(1);
    }
    ::setenv("DISPLAY", started.display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("QT_XCB_GL_INTEGRATION", "none", 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    ::setenv("QT_LOGGING_RULES", "qt.qpa.xcb.warning=false", 1);
    std::string runtime = (std::filesystem::temp_directory_path() / "korva-cal-bench-XXXXXX").string();
    if (::mkdtemp(runtime.data())) {
      runtime_ = runtime;
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      // The window's own store and the server's files: not the user's.
      ::setenv("XDG_CONFIG_HOME", runtime.c_str(), 1);
      ::setenv("KORVA_PLAT_ROOT", runtime.c_str(), 1);
    }
  }
  ~XServer() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    std::error_code ec;
    if (!runtime_.empty()) std::filesystem::remove_all(runtime_, ec);
  }

 private:
  pid_t pid_ = 0;
  std::string runtime_;
};

}  // namespace

int main(int argc, char** argv) {
  XServer server;
  int qtArgc = 1;
  char name[] = "korva_cal_log_view_bench";
  char* qtArgv[] = {name, nullptr};
  QApplication application(qtArgc, qtArgv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
