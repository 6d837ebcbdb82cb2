// The window's maintenance road as a user meets it, over the assembled
// device library with two simulated boards and the scripted network client
// (remote nodes answer from the loopback test node): the hardware tree's
// menus with and without Shift, the double clicks on a node's items, the
// node actions, and the board EEPROM backup and restore with Qt's own file
// dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "exq/system_model.h"
#include "exq/system_tree_item.h"
#include "korvanet_api/client.h"
#include "korvanet_api/client_node.h"
#include "node_test_support.h"
#include "scripted_client.h"
#include "shell/maintenance_dialogs.h"
#include "shell/vx_main_window.h"
#include "support/status_texts.h"
#include "test_node/test_node_process.h"
#include "url_recorder.h"
#include "views/tree_view_model.h"
#include "window_node_fixture.h"

namespace maintenance_test {

namespace fs = std::filesystem;
using korvanet_api::KORVANetClient;
using korvanet_api::KORVANetClientNode;
using namespace std::chrono_literals;

// What the window asked of its dialogs, and what the test lets them answer.
struct DialogRecord {
  struct Call {
    std::string operation;
    std::string itemName;
    bool nodeActionBusy = false;
  };
  std::vector<Call> calls;
  bool ipSettingsApplied = false;
  int nodeAction = 0;
  bool restartAccepted = false;
  std::int32_t eepromResult = 0;
  std::vector<std::string> operations() const {
    std::vector<std::string> names;
    for (const Call& call : calls) names.push_back(call.operation);
    return names;
  }
};

class RecordingDialogs : public MaintenanceDialogs {
 public:
  RecordingDialogs(DialogRecord& record, const VxMainWindow& window) : record_(record), window_(window) {}
  std::int32_t editBaseEeprom(QWidget*, exq::IfSystemModel&, const exq::SystemTreeItemPtr& item) const override {
    note("editBaseEeprom", item);
    return record_.eepromResult;
  }
  std::int32_t editConEeprom(QWidget*, exq::IfSystemModel&, const exq::SystemTreeItemPtr& item) const override {
    note("editConEeprom", item);
    return record_.eepromResult;
  }
  std::int32_t editPeripheralEeprom(QWidget*, exq::IfSystemModel&, const exq::SystemTreeItemPtr& item) const override {
    note("editPeripheralEeprom", item);
    return record_.eepromResult;
  }
  void runFirmwareUpdate(QWidget*, exq::IfSystemModel&, const exq::SystemTreeItemPtr& item) const override {
    note("runFirmwareUpdate", item);
  }
  void runSelfTest(QWidget*, exq::IfSystemModel&, const exq::SystemTreeItemPtr& item, bool) const override {
    note("runSelfTest", item);
  }
  bool editIpSettings(QWidget*, exq::IfSystemModel&, const exq::SystemTreeItemPtr& item) const override {
    note("editIpSettings", item);
    return record_.ipSettingsApplied;
  }
  std::string askNodeName(QWidget*, const std::string& current) const override {
    note("askNodeName", nullptr);
    return current;
  }
  bool restartSystem(QWidget*, exq::IfSystemModel&) const override {
    note("restartSystem", nullptr);
    return record_.restartAccepted;
  }
  bool restartServer(QWidget*, exq::IfSystemModel&) const override {
    note("restartServer", nullptr);
    return record_.restartAccepted;
  }
  int chooseNodeAction(QWidget*, exq::IfSystemModel&) const override {
    note("chooseNodeAction", nullptr);
    return record_.nodeAction;
  }

