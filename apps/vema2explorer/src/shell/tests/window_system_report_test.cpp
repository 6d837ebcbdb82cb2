// The system report and the temperature rows as a user reaches them from
// the window's actions: which system's records the overview gets, short or
// (Shift held) extended, the report file written, and a board's
// temperature rows read again from any of them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>
#include <cstdio>
#include <sstream>

#include "exq/korva_node_util_wrapper.h"
#include "exq/system_model.h"
#include "korvanet_api/client.h"
#include "shell/maintenance_dialogs.h"
#include "shell/tree_item_index.h"
#include "test_node/test_node_process.h"
#include "views/tree_view_model.h"
#include "window_reports_fixture.h"

namespace reports_test {

namespace {

// A board that fills the slot it sits in.
constexpr std::int32_t kBoardInItsSlot = 6;

// What the window asked of the overview.
struct OverviewCall {
  std::int32_t branch = 0;
  std::vector<SystemReportRow> rows;
  bool extended = false;
};

class RecordingOverview : public MaintenanceDialogs {
 public:
  explicit RecordingOverview(std::vector<OverviewCall>& calls) : calls_(calls) {}
  void showSystemOverview(QWidget*, exq::IfSystemModel&, std::int32_t branch, const std::vector<SystemReportRow>& rows,
                          bool extended) const override {
    calls_.push_back({branch, rows, extended});
  }

 private:
  std::vector<OverviewCall>& calls_;
};

bool sameRows(const std::vector<SystemReportRow>& a, const std::vector<SystemReportRow>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].texts != b[i].texts) return false;
  return true;
}

ModalScript::Step typeFileName(const fs::path& target, QStringList& asked) {
  return [target, &asked](QWidget& modal) {
    auto* files = qobject_cast<QFileDialog*>(&modal);
    ASSERT_NE(files, nullptr) << modal.metaObject()->className();
    asked = QStringList{files->windowTitle(), files->nameFilters().join("|")};
    files->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(target.string()));
    static_cast<QDialog*>(files)->accept();
  };
}

}  // namespace

class SystemReportTest : public ReportsWindowTest {
 protected:
  void SetUp() override {
    ReportsWindowTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(prepareRoot());
    ASSERT_NO_FATAL_FAILURE(start());
  }
  // What a test adds to the platform root before the start.
  virtual void prepareRoot() {}
  exq::SystemModel& model() { return *appData_->systemModel(); }
  // Shift as the keyboard holds it while an action runs.
  void holdShift(bool held) {
    if (held)
      QTest::keyPress(window_.get(), Qt::Key_Shift, Qt::ShiftModifier);
    else
      QTest::keyRelease(window_.get(), Qt::Key_Shift, Qt::NoModifier);
    ASSERT_EQ(QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier), held);
  }
  std::vector<SystemReportRow> rowsOf(std::int32_t branch) {
    return static_cast<exq::RootItem&>(*model().getRootItem(branch)).getReportRows();
  }
  // The hardware tree's row of the first board.
  QModelIndex firstBoardRow() {
    std::vector<exq::SystemTreeItemPtr> open{model().getRootItem(exq::BRANCH_SYSTEM)};
    while (!open.empty()) {
      const exq::SystemTreeItemPtr item = open.back();
      open.pop_back();
      if (item->getType() == exq::item_type::kBoard || item->getType() == kBoardInItsSlot)
        return findModelIndexOfItem(*window_->localTreeModel(), QModelIndex(), item);
      open.insert(open.end(), item->getChildren().rbegin(), item->getChildren().rend());
    }
    return {};
  }
  QTreeView* hardwareTree() { return window_->form().m_Tree_HardwareView; }
};

