// What the dialogs' tests answer inside a dialog's own modal run: the
// message boxes it opens (their title and text kept) and the file dialogs,
// each once it is up, so that a box that never comes fails the test
// instead of hanging it.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>

#include "gui_test_support.h"

// Failures show texts, not their code units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace dialog_test {

// What a message box showed before it was answered.
struct Seen {
  QString title;
  QString text;
  int boxes = 0;
};

// Answers the next modal box that is not `under` with a click on `button`
// (m_Btn_OK answers Yes and closes an error box, m_Btn_Cancel answers No),
// once it is up; gives up after 5 s, so that a box that never comes fails
// the test through `seen` instead of hanging it. `then` runs just before
// the click (to wait for the box that follows).
inline void answerNextBox(QWidget* under, Seen& seen, const char* button, std::function<void()> then = {}) {
  // Goes with the dialog, so that a box never answered cannot reach a
  // later test.
  auto* poll = new QTimer(under);
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, under, &seen, button, then] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr || box == under) {
      if (++*tries > 500) poll->deleteLater();
      return;
    }
    poll->stop();
    poll->deleteLater();
    ++seen.boxes;
    seen.title = box->windowTitle();
    if (auto* label = box->findChild<QLabel*>("m_Text")) seen.text = label->text();
    auto* b = box->findChild<QPushButton*>(button);
    ASSERT_TRUE(b) << button;
    if (then) then();
    QTest::mouseClick(b, Qt::LeftButton);
  });
  poll->start(10);
}

// gui_test::runModal, and a box the test did not expect (a question or an
// error the dialog should not have shown) fails the test and is closed,
// from 8 s on, so that a fault cannot hang the program inside it.
inline int runDialog(QDialog& dialog, const std::function<void()>& act) {
  auto* guard = new QTimer(&dialog);
  QObject::connect(guard, &QTimer::timeout, [&dialog, guard] {
    guard->setInterval(100);
    while (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      if (box == &dialog) break;
      ADD_FAILURE() << "an unanswered box: " << box->windowTitle().toStdString();
      box->reject();
      QApplication::processEvents();
    }
  });
  guard->start(8000);
  return gui_test::runModal(dialog, act);
}

// Answers the next file dialog once it is up: `pick` looks at it and
// gives the file to accept, or an empty text to cancel it. Gives up after
// 5 s.
inline void answerFileDialog(QWidget* under, std::function<QString(QFileDialog&)> pick) {
  auto* poll = new QTimer(under);
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, pick] {
    auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!box) {
      if (++*tries > 500) poll->deleteLater();
      return;
    }
    poll->stop();
    poll->deleteLater();
    const QString file = pick(*box);
    QDialog* dialog = box;
    if (file.isEmpty()) {
      dialog->reject();
    } else {
      box->selectFile(file);
      dialog->accept();
    }
  });
  poll->start(10);
}

}  // namespace dialog_test
