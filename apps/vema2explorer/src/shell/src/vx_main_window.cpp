// The main window's look: form, themed icons, log dock, splash screen,
// language and colour theme.
#include "shell/vx_main_window.h"

#include <QAction>
#include <QApplication>
#include <QThread>

#include "shell/shell_resources.h"
#include "shell/vx_app_data.h"
#include "shell/vx_log_view.h"
#include "shell/vx_splash_screen.h"
#include "support/shell_loggers.h"

namespace {

// What a later part of the explorer fills answers this code.
constexpr int kPending = 100011;
constexpr int kSplashPaintRounds = 6;
constexpr unsigned long kSplashPaintMs = 20;

struct ThemedAction {
  QAction* MainWindowForm::*member;
  const char* file;
};

const ThemedAction kThemedActions[] = {
    {&MainWindowForm::action_settings, "settings.png"},
    {&MainWindowForm::action_node_options, "network_view.png"},
    {&MainWindowForm::action_self_test, "selftest.png"},
    {&MainWindowForm::action_factory_self_test, "selftest.png"},
    {&MainWindowForm::action_firmware_update, "updatefw.png"},
    {&MainWindowForm::action_firmware_update_pro, "updatefw.png"},
    {&MainWindowForm::action_enclosure_data, "settings.png"},
    {&MainWindowForm::action_show_sys_report, "info.png"},
    {&MainWindowForm::action_exit, "power-off.png"},
    {&MainWindowForm::action_Logging, "log.png"},
};

}  // namespace

VxMainWindow::VxMainWindow(VxAppData& appData, QWidget* parent)
    : QMainWindow(parent), appData_(appData), logView_(nullptr) {
  registerShellResources();
  ui_.setupUi(this);
  setWindowTitle(tr("VELMARIS Explorer"));
  updateIconTheme();

  logView_ = new VxLogView(this);
  addDockWidget(Qt::BottomDockWidgetArea, logView_);
  logView_->hide();
  connect(ui_.action_log, &QAction::toggled, this, &VxMainWindow::onLogActionToggled);
  // Without a prepared log core there is no sink, and the receiver goes.
  logSink_ = uni::log::addForwarderSink(std::make_shared<ViewLogReceiver>(logView_));
}

VxMainWindow::~VxMainWindow() {
  uni::log::removeForwarderSink(logSink_);
  delete splash_;
  delete logView_;
}

QIcon VxMainWindow::themeIcon(const QString& name) const {
  QString theme = appData_.colorTheme();
  if (theme == "default") theme = "light";
  return QIcon(QString(":/icons/res/%1/%2").arg(theme, name));
}

void VxMainWindow::updateIconTheme() {
  for (const ThemedAction& row : kThemedActions) (ui_.*row.member)->setIcon(themeIcon(row.file));
}

void VxMainWindow::showSplashScreen() {
  auto* splash = new VxSplashScreen(appData_.colorTheme());
  delete splash_;
  splash_ = splash;
  splash_->show();
  // The splash paints before the long start-up work blocks the loop.
  for (int round = 0; round < kSplashPaintRounds; ++round) {
    QThread::msleep(kSplashPaintMs);
    QApplication::processEvents();
  }
  QMetaObject::invokeMethod(this, "onAppInit", Qt::QueuedConnection);
}

void VxMainWindow::setSplashMessage(const QString& text) {
  if (!splash_) return;
  splash_->setMessage(text, 0);
  QApplication::processEvents();
}

int VxMainWindow::onAppInit() {
  UNI_LOG(olv, error) << "onAppInit is pending (" << kPending << ")";
  return kPending;
}

void VxMainWindow::selectLanguage(const QString& language) {
  appData_.setLanguage(language);
  appData_.updateTranslation(language);
  ui_.retranslateUi(this);
}

void VxMainWindow::selectColorTheme(const QString& theme) {
  appData_.selectColorTheme(theme);
  updateIconTheme();
}

void VxMainWindow::onLogActionToggled(bool checked) { logView_->setVisible(checked); }
