// The demo changes' worker against the GUI thread: the worker changes the
// system model's demo tree while the GUI thread runs the busy dialog's loop
// and repaints the demo tree's view, and the window patches the tree model
// only after the join. The ThreadSanitizer build sees any access the
// join leaves open. (No device library: the changes here are those the
// model makes without it.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "exq/system_model.h"
#include "shell/vx_app_data.h"
#include "shell/vx_main_window.h"
#include "views/tree_view_model.h"

namespace demo_edits_tsan {

using namespace std::chrono_literals;

TEST(DemoEditsThread, TheWorkerChangesTheModelWhileTheWindowPaints) {
  QSettings(QSettings::NativeFormat, QSettings::UserScope, "VELMARIS", "VEMA2Explorer").clear();
  VxAppData appData;
  appData.createSystemModel();
  const std::shared_ptr<exq::SystemModel> model = appData.systemModel();
  auto enclosure = std::make_shared<exq::EnclosureItem>();
  enclosure->setText("KORVA-Rack-8");
  std::shared_ptr<exq::DeviceItem> boards[3];
  for (int at = 0; at < 3; ++at) {
    boards[at] = std::make_shared<exq::DeviceItem>();
    boards[at]->setSlot(at + 2);
    boards[at]->setText("KORVA-4130-LV");
    enclosure->appendChild(boards[at]);
  }
  const exq::SystemTreeItemPtr root = model->getDemoRootItem();
  root->appendChild(enclosure);
  VxMainWindow window(appData);
  ASSERT_TRUE(window.demoTreeModel()->resetBranch(model, exq::BRANCH_SIMULATION));
  QTreeView* view = window.form().m_Tree_DemoView;
  view->expandAll();
  window.show();

  // The worker takes its time; the GUI thread repaints meanwhile.
  std::atomic<int> calls{0};
  window.setDemoEditHook([&calls] {
    ++calls;
    std::this_thread::sleep_for(50ms);
  });
  QTimer repaint;
  QObject::connect(&repaint, &QTimer::timeout, [view] { view->viewport()->repaint(); });
  repaint.start(5);
  for (int at = 0; at < 3; ++at) {
    const exq::SystemTreeItemPtr slot = window.removeBoardInBackground(boards[at]);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->getType(), exq::item_type::kSlot);
    EXPECT_EQ(slot->getParent(), enclosure.get());
    // The tree model patched on the GUI thread, after the join.
    window.refreshDemoTreeItem(slot);
  }
  window.removeEnclosureInBackground(root, nullptr);
  window.clearDemoTree();
  repaint.stop();
  EXPECT_EQ(calls, 4);
  EXPECT_TRUE(root->getChildren().empty());
  EXPECT_EQ(window.demoTreeModel()->rowCount(window.demoTreeModel()->index(0, 0)), 0);
}

}  // namespace demo_edits_tsan
