// The window's settings and help handlers as a user meets them: the logging
// dialog's sizes kept for both logs, the about box and the versions list
// with the program's build texts, and the settings dialog accepted with
// another interface, with another simulation choice, or rejected.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

#include "exq/korva_cfg_handler.h"
#include "exq/system_model.h"
#include "fixed_interfaces.h"
#include "shell/maintenance_dialogs.h"
#include "window_reports_fixture.h"

namespace reports_test {

namespace {

// The factor is 1024 * 1024, so 10 * kMegabyte is 10485760, the byte count the checks on the kept
// sizes spell out.
constexpr std::uint64_t kMegabyte = 1048576;

// The logging dialog's answer given by the test; what the window offered
// is kept.
class ScriptedLogging : public MaintenanceDialogs {
 public:
  // The answer is held by value, the offered settings by reference: the caller's object has to be
  // there whenever the window opens the logging dialog.
  ScriptedLogging(LoggingChoice answer, exq::LoggerSettings& offered) : answer_(std::move(answer)), offered_(offered) {}
  LoggingChoice editLogging(QWidget*, const exq::LoggerSettings&, const exq::LoggerSettings& pending,
                            const std::function<void()>&) const override {
    // The pending settings are the ones recorded, because those carry the sizes the test put into
    // the window's snapshot. The write compiles in a const method since it goes through a
    // reference member.
    offered_ = pending;
    return answer_;
  }

 private:
  LoggingChoice answer_;
  exq::LoggerSettings& offered_;
};

// Takes the list the window would show and opens nothing, so the test needs no modal script for
// the versions action.
class RecordingVersions : public MaintenanceDialogs {
 public:
  explicit RecordingVersions(std::vector<exq::SystemVersionEntry>& shown) : shown_(shown) {}
  void showVersions(QWidget*, const std::vector<exq::SystemVersionEntry>& versions) const override {
    shown_ = versions;
  }

