// The three EEPROM entry dialogs under a real X server, driven as a user
// drives them, over a model whose answers the test sets.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTranslator>
#include <memory>

#include "dialogs/dialog_set_con_eeprom.h"
#include "dialogs/dialog_set_device_eeprom.h"
#include "dialogs/dialog_set_eeprom.h"
#include "gui_test_support.h"
#include "recording_model.h"

namespace {

using eeprom_test::RecordingModel;

QStringList items(const QDialog& dialog) {
  auto* box = dialog.findChild<QComboBox*>("cmb_Models");
  QStringList texts;
  for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
  return texts;
}
QString current(const QDialog& dialog) { return dialog.findChild<QComboBox*>("cmb_Models")->currentText(); }
QTextEdit* serialField(const QDialog& dialog) { return dialog.findChild<QTextEdit*>("edSerial"); }
QPushButton* button(const QDialog& dialog, const char* name) { return dialog.findChild<QPushButton*>(name); }
QString labelText(const QDialog& dialog, const char* name) { return dialog.findChild<QLabel*>(name)->text(); }

// Clicks a button from within the modal run and hands back the result code.
template <class Dialog>
std::int32_t clickInModalRun(Dialog& dialog, const char* name) {
  gui_test::runModal(dialog, [&] { QTest::mouseClick(button(dialog, name), Qt::LeftButton); });
  return dialog.resultCode();
}

class EepromDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_.base = {0, "KORVA-4130-LV", "0x2000001", "0x0107", "12", true};
    model_.baseEntries = {{"0x2000001", "KORVA-4130-LV", "0x0107"},
                          {"0x2000003", "KORVA-4131-MULTI", "0x0101"},
                          {"0x2000002", "KORVA-4130-LV-L1B", "0x0102"}};
    item_->setBoardId(3);
  }
  RecordingModel model_;
  std::shared_ptr<exq::DeviceItem> item_ = std::make_shared<exq::DeviceItem>();
};

TEST_F(EepromDialogsTest, BaseFormAndListForTheBoard) {
  CDialogSetEEPROM dialog(nullptr);
  dialog.loadEepromData(&model_, item_, 3);
  EXPECT_EQ(dialog.windowTitle(), "Select Base EEPROM");
  EXPECT_EQ(dialog.objectName(), "DialogSetEEPROM");
  EXPECT_EQ(dialog.size(), QSize(574, 300));
  EXPECT_EQ(labelText(dialog, "label_2"), "    Configure Base EEPROM");
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
  EXPECT_EQ(items(dialog), (QStringList{"KORVA-4130-LV    Model:0x2000001          Revision:0x0107",
                                        "KORVA-4130-LV-L1B    Model:0x2000002          Revision:0x0102"}));
  EXPECT_EQ(current(dialog), items(dialog).at(0));
  EXPECT_EQ(serialField(dialog)->toPlainText(), "12");
  QWidget* focused = nullptr;
  bool redCaution = false, greenInfo = false, pictureShown = false;
  gui_test::runModal(dialog, [&] {
    focused = dialog.focusWidget();
    auto* caution = dialog.findChild<QLabel*>("label_3");
    redCaution = gui_test::paintsColour(*caution, caution->rect(), QColor(255, 0, 0));
    auto* info = dialog.findChild<QLabel*>("label_Info");
    greenInfo = gui_test::paintsColour(*info, info->rect(), QColor(0, 128, 0));
    pictureShown = gui_test::paintsSomething(*dialog.findChild<QLabel*>("label"));
    dialog.close();
  });
  EXPECT_EQ(focused, button(dialog, "m_Btn_Cancel"));
  EXPECT_TRUE(redCaution);
  EXPECT_TRUE(greenInfo);
  EXPECT_TRUE(pictureShown) << "the EEPROM picture comes from the resources";
  EXPECT_EQ(labelText(dialog, "label_Info"), "Info: Data source is EEPROM");
  EXPECT_EQ(dialog.resultCode(), 1);
}

