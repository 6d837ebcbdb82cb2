// The communication log's list view: rows of one height by arithmetic.
#include "log_list_view.h"

#include <QtGui/QCursor>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QScrollBar>
#include <algorithm>

// Lays out, paints, hit-tests and scrolls a list whose rows share one height, so a row's place
// follows from its number and the reverse. itemHeight() and spacing() give pitch(), from which
// rowRect() and rowAt() work out rectangles and row numbers. The widest measured text sets the
// horizontal range; updateGeometries() puts both ranges into the scroll bars, whose values serve
// as pixel offsets. Rows added while the view is hidden are noted in m_unmeasured and measured
// once it is shown. A reset or a change of font or style drops the cached height and width.
LogListView::LogListView(QWidget* parent) : QListView(parent) {
  setUniformItemSizes(true);
  setWordWrap(false);
}

int LogListView::rows() const { return model() ? model()->rowCount(rootIndex()) : 0; }

int LogListView::itemHeight() const {
  // 0 stands for not yet computed. The result is at least 1, so it is kept until reset() or
  // changeEvent() clears it, and pitch() stays above zero as a divisor.
  if (m_item_height == 0) {
    // One line of the view's font, as the delegate draws it.
    QStyleOptionViewItem option = viewOptions();
    option.text = "Xg";
    option.features |= QStyleOptionViewItem::HasDisplay;
    const QModelIndex first = model() && rows() > 0 ? model()->index(0, modelColumn(), rootIndex()) : QModelIndex();
    const int hinted = first.isValid() ? itemDelegate()->sizeHint(option, first).height() : 0;
    m_item_height = std::max({hinted, fontMetrics().height() + 2, 1});
  }
  return m_item_height;
}

QRect LogListView::rowRect(int row) const {
  // Rows are laid out from the content's top-left corner, spacing() apart
  // and around; the rectangle is in viewport coordinates.
  const int width = std::max(m_widest, viewport()->width() - 2 * spacing());
  // With items 14 high and a spacing of 2, pitch() is 16: row 3 starts at 2 + 3 * 16 = 50 in the
  // content, and at 30 in the viewport once the view is scrolled down by 20.
  return {spacing() - horizontalOffset(), spacing() + row * pitch() - verticalOffset(), width, itemHeight()};
}

int LogListView::rowAt(int contentY) const {
  // The division drops the fraction: with a pitch of 16 and a spacing of 2, content y 50 to 65
  // gives row 3, so the gap below a row counts as that row. An empty model gives 0, which is no
  // row, so callers check rows() first.
  const int row = (contentY - spacing()) / pitch();
  return std::clamp(row, 0, std::max(rows() - 1, 0));
}

QRect LogListView::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.parent() != rootIndex() || index.column() != modelColumn()) return {};
  return rowRect(index.row());
}

void LogListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid()) return;
  const int top = spacing() + index.row() * pitch();
  const int bottom = top + itemHeight();
  const int shown = viewport()->height();
  QScrollBar* bar = verticalScrollBar();
  int value = bar->value();
  switch (hint) {
    case PositionAtTop:
      value = top;
      break;
    case PositionAtBottom:
      value = bottom - shown;
      break;
    case PositionAtCenter:
      value = top - (shown - itemHeight()) / 2;
      break;
    // A row wholly in sight leaves the value alone. In a viewport 100 high at value 0, with a
    // pitch of 16 and a spacing of 2, row 6 spans 98 to 112, so the value becomes 12.
    case EnsureVisible:
      if (top < value)
        value = top;
      else if (bottom > value + shown)
        value = bottom - shown;
      break;
  }
  // setValue() holds the value within the bar's range, so rows near either end need no check of
  // their own.
  bar->setValue(value);
}

QModelIndex LogListView::indexAt(const QPoint& point) const {
  if (rows() == 0) return {};
  const int y = point.y() + verticalOffset();
  const int row = (y - spacing()) / pitch();
  // Division rounds toward zero, so a y just above the first row would also give row 0; the test
  // on spacing() shuts that out. A point in the gap between two rows passes here and is refused by
  // the rectangle test below.
  if (y < spacing() || row >= rows()) return {};
  const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
  return visualRect(index).contains(point) ? index : QModelIndex();
}

