// The explorer's main window over the assembled device library in forced
// simulation (the node library's fixture and private library copy), with
// its settings cleared and a scripted network client, as the window tests
// of the start, the node road, the maintenance actions, the demo editing
// and the reports share it. Each test program prepares its own X server
// and logging before the first SetUp.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTest>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "node_test_support.h"
#include "scripted_client.h"
#include "shell/vx_app_data.h"
#include "shell/vx_main_window.h"
#include "support/network_interface_source.h"
#include "support/translation_manager.h"

namespace shell_test {

class ExplorerWindowTest : public korvanet_test::DeviceLibraryTest {
 protected:
  void SetUp() override {
    DeviceLibraryTest::SetUp();
    beforeWindow();
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "VELMARIS", "VEMA2Explorer").clear();
    makeWindow();
  }
  // The application data and the window made over the platform root and
  // settings as they are.
  void makeWindow() {
    appData_ = std::make_unique<VxAppData>(interfaceSource());
    appData_->translationManager()->setFolder(KORVA_EXPLORER_TRANSLATIONS);
    appData_->applyLanguage();
    appData_->setSimAsHardware(simAsHardware());
    // The simulated boards' bus and settle times ("--sim-timing none"):
    // these tests check what the window shows, not how long the boards
    // take, and the emulated times made up most of each test's start.
    appData_->setEmulatedTimes(false);
    window_ = std::make_unique<VxMainWindow>(*appData_);
    window_->setNodeClientFactory([this](const korvanet_api::KORVANetClientParameters&) {
      auto client = std::make_unique<ScriptedClient>();
      client_ = client.get();
      ++clientsMade_;
      return client;
    });
  }
  // The window ended and made again over the same library folder and
  // settings, as the program's next start meets them (start it again).
  void remakeWindow() {
    window_.reset();
    appData_.reset();
    client_ = nullptr;
    makeWindow();
  }
  void TearDown() override {
    window_.reset();
    qApp->setStyleSheet(QString());
    appData_.reset();
    DeviceLibraryTest::TearDown();
  }
  // What a fixture changes in the platform root before the window is made.
  virtual void beforeWindow() {}
  virtual bool simAsHardware() const { return true; }
  // The machine's interfaces unless a fixture names others.
  virtual std::shared_ptr<net::NetworkInterfaceModelDataSource> interfaceSource() { return nullptr; }

  // The start as the event loop runs it: splash first, then onAppInit.
  void startWindow() {
    window_->showSplashScreen();
    QApplication::processEvents();
    ASSERT_TRUE(waitFor([&] { return window_->isVisible() && client_ && client_->started; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  // Lets the window's thread and the queued slots run until `done`.
  static bool waitFor(const std::function<bool()>& done,
                      std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + patience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  std::unique_ptr<VxAppData> appData_;
  std::unique_ptr<VxMainWindow> window_;
  ScriptedClient* client_ = nullptr;
  int clientsMade_ = 0;
};

}  // namespace shell_test
