// The application in the test's own process, for what the program's
// outside does not show: the log buffer, script runs and their errors,
// serial starts that fail or are refused, the relay module, the network
// back end and the window's list models. The device library is the
// assembled one in forced simulation; the relay and network libraries are
// the stand-ins.
#include "korva_cal/korva_cal_application.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "korva_cal/calibration_worker.h"
#include "korva_cal/korva_access.h"
#include "korva_cal/server_files.h"
#include "korva_cal_window/window_factory.h"
#include "node_test_support.h"
#include "pty_peer.h"
#include "read_file.h"

namespace korva_cal_test {
namespace {
namespace fs = std::filesystem;
using namespace korva_cal;
using namespace std::chrono_literals;

struct Entry {
  std::string category;
  std::string text;
};

class Application : public korvanet_test::DeviceLibraryTest {
 protected:
  void TearDown() override {
    std::error_code ec;
    for (const char* library : {"libPilpxi.so", "libvmpxi_netapi.so"})
      fs::remove(fs::path(korvanet_test::privateLibraryFolder()) / library, ec);
    DeviceLibraryTest::TearDown();
  }

  // Starts the application with the arguments, runs `body` from its event
  // loop, then shuts it down as the console handler would; run's result.
  int runWith(std::vector<std::string> arguments, const std::function<void(KorvaCalApplication&)>& body,
              WindowFactory factory = mainWindowFactory) {
    arguments.insert(arguments.begin(), "korva_cal");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(arguments.size());
    KorvaCalApplication application(argc, argv.data(), std::move(factory));
    QTimer::singleShot(0, [&] {
      body(application);
      application.window()->shutDown();
    });
    return application.run(argc, argv.data());
  }

  // Everything the log buffer holds now, oldest first (taken out).
  static std::vector<Entry> drain(logging::LogBuffer& buffer) {
    std::vector<Entry> entries;
    while (auto entry = buffer.takeFront()) entries.push_back({entry->category(), entry->text()});
    return entries;
  }
  static bool holds(const std::vector<Entry>& entries, const std::string& category, const std::string& text) {
    for (const Entry& e : entries)
      if (e.category == category && e.text == text) return true;
    return false;
  }
  // Waits for the worker to end a script run.
  static void awaitIdle(KorvaCalApplication& app) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (app.worker()->state() != uni::Thread::Stopped && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    ASSERT_EQ(app.worker()->state(), uni::Thread::Stopped);
  }
  fs::path script(const std::string& name, const std::string& text) const {
    const fs::path path = root() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::vector<fs::path> sessionLogs() const {
    std::vector<fs::path> logs;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root() / "PublicDocuments/Velmaris/KORVA_CAL/Logs", ec))
      logs.push_back(e.path());
    return logs;
  }
};

TEST(SessionLogName, JoinsYearMonthAndUnpaddedDayThenTheTime) {
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 9;
  local.tm_min = 4;
  local.tm_sec = 7;
  EXPECT_EQ(sessionLogName(local), "KORVA_CAL_Log__2024035_09h04m07s.txt");
  local.tm_mon = 11;
  local.tm_mday = 31;
  local.tm_hour = 23;
  local.tm_min = 59;
  local.tm_sec = 0;
  EXPECT_EQ(sessionLogName(local), "KORVA_CAL_Log__20241231_23h59m00s.txt");
}

TEST(PortNames, DigitlessFirstThenByNumber) {
  std::vector<std::string> names = {"COM10", "COM3", "COMX", "COM2A", "COM1", "A"};
  std::sort(names.begin(), names.end(), comparePortNames);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "COMX", "COM1", "COM3", "COM10", "COM2A"}));
}

