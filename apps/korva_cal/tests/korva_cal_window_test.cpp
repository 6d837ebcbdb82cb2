// The server window as the program makes it: the application with the
// window's factory under the test's own X server, two simulated 4130 LV
// boards in a fresh platform root, a pseudo-terminal as the serial port.
// The tests look at the widget tree, feed the log from another thread,
// read the files the window writes and compare one screenshot per mode
// with the references beside this file (KORVA_CAL_WRITE_REFERENCES=1
// writes them anew).
#include <gtest/gtest.h>
#include <poll.h>

#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gui_test_support.h"
#include "korva_cal/calibration_worker.h"
#include "korva_cal/korva_access.h"
#include "korva_cal/korva_cal_application.h"
#include "korva_cal_measurement.h"
#include "korva_cal_window/main_window.h"
#include "korva_cal_window/window_factory.h"
#include "node_test_support.h"
#include "pty_peer.h"
#include "read_file.h"
#include "server_connection.h"

namespace korva_cal_test {
namespace {
namespace fs = std::filesystem;
using namespace korva_cal;
using namespace std::chrono_literals;

// Runs the event loop until the condition holds; false after 30 s.
bool await(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The peer's answer up to its CR, read while the event loop runs; empty
// after 30 s without one.
std::string awaitAnswer(sp_test::PtyPeer& peer) {
  std::string answer;
  const bool complete = await([&] {
    answer += peer.received(64, 5ms, '\r');
    return !answer.empty() && answer.back() == '\r';
  });
  EXPECT_TRUE(complete) << answer;
  return complete ? answer : std::string();
}

template <typename W>
W* widget(QWidget& window, const char* name) {
  W* found = window.findChild<W*>(name);
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// A shown window's area compared with its reference picture: the same
// size, and at most 2 % of the pixels off by more than 48 in a channel
// (font hinting and anti-aliasing differ a little between X servers).
void expectLooksLike(const QImage& picture, const std::string& name) {
  const QImage shot = picture.convertToFormat(QImage::Format_RGB32);
  const std::string reference = std::string(KORVA_CAL_REFERENCES) + "/" + name + ".png";
  if (std::getenv("KORVA_CAL_WRITE_REFERENCES")) {
    fs::create_directories(KORVA_CAL_REFERENCES);
    ASSERT_TRUE(shot.save(QString::fromStdString(reference)));
    return;
  }
  const QImage expected = QImage(QString::fromStdString(reference)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(expected.isNull()) << reference;
  ASSERT_EQ(shot.size(), expected.size()) << name;
  int off = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor a = shot.pixelColor(x, y), b = expected.pixelColor(x, y);
      if (std::abs(a.red() - b.red()) > 48 || std::abs(a.green() - b.green()) > 48 ||
          std::abs(a.blue() - b.blue()) > 48)
        ++off;
    }
  EXPECT_LE(off, shot.width() * shot.height() / 50) << name << ": " << off << " pixels differ";
}

// Records what the desktop was asked to open.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;

 public Q_SLOTS:
  void open(const QUrl& url) { opened << url; }
};

enum class Quit { Button, Close, Console, Exit, None };

class Window : public korvanet_test::DeviceLibraryTest {
 protected:
  void SetUp() override {
    DeviceLibraryTest::SetUp();
    // The window's own store is the user's: here the test root's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((root() / "config").string()));
    qApp->setStyleSheet({});
  }
  void TearDown() override {
    qApp->setStyleSheet({});
    std::error_code ec;
    fs::remove(fs::path(korvanet_test::privateLibraryFolder()) / "libvmpxi_netapi.so", ec);
    DeviceLibraryTest::TearDown();
  }

  fs::path serverFolder() const { return root() / "PublicDocuments" / "Velmaris" / "KORVA_CAL"; }
  fs::path logFolder() const { return serverFolder() / "Logs"; }
  // The session logs written so far, one after the other.
  std::string sessionLog() const {
    std::string session;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(logFolder(), ec)) session += readFile(entry.path());
    return session;
  }
  bool sessionLogHas(const std::string& text) const { return sessionLog().find(text) != std::string::npos; }
  fs::path file(const std::string& name, const std::string& text) const {
    const fs::path path = root() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // The program's start without -c; `body` runs from its event loop, then
  // the window is left the way `quit` says. run's result.
  int runWindow(const std::function<void(KorvaCalApplication&, MainWindow&)>& body, Quit quit = Quit::Button,
                std::vector<std::string> arguments = {},
                MeasurementFactory measurementFactory = pendingMeasurementFactory) {
    arguments.insert(arguments.begin(), "korva_cal");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(arguments.size());
    KorvaCalApplication application(argc, argv.data(), mainWindowFactory, std::move(measurementFactory));
    QTimer::singleShot(0, [&] {
      MainWindow& window = static_cast<KorvaCalMainWindow*>(application.window())->mainWindow();
      body(application, window);
      switch (quit) {
        case Quit::Button:
          widget<QPushButton>(window, "m_btn_quit")->click();
          break;
        case Quit::Close:
          window.close();
          break;
        case Quit::Console: {
          // Twice, from the console's thread, as two Ctrl-C would.
          std::thread console([&] {
            application.window()->requestShutdown();
            application.window()->requestShutdown();
          });
          console.join();
          break;
        }
        case Quit::Exit:
          widget<QAction>(window, "actionExit")->trigger();
          break;
        case Quit::None:
          break;
      }
    });
    const int result = application.run(argc, argv.data());
    // Boxes the window left open go with the application.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(top)) delete top;
    return result;
  }
};

QStringList rowsOf(QListView& view) {
  QStringList rows;
  for (int row = 0; row < view.model()->rowCount(); ++row) rows << view.model()->index(row, 0).data().toString();
  return rows;
}

TEST_F(Window, StartsWithTheFormTheVersionsAndOneRowPerBoard) {
  sp_test::PtyPeer peer(root(), "COM1");
  EXPECT_EQ(runWindow([&](KorvaCalApplication&, MainWindow& window) {
              EXPECT_TRUE(window.isVisible());
              EXPECT_EQ(window.objectName(), "MainWindow");
              EXPECT_EQ(window.windowTitle(), "VELMARIS KORVACAL");
              EXPECT_EQ(window.size(), QSize(820, 797));
              EXPECT_EQ(window.minimumSize(), QSize(820, 720));
              struct Shown {
                const char* name;
                const char* text;
              };
              for (const Shown& shown : std::initializer_list<Shown>{{"m_tbt_server_mode", "Server Mode"},
                                                                     {"m_tbt_cal_mode", "Calibration Mode"},
                                                                     {"m_btn_start_stop", "Start Server"},
                                                                     {"m_btn_toggle_log", "Show"},
                                                                     {"m_btn_quit", "Quit"},
                                                                     {"m_btn_browse_logs", "Browse"},
                                                                     {"m_btn_save_as", "Save As"},
                                                                     {"m_btn_copy_log_to_clipboard", "Copy Items"},
                                                                     {"m_btn_clear_log", "Clear"}})
                EXPECT_EQ(widget<QAbstractButton>(window, shown.name)->text(), shown.text) << shown.name;
              EXPECT_EQ(widget<QLabel>(window, "m_lbl_chooser")->text(), "Serial Port:");
              EXPECT_EQ(widget<QLabel>(window, "m_lbl_status")->text(), "KORVA_CAL server ready to start ...");
              EXPECT_TRUE(widget<QPushButton>(window, "m_tbt_server_mode")->isChecked());
              EXPECT_FALSE(widget<QWidget>(window, "m_layout_comm")->isVisible()) << "LogVisible is false at first";
              EXPECT_TRUE(widget<QLabel>(window, "m_lbl_comm_log_below")->isVisible());
              EXPECT_FALSE(widget<QWidget>(window, "m_btn_open_file")->isVisible());
              EXPECT_EQ(widget<QComboBox>(window, "m_cmb_portname")->currentText(), "COM1");
              EXPECT_EQ(widget<QComboBox>(window, "m_cmb_baudrate")->currentText(), "115200");

              auto* boards = widget<QTableWidget>(window, "m_lst_board_list");
              QStringList headers;
              for (int column = 0; column < boards->columnCount(); ++column)
                headers << boards->horizontalHeaderItem(column)->text();
              EXPECT_EQ(headers, (QStringList{"Enclosure", "Enclosure Id", "Slot", "BoardId", "Name", "Board Serial",
                                              "Connector Panel Serial"}));
              ASSERT_EQ(boards->rowCount(), 2);
              boards->sortItems(3);
              const char* const names[] = {"KORVA-4130-LV", "KORVA-4130-LV-L1B"};
              for (int row = 0; row < 2; ++row) {
                EXPECT_EQ(boards->item(row, 3)->text(), QString::number(row));
                EXPECT_EQ(boards->item(row, 4)->text(), names[row]) << row;
                EXPECT_FALSE(boards->item(row, 5)->text().isEmpty()) << "serial of row " << row;
              }
              const QStringList versions = rowsOf(*widget<QListView>(window, "m_lst_versions"));
              ASSERT_EQ(versions.size(), 3);
              EXPECT_EQ(versions[0], "KORVA_CAL version: 8.3.1 [c] using KORVA Api");
              EXPECT_TRUE(versions[1].startsWith("KORVA API version: ")) << versions[1].toStdString();
              EXPECT_GT(versions[1].size(), QString("KORVA API version: ").size());
              EXPECT_TRUE(versions[2].startsWith("KORVA System Driver version: "));

              // Select all, then copy: the rows on lines of their own,
              // the cells of a row joined by ";".
              window.selectAllFromBoardList(false);
              window.copyFromBoardList(false);
              const QStringList copied = QGuiApplication::clipboard()->text().split('\n');
              ASSERT_EQ(copied.size(), 2) << QGuiApplication::clipboard()->text().toStdString();
              EXPECT_EQ(copied[0].split(';').size(), 7);
              EXPECT_EQ(copied[0].split(';')[3], "0");
              EXPECT_EQ(copied[1].split(';')[3], "1");
            }),
            0);
}

TEST_F(Window, BoardCellsCopyRowByRowInTheTablesSelectionOrder) {
  sp_test::PtyPeer peer(root(), "COM1");
  runWindow([&](KorvaCalApplication&, MainWindow& window) {
    auto* boards = widget<QTableWidget>(window, "m_lst_board_list");
    boards->sortItems(3);
    boards->clearSelection();
    for (const auto& [row, column] : std::initializer_list<std::pair<int, int>>{{0, 0}, {0, 4}, {1, 0}})
      boards->item(row, column)->setSelected(true);
    window.copyFromBoardList(false);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              boards->item(0, 0)->text() + ";" + boards->item(0, 4)->text() + "\n" + boards->item(1, 0)->text());
  });
}

TEST_F(Window, AStoredPortOrRateNoLongerOfferedSelectsTheFallbackAndKeepsTheStoredValue) {
  sp_test::PtyPeer com3(root(), "COM3");
  sp_test::PtyPeer com1(root(), "COM1");
  fs::create_directories(serverFolder());
  std::ofstream(serverFolder() / "settings.ini") << "[General]\nSerialPort=COM9\nBaudRate=12345\n";
  runWindow([&](KorvaCalApplication& app, MainWindow& window) {
    EXPECT_EQ(widget<QComboBox>(window, "m_cmb_portname")->currentText(), "COM1");
    EXPECT_EQ(widget<QComboBox>(window, "m_cmb_baudrate")->currentText(), "115200");
    EXPECT_EQ(app.data()->portName(), "COM9") << "the fallback came before the connections";
    EXPECT_EQ(app.data()->baudRate(), 12345u);
    widget<QComboBox>(window, "m_cmb_portname")->setCurrentText("COM3");
    EXPECT_EQ(app.data()->portName(), "COM3");
  });
}

TEST_F(Window, TheAboutBoxNamesTheServerAndTheLibraryVersions) {
  runWindow([&](KorvaCalApplication& app, MainWindow& window) {
    QString title, text;
    QTimer::singleShot(0, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        title = box->windowTitle();
        text = box->text();
        box->close();
      }
    });
    widget<QAction>(window, "actionAbout")->trigger();
    EXPECT_EQ(title, "About VELMARIS KORVACAL ...");
    EXPECT_TRUE(text.startsWith("<h2>VELMARIS KORVACAL V8.3.1 [c]</h2><p>Using KORVA API ")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(app.data()->versionInfo().api)));
  });
}

