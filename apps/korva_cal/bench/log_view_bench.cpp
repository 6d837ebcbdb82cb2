// The processor time the server spends per protocol line on its
// communication log once the log already holds 200, 50,000 or 100,000
// lines: the window made by the application's own factory, shown under an
// X server of the benchmark's own, its log view shown (the baseline: the
// same window with the view hidden). Another thread adds each line's two
// entries, the command and its answer, to the window's log buffer, paced as
// the worker answers a calibrator (a line per 10 ms), and the window's
// 20 ms pump takes them into the view. Reported: the process's processor
// time per line ("cpu_ms_per_line"), all threads.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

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

// Runs the event loop until the view holds `rows` rows.
void pumpUntil(QListView& view, int rows) {
  // Sleeps until an event comes: the pump's timer wakes it every 20 ms.
  while (view.model()->rowCount() < rows) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_LogLineCost(benchmark::State& state) {
  const bool viewShown = state.range(0) != 0;
  const int logged = static_cast<int>(state.range(1));
  int argc = 1;
  char name[] = "korva_cal";
  char* argv[] = {name, nullptr};
  korva_cal::KorvaCalApplication application(argc, argv, korva_cal::mainWindowFactory);
  korva_cal::KorvaCalApplicationData data(nullptr);
  MainWindow window(&application, &data);
  window.setLogVisible(viewShown);
  window.initialize();
  window.show();
  auto* view = window.findChild<QListView*>("m_lst_com_log");
  window.findChild<QPushButton*>("m_btn_clear_log")->click();
  const auto buffer = window.logBuffer();
  for (int i = 0; i < logged; ++i) addLine(*buffer, i);
  pumpUntil(*view, 2 * logged);
  int rows = 2 * logged;
  double cpu = 0;
  long long lines = 0;
  for (auto _ : state) {
    const double before = processSeconds();
    std::thread worker([&] {
      for (int i = 0; i < kMeasuredLines; ++i) {
        addLine(*buffer, i);
        std::this_thread::sleep_for(kLinePace);
      }
    });
    rows += 2 * kMeasuredLines;
    pumpUntil(*view, rows);
    worker.join();
    cpu += processSeconds() - before;
    lines += kMeasuredLines;
  }
  state.counters["cpu_ms_per_line"] = 1000.0 * cpu / static_cast<double>(lines);
  state.counters["rows"] = rows;
  window.hide();
}

BENCHMARK(BM_LogLineCost)
    ->ArgNames({"view_shown", "lines_logged"})
    ->ArgsProduct({{0, 1}, {200, 50000, 100000}})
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
      // The window's own store: not the user's.
      ::setenv("XDG_CONFIG_HOME", runtime.c_str(), 1);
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
