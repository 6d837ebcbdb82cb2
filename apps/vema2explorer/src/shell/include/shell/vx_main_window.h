// The explorer's main window: its form with the themed icons, the log dock
// fed from every thread that logs, the splash screen of the start-up, and
// the switches of language and colour theme. The application data outlives
// the window.
#pragma once
#include <QMainWindow>
#include <QString>
#include <memory>

#include "shell/main_window_form.h"
#include "uni/log.h"
#include "widgets/vx_icon_theme.h"

class VxAppData;
class VxLogView;
class VxSplashScreen;

class VxMainWindow : public QMainWindow, public VxIconTheme {
  Q_OBJECT

 public:
  // The form with the window's title and icons, the log dock, the stored
  // geometry and state, centred on its screen.
  explicit VxMainWindow(VxAppData& appData, QWidget* parent = nullptr);
  // Removes the log sink before the dock it feeds goes.
  ~VxMainWindow() override;

  // ":/icons/res/<theme>/<name>"; the theme "default" reads as "light".
  QIcon themeIcon(const QString& name) const override;
  // Nothing without a splash screen.
  void setSplashMessage(const QString& text);

  MainWindowForm& form() { return ui_; }
  const VxAppData& appData() const { return appData_; }
  VxLogView* logView() const { return logView_; }
  VxSplashScreen* splashScreen() const { return splash_; }

 public slots:
  void showSplashScreen();
  // The application's start behind the splash screen, queued by
  // showSplashScreen. Until it lands it answers 100011 and ends a running
  // event loop with that code.
  int onAppInit();
  void updateIconTheme();
  void selectLanguage(const QString& language);
  void selectColorTheme(const QString& theme);
  void onLogActionToggled(bool checked);

 private:
  void widenNodeListForLargeFonts();
  void centreOnScreen();

  VxAppData& appData_;
  MainWindowForm ui_;
  VxLogView* logView_;
  uni::log::ForwarderSinkHandle logSink_;
  VxSplashScreen* splash_ = nullptr;
};