struct ModeCase {
  const char* modeButton;
  const char* startText;
  const char* stopText;
  const char* runningStatus;
  const char* modeEntry;
  const char* screenshot;
};

TEST_F(Window, EachModeStartsAndStopsClearingTheLogOnlyAtTheStart) {
  const ModeCase cases[] = {{"m_tbt_server_mode", "Start Server", "Stop Server",
                             "KORVA_CAL server started, listening ...", "Server Mode", "server_mode"},
                            {"m_tbt_cal_mode", "Start Calibration", "Stop Calibration",
                             "KORVA_CAL calibration started, listening ...", "Calibration Mode", "calibration_mode"}};
  sp_test::PtyPeer peer(root(), "COM1");
  for (const ModeCase& mode : cases) {
    SCOPED_TRACE(mode.modeButton);
    runWindow([&](KorvaCalApplication&, MainWindow& window) {
      widget<QPushButton>(window, "m_btn_toggle_log")->click();
      auto* log = widget<QListView>(window, "m_lst_com_log");
      auto* startStop = widget<QPushButton>(window, "m_btn_start_stop");
      widget<QPushButton>(window, mode.modeButton)->click();
      ASSERT_TRUE(await([&] { return rowsOf(*log).contains(mode.modeEntry); }));
      EXPECT_EQ(startStop->text(), mode.startText);
      // The controls area: mode buttons, port or script controls, start.
      QWidget* controls = widget<QWidget>(window, "m_central_widget");
      const QRect area(0, 0, controls->width(), widget<QWidget>(window, "m_lbl_status")->geometry().top());
      expectLooksLike(controls->grab(area).toImage(), mode.screenshot);

      window.logBuffer()->addLogEntry(3, "waiting in the buffer");
      startStop->click();
      EXPECT_EQ(startStop->text(), mode.stopText);
      EXPECT_EQ(widget<QLabel>(window, "m_lbl_status")->text(), mode.runningStatus);
      EXPECT_FALSE(widget<QPushButton>(window, "m_tbt_server_mode")->isEnabled());
      EXPECT_FALSE(widget<QPushButton>(window, "m_tbt_cal_mode")->isEnabled());
      // The start emptied the buffer too: a later entry arrives alone.
      window.logBuffer()->addLogEntry(3, "while running");
      ASSERT_TRUE(await([&] { return rowsOf(*log).contains("while running"); }));
      EXPECT_FALSE(rowsOf(*log).contains("waiting in the buffer"));
      EXPECT_FALSE(rowsOf(*log).contains(mode.modeEntry));
      startStop->click();
      EXPECT_EQ(startStop->text(), mode.startText);
      EXPECT_TRUE(widget<QPushButton>(window, "m_tbt_cal_mode")->isEnabled());
      QCoreApplication::processEvents();
      EXPECT_TRUE(rowsOf(*log).contains("while running")) << "a stop keeps the log";
    });
  }
}

