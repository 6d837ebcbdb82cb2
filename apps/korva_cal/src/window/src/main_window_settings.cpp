// The server window's settings, colour themes, about boxes and quit.
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QMetaObject>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <cstdio>

#include "korva_cal/cal_logger.h"
#include "korva_cal/korva_cal_application.h"
#include "korva_cal/server_files.h"
#include "korva_cal_window/main_window.h"

void MainWindow::loadSettings() {
  m_settings.beginGroup("Settings");
  m_window_settings.colorTheme = m_settings.value("ColorTheme").toString();
  m_window_settings.selectedNetwork = m_settings.value("SelectedNetwork").toString();
  m_settings.endGroup();
  if (m_app && m_app->settings())
    m_window_settings.enablePickering = m_app->settings()->value("EnablePickering", false).toBool();
  for (const auto& [index, candidate] : usableNetInterfaces())
    if (candidate.name == m_window_settings.selectedNetwork) m_window_settings.netInterface = candidate;
}

void MainWindow::selectColorTheme(const QString& color_theme) {
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!application) return;
  QFile sheet(QString(":/%1.qss").arg(color_theme));
  const QString style = sheet.open(QIODevice::ReadOnly) ? QString::fromUtf8(sheet.readAll()) : QString();
  application->setStyleSheet(style);
  m_window_settings.colorTheme = color_theme;
}

void MainWindow::selectNetworkInterface(const NetInterface& net_if) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  m_window_settings.selectedNetwork = net_if.name;
  m_window_settings.netInterface = net_if;
}

void MainWindow::selectPickeringEnabled(bool enabled) { m_window_settings.enablePickering = enabled; }

void MainWindow::appSettings() {
  QSettings* appStore = m_app ? m_app->settings().get() : nullptr;
  DlgSettings dialog(&m_settings, appStore, this);
  const QMetaObject::Connection connections[] = {
      connect(&dialog, &DlgSettings::selectColorTheme, this, &MainWindow::selectColorTheme),
      connect(&dialog, &DlgSettings::selectNetworkInterface, this, &MainWindow::selectNetworkInterface),
      connect(&dialog, &DlgSettings::selectPickeringEnabled, this, &MainWindow::selectPickeringEnabled)};
  m_saved_settings = m_window_settings;
  if (dialog.exec() == QDialog::Accepted) {
    m_settings.beginGroup("Settings");
    m_settings.setValue("ColorTheme", m_window_settings.colorTheme);
    m_settings.setValue("SelectedNetwork", m_window_settings.selectedNetwork);
    m_settings.endGroup();
    m_settings.sync();
    if (appStore) {
      appStore->setValue("EnablePickering", m_window_settings.enablePickering);
      appStore->sync();
    }
    Q_EMIT settingsUpdated();
  } else {
    m_window_settings = m_saved_settings;
  }
  for (const QMetaObject::Connection& connection : connections) disconnect(connection);
}

void MainWindow::helpAbout() {
  const QString api = QString::fromStdString(m_app_data->versionInfo().api);
  const QString server = QString::fromStdString(m_app_data->versionInfo().server);
  QMessageBox::about(this, tr("About VELMARIS KORVACAL ..."),
                     "<h2>" + tr("VELMARIS KORVACAL V%1").arg(server) + "</h2>" +
                         tr("<p>Using KORVA API %1</p>"
                            "<p>The calibration server of the KORVA data acquisition suite: it answers a "
                            "calibrator's commands on a serial line or runs calibration scripts against "
                            "the boards of this PC.</p><p>VELMARIS</p>")
                             .arg(api));
}

void MainWindow::helpAboutQt() { QMessageBox::aboutQt(this); }

void MainWindow::quit() {
  // A close after the button, or a second console event, finds it done.
  if (m_quit_done) return;
  if (!m_quit_pending) CAL_LOG(info) << "KORVA_CAL shutting down";
  // The worker's running command (a long wait too) ends and is answered
  // first; the window goes on answering meanwhile and quits once it has.
  if (m_app && m_app->stopWorker()) {
    if (!m_quit_pending) addStatus("Quit taken: KORVA_CAL ends once the running command has ended");
    m_quit_pending = true;
    updateControls();
    return;
  }
  m_quit_pending = false;
  m_quit_done = true;
  // The application ends the worker, then the measurement, before it
  // closes the boards and unloads the device library.
  Q_EMIT quitApplication();
  const korva_cal::PathsMap paths = m_app_data->paths();
  const auto ipc = paths.find("IPCFileName");
  if (ipc != paths.end() && !ipc->second.empty()) korva_cal::signalIpcFile("STOPPED", ipc->second);
  CAL_LOG(info) << "Logging stopped";
  QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  quit();
  // A window that closed while the worker ends would end the event loop
  // before the quit sequence ran: it stays until then.
  if (m_quit_pending)
    event->ignore();
  else
    event->accept();
}

void MainWindow::requestShutdown() {
  std::fputs("-> KORVA_CAL Shut Down flag set\n", stdout);
  std::fflush(stdout);
  // The console's thread: the quit touches the window and signals the
  // application, so it runs on the window's thread.
  QMetaObject::invokeMethod(this, &MainWindow::quit, Qt::QueuedConnection);
}

void MainWindow::appQuit() { QCoreApplication::quit(); }
