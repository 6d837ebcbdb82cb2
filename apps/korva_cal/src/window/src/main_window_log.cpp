// The server window's communication log: the 20 ms pump from the shared
// log buffer, the type filter and prefix, copy, clear and the log files.
#include <QtCore/QDir>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QListView>
#include <QtWidgets/QMessageBox>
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

void MainWindow::appendLogEntry(const std::shared_ptr<const korva_cal::logging::LogObject>& entry) {
  if (!filterShows(m_log_filter, entry->type())) return;
  const QString text = QString::fromStdString(entry->text());
  const QString line = m_ckb_show_prefix->isChecked()
                           ? tr("%1: %2").arg(QString::fromStdString(entry->category()), text)
                           : tr("%1").arg(text);
  const int row = m_log_model->rowCount();
  m_log_model->insertRows(row, 1);
  m_log_model->setData(m_log_model->index(row), line);
}

void MainWindow::scrollLogIfAuto() {
  if (m_ckb_auto_scroll->isChecked()) m_lst_com_log->scrollToBottom();
}

void MainWindow::updateLog() {
  if (m_log_buffer->isEmpty()) return;
  while (auto entry = m_log_buffer->takeFront()) {
    appendLogEntry(entry);
    m_log_entries.append(std::move(entry));
  }
  scrollLogIfAuto();
}

void MainWindow::cmbLogFilterChanged(int current) {
  m_log_filter = current;
  rebuildLogContent();
}

void MainWindow::rebuildLogContent() {
  m_log_model->setStringList({});
  for (const auto& entry : m_log_entries) appendLogEntry(entry);
  scrollLogIfAuto();
}

void MainWindow::clearLogWindow() {
  m_log_buffer->clear();
  m_log_entries.clear();
  m_log_model->setStringList({});
}

void MainWindow::copyLogWindowToClipboard() {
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
