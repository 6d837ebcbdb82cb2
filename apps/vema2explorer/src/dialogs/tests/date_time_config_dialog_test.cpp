// The node date and time dialog over the system model with the loopback
// test node selected, under a real X server. What depends on the PC's time
// zone runs in a child process of this program with TZ set; the PC clock is
// the real one, so host times are compared with a clock read here.
#include "dialogs/date_time_config_dialog.h"

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QRadioButton>
#include <QTableView>
#include <cstdlib>

#include "exq/korva_node_util_wrapper.h"
#include "gui_test_support.h"
#include "node_dialog_fixture.h"

extern char** environ;

namespace {

using node_dialog_test::answerNextBox;
using node_dialog_test::Seen;

constexpr const char* kSetDateTime = "0x1501";
// Set in the child processes, whose tests are the disabled ones.
constexpr const char* kChildZone = "NODE_DIALOG_TEST_ZONE";

class DateTimeDialogTest : public node_dialog_test::LoopbackNodeTest {
 protected:
  template <typename W>
  static W* widget(const QDialog& dialog, const char* name) {
    auto* w = dialog.findChild<W*>(name);
    EXPECT_TRUE(w) << name;
    return w;
  }
  static QDateTimeEdit* hostTime(const QDialog& d) { return widget<QDateTimeEdit>(d, "m_host_time"); }
  static QDateTimeEdit* deviceTime(const QDialog& d) { return widget<QDateTimeEdit>(d, "device_time"); }
  static QCalendarWidget* calendar(const QDialog& d) { return widget<QCalendarWidget>(d, "m_host_calendar"); }
  static void click(const QDialog& d, const char* name) {
    auto* button = widget<QAbstractButton>(d, name);
    // A radio button takes clicks only on its mark and its text, which a
    // wide button's middle may miss.
    const QPoint at = qobject_cast<QRadioButton*>(button) ? QPoint(8, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
  }
  // A click on the cell of `day` of the month the calendar shows.
  static void clickDay(QCalendarWidget* calendar, int day) {
    auto* view = calendar->findChild<QTableView*>();
    ASSERT_TRUE(view);
    // Row 0 and column 0 hold the day names and week numbers; the first
    // row of days may start in the month before, the last end in the next.
    for (int row = 1; row < view->model()->rowCount(); ++row)
      for (int column = 0; column < view->model()->columnCount(); ++column) {
        const QModelIndex index = view->model()->index(row, column);
        if (index.data().toInt() != day || (row == 1 && day > 7) || (row >= 5 && day < 15)) continue;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        return;
      }
    FAIL() << "no cell for day " << day;
  }
  // A clock reading shown to the second, made between the readings
  // `before` and `after` of the test's own.
  static testing::AssertionResult shownBetween(const QDateTime& shown, const QDateTime& before,
                                               const QDateTime& after) {
    if (shown.secsTo(before) <= 1 && after.secsTo(shown) <= 1) return testing::AssertionSuccess();
    return testing::AssertionFailure() << shown.toString(Qt::ISODate).toStdString() << " is not between "
                                       << before.toString(Qt::ISODate).toStdString() << " and "
                                       << after.toString(Qt::ISODate).toStdString();
  }
  static bool inChild() { return std::getenv(kChildZone) != nullptr; }
  // Runs one disabled test of this program in a child under the zone; the
  // environment's extra entries go along.
  static int runUnderZone(const char* zone, const std::string& test, std::vector<std::string> extra = {}) {
    std::vector<std::string> env = {std::string("TZ=") + zone, std::string(kChildZone) + "=" + zone};
    env.insert(env.end(), extra.begin(), extra.end());
    for (char** e = environ; *e != nullptr; ++e)
      if (std::string(*e).rfind("TZ=", 0) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = "--gtest_filter=DateTimeDialogTest.DISABLED_" + test,
                disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// The title's offset, as the zone stands now (the PC clock is the real
// one): standard time and summer time where the zone has one.
TEST_F(DateTimeDialogTest, TheTitleShowsThePcsOffsetFromUtc) {
  const struct {
    const char* zone;
    const char* standard;
    const char* summer;
  } cases[] = {
      {"Europe/Berlin", "Date & Time  (UTC + 1)", "Date & Time  (UTC + 2)"},
      {"Asia/Kolkata", "Date & Time  (UTC + 530)", "Date & Time  (UTC + 530)"},
      {"Asia/Kathmandu", "Date & Time  (UTC + 545)", "Date & Time  (UTC + 545)"},
      {"America/New_York", "Date & Time  (UTC + -5)", "Date & Time  (UTC + -4)"},
      {"America/St_Johns", "Date & Time  (UTC + -330)", "Date & Time  (UTC + -230)"},
      {"UTC", "Date & Time  (UTC + 0)", "Date & Time  (UTC + 0)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(
        runUnderZone(c.zone, "Title",
                     {std::string("EXPECTED_STANDARD=") + c.standard, std::string("EXPECTED_SUMMER=") + c.summer}),
        0)
        << c.zone;
}

TEST_F(DateTimeDialogTest, DISABLED_Title) {
  if (!inChild()) GTEST_SKIP();
  const time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  DateTimeConfigDialog dialog(nullptr);
  EXPECT_EQ(dialog.windowTitle().toStdString(),
            std::getenv(local.tm_isdst > 0 ? "EXPECTED_SUMMER" : "EXPECTED_STANDARD"))
      << std::getenv(kChildZone);
}

// 10:00:00 on a winter day at UTC+1 goes out as 09:00:01 UTC; Apply keeps
// the dialog open, OK sends again and closes.
TEST_F(DateTimeDialogTest, SendsTheHostTimeInUtc) { EXPECT_EQ(runUnderZone("Europe/Berlin", "SendsInUtc"), 0); }

TEST_F(DateTimeDialogTest, DISABLED_SendsInUtc) {
  if (!inChild()) GTEST_SKIP();
  startNode();
  DateTimeConfigDialog dialog(nullptr);
  dialog.setSystemModel(&model);
  bool openAfterApply = false;
  node_dialog_test::runDialog(dialog, [&] {
    click(dialog, "m_radio_manual_time");
    hostTime(dialog)->setDateTime(QDateTime(QDate(2026, 1, 15), QTime(10, 0, 0), Qt::LocalTime));
    click(dialog, "m_btn_apply");
    openAfterApply = dialog.isVisible();
    hostTime(dialog)->setDateTime(QDateTime(QDate(2026, 7, 15), QTime(23, 30, 59), Qt::LocalTime));
    click(dialog, "m_btn_ok");
  });
  EXPECT_TRUE(openAfterApply);
  EXPECT_FALSE(dialog.isVisible());
  std::vector<std::string> sent;
  for (const std::string& payload : payloadsOf(kSetDateTime)) sent.push_back(element(payload, "DateTime"));
  // Summer time there is UTC+2.
  EXPECT_EQ(sent, (std::vector<std::string>{"2026-01-15T09:00:01Z", "2026-07-15T21:31:00Z"}));
}

TEST_F(DateTimeDialogTest, PcModeFollowsTheClockAndShowsOnlyToday) {
  startNode();
  const QDateTime before = QDateTime::currentDateTime();
  DateTimeConfigDialog dialog(nullptr);
  dialog.setSystemModel(&model);
  const QDateTime now = QDateTime::currentDateTime();
  EXPECT_TRUE(shownBetween(hostTime(dialog)->dateTime(), before, now));
  EXPECT_TRUE(hostTime(dialog)->isReadOnly());
  EXPECT_EQ(hostTime(dialog)->buttonSymbols(), QAbstractSpinBox::NoButtons);
  EXPECT_EQ(calendar(dialog)->selectionMode(), QCalendarWidget::NoSelection);
  EXPECT_EQ(calendar(dialog)->minimumDate(), now.date());
  EXPECT_EQ(calendar(dialog)->maximumDate(), now.date());
  EXPECT_EQ(calendar(dialog)->selectedDate(), now.date());
  EXPECT_EQ(dialog.focusWidget(), widget<QPushButton>(dialog, "m_btn_ok"));
}

// Manual selection: arrows, the whole calendar, a clicked date that changes
// only the date, a host time the refresh leaves alone; PC mode again
// follows the clock.
TEST_F(DateTimeDialogTest, ManualSelectionPicksADate) {
  startNode();
  DateTimeConfigDialog dialog(nullptr);
  dialog.setSystemModel(&model);
  const QCalendarWidget fresh;
  node_dialog_test::runDialog(dialog, [&] {
    click(dialog, "m_radio_manual_time");
    EXPECT_FALSE(hostTime(dialog)->isReadOnly());
    EXPECT_EQ(hostTime(dialog)->buttonSymbols(), QAbstractSpinBox::UpDownArrows);
    EXPECT_EQ(calendar(dialog)->selectionMode(), QCalendarWidget::SingleSelection);
    EXPECT_EQ(calendar(dialog)->minimumDate(), fresh.minimumDate());
    EXPECT_EQ(calendar(dialog)->maximumDate(), fresh.maximumDate());
    const QDateTime picked(QDate(2025, 3, 9), QTime(7, 8, 9));
    hostTime(dialog)->setDateTime(picked);
    EXPECT_EQ(calendar(dialog)->selectedDate(), picked.date());
    clickDay(calendar(dialog), 21);
    EXPECT_EQ(hostTime(dialog)->dateTime(), QDateTime(QDate(2025, 3, 21), QTime(7, 8, 9)));
    dialog.showTime();
    EXPECT_EQ(hostTime(dialog)->dateTime(), QDateTime(QDate(2025, 3, 21), QTime(7, 8, 9)));
    click(dialog, "m_radio_pc_time");
    const QDateTime before = QDateTime::currentDateTime();
    dialog.showTime();
    EXPECT_TRUE(shownBetween(hostTime(dialog)->dateTime(), before, QDateTime::currentDateTime()));
    EXPECT_TRUE(hostTime(dialog)->isReadOnly());
    click(dialog, "m_btn_cancel");
  });
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(payloadsOf(kSetDateTime).empty());
}

// The node's clock in the PC's local time, read again every second; an
// answer that is no date-time leaves the last reading.
TEST_F(DateTimeDialogTest, DeviceTimeFollowsTheNode) {
  startNode();
  DateTimeConfigDialog dialog(nullptr);
  dialog.setSystemModel(&model);
  // The test node's clock starts at this instant.
  const QDateTime start(QDate(2026, 12, 27), QTime(21, 30, 0), Qt::UTC);
  EXPECT_EQ(deviceTime(dialog)->dateTime().toUTC(), start);
  EXPECT_EQ(deviceTime(dialog)->text(), start.toLocalTime().toString("dd.MM.yy HH:mm:ss"));
  node_dialog_test::runDialog(dialog, [&] {
    // Another client sets the node's clock; the next tick shows it.
    ASSERT_EQ(model.getCommandLayer()->setDateTime("2027-02-03T04:05:06Z"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(deviceTime(dialog)->dateTime().toUTC(),
                              QDateTime(QDate(2027, 2, 3), QTime(4, 5, 6), Qt::UTC), 5000);
    ASSERT_EQ(model.getCommandLayer()->setDateTime("no time"), 0);
    dialog.showTime();
    EXPECT_EQ(deviceTime(dialog)->dateTime().toUTC(), QDateTime(QDate(2027, 2, 3), QTime(4, 5, 6), Qt::UTC));
    EXPECT_TRUE(deviceTime(dialog)->dateTime().isValid());
    click(dialog, "m_btn_cancel");
  });
}

TEST_F(DateTimeDialogTest, ARefusedTimeIsReportedAndOkStaysOpen) {
  startNode({"--answer-settings", "5"});
  DateTimeConfigDialog dialog(nullptr);
  dialog.setSystemModel(&model);
  Seen applied, confirmed;
  bool openAfterOk = false;
  node_dialog_test::runDialog(dialog, [&] {
    answerNextBox(&dialog, applied, "m_Btn_OK");
    click(dialog, "m_btn_apply");
    answerNextBox(&dialog, confirmed, "m_Btn_OK");
    click(dialog, "m_btn_ok");
    openAfterOk = dialog.isVisible();
    click(dialog, "m_btn_cancel");
  });
  for (const Seen* seen : {&applied, &confirmed}) {
    EXPECT_EQ(seen->title, "Error Information");
    EXPECT_EQ(seen->text, "Set Node Date and Time Failed.  [5]    ");
  }
  EXPECT_TRUE(openAfterOk);
  EXPECT_EQ(payloadsOf(kSetDateTime).size(), 2u);
}

}  // namespace