TEST_F(Application, ScriptsRunIntoTheLogsAndBadLinesStopThemBeforeTheyRun) {
  const fs::path good = script("good.korvacal", "VersionCALSERVER\n// a comment\nVersionCALSERVER");
  const fs::path formFeeds = script("feeds.korvacal", "VersionCALSERVER\nVersionCALSERVER\n\f\f\nVersionAPI\n");
  const fs::path misspelt = script("typo.korvacal", "VersionCALSERVER\nVersionCALSERVR\n");
  EXPECT_EQ(runWith({"-c"},
                    [&](KorvaCalApplication& app) {
                      drain(*app.logBuffer());
                      ASSERT_TRUE(app.runScriptFile(good.string()));
                      awaitIdle(app);
                      std::vector<Entry> entries = drain(*app.logBuffer());
                      int answers = 0;
                      for (const Entry& e : entries) answers += e.text == "!00; 0; 8.3.1 [c]";
                      EXPECT_EQ(answers, 2) << "the last line, without line end, runs too";

                      try {
                        app.runScriptFile(formFeeds.string());
                        ADD_FAILURE() << "no ParseError";
                      } catch (const ParseError& e) {
                        EXPECT_EQ(std::string(e.what()), "Error in file \f\f:3");
                        EXPECT_EQ(e.number(), 3);
                      }
                      EXPECT_TRUE(app.validateScriptFile(good.string()));
                      EXPECT_THROW(app.validateScriptFile(formFeeds.string()), ParseError);
                      EXPECT_TRUE(drain(*app.logBuffer()).empty()) << "nothing of the script ran";

                      ASSERT_TRUE(app.runScriptFile(misspelt.string()));
                      awaitIdle(app);
                      entries = drain(*app.logBuffer());
                      EXPECT_TRUE(holds(entries, "CAL Command", "VersionCALSERVR"));
                      try {
                        app.validateScriptFile(misspelt.string());
                        ADD_FAILURE() << "no ParseError";
                      } catch (const ParseError& e) {
                        EXPECT_EQ(e.number(), 2);
                      }
                      EXPECT_FALSE(app.runScriptFile((root() / "missing.korvacal").string()));
                      EXPECT_FALSE(app.validateScriptFile((root() / "missing.korvacal").string()));
                    }),
            0);
}

TEST_F(Application, ServerStartsOpenTheSessionLogOnceUntilAStop) {
  sp_test::PtyPeer peer(root(), "COM1");
  EXPECT_EQ(runWith({"-c", "-p", "COM2"},
                    [&](KorvaCalApplication& app) {
                      drain(*app.logBuffer());
                      // Without a window the server waits for a port that does not open.
                      EXPECT_TRUE(app.startStopServer(true));
                      const auto refused = drain(*app.logBuffer());
                      EXPECT_TRUE(holds(refused, "Error", "Could not open serial port COM2"));
                      EXPECT_TRUE(holds(refused, "Status", "Waiting for serial port COM2: trying again every 1000 ms"));
                      ASSERT_EQ(sessionLogs().size(), 1u);
                      const fs::path first = sessionLogs().front();
                      EXPECT_NE(readFile(first).find("COM2: cannot open"), std::string::npos);

                      app.data()->setPortName("COM1");
                      EXPECT_TRUE(app.startStopServer(true));
                      EXPECT_FALSE(app.startStopServer(true)) << "a second start while it runs";
                      EXPECT_EQ(sessionLogs(), std::vector<fs::path>{first});
                      peer.send("VersionCALSERVER\r");
                      EXPECT_EQ(peer.received(64, 30s, '\r'), "!00; 0; 8.3.1 [c]\r");
                      EXPECT_TRUE(app.startStopServer(false));
                      const std::string closed = readFile(first);
                      EXPECT_NE(closed.find("Starting KORVA_CAL listening on port COM1 at 115200"), std::string::npos);
                      EXPECT_NE(closed.find("!00; 0; 8.3.1 [c]"), std::string::npos);

                      // Within the same second the name is taken: the new
                      // file must not replace the stopped session's.
                      for (int round = 0; round < 2; ++round) {
                        EXPECT_TRUE(app.startStopServer(true));
                        EXPECT_TRUE(app.startStopServer(false));
                      }
                      EXPECT_EQ(sessionLogs().size(), 3u) << "each start after a stop opens a new file";
                      EXPECT_EQ(readFile(first), closed) << "the stopped session's file is kept as it was";
                    }),
            0);
}

