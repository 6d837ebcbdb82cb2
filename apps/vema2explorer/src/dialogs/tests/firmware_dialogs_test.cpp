// The two firmware update dialogs and the firmware selection under a real
// X server, driven as a user drives them, over a model whose listings and
// answers the test sets: versions of every kind, failures the simulated
// boards never give, no node, boards of the demo and the remote system.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "dialogs/fw_update_dialog.h"
#include "dialogs/fw_update_pro_dialog.h"
#include "gui_test_support.h"
#include "maintenance_test_support.h"
#include "widgets/vx_icon_theme.h"

namespace {

using maintenance_test::button;
using maintenance_test::cell;
using maintenance_test::click;
using maintenance_test::column;
using maintenance_test::comboTexts;
using maintenance_test::FirmwareRecordingModel;
using maintenance_test::headers;
using maintenance_test::joined;
using maintenance_test::listingText;
using maintenance_test::makeBoard;
using maintenance_test::makeEnclosure;
using maintenance_test::ModalWatcher;
using maintenance_test::refuseThreads;
using maintenance_test::showAndWait;
using maintenance_test::tableCombo;

// Which text ends a run: skipped if no row needed a request, complete if at least one was sent and
// all sent ones succeeded, failed if one failed or the worker could not start.
constexpr const char* kSkippedText = "Firmware Update skipped.\r\nNo need to power cycle the boards.";
constexpr const char* kCompleteText = "Firmware Update complete.\r\nPlease power cycle the boards.";
constexpr const char* kFailedText =
    "Firmware Update failed.\r\nPlease retry the update before power cycling\r\nthe boards.";

std::vector<std::string> strings(std::initializer_list<const char*> texts) { return {texts.begin(), texts.end()}; }

// Each test gets a fresh fixture, so the calls, faces and results of model_ start anew. root_ is
// passed to makeEnclosure and stays with the fixture as long as the model does.
class FirmwareDialogTest : public ::testing::Test {
 protected:
  QTableWidget* table(QWidget& dialog) const { return dialog.findChild<QTableWidget*>("m_Tbl_Boards"); }
  FirmwareRecordingModel model_;
  exq::SystemTreeItemPtr root_;
};

TEST_F(FirmwareDialogTest, ListsEveryComponentOfTheEnclosure) {
  // Component 0 is listed as Base and component 1 as MCU. The first two arguments of listingText
  // are the installed and the latest version; the empty one of the first board is shown as
  // Unknown.
  auto first =
      makeBoard("KORVA-4130-LV", 0x02000001, {{0, listingText("0010", "0012")}, {1, listingText("", "5", "m.bin")}});
  auto second = makeBoard("KORVA-4131-MULTI", 0xABC,
                          {{0, listingText("90000000", "7FFFFFFF")}, {1, listingText("20", "20", "m.bin")}});
  auto third = makeBoard("KORVA-4140", 0x7, {{0, listingText("ZZ", "12")}, {1, listingText("1", "2")}});
  const auto enclosure = makeEnclosure(exq::BRANCH_SYSTEM, {first, second, third}, root_);
  CFWUpdateDialog dialog(nullptr);
  dialog.setTarget(&model_, enclosure);
  EXPECT_EQ(dialog.windowTitle(), "Firmware Update");
  EXPECT_EQ(dialog.objectName(), "DialogFWUpdate");
  EXPECT_EQ(dialog.size(), QSize(752, 495));
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
  EXPECT_EQ(dialog.findChild<QLabel*>("label_2")->text(), "Firmware Update");
  EXPECT_FALSE(dialog.findChild<QLabel*>("m_icon")->pixmap(Qt::ReturnByValue).isNull());
  QTableWidget* rows = table(dialog);
  EXPECT_EQ(headers(rows),
            (QStringList{"Board", "BaseModel", "Component", "Installed", "Latest", "Status", "Result", "Info"}));
  // A version that is no number ends its board's listing: the third
  // board keeps one row of five columns.
  ASSERT_EQ(rows->rowCount(), 5);
  // The board's name stands on its first row alone, while the base model repeats on every row as
  // eight hex digits: 0xABC becomes 00000abc.
  EXPECT_EQ(column(rows, 0), (QStringList{"KORVA-4130-LV", "", "KORVA-4131-MULTI", "", "KORVA-4140"}));
  EXPECT_EQ(column(rows, 1), (QStringList{"02000001", "02000001", "00000abc", "00000abc", "00000007"}));
  EXPECT_EQ(column(rows, 2), (QStringList{"Base", "MCU", "Base", "MCU", "Base"}));
  EXPECT_EQ(column(rows, 3), (QStringList{"0010", "Unknown", "90000000", "20", "ZZ"}));
  EXPECT_EQ(column(rows, 4), (QStringList{"0012", "5", "7FFFFFFF", "20", "12"}));
  // 0x90000000 is above 0x7FFFFFFF as a firmware word.
  EXPECT_EQ(column(rows, 5), (QStringList{"Older", "Unknown", "Newer", "Current", "<none>"}));
  EXPECT_EQ(column(rows, 6), (QStringList{"", "", "", "", "<none>"}));
  EXPECT_TRUE(button(dialog, "m_Btn_Update")->isEnabled());
  EXPECT_TRUE(button(dialog, "m_Btn_Close")->isEnabled());
  EXPECT_FALSE(button(dialog, "m_Btn_Retry")->isEnabled());

  // The unlisted row is never visited; the unknown one is skipped.
  ModalWatcher watcher;
  showAndWait(dialog);
  click(dialog, "m_Btn_Update");
  // Older asks for the base with nothing after the name, hence the trailing blank. Newer also gets
  // a request, but it names the listed version, 7FFFFFFF, so the board is taken back to it.
  // Unknown and Current rows get no request.
  EXPECT_EQ(model_.calls(), strings({"base KORVA-4130-LV ", "base KORVA-4131-MULTI 7FFFFFFF"}));
  EXPECT_EQ(column(rows, 5), (QStringList{"OK", "Skipped", "OK", "Skipped", "<none>"}));
}

// A window that themes its icons gives the dialog its picture.
TEST_F(FirmwareDialogTest, ThePictureOfTheThemedWindow) {
  // The dialog reaches the theme through its parent, which therefore has to be both a widget and a
  // VxIconTheme. asked is mutable because themeIcon is const.
  struct ThemedWindow : QWidget, VxIconTheme {
    mutable QString asked;
    QIcon themeIcon(const QString& name) const override {
      asked = name;
      QPixmap red(16, 16);
      red.fill(Qt::red);
      return QIcon(red);
    }
  } window;
  CFWUpdateDialog dialog(&window);
  // Checked without setTarget: the constructor alone asks for the picture.
  EXPECT_EQ(window.asked, "updatefw.png");
  const QImage shown = dialog.findChild<QLabel*>("m_icon")->pixmap(Qt::ReturnByValue).toImage();
  ASSERT_FALSE(shown.isNull());
  // The middle pixel is compared, which still holds if the 16 by 16 icon is scaled or its edges
  // are blended.
  EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
}

// One enclosure run each, over two boards: a base and a microcontroller
// row of "B1", a base row of "B2".
TEST_F(FirmwareDialogTest, EnclosureRuns) {
  // results maps "base" or "mcu" plus the board's name to a code; a request without an entry
  // succeeds. calls expects the requests in row order, and status and result hold one text for
  // each of the three rows.
  struct Case {
    const char* name;
    std::string b1Base, b1Mcu, b2Base;
    std::map<std::string, std::int32_t> results;
    std::vector<std::string> calls;
    QStringList status, result;
    QString outcome;
    bool retry;
  } cases[] = {
      {"all current",
       listingText("110", "110"),
       listingText("5", "5"),
       listingText("A", "a"),
       {},
       {},
       {"Skipped", "Skipped", "Skipped"},
       {"", "", ""},
       kSkippedText,
       false},
      {"one failure among three",
       listingText("10", "12"),
       listingText("4", "5"),
       listingText("10", "12"),
       {{"mcu B1", 260009}},
       strings({"base B1 ", "mcu B1 ", "base B2 "}),
       {"OK", "Error!", "OK"},
       {"", "Firmware file not found!", ""},
       kFailedText,
       true},
      {"newer installed than listed",
       listingText("120", "110"),
       listingText("", "5"),
       listingText("0", "1"),
       {},
       strings({"base B1 110", "base B2 "}),
       {"OK", "Skipped", "OK"},
       {"", "", ""},
       kCompleteText,
       false},
      {"no node",
       listingText("1", "2"),
       listingText("1", "2"),
       listingText("1", "1"),
       {{"base B1", 5000}, {"mcu B1", 5000}},
       strings({"base B1 ", "mcu B1 "}),
       {"Error!", "Error!", "Skipped"},
       {"An internal error occurred.", "An internal error occurred.", ""},
       kFailedText,
       true},
  };
  // "A" equals "a", as versions are compared as hex numbers. 10 against 12 asks for an update
  // without a version, 120 against 110 asks for 110 by name, and an empty installed version is
  // skipped. An installed "0" is a real version, older than 1, and is updated.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FirmwareRecordingModel model;
    model.results = c.results;
    auto b1 = makeBoard("B1", 1, {{0, c.b1Base}, {1, c.b1Mcu}});
    auto b2 = makeBoard("B2", 2, {{0, c.b2Base}});
    const auto enclosure = makeEnclosure(exq::BRANCH_SYSTEM, {b1, b2}, root_);
    CFWUpdateDialog dialog(nullptr);
    dialog.setTarget(&model, enclosure);
    ModalWatcher watcher;
    showAndWait(dialog);
    click(dialog, "m_Btn_Update");
    // A failed row does not stop the run: after mcu B1 fails, base B2 is still requested and
    // becomes OK.
    EXPECT_EQ(model.calls(), c.calls);
    EXPECT_EQ(column(table(dialog), 5), c.status);
    EXPECT_EQ(column(table(dialog), 6), c.result);
    EXPECT_EQ(watcher.messages(), QStringList{QString("Firmware Update|") + c.outcome});
    EXPECT_EQ(button(dialog, "m_Btn_Retry")->isEnabled(), c.retry);
    EXPECT_TRUE(button(dialog, "m_Btn_Update")->isEnabled());
    EXPECT_TRUE(button(dialog, "m_Btn_Close")->isEnabled());
  }
}

