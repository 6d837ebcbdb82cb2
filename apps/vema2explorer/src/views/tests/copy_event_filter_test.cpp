// The table copy filter in a shown window under a real X server, driven
// with the copy key as a user presses it; the clipboard read back.
#include "views/copy_event_filter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Records the key presses that reach it, but for the modifier keys' own;
// installed before the copy filter, it sees only what the copy filter
// passes on.
class KeyWatcher : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Control && key != Qt::Key_Shift) keys.push_back(key);
    return false;
  }
  std::vector<int> keys;
};

QString clipboardText() { return QApplication::clipboard()->text(QClipboard::Clipboard); }

class CopyEventFilterTest : public ::testing::Test {
 protected:
  // A 3 x 2 table, the cell of row r and column c reading "rc".
  void SetUp() override {
    table.setRowCount(3);
    table.setColumnCount(2);
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 2; ++column)
        table.setItem(row, column, new QTableWidgetItem(QStringLiteral("%1%2").arg(row).arg(column)));
    show(table);
  }

  // The watcher first, so that it runs after the copy filter.
  void show(QWidget& widget) {
    widget.installEventFilter(&watcher);
    widget.installEventFilter(new CopyEventFilter(&widget));
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // A view copies its current cell itself on the copy key: with none, what
    // lands on the clipboard is the filter's.
    if (auto* view = qobject_cast<QAbstractItemView*>(&widget)) view->setCurrentIndex(QModelIndex());
    QApplication::clipboard()->setText(QStringLiteral("before"));
    ASSERT_EQ(clipboardText(), QStringLiteral("before"));
  }

  void select(QAbstractItemView& view, const std::vector<std::pair<int, int>>& cells) {
    view.clearSelection();
    for (const auto& [row, column] : cells)
      view.selectionModel()->select(view.model()->index(row, column), QItemSelectionModel::Select);
  }

  KeyWatcher watcher;
  QTableWidget table;
};

TEST_F(CopyEventFilterTest, TheSelectedBlockAsTabSeparatedLines) {
  struct Case {
    std::vector<std::pair<int, int>> cells;
    std::vector<std::pair<int, int>> withoutItem;
    const char* copied;
  };
  const Case cases[] = {
      // Rows 0 and 2 with columns 0 and 1: the cells between come along.
      {{{0, 0}, {2, 1}}, {}, "00\t01\n20\t21"},     {{{2, 1}, {0, 0}}, {}, "00\t01\n20\t21"},     {{{1, 1}}, {}, "11"},
      {{{0, 1}, {1, 1}, {2, 1}}, {}, "01\n11\n21"}, {{{0, 0}, {2, 1}}, {{2, 0}}, "00\t01\n\t21"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copied);
    for (const auto& [row, column] : c.withoutItem) delete table.takeItem(row, column);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    select(table, c.cells);
    watcher.keys.clear();
    QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboardText().toStdString(), c.copied);
    EXPECT_TRUE(watcher.keys.empty()) << "the copy key went on to the table";
  }
}

TEST_F(CopyEventFilterTest, WithNothingSelectedTheKeyGoesOn) {
  table.clearSelection();
  QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(watcher.keys, std::vector<int>{Qt::Key_C});
  EXPECT_EQ(clipboardText(), QStringLiteral("before"));
  // Other keys go on too, with a selection.
  select(table, {{0, 0}});
  watcher.keys.clear();
  QTest::keyClick(&table, Qt::Key_X, Qt::ControlModifier);
  QTest::keyClick(&table, Qt::Key_C);
  EXPECT_EQ(watcher.keys, (std::vector<int>{Qt::Key_X, Qt::Key_C}));
  EXPECT_EQ(clipboardText(), QStringLiteral("before"));
}

TEST_F(CopyEventFilterTest, OnAWidgetThatIsNoTableNothingIsCopied) {
  QListWidget list;
  list.addItems({QStringLiteral("one"), QStringLiteral("two")});
  show(list);
  select(list, {{0, 0}, {1, 0}});
  watcher.keys.clear();
  QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(watcher.keys, std::vector<int>{Qt::Key_C});
  EXPECT_EQ(clipboardText(), QStringLiteral("before"));
}

}  // namespace

// Without Xvfb there is no X server to give the clipboard: the program
// says so and skips (ctest's skip code).
int main(int argc, char** argv) {
  bool found = false;
  std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string folder; std::getline(path, folder, ':');)
    if (!folder.empty() && std::filesystem::exists(std::filesystem::path(folder) / "Xvfb")) found = true;
  if (!found) {
    std::fprintf(stderr, "Xvfb is missing (Debian's xvfb, scripts/setup): the copy filter tests are skipped\n");
    return 77;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
