// The communication log's list view: one row per model row, all rows one
// line high, laid out by arithmetic instead of by measuring every row.
// A plain list view lays out all its rows again for every insertion, so
// that a log of 100,000 lines made each new line cost a pass over all of
// them; here a row added costs the measuring of its own width, and a paint
// only the rows in sight. Everything else is a list view's: its model,
// selection, delegate, keys and scroll bars.
#pragma once
#include <QtWidgets/QListView>

class LogListView : public QListView {
  // No signals or slots of its own: the overrides are virtual.

 public:
  explicit LogListView(QWidget* parent = nullptr);

  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;
  void doItemsLayout() override;
  void reset() override;

 protected:
  // The slots of a list view, overridden.
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QVector<int>& roles = QVector<int>()) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  QModelIndexList selectedIndexes() const override;
  void updateGeometries() override;
  bool isIndexHidden(const QModelIndex& index) const override;
  QSize viewportSizeHint() const override;

 private:
  int rows() const;
  // The height of a row's item, and the distance from one row to the next.
  int itemHeight() const;
  int pitch() const { return itemHeight() + spacing(); }
  // The row under the content's y (offsets applied), clamped to the rows.
  int rowAt(int contentY) const;
  QRect rowRect(int row) const;
  void measureRows(int first, int last);
  // Measures the rows from the first unmeasured one, then the ranges.
  void measurePending();

  // The widest row measured since the last reset (the horizontal range),
  // and the first row not measured yet: a hidden view measures nothing.
  int m_widest = 0;
  int m_unmeasured = -1;
  mutable int m_item_height = 0;
};