// The base version calls updateGeometries() and repaints, which is all that a delayed layout, such
// as the one rowsAboutToBeRemoved() schedules, has to do.
void LogListView::doItemsLayout() {
  // Nothing to lay out: the ranges follow the row count.
  QAbstractItemView::doItemsLayout();
}

void LogListView::reset() {
  m_widest = 0;
  m_item_height = 0;
  m_unmeasured = 0;
  // The base class sets the root index back to the top of the model, so rows are counted and
  // measured only after this call.
  QAbstractItemView::reset();
  if (isVisible()) measurePending();
}

void LogListView::measurePending() {
  // Measures to the end and not just the rows added: if rows 5 to 7 and then row 3 arrive while
  // hidden, m_unmeasured is 3 and everything from there on is measured. -1 means nothing is
  // waiting.
  if (m_unmeasured >= 0) measureRows(m_unmeasured, rows() - 1);
  m_unmeasured = -1;
  updateGeometries();
}

void LogListView::showEvent(QShowEvent* event) {
  measurePending();
  QAbstractItemView::showEvent(event);
}

// m_widest only grows here: a line shortened or removed leaves the horizontal range as it was
// until reset() or a new font clears it. An empty range, such as 0 to -1, measures nothing.
void LogListView::measureRows(int first, int last) {
  if (!model()) return;
  const QFontMetrics metrics = fontMetrics();
  for (int row = std::max(first, 0); row <= last; ++row) {
    const QString text = model()->index(row, modelColumn(), rootIndex()).data(Qt::DisplayRole).toString();
    // The delegate's margins around the text.
    m_widest = std::max(m_widest, metrics.horizontalAdvance(text) + 8);
  }
}

void LogListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles) {
  if (topLeft.parent() == rootIndex()) {
    const int before = m_widest;
    measureRows(topLeft.row(), bottomRight.row());
    if (m_widest != before) updateGeometries();
  }
  QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void LogListView::rowsInserted(const QModelIndex& parent, int start, int end) {
  QAbstractItemView::rowsInserted(parent, start, end);
  if (parent != rootIndex()) return;
  if (!isVisible()) {
    // Measured when shown (in command-line mode never).
    if (m_unmeasured < 0 || start < m_unmeasured) m_unmeasured = start;
    return;
  }
  measureRows(start, end);
  updateGeometries();
  viewport()->update();
}

void LogListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
  // The ranges follow once the rows are gone.
  scheduleDelayedItemsLayout();
}

void LogListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  QAbstractItemView::selectionChanged(selected, deselected);
}

void LogListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QAbstractItemView::currentChanged(current, previous);
}

void LogListView::changeEvent(QEvent* event) {
  // Another font makes other rows: measured anew.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    m_item_height = 0;
    m_widest = 0;
    m_unmeasured = 0;
    if (isVisible()) measurePending();
  }
  QAbstractItemView::changeEvent(event);
}

// The base version repaints the whole viewport. That stays cheap, as paintEvent() draws from the
// scroll values and only the rows in sight.
void LogListView::scrollContentsBy(int dx, int dy) { QAbstractItemView::scrollContentsBy(dx, dy); }
void LogListView::mouseMoveEvent(QMouseEvent* event) { QAbstractItemView::mouseMoveEvent(event); }
void LogListView::mouseReleaseEvent(QMouseEvent* event) { QAbstractItemView::mouseReleaseEvent(event); }
void LogListView::wheelEvent(QWheelEvent* event) { QAbstractItemView::wheelEvent(event); }
void LogListView::timerEvent(QTimerEvent* event) { QAbstractItemView::timerEvent(event); }

void LogListView::resizeEvent(QResizeEvent* event) {
  QAbstractItemView::resizeEvent(event);
  updateGeometries();
}

