// The message dialogs as the shell builds and runs them: which button gives
// which result, the keys and the window's close, their forms.
#include "widgets/message_dialogs.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <memory>

#include "gui_test_support.h"

namespace {

// Builds the message dialogs, ends them by a button, a key or the window's close, and compares the
// result code they hold afterwards: 3 for the accepting button, 2 for discarding, 1 for
// cancelling. Further tests show the dialogs without a modal loop and measure their size, labels
// and pixels. Widgets are looked up by object name, so renaming one in a form breaks the tests
// here. The modal runs go through gui_test::runModal, which fails a test whose dialog does not
// close.
QPushButton* buttonOf(QDialog& dialog, const char* name) {
  auto* button = dialog.findChild<QPushButton*>(name);
  EXPECT_NE(button, nullptr) << name;
  return button;
}

TEST(CDecisionDialog, EachButtonGivesItsResult) {
  const struct {
    const char* button;
    int result;
  } cases[] = {{"m_Btn_OK", 3}, {"m_Btn_Discard", 2}, {"m_Btn_Cancel", 1}};
  // Each button gets a fresh dialog, so no result is left over from the run before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    CDecisionDialog dialog("", "There are unsaved changes.", true, nullptr);
    EXPECT_EQ(buttonOf(dialog, "m_Btn_OK")->text(), "Save");
    EXPECT_EQ(buttonOf(dialog, "m_Btn_Discard")->text(), "Discard");
    EXPECT_EQ(buttonOf(dialog, "m_Btn_Cancel")->text(), "Cancel");
    // The click is made from within the modal loop. Capturing by reference holds, as runModal
    // returns only after that loop has ended. The result is then read from the dialog, not from
    // runModal's return value.
    gui_test::runModal(dialog, [&] { QTest::mouseClick(buttonOf(dialog, c.button), Qt::LeftButton); });
    EXPECT_EQ(dialog.getResultCode(), c.result);
    EXPECT_FALSE(dialog.isVisible());
  }
}

TEST(CDecisionDialog, WithoutTheFlagDiscardIsHiddenAndDisabled) {
  CDecisionDialog dialog("t", "x", false, nullptr);
  QPushButton* discard = buttonOf(dialog, "m_Btn_Discard");
  // The checks run while the dialog is shown: before that, every child reports itself as not
  // visible, and the first one would pass whatever the flag does.
  gui_test::runModal(dialog, [&] {
    EXPECT_FALSE(discard->isVisible());
    EXPECT_FALSE(discard->isEnabled());
    // A click that reaches it anyway changes nothing.
    discard->click();
    EXPECT_TRUE(dialog.isVisible());
    dialog.close();
  });
  // Closing the window counts as Cancel, so the click on Discard has left no 2 behind.
  EXPECT_EQ(dialog.getResultCode(), 1);
}

TEST(CDecisionDialog, EnterTakesCancel) {
  CDecisionDialog dialog("t", "x", true, nullptr);
  gui_test::runModal(dialog, [&] {
    // The focus is put on Save and the key is sent to the dialog itself. A result of 3 would mean
    // that Enter follows the focus; 1 shows that it goes to Cancel regardless.
    buttonOf(dialog, "m_Btn_OK")->setFocus();
    QTest::keyClick(&dialog, Qt::Key_Return);
  });
  EXPECT_EQ(dialog.getResultCode(), 1);
}

// The three dialogs that have a result, each ended without a button.
struct ResultDialog {
  const char* what;
  std::function<std::unique_ptr<QDialog>()> make;
  // Takes the base class, as QDialog has no getResultCode(). Each entry casts back to the type its
  // own `make` built, so the two must be changed together.
  std::function<int(QDialog&)> result;
};

std::vector<ResultDialog> resultDialogs() {
  return {
      {"decision", [] { return std::make_unique<CDecisionDialog>("t", "x", true, nullptr); },
       [](QDialog& d) { return static_cast<CDecisionDialog&>(d).getResultCode(); }},
      {"yes or no", [] { return std::make_unique<CDecisionDialogYesNo>("t", "x", nullptr); },
       [](QDialog& d) { return static_cast<CDecisionDialogYesNo&>(d).getResultCode(); }},
      {"error", [] { return std::make_unique<CErrorDialog>("t", "x", nullptr); },
       [](QDialog& d) { return static_cast<CErrorDialog&>(d).getResultCode(); }},
  };
}

// Both ways out run on every kind, each on a new dialog, and must give the same 1 as the Cancel
// button.
TEST(ResultDialogs, EscapeAndTheWindowsCloseGiveCancel) {
  for (const ResultDialog& kind : resultDialogs()) {
    SCOPED_TRACE(kind.what);
    {
      std::unique_ptr<QDialog> dialog = kind.make();
      gui_test::runModal(*dialog, [&] { QTest::keyClick(dialog.get(), Qt::Key_Escape); });
      EXPECT_EQ(kind.result(*dialog), 1);
    }
    {
      std::unique_ptr<QDialog> dialog = kind.make();
      // Closing the QWindow takes the path of a close from the window system, not a direct call of
      // the widget's close(). The handle exists only once the native window does, which is so
      // inside the modal run.
      gui_test::runModal(*dialog, [&] { dialog->windowHandle()->close(); });
      EXPECT_FALSE(dialog->isVisible());
      EXPECT_EQ(kind.result(*dialog), 1);
    }
  }
}

