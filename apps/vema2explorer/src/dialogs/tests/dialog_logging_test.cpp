// The logging settings dialog: what it shows of the model's and the
// pending settings, what it stores back however it closes, and the values
// that reach the configuration document when the explorer saves it.
#include "dialogs/dialog_logging.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <pugixml.hpp>

#include "exq/korva_cfg_handler.h"
#include "help_dialogs_fixture.h"
#include "modal_box_answers.h"

namespace {

using dialog_test::runDialog;
using help_dialogs_test::HelpDialogsHostTest;

// The names passed to these helpers are object names from the dialog's form. findChild returns
// null for a name that no child of that type has, so a widget renamed there must be renamed here
// too.
QComboBox* combo(QDialog& dialog, const char* name) { return dialog.findChild<QComboBox*>(name); }
QSpinBox* sizeBox(QDialog& dialog) { return dialog.findChild<QSpinBox*>("m_spin_logfilerotation_size"); }
QLineEdit* nameField(QDialog& dialog) { return dialog.findChild<QLineEdit*>("m_Line_LoggingFileName"); }

QStringList entries(const QComboBox* box) {
  QStringList texts;
  for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
  return texts;
}

QStringList offered(const std::vector<std::string>& texts) {
  QStringList list;
  for (const std::string& text : texts) list << QString::fromStdString(text);
  return list;
}

// Types as a user would: Ctrl+A selects what the field holds, so the first key typed replaces it.
// Without the selection "abc" would be added to "VeMaKorva.log". The size box takes the same keys,
// and its " MB" suffix stays.
void replaceText(QWidget* field, const QString& text) {
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, text);
}

// The default document's lists.
exq::LoggerSettings defaultLists() {
  exq::LoggerSettings settings;
  // The order matters: Key_Up from "LogOnError" has to reach "LogOnWarning". "LogOnError" is also
  // the level the dialog falls back on; as it is not the first entry, that fallback can be told
  // apart from the one to the first entry.
  settings.logLevelChoices = {"LogKernelCalls", "LogDeveloperDebug", "LogFuncCalls", "LogCommand",
                              "LogOnWarning",   "LogOnError",        "LogOff"};
  settings.logTypeChoices = {"Normal", "FailSafe", "CrashSafe"};
  settings.logAppendChoices = {"Append", "Overwrite"};
  return settings;
}