TEST_F(Window, AFailedServerStartReturnsTheWindowToIdle) {
  // No serial port COM1 in this root.
  runWindow([&](KorvaCalApplication&, MainWindow& window) {
    auto* startStop = widget<QPushButton>(window, "m_btn_start_stop");
    startStop->click();
    EXPECT_EQ(startStop->text(), "Start Server");
    EXPECT_EQ(widget<QLabel>(window, "m_lbl_status")->text(), "KORVA_CAL server ready to start ...");
    EXPECT_TRUE(widget<QComboBox>(window, "m_cmb_baudrate")->isEnabled());
  });
}

TEST_F(Window, AServerWhoseLineFailsReturnsToIdleAndServesAgainAfterAStart) {
  auto peer = std::make_unique<sp_test::PtyPeer>(root(), "COM1");
  runWindow([&](KorvaCalApplication&, MainWindow& window) {
    widget<QPushButton>(window, "m_btn_toggle_log")->click();
    auto* startStop = widget<QPushButton>(window, "m_btn_start_stop");
    startStop->click();
    ASSERT_EQ(startStop->text(), "Stop Server");
    peer->send("VersionCALSERVER\r");
    ASSERT_TRUE(await([&] { return !peer->received(64, 10ms, '\r').empty(); }));

    // The host drops off the line: the server sees the failure (below,
    // the failure's own error, not an idle read's time-out) and stops.
    peer.reset();
    ASSERT_TRUE(await([&] { return startStop->text() == "Start Server"; }));
    EXPECT_EQ(widget<QLabel>(window, "m_lbl_status")->text(), "KORVA_CAL server ready to start ...");
    for (const char* name : {"m_tbt_server_mode", "m_tbt_cal_mode"})
      EXPECT_TRUE(widget<QPushButton>(window, name)->isEnabled()) << name;
    EXPECT_TRUE(widget<QComboBox>(window, "m_cmb_portname")->isEnabled());
    widget<QComboBox>(window, "m_cmb_log_type_filter")->setCurrentText("Errors");
    EXPECT_TRUE(await([&] {
      return rowsOf(*widget<QListView>(window, "m_lst_com_log"))
          .contains("Serial port COM1 failed: communication exception");
    }));

    // It comes back: a start serves it.
    std::error_code ec;
    fs::remove(root() / "dev" / "COM1", ec);
    peer = std::make_unique<sp_test::PtyPeer>(root(), "COM1");
    startStop->click();
    EXPECT_EQ(startStop->text(), "Stop Server");
    peer->send("VersionCALSERVER\r");
    EXPECT_EQ(awaitAnswer(*peer), "!00; 0; 8.3.1 [c]\r");
  });
}

// Line noise from the serial line reaches the view and the saved log
// escaped; the answer the host gets stays the server's.
TEST_F(Window, ReceivedControlBytesAreShownAndSavedEscaped) {
  sp_test::PtyPeer peer(root(), "COM1");
  runWindow([&](KorvaCalApplication&, MainWindow& window) {
    widget<QPushButton>(window, "m_btn_toggle_log")->click();
    auto* log = widget<QListView>(window, "m_lst_com_log");
    widget<QPushButton>(window, "m_btn_start_stop")->click();
    peer.send(std::string("Ver\x1B[2J\x00sion\r", 13));
    const std::string answer = awaitAnswer(peer);
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer.rfind("!00; ", 0), 0u) << answer;
    peer.send("// note \x07\r");
    ASSERT_TRUE(await([&] { return rowsOf(*log).contains("// note \\x07"); }));
    EXPECT_TRUE(rowsOf(*log).contains("Ver\\x1B[2J\\x00sion"));
    window.setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)); });
    widget<QToolButton>(window, "m_btn_save_log")->click();
    const std::string saved = readFile(logFolder() / "CommunicationLog_20240305_070809.txt");
    EXPECT_NE(saved.find("Ver\\x1B[2J\\x00sion\n"), std::string::npos) << saved;
    for (const char control : {'\x1B', '\0', '\x07'}) EXPECT_EQ(saved.find(control), std::string::npos);
  });
}

TEST_F(Window, ScriptFilesAreCheckedWhenPickedAndRunOnlyOnceTheyPassed) {
  const fs::path good = file("good.korvacal", "VersionCALSERVER\n// a comment\n");
  const fs::path bad = file("bad.korvacal", "VersionCALSERVR\n");
  runWindow([&](KorvaCalApplication& app, MainWindow& window) {
    std::vector<QString> answers;
    QStringList captions;
    window.setFileChooser({[&](QWidget*, const QString& caption, const QString&, const QString&) {
                             captions << caption;
                             const QString answer = answers.front();
                             answers.erase(answers.begin());
                             return answer;
                           },
                           {}});
    widget<QPushButton>(window, "m_btn_toggle_log")->click();
    auto* open = widget<QToolButton>(window, "m_btn_open_file");
    auto* run = widget<QPushButton>(window, "m_btn_run_file");
    auto* name = widget<QLabel>(window, "m_lbl_script_file");
    widget<QPushButton>(window, "m_tbt_cal_mode")->click();
    EXPECT_TRUE(open->isVisible());
    EXPECT_TRUE(run->isVisible());
    EXPECT_FALSE(open->isEnabled());
    EXPECT_FALSE(run->isEnabled());
    EXPECT_FALSE(widget<QComboBox>(window, "m_cmb_portname")->isVisible());
    EXPECT_EQ(widget<QLabel>(window, "m_lbl_chooser")->text(), "Cal File:");
    EXPECT_EQ(name->text(), "Select a script");

    widget<QPushButton>(window, "m_btn_start_stop")->click();
    EXPECT_TRUE(open->isEnabled());
    EXPECT_FALSE(run->isEnabled()) << "no file picked yet";

    answers = {QString::fromStdString(bad.string())};
    open->click();
    EXPECT_EQ(captions.back(), "Open Cal Script");
    EXPECT_EQ(name->text(), "bad.korvacal");
    EXPECT_TRUE(name->styleSheet().contains("red"));
    EXPECT_FALSE(run->isEnabled());

    answers = {QString::fromStdString(good.string())};
    open->click();
    EXPECT_EQ(name->text(), "good.korvacal");
    EXPECT_TRUE(name->styleSheet().contains("black"));
    EXPECT_TRUE(run->isEnabled());
    answers = {QString()};
    open->click();
    EXPECT_EQ(name->text(), "good.korvacal") << "a cancelled dialog keeps the file";
    EXPECT_TRUE(run->isEnabled());

    auto* log = widget<QListView>(window, "m_lst_com_log");
    run->click();
    ASSERT_TRUE(await([&] { return rowsOf(*log).contains("!00; 0; 8.3.1 [c]"); }))
        << rowsOf(*log).join('|').toStdString();
    EXPECT_TRUE(rowsOf(*log).contains("Script error: Error in file VersionCALSERVR:1"));
    EXPECT_TRUE(rowsOf(*log).contains(QString::fromStdString(good.string() + " is valid")));
    await([&] { return app.worker()->state() == uni::Thread::Stopped; });

    // Gone since it was checked: not run.
    fs::remove(good);
    run->click();
    const QString missing = QString::fromStdString("Script error: file not found: " + good.string());
    ASSERT_TRUE(await([&] { return rowsOf(*log).contains(missing); }));
    EXPECT_EQ(rowsOf(*log).count(QString::fromStdString("Starting script file: " + good.string())), 1);
  });
}

