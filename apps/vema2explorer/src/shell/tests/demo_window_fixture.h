// What the demo tab's window tests share: the window started as a user
// starts it, over the assembled device library in forced simulation (the
// node library's fixture and private library copy) with a scripted network
// client; the demo tree's rows by item; and an answerer of the modal
// dialogs and menus the window opens, with the busy dialogs it showed.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "explorer_window_fixture.h"
#include "exq/system_model.h"
#include "gui_test_support.h"
#include "node_test_support.h"
#include "scripted_client.h"
#include "shell/vx_app_data.h"
#include "shell/vx_main_window.h"
#include "support/translation_manager.h"
#include "uni/log.h"
#include "views/tree_view_model.h"
#include "widgets/progress_animation.h"
#include "window_fonts.h"

namespace demo_window_test {

using namespace std::chrono_literals;

inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds patience = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + patience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// A busy dialog as it showed: its title and message.
struct BusySeen {
  QString title, message;
  bool operator==(const BusySeen& other) const { return title == other.title && message == other.message; }
};

// Answers what opens modally, in order: each handler is given the active
// modal widget (or the open popup menu) and says whether it took it; a
// message dialog ("title|text", each noted) that no handler takes is closed. Also notes
// every busy dialog as it is shown, and every message whose text is not
// read whole where it stands.
class ModalAnswers : public QObject {
 public:
  using Handler = std::function<bool(QWidget*)>;
  ModalAnswers() {
    QObject::connect(&poll_, &QTimer::timeout, [this] { step(); });
    poll_.start(10);
    qApp->installEventFilter(this);
  }
  ~ModalAnswers() override { qApp->removeEventFilter(this); }
  void then(Handler handler) { handlers_.push_back(std::move(handler)); }
  bool allUsed() const { return handlers_.empty(); }
  // "title|text" of every message dialog seen (without the places a long
  // word may break, which are no part of what the user reads).
  std::vector<std::string> messages;
  // "title|text: why" of every message dialog whose text label does not
  // hold its text.
  std::vector<std::string> cutOff;
  std::vector<BusySeen> busy;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* progress = qobject_cast<ProgressAnimation*>(watched);
    if (progress && event->type() == QEvent::Show) {
      QString text;
      for (QLabel* label : progress->findChildren<QLabel*>())
        if (text.isEmpty() && !label->text().isEmpty()) text = label->text();
      busy.push_back({progress->windowTitle(), text});
    }
    return false;
  }

 private:
  void step() {
    QWidget* active = QApplication::activePopupWidget();
    if (!active) active = QApplication::activeModalWidget();
    if (!active || qobject_cast<ProgressAnimation*>(active)) return;
    auto* dialog = qobject_cast<QDialog*>(active);
    const bool message = dialog && !qobject_cast<QFileDialog*>(dialog);
    if (message && seenBox_ != dialog) {
      seenBox_ = dialog;
      messages.push_back(dialog->windowTitle().toStdString() + "|" + textOf(*dialog));
      if (auto* label = dialog->findChild<QLabel*>("m_Text"))
        if (const std::string why = gui_test::textCutOff(*label); !why.empty())
          cutOff.push_back(messages.back() + ": " + why);
    }
    if (!handlers_.empty()) {
      if (handlers_.front()(active)) handlers_.pop_front();
      return;
    }
    if (message) dialog->close();
  }
  // A message box's text, or the first text of a message dialog's labels.
  static std::string textOf(QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) return box->text().toStdString();
    for (QLabel* label : dialog.findChildren<QLabel*>())
      if (!label->text().isEmpty()) return label->text().remove(QChar(0x200B)).toStdString();
    return std::string();
  }
  std::deque<Handler> handlers_;
  QTimer poll_;
  QObject* seenBox_ = nullptr;
};

class DemoWindowTest : public shell_test::ExplorerWindowTest {
 protected:
  static void prepareProcess() {
    static const bool prepared = [] {
      shell_test::prepareWindowTestProcess("vema2explorer-demo");
      uni::log::prepareLogging();
      return true;
    }();
    (void)prepared;
  }
  void SetUp() override {
    prepareProcess();
    ExplorerWindowTest::SetUp();
  }

