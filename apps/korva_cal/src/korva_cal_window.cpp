// The command-line mode's window.
#include "korva_cal/korva_cal_window.h"

#include <QtCore/QCoreApplication>
#include <cstdio>

#include "korva_cal/cal_logger.h"
#include "korva_cal/korva_cal_application.h"
#include "korva_cal/server_files.h"

namespace korva_cal {

// Serves as the window when the server runs without a display: errors go to the log and show()
// answers false, so a start that asks for a visible window ends there. Start, stop and shut-down
// do work and call back into the application. Both arguments are kept as references and must
// outlive this object.
PendingKorvaCalWindow::PendingKorvaCalWindow(KorvaCalApplication& application, KorvaCalApplicationData& data)
    : application_(application), data_(data) {}

std::vector<std::string> PendingKorvaCalWindow::operations() {
  return {"show", "refreshBoards", "refreshVersions", "setLogVisible"};
}

void PendingKorvaCalWindow::pending(const char* operation) {
  // insert() reports true only for a new name, so each operation warns once however often it is
  // called.
  if (logged_.insert(operation).second) CAL_LOG(warning) << "KorvaCalWindow::" << operation << " is pending";
}

void PendingKorvaCalWindow::showError(const QString& text) { CAL_LOG(error) << "Error: " << text.toStdString(); }

bool PendingKorvaCalWindow::show() {
  pending("show");
  return false;
}

void PendingKorvaCalWindow::btStartStopClicked() {
  const bool start = !serverRunning_;
  // The state flips only on success, so after a failed start the next click tries to start again.
  if (application_.startStopServer(start)) serverRunning_ = start;
}

void PendingKorvaCalWindow::shutDown() {
  std::fputs("-> KORVA_CAL Shut Down flag set\n", stdout);
  std::fflush(stdout);
  signalIpcFile("STOPPED", data_.path("IPCFileName"));
  // Emitted before quit(), so the application can release the library and save its settings while
  // the event loop still exists.
  Q_EMIT quitApplication();
  QCoreApplication::quit();
}

std::unique_ptr<KorvaCalWindow> pendingWindowFactory(KorvaCalApplication& application, KorvaCalApplicationData& data) {
  return std::make_unique<PendingKorvaCalWindow>(application, data);
}

}  // namespace korva_cal
