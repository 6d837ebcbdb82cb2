// The server window as the application reaches it: its initialisation,
// the log buffer it owns, the record of its settings dialog, its error
// box, its refreshes, its start/stop button, its shut-down and the two
// signals it sends the application. Until the window is built the pending
// form stands in; it serves the command-line mode only (see
// apps/korva_cal/pending_seams.txt).
#pragma once
#include <QtCore/QObject>
#include <QtCore/QString>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "korva_cal/log_buffer.h"

namespace korva_cal {

class KorvaCalApplication;
class KorvaCalApplicationData;

// The network choice of the settings dialog; the interface "Off" (or
// empty) binds the local library.
struct WindowSettings {
  std::string networkInterface = "Off";
  std::string ipAddress;
  std::string subnetMask;
};

class KorvaCalWindow : public QObject {
  Q_OBJECT

 public:
  // False: the window cannot serve, and the start ends.
  virtual bool init() = 0;
  virtual std::shared_ptr<logging::LogBuffer> logBuffer() const = 0;
  virtual WindowSettings settingsRecord() const = 0;
  // The error box, titled "Error".
  virtual void showError(const QString& text) = 0;
  virtual void refreshBoards() = 0;
  virtual void refreshVersions() = 0;
  virtual void setLogVisible(bool visible) = 0;
  // False when there is no window to show.
  virtual bool show() = 0;

 public Q_SLOTS:
  virtual void btStartStopClicked() = 0;
  // Prints "-> KORVA_CAL Shut Down flag set", writes "STOPPED" into the
  // IPC file, tells the application and ends the event loop.
  virtual void shutDown() = 0;

 Q_SIGNALS:
  void quitApplication();
  void settingsUpdated();
};

using WindowFactory = std::function<std::unique_ptr<KorvaCalWindow>(KorvaCalApplication&, KorvaCalApplicationData&)>;

// The command-line mode's window: no widgets. show, refreshBoards,
// refreshVersions and setLogVisible are pending: each logs its name once
// (show also answers false); errors go to the log at error; the
// start/stop button starts the server, or stops it while it runs.
class PendingKorvaCalWindow : public KorvaCalWindow {
  Q_OBJECT

 public:
  PendingKorvaCalWindow(KorvaCalApplication& application, KorvaCalApplicationData& data);

  bool init() override { return true; }
  std::shared_ptr<logging::LogBuffer> logBuffer() const override { return logBuffer_; }
  WindowSettings settingsRecord() const override { return {}; }
  void showError(const QString& text) override;
  void refreshBoards() override { pending("refreshBoards"); }
  void refreshVersions() override { pending("refreshVersions"); }
  void setLogVisible(bool) override { pending("setLogVisible"); }
  bool show() override;

  // Every pending operation, as the pending list names them.
  static std::vector<std::string> operations();

 public Q_SLOTS:
  void btStartStopClicked() override;
  void shutDown() override;

 private:
  void pending(const char* operation);

  KorvaCalApplication& application_;
  KorvaCalApplicationData& data_;
  std::shared_ptr<logging::LogBuffer> logBuffer_ = std::make_shared<logging::LogBuffer>();
  bool serverRunning_ = false;
  std::set<std::string> logged_;  // GUI thread only
};

std::unique_ptr<KorvaCalWindow> pendingWindowFactory(KorvaCalApplication& application, KorvaCalApplicationData& data);

}  // namespace korva_cal