void LogListView::paintEvent(QPaintEvent* event) {
  if (rows() == 0) return;
  QPainter painter(viewport());
  const QRect area = event->rect();
  const int first = rowAt(area.top() + verticalOffset());
  const int last = rowAt(area.bottom() + verticalOffset());
  const QStyleOptionViewItem base = viewOptions();
  const QModelIndex current = currentIndex();
  const QModelIndex hover = indexAt(viewport()->mapFromGlobal(QCursor::pos()));
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
    // A fresh copy for each row, or the state flags added below would stay set for the rows after
    // it.
    QStyleOptionViewItem option = base;
    option.rect = rowRect(row);
    // rowAt() gives the last row even for an area wholly below the rows, so a row outside the area
    // is passed over here.
    if (!option.rect.intersects(area)) continue;
    if (selectionModel() && selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
    if (index == current && hasFocus()) option.state |= QStyle::State_HasFocus;
    if (index == hover) option.state |= QStyle::State_MouseOver;
    itemDelegate(index)->paint(&painter, option, index);
  }
}

int LogListView::horizontalOffset() const { return horizontalScrollBar()->value(); }
int LogListView::verticalOffset() const { return verticalScrollBar()->value(); }

QModelIndex LogListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
  const int count = rows();
  if (count == 0) return {};
  const int page = std::max(viewport()->height() / pitch(), 1);
  const QModelIndex current = currentIndex();
  // Without a current row the movement counts from row 0, so MoveDown then goes to row 1. Moves
  // past either end are clamped below, and actions not listed stay on the row.
  int row = current.isValid() ? current.row() : 0;
  switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
      --row;
      break;
    case MoveDown:
    case MoveNext:
      ++row;
      break;
    case MovePageUp:
      row -= page;
      break;
    case MovePageDown:
      row += page;
      break;
    case MoveHome:
      row = 0;
      break;
    case MoveEnd:
      row = count - 1;
      break;
    default:
      break;
  }
  return model()->index(std::clamp(row, 0, count - 1), modelColumn(), rootIndex());
}

void LogListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  if (!selectionModel() || rows() == 0) return;
  const QRect normal = rect.normalized();
  // Only the vertical extent counts, and it is clamped: a drag that ends below the last row
  // selects down to that row.
  const int top = rowAt(normal.top() + verticalOffset());
  const int bottom = rowAt(normal.bottom() + verticalOffset());
  const QItemSelection selection(model()->index(top, modelColumn(), rootIndex()),
                                 model()->index(bottom, modelColumn(), rootIndex()));
  selectionModel()->select(selection, command);
}

QRegion LogListView::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  for (const QItemSelectionRange& range : selection) {
    if (range.parent() != rootIndex()) continue;
    // One rectangle from the range's first row to its last, gaps included, so the cost goes with
    // the number of ranges and not of rows.
    region += rowRect(range.top()).united(rowRect(range.bottom()));
  }
  return region;
}

QModelIndexList LogListView::selectedIndexes() const {
  return selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
}

void LogListView::updateGeometries() {
  // Ten rows with a pitch of 16 and a spacing of 2 make 162, so a viewport 100 high scrolls from 0
  // to 62 and shows the spacing below the last row.
  const int content = rows() == 0 ? 0 : spacing() + rows() * pitch();
  QScrollBar* vertical = verticalScrollBar();
  vertical->setSingleStep(pitch());
  vertical->setPageStep(viewport()->height());
  vertical->setRange(0, std::max(content - viewport()->height(), 0));
  QScrollBar* horizontal = horizontalScrollBar();
  horizontal->setSingleStep(fontMetrics().averageCharWidth() * 2 + 1);
  horizontal->setPageStep(viewport()->width());
  horizontal->setRange(0, std::max(m_widest + 2 * spacing() - viewport()->width(), 0));
  // QListView's own version is passed over, as it would set the bars again from its own item
  // layout.
  QAbstractItemView::updateGeometries();
}

// A row's position is its number times pitch(), which holds only while no row is hidden.
bool LogListView::isIndexHidden(const QModelIndex&) const { return false; }

QSize LogListView::viewportSizeHint() const { return QAbstractItemView::viewportSizeHint(); }
