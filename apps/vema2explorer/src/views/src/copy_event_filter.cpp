// The table copy filter.
#include "views/copy_event_filter.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QStringList>
#include <QTableWidget>
#include <set>

bool CopyEventFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy))
    return QObject::eventFilter(watched, event);
  auto* table = qobject_cast<QTableWidget*>(watched);
  if (!table) return false;
  const QModelIndexList selected =
      table->selectionModel() ? table->selectionModel()->selectedIndexes() : QModelIndexList();
  if (selected.isEmpty()) return QObject::eventFilter(watched, event);
  // Each selected row with each selected column: a cell of those that is
  // not itself selected is copied too, so that every line has the same
  // columns.
  std::set<int> rows, columns;
  for (const QModelIndex& index : selected) {
    rows.insert(index.row());
    columns.insert(index.column());
  }
  QStringList lines;
  for (int row : rows) {
    QStringList cells;
    for (int column : columns) {
      const QTableWidgetItem* item = table->item(row, column);
      cells << (item ? item->text() : QString());
    }
    lines << cells.join(QLatin1Char('\t'));
  }
  QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')), QClipboard::Clipboard);
  return true;
}