TEST_F(FirmwareDialogTest, RetryVisitsOnlyTheFailedRows) {
  auto b1 = makeBoard("B1", 1, {{0, listingText("10", "12")}, {1, listingText("4", "5")}});
  auto b2 = makeBoard("B2", 2, {{0, listingText("10", "12")}, {1, listingText("4", "5")}});
  const auto enclosure = makeEnclosure(exq::BRANCH_SYSTEM, {b1, b2}, root_);
  model_.results = {{"mcu B1", 260003}, {"base B2", 5000}};
  CFWUpdateDialog dialog(nullptr);
  dialog.setTarget(&model_, enclosure);
  ModalWatcher watcher;
  showAndWait(dialog);
  click(dialog, "m_Btn_Update");
  ASSERT_EQ(model_.calls().size(), 4u);
  ASSERT_TRUE(button(dialog, "m_Btn_Retry")->isEnabled());

  // The second board's base now works, the first board's MCU still fails.
  model_.results = {{"mcu B1", 260003}};
  click(dialog, "m_Btn_Retry");
  const auto calls = model_.calls();
  // calls() keeps the first run's four entries, so the comparison starts behind them. The two
  // failed rows are asked for again in table order.
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 4, calls.end()), strings({"mcu B1 ", "base B2 "}));
  EXPECT_EQ(column(table(dialog), 5), (QStringList{"OK", "Error!", "OK", "OK"}));
  // The result text of base B2 is gone once its retry succeeds, while mcu B1 gets its error anew.
  EXPECT_EQ(column(table(dialog), 6), (QStringList{"", "Accessing firmware file failed.", "", ""}));
  EXPECT_TRUE(button(dialog, "m_Btn_Retry")->isEnabled());

  model_.results.clear();
  click(dialog, "m_Btn_Retry");
  EXPECT_EQ(model_.calls().back(), "mcu B1 ");
  EXPECT_EQ(model_.calls().size(), 7u);
  EXPECT_FALSE(button(dialog, "m_Btn_Retry")->isEnabled());
  // Each run ends with its own message, judged by the rows it visited: the last retry is complete
  // because its single request succeeded.
  EXPECT_EQ(watcher.messages(),
            (QStringList{QString("Firmware Update|") + kFailedText, QString("Firmware Update|") + kFailedText,
                         QString("Firmware Update|") + kCompleteText}));
}

