// The date and time of the measurement node picked in the node list: the
// node's clock, read every second, beside a host time that follows the PC
// clock or is picked by hand, and sent to the node in UTC. GUI thread only;
// every request waits for the node's answer or the node library's time-out.
#pragma once
#include <QDate>
#include <QDialog>
#include <QTimeZone>
#include <QTimer>
#include <string>

class QCalendarWidget;
class QDateTimeEdit;
class QPushButton;
class QRadioButton;

namespace exq {
class IfSystemModel;
}

class DateTimeConfigDialog : public QDialog {
  Q_OBJECT

 public:
  explicit DateTimeConfigDialog(QWidget* parent);
  ~DateTimeConfigDialog() override;

  // Borrowed for the dialog's lifetime; starts the refresh in PC mode.
  void setSystemModel(exq::IfSystemModel* model);

 public slots:
  void showTime();
  void hdl_btn_cancel();
  void hdl_btn_ok();
  void hdl_btn_apply();
  void hdl_host_or_manual();
  void hdl_host_time_changed();
  void hdl_calendar_changed();

 private:
  void buildForm();
  // False, after the error box, when the node did not take the time.
  bool sendHostTime();

  QDateTimeEdit* device_time_ = nullptr;
  QCalendarWidget* m_host_calendar_ = nullptr;
  QDateTimeEdit* m_host_time_ = nullptr;
  QRadioButton* m_radio_pc_time_ = nullptr;
  QRadioButton* m_radio_manual_time_ = nullptr;
  QPushButton* m_btn_apply_ = nullptr;
  QPushButton* m_btn_ok_ = nullptr;
  QPushButton* m_btn_cancel_ = nullptr;

  QTimer* m_timer = nullptr;
  exq::IfSystemModel* m_model = nullptr;
  QDate m_calendarMin;
  QDate m_calendarMax;
  bool m_pcTimeMode = false;
  bool m_manualMode = false;
  std::string m_timeZoneId;
  QTimeZone m_timeZone;
  int m_utcOffset = 0;
};