 private:
  void note(const char* operation, const exq::SystemTreeItemPtr& item) const {
    record_.calls.push_back({operation, item ? item->name() : std::string(), window_.nodeActionBusy()});
  }
  DialogRecord& record_;
  const VxMainWindow& window_;
};

// A menu as the user saw it: its visible entries in order, those of a
// submenu as "Menu > Entry", and which of them could be chosen.
struct MenuLook {
  bool opened = false;
  std::vector<std::string> entries;
  std::map<std::string, bool> enabled;
};

void describeMenu(const QMenu& menu, const std::string& prefix, MenuLook& look) {
  for (QAction* action : menu.actions()) {
    if (!action->isVisible() || action->isSeparator()) continue;
    const std::string name = prefix + action->text().toStdString();
    look.entries.push_back(name);
    look.enabled[name] = action->isEnabled();
    if (action->menu()) describeMenu(*action->menu(), name + " > ", look);
  }
}

// The row's context menu requested as a right click does, Shift held or
// not; the menu is looked at and closed again.
MenuLook openMenuAt(QTreeView* tree, const QModelIndex& row, bool shift) {
  MenuLook look;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&look] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    if (!look.opened) describeMenu(*menu, "", look);
    look.opened = true;
    menu->close();
  });
  user.start(20);
  tree->scrollTo(row);
  if (shift) QTest::keyPress(tree, Qt::Key_Shift, Qt::ShiftModifier);
  const QPoint at = tree->visualRect(row).center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at),
                          shift ? Qt::ShiftModifier : Qt::NoModifier);
  QApplication::sendEvent(tree->viewport(), &event);
  if (shift) QTest::keyRelease(tree, Qt::Key_Shift, Qt::NoModifier);
  return look;
}

exq::SystemTreeItemPtr itemOf(const QModelIndex& index) {
  const auto* entry = static_cast<const TreeModelEntry*>(index.internalPointer());
  return entry ? entry->getItem() : nullptr;
}

QModelIndex rowOfKind(QTreeView* tree, std::int32_t kind) {
  return shell_test::findHardwareRow(*tree->model(), {},
                                     [kind](const exq::SystemTreeItem& item) { return item.getType() == kind; });
}

QModelIndex rowNamed(QTreeView* tree, const std::string& name) {
  return shell_test::findHardwareRow(*tree->model(), {},
                                     [&name](const exq::SystemTreeItem& item) { return item.name() == name; });
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class MaintenanceRoad : public shell_test::NodeRoadTest {
 protected:
  void TearDown() override {
    record_.reset();
    NodeRoadTest::TearDown();
  }
  QTreeView* tree() { return window_->form().m_Tree_HardwareView; }
  void select(const QModelIndex& row) {
    ASSERT_TRUE(row.isValid());
    tree()->scrollTo(row);
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(row).center());
    ASSERT_EQ(tree()->currentIndex(), row);
  }
  // The node of the loopback test node in the list and shown.
  void showRemoteNode(korvanet_api_test::TestNode& node, std::int32_t state = KORVANetClientNode::Ready) {
    ASSERT_GT(node.port(), 0);
    shell_test::NodeLook look;
    look.state = state;
    client_->setNode(7, look, node.port());
    client_->post(KORVANetClient::EVENT_ADDED, 7);
    drain();
    window_->form().m_MainTabWindow->setCurrentIndex(0);
    click(1);
    ASSERT_TRUE(window_->remoteNodeShown());
    ASSERT_EQ(tree()->model(), window_->remoteTreeModel());
  }
  DialogRecord& recordDialogs() {
    record_ = std::make_unique<DialogRecord>();
    window_->setMaintenanceDialogs(std::make_unique<RecordingDialogs>(*record_, *window_));
    return *record_;
  }
  std::unique_ptr<DialogRecord> record_;
};

const std::vector<std::string> kBoardShiftMenu = {
    "Configure Base EEPROM",
    "Configure Con EEPROM",
    "Firmware Update PRO",
    "Factory Self Test",
    "EEPROM Management",
    "EEPROM Management > Backup",
    "EEPROM Management > Backup > Backup Base",
    "EEPROM Management > Backup > Backup Panel",
    "EEPROM Management > Restore",
    "EEPROM Management > Restore > Auto Restore Base",
    "EEPROM Management > Restore > Auto Restore Con",
    "EEPROM Management > Restore > File Restore Base",
    "EEPROM Management > Restore > File Restore Panel",
};

