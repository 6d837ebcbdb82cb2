// The main window's log dock and the log receiver that feeds it from any
// thread that logs.
#pragma once
#include <QDockWidget>
#include <QString>

#include "uni/log_forwarder.h"

class QAction;
class QMenu;
class QTextEdit;

class VxLogView : public QDockWidget {
  Q_OBJECT

 public:
  explicit VxLogView(QWidget* parent = nullptr);

  QTextEdit* textEdit() const { return textEdit_; }
  bool autoscroll() const { return autoscroll_; }

 public slots:
  // Any thread: a call from another thread is queued to the dock's.
  void appendLog(const QString& text);

 private slots:
  void clearLog();
  void toggleAutoscroll();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QTextEdit* textEdit_;
  QMenu* contextMenu_;
  QAction* clearAction_;
  QAction* autoscrollAction_;
  bool autoscroll_ = true;
};

// Hands every record to the view as "<channel>: <message>" (an empty
// channel for a record without one). The view must outlive the sink that
// holds the receiver.
class ViewLogReceiver : public uni::log::UniLogReceiver {
 public:
  explicit ViewLogReceiver(VxLogView* view) : view_(view) {}
  void receive(const uni::log::UniLogRecord& record) override;

 private:
  VxLogView* view_;
};
