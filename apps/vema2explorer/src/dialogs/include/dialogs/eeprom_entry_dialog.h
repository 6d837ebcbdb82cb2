// What the three EEPROM entry dialogs share: one form (picture, heading,
// model list, data-source line, serial number field, the warning and the
// buttons), the serial number field's check, the result code the caller
// reads after the modal run, and the rule that Escape and Return do not
// close the dialog. GUI thread only; the dialogs reach the board only
// through the system model.
#pragma once
#include <QDialog>
#include <cstdint>
#include <string>

#include "dialogs/eeprom_entry_texts.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTextEdit;

namespace exq {
class IfSystemModel;
}

class EepromEntryDialog : public QDialog {
  Q_OBJECT

 public:
  // What the caller reads after the modal run.
  static constexpr std::int32_t kWritten = 0;
  static constexpr std::int32_t kCancelled = 1;

  struct FormTexts {
    const char* context;  // the form's object name and translation context
    const char* heading;
    int headingPoints;
    bool withErase;
  };

  ~EepromEntryDialog() override;
  std::int32_t resultCode() const { return resultCode_; }

 protected:
  EepromEntryDialog(const FormTexts& texts, const char* title, QWidget* parent);

  // The model's reads of the three EEPROMs share one shape.
  using EepromRead = std::int32_t (exq::IfSystemModel::*)(std::int32_t board, std::string& name, std::string& model,
                                                          std::string& version, std::string& serial, bool& fromEeprom);
  // Loading's first step: keeps the model and board, reads the content.
  // After a failed read the dialog offers only Cancel; false then.
  bool readContent(exq::IfSystemModel* model, std::int32_t board, EepromRead read);

  // The field's check, connected to its change signal by each dialog: a
  // text with a character other than an upper-case hexadecimal digit is
  // replaced by the last accepted one, a longer one is cut to eight.
  void checkSerialField();
  // Shows a serial number read from the EEPROM. One that fails the check
  // is shown as read, with the empty text as the last accepted one, so
  // that the first refused edit can always be put back.
  void showReadSerial(const std::string& serial, const std::string& shown);
  std::string serialText() const;
  // The current list entry's texts, parsed back.
  eeprom_entry::ModelEntryTexts chosenEntry() const;
  // Whether the chosen entry or the serial number differs from the content
  // read at loading.
  bool differsFromRead(const eeprom_entry::ModelEntryTexts& chosen, const std::string& serial) const;
  // A text translated in the form's context.
  QString formText(const char* text) const;
  void showDataSource(bool fromEeprom);
  // Store is offered only while the list holds an entry to write.
  void disableActions();
  void enableStoreForList();
  void showBusy();
  // Sets the result code, marks the dialog done and closes it.
  void finish(std::int32_t code);

  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

  QLabel* picture_ = nullptr;
  QLabel* heading_ = nullptr;
  QComboBox* models_ = nullptr;
  QLabel* info_ = nullptr;
  QTextEdit* serial_ = nullptr;
  QPushButton* erase_ = nullptr;
  QPushButton* store_ = nullptr;
  QPushButton* cancel_ = nullptr;

  std::int32_t resultCode_ = kWritten;
  std::int32_t boardId_ = 0;
  bool fromEeprom_ = false;
  bool done_ = false;
  exq::IfSystemModel* systemModel_ = nullptr;
  // The EEPROM's content as read at loading; Store compares with it.
  std::string readName_;
  std::string readModel_;
  std::string readVersion_;
  std::string readSerial_;
  std::string lastSerial_;

 private:
  void putSerialBack(const std::string& text);
};