// Each kind of item of the local system offers its entries; Shift turns a
// board's menu into the service set, whose automatic restores can be chosen
// only for an EEPROM the board can restore from its own backup.
TEST_F(MaintenanceRoad, TheHardwareMenuFitsTheItemAndShift) {
  start();
  const struct {
    const char* what;
    std::int32_t kind;
    bool shift;
    std::vector<std::string> entries;
  } cases[] = {
      {"root",
       1,
       false,
       {"Use Selected System as Demo", "Save Selected System to Demo File", "Show system report",
        "Save system report to file"}},
      {"enclosure", 2, false, {"Self Test", "Firmware Update", "Show system report"}},
      {"enclosure with Shift", 2, true, {"Self Test", "Firmware Update", "Enclosure Data", "Show system report"}},
      {"board", 6, false, {"Self Test", "Firmware Update"}},
      {"board with Shift", 6, true, kBoardShiftMenu},
      {"temperature", 8, false, {"Update Temperatures"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QModelIndex row = rowOfKind(tree(), c.kind);
    ASSERT_TRUE(row.isValid());
    // Clicking an item hides or shows the board actions; the menu shows
    // them for the items it offers them on.
    select(row);
    const MenuLook look = openMenuAt(tree(), row, c.shift);
    EXPECT_TRUE(look.opened);
    EXPECT_EQ(look.entries, c.entries);
  }

  const auto board = std::dynamic_pointer_cast<exq::DeviceItem>(itemOf(rowOfKind(tree(), 6)));
  ASSERT_TRUE(board);
  const struct {
    std::int32_t baseState, conState;
    bool autoBase, autoCon;
  } states[] = {{0, 0, false, false}, {2, 1, true, false}, {1, 2, false, true}, {2, 2, true, true}};
  for (const auto& s : states) {
    SCOPED_TRACE(std::to_string(s.baseState) + "/" + std::to_string(s.conState));
    board->setEepromStatus(0, s.baseState);
    board->setEepromStatus(1, s.conState);
    const MenuLook look = openMenuAt(tree(), rowOfKind(tree(), 6), true);
    EXPECT_EQ(look.enabled.at("EEPROM Management > Restore > Auto Restore Base"), s.autoBase);
    EXPECT_EQ(look.enabled.at("EEPROM Management > Restore > Auto Restore Con"), s.autoCon);
    EXPECT_TRUE(look.enabled.at("EEPROM Management > Restore > File Restore Base"));
  }
  // An enclosure's menu leaves them as a board's had set them: its own
  // next board menu sets them again.
  board->setEepromStatus(0, 0);
  board->setEepromStatus(1, 0);
  EXPECT_FALSE(
      openMenuAt(tree(), rowOfKind(tree(), 6), true).enabled.at("EEPROM Management > Restore > Auto Restore Base"));
}

// What the EEPROM entries tell once their dialog closed: nothing after a
// cancel, the success, the base EEPROM stored without its write protection,
// or the failure with the code named as the failure texts name codes.
TEST_F(MaintenanceRoad, TheEepromEntriesTellTheirOutcome) {
  start();
  DialogRecord& record = recordDialogs();
  MainWindowForm& ui = window_->form();
  const struct {
    QAction* action;
    std::int32_t result;
    const char* title;  // null: nothing shown
    const char* text;
  } cases[] = {
      {ui.action_set_eeprom, 1, nullptr, nullptr},
      {ui.action_set_eeprom, 0, "Information", "Base EEPROM Configuration finished successfully!"},
      {ui.action_set_eeprom, 260106, "Error Information",
       "Base EEPROM Configuration passed.\nSetting Firmware-writeprotection failed. [ERROR_EEPROM_PROTECT_FAILED "
       "(260106)] "},
      {ui.action_set_eeprom, 4007, "Error Information", "Base EEPROM Configuration Failed. [4007] "},
      {ui.action_set_con_eeprom, 0, "Information", "ConEEPROM Configuration finished successfully!"},
      {ui.action_set_con_eeprom, 260106, "Error Information",
       "ConEEPROM Configuration Failed. [ERROR_EEPROM_PROTECT_FAILED (260106)] "},
      {ui.action_set_peripheral_eeprom, 1, nullptr, nullptr},
      {ui.action_set_peripheral_eeprom, 0, "Information", "Peripheral EEPROM Configuration finished successfully!"},
      {ui.action_set_peripheral_eeprom, 700008, "Error Information",
       "Peripheral EEPROM Configuration Failed. [ERR_UNI_OSAL_ETIMEOUT] "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action->objectName().toStdString() + " " + std::to_string(c.result));
    record.eepromResult = c.result;
    // A stored connector EEPROM rebuilds the tree, which forgets the row.
    select(rowOfKind(tree(), 6));
    const auto seen = shell_test::runAndCloseDialogs([&c] { c.action->trigger(); }, window_.get());
    if (!c.title) {
      EXPECT_TRUE(seen.empty());
      continue;
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, c.title);
    EXPECT_NE(seen[0].texts.find(c.text), std::string::npos) << seen[0].texts;
  }
}

// A networked node's items: its name and property items offer the node
// entries, its boards nothing; a node another client holds no menu at all.
TEST_F(MaintenanceRoad, TheMenuOfANetworkedNode) {
  korvanet_api_test::TestNode node;
  start();
  showRemoteNode(node);
  const std::vector<std::string> nodeEntries = {"Rename Node",       "Change Node IP",   "Set Date&Time",
                                                "Restart Node (WR)", "Reboot Node (CR)", "Software Update"};
  EXPECT_EQ(openMenuAt(tree(), rowNamed(tree(), "Node Name"), false).entries, std::vector<std::string>{"Rename Node"});
  EXPECT_EQ(openMenuAt(tree(), rowNamed(tree(), "Net Mask"), false).entries, nodeEntries);
  EXPECT_EQ(openMenuAt(tree(), rowNamed(tree(), "Node Info"), true).entries, nodeEntries);
  // A node that answers shows its boards as they are, with their actions;
  // those of its announced board list (the model marks them) offer none.
  const QModelIndex board = shell_test::findHardwareRow(*tree()->model(), {}, [](const exq::SystemTreeItem& item) {
    return dynamic_cast<const exq::DeviceItem*>(&item) != nullptr;
  });
  ASSERT_TRUE(board.isValid());
  EXPECT_EQ(openMenuAt(tree(), board, false).entries, (std::vector<std::string>{"Self Test", "Firmware Update"}));
  itemOf(board)->setNoActions(true);
  EXPECT_TRUE(openMenuAt(tree(), board, true).entries.empty());

  shell_test::NodeLook held;
  held.state = KORVANetClientNode::Occupied;
  client_->setNode(7, held, node.port());
  EXPECT_FALSE(openMenuAt(tree(), rowNamed(tree(), "Net Mask"), false).opened);
}

// A double click on the node's name renames it, on one of its address items
// opens the IP settings while node events wait; settings that were applied
// take the node out of the list. Other items do nothing.
TEST_F(MaintenanceRoad, DoubleClicksOnTheNodesItems) {
  korvanet_api_test::TestNode node;
  start();
  showRemoteNode(node);
  DialogRecord& record = recordDialogs();
  const auto doubleClick = [this](const QModelIndex& row) {
    ASSERT_TRUE(row.isValid());
    tree()->scrollTo(row);
    const QPoint at = tree()->visualRect(row).center();
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, at);
  };
  for (const char* name : {"IP Address", "IP Mode", "Net Mask", "Server", "SerialNumber"}) {
    SCOPED_TRACE(name);
    record.calls.clear();
    const QModelIndex row = rowNamed(tree(), name);
    if (!row.isValid()) continue;  // not every node lists each
    doubleClick(row);
    const bool ip = std::string(name).rfind("IP", 0) == 0 || std::string(name) == "Net Mask";
    ASSERT_EQ(record.calls.size(), ip ? 1u : 0u);
    if (!ip) continue;
    EXPECT_EQ(record.calls[0].operation, "editIpSettings");
    EXPECT_EQ(record.calls[0].itemName, name);
    EXPECT_TRUE(record.calls[0].nodeActionBusy);
    EXPECT_FALSE(window_->nodeActionBusy());
  }
  record.calls.clear();
  doubleClick(rowNamed(tree(), "Node Name"));
  EXPECT_EQ(record.operations(), std::vector<std::string>{"askNodeName"});
  EXPECT_EQ(rows(), (std::vector<std::string>{"Local System", "Lab"}));

  record.calls.clear();
  record.ipSettingsApplied = true;
  doubleClick(rowNamed(tree(), "Net Mask"));
  drain();
  EXPECT_EQ(record.operations(), std::vector<std::string>{"editIpSettings"});
  EXPECT_EQ(rows(), (std::vector<std::string>{"Local System"}));
}

// The node's web page opens only for an address the node gives as dotted
// IPv4, on port 8080 with the http scheme and no path.
TEST_F(MaintenanceRoad, TheNodesWebPageOpensOnlyForAnAddress) {
  korvanet_api_test::TestNode node;
  start();
  showRemoteNode(node);
  const QModelIndex addressRow = rowNamed(tree(), "IP Address");
  ASSERT_TRUE(addressRow.isValid());
  const exq::SystemTreeItemPtr address = itemOf(addressRow);
  const struct {
    const char* text;
    const char* opened;  // null: nothing
  } cases[] = {
      {"192.168.0.20", "http://192.168.0.20:8080"},
      {"evil.example/x#", nullptr},
      {"192.168.0.20/admin", nullptr},
      {"192.168.0.20:9", nullptr},
      {"file:///etc/passwd", nullptr},
      {" 192.168.0.20", nullptr},
      {"192.168.0", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    shell_test::UrlRecorder http("http");
    shell_test::UrlRecorder file("file");
    address->setText(c.text);
    select(addressRow);
    window_->execUpdateSystem();
    std::vector<std::string> opened;
    for (const QUrl& url : http.opened) opened.push_back(url.toString().toStdString());
    for (const QUrl& url : file.opened) opened.push_back(url.toString().toStdString());
    EXPECT_EQ(opened, c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{});
    if (!c.opened && *c.text) {
      EXPECT_TRUE(shell_test::logHolds(*window_, QString("is no IPv4 address; nothing opened")));
    }
  }
}

// The node options run the chosen action on the node's top item.
TEST_F(MaintenanceRoad, TheNodeOptionsRunTheChosenAction) {
  korvanet_api_test::TestNode node;
  start();
  showRemoteNode(node);
  DialogRecord& record = recordDialogs();
  const struct {
    int action;
    std::vector<std::string> operations;
    std::size_t pagesOpened;
  } cases[] = {
      {0, {"chooseNodeAction"}, 0},
      {1, {"chooseNodeAction", "askNodeName"}, 0},
      {2, {"chooseNodeAction", "restartSystem"}, 0},
      {3, {"chooseNodeAction", "restartServer"}, 0},
      {4, {"chooseNodeAction", "editIpSettings"}, 0},
      {5, {"chooseNodeAction"}, 1},
      {9, {"chooseNodeAction"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    shell_test::UrlRecorder http("http");
    record.calls.clear();
    record.nodeAction = c.action;
    tree()->setCurrentIndex(QModelIndex());
    window_->form().action_node_options->trigger();
    EXPECT_EQ(record.operations(), c.operations);
    EXPECT_EQ(http.opened.size(), c.pagesOpened);
    EXPECT_TRUE(window_->selectedNode().valid) << "a refused restart keeps the node";
  }
}

// The node options with the node's own dialogs: Cancel sends nothing; new
// IP settings are sent after the question and take the node out of the
// list until discovery finds it again; a node refusing them stays.
TEST_F(MaintenanceRoad, TheNodeOptionsReachTheNodesDialogs) {
  const struct {
    const char* what;
    std::vector<std::string> nodeOptions;
    const char* button;
    std::size_t settingsSent;
    std::string error;
    std::vector<std::string> rowsAfter;
  } cases[] = {
      {"cancelled", {}, "btn_Cancel", 0, "", {"Local System", "Lab"}},
      {"new settings", {}, "btnChangeIP", 1, "", {"Local System"}},
      {"refused by the node",
       {"--answer-settings", "5"},
       "btnChangeIP",
       1,
       "Net Node IP Settings Failed.  [5]    ",
       {"Local System", "Lab"}},
  };
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    korvanet_api_test::TestNode node(c.nodeOptions);
    window_->resetKorvaNetNodes();
    showRemoteNode(node);
    std::string error;
    QWidget* last = nullptr;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal == last) return;
      last = modal;
      const std::string kind = modal->metaObject()->className();
      // A user clicks only the dialog on top: a click posted while one
      // dialog closed and the next was not up yet would otherwise reach a
      // dialog that the next one blocks (and send its settings twice).
      const auto press = [modal](const char* name) {
        QPushButton* button = modal->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        QTimer::singleShot(0, button, [modal, button] {
          if (QApplication::activeModalWidget() == modal) QTest::mouseClick(button, Qt::LeftButton);
        });
      };
      if (kind == "CNetActionsDialog") {
        press(c.button);
      } else if (kind == "CRemoteSettingsDialog") {
        modal->findChild<QLineEdit*>("opNodeAddress")->setText("10.1.2.3");
        modal->findChild<QLineEdit*>("opNodeNetmask")->setText("255.255.255.0");
        press("m_Btn_OK");
      } else if (modal->windowTitle() == "Error Information") {
        error = shell_test::describeDialog(*modal).texts;
        modal->close();
      } else {
        press("m_Btn_OK");  // "Change Net Node IP?"
      }
    });
    user.start(20);
    window_->form().action_node_options->trigger();
    user.stop();
    drain();
    std::size_t sent = 0;
    for (const std::string& request : node.requests())
      if (request.rfind("0x13bb", 0) == 0) ++sent;
    EXPECT_EQ(sent, c.settingsSent);
    EXPECT_EQ(error, c.error.empty() ? "" : c.error + "|");
    EXPECT_EQ(rows(), c.rowsAfter);
    EXPECT_FALSE(window_->nodeActionBusy());
  }
}

