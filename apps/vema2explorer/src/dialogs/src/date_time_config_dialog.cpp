// The node date and time dialog: its form, the two modes of the host time,
// the node's clock and the time sent.
#include "dialogs/date_time_config_dialog.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <boost/format.hpp>

#include "dialogs/utc_offset_text.h"
#include "exq/korva_node_util_wrapper.h"
#include "exq/system_model.h"
#include "node_dialog_form.h"
#include "support/status_texts.h"

namespace {

constexpr const char* kDateTimeForm = "DateTimeConfigDialog";
// Both the node's time and, in PC mode, the host time are refreshed at this interval.
constexpr int kDeviceTimeRefreshMs = 1000;

QString dateTimeText(const char* text) { return node_dialogs::translated(kDateTimeForm, text); }

// The display format goes through the translation like any other text, so a language can bring its
// own order of day, month and year.
QDateTimeEdit* makeTimeEdit(QWidget* parent, const char* name) {
  auto* edit = new QDateTimeEdit(parent);
  edit->setObjectName(name);
  edit->setDisplayFormat(dateTimeText("dd.MM.yy HH:mm:ss"));
  return edit;
}

QLabel* makeRowLabel(QWidget* parent, const char* name, const QString& text) {
  QLabel* label = node_dialogs::makeLabel(parent, name, text);
  label->setMaximumSize(100, 30);
  return label;
}

}  // namespace

// The zone and offset are taken once, here, and the title keeps them while the dialog is open. The
// signals are connected after buildForm(), so checking the PC radio button there runs no handler;
// setSystemModel() applies that mode.
DateTimeConfigDialog::DateTimeConfigDialog(QWidget* parent) : QDialog(parent) {
  node_dialogs::registerNodeDialogResources();
  const QDateTime now = QDateTime::currentDateTime();
  m_timeZoneId = now.timeZone().id().toStdString();
  m_timeZone = QTimeZone(QByteArray::fromStdString(m_timeZoneId));
  // The offset is the one valid at this moment, daylight saving included; a zone one hour ahead in
  // winter gives 7200 in summer.
  m_utcOffset = m_timeZone.offsetFromUtc(now);
  buildForm();
  boost::format title(dateTimeText("Date & Time  (UTC + %s)").toStdString());
  // A translation that drops the place of the offset shows its text
  // without it rather than failing the dialog.
  title.exceptions(boost::io::all_error_bits & ~(boost::io::too_many_args_bit | boost::io::too_few_args_bit));
  // An offset of 19800 s turns the title into "Date & Time  (UTC + 530)".
  title % node_dialogs::formatUtcOffset(m_utcOffset);
  node_dialogs::setNodeDialogWindow(this, QString::fromStdString(title.str()));
  m_timer = new QTimer(this);
  // The calendar's full range is kept before PC mode narrows it to today; manual mode puts it back
  // from these two.
  m_calendarMin = m_host_calendar_->minimumDate();
  m_calendarMax = m_host_calendar_->maximumDate();
  connect(m_btn_apply_, &QPushButton::clicked, this, &DateTimeConfigDialog::hdl_btn_apply);
  connect(m_btn_ok_, &QPushButton::clicked, this, &DateTimeConfigDialog::hdl_btn_ok);
  connect(m_btn_cancel_, &QPushButton::clicked, this, &DateTimeConfigDialog::hdl_btn_cancel);
  // One click changes both radio buttons and so calls the handler twice. It compares with the mode
  // it last saw, which makes the second call do nothing.
  connect(m_radio_pc_time_, &QRadioButton::toggled, this, &DateTimeConfigDialog::hdl_host_or_manual);
  connect(m_radio_manual_time_, &QRadioButton::toggled, this, &DateTimeConfigDialog::hdl_host_or_manual);
  connect(m_host_time_, &QDateTimeEdit::dateTimeChanged, this, &DateTimeConfigDialog::hdl_host_time_changed);
  connect(m_host_calendar_, &QCalendarWidget::clicked, this, &DateTimeConfigDialog::hdl_calendar_changed);
}

DateTimeConfigDialog::~DateTimeConfigDialog() { m_timer->stop(); }