// A script line with control bytes is named escaped in the view and the
// session log; "Run File" again while a script runs says so, and the run
// goes on to its end.
TEST_F(Window, ScriptErrorsNameTheLineEscapedAndASecondRunIsRefusedWhileOneRuns) {
  const fs::path noisy = file("noisy.korvacal", "VersionCALSERVER\nVer\x1B[2Jsion\x07\n");
  const fs::path slow = file("slow.korvacal", "MS_WAIT 1500\nVersionCALSERVER\n");
  runWindow([&](KorvaCalApplication& app, MainWindow& window) {
    QString chosen;
    window.setFileChooser({[&](QWidget*, const QString&, const QString&, const QString&) { return chosen; }, {}});
    widget<QPushButton>(window, "m_btn_toggle_log")->click();
    auto* log = widget<QListView>(window, "m_lst_com_log");
    auto* run = widget<QPushButton>(window, "m_btn_run_file");
    widget<QPushButton>(window, "m_tbt_cal_mode")->click();
    widget<QPushButton>(window, "m_btn_start_stop")->click();
    chosen = QString::fromStdString(noisy.string());
    widget<QToolButton>(window, "m_btn_open_file")->click();
    const QString named = "Script error: Error in file Ver\\x1B[2Jsion\\x07:2";
    ASSERT_TRUE(await([&] { return rowsOf(*log).contains(named); })) << rowsOf(*log).join('|').toStdString();
    for (const QString& row : rowsOf(*log)) EXPECT_FALSE(row.contains('\x1B')) << row.toStdString();
    const std::string session = sessionLog();
    EXPECT_NE(session.find(named.toStdString()), std::string::npos) << session;
    EXPECT_EQ(session.find('\x1B'), std::string::npos);

    chosen = QString::fromStdString(slow.string());
    widget<QToolButton>(window, "m_btn_open_file")->click();
    ASSERT_TRUE(run->isEnabled());
    run->click();
    run->click();
    ASSERT_TRUE(await([&] { return rowsOf(*log).contains("Script error: a script is running"); }));
    EXPECT_FALSE(rowsOf(*log).contains("Script error: Unknown error"));
    ASSERT_TRUE(await([&] { return rowsOf(*log).contains("!00; 0; 8.3.1 [c]"); }));
    await([&] { return app.worker()->state() == uni::Thread::Stopped; });
  });
}

TEST_F(Window, TheLogPumpFiltersPrefixesAndCopiesWhatArrivesFromAnotherThread) {
  runWindow([&](KorvaCalApplication&, MainWindow& window) {
    widget<QPushButton>(window, "m_btn_toggle_log")->click();
    auto* log = widget<QListView>(window, "m_lst_com_log");
    widget<QPushButton>(window, "m_btn_clear_log")->click();
    auto* filter = widget<QComboBox>(window, "m_cmb_log_type_filter");
    QStringList filters;
    for (int i = 0; i < filter->count(); ++i) filters << filter->itemText(i);
    EXPECT_EQ(filters, (QStringList{"All", "Communication", "Incoming", "Outgoing", "Commands [IN]", "Comments [IN]",
                                    "Results [OUT]", "Status", "Errors"}));
    filter->setCurrentText("Incoming");
    std::thread producer([buffer = window.logBuffer()] {
      buffer->addLogEntry(0, "VersionAPI");
      buffer->addLogEntry(1, "!00; 0; 1.2.3");
      buffer->addLogEntry(2, "// next board");
      buffer->addLogEntry(4, "unknown command");
      buffer->addLogEntry(3, "status line");
      buffer->addLogEntry(0, "VersionDRIVER");
    });
    producer.join();
    ASSERT_TRUE(await([&] { return rowsOf(*log).size() == 3; }));
    EXPECT_EQ(rowsOf(*log), (QStringList{"VersionAPI", "// next board", "VersionDRIVER"}));
    filter->setCurrentText("All");
    EXPECT_EQ(rowsOf(*log), (QStringList{"VersionAPI", "!00; 0; 1.2.3", "// next board", "unknown command",
                                         "status line", "VersionDRIVER"}));
    widget<QCheckBox>(window, "m_ckb_show_prefix")->setChecked(true);
    EXPECT_EQ(rowsOf(*log)[1], "CAL Result: !00; 0; 1.2.3");
    EXPECT_EQ(rowsOf(*log)[4], "Status: status line");
    widget<QCheckBox>(window, "m_ckb_show_prefix")->setChecked(false);
    EXPECT_EQ(rowsOf(*log)[1], "!00; 0; 1.2.3");

    // Rows 5 and 2 selected: row 2 first, each with a line feed.
    log->selectionModel()->clearSelection();
    log->selectionModel()->select(log->model()->index(5, 0), QItemSelectionModel::Select);
    log->selectionModel()->select(log->model()->index(2, 0), QItemSelectionModel::Select);
    widget<QPushButton>(window, "m_btn_copy_log_to_clipboard")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "// next board\nVersionDRIVER\n");
    log->selectionModel()->clearSelection();
    widget<QPushButton>(window, "m_btn_copy_log_to_clipboard")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "VersionAPI\n!00; 0; 1.2.3\n// next board\nunknown command\nstatus line\nVersionDRIVER\n");

    // With auto scroll off new entries leave the view where it is.
    widget<QCheckBox>(window, "m_ckb_auto_scroll")->setChecked(false);
    log->scrollToTop();
    for (int i = 0; i < 200; ++i) window.logBuffer()->addLogEntry(3, "line " + std::to_string(i));
    ASSERT_TRUE(await([&] { return rowsOf(*log).size() == 206; }));
    EXPECT_EQ(log->indexAt(QPoint(5, 5)).row(), 0);

    widget<QPushButton>(window, "m_btn_clear_log")->click();
    EXPECT_TRUE(rowsOf(*log).isEmpty());
    filter->setCurrentText("Status");
    EXPECT_TRUE(rowsOf(*log).isEmpty()) << "the cleared entries are gone for a rebuild too";
  });
}

// Clicks a check box as a user does, one click at a time through the event
// loop: each click is handled in an event of its own, and the next follows
// a few milliseconds after it, until stop(). Every handled click notes what
// `state` reads at that moment (a row count, whether an answer came), so
// that a test sees at which points of a long step the window answered,
// whatever the machine's speed or load.
class ClickProbe {
 public:
  ClickProbe(QCheckBox* box, std::function<int()> state) : box_(box), state_(std::move(state)) {
    next_.setSingleShot(true);
    next_.setInterval(5);
    QObject::connect(&next_, &QTimer::timeout, box_, [this] { box_->click(); });
    QObject::connect(box_, &QCheckBox::toggled, &next_, [this] {
      seen_.push_back(state_());
      if (clicking_) next_.start();
    });
    next_.start();
  }
  // No click follows; one already waiting is not made.
  void stop() {
    clicking_ = false;
    next_.stop();
  }
  // What each handled click saw, in order.
  const std::vector<int>& seen() const { return seen_; }
  // The distinct states clicks saw strictly between `low` and `high`.
  std::set<int> seenBetween(int low, int high) const {
    std::set<int> between;
    for (const int state : seen_)
      if (state > low && state < high) between.insert(state);
    return between;
  }