 private:
  std::vector<exq::SystemVersionEntry>& shown_;
};

// The about box's title and text, closed.
ModalScript::Step readAbout(QString& title, QString& text) {
  // Both strings are captured by reference and filled only when the box is up, so they must
  // outlive the script. A failed ASSERT leaves just this lambda, before the box is accepted.
  return [&title, &text](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    ASSERT_NE(box, nullptr) << modal.metaObject()->className();
    title = box->windowTitle();
    text = box->text();
    box->accept();
  };
}

}  // namespace

class HelpTest : public ReportsWindowTest {
 protected:
  void SetUp() override {
    ReportsWindowTest::SetUp();
    // The tests below dereference the system model, so a failed start has to stop them here.
    ASSERT_NO_FATAL_FAILURE(start());
  }
};

TEST_F(HelpTest, TheLoggingDialogsSizeIsStoredForBothLogs) {
  VxMainWindow::LoggerSettingsSnapshot& kept = window_->loggerSettingsSnapshot();
  kept.logFileRotationSize = 3 * kMegabyte;
  // The odd 17 bytes make this no whole number of megabytes: the check on the offered size fails
  // if the window rounds it on the way to the dialog.
  kept.cmdLogFileRotationSize = 5 * kMegabyte + 17;
  exq::LoggerSettings offered;
  MaintenanceDialogs::LoggingChoice answer;
  // Starting from the model's own settings leaves the command log's name and size as the values
  // the test sets itself.
  answer.values = *appData_->systemModel()->getLoggerSettings();
  answer.values.cmdLogFile = "korva_commands";
  answer.values.cmdLogFileRotationSize = 10 * kMegabyte;
  // With the flag set, the one size in the answer goes to both logs: the kept 3 MB and 5 MB + 17
  // both become 10 MB.
  answer.sizeChanged = true;
  window_->setMaintenanceDialogs(std::make_unique<ScriptedLogging>(answer, offered));
  window_->form().action_Logging->trigger();
  EXPECT_EQ(offered.logFileRotationSize, 3 * kMegabyte);
  EXPECT_EQ(offered.cmdLogFileRotationSize, 5 * kMegabyte + 17);
  // The answer's name had no dot, so ".log" was appended.
  EXPECT_EQ(kept.cmdLogFile, "korva_commands.log");
  EXPECT_EQ(kept.cmdLogFileRotationSize, 10485760u);
  EXPECT_EQ(kept.logFileRotationSize, 10485760u);

  // A size left alone keeps both as they were; a name with a dot stays.
  kept.logFileRotationSize = 3 * kMegabyte;
  answer.values.cmdLogFile = "commands.txt";
  // The answer still carries 10 MB for the command log. The other log staying at 3 MB shows that
  // the flag, not a difference in values, decides whether the size is spread.
  answer.sizeChanged = false;
  // The first script holds its own copy of the answer, so the edits above reach the window only
  // through a new one.
  window_->setMaintenanceDialogs(std::make_unique<ScriptedLogging>(answer, offered));
  window_->form().action_Logging->trigger();
  EXPECT_EQ(kept.cmdLogFile, "commands.txt");
  EXPECT_EQ(kept.logFileRotationSize, 3 * kMegabyte);
  EXPECT_EQ(kept.cmdLogFileRotationSize, 10485760u);
}

TEST_F(HelpTest, TheRealLoggingDialogTellsWhetherTheSizeWasChanged) {
  VxMainWindow::LoggerSettingsSnapshot& kept = window_->loggerSettingsSnapshot();
  kept.logFileRotationSize = 3 * kMegabyte;
  kept.cmdLogFileRotationSize = 5 * kMegabyte;
  // A negative number leaves the spin box untouched.
  const auto runDialog = [this](int megabytes) {
    ModalScript script({[megabytes](QWidget& modal) {
      auto* size = modal.findChild<QSpinBox*>("m_spin_logfilerotation_size");
      ASSERT_NE(size, nullptr);
      // The dialog shows the command log's 5 MB, not the other log's 3 MB. The second run sees 5
      // again because the first one changed nothing.
      EXPECT_EQ(size->value(), 5);
      if (megabytes >= 0) size->setValue(megabytes);
      // Both runs end in reject, yet the second expects its 10 MB to be kept for both logs: a
      // changed size is taken over on this way out too.
      static_cast<QDialog&>(modal).reject();
    }});
    window_->form().action_Logging->trigger();
    // Without this check the untouched run would also pass if no dialog had opened, as it expects
    // unchanged sizes.
    EXPECT_TRUE(script.done());
  };
  runDialog(-1);
  EXPECT_EQ(kept.logFileRotationSize, 3 * kMegabyte);
  EXPECT_EQ(kept.cmdLogFileRotationSize, 5 * kMegabyte);
  runDialog(10);
  EXPECT_EQ(kept.logFileRotationSize, 10 * kMegabyte);
  EXPECT_EQ(kept.cmdLogFileRotationSize, 10 * kMegabyte);
}

TEST_F(HelpTest, AboutAndVersionsNameTheProgramAndTheLibrary) {
  const QRegularExpression version("^\\d+\\.\\d+\\.\\d+\\.(\\d+)$");
  const QRegularExpressionMatch numbers = version.match(VxMainWindow::programVersion());
  ASSERT_TRUE(numbers.hasMatch()) << VxMainWindow::programVersion().toStdString();
  const QRegularExpressionMatch build =
      QRegularExpression("^Revision: (\\d+)\\nHash: (\\S+)\\n$").match(VxMainWindow::programBuildText());
  ASSERT_TRUE(build.hasMatch()) << VxMainWindow::programBuildText().toStdString();
  EXPECT_EQ(build.captured(1), numbers.captured(1));

  std::vector<exq::SystemVersionEntry> library;
  ASSERT_EQ(appData_->systemModel()->getVersionList(library), 0);
  ASSERT_FALSE(library.empty());
  QString title, text;
  ModalScript script({readAbout(title, text)});
  window_->form().action_About->trigger();
  EXPECT_TRUE(script.done());
  EXPECT_EQ(title, "About VELMARIS Explorer ...");
  const QString head = "<h2>VELMARIS Explorer V" + VxMainWindow::programVersion() + "</h2><p>Using KORVA API V" +
                       QString::fromStdString(library.front().version);
  EXPECT_TRUE(text.startsWith(head)) << text.toStdString();
  EXPECT_TRUE(text.contains("2026")) << text.toStdString();

  std::vector<exq::SystemVersionEntry> shown;
  window_->setMaintenanceDialogs(std::make_unique<RecordingVersions>(shown));
  window_->form().action_Versions->trigger();
  // The program's own entry comes first, so library entry i is shown at i + 1. A wrong size stops
  // the test before the loop indexes past the end.
  ASSERT_EQ(shown.size(), library.size() + 1);
  EXPECT_EQ(shown[0].description, "VELMARIS Explorer");
  EXPECT_EQ(shown[0].fileName, "VELMARIS Explorer");
  EXPECT_EQ(shown[0].version, VxMainWindow::programVersion().toStdString());
  // The line breaks of the build text become spaces, the last one included: "Revision: 12\nHash:
  // ab\n" is shown as "Revision: 12 Hash: ab ".
  EXPECT_EQ(shown[0].comment,
            "Revision: " + build.captured(1).toStdString() + " Hash: " + build.captured(2).toStdString() + " ");
  for (std::size_t i = 0; i < library.size(); ++i) {
    EXPECT_EQ(shown[i + 1].description, library[i].description) << i;
    EXPECT_EQ(shown[i + 1].version, library[i].version) << i;
  }
}

// Before the start the window has no system model: no library versions.
TEST_F(ReportsWindowTest, AboutWithoutLibraryVersionsSaysNotAvailable) {
  QString title, text;
  ModalScript script({readAbout(title, text)});
  window_->hdl_HelpAbout();
  EXPECT_TRUE(script.done());
  // Two spaces and no "V" stand before N/A, unlike the form with a library version.
  EXPECT_TRUE(text.contains("</h2><p>Using KORVA API  N/A")) << text.toStdString();
}

// The settings over two usable interfaces of a fixed computer.
class SettingsTest : public ReportsWindowTest {
 protected:
  void SetUp() override {
    ReportsWindowTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(start());
  }
  // The addresses the tests pick from the dialog come from this list, not from the machine the
  // test runs on.
  std::shared_ptr<net::NetworkInterfaceModelDataSource> interfaceSource() override {
    auto source = std::make_shared<settings_test::FixedInterfaces>();
    constexpr std::uint32_t up = uni::NetworkInterface::kUp | uni::NetworkInterface::kRunning;
    const std::vector<std::uint8_t> mac{0x02, 0x42, 0xac, 0x11, 0x00, 0x02};
    source->list = {settings_test::adapter("eth1", 3, up, mac, {{"10.0.0.5", "255.0.0.0"}}),
                    settings_test::adapter("eth2", 4, up, mac, {{"192.168.7.2", "255.255.255.0"}})};
    return source;
  }
  // QSettings cannot be copied; returning it by value relies on the temporary being built directly
  // in the caller's variable.
  static QSettings stored() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "VELMARIS", "VEMA2Explorer");
  }
  // Picks the interface of that address and presses `button`.
  static ModalScript::Step choose(const QString& address, bool toggleSimulation, const char* button) {
    // Captured by value, since the step runs after this function has returned.
    return [address, toggleSimulation, button](QWidget& modal) {
      auto* interfaces = modal.findChild<QComboBox*>("m_NodeInterface");
      ASSERT_NE(interfaces, nullptr);
      // The entry only has to start with the address, so text may follow it. findText gives -1
      // when nothing matches, which the next check catches.
      const int row = interfaces->findText(address, Qt::MatchStartsWith);
      ASSERT_GE(row, 0) << address.toStdString();
      interfaces->setCurrentIndex(row);
      if (toggleSimulation) modal.findChild<QCheckBox*>("m_sim_as_hw")->click();
      QTest::mouseClick(modal.findChild<QPushButton*>(button), Qt::LeftButton);
    };
  }
};