void DateTimeConfigDialog::buildForm() {
  setObjectName(kDateTimeForm);
  resize(550, 527);
  setMinimumSize(500, 350);
  setMaximumSize(1000, 1000);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

  auto* layout = new QGridLayout(this);
  node_dialogs::addHeading(layout, this, ":/icons/res/clock.png", dateTimeText("Set Node Date and Time"), true);
  auto* group = new QGroupBox(this);
  group->setObjectName("groupBox");
  layout->addWidget(group, 1, 0, 1, 2);
  auto* rows = new QVBoxLayout(group);

  auto* device = new QHBoxLayout;
  device->addWidget(makeRowLabel(group, "label_4", dateTimeText("Device Time")));
  device_time_ = makeTimeEdit(group, "device_time");
  // The node's clock is shown only; showTime() sets it and no handler reads it back.
  device_time_->setReadOnly(true);
  device_time_->setButtonSymbols(QAbstractSpinBox::NoButtons);
  device->addWidget(device_time_);
  rows->addLayout(device);

  auto* inner = new QGridLayout;
  inner->setVerticalSpacing(6);
  auto* line = new QFrame(group);
  line->setObjectName("line");
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  inner->addWidget(line, 0, 0, 1, 2);
  m_host_calendar_ = new QCalendarWidget(group);
  m_host_calendar_->setObjectName("m_host_calendar");
  m_host_calendar_->setMinimumHeight(190);
  m_host_calendar_->setSizeIncrement(0, 10);
  m_host_calendar_->setBaseSize(0, 10);
  inner->addWidget(m_host_calendar_, 1, 0, 1, 2);
  inner->addWidget(makeRowLabel(group, "label_3", dateTimeText("Host Time")), 2, 0);
  m_host_time_ = makeTimeEdit(group, "m_host_time");
  inner->addWidget(m_host_time_, 2, 1);
  QLabel* empty = node_dialogs::makeLabel(group, "label_5");
  empty->setMaximumWidth(100);
  inner->addWidget(empty, 3, 0);
  auto* modes = new QVBoxLayout;
  m_radio_pc_time_ = new QRadioButton(dateTimeText("Select PC date and time"), group);
  m_radio_pc_time_->setObjectName("m_radio_pc_time");
  // The two radio buttons share a parent, so Qt keeps them exclusive: checking one clears the
  // other.
  m_radio_pc_time_->setChecked(true);
  m_radio_manual_time_ = new QRadioButton(dateTimeText("Manual selection"), group);
  m_radio_manual_time_->setObjectName("m_radio_manual_time");
  modes->addWidget(m_radio_pc_time_);
  modes->addWidget(m_radio_manual_time_);
  inner->addLayout(modes, 3, 1);
  inner->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 0);
  auto* buttons = new QHBoxLayout;
  m_btn_apply_ = node_dialogs::makeButton(group, "m_btn_apply", dateTimeText("Apply"));
  m_btn_ok_ = node_dialogs::makeButton(group, "m_btn_ok", dateTimeText("OK"));
  m_btn_cancel_ = node_dialogs::makeButton(group, "m_btn_cancel", dateTimeText("Cancel"));
  for (QPushButton* button : {m_btn_ok_, m_btn_cancel_}) button->setMinimumSize(85, 40);
  buttons->addStretch(1);
  buttons->addWidget(m_btn_apply_);
  buttons->addStretch(1);
  buttons->addWidget(m_btn_ok_);
  buttons->addWidget(m_btn_cancel_);
  inner->addLayout(buttons, 5, 0, 1, 2);
  rows->addLayout(inner);
}

// Puts the dialog to work: applies the mode chosen in the form, starts the timer and calls
// showTime() at once, so that the fields are not empty for the first second. Expected once per
// dialog, as each call adds a timer connection.
void DateTimeConfigDialog::setSystemModel(exq::IfSystemModel* model) {
  m_model = model;
  hdl_host_or_manual();
  m_host_time_->setReadOnly(true);
  connect(m_timer, &QTimer::timeout, this, &DateTimeConfigDialog::showTime);
  m_timer->start(kDeviceTimeRefreshMs);
  showTime();
  m_btn_ok_->setFocus(Qt::OtherFocusReason);
}