TEST_F(EepromDialogsTest, BaseDataSourceNotEepromInRed) {
  model_.base.fromEeprom = false;
  CDialogSetEEPROM dialog(nullptr);
  dialog.loadEepromData(&model_, item_, 3);
  bool red = false, green = true;
  gui_test::runModal(dialog, [&] {
    auto* info = dialog.findChild<QLabel*>("label_Info");
    red = gui_test::paintsColour(*info, info->rect(), QColor(255, 0, 0));
    green = gui_test::paintsColour(*info, info->rect(), QColor(0, 128, 0));
    dialog.close();
  });
  EXPECT_EQ(labelText(dialog, "label_Info"), "Info: Data source is NOT EEPROM");
  EXPECT_TRUE(red);
  EXPECT_FALSE(green);
}

// The board's own entry is current, the later one of two equal entries;
// which entries a word shows; an empty list offers no Store.
TEST_F(EepromDialogsTest, BaseListByIdentificationWord) {
  model_.baseEntries = {{"0x1", "KORVA-4312-dLV", "1"}, {"0x2", "TOLVA-7", "1"},       {"0x3", "KORVA-4110-dLV", "1"},
                        {"0x4", "CONTROLLER-V2", "1"},  {"0x5", "KORVA-4130-LV", "1"}, {"0x6", "CONTROLLER-V2", "1"}};
  const struct {
    std::int32_t word;
    QStringList names;
    bool store;
  } cases[] = {
      {33554437, {"KORVA-4312-dLV", "TOLVA-7", "KORVA-4110-dLV"}, true},
      {-2113929204, {"CONTROLLER-V2", "CONTROLLER-V2"}, true},
      {7, {"KORVA-4312-dLV", "TOLVA-7", "KORVA-4110-dLV", "CONTROLLER-V2", "KORVA-4130-LV", "CONTROLLER-V2"}, true},
      {33554441, {}, false},
  };
  model_.base = {0, "CONTROLLER-V2", "0x6", "1", "AB", false};
  for (const auto& c : cases) {
    model_.word = c.word;
    CDialogSetEEPROM dialog(nullptr);
    dialog.loadEepromData(&model_, item_, 3);
    QStringList names;
    for (const QString& text : items(dialog)) names << text.section(' ', 0, 0);
    EXPECT_EQ(names, c.names) << c.word;
    EXPECT_EQ(button(dialog, "m_Btn_Store")->isEnabled(), c.store) << c.word;
    EXPECT_TRUE(button(dialog, "m_Btn_Erase")->isEnabled()) << c.word;
    if (c.word == -2113929204) {
      EXPECT_EQ(dialog.findChild<QComboBox*>("cmb_Models")->currentIndex(), 1);
    }
  }
}

// What the field keeps of an edit, and how often its check ran: once on
// the edit, once more on a text it put back.
TEST_F(EepromDialogsTest, SerialFieldCheck) {
  const struct {
    const char* read;
    std::function<void(QTextEdit*)> edit;
    const char* kept;
    int checks;
  } cases[] = {
      {"12", [](QTextEdit* f) { QTest::keyClicks(f, "a"); }, "12", 2},
      {"12", [](QTextEdit* f) { QTest::keyClicks(f, "A"); }, "12A", 1},
      {"", [](QTextEdit* f) { f->insertPlainText("1234567890"); }, "12345678", 2},
      {"12", [](QTextEdit* f) { QTest::keyClicks(f, " "); }, "12", 2},
      {"12", [](QTextEdit* f) { QTest::keyClick(f, Qt::Key_Return); }, "12", 2},
      {"1234567", [](QTextEdit* f) { QTest::keyClicks(f, "FF"); }, "1234567F", 3},
      // Typing goes on at the end of a text put back.
      {"12", [](QTextEdit* f) { QTest::keyClicks(f, "x3"); }, "123", 3},
      // A serial number the check would refuse: shown as read, and the
      // first refused edit leaves the empty text.
      {"ab 12", [](QTextEdit* f) { QTest::keyClicks(f, "C"); }, "", 2},
  };
  for (const auto& c : cases) {
    model_.base.serial = c.read;
    CDialogSetEEPROM dialog(nullptr);
    dialog.loadEepromData(&model_, item_, 3);
    QTextEdit* field = serialField(dialog);
    EXPECT_EQ(field->toPlainText(), c.read);
    field->moveCursor(QTextCursor::End);
    QSignalSpy changes(field, &QTextEdit::textChanged);
    c.edit(field);
    EXPECT_EQ(field->toPlainText(), c.kept) << c.read;
    EXPECT_EQ(changes.count(), c.checks) << c.read << " -> " << c.kept;
  }
}

