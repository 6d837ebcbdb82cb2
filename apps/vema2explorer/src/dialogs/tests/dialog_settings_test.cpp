// The settings dialog under a real X server, driven as a user drives it.
#include "dialogs/dialog_settings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "fixed_interfaces.h"
#include "gui_test_support.h"
#include "korva_test/plat_root.h"
#include "support/translation_manager.h"

namespace {

using settings_test::FixedInterfaces;

// The dialogs in these tests take the computer's interfaces from `source_` and not from the
// machine the test runs on. They get its address, and as a member it outlives the dialogs that a
// test body creates. A test may change the list between calls.
class DialogSettingsTest : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    PlatRootFixture::SetUp();
    source_.list = settings_test::typicalComputer();
  }
  static QStringList items(const DialogSettings& dialog, const char* name) {
    auto* box = dialog.findChild<QComboBox*>(name);
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
  }
  static QString current(const DialogSettings& dialog, const char* name) {
    return dialog.findChild<QComboBox*>(name)->currentText();
  }
  static QLineEdit* edit(const DialogSettings& dialog, const char* name) { return dialog.findChild<QLineEdit*>(name); }
  FixedInterfaces source_;
};

TEST_F(DialogSettingsTest, ListsTheUsableInterfaces) {
  DialogSettings dialog(&source_, nullptr);
  EXPECT_EQ(items(dialog, "m_NodeInterface"), (QStringList{"AUTO", "10.0.0.6 (eth1)", "Off"}));
  // interfaces() is looked up by key and not by position: with a single entry, at(3) still finds
  // the one of 10.0.0.6.
  ASSERT_EQ(dialog.interfaces().size(), 1u);
  EXPECT_EQ(dialog.interfaces().at(3).address, "10.0.0.6");
  EXPECT_EQ(dialog.interfaces().at(3).netmask, "255.255.0.0");

  dialog.setOpenedWithShift(true);
  // With Shift, a setting whose address belongs to no listed interface is taken as a manual one,
  // and the address field opens for editing.
  dialog.setNetworkInterface({0, 7, "10.1.2.3", "255.255.255.0", "Mine"});
  EXPECT_EQ(items(dialog, "m_NodeInterface"), (QStringList{"AUTO", "10.0.0.6 (eth1)", "Off", "Manual Configuration"}));
  EXPECT_EQ(current(dialog, "m_NodeInterface"), "Manual Configuration");
  EXPECT_TRUE(edit(dialog, "opNodeAddress")->isEnabled());
  EXPECT_EQ(edit(dialog, "opNodeAddress")->text(), "10.1.2.3");

  // The dialog does not hold on to the interfaces of its first fill: after the source is emptied,
  // these calls rebuild the list without the one interface and, with Shift off, without the manual
  // entry.
  source_.list.clear();
  dialog.setOpenedWithShift(false);
  dialog.setNetworkInterface({0, 0, "", "", ""});
  EXPECT_EQ(items(dialog, "m_NodeInterface"), (QStringList{"AUTO", "Off"}));
}

// Which item the setting in force selects, and what the dialog hands back.
TEST_F(DialogSettingsTest, SelectsTheSettingInForce) {
  const struct {
    NetInterfaces setting;
    bool shift;
    const char* selected;
    bool editable;
    // The index comes back as -1 except for the manual choice, which keeps the one it came with: 7
    // stays 7 there, while the 7 of the first row is dropped.
    NetInterfaces handedBack;
  } cases[] = {
      {{1, 7, "10.1.2.3", "255.255.255.0", "Mine"}, true, "AUTO", false, {1, -1, "", "", ""}},
      {{0, -1, "10.0.0.6", "255.255.0.0", "Off"}, false, "Off", false, {0, -1, "", "", "Off"}},
      {{0, -1, "10.0.0.6", "255.255.0.0", "eth1"},
       false,
       "10.0.0.6 (eth1)",
       false,
       {0, -1, "10.0.0.6", "255.255.0.0", "eth1"}},
      {{0, -1, "10.9.9.9", "255.0.0.0", "gone"}, false, "AUTO", false, {1, -1, "", "", ""}},
      // The manual choice asks the typed addresses only: it is handed back
      // as no automatic choice, under its own name.
      {{0, 7, "10.9.9.9", "255.0.0.0", "gone"},
       true,
       "Manual Configuration",
       true,
       {0, 7, "10.9.9.9", "255.0.0.0", "Manual Configuration"}},
      // A manual setting in force is offered and selected without Shift.
      {{0, -1, "127.0.0.1 10.9.9.9", "255.0.0.0", "Manual Configuration"},
       false,
       "Manual Configuration",
       true,
       {0, -1, "127.0.0.1 10.9.9.9", "255.0.0.0", "Manual Configuration"}},
  };
  for (const auto& c : cases) {
    DialogSettings dialog(&source_, nullptr);
    dialog.setOpenedWithShift(c.shift);
    dialog.setNetworkInterface(c.setting);
    EXPECT_EQ(current(dialog, "m_NodeInterface"), c.selected) << c.selected;
    EXPECT_EQ(edit(dialog, "opNodeAddress")->isEnabled(), c.editable) << c.selected;
    EXPECT_EQ(edit(dialog, "opNodeNetmask")->isEnabled(), c.editable) << c.selected;
    NetInterfaces out;
    dialog.networkInterface(out);
    EXPECT_EQ(out.mode, c.handedBack.mode) << c.selected;
    EXPECT_EQ(out.index, c.handedBack.index) << c.selected;
    EXPECT_EQ(out.address, c.handedBack.address) << c.selected;
    EXPECT_EQ(out.netmask, c.handedBack.netmask) << c.selected;
    EXPECT_EQ(out.name, c.handedBack.name) << c.selected;
  }
}