// "Reboot Node (CR)": not confirmed, nothing is sent and the node stays
// chosen; confirmed, the node is told, let go, the local system comes back
// with a new client and the node's entry goes.
TEST_F(MaintenanceRoad, RebootingANode) {
  korvanet_api_test::TestNode node;
  start();
  showRemoteNode(node);
  const auto reboots = [&node] {
    std::size_t count = 0;
    for (const std::string& request : node.requests())
      if (request.rfind("0x13b1", 0) == 0 || request.rfind("0x13B1", 0) == 0) ++count;
    return count;
  };
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "confirmed" : "not confirmed");
    std::string question;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box || !question.empty()) return;
      for (QLabel* label : box->findChildren<QLabel*>())
        if (label->text().contains("?")) question = label->text().toStdString();
      if (confirm) {
        QPushButton* yes = box->findChild<QPushButton*>("m_Btn_OK");
        QTimer::singleShot(0, yes, [yes] { yes->click(); });
      } else {
        box->close();
      }
    });
    user.start(20);
    const VxNodeClient* before = window_->nodeClient();
    const auto started = std::chrono::steady_clock::now();
    window_->form().action_reboot_system->trigger();
    const auto took = std::chrono::steady_clock::now() - started;
    user.stop();
    drain();
    EXPECT_EQ(question, "Restart Remote System?");
    if (!confirm) {
      EXPECT_EQ(reboots(), 0u);
      EXPECT_TRUE(window_->selectedNode().valid);
      EXPECT_EQ(window_->nodeClient(), before);
      continue;
    }
    EXPECT_EQ(reboots(), 1u);
    EXPECT_GE(took, 1s);
    EXPECT_FALSE(window_->selectedNode().valid);
    EXPECT_FALSE(window_->remoteNodeShown());
    EXPECT_NE(window_->nodeClient(), before);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Local System"}));
    EXPECT_EQ(tree()->model(), window_->localTreeModel());
  }
}