TEST_F(EepromDialogsTest, BaseStore) {
  {
    CDialogSetEEPROM dialog(nullptr);
    dialog.loadEepromData(&model_, item_, 3);
    EXPECT_EQ(clickInModalRun(dialog, "m_Btn_Store"), 0);
    EXPECT_TRUE(model_.calls.empty()) << model_.calls.front();
  }
  {
    CDialogSetEEPROM dialog(nullptr);
    dialog.loadEepromData(&model_, item_, 5);
    dialog.findChild<QComboBox*>("cmb_Models")->setCurrentIndex(1);
    serialField(dialog)->moveCursor(QTextCursor::End);
    QTest::keyClicks(serialField(dialog), "C0");
    EXPECT_EQ(clickInModalRun(dialog, "m_Btn_Store"), 0);
    // The item's board id is what the board is re-initialised by.
    EXPECT_EQ(model_.calls,
              (std::vector<std::string>{"writeBaseEeprom 5 [12C0] [KORVA-4130-LV-L1B] [0x2000002] [0x0102]",
                                        "setFirmwareWriteProtect 5 [on]", "reinitBoard 3", "refreshBoardItem item"}));
  }
}

// The answers the simulated boards do not give: a refused write
// protection, a failed write, a failed erase.
TEST_F(EepromDialogsTest, BaseFailuresBecomeTheResult) {
  model_.protectResult = 260106;
  {
    CDialogSetEEPROM dialog(nullptr);
    dialog.loadEepromData(&model_, item_, 3);
    QTest::keyClicks(serialField(dialog), "9");
    EXPECT_EQ(clickInModalRun(dialog, "m_Btn_Store"), 260106);
    EXPECT_EQ(model_.calls, (std::vector<std::string>{"writeBaseEeprom 3 [912] [KORVA-4130-LV] [0x2000001] [0x0107]",
                                                      "setFirmwareWriteProtect 3 [on]"}));
  }
  model_.calls.clear();
  model_.writeResult = 4005;
  {
    CDialogSetEEPROM dialog(nullptr);
    dialog.loadEepromData(&model_, item_, 3);
    QTest::keyClicks(serialField(dialog), "9");
    EXPECT_EQ(clickInModalRun(dialog, "m_Btn_Store"), 4005);
    EXPECT_EQ(model_.calls.size(), 1u);
  }
  model_.calls.clear();
  for (const std::int32_t erased : {0, 4711}) {
    model_.eraseResult = erased;
    CDialogSetEEPROM dialog(nullptr);
    dialog.loadEepromData(&model_, item_, 3);
    EXPECT_EQ(clickInModalRun(dialog, "m_Btn_Erase"), erased);
    EXPECT_EQ(model_.calls, (std::vector<std::string>{"eraseBaseEeprom 3"}));
    model_.calls.clear();
  }
}

TEST_F(EepromDialogsTest, FailedReadsOfferOnlyCancel) {
  const struct {
    std::int32_t readResult;
    std::int32_t wordResult;
  } cases[] = {{4001, 0}, {0, 4002}};
  for (const auto& c : cases) {
    model_.base.result = c.readResult;
    model_.con = {c.readResult, "CON-A", "0x10", "1", "77", true};
    model_.conEntries = {{"CON-A", "0x10", "1"}};
    model_.wordResult = c.wordResult;
    CDialogSetEEPROM base(nullptr);
    base.loadEepromData(&model_, item_, 3);
    CDialogSetCONEEPROM con(nullptr);
    con.loadEepromData(&model_, item_, 3);
    for (const QDialog* dialog : {static_cast<QDialog*>(&base), static_cast<QDialog*>(&con)}) {
      EXPECT_FALSE(button(*dialog, "m_Btn_Store")->isEnabled()) << c.readResult;
      EXPECT_TRUE(items(*dialog).isEmpty());
      EXPECT_TRUE(labelText(*dialog, "label_Info").isEmpty());
    }
    EXPECT_FALSE(button(base, "m_Btn_Erase")->isEnabled());
    EXPECT_EQ(clickInModalRun(base, "m_Btn_Cancel"), 1);
  }
  model_.device.result = 4003;
  CDialogSetDeviceEEPROM device(nullptr);
  device.loadEepromData(&model_, item_, 3);
  EXPECT_FALSE(button(device, "m_Btn_Store")->isEnabled());
  EXPECT_FALSE(button(device, "m_Btn_Erase")->isEnabled());
  EXPECT_EQ(labelText(device, "label_2"), "    Configure device EEPROM");
  EXPECT_TRUE(model_.calls.empty());
}

