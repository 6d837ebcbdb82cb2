// The hardware tree of a large system as a user walks it with the keys:
// 128 simulated boards in eight enclosures, every row opened at once ("*"
// on the root), then End, Page Up, Home, Page Down and End again. Each key
// asks the model for the texts of the rows in view and of the rows the
// view measures for its width, never for those of every row.
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QScrollBar>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "demo_window_fixture.h"
#include "many_boards.h"

namespace demo_window_test {
namespace {

namespace fs = std::filesystem;

// The rows beyond those in view whose texts the window's trees measure for
// their width (kRowsMeasuredForWidth of the window's slots).
constexpr int kRowsMeasuredForWidth = 100;

// The window's tree model as the view sees it, noting the rows whose text
// the view asked for.
class TextsAsked : public QIdentityProxyModel {
 public:
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DisplayRole) {
      ++asked;
      rows.insert(index.internalPointer());
    }
    return QIdentityProxyModel::data(index, role);
  }
  void clear() {
    asked = 0;
    rows.clear();
  }
  mutable int asked = 0;
  mutable std::set<const void*> rows;
};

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
  // done (the layout, the scroll and the paint).
  static void press(QTreeView* view, Qt::Key key) {
    QTest::keyClick(view, key);
    QApplication::processEvents();
    QApplication::processEvents();
  }
};

TEST_F(LargeTreeTest, EveryKeyReadsTheRowsInViewAndNoMore) {
  QTreeView* view = ui().m_Tree_HardwareView;
  ASSERT_EQ(ui().m_MainTabWindow->currentIndex(), 0);
  TextsAsked texts;
  texts.setSourceModel(window_->localTreeModel());
  // The view's settings are the view's own and stay with another model.
  view->setModel(&texts);
  const QAbstractItemModel* model = &texts;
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
    texts.clear();
    press(view, step.key);
    // The rows a page shows at the view's row height, the rows measured
    // around them, and the page the view scrolled from.
    const int rowHeight = std::max(1, view->visualRect(view->currentIndex()).height());
    const int inView = view->viewport()->height() / rowHeight + 1;
    EXPECT_LE(static_cast<int>(texts.rows.size()), 2 * inView + kRowsMeasuredForWidth) << step.what;
    RecordProperty(step.what, texts.asked);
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
  view->setModel(window_->localTreeModel());
}

}  // namespace
}  // namespace demo_window_test