 private:
  QCheckBox* box_;
  std::function<int()> state_;
  QTimer next_;
  bool clicking_ = true;
  std::vector<int> seen_;
};

// While another thread streams entries into the shown log, or a flood of
// them waits at once (as a busy window finds them after a long command),
// clicks are handled between the pump's turns: at several row counts
// between none and all of the entries, so the view never takes a stream or
// a flood in one go. Every entry reaches the view in order.
TEST_F(Window, ClicksAreHandledBetweenTheEntriesWhileTheLogStreamsOrFloods) {
  const struct {
    const char* what;
    int entries;
    int pauseEvery;  // entries between pauses of 1 ms; 0: all of them in the buffer before the pump runs
  } cases[] = {
      {"streamed", 40000, 20},
      {"a flood at once", 60000, 0},
  };
  runWindow([&](KorvaCalApplication&, MainWindow& window) {
    widget<QPushButton>(window, "m_btn_toggle_log")->click();
    auto* log = widget<QListView>(window, "m_lst_com_log");
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      widget<QPushButton>(window, "m_btn_clear_log")->click();
      std::atomic<bool> done{false};
      std::thread producer([&, buffer = window.logBuffer()] {
        for (int i = 0; i < c.entries; ++i) {
          buffer->addLogEntry(i % 2, "line " + std::to_string(i));
          if (c.pauseEvery && i % c.pauseEvery == c.pauseEvery - 1) std::this_thread::sleep_for(1ms);
        }
        done = true;
      });
      // The event loop stands still until the flood is all in.
      if (!c.pauseEvery) producer.join();
      ClickProbe probe(widget<QCheckBox>(window, "m_ckb_auto_scroll"), [&] { return log->model()->rowCount(); });
      EXPECT_TRUE(await([&] { return done && log->model()->rowCount() == c.entries; }));
      probe.stop();
      if (producer.joinable()) producer.join();
      const std::set<int> partly = probe.seenBetween(0, c.entries);
      EXPECT_GE(partly.size(), 2u) << probe.seen().size() << " clicks, at " << ::testing::PrintToString(partly)
                                   << " rows in between";
      const QStringList rows = rowsOf(*log);
      ASSERT_EQ(rows.size(), c.entries);
      for (int i = 0; i < c.entries; i += 997) EXPECT_EQ(rows[i], QString("line %1").arg(i));
      EXPECT_EQ(rows.back(), QString("line %1").arg(c.entries - 1));
    }
  });
}

// "Stop Server" or "Quit" while the calibrator's MS_WAIT runs: the click
// returns without waiting for the wait, and the window goes on handling
// clicks while the wait runs; the wait is still answered. After a stop the server starts again
// once the wait has ended; a quit ends the program only then.
TEST_F(Window, AStopOrQuitDuringALongWaitKeepsTheWindowAnsweringAndTheWaitAnswered) {
  struct StopCase {
    const char* name;
    const char* button;
    const char* status;  // while the wait runs
  };
  const StopCase cases[] = {
      {"stop", "m_btn_start_stop", "KORVA_CAL stopping: the running command ends first ..."},
      {"quit", "m_btn_quit", "KORVA_CAL quitting: the program ends once the running command has ended ..."}};
  sp_test::PtyPeer peer(root(), "COM1");
  for (const StopCase& stop : cases) {
    SCOPED_TRACE(stop.name);
    const bool quits = std::string(stop.button) == "m_btn_quit";
    std::error_code ec;
    fs::remove_all(logFolder(), ec);
    fs::remove(serverFolder() / "_IPC.txt", ec);
    const int result = runWindow(
        [&](KorvaCalApplication&, MainWindow& window) {
          widget<QPushButton>(window, "m_btn_toggle_log")->click();
          auto* startStop = widget<QPushButton>(window, "m_btn_start_stop");
          startStop->click();
          ASSERT_EQ(startStop->text(), "Stop Server");
          // The calibrator's wait: a click that waited for it would return
          // only once it ended.
          constexpr auto kWait = 3000ms;
          using Clock = std::chrono::steady_clock;
          const auto sent = Clock::now();
          peer.send("MS_WAIT " + std::to_string(kWait.count()) + "\r");
          // The line is in the session log once read, before it runs.
          ASSERT_TRUE(await([&] { return sessionLogHas("MS_WAIT 3000"); }));
          const auto asked = Clock::now();
          widget<QPushButton>(window, stop.button)->click();
          EXPECT_LT(Clock::now() - asked, kWait / 2) << "the click waited for the wait";
          // The status says what was taken and what follows the wait.
          EXPECT_EQ(widget<QLabel>(window, "m_lbl_status")->text().toStdString(), stop.status);
          // A quit taken is not offered again while it waits.
          EXPECT_EQ(widget<QPushButton>(window, "m_btn_quit")->isEnabled(), !quits);
          std::string answer;
          // Each click notes whether the answer was there when it was
          // handled (read or waiting on the line); the clicks end with the
          // answer, before what follows it (a quit's unloading of the
          // library).
          ClickProbe probe(widget<QCheckBox>(window, "m_ckb_auto_scroll"), [&] {
            pollfd waiting{peer.master(), POLLIN, 0};
            return !answer.empty() || ::poll(&waiting, 1, 0) > 0 ? 1 : 0;
          });
          EXPECT_TRUE(await([&] {
            answer += peer.received(64, 5ms, '\r');
            if (!answer.empty()) probe.stop();
            return !answer.empty() && answer.back() == '\r';
          }));
          EXPECT_EQ(answer, "0\r") << "the wait is answered";
          EXPECT_GE(Clock::now() - sent, kWait) << "the wait ran to its end";
          const auto unanswered = std::count(probe.seen().begin(), probe.seen().end(), 0);
          EXPECT_GE(unanswered, 3) << "clicks handled while the wait ran, of " << probe.seen().size();
          EXPECT_TRUE(window.isVisible());
          if (quits) return;
          // The next step: once the wait ended, the server starts again.
          ASSERT_TRUE(await([&] { return startStop->isEnabled(); }));
          EXPECT_EQ(startStop->text(), "Start Server");
          startStop->click();
          ASSERT_EQ(startStop->text(), "Stop Server");
          peer.send("VersionCALSERVER\r");
          EXPECT_EQ(awaitAnswer(peer), "!00; 0; 8.3.1 [c]\r");
        },
        quits ? Quit::None : Quit::Button);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFile(serverFolder() / "_IPC.txt"), "STOPPED");
  }
}

