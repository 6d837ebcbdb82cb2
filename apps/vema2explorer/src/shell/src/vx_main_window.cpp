// The main window's look: form, themed icons, log dock, splash screen,
// language and colour theme.
#include "shell/vx_main_window.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <algorithm>

#include "shell/gui_wait.h"
#include "shell/high_dpi_util.h"
#include "shell/maintenance_dialogs.h"
#include "shell/node_list_delegate.h"
#include "shell/shell_resources.h"
#include "shell/view_log_receiver.h"
#include "shell/vx_app_data.h"
#include "shell/vx_log_view.h"
#include "shell/vx_splash_screen.h"
#include "support/shell_loggers.h"
#include "uni/event_queue.h"
#include "uni/log_forwarder.h"
#include "views/list_view_model.h"
#include "views/tree_view_model.h"
#include "widgets/window_icon.h"

namespace {

// The longest the splash is given for its first paint, and the steps of
// that wait.
constexpr int kSplashPaintMs = 6 * 20;
constexpr int kSplashPaintStepMs = 5;
// Fonts higher than this widen the node list.
constexpr int kLargeFontHeight = 15;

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

struct VxMainWindow::LogSink {
  uni::log::ForwarderSinkHandle handle;
};

VxMainWindow::VxMainWindow(VxAppData& appData, QWidget* parent)
    : QMainWindow(parent),
      uni::Thread("VELMARIS Explorer", true),
      appData_(appData),
      logView_(nullptr),
      eventQueue_(std::make_unique<uni::EventQueue>()) {
  registerShellResources();
  HighDPIUtil().applyFontScale();
  ui_.setupUi(this);

  logView_ = new VxLogView(this);
  // The window's saved state names its docks.
  logView_->setObjectName("logView");
  addDockWidget(Qt::BottomDockWidgetArea, logView_);
  logView_->hide();
  // Without a prepared log core there is no sink, and the receiver goes.
  logSink_ =
      std::make_unique<LogSink>(LogSink{uni::log::addForwarderSink(std::make_shared<ViewLogReceiver>(logView_))});
  createConnectorBlockActions();

  setWindowTitle(tr("VELMARIS Explorer"));
  const QIcon windowIcon = createWindowIcon();
  setWindowIcon(windowIcon);
  ui_.action_Versions->setIcon(windowIcon);
  ui_.action_About->setIcon(windowIcon);
  for (QAction* hidden : {ui_.action_node_options, ui_.action_firmware_update, ui_.action_self_test})
    hidden->setVisible(false);
  QApplication::setApplicationName("VELMARIS Explorer");
  loadEnclosurePictures();
  maintenance_ = std::make_unique<MaintenanceDialogs>();
  createDemoModels();
  localTreeModel_ = std::make_unique<CTreeViewModel>();
  remoteTreeModel_ = std::make_unique<CTreeViewModel>();

  if (!appData_.windowGeometry().isEmpty()) restoreGeometry(appData_.windowGeometry());
  if (!appData_.windowState().isEmpty()) restoreState(appData_.windowState());
  updateIconTheme();
  widenNodeListForLargeFonts();
  centreOnScreen();
  ui_.m_nodelist->setItemDelegate(new NodeListDelegate(ui_.m_nodelist, *this));

  connectFormSignals();
  connect(ui_.action_log, &QAction::toggled, this, &VxMainWindow::onLogActionToggled);
  connectNodeList();
}

void VxMainWindow::widenNodeListForLargeFonts() {
  const int fontHeight = QFontMetrics(font()).height();
  if (fontHeight <= kLargeFontHeight) return;
  const QRect frame = ui_.m_nodelist->frameGeometry();
  // The growth of B / 2 per pixel of font height is kept, but capped at half
  // the window's width: uncapped, a 17-pixel font would ask for hundreds of
  // pixels more than the window has.
  const int wanted = frame.right() + (fontHeight - kLargeFontHeight) * (frame.bottom() / 2);
  const int minimum = std::min(wanted, width() / 2);
  ui_.m_nodelist->setMinimumWidth(minimum);
  ui_.m_nodelist->setMaximumWidth(minimum + frame.bottom());
}

// The restored size is kept; the position is always the centred one.
void VxMainWindow::centreOnScreen() {
  setGeometry(0, 0, width(), height());
  const QScreen* holder = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!holder) return;
  QRect centred = geometry();
  centred.moveCenter(holder->geometry().center());
  move(centred.topLeft());
}

VxMainWindow::~VxMainWindow() {
  // The thread wakes on event -1, sees the flag and ends; it is joined
  // before the client it asks and the queue it waits on go.
  stopRequested_ = true;
  eventQueue_->postEvent(-1, nullptr, 0);
  stop();
  if (logSink_->handle) {
    // Waits for a record a thread is handing to the dock right now, and
    // leaves any record still on its way through the core with no
    // receiver: the dock goes below.
    logSink_->handle->locked_backend()->setReceiver(nullptr);
  }
  uni::log::removeForwarderSink(logSink_->handle);
  maintenance_.reset();
  // The models before the dock and the form; their views let go of them.
  demoTreeModel_.reset();
  pickerListModel_.reset();
  finishClientSwitch();
  {
    std::lock_guard<std::mutex> lock(clientLock_);
    client_.reset();
  }
  selectedNode_ = SelectedNodeRef();
  // The tree models before the system model's items they show.
  localTreeModel_.reset();
  remoteTreeModel_.reset();
  delete splash_;
  delete logView_;
  std::lock_guard<std::mutex> lock(emittedLock_);
  for (exq::KORVANode* record : emitted_) delete record;
  emitted_.clear();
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
  // The splash paints before the start-up work begins; the wait ends with
  // its first paint (the start-up work runs beside the events, so nothing
  // is won by waiting longer).
  for (int waited = 0; waited < kSplashPaintMs && !splash_->painted(); waited += kSplashPaintStepMs)
    vema2explorer::waitWithEvents(kSplashPaintStepMs);
  QMetaObject::invokeMethod(this, "onAppInit", Qt::QueuedConnection);
}

void VxMainWindow::setSplashMessage(const QString& text) {
  if (!splash_) return;
  splash_->setMessage(text, 0);
  QApplication::processEvents();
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