TEST_F(SettingsTest, AnotherInterfaceRecreatesTheClientAndKeepsTheModel) {
  const std::shared_ptr<exq::SystemModel> model = appData_->systemModel();
  // Counted after the start, so that only clients made by the dialog's Ok add to it.
  const int clients = clientsMade_;
  ModalScript script({choose("192.168.7.2", false, "m_btn_ok")});
  window_->form().action_settings->trigger();
  EXPECT_TRUE(script.done());
  EXPECT_EQ(appData_->networkSettings().address, "192.168.7.2");
  EXPECT_EQ(appData_->networkSettings().interfaceName, "eth2");
  EXPECT_EQ(appData_->systemModel(), model);
  EXPECT_EQ(clientsMade_, clients + 1);
  EXPECT_EQ(window_->form().m_nodelist->currentRow(), 0);
  QSettings settings = stored();
  EXPECT_TRUE(settings.contains("Settings/Language"));
  // Ok with only the interface changed stores the language but not the interface name; the
  // simulation test below finds both stored.
  EXPECT_FALSE(settings.contains("Options/NetIfName"));
}

TEST_F(SettingsTest, SimulationAsHardwareToggledStartsTheLocalSystemAgain) {
  // Holding the old model keeps its address from being reused, so the later inequality proves that
  // a new one was made.
  const std::shared_ptr<exq::SystemModel> model = appData_->systemModel();
  ASSERT_TRUE(appData_->simAsHardware());
  ModalScript script({choose("10.0.0.5", true, "m_btn_ok")});
  window_->form().action_settings->trigger();
  EXPECT_TRUE(script.done());
  EXPECT_FALSE(appData_->simAsHardware());
  EXPECT_NE(appData_->systemModel(), model);
  QSettings settings = stored();
  EXPECT_EQ(settings.value("Options/NetIfName").toString(), "eth1");
  EXPECT_TRUE(settings.contains("Settings/Language"));
}

