// What the window's report, settings and help tests share: the window
// started as the program starts it, over the assembled device library in
// forced simulation (the node library's fixture and private library copy)
// with its configuration document in the library's data folder of the fresh
// platform root, so that the folder the report package packs is the test's
// own; a scripted network client; the dialogs the window shows, seen as
// they come up, and a script that answers them one after the other.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "explorer_window_fixture.h"
#include "node_test_support.h"
#include "scripted_client.h"
#include "shell/vx_app_data.h"
#include "shell/vx_main_window.h"
#include "support/translation_manager.h"
#include "uni/log.h"
#include "window_fonts.h"

namespace reports_test {

namespace fs = std::filesystem;

// A dialog as it came up: its class, title and the texts of its labels.
struct ShownDialog {
  std::string type;
  QString title;
  QStringList texts;
};

// Records every dialog window that is shown while it lives.
class ShownDialogs : public QObject {
 public:
  ShownDialogs() { qApp->installEventFilter(this); }
  ~ShownDialogs() override { qApp->removeEventFilter(this); }
  std::vector<ShownDialog> seen;
  const ShownDialog* find(const char* type) const {
    for (const ShownDialog& dialog : seen)
      if (dialog.type == type) return &dialog;
    return nullptr;
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* dialog = qobject_cast<QDialog*>(object);
    if (event->type() == QEvent::Show && dialog && dialog->isWindow()) {
      ShownDialog shown{dialog->metaObject()->className(), dialog->windowTitle(), {}};
      for (const QLabel* label : dialog->findChildren<QLabel*>()) shown.texts << label->text();
      seen.push_back(shown);
    }
    return false;
  }
};

// Answers the modal dialogs as they come up, one step each, in order: a
// step sees the top modal widget and acts on it; each dialog once. A modal widget left when
// the steps ran out, or a step still waiting after 10 s, fails the test and
// is closed, so that a fault cannot hang the program.
class ModalScript {
 public:
  using Step = std::function<void(QWidget&)>;
  explicit ModalScript(std::vector<Step> steps) : steps_(steps.begin(), steps.end()) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { tick(); });
    poll_.start(10);
  }
  bool done() const { return steps_.empty(); }

 private:
  void tick() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || handledAlready(modal) || !modal->isVisible()) {
      if (++idle_ > 1000 && modal) {
        ADD_FAILURE() << "a dialog left waiting: " << modal->windowTitle().toStdString();
        modal->close();
      }
      return;
    }
    idle_ = 0;
    // The busy dialog closes itself when its work is done.
    if (modal->inherits("ProgressAnimation")) return;
    handled_.emplace_back(modal);
    if (steps_.empty()) {
      const auto* text = modal->findChild<QLabel*>("m_Text");
      ADD_FAILURE() << "an unexpected dialog: " << modal->metaObject()->className() << " "
                    << modal->windowTitle().toStdString() << ": "
                    << (text ? text->text().toStdString() : std::string());
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      return;
    }
    // Run from a timer of its own: a step that opens the next dialog keeps
    // this poll running inside that dialog's modal loop.
    auto step = std::make_shared<Step>(std::move(steps_.front()));
    steps_.pop_front();
    QTimer::singleShot(0, modal, [step, modal] { (*step)(*modal); });
  }

  // A dialog is handled once: the one below a dialog that closes is
  // active again for a moment before it closes itself.
  bool handledAlready(QWidget* modal) const {
    for (const QPointer<QWidget>& handled : handled_)
      if (handled == modal) return true;
    return false;
  }

  std::deque<Step> steps_;
  QTimer poll_;
  std::vector<QPointer<QWidget>> handled_;
  int idle_ = 0;
};

inline const bool kProcessPrepared = [] {
  shell_test::prepareWindowTestProcess("vema2explorer-reports");
  uni::log::prepareLogging();
  return true;
}();

class ReportsWindowTest : public shell_test::ExplorerWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kProcessPrepared);
    ExplorerWindowTest::SetUp();
  }
  // The document moves to the library's data folder, found there.
  void beforeWindow() override {
    const fs::path beside = fs::path(korvanet_test::privateLibraryFolder()) / "vmpxi_api_config.xml";
    fs::create_directories(dataFolder());
    fs::rename(beside, dataFolder() / "vmpxi_api_config.xml");
  }

  fs::path dataFolder() const { return root() / "PublicDocuments" / "Velmaris" / "Korva"; }
  fs::path tempFolder() const { return root() / "Temp"; }

  void start() {
    startWindow();
    ASSERT_TRUE(window_->localSystemReady());
  }
};

inline std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace reports_test
