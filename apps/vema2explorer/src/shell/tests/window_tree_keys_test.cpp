// The hardware tree of a large system as a user walks it with the keys:
// 128 simulated boards in eight enclosures, every row opened at once ("*"
// on the root), then End, Page Up, Home, Page Down and End again. Each key
// is handled and the view painted again within the time the window system
// allows a client before it counts as not answering.
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "demo_window_fixture.h"
#include "gui_test_support.h"
#include "many_boards.h"

namespace demo_window_test {
namespace {

namespace fs = std::filesystem;

// The sanitizers make the GUI thread's own work some three times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr qint64 kLongestActionMs = 200;
#else
constexpr qint64 kLongestActionMs = 50;
#endif

class LargeTreeTest : public DemoWindowTest {
 protected:
  void SetUp() override {
    DemoWindowTest::SetUp();
    if (HasFatalFailure()) return;
    std::ofstream(fs::path(korvanet_test::privateLibraryFolder()) / "vmpxi_api_config.xml", std::ios::binary)
        << shell_test::forcedSimulationConfiguration(shell_test::manySimulatedBoards());
    startWindow();
  }
  // The key pressed on the view and everything it asked of the GUI thread
  // done (the layout, the scroll and the paint); how long that took,
  // without the time the GUI thread stood ready but without a core (the
  // machine's load, not a wait of the window).
  static qint64 press(QTreeView* view, Qt::Key key) {
    const double readyBefore = gui_test::readyWithoutACoreMs();
    QElapsedTimer took;
    took.start();
    QTest::keyClick(view, key);
    QApplication::processEvents();
    QApplication::processEvents();
    const qint64 elapsed = took.elapsed();
    return std::max<qint64>(0, elapsed - static_cast<qint64>(gui_test::readyWithoutACoreMs() - readyBefore));
  }
};

TEST_F(LargeTreeTest, EveryKeyIsAnsweredAtOnce) {
  QTreeView* view = ui().m_Tree_HardwareView;
  ASSERT_EQ(ui().m_MainTabWindow->currentIndex(), 0);
  CTreeViewModel* model = window_->localTreeModel();
  const QModelIndex root = model->index(0, 0, QModelIndex());
  ASSERT_EQ(model->rowCount(root), 8);
  view->setFocus();
  view->setCurrentIndex(root);
  QApplication::processEvents();
  const struct {
    const char* what;
    Qt::Key key;
  } steps[] = {
      {"every row opened", Qt::Key_Asterisk},
      {"End", Qt::Key_End},
      {"Page Up", Qt::Key_PageUp},
      {"Home", Qt::Key_Home},
      {"Page Down", Qt::Key_PageDown},
      {"End again", Qt::Key_End},
  };
  for (const auto& step : steps) {
    const qint64 took = press(view, step.key);
    EXPECT_LE(took, kLongestActionMs) << step.what << ": " << took << " ms";
    RecordProperty(step.what, static_cast<int>(took));
  }
  // The keys did what they say: the last row current and shown, and every
  // row below the root that has rows of its own opened, down to the
  // properties of each channel.
  EXPECT_FALSE(view->indexBelow(view->currentIndex()).isValid());
  EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
  int opened = 0, closed = 0, deepest = 0;
  std::vector<std::pair<QModelIndex, int>> open{{root, 0}};
  while (!open.empty()) {
    const auto [at, depth] = open.back();
    open.pop_back();
    deepest = std::max(deepest, depth);
    if (model->rowCount(at) == 0) continue;
    ++(view->isExpanded(at) ? opened : closed);
    for (int row = 0; row < model->rowCount(at); ++row) open.emplace_back(model->index(row, 0, at), depth + 1);
  }
  EXPECT_EQ(closed, 0);
  EXPECT_GT(opened, 128 * 8);
  EXPECT_GE(deepest, 6);
}

}  // namespace
}  // namespace demo_window_test
