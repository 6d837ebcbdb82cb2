// The local system's logging choices: the command log file name, the
// level, the log type, the write mode and the largest size of a log file.
// The dialog edits the main window's pending settings only; they reach the
// device API configuration document when the configuration is saved. It
// cannot be cancelled: however it closes, the caller stores what it shows.
// GUI thread only.
#pragma once
#include <QDialog>
#include <QString>
#include <string>
#include <vector>

#include "exq/korva_cfg_handler.h"

class QComboBox;
class QLineEdit;
class QSpinBox;
class QStringListModel;

class DialogLogging : public QDialog {
  Q_OBJECT

 public:
  explicit DialogLogging(QWidget* parent);
  ~DialogLogging() override;

  // The lists offered are the model's; the values shown are the pending
  // ones. A pending value the list does not offer shows the model's own,
  // else the configuration's default, else the first entry.
  void loadSettings(const exq::LoggerSettings& model, const exq::LoggerSettings& pending);
  // The file name (".log" appended to a name without any "."), the three
  // choices and the command log rotation size in bytes.
  void storeSettings(exq::LoggerSettings& pending) const;

 signals:
  void collectData(bool checked);

 protected:
  // Enter and Return do nothing; Escape closes.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Fills the combo box and selects the last entry equal to the first of
  // `wanted` that the list offers, else entry 0.
  static void fillCombo(QComboBox* combo, const std::vector<std::string>& texts,
                        const std::vector<std::string>& wanted);

  QLineEdit* fileName_ = nullptr;
  QComboBox* level_ = nullptr;
  QComboBox* type_ = nullptr;
  QComboBox* mode_ = nullptr;
  QSpinBox* rotationSize_ = nullptr;
  QStringListModel* levels_ = nullptr;
  QStringListModel* types_ = nullptr;
  QStringListModel* modes_ = nullptr;
};
