// The main window's node-road fixture under a real X server, over the
// assembled device library in forced simulation with two boards of the
// installed listing (the node library's fixture and private library copy),
// with a scripted network client; and what the tests of the window's
// maintenance actions share: the dialogs a user saw, the hardware tree's
// rows by item.
#pragma once
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "explorer_window_fixture.h"
#include "exq/system_tree_item.h"
#include "gui_test_support.h"
#include "korvanet_api/client.h"
#include "node_test_support.h"
#include "scripted_client.h"
#include "shell/vx_app_data.h"
#include "shell/vx_log_view.h"
#include "shell/vx_main_window.h"
#include "support/translation_manager.h"
#include "uni/log.h"
#include "views/tree_view_model.h"
#include "window_fonts.h"

namespace shell_test {

using namespace std::chrono_literals;

// The process's X server and logging, made once.
inline bool nodeRoadProcessPrepared() {
  static const bool prepared = [] {
    prepareWindowTestProcess("vema2explorer-nodes");
    uni::log::prepareLogging();
    return true;
  }();
  return prepared;
}
// Before main makes the application object.
inline const bool kNodeRoadProcessPrepared = nodeRoadProcessPrepared();

inline bool logHolds(VxMainWindow& window, const QString& text) {
  return window.logView()->textEdit()->toPlainText().contains(text);
}

class NodeRoadTest : public ExplorerWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(nodeRoadProcessPrepared());
    ExplorerWindowTest::SetUp();
  }
  void start() { startWindow(); }
  QListWidget* list() { return window_->form().m_nodelist; }
  std::vector<std::string> rows() {
    std::vector<std::string> names;
    for (int row = 0; row < list()->count(); ++row) names.push_back(list()->item(row)->text().toStdString());
    return names;
  }
  // Every event posted so far has been read and its slot has run: a
  // marker event's log line comes after them.
  void drain() {
    static int marker = 0;
    const QString line = "Event: (unknown event)";
    const int before = window_->logView()->textEdit()->toPlainText().count(line);
    client_->postWithoutNode(1000 + ++marker);
    ASSERT_TRUE(waitFor([&] { return window_->logView()->textEdit()->toPlainText().count(line) > before; }));
    for (int round = 0; round < 5; ++round) QApplication::processEvents();
  }
  // A node of that name in the list, answering from `port`.
  void addNode(std::uint32_t id, const std::string& name, int port) {
    NodeLook look;
    look.name = name;
    client_->setNode(id, look, port);
    client_->post(korvanet_api::KORVANetClient::EVENT_ADDED, id);
    drain();
  }
  void click(int row) {
    const QRect r = list()->visualItemRect(list()->item(row));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, r.center());
  }
};

// What the user saw while one maintenance action ran: every modal window in
// the order it opened, with its class, title, texts and parent; each is
// closed as soon as it is seen.
struct SeenDialog {
  std::string className;
  std::string title;
  std::string texts;
  bool childOfWindow = false;
};

// The dialog's class, title and the texts of its labels ("text|" each).
inline SeenDialog describeDialog(const QWidget& dialog) {
  SeenDialog seen{dialog.metaObject()->className(), dialog.windowTitle().toStdString(), {}, false};
  for (const QLabel* label : dialog.findChildren<QLabel*>())
    if (!label->text().isEmpty()) seen.texts += label->text().toStdString() + "|";
  return seen;
}

inline std::vector<SeenDialog> runAndCloseDialogs(const std::function<void()>& action, QWidget* window) {
  std::vector<SeenDialog> seen;
  QWidget* last = nullptr;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == last) return;
    last = modal;
    bool listed = false;
    for (QWidget* top : QApplication::topLevelWidgets()) listed = listed || top == modal;
    SeenDialog dialog = describeDialog(*modal);
    dialog.childOfWindow = listed && modal->parentWidget() == window && modal->isModal();
    seen.push_back(dialog);
    QTimer::singleShot(0, modal, [modal] { modal->close(); });
  });
  user.start(20);
  action();
  user.stop();
  return seen;
}

// The first row of the hardware tree, depth first, whose item passes.
inline QModelIndex findHardwareRow(QAbstractItemModel& model, const QModelIndex& parent,
                                   const std::function<bool(const exq::SystemTreeItem&)>& wanted) {
  for (int row = 0; row < model.rowCount(parent); ++row) {
    const QModelIndex at = model.index(row, 0, parent);
    const auto* entry = static_cast<const TreeModelEntry*>(at.internalPointer());
    if (entry && entry->getItem() && wanted(*entry->getItem())) return at;
    if (const QModelIndex below = findHardwareRow(model, at, wanted); below.isValid()) return below;
  }
  return {};
}

}  // namespace shell_test
