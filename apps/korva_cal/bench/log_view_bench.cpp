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
// ("log_mb"). Beside it, how long a click waits to be handled while the
// shown log streams or floods, against the same clicks with the log idle.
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
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <algorithm>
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

// Starts the application as the program starts it, with the window shown
// and its log view shown or hidden, and runs `body` on its GUI thread.
template <typename Body>
void runShownWindow(bool logShown, Body body) {
  const std::filesystem::path server =
      std::filesystem::path(std::getenv("KORVA_PLAT_ROOT")) / "PublicDocuments" / "Velmaris" / "KORVA_CAL";
  std::filesystem::create_directories(server);
  std::ofstream(server / "settings.ini") << "[General]\nLogVisible=" << (logShown ? "true" : "false") << "\n";
  std::string program = "korva_cal";
  std::vector<char*> argv = {program.data(), nullptr};
  int argc = 1;
  korva_cal::KorvaCalApplication application(argc, argv.data(), korva_cal::mainWindowFactory);
  QTimer::singleShot(0, [&] {
    body(static_cast<korva_cal::KorvaCalMainWindow*>(application.window())->mainWindow());
    application.window()->shutDown();
  });
  application.run(argc, argv.data());
}

// A user clicking a check box from a thread of their own, as the X server
// hands clicks in: one click every 10 ms once the last was handled. Keeps
// how long each click waited to be handled (GUI thread only).
class ClickingUser {
 public:
  using Clock = std::chrono::steady_clock;
  explicit ClickingUser(QCheckBox* box) : box_(box) {
    seen_ = QObject::connect(box, &QCheckBox::toggled, [this] {
      const auto posted = Clock::time_point(Clock::duration(posted_.load()));
      waits_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
      handled_ = true;
    });
    user_ = std::thread([this] {
      while (!ended_) {
        if (handled_) {
          handled_ = false;
          posted_ = Clock::now().time_since_epoch().count();
          QMetaObject::invokeMethod(box_, "click", Qt::QueuedConnection);
        }
        std::this_thread::sleep_for(kClickPace);
      }
    });
  }
  ~ClickingUser() {
    end();
    QObject::disconnect(seen_);
  }
  // No click follows; the one posted last is handled.
  void end() {
    if (!user_.joinable()) return;
    ended_ = true;
    user_.join();
    while (!handled_) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  const std::vector<double>& waits() const { return waits_; }

 private:
  static constexpr auto kClickPace = 10ms;
  QCheckBox* box_;
  QMetaObject::Connection seen_;
  std::atomic<Clock::rep> posted_{0};
  std::atomic<bool> handled_{true};
  std::atomic<bool> ended_{false};
  std::vector<double> waits_;
  std::thread user_;
};

enum Load { kIdleLog = 0, kStreamedLog = 1, kFloodedLog = 2 };

// How long a click waits to be handled while another thread streams 40,000
// entries into the shown log (20 entries, then a pause of 1 ms), or lets
// 60,000 fall in at once as a busy window finds them after a long command;
// the baseline: the same clicks for 2 s while the log stays idle (the other
// thread alive, adding nothing). Reported: the mean, the 99th percentile and
// the longest wait of a click ("click_ms_mean", "click_ms_p99",
// "click_ms_max").
void BM_ClickLatency(benchmark::State& state) {
  const auto load = static_cast<Load>(state.range(0));
  const int entries = load == kStreamedLog ? 40000 : load == kFloodedLog ? 60000 : 0;
  std::vector<double> waits;
  runShownWindow(true, [&](MainWindow& window) {
    auto* view = window.findChild<QListView*>("m_lst_com_log");
    auto* box = window.findChild<QCheckBox*>("m_ckb_auto_scroll");
    const auto buffer = window.logBuffer();
    for (auto _ : state) {
      window.findChild<QPushButton*>("m_btn_clear_log")->click();
      std::atomic<bool> done{false};
      ClickingUser user(box);
      std::thread producer([&] {
        if (load == kIdleLog) std::this_thread::sleep_for(2s);
        for (int i = 0; i < entries; ++i) {
          buffer->addLogEntry(i % 2, "line " + std::to_string(i));
          if (load == kStreamedLog && i % 20 == 19) std::this_thread::sleep_for(1ms);
        }
        done = true;
      });
      while (!done || !buffer->isEmpty() || view->model()->rowCount() != entries)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      producer.join();
      user.end();
      waits.insert(waits.end(), user.waits().begin(), user.waits().end());
    }
  });
  std::sort(waits.begin(), waits.end());
  double sum = 0;
  for (const double wait : waits) sum += wait;
  const auto at = [&](double share) {
    return waits[static_cast<std::size_t>(share * static_cast<double>(waits.size() - 1))];
  };
  state.counters["clicks"] = static_cast<double>(waits.size());
  state.counters["click_ms_mean"] = waits.empty() ? 0 : sum / static_cast<double>(waits.size());
  state.counters["click_ms_p99"] = waits.empty() ? 0 : at(0.99);
  state.counters["click_ms_max"] = waits.empty() ? 0 : waits.back();
}

BENCHMARK(BM_ClickLatency)
    ->ArgName("load")
    ->Arg(kIdleLog)
    ->Arg(kStreamedLog)
    ->Arg(kFloodedLog)
    ->Iterations(3)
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