// Escape and Return do not end the run; the window's close request does,
// with nothing reported.
TEST_F(EepromDialogsTest, KeysDoNotCloseTheDialog) {
  CDialogSetEEPROM dialog(nullptr);
  dialog.loadEepromData(&model_, item_, 3);
  bool openAfterKeys = false;
  gui_test::runModal(dialog, [&] {
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTest::keyClick(button(dialog, "m_Btn_Cancel"), Qt::Key_Return);
    QTest::keyClick(&dialog, Qt::Key_Enter);
    openAfterKeys = dialog.isVisible();
    dialog.close();
  });
  EXPECT_TRUE(openAfterKeys);
  EXPECT_EQ(dialog.resultCode(), 1);
  EXPECT_TRUE(model_.calls.empty());
}

TEST_F(EepromDialogsTest, ConnectorEntriesByName) {
  model_.con = {0, "CON-B", "0x21", "2", "77", true};
  model_.conEntries = {{"CON-A", "0x10", "1"}, {"CON-B", "0x20", "1"}, {"CON-B", "0x21", "2"}};
  CDialogSetCONEEPROM dialog(nullptr);
  dialog.loadEepromData(&model_, item_, 3);
  EXPECT_EQ(dialog.windowTitle(), "Select CON EEPROM");
  EXPECT_EQ(dialog.objectName(), "DialogConEEPROM");
  EXPECT_EQ(labelText(dialog, "label_2"), "    Configure CON EEPROM");
  EXPECT_EQ(button(dialog, "m_Btn_Erase"), nullptr);
  EXPECT_EQ(items(dialog), (QStringList{"CON-A", "CON-B", "CON-B"}));
  EXPECT_EQ(dialog.findChild<QComboBox*>("cmb_Models")->currentIndex(), 2);
  EXPECT_TRUE(QMetaObject::invokeMethod(&dialog, "hdl_Btn_Erase"));
  EXPECT_TRUE(model_.calls.empty());
  EXPECT_TRUE(dialog.isEnabled());
  // Unchanged, it still writes; of two entries of one name the later one.
  EXPECT_EQ(clickInModalRun(dialog, "m_Btn_Store"), 0);
  EXPECT_EQ(model_.calls, (std::vector<std::string>{"writeConEeprom 3 [77] [CON-B] [0x21] [2]", "reinitBoard 3",
                                                    "refreshBoardItem item"}));

  model_.calls.clear();
  model_.con.name = "CON-GONE";
  model_.writeResult = 4005;
  CDialogSetCONEEPROM noItem(nullptr);
  noItem.loadEepromData(&model_, nullptr, 4);
  EXPECT_EQ(noItem.findChild<QComboBox*>("cmb_Models")->currentIndex(), 0);
  EXPECT_EQ(clickInModalRun(noItem, "m_Btn_Store"), 4005);
  EXPECT_EQ(model_.calls, (std::vector<std::string>{"writeConEeprom 4 [77] [CON-A] [0x10] [1]"}));
  model_.calls.clear();
  model_.writeResult = 0;
  CDialogSetCONEEPROM emptyItem(nullptr);
  emptyItem.loadEepromData(&model_, nullptr, 4);
  EXPECT_EQ(clickInModalRun(emptyItem, "m_Btn_Store"), 0);
  EXPECT_EQ(model_.calls, (std::vector<std::string>{"writeConEeprom 4 [77] [CON-A] [0x10] [1]", "reinitBoard 4"}));

  model_.conEntries.clear();
  CDialogSetCONEEPROM emptyList(nullptr);
  emptyList.loadEepromData(&model_, item_, 3);
  EXPECT_FALSE(button(emptyList, "m_Btn_Store")->isEnabled());
}

