// The log dock keeps every line until "Clear All"; only the GUI thread
// touches its text.
#include "shell/vx_log_view.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextEdit>
#include <QThread>

#include "shell/view_log_receiver.h"

VxLogView::VxLogView(QWidget* parent)
    : QDockWidget(parent),
      textEdit_(new QTextEdit(this)),
      contextMenu_(new QMenu(this)),
      clearAction_(new QAction("Clear All", this)),
      autoscrollAction_(new QAction("Enable Autoscroll", this)) {
  setWindowTitle("Log View");
  textEdit_->setReadOnly(true);
  // The dock's own menu replaces the text edit's.
  textEdit_->setContextMenuPolicy(Qt::NoContextMenu);
  setWidget(textEdit_);
  autoscrollAction_->setCheckable(true);
  autoscrollAction_->setChecked(autoscroll_);
  contextMenu_->addAction(clearAction_);
  contextMenu_->addAction(autoscrollAction_);
  connect(clearAction_, &QAction::triggered, this, &VxLogView::clearLog);
  connect(autoscrollAction_, &QAction::triggered, this, &VxLogView::toggleAutoscroll);
}

void VxLogView::appendLog(const QString& text) {
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(this, "appendLog", Qt::QueuedConnection, Q_ARG(QString, text));
    return;
  }
  textEdit_->append(text);
  if (autoscroll_) textEdit_->verticalScrollBar()->setValue(textEdit_->verticalScrollBar()->maximum());
}

void VxLogView::clearLog() {
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(this, "clearLog", Qt::QueuedConnection);
    return;
  }
  textEdit_->clear();
}

void VxLogView::toggleAutoscroll() { autoscroll_ = !autoscroll_; }

void VxLogView::contextMenuEvent(QContextMenuEvent* event) { contextMenu_->exec(event->globalPos()); }

void ViewLogReceiver::receive(const uni::log::UniLogRecord& record) {
  if (!view_) return;
  view_->appendLog(
      QString("%1: %2").arg(QString::fromStdString(record.channel()), QString::fromStdString(record.message())));
}