// The form as the user reads it, the settings the model started with, and
// the whole way to the document: the user's choices stored into the
// pending settings on Escape, then copied into the model's and saved as
// the main window saves the configuration.
TEST_F(HelpDialogsHostTest, LoggingChoicesReachTheConfigurationDocument) {
  // A reference into the model, so the assignments further down change what the model saves;
  // `pending` is a copy and takes the dialog's values without touching the model.
  exq::LoggerSettings& modelSettings = *model_->getLoggerSettings();
  ASSERT_EQ(modelSettings.logLevel, "LogOnError");
  exq::LoggerSettings pending = modelSettings;
  DialogLogging dialog(nullptr);
  dialog.loadSettings(modelSettings, pending);
  QStringList labels;
  // Labels with a buddy widget are the captions of the fields; the heading "label_2" is checked by
  // itself below.
  for (const QLabel* label : dialog.findChildren<QLabel*>())
    if (label->buddy()) labels << label->text();
  EXPECT_EQ(labels, (QStringList{"File Name", "Logging Level", "Log type", "Write Mode",
                                 "Maximum Log File Size (0 equals unrestricted)"}));
  EXPECT_EQ(dialog.findChild<QLabel*>("label_2")->text(), "Local System Logging");
  EXPECT_EQ(nameField(dialog)->text(), "VeMaKorva.log");
  EXPECT_EQ(entries(combo(dialog, "m_Combo_LoggingLevel")), offered(modelSettings.logLevelChoices));
  EXPECT_EQ(entries(combo(dialog, "m_Combo_LoggingLevel")), offered(defaultLists().logLevelChoices));
  EXPECT_EQ(combo(dialog, "m_Combo_LoggingLevel")->currentText(), "LogOnError");
  EXPECT_EQ(combo(dialog, "m_Combo_LoggingType")->currentText(), "Normal");
  EXPECT_EQ(combo(dialog, "m_Combo_LoggingMode")->currentText(), "Append");
  QSpinBox* size = sizeBox(dialog);
  EXPECT_EQ(std::make_tuple(size->minimum(), size->maximum(), size->singleStep(), size->suffix(), size->value()),
            std::make_tuple(0, 2000, 10, QString(" MB"), 100));

  const int result = runDialog(dialog, [&] {
    replaceText(nameField(dialog), "abc");
    replaceText(size, "1500");
    combo(dialog, "m_Combo_LoggingLevel")->setFocus();
    // On a closed combo box the arrow keys move the choice by one entry: up from "LogOnError" to
    // "LogOnWarning", down from "Append" to "Overwrite". The log type is left alone and must come
    // back as "Normal".
    QTest::keyClick(combo(dialog, "m_Combo_LoggingLevel"), Qt::Key_Up);
    QTest::keyClick(combo(dialog, "m_Combo_LoggingMode"), Qt::Key_Down);
    // Neither closes the dialog.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QTest::keyClick(&dialog, Qt::Key_Enter);
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  EXPECT_EQ(result, QDialog::Rejected);
  // The widgets keep their contents after the dialog has closed, so the values can still be read
  // from it here, and the rejection does not discard them.
  dialog.storeSettings(pending);
  EXPECT_EQ(pending.cmdLogFile, "abc.log");
  EXPECT_EQ(pending.logLevel, "LogOnWarning");
  EXPECT_EQ(pending.logType, "Normal");
  EXPECT_EQ(pending.logAppend, "Overwrite");
  EXPECT_EQ(pending.cmdLogFileRotationSize, 1500ull * 1024 * 1024);
  EXPECT_EQ(modelSettings.cmdLogFile, "VeMaKorva.log") << "the model's settings change only on a save";

  modelSettings.cmdLogFile = pending.cmdLogFile;
  modelSettings.logLevel = pending.logLevel;
  modelSettings.logType = pending.logType;
  modelSettings.logAppend = pending.logAppend;
  // storeSettings leaves the developer log's size alone, so it gets the command log's limit here;
  // both elements of the document are therefore expected to hold 1500 * 1024 * 1024 = 1572864000
  // bytes.
  modelSettings.logFileRotationSize = modelSettings.cmdLogFileRotationSize = pending.cmdLogFileRotationSize;
  ASSERT_EQ(model_->saveApiConfiguration(""), 0);
  pugi::xml_document saved;
  ASSERT_TRUE(saved.load_file(configurationPath().c_str()));
  const pugi::xml_node logger = saved.child("vmpxi_api_config").child("Configuration").child("Logger");
  EXPECT_STREQ(logger.child_value("CmdLogFile"), "abc.log");
  // No step above sets this name: it follows from the command log's, "abc.log" giving
  // "abc_Dev.log".
  EXPECT_STREQ(logger.child_value("LogFile"), "abc_Dev.log");
  EXPECT_STREQ(logger.child_value("LogFileRotationSize"), "1572864000");
  EXPECT_STREQ(logger.child_value("CmdLogFileRotationSize"), "1572864000");
  EXPECT_STREQ(logger.child_value("LogLevel"), "LogOnWarning");
  EXPECT_STREQ(logger.child_value("LogAppend"), "Overwrite");
}

// "Collect data" asks for the report package and leaves the dialog open.
TEST(DialogLoggingTest, CollectDataSignalsWhileTheDialogStaysOpen) {
  DialogLogging dialog(nullptr);
  dialog.loadSettings(defaultLists(), defaultLists());
  EXPECT_FALSE(dialog.findChild<QLabel*>("m_icon")->pixmap(Qt::ReturnByValue).isNull()) << "the form's own picture";
  QSignalSpy collect(&dialog, &DialogLogging::collectData);
  bool openAfter = false;
  runDialog(dialog, [&] {
    QTest::mouseClick(dialog.findChild<QPushButton*>("m_Butt_Collect"), Qt::LeftButton);
    QTest::mouseClick(dialog.findChild<QPushButton*>("m_Butt_Collect"), Qt::LeftButton);
    // Noted here and checked later, because the dialog has been rejected by the time runDialog
    // returns.
    openAfter = dialog.isVisible();
    dialog.reject();
  });
  EXPECT_TRUE(openAfter);
  ASSERT_EQ(collect.count(), 2);
  EXPECT_EQ(collect.at(0).at(0).toBool(), false);
}

// A dot anywhere in the text counts as an extension, even one in a folder name or at the end:
// "my.logs/abc" and "abc." stay as they are, while "logs/abc" becomes "logs/abc.log". Nothing is
// typed here; the name goes in with the pending settings and is read back with storeSettings.
TEST(DialogLoggingTest, FileNamesWithoutADotGetTheLogExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"abc", "abc.log"},     {"my.logs/abc", "my.logs/abc"},
      {"abc.txt", "abc.txt"}, {"logs/abc", "logs/abc.log"},
      {"", ".log"},           {"abc.", "abc."},
  };
  for (const auto& [typed, stored] : cases) {
    exq::LoggerSettings pending = defaultLists();
    pending.cmdLogFile = typed;
    DialogLogging dialog(nullptr);
    dialog.loadSettings(defaultLists(), pending);
    dialog.storeSettings(pending);
    EXPECT_EQ(pending.cmdLogFile, stored) << "'" << typed << "'";
  }
}