TEST(ResultDialogs, TheAcceptingButton) {
  CDecisionDialogYesNo question("t", "x", nullptr);
  EXPECT_EQ(buttonOf(question, "m_Btn_OK")->text(), "Yes");
  gui_test::runModal(question, [&] { QTest::mouseClick(buttonOf(question, "m_Btn_OK"), Qt::LeftButton); });
  EXPECT_EQ(question.getResultCode(), 3);
  CDecisionDialogYesNo cancelled("t", "x", nullptr);
  gui_test::runModal(cancelled, [&] { QTest::mouseClick(buttonOf(cancelled, "m_Btn_Cancel"), Qt::LeftButton); });
  EXPECT_EQ(cancelled.getResultCode(), 1);
  CErrorDialog error("t", "x", nullptr);
  EXPECT_EQ(buttonOf(error, "m_Btn_OK")->text(), "Ok");
  gui_test::runModal(error, [&] { QTest::mouseClick(buttonOf(error, "m_Btn_OK"), Qt::LeftButton); });
  EXPECT_EQ(error.getResultCode(), 3);
  // The notification is only checked for having closed; the table of result dialogs leaves it out
  // too.
  CNotifyDialog notification("t", "x", nullptr);
  gui_test::runModal(notification, [&] { QTest::mouseClick(buttonOf(notification, "m_Btn_OK"), Qt::LeftButton); });
  EXPECT_FALSE(notification.isVisible());
}

// The two messages that have one button close with Enter, whatever has the
// focus, as the questions are answered with it; the error's is its "Ok".
TEST(ResultDialogs, EnterClosesAMessage) {
  CErrorDialog error("t", "x", nullptr);
  gui_test::runModal(error, [&] { QTest::keyClick(&error, Qt::Key_Return); });
  EXPECT_FALSE(error.isVisible());
  EXPECT_EQ(error.getResultCode(), 3);
  CNotifyDialog notification("t", "x", nullptr);
  // Key_Enter is the keypad's key and Key_Return, used for the error above, the main one.
  gui_test::runModal(notification, [&] { QTest::keyClick(&notification, Qt::Key_Enter); });
  EXPECT_FALSE(notification.isVisible());
}

// Pins what the four forms must keep: name, size, modality, icon, label and button sizes. A
// deliberate change to a form needs its row changed here.
TEST(MessageDialogs, Forms) {
  const struct {
    const char* form;
    std::function<std::unique_ptr<QDialog>()> make;
    QSize size;
    // Whether the form has the label "lbl_pic". The check compares presence with this flag, so the
    // notification fails if it gains a picture just as the others do if they lose theirs.
    bool picture;
  } cases[] = {
      {"DialogDecision", [] { return std::make_unique<CDecisionDialog>("T", "x", true, nullptr); }, {329, 179}, true},
      {"DialogDecisionYesNo",
       [] { return std::make_unique<CDecisionDialogYesNo>("T", "x", nullptr); },
       {320, 179},
       true},
      {"DialogErrorInfo", [] { return std::make_unique<CErrorDialog>("T", "x", nullptr); }, {320, 177}, true},
      {"DialogNotification", [] { return std::make_unique<CNotifyDialog>("T", "x", nullptr); }, {323, 169}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    std::unique_ptr<QDialog> dialog = c.make();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    EXPECT_EQ(dialog->objectName(), c.form);
    // Measured with a one-letter text and without adjustSize(), so no long message has stretched
    // the form.
    EXPECT_EQ(dialog->size(), c.size);
    EXPECT_EQ(dialog->windowTitle(), "T");
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(dialog->windowIcon().isNull());
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(dialog->findChild<QLabel*>("lbl_pic") != nullptr, c.picture);
    auto* text = dialog->findChild<QLabel*>("m_Text");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->wordWrap());
    EXPECT_EQ(text->alignment(), Qt::AlignCenter);
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      EXPECT_EQ(button->minimumSize(), QSize(85, 40)) << button->objectName().toStdString();
  }
}

TEST(CErrorDialog, ShowsTheErrorPicture) {
  CErrorDialog dialog("Error", "Board not found", nullptr);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* picture = dialog.findChild<QLabel*>("lbl_pic");
  ASSERT_NE(picture, nullptr);
  // The region below rests on this size: from 16 to 47 in both directions is the middle of a 64 x
  // 64 picture. With the default tolerance of 40, a pixel there counts as red from 160 to 240 in
  // red and up to 70 in green and blue.
  EXPECT_EQ(picture->size(), QSize(64, 64));
  EXPECT_TRUE(gui_test::paintsSomething(*picture));
  // The picture is a red disc.
  EXPECT_TRUE(gui_test::paintsColour(*picture, QRect(16, 16, 32, 32), QColor(200, 30, 30)));
  // The counter-check, in the dialog's coordinates: x from 200 to 299 and y from 130 to 159 lie
  // within the 320 x 177 form. Without it, a dialog painted red all over would pass.
  EXPECT_FALSE(gui_test::paintsColour(dialog, QRect(200, 130, 100, 30), QColor(200, 30, 30)))
      << "only the picture is red";
}