// Acts on a change of mode only; m_pcTimeMode and m_manualMode hold the state of the last call. PC
// mode locks the time field and leaves today as the calendar's one date, manual mode unlocks both.
void DateTimeConfigDialog::hdl_host_or_manual() {
  if (m_radio_pc_time_->isChecked() && !m_pcTimeMode) {
    const QDate today = QDateTime::currentDateTime().date();
    m_host_calendar_->setSelectionMode(QCalendarWidget::NoSelection);
    m_host_calendar_->setDateRange(today, today);
    m_host_time_->setReadOnly(true);
    m_host_time_->setButtonSymbols(QAbstractSpinBox::NoButtons);
  }
  m_pcTimeMode = m_radio_pc_time_->isChecked();
  if (m_radio_manual_time_->isChecked() && !m_manualMode) {
    m_host_calendar_->setSelectionMode(QCalendarWidget::SingleSelection);
    m_host_calendar_->setDateRange(m_calendarMin, m_calendarMax);
    m_host_time_->setReadOnly(false);
    m_host_time_->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  }
  m_manualMode = m_radio_manual_time_->isChecked();
}

// Runs on each timer tick. In manual mode the host fields are left alone, or the user's entry
// would be overwritten every second.
void DateTimeConfigDialog::showTime() {
  if (m_pcTimeMode) {
    const QDateTime now = QDateTime::currentDateTime();
    m_host_time_->setDateTime(now);
    // The range is set again each time, so that a dialog left open over midnight moves on to the
    // new day instead of staying on the old one.
    m_host_calendar_->setDateRange(now.date(), now.date());
  }
  if (!m_model) return;
  std::string text;
  // If the node does not answer, the field keeps its last reading and the next tick asks again; no
  // message is shown, as it would return every second.
  if (m_model->getCommandLayer()->getDateTime(text) != 0) return;
  QDateTime node = QDateTime::fromString(QString::fromStdString(text), Qt::ISODate);
  // A node may answer 0 with no date-time at all (the local node's empty
  // text): the field keeps the last reading.
  if (!node.isValid()) return;
  // setTimeSpec() marks the digits as UTC without shifting them, since the node reports UTC. With
  // both ends of the range on the reading, the field can hold no other value and takes it, shown
  // in the edit's own time zone.
  node.setTimeSpec(Qt::UTC);
  device_time_->setDateTimeRange(node, node);
}

// Keeps the calendar on the date of the time field. The blocker here and in hdl_calendar_changed()
// keeps one widget's update from coming back as a change of the other.
void DateTimeConfigDialog::hdl_host_time_changed() {
  const QSignalBlocker blocker(m_host_calendar_);
  m_host_calendar_->setSelectedDate(m_host_time_->date());
}

void DateTimeConfigDialog::hdl_calendar_changed() {
  const QSignalBlocker blocker(m_host_time_);
  // Only the date is replaced; the time of day already entered stays.
  m_host_time_->setDate(m_host_calendar_->selectedDate());
}

// Sends the host field's time, one second ahead, to the node as UTC and reports whether it was
// taken; a failure has been shown by then. With the PC two hours ahead of UTC, 10:15:30 is sent as
// 08:15:31. addSecs() carries into the date, so 23:59:59 becomes 00:00:00 of the next day.
bool DateTimeConfigDialog::sendHostTime() {
  const QDateTime host = m_host_time_->dateTime().addSecs(1);
  // The wall-clock reading in whole seconds, taken as the PC's local time.
  const QTime wall = host.time();
  const QDateTime local(host.date(), QTime(wall.hour(), wall.minute(), wall.second()), Qt::LocalTime);
  // The quoted T and Z are literal characters; the Z is true only because of the toUTC() before
  // it.
  const QString text = local.toUTC().toString("yyyy-MM-dd'T'HH:mm:ss'Z'");
  // Without a model the result is an error code too, so that case ends in the same message as a
  // refused command.
  const std::int32_t result =
      m_model ? m_model->getCommandLayer()->setDateTime(text.toStdString()) : exq::command_result::kNotAttached;
  if (result == 0) return true;
  vema2explorer::showErrorMessage(dateTimeText("Error Information").toStdString(),
                                  dateTimeText("Set Node Date and Time Failed.  [").toStdString() +
                                      vema2explorer::uniOsalErrorName(result) + "]    ",
                                  this);
  return false;
}

// The result is dropped on purpose of staying open: sendHostTime() has shown any failure, and the
// dialog remains for another try.
void DateTimeConfigDialog::hdl_btn_apply() { sendHostTime(); }

void DateTimeConfigDialog::hdl_btn_ok() {
  // After a failure the dialog stays open with the entered time.
  if (sendHostTime()) close();
}

void DateTimeConfigDialog::hdl_btn_cancel() { close(); }