TEST_F(SystemReportTest, TheOverviewGetsTheChosenSystemShortOrExtended) {
  std::vector<OverviewCall> calls;
  window_->setMaintenanceDialogs(std::make_unique<RecordingOverview>(calls));
  ASSERT_GT(rowsOf(exq::BRANCH_SYSTEM).size(), 1u);
  const QModelIndex board = firstBoardRow();
  ASSERT_TRUE(board.isValid());
  hardwareTree()->setCurrentIndex(board);

  QAction* show = window_->form().action_show_sys_report;
  ASSERT_NO_FATAL_FAILURE(holdShift(true));
  show->trigger();
  ASSERT_NO_FATAL_FAILURE(holdShift(false));
  show->trigger();
  ASSERT_EQ(calls.size(), 2u);
  for (const OverviewCall& call : calls) {
    EXPECT_EQ(call.branch, exq::BRANCH_SYSTEM);
    EXPECT_TRUE(sameRows(call.rows, rowsOf(exq::BRANCH_SYSTEM)));
  }
  EXPECT_TRUE(calls[0].extended);
  EXPECT_FALSE(calls[1].extended);

  // No hardware item: the demo tree's item, else the system shown.
  hardwareTree()->setCurrentIndex(QModelIndex());
  QTreeView* demo = window_->form().m_Tree_DemoView;
  demo->setCurrentIndex(demo->model()->index(0, 0));
  show->trigger();
  demo->setCurrentIndex(QModelIndex());
  show->trigger();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[2].branch, exq::BRANCH_SIMULATION);
  EXPECT_TRUE(sameRows(calls[2].rows, rowsOf(exq::BRANCH_SIMULATION)));
  EXPECT_EQ(calls[3].branch, exq::BRANCH_SYSTEM);
  EXPECT_TRUE(sameRows(calls[3].rows, rowsOf(exq::BRANCH_SYSTEM)));
}

// With no item chosen while a node is shown, the overview gets the remote
// system, whose branch its own save then writes.
TEST_F(SystemReportTest, WithoutAnItemTheShownNodesSystemIsReported) {
  korvanet_api_test::TestNode node;
  ASSERT_GT(node.port(), 0);
  shell_test::NodeLook look;
  look.name = "Lab";
  client_->setNode(7, look, node.port());
  client_->post(korvanet_api::KORVANetClient::EVENT_ADDED, 7);
  QListWidget* list = window_->form().m_nodelist;
  ASSERT_TRUE(waitFor([list] { return list->count() == 2; }));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
  ASSERT_TRUE(waitFor([this] { return window_->remoteNodeShown(); }));

  std::vector<OverviewCall> calls;
  window_->setMaintenanceDialogs(std::make_unique<RecordingOverview>(calls));
  hardwareTree()->setCurrentIndex(QModelIndex());
  window_->form().m_Tree_DemoView->setCurrentIndex(QModelIndex());
  window_->form().action_show_sys_report->trigger();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].branch, exq::BRANCH_REMOTE);
  EXPECT_TRUE(sameRows(calls[0].rows, rowsOf(exq::BRANCH_REMOTE)));
  EXPECT_FALSE(calls[0].rows.empty());
}

TEST_F(SystemReportTest, TheOverviewShowsMoreColumnsTwiceAsWideWithShift) {
  hardwareTree()->setCurrentIndex(firstBoardRow());
  struct Seen {
    int columns = 0;
    int width = 0;
    std::string type;
  } shown[2];
  for (int extended = 1; extended >= 0; --extended) {
    Seen& seen = shown[extended];
    ModalScript script({[&seen](QWidget& modal) {
      seen.type = modal.metaObject()->className();
      if (auto* table = modal.findChild<QTableWidget*>()) seen.columns = table->columnCount();
      seen.width = modal.width();
      static_cast<QDialog&>(modal).reject();
    }});
    ASSERT_NO_FATAL_FAILURE(holdShift(extended == 1));
    window_->form().action_show_sys_report->trigger();
    ASSERT_NO_FATAL_FAILURE(holdShift(false));
    EXPECT_TRUE(script.done());
  }
  EXPECT_EQ(shown[0].type, "CSysViewDialog");
  EXPECT_EQ(shown[0].columns, 7);
  EXPECT_EQ(shown[1].columns, 19);
  EXPECT_EQ(shown[1].width, 2 * shown[0].width);
}