// The busy dialog's progress face as each request finds it: no picture,
// the bar and its text shown, the bar's range the estimate.
TEST_F(FirmwareDialogTest, ProgressOfAnEnclosureRun) {
  // The fourth argument is the estimated time in seconds. "42.9" is cut to 42, "soon" is no number
  // and falls back to 213, and a listing made without an estimate gives 213 too.
  auto b1 = makeBoard("B1", 1, {{0, listingText("1", "2")}, {1, listingText("1", "2", "m.bin", "42.9")}});
  auto b2 = makeBoard("B2", 2, {{0, listingText("1", "2")}, {1, listingText("1", "2", "m.bin", "soon")}});
  const auto enclosure = makeEnclosure(exq::BRANCH_SYSTEM, {b1, b2}, root_);
  CFWUpdateDialog dialog(nullptr);
  dialog.setTarget(&model_, enclosure);
  ModalWatcher watcher;
  showAndWait(dialog);
  click(dialog, "m_Btn_Update");
  const auto faces = model_.faces();
  ASSERT_EQ(faces.size(), 4u);
  const std::pair<QString, int> expected[] = {{"Updating Board 1 'Base' (about 213 sec)", 213},
                                              {"Updating Board 1 'MCU' (about 42 sec)", 42},
                                              {"Updating Board 2 'Base' (about 213 sec)", 213},
                                              {"Updating Board 2 'MCU' (about 213 sec)", 213}};
  for (std::size_t i = 0; i < faces.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(faces[i].found);
    EXPECT_FALSE(faces[i].pictureShown);
    EXPECT_TRUE(faces[i].barShown);
    EXPECT_EQ(faces[i].text, expected[i].first);
    EXPECT_EQ(faces[i].maximum, expected[i].second);
    // The same busy dialog serves all four rows, so the bar has to go back to 0 and take a new
    // maximum before each request.
    EXPECT_EQ(faces[i].value, 0);
  }
  // One busy dialog, closed after the last row, then the outcome.
  const auto busy = watcher.seen("DialogInProgress");
  ASSERT_EQ(busy.size(), 1u);
  EXPECT_EQ(busy[0].title, "Firmware Update");
  EXPECT_FALSE(maintenance_test::progressFace().found);
  EXPECT_EQ(watcher.seen().back().objectName, "DialogNotification");
}