TEST_F(DialogSettingsTest, ManualConfigurationHandsBackWhatTheUserTyped) {
  DialogSettings dialog(&source_, nullptr);
  dialog.setOpenedWithShift(true);
  dialog.setNetworkInterface({0, 0, "127.0.1.1", "255.255.255.0", "Manual Configuration"});
  NetInterfaces out;
  const int result = gui_test::runModal(dialog, [&] {
    QLineEdit* address = edit(dialog, "opNodeAddress");
    address->selectAll();
    QTest::keyClicks(address, "192.168.7.1");
    QTest::mouseClick(dialog.findChild<QPushButton*>("m_btn_ok"), Qt::LeftButton);
  });
  EXPECT_EQ(result, 1);
  dialog.networkInterface(out);
  EXPECT_EQ(out.mode, 0);
  EXPECT_EQ(out.name, "Manual Configuration");
  EXPECT_EQ(out.address, "192.168.7.1");
  EXPECT_EQ(out.netmask, "255.255.255.0");
}

// "Ok" on typed words that are no IPv4 addresses names each of them first:
// "Cancel" keeps the dialog open as typed, "Yes" keeps only the addresses;
// addresses alone are taken at once.
TEST_F(DialogSettingsTest, ManualWordsThatAreNoAddressesAreNamedFirst) {
  const struct {
    const char* typed;
    std::vector<const char*> answers;  // the question's buttons, in turn
    const char* named;                 // what the question names
    const char* handedBack;
  } cases[] = {
      {"10.0.0.9, 127.0.0.2", {}, nullptr, "10.0.0.9, 127.0.0.2"},
      {"abc 300.1.1.1 127.0.0.2",
       {"m_Btn_Cancel", "m_Btn_OK"},
       "'abc', '300.1.1.1'.\nNodes asked: 127.0.0.2.",
       "127.0.0.2"},
      {"1.2.3 nonsense;255.255.255.255",
       {"m_Btn_OK"},
       "'1.2.3', 'nonsense', '255.255.255.255'.\nNodes asked: none.",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    DialogSettings dialog(&source_, nullptr);
    dialog.setOpenedWithShift(true);
    dialog.setNetworkInterface({0, 0, "127.0.1.1", "255.255.255.0", "Manual Configuration"});
    std::vector<QString> questions;
    QObject thisCase;  // a question that never came leaves no timer for the next case
    const int result = gui_test::runModal(dialog, [&] {
      QLineEdit* address = edit(dialog, "opNodeAddress");
      address->selectAll();
      QTest::keyClicks(address, c.typed);
      for (const char* answer : c.answers) {
        // The click on "Ok" below does not return while the question is open, so the answer has to
        // be queued before it. The timer then fires inside the question's own event loop, where
        // the question is the active modal widget.
        QTimer::singleShot(50, &thisCase, [&questions, answer] {
          QWidget* question = QApplication::activeModalWidget();
          ASSERT_NE(question, nullptr);
          ASSERT_EQ(question->objectName(), "DialogDecisionYesNo");
          questions.push_back(question->findChild<QLabel*>("m_Text")->text());
          question->findChild<QPushButton*>(answer)->click();
        });
        QTest::mouseClick(dialog.findChild<QPushButton*>("m_btn_ok"), Qt::LeftButton);
        // After "Cancel" the loop goes on with the next answer on the same dialog, so the row with
        // two answers gets its question twice.
        if (std::string(answer) == "m_Btn_Cancel") {
          EXPECT_TRUE(dialog.isVisible());
          EXPECT_EQ(address->text(), c.typed);
        }
      }
      // No timer is queued for this row, as its click must close the dialog without a question.
      if (c.answers.empty()) QTest::mouseClick(dialog.findChild<QPushButton*>("m_btn_ok"), Qt::LeftButton);
    });
    EXPECT_EQ(result, 1);
    // Has to end the test on a mismatch: the row without answers has a null `named`, and equal
    // counts keep the loop below from using it.
    ASSERT_EQ(questions.size(), c.answers.size());
    for (const QString& question : questions) {
      EXPECT_TRUE(question.contains(c.named)) << question.toStdString();
      EXPECT_TRUE(question.startsWith("These words are no IPv4 addresses and are left out: "))
          << question.toStdString();
    }
    NetInterfaces out;
    dialog.networkInterface(out);
    EXPECT_EQ(out.name, "Manual Configuration");
    EXPECT_EQ(out.address, c.handedBack);
  }
}

// simAsHardware() gives the state of the box however the dialog was closed. "Cancel" does not undo
// the tick, so a caller has to look at the result, 1 for "Ok" and 0 for "Cancel", before using the
// value.
TEST_F(DialogSettingsTest, OkAcceptsAndCancelDoesNot) {
  for (const char* button : {"m_btn_ok", "m_btn_cancel"}) {
    DialogSettings dialog(&source_, nullptr);
    dialog.setSimAsHardware(false);
    const int result = gui_test::runModal(dialog, [&] {
      // On the box itself: the widget is wider than its text.
      auto* box = dialog.findChild<QCheckBox*>("m_sim_as_hw");
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
      QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
    });
    EXPECT_EQ(result, std::string(button) == "m_btn_ok" ? 1 : 0) << button;
    EXPECT_TRUE(dialog.simAsHardware()) << button;
  }
}

TEST_F(DialogSettingsTest, ThemeAndLanguageFromTheStore) {
  QSettings store((root() / "settings.ini").string().c_str(), QSettings::IniFormat);
  store.setValue("Settings/ColorTheme", "dark");
  store.setValue("Settings/FactoryMenu", true);
  store.setValue("Settings/Language", "");
  auto manager = std::make_shared<TranslationManager>("olv", nullptr);
  manager->setFolder(KORVA_EXPLORER_TRANSLATIONS);

  DialogSettings dialog(&source_, nullptr);
  // Set to the opposite of the store's value, so showFactoryMenu() can be true below only if the
  // dialog has read the store.
  dialog.setShowFactoryMenu(false);
  dialog.setSettingsStore(&store);
  dialog.setTranslationManager(manager);
  EXPECT_TRUE(dialog.showFactoryMenu());
  QSignalSpy themes(&dialog, &DialogSettings::selectColorTheme);
  QSignalSpy languages(&dialog, &DialogSettings::selectLanguage);
  gui_test::runModal(dialog, [&] {
    EXPECT_EQ(current(dialog, "m_color_mode"), "dark");
    // A stored empty language is English.
    EXPECT_EQ(items(dialog, "m_language"),
              (QStringList{"de - (German)", "en - (English International)", "zh - (Chinese)"}));
    EXPECT_EQ(current(dialog, "m_language"), "en - (English International)");
    EXPECT_TRUE(dialog.findChild<QCheckBox*>("m_show_factory_menu")->isChecked());
    auto* theme = dialog.findChild<QComboBox*>("m_color_mode");
    // setCurrentIndex() does not emit activated(), which stands for a choice made by the user, so
    // the test emits it itself. The signal carries "default", yet the refilled box returns to
    // "dark", because the store still holds that.
    theme->setCurrentIndex(0);
    emit theme->activated(0);
    auto* language = dialog.findChild<QComboBox*>("m_language");
    language->setCurrentIndex(0);
    emit language->activated(0);
    // The lists are filled again: the theme from the store's choice.
    EXPECT_EQ(current(dialog, "m_color_mode"), "dark");
    EXPECT_EQ(current(dialog, "m_language"), "de - (German)");
    dialog.close();
  });
  EXPECT_EQ(themes.size(), 1);
  EXPECT_EQ(themes.at(0).at(0).toString(), "default");
  ASSERT_EQ(languages.size(), 1);
  // The signal carries the bare code and not the entry's whole text "de - (German)".
  EXPECT_EQ(languages.at(0).at(0).toString(), "de");
  EXPECT_EQ(dialog.windowTitle(), "Settings");
}

// The null parent is the point here: with no parent to take a picture from, the label must still
// hold one, and its size is checked as well.
TEST_F(DialogSettingsTest, KeepsItsOwnIconWithoutAThemedParent) {
  DialogSettings dialog(&source_, nullptr);
  const QPixmap picture = dialog.findChild<QLabel*>("m_icon")->pixmap(Qt::ReturnByValue);
  EXPECT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(64, 64));
}

}  // namespace
