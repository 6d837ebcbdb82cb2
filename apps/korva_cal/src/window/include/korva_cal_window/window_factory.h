// The server window behind the application's window interface, and the
// factory the program gives its application.
#pragma once
#include <memory>

#include "korva_cal/korva_cal_window.h"

// Puts the MainWindow widget behind the KorvaCalWindow interface. The adapter owns the widget, and
// the factory returns the adapter as the interface type, so code that includes this header needs
// only the forward declaration.
class MainWindow;

namespace korva_cal {

class KorvaCalMainWindow : public KorvaCalWindow {
  Q_OBJECT

 public:
  KorvaCalMainWindow(KorvaCalApplication& application, KorvaCalApplicationData& data);
  // Define it where MainWindow is complete: destroying window_ deletes the widget, which the
  // forward declaration alone does not allow.
  ~KorvaCalMainWindow() override;

  bool init() override;
  std::shared_ptr<logging::LogBuffer> logBuffer() const override;
  WindowSettings settingsRecord() const override;
  void showError(const QString& text) override;
  void refreshBoards() override;
  void refreshVersions() override;
  void setLogVisible(bool visible) override;
  bool show() override;
  void requestShutdown() override;
  void serverEnded() override;

  MainWindow& mainWindow() const { return *window_; }

 public Q_SLOTS:
  void btStartStopClicked() override;
  void shutDown() override;

 private:
  std::unique_ptr<MainWindow> window_;
};

std::unique_ptr<KorvaCalWindow> mainWindowFactory(KorvaCalApplication& application, KorvaCalApplicationData& data);

}  // namespace korva_cal