// The user's part in one backup or restore: the file dialog answered with
// `path` (empty: cancelled), every other dialog seen as it shows (the busy
// dialog may be gone before anybody could look at it) and closed.
struct EepromRun {
  std::string fileDialogTitle;
  std::vector<shell_test::SeenDialog> seen;
};

class ShownDialogs : public QObject {
 public:
  explicit ShownDialogs(EepromRun& run) : run_(run) { qApp->installEventFilter(this); }
  ~ShownDialogs() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* dialog = qobject_cast<QDialog*>(object);
    if (event->type() != QEvent::Show || !dialog || !dialog->isWindow()) return false;
    if (qobject_cast<QFileDialog*>(dialog)) {
      run_.fileDialogTitle = dialog->windowTitle().toStdString();
      return false;
    }
    run_.seen.push_back(shell_test::describeDialog(*dialog));
    return false;
  }

 private:
  EepromRun& run_;
};

EepromRun runWithFileAnswer(const std::function<void()>& action, const QString& path) {
  EepromRun run;
  ShownDialogs shown(run);
  QWidget* last = nullptr;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == last) return;
    last = modal;
    if (auto* files = qobject_cast<QFileDialog*>(modal)) {
      QTimer::singleShot(0, files, [files, path] {
        if (path.isEmpty()) {
          files->reject();
          return;
        }
        // Typed into the name field and confirmed, as a user does.
        auto* name = files->findChild<QLineEdit*>("fileNameEdit");
        if (!name) {
          files->reject();
          return;
        }
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
      });
      return;
    }
    // The busy dialog closes itself when its worker is done.
    if (std::string(modal->metaObject()->className()) != "ProgressAnimation")
      QTimer::singleShot(0, modal, [modal] { modal->close(); });
  });
  user.start(10);
  action();
  user.stop();
  return run;
}

