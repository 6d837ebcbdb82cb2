// Copies the selected block of a table with the standard copy key, as
// tab-separated lines that spreadsheet programs read as a table. Created
// as a child of its table widget and installed on it. GUI thread only.
#pragma once
#include <QObject>

class CopyEventFilter : public QObject {
  Q_OBJECT

 public:
  explicit CopyEventFilter(QObject* parent = nullptr) : QObject(parent) {}

  bool eventFilter(QObject* watched, QEvent* event) override;
};