// One board: all its rows, whatever the retry flag; the bar advances on
// the busy dialog's one-second tick while a request runs.
TEST_F(FirmwareDialogTest, OneBoardRunAndItsTick) {
  // The target is the board itself, not its enclosure. B2 hangs in the same enclosure and is Older
  // too, so a request for it would show a run that strayed beyond the target.
  auto board = makeBoard("B1", 1, {{0, listingText("1", "2", "f.rpd", "42.9")}, {1, listingText("1", "2")}});
  auto other = makeBoard("B2", 2, {{0, listingText("1", "2")}});
  makeEnclosure(exq::BRANCH_SYSTEM, {board, other}, root_);
  model_.results = {{"base B1", 5000}};
  // The first request waits for the tick (a GUI thread that never ticks
  // holds it to the patience). The tick's second (a coarse timer's, up to
  // a twentieth early) counts from the busy dialog's start, which comes
  // after the click: a clock started before the click has run at least
  // that long when the tick is seen, however late the request began.
  constexpr qint64 kTickPatienceMs = 10000;
  QElapsedTimer sinceClick;
  QElapsedTimer waited;
  qint64 tickSeenAfter = -1;
  int ticked = -1;
  // The hook runs while a request is under way, off the GUI thread, so sleeping here leaves the
  // busy dialog free to tick. It refers to locals of this test, so no request may start after they
  // are gone.
  model_.duringRequest = [&] {
    if (ticked >= 0) return;
    waited.start();
    // The loop ends with the first value of 1 or more, or when the patience runs out. In that case
    // the bar is not read again and ticked keeps its last value, which fails the check below.
    while (waited.elapsed() < kTickPatienceMs && (ticked = maintenance_test::progressFace().value) < 1)
      QThread::msleep(20);
    tickSeenAfter = sinceClick.elapsed();
  };
  CFWUpdateDialog dialog(nullptr);
  dialog.setTarget(&model_, board);
  ModalWatcher watcher;
  showAndWait(dialog);
  // Has to be started before the click: click returns after the whole run, and duringRequest reads
  // this clock in between.
  sinceClick.start();
  click(dialog, "m_Btn_Update");
  EXPECT_GE(ticked, 1);
  // With a coarse timer a tick may come at 950 ms; 900 leaves some room, yet still fails for a bar
  // that moves at once.
  EXPECT_GE(tickSeenAfter, 900) << "a tick is one second";
  EXPECT_EQ(model_.calls(), strings({"base B1 ", "mcu B1 "}));
  ASSERT_EQ(model_.faces().size(), 2u);
  EXPECT_EQ(model_.faces()[0].text, "Updating Board 'Base' (about 42 sec)");
  EXPECT_EQ(model_.faces()[0].maximum, 42);
  EXPECT_EQ(model_.faces()[1].text, "Updating Board 'MCU' (about 213 sec)");
  ASSERT_TRUE(button(dialog, "m_Btn_Retry")->isEnabled());
  // base B1 alone failed, so a retry by failed rows would bring the total to three calls; four
  // shows that mcu B1 ran again as well.
  click(dialog, "m_Btn_Retry");
  EXPECT_EQ(model_.calls().size(), 4u) << "a board's retry repeats all its components";
}