TEST_F(SystemReportTest, TheReportFileHoldsTheRecordsOfTheItemsSystem) {
  hardwareTree()->setCurrentIndex(firstBoardRow());
  std::string written[2];
  for (int extended = 0; extended < 2; ++extended) {
    const fs::path file = root() / ("report" + std::to_string(extended) + ".txt");
    QStringList asked;
    ModalScript script({typeFileName(file, asked)});
    ASSERT_NO_FATAL_FAILURE(holdShift(extended == 1));
    window_->form().action_save_sys_report->trigger();
    ASSERT_NO_FATAL_FAILURE(holdShift(false));
    EXPECT_TRUE(script.done());
    EXPECT_EQ(asked, (QStringList{"Select File to Save", "Config Files (*.txt)"}));
    written[extended] = fileText(file);
    std::ostringstream expected;
    ASSERT_EQ(model().writeSystemReport(expected, exq::BRANCH_SYSTEM, extended == 1), 0);
    EXPECT_EQ(written[extended], expected.str());
  }
  // One line per record, its fields ended by "; ", more of them extended.
  const std::vector<SystemReportRow> rows = rowsOf(exq::BRANCH_SYSTEM);
  for (const std::string& text : written) {
    std::istringstream lines(text);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) EXPECT_NE(line.find("; "), std::string::npos) << line;
    EXPECT_EQ(count, rows.size());
  }
  EXPECT_GT(written[1].size(), written[0].size());

  // Cancelled: nothing written.
  {
    ModalScript cancel({[](QWidget& modal) { static_cast<QDialog&>(modal).reject(); }});
    window_->form().action_save_sys_report->trigger();
    EXPECT_TRUE(cancel.done());
  }

  // A name that is no file a report can replace: the window says which
  // and why.
  QStringList asked;
  QString told;
  ModalScript refused({typeFileName("/dev/full", asked),
                       [](QWidget& replace) { static_cast<QMessageBox&>(replace).button(QMessageBox::Yes)->click(); },
                       [&told](QWidget& message) {
                         if (const auto* text = message.findChild<QLabel*>("m_Text")) told = text->text();
                         static_cast<QDialog&>(message).reject();
                       }});
  window_->form().action_save_sys_report->trigger();
  EXPECT_TRUE(refused.done());
  EXPECT_EQ(told.toStdString(),
            "The system report was not saved.\n'/dev/full' could not be written: not a file that can be written.");
}

// The fixture's 4130 LV boards report their base board temperature only
// (no connector board or further sensors), so the board's one reading row
// is rewritten.
TEST_F(SystemReportTest, UpdateTemperaturesRewritesTheBoardsReadingRows) {
  const QModelIndex board = firstBoardRow();
  ASSERT_TRUE(board.isValid());
  CTreeViewModel& tree = *window_->localTreeModel();
  std::vector<QModelIndex> readings;
  for (int row = 0; row < tree.rowCount(board); ++row) {
    const QModelIndex at = tree.index(row, 0, board);
    const auto* entry = static_cast<const TreeModelEntry*>(at.internalPointer());
    if (entry->getItem()->getType() == exq::item_type::kTemperature) readings.push_back(at);
  }
  ASSERT_FALSE(readings.empty());
  const auto itemAt = [](const QModelIndex& at) {
    return static_cast<const TreeModelEntry*>(at.internalPointer())->getItem();
  };
  // What the rows showed before: stale readings.
  for (const QModelIndex& at : readings) {
    itemAt(at)->setText("stale");
    tree.updateItem(at, itemAt(at));
  }
  const QModelIndex after = tree.index(readings.back().row() + 1, 0, board);
  const QString afterText = after.isValid() ? after.data().toString() : QString();

  // The last of them clicked.
  hardwareTree()->setCurrentIndex(readings.back());
  window_->form().action_update_temperatures->trigger();

  const auto* device = dynamic_cast<const exq::DeviceItem*>(itemAt(board).get());
  ASSERT_NE(device, nullptr);
  const auto answered = model().getCommandLayer()->getTemperatures(device->getBoardId());
  ASSERT_EQ(answered.size(), readings.size());
  const std::vector<std::string> order{"BaseTemp", "ConTemp", "FpgaTemp", "CPUTemp"};
  std::size_t next = 0;
  for (std::size_t i = 0; i < readings.size(); ++i) {
    SCOPED_TRACE(answered[i].first);
    const exq::SystemTreeItemPtr item = itemAt(readings[i]);
    EXPECT_EQ(item->name(), answered[i].first);
    ASSERT_EQ(item->getTextCount(), 1u);
    EXPECT_NE(item->getFirstText(), "stale");
    EXPECT_FALSE(readings[i].data().toString().contains("stale"));
    // In the board's order, less the sensors it has not.
    while (next < order.size() && order[next] != answered[i].first) ++next;
    EXPECT_LT(next, order.size());
  }
  if (after.isValid()) {
    EXPECT_EQ(after.data().toString(), afterText);
  }
}

