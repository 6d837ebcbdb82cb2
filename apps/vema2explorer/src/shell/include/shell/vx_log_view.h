// The main window's log dock (shell/view_log_receiver.h feeds it from any
// thread that logs).
#pragma once
#include <QDockWidget>
#include <QString>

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