TEST_F(FirmwareDialogTest, AWorkerThatCannotStart) {
  auto board = makeBoard("B1", 1, {{0, listingText("1", "2")}});
  const auto enclosure = makeEnclosure(exq::BRANCH_SYSTEM, {board}, root_);
  CFWUpdateDialog dialog(nullptr);
  dialog.setTarget(&model_, enclosure);
  ModalWatcher watcher;
  showAndWait(dialog);
  // Raised after the dialog is up and lowered right after the click, so the refusal hits this
  // run's worker and no later test.
  refuseThreads = true;
  click(dialog, "m_Btn_Update");
  refuseThreads = false;
  EXPECT_TRUE(model_.calls().empty());
  // No row was visited, so the status stays Older instead of turning to Error!; the failure is
  // told by the message alone.
  EXPECT_EQ(column(table(dialog), 5), QStringList{"Older"});
  EXPECT_EQ(watcher.messages(), QStringList{QString("Firmware Update|") + kFailedText});
  EXPECT_TRUE(button(dialog, "m_Btn_Update")->isEnabled());
  EXPECT_TRUE(button(dialog, "m_Btn_Close")->isEnabled());
}

// Inherits model_ and root_ from the plain dialog's fixture. The tests of the PRO dialog read
// m_Tbl_Status through status() in place of table().
class FirmwareProDialogTest : public FirmwareDialogTest {
 protected:
  QTableWidget* status(QWidget& dialog) const { return dialog.findChild<QTableWidget*>("m_Tbl_Status"); }
  QLineEdit* field(QWidget& dialog) const { return dialog.findChild<QLineEdit*>("m_Line_Filename"); }
  // Built anew for each test and in no enclosure until makeEnclosure is called. The empty latest
  // version of the MCU is shown as NA with status Unknown.
  std::shared_ptr<exq::DeviceItem> board_ =
      makeBoard("B1", 0x02000001, {{0, listingText("10", "12", "base-12.rpd", "42")}, {1, listingText("4", "")}});
};