TEST_F(Application, RelaySupportLoadsTheRelayLibraryOnlyWhenEnabled) {
  const fs::path calls = root() / "pil_calls.txt";
  ::setenv("KORVA_FAKE_PIL_LOG", calls.c_str(), 1);
  ::setenv("KORVA_FAKE_PIL_SCENARIO", "cards", 1);
  fs::create_symlink(fs::path(KORVA_CAL_STAND_INS) / "libkorva_cal_fake_pilpxi.so",
                     fs::path(korvanet_test::privateLibraryFolder()) / "libPilpxi.so");
  const fs::path relay = script("relay.korvacal", "PIL_SwitchSet;1;6;1\nPIL_SwitchGet;1;6\nPIL_GetInfo\n");
  EXPECT_EQ(
      runWith({"-c", "-e", "0"},
              [&](KorvaCalApplication& app) {
                const std::vector<Entry> start = drain(*app.logBuffer());
                EXPECT_TRUE(holds(start, "Status", kRelayDisabledText));
                ASSERT_TRUE(app.runScriptFile(relay.string()));
                awaitIdle(app);
                EXPECT_TRUE(holds(drain(*app.logBuffer()), "CAL Result", std::string("!00; 0; ") + kRelayDisabledText));
              }),
      0);
  EXPECT_FALSE(fs::exists(calls)) << "the relay library was loaded";

  EXPECT_EQ(runWith({"-c", "-e", "1"},
                    [&](KorvaCalApplication& app) {
                      bool found = false;
                      for (const Entry& e : drain(*app.logBuffer()))
                        found = found ||
                                (e.category == "Status" && e.text.rfind("Pickering PIL: driver found (v", 0) == 0 &&
                                 e.text.find("2 card(s) found [Card 1: ") != std::string::npos &&
                                 e.text.find("[Card 2: ") != std::string::npos);
                      EXPECT_TRUE(found);
                      ASSERT_TRUE(app.runScriptFile(relay.string()));
                      awaitIdle(app);
                      const std::vector<Entry> run = drain(*app.logBuffer());
                      EXPECT_TRUE(holds(run, "CAL Result", "!01; 0"));
                      EXPECT_TRUE(holds(run, "CAL Result", "!01; 0; 1"));
                    }),
            0);
  EXPECT_TRUE(fs::exists(calls));
}

// The window's settings dialog with a network interface chosen, from the
// start or only once the calibrator changed the settings.
class NetworkWindow : public KorvaCalMainWindow {
 public:
  using KorvaCalMainWindow::KorvaCalMainWindow;
  WindowSettings settingsRecord() const override {
    return chosen ? WindowSettings{"eth0", "10.1.2.3", "255.255.0.0"} : WindowSettings{};
  }
  bool chosen = true;
};

WindowFactory networkWindow(bool chosen) {
  return [chosen](KorvaCalApplication& app, KorvaCalApplicationData& data) -> std::unique_ptr<KorvaCalWindow> {
    auto window = std::make_unique<NetworkWindow>(app, data);
    window->chosen = chosen;
    return window;
  };
}

TEST_F(Application, TheNetworkBackEndGetsTheDialogsAddressAndTheLocalOneNone) {
  fs::create_symlink(fs::path(KORVA_CAL_STAND_INS) / "libkorva_cal_fake_netapi.so",
                     fs::path(korvanet_test::privateLibraryFolder()) / "libvmpxi_netapi.so");
  EXPECT_EQ(runWith({"-c"}, [&](KorvaCalApplication&) {}), 0);
  EXPECT_TRUE(fakeCalls().empty()) << "the interface \"Off\" binds the local library";

  const std::vector<std::string> configured = {
      "VeMaSetParamStruct_str korvanetapi/config Network/IPV4/LocalIP 10.1.2.3",
      "VeMaSetParamStruct_str korvanetapi/config Network/IPV4/NetMask 255.255.0.0"};
  EXPECT_EQ(runWith(
                {"-c"}, [&](KorvaCalApplication&) {}, networkWindow(true)),
            0);
  EXPECT_EQ(fakeCalls("VeMaSetParamStruct_str korvanetapi/config"), configured);
  EXPECT_FALSE(fakeCalls("VeMaDriverInit").empty()) << "the system was opened through the network library";
}

