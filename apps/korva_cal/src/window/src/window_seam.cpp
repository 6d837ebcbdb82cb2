// The server window as the application reaches it.
#include <cstdio>

#include "korva_cal/korva_cal_application.h"
#include "korva_cal_window/main_window.h"
#include "korva_cal_window/window_factory.h"

namespace korva_cal {

// Puts MainWindow behind the KorvaCalWindow type that the factory returns. Calls come in through
// the forwarding methods, while quit and settings changes go back out as signals relayed from the
// inner window. Construction only builds and connects the window; its initialize() runs in init(),
// which passes on the result.
KorvaCalMainWindow::KorvaCalMainWindow(KorvaCalApplication& application, KorvaCalApplicationData& data)
    : window_(std::make_unique<MainWindow>(&application, &data)) {
  connect(window_.get(), &MainWindow::quitApplication, this, &KorvaCalWindow::quitApplication);
  connect(window_.get(), &MainWindow::settingsUpdated, this, &KorvaCalWindow::settingsUpdated);
}

KorvaCalMainWindow::~KorvaCalMainWindow() = default;

bool KorvaCalMainWindow::init() { return window_->initialize(); }

std::shared_ptr<logging::LogBuffer> KorvaCalMainWindow::logBuffer() const { return window_->logBuffer(); }

WindowSettings KorvaCalMainWindow::settingsRecord() const {
  const NetInterface chosen = window_->selectedNetInterface();
  WindowSettings record;
  // With no interface chosen, networkInterface keeps the record's default; address and mask are
  // copied either way.
  if (!chosen.name.isEmpty()) record.networkInterface = chosen.name.toStdString();
  record.ipAddress = chosen.address.toStdString();
  record.subnetMask = chosen.netmask.toStdString();
  return record;
}

void KorvaCalMainWindow::showError(const QString& text) { window_->showError(text); }
void KorvaCalMainWindow::refreshBoards() { window_->updateBoardTable(); }
void KorvaCalMainWindow::refreshVersions() { window_->updateVersions(); }
void KorvaCalMainWindow::setLogVisible(bool visible) { window_->setLogVisible(visible); }

bool KorvaCalMainWindow::show() {
  window_->show();
  return true;
}

void KorvaCalMainWindow::requestShutdown() { window_->requestShutdown(); }
void KorvaCalMainWindow::btStartStopClicked() { window_->btStartStopClicked(); }
void KorvaCalMainWindow::serverEnded() { window_->serverEnded(); }

void KorvaCalMainWindow::shutDown() {
  std::fputs("-> KORVA_CAL Shut Down flag set\n", stdout);
  std::fflush(stdout);
  // Unlike requestShutdown(), which queues the quit for the window's thread, this runs it in the
  // caller's thread, so call it on the window's thread. While a command is still running, quit()
  // returns with the shutdown pending.
  window_->quit();
}

std::unique_ptr<KorvaCalWindow> mainWindowFactory(KorvaCalApplication& application, KorvaCalApplicationData& data) {
  return std::make_unique<KorvaCalMainWindow>(application, data);
}

}  // namespace korva_cal