TEST_F(FirmwareProDialogTest, FormAndTable) {
  makeEnclosure(exq::BRANCH_SYSTEM, {board_}, root_);
  CFWUpdateProDialog dialog(nullptr);
  dialog.setTarget(&model_, board_);
  EXPECT_EQ(dialog.windowTitle(), "Firmware Update PRO");
  EXPECT_EQ(dialog.size(), QSize(833, 460));
  EXPECT_EQ(dialog.minimumSize(), QSize(500, 350));
  QTableWidget* rows = status(dialog);
  EXPECT_EQ(headers(rows),
            (QStringList{"Board", "BaseModel", "Component", "Installed", "Latest", "Status", "Result", "Info"}));
  EXPECT_EQ(column(rows, 0), (QStringList{"B1", "B1"}));
  EXPECT_EQ(column(rows, 3), (QStringList{"10", "4"}));
  EXPECT_EQ(column(rows, 4), (QStringList{"12", "NA"}));
  EXPECT_EQ(column(rows, 5), (QStringList{"Older", "Unknown"}));
  EXPECT_EQ(column(rows, 7), (QStringList{"base-12.rpd", "fw.rpd"}));
  EXPECT_TRUE(field(dialog)->isReadOnly());
  EXPECT_TRUE(field(dialog)->text().isEmpty());
  EXPECT_FALSE(button(dialog, "m_Btn_Update")->isEnabled());
}

// Auto names the base listing's file; Update then depends on the system
// the board belongs to.
TEST_F(FirmwareProDialogTest, UpdateOnlyForALocalBoardWithAFile) {
  // Auto fills in the file name for all three, so what differs is Update: a board of the demo or
  // of a remote system keeps it disabled.
  const std::pair<std::int32_t, bool> cases[] = {
      {exq::BRANCH_SYSTEM, true}, {exq::BRANCH_SIMULATION, false}, {exq::BRANCH_REMOTE, false}};
  for (const auto& [branch, enabled] : cases) {
    SCOPED_TRACE(branch);
    exq::SystemTreeItemPtr root;
    auto board = makeBoard("B1", 1, {{0, listingText("10", "12", "base-12.rpd")}});
    makeEnclosure(branch, {board}, root);
    CFWUpdateProDialog dialog(nullptr);
    dialog.setTarget(&model_, board);
    showAndWait(dialog);
    click(dialog, "m_Btn_Auto");
    EXPECT_EQ(field(dialog)->text(), "base-12.rpd");
    EXPECT_EQ(button(dialog, "m_Btn_Update")->isEnabled(), enabled);
  }
}

TEST_F(FirmwareProDialogTest, SelectFromTheLibrarysList) {
  makeEnclosure(exq::BRANCH_SYSTEM, {board_}, root_);
  model_.files = {"a-0010.rpd", "b-0002.bin", "c-0003.rpd"};
  CFWUpdateProDialog dialog(nullptr);
  dialog.setTarget(&model_, board_);
  showAndWait(dialog);
  QStringList listed;
  QString current;
  bool openAfterEmptyOk = false;
  QObject thisTest;  // a list that never opened leaves no timer behind
  // The timer is set before the click because that click does not return until the modal list
  // closes; the callback runs in the list's event loop. thisTest is declared after the captured
  // locals and so destroyed first, which cancels a pending timer before they go.
  QTimer::singleShot(0, &thisTest, [&] {
    auto* select = qobject_cast<CFWSelectDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(select);
    EXPECT_EQ(select->windowTitle(), "Firmware Select");
    auto* list = select->findChild<QListWidget*>("m_Lst_Files");
    for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
    // value(0) gives null for an empty selection, which keeps the index access after it from
    // running on an empty list.
    current = list->selectedItems().value(0) ? list->selectedItems()[0]->text() : QString();
    list->clearSelection();
    // OK with nothing selected must leave the list open; the second OK, with row 2 selected,
    // closes it.
    QTest::mouseClick(button(*select, "m_Btn_OK"), Qt::LeftButton);
    openAfterEmptyOk = select->isVisible();
    list->item(2)->setSelected(true);
    list->setCurrentRow(2);
    QTest::mouseClick(button(*select, "m_Btn_OK"), Qt::LeftButton);
  });
  click(dialog, "m_Btn_List");
  EXPECT_EQ(listed, (QStringList{"a-0010.rpd", "b-0002.bin", "c-0003.rpd"}));
  EXPECT_EQ(current, "a-0010.rpd");
  EXPECT_TRUE(openAfterEmptyOk);
  EXPECT_EQ(field(dialog)->text(), "c-0003.rpd");
  EXPECT_TRUE(button(dialog, "m_Btn_Update")->isEnabled());

  // Cancel is not neutral: it empties the field that held c-0003.rpd and so disables Update again.
  QTimer::singleShot(0, [] {
    QWidget* select = QApplication::activeModalWidget();
    ASSERT_TRUE(select);
    QTest::mouseClick(button(*select, "m_Btn_Cancel"), Qt::LeftButton);
  });
  click(dialog, "m_Btn_List");
  EXPECT_TRUE(field(dialog)->text().isEmpty());
  EXPECT_FALSE(button(dialog, "m_Btn_Update")->isEnabled());
}