// The log keeps its newest lines, a bounded number of them (the session
// log holds all): lines past the bound push the oldest out of the view and
// of what a filter change shows again. In command-line mode the window is
// never shown and keeps none.
TEST_F(Window, TheLogKeepsABoundedNumberOfItsNewestLinesAndNoneWithoutAWindow) {
  constexpr int kBound = static_cast<int>(logging::LogBuffer::kMaxEntries);
  // Lines `from` to `to` - 1 from another thread, before the pump runs.
  const auto feed = [](MainWindow& window, int from, int to) {
    std::thread producer([&] {
      for (int i = from; i < to; ++i) window.logBuffer()->addLogEntry(i % 2, "line " + std::to_string(i));
    });
    producer.join();
  };
  runWindow([&](KorvaCalApplication&, MainWindow& window) {
    widget<QPushButton>(window, "m_btn_toggle_log")->click();
    auto* log = widget<QListView>(window, "m_lst_com_log");
    widget<QPushButton>(window, "m_btn_clear_log")->click();
    const auto lastRow = [&] { return log->model()->index(log->model()->rowCount() - 1, 0).data().toString(); };
    // More than the buffer keeps while nobody takes out, then more than the
    // view keeps.
    const int fed = 2 * kBound;
    for (const auto& [from, to] : {std::pair{0, kBound + kBound / 2}, std::pair{kBound + kBound / 2, fed}}) {
      feed(window, from, to);
      ASSERT_TRUE(await([&] { return window.logBuffer()->isEmpty() && lastRow() == QString("line %1").arg(to - 1); }));
    }
    const QString newest = QString("line %1").arg(fed - 1);
    for (const int filter : {2, 0}) {
      SCOPED_TRACE(filter);
      widget<QComboBox>(window, "m_cmb_log_type_filter")->setCurrentIndex(filter);
      const int rows = log->model()->rowCount();
      EXPECT_LE(rows, kBound + kBound / 10);
      EXPECT_GE(rows, filter == 0 ? kBound : kBound / 2);
      EXPECT_EQ(lastRow(), filter == 0 ? newest : QString("line %1").arg(fed - 2));
      // The newest lines, in their order: the oldest went.
      const int first = log->model()->index(0, 0).data().toString().mid(5).toInt();
      EXPECT_GT(first, 0);
      EXPECT_EQ(first, filter == 0 ? fed - rows : fed - 2 * rows);
    }
  });
  runWindow(
      [&](KorvaCalApplication&, MainWindow& window) {
        feed(window, 0, 1000);
        auto* log = widget<QListView>(window, "m_lst_com_log");
        ASSERT_TRUE(await([&] { return window.logBuffer()->isEmpty(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(log->model()->rowCount(), 0);
      },
      Quit::Button, {"-c"});
}

// A long log in the shown view: the last line in sight while it scrolls
// along, every row where the view says it is, a click selecting the row
// under the pointer (its line then copied alone), and the first line back
// in sight at the top; the rows are drawn (a dark text pixel in the first).
TEST_F(Window, ALongLogShowsScrollsAndSelectsRowByRow) {
  runWindow([&](KorvaCalApplication&, MainWindow& window) {
    widget<QPushButton>(window, "m_btn_toggle_log")->click();
    auto* log = widget<QListView>(window, "m_lst_com_log");
    widget<QPushButton>(window, "m_btn_clear_log")->click();
    constexpr int kEntries = 100000;
    for (int i = 0; i < kEntries; ++i) window.logBuffer()->addLogEntry(i % 2, "line " + std::to_string(i));
    ASSERT_TRUE(await([&] { return log->model()->rowCount() == kEntries; }));
    QCoreApplication::processEvents();
    QWidget* viewport = log->viewport();
    const QModelIndex last = log->model()->index(kEntries - 1, 0);
    EXPECT_TRUE(viewport->rect().contains(log->visualRect(last))) << "auto scroll shows the last line";
    EXPECT_EQ(log->indexAt(log->visualRect(last).center()), last);
    // The row a third down the view, clicked.
    const QModelIndex clicked = log->indexAt(QPoint(20, viewport->height() / 3));
    ASSERT_TRUE(clicked.isValid());
    EXPECT_GT(clicked.row(), kEntries - 100);
    const QPoint at = log->visualRect(clicked).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(viewport, &event);
    }
    const QModelIndexList selected = log->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front(), clicked);
    widget<QPushButton>(window, "m_btn_copy_log_to_clipboard")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("line %1\n").arg(clicked.row()));
    log->scrollToTop();
    QCoreApplication::processEvents();
    const QModelIndex first = log->model()->index(0, 0);
    EXPECT_EQ(log->indexAt(log->visualRect(first).center()), first);
    EXPECT_GE(log->visualRect(first).top(), 0);
    const QImage shot = viewport->grab().toImage();
    const QRect row = log->visualRect(first);
    bool drawn = false;
    for (int y = row.top(); y <= row.bottom() && !drawn; ++y)
      for (int x = row.left(); x < std::min(row.left() + 60, shot.width()) && !drawn; ++x)
        drawn = qGray(shot.pixel(x, y)) < 128;
    EXPECT_TRUE(drawn) << "the first row's text is drawn";
  });
}

TEST_F(Window, SavedLogsHoldExactlyTheShownLines) {
  runWindow([&](KorvaCalApplication&, MainWindow& window) {
    widget<QPushButton>(window, "m_btn_toggle_log")->click();
    auto* log = widget<QListView>(window, "m_lst_com_log");
    widget<QPushButton>(window, "m_btn_clear_log")->click();
    window.setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)); });
    for (const auto& [type, text] : std::initializer_list<std::pair<int, const char*>>{
             {0, "VersionAPI"}, {1, "!00; 0; 1.2.3"}, {4, "first error"}, {4, "second error"}})
      window.logBuffer()->addLogEntry(type, text);
    ASSERT_TRUE(await([&] { return rowsOf(*log).size() == 4; }));
    widget<QCheckBox>(window, "m_ckb_show_prefix")->setChecked(true);
    widget<QToolButton>(window, "m_btn_save_log")->click();
    const fs::path quick = logFolder() / "CommunicationLog_20240305_070809.txt";
    EXPECT_EQ(readFile(quick),
              "CAL Command: VersionAPI\nCAL Result: !00; 0; 1.2.3\nError: first error\n"
              "Error: second error\n");
    ASSERT_TRUE(await([&] { return rowsOf(*log).size() == 5; }));
    EXPECT_EQ(rowsOf(*log).back(), QString::fromStdString("Status: Saved log as: " + quick.string()));

    widget<QCheckBox>(window, "m_ckb_show_prefix")->setChecked(false);
    widget<QComboBox>(window, "m_cmb_log_type_filter")->setCurrentText("Errors");
    QStringList captions;
    QString answer = QString::fromStdString((root() / "errors.txt").string());
    window.setFileChooser({{}, [&](QWidget*, const QString& caption, const QString& folder, const QString&) {
                             captions << caption << folder;
                             return answer;
                           }});
    widget<QPushButton>(window, "m_btn_save_as")->click();
    EXPECT_EQ(captions, (QStringList{"Command Log File", QString::fromStdString(logFolder().string())}));
    EXPECT_EQ(readFile(root() / "errors.txt"), "first error\nsecond error\n");

    // A file that cannot be opened at all: the box, and no success entry.
    answer = QString::fromStdString((root() / "no-such-folder" / "log.txt").string());
    widget<QPushButton>(window, "m_btn_save_as")->click();
    QMessageBox* box = window.findChild<QMessageBox*>("saveLogError");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Failed to save log file: " + answer);
    EXPECT_EQ(box->windowTitle(), "Error");
    widget<QComboBox>(window, "m_cmb_log_type_filter")->setCurrentText("All");
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(60ms);
    QCoreApplication::processEvents();
    for (const QString& row : rowsOf(*log)) EXPECT_FALSE(row.contains("no-such-folder")) << row.toStdString();
    EXPECT_FALSE(fs::exists(root() / "no-such-folder"));

    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    widget<QPushButton>(window, "m_btn_browse_logs")->click();
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened.front(), QUrl::fromLocalFile(QString::fromStdString(logFolder().string())));
  });
}