TEST_F(EepromDialogsTest, DeviceEntriesAndStore) {
  model_.device = {0, "Probe", "P1", "0", "", false};
  model_.peripherals = {{"Probe", "P1"}, {std::string(20, 'T'), "P2"}, {std::string(30, 'W'), "P3"}};
  {
    CDialogSetDeviceEEPROM dialog(nullptr);
    dialog.loadEepromData(&model_, item_, 3);
    EXPECT_EQ(dialog.windowTitle(), "Select Device EEPROM");
    EXPECT_EQ(labelText(dialog, "label_2"), "Configure Probe EEPROM");
    EXPECT_EQ(items(dialog), (QStringList{"Probe                     Model:P1          Revision:0",
                                          QString(20, 'T') + "      Model:P2          Revision:0",
                                          QString(30, 'W') + "Model:P3          Revision:0"}));
    EXPECT_EQ(current(dialog), items(dialog).at(0));
    EXPECT_EQ(labelText(dialog, "label_Info"), "Info: Data source is NOT EEPROM");
    // The empty serial number is shown as the placeholder, which is not
    // what a refused character puts back.
    EXPECT_EQ(serialField(dialog)->toPlainText(), "12345678");
    QTest::keyClicks(serialField(dialog), "x");
    EXPECT_EQ(serialField(dialog)->toPlainText(), "");
  }
  // What Store writes: nothing while the first entry, version "0" and the
  // serial number are as read; the board is never re-initialised.
  model_.device.serial = "ABC";
  const struct {
    const char* version;
    const char* typed;
    std::int32_t writeResult;
    std::vector<std::string> calls;
  } cases[] = {
      {"0", "", 0, {}},
      {"0", "1", 0, {"writePeripheralEeprom 3 [ABC1] [Probe] [P1] [0]"}},
      {"2", "", 4005, {"writePeripheralEeprom 3 [ABC] [Probe] [P1] [0]"}},
  };
  for (const auto& c : cases) {
    model_.device.version = c.version;
    model_.writeResult = c.writeResult;
    model_.calls.clear();
    CDialogSetDeviceEEPROM dialog(nullptr);
    dialog.loadEepromData(&model_, item_, 3);
    serialField(dialog)->moveCursor(QTextCursor::End);
    QTest::keyClicks(serialField(dialog), c.typed);
    EXPECT_EQ(clickInModalRun(dialog, "m_Btn_Store"), c.writeResult) << c.version << c.typed;
    EXPECT_EQ(model_.calls, c.calls) << c.version << c.typed;
  }
  model_.calls.clear();
  model_.eraseResult = 4711;
  {
    CDialogSetDeviceEEPROM dialog(nullptr);
    dialog.loadEepromData(&model_, item_, 3);
    EXPECT_EQ(clickInModalRun(dialog, "m_Btn_Erase"), 4711);
    EXPECT_EQ(model_.calls, (std::vector<std::string>{"eraseDeviceEeprom 3"}));
  }
  model_.peripherals.clear();
  CDialogSetDeviceEEPROM emptyList(nullptr);
  emptyList.loadEepromData(&model_, item_, 3);
  EXPECT_FALSE(button(emptyList, "m_Btn_Store")->isEnabled());
  EXPECT_TRUE(button(emptyList, "m_Btn_Erase")->isEnabled());
  EXPECT_EQ(clickInModalRun(emptyList, "m_Btn_Cancel"), 1);
}

// The forms' texts come from the explorer's translations, each in its
// form's context.
TEST_F(EepromDialogsTest, TranslatedInTheFormsContext) {
  QTranslator german;
  ASSERT_TRUE(german.load("olv_de", KORVA_EXPLORER_TRANSLATIONS));
  ASSERT_TRUE(QCoreApplication::installTranslator(&german));
  model_.device = {0, "Probe", "P1", "0", "AB", true};
  CDialogSetEEPROM base(nullptr);
  CDialogSetCONEEPROM con(nullptr);
  CDialogSetDeviceEEPROM device(nullptr);
  device.loadEepromData(&model_, item_, 3);
  EXPECT_EQ(base.windowTitle(), "Basis-EEPROM auswählen");
  EXPECT_EQ(labelText(base, "label_2"), "    Basis-EEPROM konfigurieren");
  EXPECT_EQ(con.windowTitle(), "Anschlussfeld-EEPROM auswählen");
  EXPECT_EQ(button(con, "m_Btn_Store")->text(), "EEPROM schreiben");
  EXPECT_EQ(labelText(device, "label_2"), "Konfigurieren: Probe EEPROM");
  EXPECT_EQ(labelText(device, "label_Info"), "Info: Datenquelle ist das EEPROM");
  QCoreApplication::removeTranslator(&german);
}

}  // namespace
