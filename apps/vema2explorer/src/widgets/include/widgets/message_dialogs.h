// The explorer's four message dialogs: a save, discard or cancel question,
// a yes or cancel question, an error and a notification. The owner runs
// one modally, reads its result code and deletes it. Result codes: 1
// cancelled or closed any other way (title bar, Escape), 2 discard, 3
// accepted.
#pragma once
#include <QDialog>
#include <QPixmap>
#include <string>

class QLabel;
class QPushButton;

class CDecisionDialog : public QDialog {
  Q_OBJECT
 public:
  // Without `showDiscard` the Discard button is hidden and disabled.
  CDecisionDialog(const char* title, const char* text, bool showDiscard, QWidget* parent);
  ~CDecisionDialog() override;
  int getResultCode() const { return result_; }

 public slots:
  void hdl_ButtonClicked_OK();
  void hdl_ButtonClicked_Discard();
  void hdl_ButtonClicked_Cancel();
  void hdl_Evt_Close();

 private:
  QPixmap picture_;
  int result_ = 1;
};

class CDecisionDialogYesNo : public QDialog {
  Q_OBJECT
 public:
  CDecisionDialogYesNo(const char* title, const char* text, QWidget* parent);
  ~CDecisionDialogYesNo() override;
  int getResultCode() const { return result_; }

 public slots:
  void hdl_ButtonClicked_OK();
  void hdl_ButtonClicked_Cancel();
  void hdl_Evt_Close();

 private:
  QPixmap picture_;
  int result_ = 1;
};

class CErrorDialog : public QDialog {
  Q_OBJECT
 public:
  CErrorDialog(std::string title, std::string text, QWidget* parent);
  ~CErrorDialog() override;
  int getResultCode() const { return result_; }

 public slots:
  void hdl_ButtonClicked_OK();
  void hdl_Evt_Close();

 private:
  QPixmap picture_;
  int result_ = 1;
};

class CNotifyDialog : public QDialog {
  Q_OBJECT
 public:
  CNotifyDialog(const char* title, const char* text, QWidget* parent);
  ~CNotifyDialog() override;

 public slots:
  void hdl_ButtonClicked_OK();
};