TEST_F(Application, ChangedSettingsRebindTheLibraryAndTheVersions) {
  fs::create_symlink(fs::path(KORVA_CAL_STAND_INS) / "libkorva_cal_fake_netapi.so",
                     fs::path(korvanet_test::privateLibraryFolder()) / "libvmpxi_netapi.so");
  EXPECT_EQ(runWith(
                {"-c"},
                [&](KorvaCalApplication& app) {
                  const std::string local = app.data()->versionInfo().api;
                  EXPECT_FALSE(local.empty());
                  EXPECT_TRUE(fakeCalls().empty());
                  static_cast<NetworkWindow*>(app.window())->chosen = true;
                  Q_EMIT app.window()->settingsUpdated();
                  EXPECT_EQ(app.korvaAccess()->backendKind(), KorvaAccess::Network);
                  EXPECT_EQ(fakeCalls("VeMaSetParamStruct_str korvanetapi/config").size(), 2u);
                  EXPECT_NE(app.data()->versionInfo().api, local) << "the versions are the new library's";
                  std::string answer;
                  EXPECT_EQ(app.executeSimpleCommand(commands::VersionAPI, answer), 0);
                  EXPECT_EQ(answer, app.data()->versionInfo().api) << "the executor answers with the new versions";
                },
                networkWindow(false)),
            0);
}

TEST_F(Application, ListModelsOfferThePortsPresentAndTheRatesThePortTakes) {
  std::vector<std::unique_ptr<sp_test::PtyPeer>> ports;
  for (const char* port : {"COM10", "COM3", "COMX"}) ports.push_back(std::make_unique<sp_test::PtyPeer>(root(), port));
  // A plain file names no port.
  std::ofstream(root() / "dev" / "COM2");
  EXPECT_EQ(runWith({"-c"},
                    [&](KorvaCalApplication& app) {
                      EXPECT_EQ(app.data()->portNameModel()->stringList(), (QStringList{"COMX", "COM3", "COM10"}));
                      EXPECT_EQ(app.data()->baudRateModel()->stringList(),
                                (QStringList{"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200",
                                             "38400", "56000", "57600", "115200", "128000", "256000"}));
                    }),
            0);
}

TEST_F(Application, HelpShowsTheOptionsInABoxWithoutHoldingUpTheStart) {
  EXPECT_EQ(runWith({"-h", "-c"},
                    [&](KorvaCalApplication& app) {
                      QMessageBox* box = nullptr;
                      for (QWidget* widget : QApplication::topLevelWidgets())
                        if (auto* found = qobject_cast<QMessageBox*>(widget)) box = found;
                      ASSERT_NE(box, nullptr);
                      EXPECT_TRUE(box->isVisible());
                      EXPECT_EQ(box->windowTitle(), "KORVACAL");
                      EXPECT_TRUE(box->text().startsWith("KORVA_CAL command line arguments:"));
                      EXPECT_TRUE(box->text().contains("--enable_pickering"));
                      EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
                      EXPECT_NE(app.korvaAccess(), nullptr) << "the start went on behind the box";
                    }),
            0);
}

TEST(PendingWindow, TheCheckedInListNamesNoOperationTheWindowFills) {
  std::ifstream list(KORVA_CAL_PENDING_SEAMS);
  ASSERT_TRUE(list) << KORVA_CAL_PENDING_SEAMS;
  for (std::string line; std::getline(list, line);)
    EXPECT_NE(line.rfind("KorvaCalWindow::", 0), 0u) << line << ": the window fills every operation";
}

}  // namespace
}  // namespace korva_cal_test
