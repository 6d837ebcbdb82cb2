// What the window's and the dialog's forms share: a widget with its
// object name, and a box that does not hold up its caller.
#pragma once
#include <QtWidgets/QMessageBox>

namespace korva_cal_window {

template <typename W>
W* named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// The start or the action goes on behind the box; it goes when closed.
inline void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                    const char* name = "") {
  auto* box = new QMessageBox(icon, title, text, QMessageBox::Close, parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setObjectName(name);
  box->show();
}

}  // namespace korva_cal_window