// Runs `act` on the settings dialog once the menu opened it; a dialog
// still open after 10 s is rejected and the test fails.
void withSettingsDialog(MainWindow& window, const std::function<void(QDialog&)>& act) {
  bool acted = false;
  QObject thisCall;  // a dialog that never opened leaves no timer behind
  QTimer::singleShot(0, &thisCall, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), "DlgSettings");
    acted = true;
    act(*dialog);
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
  });
  guard.start(10000);
  widget<QAction>(window, "actionSettings")->trigger();
  EXPECT_TRUE(acted);
  EXPECT_TRUE(guard.isActive()) << "the dialog did not end";
}

QSettings windowStore() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "VELMARIS", "KORVACAL"); }

TEST_F(Window, TheSettingsDialogPreviewsAThemeAndStoresOnlyWhenAccepted) {
  runWindow([&](KorvaCalApplication&, MainWindow& window) {
    EXPECT_TRUE(qApp->styleSheet().isEmpty()) << "no stored theme: the platform's look";
    withSettingsDialog(window, [&](QDialog& dialog) {
      auto* theme = widget<QComboBox>(dialog, "m_color_mode");
      EXPECT_EQ(theme->currentText(), "default");
      EXPECT_EQ(widget<QComboBox>(dialog, "m_NodeInterface")->currentText(), "Off");
      for (const char* field : {"opNodeAddress", "opNodeNetmask"}) {
        EXPECT_TRUE(widget<QLineEdit>(dialog, field)->text().isEmpty()) << field;
        EXPECT_FALSE(widget<QLineEdit>(dialog, field)->isEnabled()) << field;
      }
      EXPECT_FALSE(widget<QCheckBox>(dialog, "m_ckb_enable_pickering")->isChecked());
      theme->setCurrentIndex(1);
      Q_EMIT theme->activated(1);
      EXPECT_TRUE(qApp->styleSheet().contains("#2b2b2b"));
      EXPECT_TRUE(gui_test::paintsColour(window, QRect(0, 0, window.width(), window.height()), QColor("#2b2b2b"), 4));
      dialog.reject();
    });
    EXPECT_TRUE(qApp->styleSheet().contains("#2b2b2b")) << "the preview stays until the next change";
  });
  EXPECT_FALSE(windowStore().contains("Settings/ColorTheme"));
  runWindow([&](KorvaCalApplication&, MainWindow&) { EXPECT_TRUE(qApp->styleSheet().isEmpty()); });

  runWindow([&](KorvaCalApplication&, MainWindow& window) {
    withSettingsDialog(window, [&](QDialog& dialog) {
      auto* theme = widget<QComboBox>(dialog, "m_color_mode");
      theme->setCurrentIndex(1);
      Q_EMIT theme->activated(1);
      dialog.accept();
    });
  });
  EXPECT_EQ(windowStore().value("Settings/ColorTheme").toString(), "dark");
  qApp->setStyleSheet({});
  runWindow([&](KorvaCalApplication&, MainWindow&) { EXPECT_TRUE(qApp->styleSheet().contains("#2b2b2b")); });
}

// At its first size and at its minimum size every control of the dialog
// gets at least the room its whole text needs.
TEST_F(Window, TheSettingsDialogShowsEveryControlWholeAtItsFirstAndMinimumSize) {
  runWindow([&](KorvaCalApplication&, MainWindow& window) {
    withSettingsDialog(window, [&](QDialog& dialog) {
      // 573 x 438, taller when the fonts need more.
      EXPECT_EQ(dialog.width(), 573);
      EXPECT_GE(dialog.height(), 438);
      for (const QSize size : {dialog.size(), dialog.minimumSize()}) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        dialog.resize(size);
        QCoreApplication::processEvents();
        for (QWidget* control : dialog.findChildren<QWidget*>()) {
          if (!control->isVisible() || control->objectName().isEmpty()) continue;
          // The icon is scaled into its room.
          if (auto* label = qobject_cast<QLabel*>(control); label && label->text().isEmpty()) continue;
          if (!qobject_cast<QLabel*>(control) && !qobject_cast<QComboBox*>(control) &&
              !qobject_cast<QLineEdit*>(control) && !qobject_cast<QCheckBox*>(control))
            continue;
          const QSize needed = control->minimumSizeHint();
          EXPECT_GE(control->height(), needed.height()) << control->objectName().toStdString();
          EXPECT_GE(control->width(), needed.width()) << control->objectName().toStdString();
        }
        auto* theme = widget<QComboBox>(dialog, "m_color_mode");
        EXPECT_GE(theme->height(), theme->sizeHint().height()) << "the Color Theme box";
      }
      dialog.reject();
    });
  });
}

TEST_F(Window, AnAcceptedInterfaceIsStoredAndRebindsTheNetworkLibrary) {
  if (usableNetInterfaces().empty()) GTEST_SKIP() << "this host has no interface with an IPv4 address and a MAC";
  fs::create_symlink(fs::path(KORVA_CAL_STAND_INS) / "libkorva_cal_fake_netapi.so",
                     fs::path(korvanet_test::privateLibraryFolder()) / "libvmpxi_netapi.so");
  const NetInterface chosen = usableNetInterfaces().front().second;
  runWindow([&](KorvaCalApplication& app, MainWindow& window) {
    bool updated = false;
    QObject::connect(app.window(), &KorvaCalWindow::settingsUpdated, [&] { updated = true; });
    withSettingsDialog(window, [&](QDialog& dialog) {
      auto* interfaces = widget<QComboBox>(dialog, "m_NodeInterface");
      EXPECT_EQ(interfaces->itemText(interfaces->count() - 1), "Off");
      interfaces->setCurrentText(QString("%1 (%2)").arg(chosen.address, chosen.name));
      EXPECT_EQ(widget<QLineEdit>(dialog, "opNodeAddress")->text(), chosen.address);
      dialog.accept();
    });
    EXPECT_TRUE(updated);
    EXPECT_EQ(app.korvaAccess()->backendKind(), KorvaAccess::Network);
    const QStringList versions = rowsOf(*widget<QListView>(window, "m_lst_versions"));
    ASSERT_FALSE(versions.isEmpty());
    EXPECT_EQ(versions[0], "KORVA_CAL version: 8.3.1 [c] using KORVANet Api");
  });
  EXPECT_EQ(windowStore().value("Settings/SelectedNetwork").toString(), chosen.name);
}

// The measurement the program runs, over the boards the application binds.
std::shared_ptr<IfCalMeasurement> programMeasurement(std::shared_ptr<KorvaAccess> access) {
  auto device = std::make_shared<KorvaAccessDevice>(std::move(access));
  return std::make_shared<KorvaCalMeasurement>(device, calLog(), device);
}