  // The start as the event loop runs it, then the Demo tab shown.
  void start() {
    startWindow();
    ui().m_MainTabWindow->setCurrentIndex(1);
    QApplication::processEvents();
  }
  MainWindowForm& ui() { return window_->form(); }
  exq::SystemModel& model() { return *appData_->systemModel(); }
  CTreeViewModel& tree() { return *window_->demoTreeModel(); }
  QTreeView* view() { return ui().m_Tree_DemoView; }
  QModelIndex demoRoot() { return tree().index(0, 0, QModelIndex()); }
  static exq::SystemTreeItemPtr itemAt(const QModelIndex& index) {
    return index.isValid() ? static_cast<const TreeModelEntry*>(index.internalPointer())->getItem() : nullptr;
  }
  static std::int32_t kindAt(const QModelIndex& index) {
    const exq::SystemTreeItemPtr item = itemAt(index);
    return item ? item->getType() : -1;
  }
  QModelIndex enclosureRow(int row = 0) { return tree().index(row, 0, demoRoot()); }
  // The enclosure's row of that slot number.
  QModelIndex slotRow(int slot, int enclosure = 0) {
    const QModelIndex parent = enclosureRow(enclosure);
    for (int row = 0; row < tree().rowCount(parent); ++row) {
      const QModelIndex at = tree().index(row, 0, parent);
      const auto slotItem = std::dynamic_pointer_cast<exq::SlotItem>(itemAt(at));
      if (slotItem && slotItem->getSlot() == slot) return at;
    }
    return QModelIndex();
  }
  // The first row below `parent` whose item is of that kind (and name).
  QModelIndex firstOfKind(const QModelIndex& parent, std::int32_t kind, const std::string& name = "") {
    for (int row = 0; row < tree().rowCount(parent); ++row) {
      const QModelIndex at = tree().index(row, 0, parent);
      if (kindAt(at) == kind && (name.empty() || itemAt(at)->name() == name)) return at;
      const QModelIndex below = firstOfKind(at, kind, name);
      if (below.isValid()) return below;
    }
    return QModelIndex();
  }
  // A click on the row as a user makes it (the row scrolled into view and
  // its parents expanded first).
  void click(const QModelIndex& at) {
    ASSERT_TRUE(at.isValid());
    for (QModelIndex up = at.parent(); up.isValid(); up = up.parent()) view()->expand(up);
    view()->scrollTo(at);
    QApplication::processEvents();
    const QRect rect = view()->visualRect(at);
    ASSERT_FALSE(rect.isEmpty());
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QApplication::processEvents();
  }
  // Makes the picker's row with that name current, as a click does.
  void pick(const QString& name) {
    QAbstractItemModel* list = ui().m_List_SystemItems->model();
    for (int row = 0; row < list->rowCount(); ++row) {
      const QModelIndex at = list->index(row, 0);
      if (at.data(Qt::UserRole).toString() != name) continue;
      const QRect rect = ui().m_List_SystemItems->visualRect(at);
      ui().m_List_SystemItems->scrollTo(at);
      QTest::mouseClick(ui().m_List_SystemItems->viewport(), Qt::LeftButton, Qt::NoModifier,
                        ui().m_List_SystemItems->visualRect(at).center());
      (void)rect;
      ASSERT_EQ(ui().m_List_SystemItems->currentIndex().row(), row);
      return;
    }
    FAIL() << "the picker offers no " << name.toStdString();
  }
  QStringList pickerNames() {
    QStringList names;
    QAbstractItemModel* list = ui().m_List_SystemItems->model();
    for (int row = 0; row < list->rowCount(); ++row) names << list->index(row, 0).data(Qt::UserRole).toString();
    return names;
  }
  void clickAdd() { QTest::mouseClick(ui().m_Butt_SystemAdd, Qt::LeftButton); }
  void clickRemove() { QTest::mouseClick(ui().m_Butt_SystemRemove, Qt::LeftButton); }
};

}  // namespace demo_window_test