TEST_F(SettingsTest, ThemeChangesWhileOpenAndARejectedDialogKeepsTheRest) {
  const NetworkSettings before = appData_->networkSettings();
  const std::shared_ptr<exq::SystemModel> model = appData_->systemModel();
  const int clients = clientsMade_;
  QString themeWhileOpen;
  ModalScript script({[&themeWhileOpen](QWidget& modal) {
    auto* themes = modal.findChild<QComboBox*>("m_color_mode");
    ASSERT_NE(themes, nullptr);
    // Without MatchCaseSensitive the search ignores case, so an entry such as "Dark" is found too.
    const int dark = themes->findText("dark", Qt::MatchContains | Qt::MatchFixedString);
    ASSERT_GE(dark, 0);
    // As a user picks it from the list.
    themes->setCurrentIndex(dark);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // test emits it.
    emit themes->activated(dark);
    themeWhileOpen = qApp->styleSheet();
    // Another interface and a toggled simulation are set before Cancel, so the checks below have
    // real changes to see dropped.
    choose("192.168.7.2", true, "m_btn_cancel")(modal);
  }});
  window_->form().action_settings->trigger();
  EXPECT_TRUE(script.done());
  EXPECT_FALSE(themeWhileOpen.isEmpty());
  // The theme survives the Cancel because it took effect when picked, while address, simulation,
  // model and client count stay as before.
  EXPECT_EQ(appData_->colorTheme(), "dark");
  EXPECT_EQ(appData_->networkSettings().address, before.address);
  EXPECT_TRUE(appData_->simAsHardware());
  EXPECT_EQ(appData_->systemModel(), model);
  EXPECT_EQ(clientsMade_, clients);
  EXPECT_FALSE(stored().contains("Settings/Language"));
}

}  // namespace reports_test