// Settings accepted while a command runs (a start that waits for its first
// evaluation) wait for its end before the boards are opened anew: the
// start is answered as measured, the status line and the greyed menu entry
// say why meanwhile, and once the settings took effect the results are
// gone and the next start measures again.
TEST_F(Window, SettingsAcceptedWhileACommandRunsWaitForItsEnd) {
  sp_test::PtyPeer peer(root(), "COM1");
  const auto exchange = [&](const std::string& line) {
    peer.send(line + "\r");
    return awaitAnswer(peer);
  };
  const char* const measure[] = {"VeMaSetParamStruct_str;BoardId0/AI0;Used;True",
                                 "VeMaSetParam_i32;0;AVG_BLOCK_COUNT;150", "VeMaSetParam_i32;0;CMD_UPDATE_PARAM_ALL;0"};
  runWindow(
      [&](KorvaCalApplication& app, MainWindow& window) {
        auto* startStop = widget<QPushButton>(window, "m_btn_start_stop");
        startStop->click();
        ASSERT_EQ(startStop->text(), "Stop Server");
        for (const char* line : measure) EXPECT_EQ(exchange(line), "!00; 0\r") << line;
        peer.send("VeMaSetParam_i32;0;CMD_START_ACQUISITION;0\r");
        // The start waits 1.5 s for its evaluation and a second more; the
        // line is in the session log once read, before it runs.
        ASSERT_TRUE(await([&] { return sessionLogHas("CMD_START_ACQUISITION"); }));
        withSettingsDialog(window, [](QDialog& dialog) { dialog.accept(); });
        auto* settings = widget<QAction>(window, "actionSettings");
        auto* status = widget<QLabel>(window, "m_lbl_status");
        EXPECT_TRUE(app.settingsWaiting());
        EXPECT_FALSE(settings->isEnabled());
        EXPECT_EQ(status->text().toStdString(),
                  "KORVA_CAL settings: the boards are opened anew once the running command has ended ...");
        EXPECT_EQ(awaitAnswer(peer), "!00; 0\r") << "the start measured";
        // The next line, sent at once, runs once the settings took effect:
        // the boards were opened anew after the start, its results are gone.
        EXPECT_EQ(exchange("VeMaGetParamStruct_str;BoardId0/AI0;ACRMS"), "!00; ERR_DAQ_NOT_STARTED (0x0203)\r");
        EXPECT_FALSE(app.settingsWaiting());
        EXPECT_TRUE(settings->isEnabled());
        EXPECT_EQ(status->text().toStdString(), "KORVA_CAL server started, listening ...");
        // Set up again, the boards measure.
        for (const char* line : measure) EXPECT_EQ(exchange(line), "!00; 0\r") << line;
        EXPECT_EQ(exchange("VeMaSetParam_i32;0;CMD_START_ACQUISITION;0"), "!00; 0\r");
        const std::string rms = exchange("VeMaGetParamStruct_str;BoardId0/AI0;ACRMS");
        ASSERT_EQ(rms.rfind("!00; 0; ", 0), 0u) << rms;
        EXPECT_GT(std::stod(rms.substr(8)), 1.0) << rms;
        EXPECT_EQ(exchange("VeMaSetParam_i32;0;CMD_STOP_ACQUISITION;0"), "!00; 0\r");
      },
      Quit::Button, {}, programMeasurement);
}

// Settings accepted while the boards measure (no command runs): the
// measurement and its boards stop before the library is let go and bound
// again, so the calibration record holds no failure of the acquisition;
// the boards measure again after a new set-up.
TEST_F(Window, SettingsAcceptedWhileMeasuringStopTheBoardsBeforeTheLibraryGoes) {
  sp_test::PtyPeer peer(root(), "COM1");
  const auto exchange = [&](const std::string& line) {
    peer.send(line + "\r");
    return awaitAnswer(peer);
  };
  const char* const measure[] = {"VeMaSetParamStruct_str;BoardId0/AI0;Used;True",
                                 "VeMaSetParam_i32;0;AVG_BLOCK_COUNT;4", "VeMaSetParam_i32;0;CMD_UPDATE_PARAM_ALL;0",
                                 "VeMaSetParam_i32;0;CMD_START_ACQUISITION;0"};
  const auto sessionLog = [&] {
    std::string text;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(logFolder(), ec)) text += readFile(entry.path());
    return text;
  };
  runWindow(
      [&](KorvaCalApplication&, MainWindow& window) {
        auto* startStop = widget<QPushButton>(window, "m_btn_start_stop");
        startStop->click();
        ASSERT_EQ(startStop->text(), "Stop Server");
        for (const char* line : measure) EXPECT_EQ(exchange(line), "!00; 0\r") << line;
        EXPECT_EQ(exchange("VeMaGetParamStruct_str;BoardId0/AI0;ACRMS").rfind("!00; 0; ", 0), 0u);
        const std::size_t before = sessionLog().size();
        withSettingsDialog(window, [](QDialog& dialog) { dialog.accept(); });
        const std::string during = sessionLog().substr(before);
        EXPECT_NE(during.find("bound at interface level"), std::string::npos) << during;
        for (const char* failure : {"Api not loaded", "Acquisition stopped with error", "Data Acquisition Error",
                                    "CMD_STOP_ACQUISITION on Board", "ERROR"})
          EXPECT_EQ(during.find(failure), std::string::npos) << failure << " in\n" << during;
        EXPECT_EQ(exchange("VeMaGetParamStruct_str;BoardId0/AI0;ACRMS"), "!00; ERR_DAQ_NOT_STARTED (0x0203)\r");
        for (const char* line : measure) EXPECT_EQ(exchange(line), "!00; 0\r") << line;
        const std::string rms = exchange("VeMaGetParamStruct_str;BoardId0/AI0;ACRMS");
        ASSERT_EQ(rms.rfind("!00; 0; ", 0), 0u) << rms;
        EXPECT_GT(std::stod(rms.substr(8)), 1.0) << rms;
        EXPECT_EQ(exchange("VeMaSetParam_i32;0;CMD_STOP_ACQUISITION;0"), "!00; 0\r");
      },
      Quit::Button, {}, programMeasurement);
}

struct QuitCase {
  const char* name;
  Quit quit;
  bool stopped;  // the state file holds "STOPPED"
};

TEST_F(Window, TheQuitPathsTellTheApplicationOnceAndLeaveTheStateFile) {
  const QuitCase cases[] = {{"button", Quit::Button, true},
                            {"close", Quit::Close, true},
                            {"console twice", Quit::Console, true},
                            {"menu Exit", Quit::Exit, false}};
  for (const QuitCase& quit : cases) {
    SCOPED_TRACE(quit.name);
    std::error_code ec;
    fs::remove(serverFolder() / "_IPC.txt", ec);
    int told = 0;
    EXPECT_EQ(runWindow(
                  [&](KorvaCalApplication& app, MainWindow&) {
                    QObject::connect(app.window(), &KorvaCalWindow::quitApplication, [&] { ++told; });
                    app.data()->setPortName("COM5");
                  },
                  quit.quit),
              0);
    if (quit.stopped) {
      EXPECT_EQ(readFile(serverFolder() / "_IPC.txt"), "STOPPED");
      EXPECT_EQ(told, 1);
      EXPECT_NE(readFile(serverFolder() / "settings.ini").find("SerialPort=COM5"), std::string::npos);
    } else {
      EXPECT_FALSE(fs::exists(serverFolder() / "_IPC.txt"));
      EXPECT_EQ(told, 0);
    }
  }
}

TEST_F(Window, AnEmptyStateFileNameWritesNone) {
  runWindow([&](KorvaCalApplication& app, MainWindow&) {
    PathsMap paths = app.data()->paths();
    paths["IPCFileName"] = "";
    app.data()->setPaths(paths);
  });
  EXPECT_FALSE(fs::exists(serverFolder() / "_IPC.txt"));
}

}  // namespace
}  // namespace korva_cal_test

#include "korva_cal_window_test.moc"