std::vector<std::string> titlesOf(const EepromRun& run) {
  std::vector<std::string> titles;
  for (const auto& dialog : run.seen) titles.push_back(dialog.className + " " + dialog.title);
  return titles;
}

// Backup and restore of a simulated board's EEPROMs from the Shift menu's
// entries: the folder or file asked in Qt's own dialogs, the busy dialog,
// the outcome; a cancelled choice does nothing.
TEST_F(MaintenanceRoad, BackupAndRestoreOfABoardsEeproms) {
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  start();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QModelIndex boardRow = rowOfKind(tree(), 6);
  select(boardRow);
  MainWindowForm& ui = window_->form();

  // Cancelled: nothing runs, nothing is written.
  EepromRun run = runWithFileAnswer([&ui] { ui.action_base_backup->trigger(); }, QString());
  EXPECT_EQ(run.fileDialogTitle, "Select Folder for Backup files");
  EXPECT_TRUE(run.seen.empty());
  EXPECT_TRUE(fs::is_empty(folder.path().toStdString()));

  run = runWithFileAnswer([&ui] { ui.action_base_backup->trigger(); }, folder.path());
  ASSERT_EQ(titlesOf(run), (std::vector<std::string>{"ProgressAnimation System", "CNotifyDialog Backup"}));
  EXPECT_NE(run.seen[0].texts.find("Backing up the content of the \nbase board EEPROM."), std::string::npos);
  EXPECT_NE(run.seen[1].texts.find("EEPROM Backup succesful"), std::string::npos);
  std::vector<fs::path> written;
  for (const auto& entry : fs::directory_iterator(folder.path().toStdString())) written.push_back(entry.path());
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].filename().string().rfind("Baseeeprom_Brd", 0), 0u) << written[0];
  EXPECT_NE(readFile(written[0]).find("BaseEEPROM"), std::string::npos);
  const QString baseFile = QString::fromStdString(written[0].string());
  const QString brokenFile = folder.filePath("broken.xml");
  std::ofstream(brokenFile.toStdString()) << "<BaseEEPROM><unclosed>";

  const struct {
    const char* what;
    QAction* action;
    QString file;
    const char* dialogTitle;
    const char* busyText;
    const char* outcomeTitle;
    const char* outcomeText;
  } restores[] = {
      {"the connector panel from a base backup", ui.action_panel_restore, baseFile, "Select File to Restore from",
       "Restoring the content of the\nconnector panel EEPROM from file.", "EEPROM Restore",
       "The selected EEPROM backup file is not valid"},
      {"a file that is no backup", ui.action_base_restore, brokenFile, "Select File to Restore from",
       "Restoring the content of the\nbase board EEPROM from file.", "EEPROM Restore",
       "Failed to open the selected EEPROM backup file!"},
      {"the base from its backup", ui.action_base_restore, baseFile, "Select File to Restore from",
       "Restoring the content of the\nbase board EEPROM from file.", "EEPROM Restore",
       "Restore finished.\nRestart Application to enable changes!"},
  };
  for (const auto& r : restores) {
    SCOPED_TRACE(r.what);
    run = runWithFileAnswer([&r] { r.action->trigger(); }, r.file);
    EXPECT_EQ(run.fileDialogTitle, r.dialogTitle);
    ASSERT_EQ(titlesOf(run).size(), 2u);
    EXPECT_EQ(run.seen[0].title, "System");
    EXPECT_NE(run.seen[0].texts.find(r.busyText), std::string::npos) << run.seen[0].texts;
    EXPECT_EQ(run.seen[1].title, r.outcomeTitle);
    EXPECT_NE(run.seen[1].texts.find(r.outcomeText), std::string::npos) << run.seen[1].texts;
  }

  // The automatic restore asks for no file; the board restores from its own
  // backup copy.
  const auto board = std::dynamic_pointer_cast<exq::DeviceItem>(itemOf(boardRow));
  board->setEepromStatus(0, 2);
  openMenuAt(tree(), boardRow, true);
  ASSERT_TRUE(ui.action_auto_restore_base->isEnabled());
  run = runWithFileAnswer([&ui] { ui.action_auto_restore_base->trigger(); }, QString());
  EXPECT_TRUE(run.fileDialogTitle.empty());
  ASSERT_GE(run.seen.size(), 2u);
  EXPECT_NE(run.seen[0].texts.find("Auto Restore BaseBoard EEPROM started"), std::string::npos);
  EXPECT_EQ(run.seen[1].title, "EEPROM Restore") << run.seen[1].texts;
  EXPECT_NE(run.seen[1].texts.find("Restore finished."), std::string::npos) << run.seen[1].texts;

  // An item that is no board.
  select(rowOfKind(tree(), 2));
  run = runWithFileAnswer([&ui] { ui.action_panel_backup->trigger(); }, folder.path());
  EXPECT_TRUE(run.fileDialogTitle.empty());
  ASSERT_EQ(run.seen.size(), 1u);
  EXPECT_EQ(run.seen[0].title, "System");
  EXPECT_NE(run.seen[0].texts.find("An internal system error occurred!"), std::string::npos);
}

// The failure texts name a device library code by the bound library's text
// and the explorer's own codes by their number.
TEST_F(MaintenanceRoad, FailureTextsNameTheLibrarysCodes) {
  start();
  EXPECT_EQ(vema2explorer::uniOsalErrorName(260106), "ERROR_EEPROM_PROTECT_FAILED (260106)");
  EXPECT_EQ(vema2explorer::uniOsalErrorName(4002), "4002");
  EXPECT_EQ(vema2explorer::uniOsalErrorName(700008), "ERR_UNI_OSAL_ETIMEOUT");
}

}  // namespace maintenance_test