// A second-generation chassis controller beside the two 4130 LV boards:
// its base board, FPGA and CPU temperatures are three rows, the CPU's read
// from the simulated machine's hardware monitor file.
class ControllerTemperaturesTest : public SystemReportTest {
 protected:
  void prepareRoot() override {
    const fs::path document = dataFolder() / "vmpxi_api_config.xml";
    std::string text = fileText(document);
    const std::string end = "</SimulatedBoards>";
    const std::size_t at = text.find(end);
    ASSERT_NE(at, std::string::npos) << text;
    text.insert(at,
                "<ID2><KEY BaseModel='8200000C' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                "<EncNumber>0</EncNumber><SlotNumber>1</SlotNumber></ID2>");
    std::ofstream(document, std::ios::binary) << text;
    fs::create_directories(hwmonFile().parent_path());
    setCpuMillidegrees("47000");
  }
  void setCpuMillidegrees(const char* text) { std::ofstream(hwmonFile()) << text << "\n"; }
  // The temperature rows of each item that has any, in tree order.
  std::vector<std::vector<QModelIndex>> temperatureRows() {
    CTreeViewModel& tree = *window_->localTreeModel();
    std::vector<std::vector<QModelIndex>> found;
    std::vector<QModelIndex> open{QModelIndex()};
    while (!open.empty()) {
      const QModelIndex parent = open.back();
      open.pop_back();
      std::vector<QModelIndex> rows;
      for (int row = tree.rowCount(parent) - 1; row >= 0; --row) {
        const QModelIndex at = tree.index(row, 0, parent);
        if (itemAt(at)->getType() == exq::item_type::kTemperature)
          rows.insert(rows.begin(), at);
        else
          open.push_back(at);
      }
      if (!rows.empty()) found.push_back(rows);
    }
    return found;
  }
  static exq::SystemTreeItemPtr itemAt(const QModelIndex& at) {
    return static_cast<const TreeModelEntry*>(at.internalPointer())->getItem();
  }
  void mark(const QModelIndex& at, const char* marker) {
    itemAt(at)->setText(marker);
    window_->localTreeModel()->updateItem(at, itemAt(at));
  }
  fs::path hwmonFile() const { return root() / "machine" / "sys" / "class" / "hwmon" / "hwmon0" / "temp1_input"; }
};

TEST_F(ControllerTemperaturesTest, TheThirdRowRewritesAllTheBoardsRowsFromTheFirst) {
  const std::vector<std::vector<QModelIndex>> boards = temperatureRows();
  std::vector<QModelIndex> controller;
  std::vector<QModelIndex> others;
  for (const std::vector<QModelIndex>& rows : boards) {
    if (rows.size() >= 3)
      controller = rows;
    else
      others.insert(others.end(), rows.begin(), rows.end());
  }
  ASSERT_EQ(controller.size(), 3u) << boards.size() << " boards with temperatures";
  ASSERT_FALSE(others.empty()) << "the 4130 LV boards' rows";
  // In the board's order, without the connector temperature it lacks.
  const std::vector<std::string> names{"BaseTemp", "FpgaTemp", "CPUTemp"};
  for (std::size_t i = 0; i < controller.size(); ++i) EXPECT_EQ(itemAt(controller[i])->name(), names[i]);
  EXPECT_EQ(itemAt(controller[2])->getFirstText(), "47.00");

  for (const QModelIndex& at : controller) mark(at, "stale");
  for (const QModelIndex& at : others) mark(at, "other");
  CTreeViewModel& tree = *window_->localTreeModel();
  const QModelIndex after = tree.index(controller.back().row() + 1, 0, controller.back().parent());
  const QString afterText = after.isValid() ? after.data().toString() : QString();
  setCpuMillidegrees("63250");

  // The third row clicked as the user clicks it, then the action.
  QTreeView* view = hardwareTree();
  for (QModelIndex up = controller[2].parent(); up.isValid(); up = up.parent()) view->expand(up);
  view->scrollTo(controller[2]);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(controller[2]).center());
  ASSERT_EQ(view->currentIndex(), controller[2]);
  window_->form().action_update_temperatures->trigger();

  // The LM73 at its reset reading (0x0C80 in 1/128 degrees, times the
  // sensor format's 65536/65535), the simulated FPGA's 42.5 degrees, and
  // the monitor file as it reads now.
  char lm73[16];
  std::snprintf(lm73, sizeof lm73, "%.2f", 0x0C80 / 128.0 * 65536.0 / 65535.0);
  const std::vector<std::string> expected{lm73, "42.50", "63.25"};
  for (std::size_t i = 0; i < controller.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const exq::SystemTreeItemPtr item = itemAt(controller[i]);
    EXPECT_EQ(item->name(), names[i]);
    ASSERT_EQ(item->getTextCount(), 1u);
    EXPECT_EQ(item->getFirstText(), expected[i]);
    EXPECT_TRUE(controller[i].data().toString().contains(QString::fromStdString(expected[i])))
        << controller[i].data().toString().toStdString();
  }
  // The other boards' rows and the row below are left as they were.
  for (const QModelIndex& at : others) EXPECT_EQ(itemAt(at)->getFirstText(), "other");
  if (after.isValid()) {
    EXPECT_EQ(after.data().toString(), afterText);
  }
}

}  // namespace reports_test