// Bytes are divided by 1048576, the remainder is dropped, and the result is held to the box's 0 to
// 2000. 104857600 + 1048575 bytes show as 100 and are stored as 104857600, so loading and storing
// alone can change a size. 3 << 30 is 3072 MB and ends at 2000. 1 << 52 is 2^32 MB, which a 32-bit
// int would cut to 0, so the limit has to be applied before the value is narrowed.
TEST(DialogLoggingTest, SizesInMegabytes) {
  struct Case {
    std::uint64_t pendingBytes;
    int shown;
    std::uint64_t storedBytes;
  };
  const Case cases[] = {
      {0, 0, 0},
      {104857600, 100, 104857600},
      // Whole megabytes only.
      {104857600 + 1048575, 100, 104857600},
      {2097152000, 2000, 2097152000},
      // Beyond the box's range, and beyond 32 bits.
      {3ull << 30, 2000, 2097152000},
      {1ull << 52, 2000, 2097152000},
  };
  for (const Case& c : cases) {
    exq::LoggerSettings pending = defaultLists();
    pending.cmdLogFileRotationSize = c.pendingBytes;
    // 7 bytes is no whole number of megabytes, so it survives only if storeSettings does not write
    // this field.
    pending.logFileRotationSize = 7;
    DialogLogging dialog(nullptr);
    dialog.loadSettings(defaultLists(), pending);
    EXPECT_EQ(sizeBox(dialog)->value(), c.shown) << c.pendingBytes;
    dialog.storeSettings(pending);
    EXPECT_EQ(pending.cmdLogFileRotationSize, c.storedBytes) << c.pendingBytes;
    EXPECT_EQ(pending.logFileRotationSize, 7u) << "the developer log's size is the main window's to set";
  }
}

// A pending value the list does not offer: the model's own, else the
// configuration's default, else the first entry; what is shown is what a
// close stores.
TEST(DialogLoggingTest, APendingValueNotOfferedShowsTheModelsOwn) {
  struct Case {
    const char* what;
    std::vector<std::string> levels;
    const char* modelLevel;
    const char* pendingLevel;
    const char* shown;
  };
  const std::vector<std::string> standard = defaultLists().logLevelChoices;
  // Names are compared exactly, so "logcommand" is not "LogCommand" and gives way to the model's
  // "LogOnWarning". With "Quiet" and "Loud" neither the model's level nor "LogOnError" is offered,
  // which leaves the first entry. An empty list shows and stores an empty text even though both
  // settings hold "LogOnError".
  const Case cases[] = {
      {"offered", standard, "LogOnWarning", "LogCommand", "LogCommand"},
      {"not offered", standard, "LogOnWarning", "LogVerbose", "LogOnWarning"},
      {"model's not offered either", standard, "LogVerbose", "LogVerbose", "LogOnError"},
      {"model's empty", standard, "", "", "LogOnError"},
      {"no default offered", {"Quiet", "Loud"}, "LogOnWarning", "LogVerbose", "Quiet"},
      {"case differs", standard, "LogOnWarning", "logcommand", "LogOnWarning"},
      {"empty list", {}, "LogOnError", "LogOnError", ""},
  };
  for (const Case& c : cases) {
    exq::LoggerSettings modelSettings = defaultLists();
    modelSettings.logLevelChoices = c.levels;
    modelSettings.logLevel = c.modelLevel;
    // Copied after the levels are set, so both settings carry the same list and can differ only in
    // the chosen level.
    exq::LoggerSettings pending = modelSettings;
    pending.logLevel = c.pendingLevel;
    DialogLogging dialog(nullptr);
    dialog.loadSettings(modelSettings, pending);
    EXPECT_EQ(combo(dialog, "m_Combo_LoggingLevel")->currentText(), c.shown) << c.what;
    dialog.storeSettings(pending);
    EXPECT_EQ(pending.logLevel, c.shown) << c.what;
  }

  // One value serves as both log type and write mode, and no value is in both lists, so each row
  // tries at least one fallback. "CrashSafe" in the model is a type but no mode: the type shows
  // it, the mode falls back to "Append". In the last row "Overwrite" is an offered mode but no
  // type, so the type becomes "Normal".
  struct TextCase {
    const char* modelValue;
    const char* pendingValue;
    const char* type;
    const char* mode;
  };
  const TextCase texts[] = {
      {"", "Fast", "Normal", "Append"},
      {"CrashSafe", "Fast", "CrashSafe", "Append"},
      {"Overwrite", "Overwrite", "Normal", "Overwrite"},
  };
  for (const TextCase& c : texts) {
    exq::LoggerSettings modelSettings = defaultLists();
    modelSettings.logType = modelSettings.logAppend = c.modelValue;
    exq::LoggerSettings pending = modelSettings;
    pending.logType = pending.logAppend = c.pendingValue;
    DialogLogging dialog(nullptr);
    dialog.loadSettings(modelSettings, pending);
    dialog.storeSettings(pending);
    EXPECT_EQ(pending.logType, c.type) << c.modelValue << " / " << c.pendingValue;
    EXPECT_EQ(pending.logAppend, c.mode) << c.modelValue << " / " << c.pendingValue;
  }
}

// The unsaved name of the pending settings is the one shown again.
TEST(DialogLoggingTest, TheFileNameComesFromThePendingSettings) {
  exq::LoggerSettings modelSettings = defaultLists();
  modelSettings.cmdLogFile = "VeMaKorva.log";
  exq::LoggerSettings pending = modelSettings;
  // The two names differ, so the field can show this one only if it reads the pending settings.
  pending.cmdLogFile = "unsaved.log";
  DialogLogging dialog(nullptr);
  dialog.loadSettings(modelSettings, pending);
  EXPECT_EQ(nameField(dialog)->text(), "unsaved.log");
}

}  // namespace
