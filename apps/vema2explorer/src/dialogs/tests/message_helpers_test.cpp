// The modal message helpers as a user meets them: the dialog they show over
// the window, its text, and the answer a button gives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "support/status_texts.h"

namespace {

struct Seen {
  QString title;
  QString text;
  QPoint centre;
};

// Once the helper's dialog is up: what it shows, then a click on `button`.
void whenShown(Seen& seen, const char* button) {
  QTimer::singleShot(0, [&seen, button] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_TRUE(dialog);
    seen.title = dialog->windowTitle();
    if (auto* label = dialog->findChild<QLabel*>("m_Text")) seen.text = label->text();
    seen.centre = dialog->frameGeometry().center();
    auto* b = dialog->findChild<QPushButton*>(button);
    ASSERT_TRUE(b) << button;
    QTest::mouseClick(b, Qt::LeftButton);
  });
}

TEST(MessageHelpers, StatusMessageOverTheWindow) {
  QWidget window;
  window.setGeometry(100, 100, 615, 410);
  window.show();
  Seen seen;
  whenShown(seen, "m_Btn_OK");
  vema2explorer::showStatusMessage("Status", 12345, &window);
  EXPECT_EQ(seen.title, "Status");
  EXPECT_EQ(seen.text, "Unknown error encountered!\r\nError code 12345.");
  // Centred over the window's area less 15 pixels across and 10 down.
  const QPoint expected = QRect(100, 100, 600, 400).center();
  EXPECT_LE((seen.centre - expected).manhattanLength(), 2) << seen.centre.x() << "," << seen.centre.y();

  whenShown(seen, "m_Btn_OK");
  vema2explorer::showStatusMessage("Status", 2, &window);
  EXPECT_EQ(seen.text, "System error!\r\nlibvmpxi_api.so not found.\nThe application will terminate.");
}

TEST(MessageHelpers, AskYesNoAnswers) {
  const struct {
    const char* button;
    int answer;
  } cases[] = {{"m_Btn_OK", 3}, {"m_Btn_Cancel", 1}};
  for (const auto& c : cases) {
    Seen seen;
    whenShown(seen, c.button);
    EXPECT_EQ(vema2explorer::askYesNo("Question", "Go on?", nullptr), c.answer) << c.button;
    EXPECT_EQ(seen.text, "Go on?") << c.button;
  }
}

}  // namespace