TEST_F(FirmwareProDialogTest, BrowseStartsAtTheConfigurationFolder) {
  makeEnclosure(exq::BRANCH_SYSTEM, {board_}, root_);
  // The process id in the name keeps test programs running at the same time out of each other's
  // folder.
  const auto folder = std::filesystem::temp_directory_path() / ("fwpro-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "fw.rpd") << "not a firmware";
  model_.configFolder = folder.string();
  CFWUpdateProDialog dialog(nullptr);
  dialog.setTarget(&model_, board_);
  showAndWait(dialog);
  QString title, directory;
  QObject thisTest;  // a file dialog that never opened leaves no timer behind
  QTimer::singleShot(0, &thisTest, [&] {
    // The cast and the child name fileNameEdit need Qt's own widget file dialog; a native one has
    // no such child.
    auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(files);
    title = files->windowTitle();
    directory = files->directory().absolutePath();
    auto* name = files->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(name);
    QTest::keyClicks(name, "fw.rpd");
    QTest::keyClick(name, Qt::Key_Return);
  });
  click(dialog, "m_Btn_Browse");
  EXPECT_EQ(title, "Select Firmware File");
  EXPECT_EQ(directory.toStdString(), folder.string());
  // The field gets the full path here, where the library's list gives the bare file name.
  EXPECT_EQ(field(dialog)->text().toStdString(), (folder / "fw.rpd").string());
  std::filesystem::remove_all(folder);
}

// A file named by the list, then Update: the request its extension asks
// for, the outcome in that component's row.
TEST_F(FirmwareProDialogTest, UpdateRuns) {
  // The ending picks the component: .rpd asks for base, .bin for mcu. The match is case-sensitive,
  // so fw.RPD is treated like a name without an ending: no request, and the error stands in row 0.
  // libraryResult applies to mcu requests; base ones succeed.
  struct Case {
    const char* file;
    std::int32_t libraryResult;
    std::vector<std::string> calls;
    QString face;
    int faceMaximum;
    QStringList status, result;
    QString outcome;
  } cases[] = {
      {"fw.rpd",
       0,
       strings({"base B1 fw.rpd"}),
       " Updating FPGA on Board 1/1",
       42,
       {"OK", "Older"},
       {"", ""},
       kCompleteText},
      {"fw.bin",
       0,
       strings({"mcu B1 fw.bin"}),
       " Updating MCU on Board 1/1",
       213,
       {"Older", "OK"},
       {"", ""},
       kCompleteText},
      {"fw.bin",
       260003,
       strings({"mcu B1 fw.bin"}),
       " Updating MCU on Board 1/1",
       213,
       {"Older", "Error!"},
       {"", "Accessing firmware file failed."},
       kFailedText},
      {"fw.RPD", 0, {}, "", 0, {"Error!", "Older"}, {"An internal error occurred.", ""}, kFailedText},
      {"firmware", 0, {}, "", 0, {"Error!", "Older"}, {"An internal error occurred.", ""}, kFailedText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    FirmwareRecordingModel model;
    model.files = {c.file};
    model.results = {{"mcu B1", c.libraryResult}};
    exq::SystemTreeItemPtr root;
    auto board = makeBoard("B1", 1, {{0, listingText("10", "12", "x.rpd", "42")}, {1, listingText("4", "5")}});
    makeEnclosure(exq::BRANCH_SYSTEM, {board}, root);
    CFWUpdateProDialog dialog(nullptr);
    dialog.setTarget(&model, board);
    showAndWait(dialog);
    QTimer::singleShot(0, [] {
      QWidget* select = QApplication::activeModalWidget();
      ASSERT_TRUE(select);
      QTest::mouseClick(button(*select, "m_Btn_OK"), Qt::LeftButton);
    });
    click(dialog, "m_Btn_List");
    ModalWatcher watcher;
    click(dialog, "m_Btn_Update");
    EXPECT_EQ(model.calls(), c.calls);
    // A file that asks for no component does not reach the model, so there is no face to compare.
    if (!c.calls.empty()) {
      ASSERT_EQ(model.faces().size(), 1u);
      EXPECT_EQ(model.faces()[0].text, c.face);
      // 42 comes from the base listing's estimate, 213 from the MCU listing that is made without
      // one.
      EXPECT_EQ(model.faces()[0].maximum, c.faceMaximum);
      EXPECT_TRUE(model.faces()[0].barShown);
    }
    // The other component's row keeps its comparison, Older, since one run concerns one file.
    EXPECT_EQ(column(status(dialog), 5), c.status);
    EXPECT_EQ(column(status(dialog), 6), c.result);
    EXPECT_EQ(watcher.messages(), QStringList{QString("Firmware Update PRO|") + c.outcome});
    EXPECT_TRUE(button(dialog, "m_Btn_Update")->isEnabled());
    EXPECT_TRUE(button(dialog, "m_Btn_Auto")->isEnabled());
  }
}

// Opened on the enclosure: the table shows its last board, but the item
// is no device item and gets no request.
TEST_F(FirmwareProDialogTest, AnEnclosureGetsNoRequest) {
  // B0 comes first in the enclosure and B1 last, so the names in the table tell which board it
  // shows.
  auto other = makeBoard("B0", 1, {{0, listingText("1", "2")}});
  const auto enclosure = makeEnclosure(exq::BRANCH_SYSTEM, {other, board_}, root_);
  model_.files = {"fw.rpd"};
  CFWUpdateProDialog dialog(nullptr);
  dialog.setTarget(&model_, enclosure);
  EXPECT_EQ(column(status(dialog), 0), (QStringList{"B1", "B1"}));
  showAndWait(dialog);
  QTimer::singleShot(0,
                     [] { QTest::mouseClick(button(*QApplication::activeModalWidget(), "m_Btn_OK"), Qt::LeftButton); });
  click(dialog, "m_Btn_List");
  ModalWatcher watcher;
  click(dialog, "m_Btn_Update");
  EXPECT_TRUE(model_.calls().empty());
  // The name fw.rpd would do for a base request; it is the target that rules it out, and the error
  // goes to row 0.
  EXPECT_EQ(cell(status(dialog), 0, 5), "Error!");
  EXPECT_EQ(watcher.messages(), QStringList{QString("Firmware Update PRO|") + kFailedText});
}

TEST_F(FirmwareProDialogTest, AWorkerThatCannotStart) {
  makeEnclosure(exq::BRANCH_SYSTEM, {board_}, root_);
  model_.files = {"fw.rpd"};
  CFWUpdateProDialog dialog(nullptr);
  dialog.setTarget(&model_, board_);
  showAndWait(dialog);
  QTimer::singleShot(0,
                     [] { QTest::mouseClick(button(*QApplication::activeModalWidget(), "m_Btn_OK"), Qt::LeftButton); });
  click(dialog, "m_Btn_List");
  ModalWatcher watcher;
  refuseThreads = true;
  click(dialog, "m_Btn_Update");
  refuseThreads = false;
  EXPECT_TRUE(model_.calls().empty());
  // Neither row was visited, so statuses and results stay as setTarget left them.
  EXPECT_EQ(column(status(dialog), 5), (QStringList{"Older", "Unknown"}));
  EXPECT_EQ(column(status(dialog), 6), (QStringList{"", ""}));
  EXPECT_EQ(watcher.messages(), QStringList{QString("Firmware Update PRO|") + kFailedText});
  // All five buttons must come back after a run that did not begin, or the dialog could not even
  // be closed with its own button.
  for (const char* name : {"m_Btn_Update", "m_Btn_Auto", "m_Btn_List", "m_Btn_Browse", "m_Btn_Close"})
    EXPECT_TRUE(button(dialog, name)->isEnabled()) << name;
}

}  // namespace
