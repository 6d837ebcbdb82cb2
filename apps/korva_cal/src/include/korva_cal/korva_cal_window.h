// The server window as the application reaches it: its initialisation,
// the log buffer it owns, the record of its settings dialog, its error
// box, its refreshes, its start/stop button, its shut-down and the two
// signals it sends the application. The window itself is a layer above
// (apps/korva_cal/src/window); the program hands its factory in.
#pragma once
#include <QtCore/QObject>
#include <QtCore/QString>
#include <functional>
#include <memory>
#include <string>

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
  // Any thread (the console handler's): queues the quit sequence to the
  // window's thread; the sequence runs once however often it is asked.
  virtual void requestShutdown() = 0;
  // The window's thread: the server's listener ended without being asked
  // (its serial line failed); the window shows the server as stopped.
  virtual void serverEnded() = 0;

 public Q_SLOTS:
  virtual void btStartStopClicked() = 0;
  // The window's thread: prints "-> KORVA_CAL Shut Down flag set", tells
  // the application, writes "STOPPED" into the IPC file and ends the
  // event loop.
  virtual void shutDown() = 0;

 Q_SIGNALS:
  void quitApplication();
  void settingsUpdated();
};

using WindowFactory = std::function<std::unique_ptr<KorvaCalWindow>(KorvaCalApplication&, KorvaCalApplicationData&)>;

}  // namespace korva_cal
