// The server window's communication log: the 20 ms pump from the shared
// log buffer, the type filter and prefix, copy, clear and the log files.
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QListView>
#include <QtWidgets/QMessageBox>
#include <algorithm>
#include <fstream>
#include <set>

#include "korva_cal/korva_cal_application.h"
#include "korva_cal_window/main_window.h"
#include "window_widgets.h"

namespace {

// The categories each filter index shows; index 0 shows all.
bool filterShows(int filter, int category) {
  static const std::set<int> kShown[] = {{}, {0, 1, 2}, {0, 2}, {1}, {0}, {2}, {1}, {3}, {4}};
  if (filter <= 0 || filter >= static_cast<int>(std::size(kShown))) return true;
  return kShown[filter].count(category) != 0;
}

}  // namespace

QString MainWindow::logLine(const korva_cal::logging::LogObject& entry) const {
  const QString text = QString::fromStdString(entry.text());
  return m_ckb_show_prefix->isChecked() ? tr("%1: %2").arg(QString::fromStdString(entry.category()), text)
                                        : tr("%1").arg(text);
}

void MainWindow::appendLogLines(const QStringList& lines) {
  if (lines.isEmpty()) return;
  // One insertion per batch: the view lays its rows out once for it, not
  // once per line.
  const int first = m_log_model->rowCount();
  m_log_model->insertRows(first, lines.size());
  for (int i = 0; i < lines.size(); ++i) m_log_model->setData(m_log_model->index(first + i), lines[i]);
}

void MainWindow::scrollLogIfAuto() {
  // A hidden view would lay out every row for a scroll nobody sees.
  if (m_ckb_auto_scroll->isChecked() && m_lst_com_log->isVisible()) m_lst_com_log->scrollToBottom();
}

void MainWindow::updateLog() {
  // In command-line mode the window is never shown: what arrives has gone
  // to the session log already, and nothing keeps it here.
  if (!m_keep_log) {
    m_log_buffer->clear();
    return;
  }
  // One tick of the pump works for at most kPumpSliceMs, however many
  // entries wait: a flood that arrived while the window was busy reaches
  // the view over the next ticks, and the events between them (a click,
  // a paint) are served in between.
  QElapsedTimer slice;
  slice.start();
  for (int taken = 1; !m_log_buffer->isEmpty(); ++taken) {
    auto entry = m_log_buffer->takeFront();
    if (filterShows(m_log_filter, entry->type())) m_pending_lines << logLine(*entry);
    m_log_entries.append(std::move(entry));
    if (taken % kPumpChunk == 0 && slice.elapsed() >= kPumpSliceMs / 2) break;
  }
  trimLog();
  // The view takes what arrived at most every kViewPause: a line a few
  // milliseconds apart from the last costs no layout and paint of its own.
  // Lines left over from the last tick's slice go on at once.
  if (!m_pending_lines.isEmpty() &&
      (m_view_behind || !m_view_clock.isValid() || m_view_clock.elapsed() >= kViewPauseMs))
    flushLogView(slice, kPumpSliceMs);
}

void MainWindow::flushLogView() { flushLogView(QElapsedTimer(), 0); }

void MainWindow::flushLogView(const QElapsedTimer& slice, qint64 sliceMs) {
  m_view_clock.start();
  if (m_pending_lines.isEmpty()) return;
  if (!slice.isValid()) {
    appendLogLines(m_pending_lines);
    m_pending_lines.clear();
  } else {
    // In chunks, until the slice is used up.
    int moved = 0;
    while (moved < m_pending_lines.size() && (moved == 0 || slice.elapsed() < sliceMs)) {
      const int count = std::min<int>(kPumpChunk, m_pending_lines.size() - moved);
      appendLogLines(m_pending_lines.mid(moved, count));
      moved += count;
    }
    m_pending_lines.erase(m_pending_lines.begin(), m_pending_lines.begin() + moved);
  }
  m_view_behind = !m_pending_lines.isEmpty();
  scrollLogIfAuto();
}

void MainWindow::trimLog() {
  // The oldest entries and rows go a tenth of the bound at a time: the view
  // lays its rows out once for the batch, not once per line.
  constexpr int kKept = static_cast<int>(korva_cal::logging::LogBuffer::kMaxEntries);
  constexpr int kBatch = kKept / 10;
  if (m_log_entries.size() > kKept + kBatch)
    m_log_entries.erase(m_log_entries.begin(), m_log_entries.begin() + (m_log_entries.size() - kKept));
  if (m_pending_lines.size() > kKept) m_pending_lines.erase(m_pending_lines.begin(), m_pending_lines.end() - kKept);
  const int rows = m_log_model->rowCount();
  if (rows + m_pending_lines.size() > kKept + kBatch)
    m_log_model->removeRows(0, std::min(rows, rows + static_cast<int>(m_pending_lines.size()) - kKept));
}

void MainWindow::cmbLogFilterChanged(int current) {
  m_log_filter = current;
  rebuildLogContent();
}

void MainWindow::rebuildLogContent() {
  m_pending_lines.clear();
  m_view_behind = false;
  QStringList lines;
  for (const auto& entry : m_log_entries)
    if (filterShows(m_log_filter, entry->type())) lines << logLine(*entry);
  m_log_model->setStringList(lines);
  scrollLogIfAuto();
}

void MainWindow::clearLogWindow() {
  m_log_buffer->clear();
  m_log_entries.clear();
  m_pending_lines.clear();
  m_view_behind = false;
  m_log_model->setStringList({});
}

void MainWindow::copyLogWindowToClipboard() {
  flushLogView();
  const QStringList lines = m_log_model->stringList();
  std::set<int> rows;
  for (const QModelIndex& index : m_lst_com_log->selectionModel()->selectedIndexes()) rows.insert(index.row());
  QString text;
  if (rows.empty()) {
    for (const QString& line : lines) text += line + '\n';
  } else {
    for (int row : rows) text += lines.value(row) + '\n';
  }
  QGuiApplication::clipboard()->setText(text);
}

QString MainWindow::logFolder() const {
  return QDir::toNativeSeparators(QString::fromStdString(m_app_data->path("LogPath")));
}

void MainWindow::quickSaveLog() {
  const QString name = tr("CommunicationLog_%1.txt").arg(m_clock().toString(tr("yyyyMMdd_hhmmss")));
  saveLogToFile(QDir(logFolder()).filePath(name));
}

void MainWindow::saveLogAs() {
  const QString path = m_chooser.saveFile(this, tr("Command Log File"), logFolder(), tr("Files (*.*)"));
  if (!path.isEmpty()) saveLogToFile(path);
}

void MainWindow::saveLogToFile(const QString& path) {
  const auto fail = [&] {
    korva_cal_window::showBox(this, QMessageBox::Critical, tr("Error"), tr("Failed to save log file: %1").arg(path),
                              "saveLogError");
  };
  // A file that cannot be opened fails as a line that cannot be written.
  flushLogView();
  std::ofstream out(path.toStdString(), std::ios::out | std::ios::trunc);
  if (!out) return fail();
  for (const QString& line : m_log_model->stringList()) {
    out << line.toStdString() << '\n';
    out.flush();
    if (!out) return fail();
  }
  addStatus("Saved log as: " + path.toStdString());
}

void MainWindow::btBrowseLogsClicked() { QDesktopServices::openUrl(QUrl::fromLocalFile(logFolder())); }