TEST(MessageDialogs, ALongTextWrapsAndTheWindowStaysBounded) {
  // Two texts of 600 characters each: this one has no space to wrap at, while the other, 100 times
  // "word, ", can wrap after every word.
  const std::string text(600, 'w');
  std::string words;
  for (int i = 0; i < 100; ++i) words += "word, ";
  CNotifyDialog dialog("t", words.c_str(), nullptr);
  CDecisionDialog decision("t", text.c_str(), true, nullptr);
  for (QDialog* d : {static_cast<QDialog*>(&dialog), static_cast<QDialog*>(&decision)}) {
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    // Resizes to the size hint for the text, which is the size that the bounds below are meant
    // for.
    d->adjustSize();
    EXPECT_LE(d->width(), 370);
    EXPECT_LE(d->height(), 400);
    EXPECT_TRUE(d->findChild<QLabel*>("m_Text")->wordWrap());
  }
}

// Failure messages that name long paths, in each of the four dialogs as the
// shell shows them (sized to their hint): the label holds its whole text and
// lies inside the window, which stays within 370 x 400; a path the window
// cannot hold is cut in its middle, and the cause after it is read whole.
TEST(MessageDialogs, ALongMessageIsReadWhole) {
  QString deep = "/srv";
  // Sixty folders of 36 or 37 characters make a path of about 2,200, far more than the box can
  // show. The other path below is short enough to be shown whole, but one of its folder names is
  // wider than the box.
  for (int i = 0; i < 60; ++i) deep += QString("/folder-%1-of-the-measurement-archive").arg(i);
  const QString wide = "/tmp/a_folder_whose_name_is_wider_than_any_message_box_of_the_explorer_could_be/demo.xml";
  const struct {
    const char* what;
    // `cause` is the tail of `text` that must survive any shortening. It is written out again
    // rather than computed, so both strings have to be edited together.
    QString text, cause;
    bool whole;
  } texts[] = {
      {"a folder wider than the box",
       "Failed to load simulation configuration!\n'" + wide +
           "' cannot be used: /vmpxi_api_config/Configuration/Simulation/SimulationMode holds 'simmode_force'.",
       "' cannot be used: /vmpxi_api_config/Configuration/Simulation/SimulationMode holds 'simmode_force'.", true},
      {"a path longer than the box can hold",
       "The API configuration was not saved.\n'" + deep +
           "/vmpxi_api_config.xml' could not be written: no space left on the device.",
       "/vmpxi_api_config.xml' could not be written: no space left on the device.", false},
  };
  const struct {
    const char* form;
    std::function<std::unique_ptr<QDialog>(const std::string&)> make;
  } dialogs[] = {
      {"error", [](const std::string& t) { return std::make_unique<CErrorDialog>("System", t, nullptr); }},
      {"notification",
       [](const std::string& t) { return std::make_unique<CNotifyDialog>("System", t.c_str(), nullptr); }},
      {"yes or no",
       [](const std::string& t) { return std::make_unique<CDecisionDialogYesNo>("System", t.c_str(), nullptr); }},
      {"decision",
       [](const std::string& t) { return std::make_unique<CDecisionDialog>("System", t.c_str(), true, nullptr); }},
  };
  // Four dialogs with two texts each give eight runs; the trace names the pair that failed.
  for (const auto& dialogCase : dialogs)
    for (const auto& textCase : texts) {
      SCOPED_TRACE(std::string(dialogCase.form) + ", " + textCase.what);
      std::unique_ptr<QDialog> dialog = dialogCase.make(textCase.text.toStdString());
      dialog->adjustSize();
      dialog->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
      auto* label = dialog->findChild<QLabel*>("m_Text");
      ASSERT_NE(label, nullptr);
      // Compared with the empty string rather than tested for emptiness, so a failure prints the
      // measured sizes.
      EXPECT_EQ(gui_test::textCutOff(*label), "");
      EXPECT_LE(dialog->width(), 370);
      EXPECT_LE(dialog->height(), 400);
      // U+200B is the zero-width space, an invisible place where a line may break. Any in the
      // label are taken out of this copy before comparing, as they would make the text differ from
      // the message given; the label itself is not changed.
      const QString shown = label->text().remove(QChar(0x200B));
      EXPECT_TRUE(shown.endsWith(textCase.cause)) << shown.toStdString();
      if (textCase.whole) {
        // Equality also shows that nothing was cut: a text that fits must not be shortened.
        EXPECT_EQ(shown, textCase.text);
      } else {
        // The start is kept up to the first folder and the cause is already checked at the end, so
        // the ellipsis, U+2026, has to stand between them, in the path.
        EXPECT_TRUE(shown.startsWith("The API configuration was not saved.\n'/srv/folder-0-")) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
      }
    }
}

}  // namespace
