// The main window's start and node road under a real X server, over the
// assembled device library in forced simulation with two boards of the
// installed listing (the node library's fixture and private library copy).
// The network client is a scripted one that posts the events a test names
// into the window's queue, about nodes of the node library's own class
// (their self-description set as discovery sets it); nodes that are
// attached or renamed answer from the loopback test node.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ends_within_patience.h"
#include "exq/korva_cfg_handler.h"
#include "exq/system_model.h"
#include "exq/system_tree_item.h"
#include "gui_test_support.h"
#include "korva_test/plat_root.h"
#include "korvanet_api/client.h"
#include "korvanet_api/client_node.h"
#include "korvanet_api/net_base.h"
#include "node_test_support.h"
#include "scripted_client.h"
#include "shell/node_list_delegate.h"
#include "shell/vx_app_data.h"
#include "shell/vx_log_view.h"
#include "shell/vx_main_window.h"
#include "shell/vx_node_client.h"
#include "shell/vx_splash_screen.h"
#include "support/enclosure_table.h"
#include "support/translation_manager.h"
#include "test_node/test_node_process.h"
#include "uni/event_queue.h"
#include "uni/log.h"
#include "views/tree_view_model.h"
#include "window_fonts.h"
#include "window_node_fixture.h"

namespace {

namespace fs = std::filesystem;
using korvanet_api::KORVANetClient;
using korvanet_api::KORVANetClientNode;
using namespace std::chrono_literals;
using shell_test::NodeLook;
using shell_test::ScriptedClient;

using shell_test::findHardwareRow;
using shell_test::logHolds;
using shell_test::NodeRoadTest;
using shell_test::runAndCloseDialogs;
using shell_test::SeenDialog;

// The splash's messages as the start shows them, the window shown after
// it, and what the start writes into the log.
TEST_F(NodeRoadTest, TheStartShowsTheWindowBehindItsSplash) {
  std::vector<QString> messages;
  // Whether the window was taken over by the library's start (disabled) as
  // each message came, and how long "Initializing" stood.
  std::vector<bool> startRunning;
  QElapsedTimer initialising;
  qint64 initialisingMs = -1;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    VxSplashScreen* splash = window_->splashScreen();
    if (!splash || (!messages.empty() && messages.back() == splash->message())) return;
    if (!messages.empty() && messages.back() == "Initializing") initialisingMs = initialising.elapsed();
    messages.push_back(splash->message());
    startRunning.push_back(!window_->isEnabled());
    if (splash->message() == "Initializing") initialising.start();
  });
  sampler.start(0);
  start();
  sampler.stop();
  EXPECT_EQ(messages, (std::vector<QString>{"Initializing", "Accessing KORVA devices", "Finalizing"}));
  // The library starts while "Initializing" stands its 200 ms, not after.
  EXPECT_EQ(startRunning, (std::vector<bool>{false, true, false}));
  EXPECT_GE(initialisingMs, 180);
  EXPECT_EQ(window_->splashScreen(), nullptr);
  for (QWidget* widget : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<VxSplashScreen*>(widget), nullptr);

  MainWindowForm& ui = window_->form();
  EXPECT_EQ(ui.m_MainTabWindow->currentIndex(), 0);
  EXPECT_EQ(ui.m_MainStatus->currentMessage(), "Local KORVA hardware found.");
  EXPECT_EQ(rows(), (std::vector<std::string>{"Local System"}));
  EXPECT_EQ(list()->currentRow(), 0);
  EXPECT_EQ(list()->item(0)->data(NodeListSelection).toString(), "selected");
  EXPECT_TRUE(window_->localSystemReady());
  EXPECT_EQ(ui.m_Tree_HardwareView->model(), window_->localTreeModel());
  EXPECT_GT(window_->localTreeModel()->rowCount(), 0);
  EXPECT_TRUE(window_->pendingStatusMessages().empty());
  for (QAction* hidden : {ui.action_node_options, ui.action_self_test, ui.action_firmware_update})
    EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();

  ASSERT_TRUE(waitFor([&] { return logHolds(*window_, "': starting execution..."); }));
  for (const char* line : {"olv: Log Path:  ", "olv: Lang Path: ", "olv: UNI Network interfaces", "olv: ITF: lo"})
    EXPECT_TRUE(logHolds(*window_, line)) << line;
  EXPECT_TRUE(logHolds(*window_, QString("olv: Lang Path: ") + KORVA_EXPLORER_TRANSLATIONS));
  EXPECT_TRUE(logHolds(*window_, "Thread 'VELMARIS Explorer': starting execution..."));
  // The kernel keeps 15 bytes of the thread's name.
  bool named = false;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    named = named || comm == "VELMARIS Explor";
  }
  EXPECT_TRUE(named);
}

class DemoModeStart : public NodeRoadTest {
 protected:
  bool simAsHardware() const override { return false; }
};

// Without forced simulation this machine has no boards.
TEST_F(DemoModeStart, WithoutBoardsTheStatusBarSaysDemoMode) {
  start();
  EXPECT_EQ(window_->form().m_MainStatus->currentMessage(), "Local system is in demo mode.");
  EXPECT_EQ(rows(), (std::vector<std::string>{"Local System"}));
}

// The boards in a system tree's enclosures, in tree order: their texts and
// their models by the KEY each was made from ("base model/version/feature
// set").
struct TreeBoards {
  std::vector<std::string> texts, models;
};
TreeBoards boardsOf(const exq::SystemTreeItemPtr& root) {
  TreeBoards boards;
  if (!root) return boards;
  for (const exq::SystemTreeItemPtr& enclosure : root->getChildren()) {
    if (enclosure->getType() != exq::item_type::kEnclosure) continue;
    for (const exq::SystemTreeItemPtr& slot : enclosure->getChildren()) {
      const auto* board = dynamic_cast<const exq::DeviceItem*>(slot.get());
      if (!board || slot->getType() != exq::item_type::kBoard) continue;
      boards.texts.push_back(slot->getFirstText());
      const pugi::xml_node key =
          board->getBoardDocument() ? board->getBoardDocument()->document_element() : pugi::xml_node();
      boards.models.push_back(std::string(key.attribute("BaseModel").value()) + "/" +
                              key.attribute("BaseVersion").value() + "/" + key.attribute("FeatureSet").value());
    }
  }
  return boards;
}

// The same of each board entry of a simulation section, in order.
std::vector<std::string> savedBoardModels(const pugi::xml_node& simulation) {
  std::vector<std::string> models;
  for (const pugi::xml_node& entry : simulation.child("SimulatedBoards").children()) {
    if (std::string(entry.name()).rfind("ID", 0) != 0) continue;
    const pugi::xml_node key = entry.child("KEY");
    models.push_back(std::string(key.attribute("BaseModel").value()) + "/" + key.attribute("BaseVersion").value() +
                     "/" + key.attribute("FeatureSet").value());
  }
  return models;
}

// With a networked node selected (the loopback test node, two boards of the
// installed listing) and no boards on this computer, "Use Selected System
// as Demo" copies the node's boards into the demo system, which the
// configuration then saves, and "Save Selected System to Demo File" writes
// the node's boards too.
TEST_F(DemoModeStart, TheSelectedNodesBoardsBecomeTheDemoSystem) {
  korvanet_api_test::TestNode node({"--listed"});
  ASSERT_GT(node.port(), 0);
  start();
  const std::shared_ptr<exq::SystemModel> model = appData_->systemModel();
  ASSERT_TRUE(boardsOf(model->getRootItem(exq::BRANCH_SYSTEM)).texts.empty());
  addNode(7, "Lab", node.port());
  ASSERT_EQ(rows().size(), 2u);
  click(1);
  ASSERT_TRUE(window_->remoteNodeShown());
  const std::vector<std::string> nodeModels = boardsOf(model->getRootItem(exq::BRANCH_REMOTE)).models;
  ASSERT_EQ(nodeModels, (std::vector<std::string>{"02000001/01000/00000000", "02000001/01100/00010000"}));

  // A message would be read and closed; the busy dialog goes by itself.
  std::vector<std::string> messages;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || std::string(modal->metaObject()->className()) == "ProgressAnimation") return;
    messages.push_back(shell_test::describeDialog(*modal).texts);
    modal->close();
  });
  user.start(20);
  window_->hdl_ImportSystem();
  user.stop();
  EXPECT_TRUE(messages.empty()) << messages.front();
  const TreeBoards demo = boardsOf(model->getDemoRootItem());
  EXPECT_EQ(demo.models, nodeModels);
  for (const std::string& text : demo.texts) EXPECT_FALSE(text.empty());
  const QModelIndex demoRoot = window_->demoTreeModel()->index(0, 0, QModelIndex());
  EXPECT_GT(window_->demoTreeModel()->rowCount(demoRoot), 0);

  window_->hdl_SaveConfiguration();
  pugi::xml_document saved;
  ASSERT_TRUE(saved.load_file((fs::path(korvanet_test::privateLibraryFolder()) / "vmpxi_api_config.xml").c_str()));
  EXPECT_EQ(savedBoardModels(saved.child("vmpxi_api_config").child("Configuration").child("Simulation")), nodeModels);

  const fs::path file = fs::path(korvanet_test::privateLibraryFolder()) / "node_system.xml";
  ASSERT_EQ(model->saveSystemConfiguration(file.string()), 0);
  pugi::xml_document written;
  ASSERT_TRUE(written.load_file(file.c_str()));
  EXPECT_EQ(savedBoardModels(written.child("Simulation")), nodeModels);
}

// The demo system two boards of the listing in a KORVA-Rack-8 of the
// listing, this computer without boards.
class ListedDemoStart : public DemoModeStart {
 protected:
  void beforeWindow() override {
    const fs::path file = fs::path(korvanet_test::privateLibraryFolder()) / "vmpxi_api_config.xml";
    std::stringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    std::string configuration = text.str();
    const std::string unlisted = "EncName='01FFFFF0'";
    ASSERT_NE(configuration.find(unlisted), std::string::npos) << configuration;
    configuration.replace(configuration.find(unlisted), unlisted.size(), "EncName='01000080'");
    std::ofstream(file, std::ios::binary) << configuration;
  }
};

// "Use Selected System as Demo" of a node whose boards the installed
// listing does not know, this computer without boards: with none of them
// known (the loopback test node's own KORVA-4312 and KORVA-5212 in an
// enclosure the listing has not either) it says there is no hardware to
// import and the demo system stays as it was, in the model, in the tree and
// in what a save then writes; with one known, that one is imported and the
// other is named.
TEST_F(ListedDemoStart, ANodeWhoseBoardsTheListingDoesNotKnowNeverEmptiesTheDemoSystem) {
  const fs::path configuration = fs::path(korvanet_test::privateLibraryFolder()) / "vmpxi_api_config.xml";
  std::stringstream original;
  original << std::ifstream(configuration, std::ios::binary).rdbuf();
  const struct {
    const char* what;
    std::vector<std::string> nodeOptions, nodeBoards;
    std::string told;
    // Empty: the demo system as it was.
    std::vector<std::string> demoAfter, savedAfter;
  } cases[] = {
      {"none known", {}, {"KORVA-4312", "KORVA-5212"}, "System|No hardware to import!|", {}, {}},
      {"one known",
       {"--listed", "--unlisted-board", "1"},
       {"KORVA-4130-LV", "KORVA-5212"},
       "System|Not every board could be imported into the demo system; these are not in it:\nKORVA-5212 in slot 3 "
       "of KORVA-Rack-8|",
       {"KORVA-4130-LV"},
       {"02000001/01000/00000000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(configuration, std::ios::binary) << original.str();
    remakeWindow();
    korvanet_api_test::TestNode node(c.nodeOptions);
    ASSERT_GT(node.port(), 0);
    start();
    const std::shared_ptr<exq::SystemModel> model = appData_->systemModel();
    ASSERT_TRUE(boardsOf(model->getRootItem(exq::BRANCH_SYSTEM)).texts.empty());
    // The boards of the demo system and of its tree's rows.
    const auto demoBoards = [&] { return boardsOf(model->getDemoRootItem()).texts; };
    const auto demoRows = [&] {
      CTreeViewModel& tree = *window_->demoTreeModel();
      std::vector<std::string> boards;
      const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < tree.rowCount(parent); ++row) {
          const QModelIndex at = tree.index(row, 0, parent);
          const exq::SystemTreeItemPtr item = static_cast<const TreeModelEntry*>(at.internalPointer())->getItem();
          if (item && item->getType() == exq::item_type::kBoard) boards.push_back(item->getFirstText());
          walk(at);
        }
      };
      walk(QModelIndex());
      return boards;
    };
    const auto savedModels = [&] {
      window_->hdl_SaveConfiguration();
      pugi::xml_document saved;
      EXPECT_TRUE(saved.load_file(configuration.c_str()));
      return savedBoardModels(saved.child("vmpxi_api_config").child("Configuration").child("Simulation"));
    };
    const std::vector<std::string> before = demoBoards();
    ASSERT_EQ(before, (std::vector<std::string>{"KORVA-4130-LV", "KORVA-4130-LV-L1B"}));
    ASSERT_EQ(demoRows(), before);
    const std::vector<std::string> savedBefore = savedModels();
    ASSERT_EQ(savedBefore.size(), 2u);
    addNode(7, "Lab", node.port());
    ASSERT_EQ(rows().size(), 2u);
    click(1);
    ASSERT_TRUE(window_->remoteNodeShown());
    ASSERT_EQ(boardsOf(model->getRootItem(exq::BRANCH_REMOTE)).texts, c.nodeBoards);

    std::vector<std::string> messages;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || std::string(modal->metaObject()->className()) == "ProgressAnimation") return;
      messages.push_back(modal->windowTitle().toStdString() + "|" + shell_test::describeDialog(*modal).texts);
      modal->close();
    });
    user.start(20);
    window_->form().action_Use_Your_System_as_Demo->trigger();
    user.stop();
    EXPECT_EQ(messages, std::vector<std::string>{c.told});
    const std::vector<std::string> expected = c.demoAfter.empty() ? before : c.demoAfter;
    EXPECT_EQ(demoBoards(), expected);
    EXPECT_EQ(model->getBoardCount(exq::BRANCH_SIMULATION), static_cast<int>(expected.size()));
    EXPECT_EQ(demoRows(), expected);
    EXPECT_EQ(savedModels(), c.savedAfter.empty() ? savedBefore : c.savedAfter);
  }
}

enum class Step { Node, Post, Drop };
struct ScriptStep {
  Step step;
  std::uint32_t id;
  std::int32_t event = 0;
  NodeLook look = {};
};

struct EntryLook {
  std::string name;
  std::string type;
  int colour;
  std::string address;
  int sync;
};

struct NodeScriptCase {
  const char* what;
  std::vector<ScriptStep> steps;
  std::vector<std::string> rows;
  // Of row 1, when there is one.
  EntryLook entry;
};

TEST_F(NodeRoadTest, NodeEventsKeepTheListAsTheClientKnowsIt) {
  const auto node = [](std::uint32_t id, NodeLook look) { return ScriptStep{Step::Node, id, 0, look}; };
  const auto post = [](std::int32_t event, std::uint32_t id) { return ScriptStep{Step::Post, id, event, {}}; };
  const auto drop = [](std::uint32_t id) { return ScriptStep{Step::Drop, id, 0, {}}; };
  NodeLook renamed;
  renamed.name = "Lab B";
  renamed.sync = 2;
  NodeLook unnamed;
  unnamed.emptyName = true;
  NodeLook starting;
  starting.state = KORVANetClientNode::Starting;
  starting.simulated = true;
  NodeLook zeta, alpha;
  zeta.name = "Zeta";
  alpha.name = "Alpha";
  NodeLook inSync;
  inSync.sync = 3;
  const int black = Qt::black, red = Qt::red;
  const NodeScriptCase cases[] = {
      {"added, then discovered with a new name",
       {node(7, {}), post(KORVANetClient::EVENT_ADDED, 7), node(7, renamed), post(KORVANetClient::EVENT_DISCOVERED, 7)},
       {"Local System", "Lab B"},
       {"Lab B", "Lab B", black, "IP:\t127.0.0.1", 2}},
      {"no name",
       {node(7, unnamed), post(KORVANetClient::EVENT_ADDED, 7)},
       {"Local System", "Remote System 7"},
       {"Remote System 7", "Remote System 7", black, "IP:\t127.0.0.1", 0}},
      {"starting and simulated",
       {node(7, starting), post(KORVANetClient::EVENT_ADDED, 7)},
       {"Local System", "Lab"},
       {"Lab", "Communication problem", red, "IP:\t127.0.0.1[SIM]", 0}},
      {"sorted, the local system first",
       {node(7, zeta), node(8, alpha), post(KORVANetClient::EVENT_ADDED, 7), post(KORVANetClient::EVENT_ADDED, 8)},
       {"Local System", "Alpha", "Zeta"},
       {"Alpha", "Alpha", black, "IP:\t127.0.0.1", 0}},
      {"removed",
       {node(7, zeta), node(8, alpha), post(KORVANetClient::EVENT_ADDED, 7), post(KORVANetClient::EVENT_ADDED, 8),
        drop(7), post(KORVANetClient::EVENT_REMOVED, 7)},
       {"Local System", "Alpha"},
       {"Alpha", "Alpha", black, "IP:\t127.0.0.1", 0}},
      {"tainted",
       {node(7, {}), post(KORVANetClient::EVENT_ADDED, 7), post(KORVANetClient::EVENT_TAINTED, 7)},
       {"Local System"},
       {}},
      {"sync changed",
       {node(7, {}), post(KORVANetClient::EVENT_ADDED, 7), node(7, inSync),
        post(KORVANetClient::EVENT_SYNC_CHANGED, 7)},
       {"Local System", "Lab"},
       {"Lab", "Lab", black, "IP:\t127.0.0.1", 3}},
      {"a node the client no longer has",
       {node(7, {}), drop(7), post(KORVANetClient::EVENT_ADDED, 7), post(KORVANetClient::EVENT_SYNC_CHANGED, 7),
        post(KORVANetClient::EVENT_REMOVED, 7)},
       {"Local System"},
       {}},
      {"state change, log message and scan end only logged",
       {node(7, {}), post(KORVANetClient::EVENT_STATE_CHANGED, 7), post(KORVANetClient::EVENT_LOG_MSG, 7),
        post(KORVANetClient::EVENT_LOCNODE_SCAN_FINISHED, 7)},
       {"Local System"},
       {}},
  };
  start();
  for (const NodeScriptCase& c : cases) {
    SCOPED_TRACE(c.what);
    window_->resetKorvaNetNodes();
    ASSERT_EQ(rows(), (std::vector<std::string>{"Local System"}));
    for (const ScriptStep& s : c.steps) {
      switch (s.step) {
        case Step::Node:
          client_->setNode(s.id, s.look);
          break;
        case Step::Drop:
          client_->dropNode(s.id);
          break;
        case Step::Post:
          client_->post(s.event, s.id);
          drain();
          break;
      }
    }
    EXPECT_EQ(rows(), c.rows);
    if (c.rows.size() < 2) continue;
    const QListWidgetItem* entry = list()->item(1);
    EXPECT_EQ(entry->data(NodeListName).toString().toStdString(), c.entry.name);
    EXPECT_EQ(entry->data(NodeListType).toString().toStdString(), c.entry.type);
    EXPECT_EQ(entry->data(NodeListTypeColour).toInt(), c.entry.colour);
    EXPECT_EQ(entry->data(NodeListAddress).toString().toStdString(), c.entry.address);
    EXPECT_EQ(entry->data(NodeListSyncState).toInt(), c.entry.sync);
    EXPECT_EQ(entry->data(NodeListSelection).toString(), "unselected");
    EXPECT_EQ(entry->checkState(), Qt::Unchecked);
  }
  for (const char* name : {"EVENT_GOV_NODE_ADDED", "EVENT_GOV_NODE_DISCOVERED", "EVENT_GOV_NODE_REMOVED",
                           "EVENT_GOV_NODE_TAINTED", "EVENT_GOV_NODE_SYNC_CHANGED", "EVENT_GOV_NODE_STATE_CHANGED",
                           "EVENT_GOV_LOG_MSG", "EVENT_GOV_LOCNODE_SCAN_FINISHED"})
    EXPECT_TRUE(logHolds(*window_, QString("olv: Event: ") + name)) << name;
  client_->post(40, 7);
  drain();
  EXPECT_TRUE(logHolds(*window_, "olv: Event: (unknown event)"));
}

// Events that come while a node action runs wait for its end, in their
// order; records that no entry keeps are released (the address
// sanitizer's leak check).
TEST_F(NodeRoadTest, EventsDuringANodeActionWaitForItsEnd) {
  start();
  NodeLook first, second;
  first.name = "First";
  second.name = "Second";
  client_->setNode(7, first);
  client_->setNode(8, second);
  window_->setNodeActionBusy(true);
  client_->post(KORVANetClient::EVENT_ADDED, 7);
  client_->post(KORVANetClient::EVENT_ADDED, 8);
  client_->post(KORVANetClient::EVENT_REMOVED, 7);
  client_->post(KORVANetClient::EVENT_ADDED, 8);
  drain();
  EXPECT_EQ(rows(), (std::vector<std::string>{"Local System"}));
  window_->setNodeActionBusy(false);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Local System", "Second"}));
  // Kept again while busy, and left for the window to release.
  window_->setNodeActionBusy(true);
  client_->post(KORVANetClient::EVENT_ADDED, 7);
  drain();
}

// A remote entry clicked is attached and shown; the second click on it
// changes nothing; its removal returns to the local system.
TEST_F(NodeRoadTest, ClickingANodeShowsItsTreeAndItsRemovalTheLocalOne) {
  korvanet_api_test::TestNode node;
  ASSERT_GT(node.port(), 0);
  start();
  NodeLook look;
  look.name = "Lab";
  client_->setNode(7, look, node.port());
  client_->post(KORVANetClient::EVENT_ADDED, 7);
  drain();
  ASSERT_EQ(rows().size(), 2u);
  MainWindowForm& ui = window_->form();
  ui.m_MainTabWindow->setCurrentIndex(0);

  click(1);
  EXPECT_EQ(list()->currentRow(), 1);
  EXPECT_EQ(list()->item(1)->checkState(), Qt::Checked);
  EXPECT_EQ(list()->item(1)->data(NodeListSelection).toString(), "selected");
  EXPECT_EQ(list()->item(0)->data(NodeListSelection).toString(), "unselected");
  EXPECT_TRUE(window_->remoteNodeShown());
  EXPECT_TRUE(window_->selectedNode().valid);
  EXPECT_EQ(window_->selectedNode().nodeId, 7u);
  EXPECT_EQ(ui.m_Tree_HardwareView->model(), window_->remoteTreeModel());
  ASSERT_GT(window_->remoteTreeModel()->rowCount(), 0);
  EXPECT_TRUE(ui.action_node_options->isVisible());
  EXPECT_FALSE(ui.menuOption->isEnabled());
  EXPECT_FALSE(ui.menuDemo->isEnabled());
  const std::size_t requests = node.requests().size();
  EXPECT_GT(requests, 0u);

  click(1);
  EXPECT_EQ(node.requests().size(), requests) << "a second click asks the node nothing";

  client_->dropNode(7);
  client_->post(KORVANetClient::EVENT_REMOVED, 7);
  drain();
  EXPECT_EQ(rows(), (std::vector<std::string>{"Local System"}));
  EXPECT_EQ(list()->currentRow(), 0);
  EXPECT_EQ(list()->item(0)->data(NodeListSelection).toString(), "selected");
  EXPECT_FALSE(window_->remoteNodeShown());
  EXPECT_FALSE(window_->selectedNode().valid);
  EXPECT_EQ(ui.m_Tree_HardwareView->model(), window_->localTreeModel());
  for (QAction* hidden : {ui.action_node_options, ui.action_self_test, ui.action_firmware_update})
    EXPECT_FALSE(hidden->isVisible());
  EXPECT_TRUE(ui.menuOption->isEnabled());
  EXPECT_TRUE(ui.menuDemo->isEnabled());

  // A new client while a node is shown: the local system again, and no
  // selection left that names a node of the old client.
  client_->setNode(7, look, node.port());
  client_->post(KORVANetClient::EVENT_ADDED, 7);
  drain();
  click(1);
  ASSERT_TRUE(window_->selectedNode().valid);
  window_->resetKorvaNetNodes();
  EXPECT_EQ(rows(), (std::vector<std::string>{"Local System"}));
  EXPECT_EQ(list()->currentRow(), 0);
  EXPECT_FALSE(window_->selectedNode().valid);
  EXPECT_FALSE(window_->remoteNodeShown());
  EXPECT_EQ(window_->selectedNode().client, window_->nodeClient());
  EXPECT_EQ(ui.m_Tree_HardwareView->model(), window_->localTreeModel());
}

struct RenameCase {
  const char* what;
  std::vector<std::string> nodeOptions;
  bool reachable;
  std::string typed;  // empty: the name left as offered
  std::string error;  // the error box's text, empty for none
  std::string shownName;
};

TEST_F(NodeRoadTest, RenamingANodeSendsOnlyANewName) {
  const RenameCase cases[] = {
      {"the same name", {}, true, "", "", "Lab"},
      {"a new name", {}, true, "Bench 3", "", "Bench 3"},
      {"refused by the node", {"--refuse-renames"}, true, "Bench 3", "Rename Net Node Failed.  [700021]    ", "Lab"},
      {"a node that cannot be reached",
       {},
       false,
       "Bench 3",
       "Rename Net Node Failed.  [ERR_UNI_OSAL_ECONNECTION]    ",
       "Lab"},
  };
  start();
  for (const RenameCase& c : cases) {
    SCOPED_TRACE(c.what);
    korvanet_api_test::TestNode node(c.nodeOptions);
    ASSERT_GT(node.port(), 0);
    window_->resetKorvaNetNodes();
    NodeLook look;
    client_->setNode(7, look, c.reachable ? node.port() : 1);
    client_->post(KORVANetClient::EVENT_ADDED, 7);
    drain();
    click(1);
    ASSERT_TRUE(window_->selectedNode().valid);
    const std::size_t before = node.requests().size();

    // The user: types the name, confirms it, reads an error box.
    std::string errorText;
    bool typed = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box) return;
      if (auto* edit = box->findChild<QLineEdit*>()) {
        if (typed) return;
        typed = true;
        if (!c.typed.empty()) edit->setText(QString::fromStdString(c.typed));
        // Posted: a timer's slot that runs the next modal loop itself
        // would not be called again inside it.
        QTimer::singleShot(0, edit, [edit] { QTest::keyClick(edit, Qt::Key_Return); });
        return;
      }
      for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->text() == "Rename Net Node?") {
          QPushButton* yes = box->findChild<QPushButton*>("m_Btn_OK");
          QTimer::singleShot(0, yes, [yes] { yes->click(); });
          return;
        }
        if (label->text().contains("Rename")) errorText = label->text().toStdString();
      }
      box->close();
    });
    user.start(30);
    window_->renameNode(nullptr);
    user.stop();
    drain();
    EXPECT_EQ(errorText, c.error);
    const auto sent = node.requests();
    std::size_t renames = 0;
    for (std::size_t at = before; at < sent.size(); ++at)
      if (sent[at].find("Name") != std::string::npos) ++renames;
    EXPECT_EQ(renames, c.typed.empty() || !c.reachable ? 0u : 1u);
    EXPECT_EQ(list()->item(1)->text().toStdString(), c.shownName);
  }
}

// The close: without changes at once; with changes the question, whose
// Cancel keeps the window, Discard writes nothing and Save writes the
// configuration. Two rotation sizes that differ are no change.
TEST_F(NodeRoadTest, ClosingAsksOnlyAboutUnsavedChanges) {
  start();
  const fs::path configuration = appData_->systemModel()->getConfigurationPath();
  exq::LoggerSettings* logger = appData_->systemModel()->getLoggerSettings();
  logger->logFileRotationSize = 5u << 20;
  logger->cmdLogFileRotationSize = 7u << 20;
  window_->takeLoggerSnapshot();
  // A close the test answers: the question's button, or none. File/Exit
  // closes as the window's own close does.
  const auto close = [&](const char* button, bool byMenu = false) {
    bool asked = false;
    // The answering timer belongs to this close: when the close asks
    // nothing, its pending timer goes with this call instead of firing
    // into the next one with references to this call's locals.
    QObject thisClose;
    QTimer::singleShot(0, &thisClose, [&] {
      QTimer::singleShot(50, &thisClose, [&] {
        auto* question = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!question) return;
        asked = true;
        if (auto* choice = question->findChild<QPushButton*>(button)) choice->click();
      });
      if (byMenu)
        window_->form().action_exit->trigger();
      else
        window_->close();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(3000);
    const int code = QApplication::exec();
    return std::make_pair(asked, code);
  };

  auto [asked, code] = close("m_Btn_Cancel");
  EXPECT_FALSE(asked);
  EXPECT_EQ(code, 0);

  window_->show();
  window_->setConfigurationChanged(true);
  std::tie(asked, code) = close("m_Btn_Cancel");
  EXPECT_TRUE(asked);
  EXPECT_EQ(code, -1) << "the loop ran on";
  EXPECT_TRUE(window_->isVisible());
  std::tie(asked, code) = close("m_Btn_Cancel", true);
  EXPECT_TRUE(asked);
  EXPECT_EQ(code, -1) << "the loop ran on";
  EXPECT_TRUE(window_->isVisible());

  const auto written = fs::exists(configuration) ? fs::last_write_time(configuration) : fs::file_time_type();
  std::tie(asked, code) = close("m_Btn_Discard", true);
  EXPECT_TRUE(asked);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(fs::exists(configuration) ? fs::last_write_time(configuration) : fs::file_time_type(), written);

  window_->show();
  window_->loggerSettingsSnapshot().cmdLogFileRotationSize = 9u << 20;
  std::tie(asked, code) = close("m_Btn_OK");
  EXPECT_TRUE(asked);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(logger->logFileRotationSize, 5u << 20);
  EXPECT_EQ(logger->cmdLogFileRotationSize, 9u << 20);
  std::ifstream in(configuration);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(saved.find("5242880"), std::string::npos) << saved;
  EXPECT_NE(saved.find("9437184"), std::string::npos) << saved;

  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "VELMARIS", "VEMA2Explorer");
  EXPECT_FALSE(settings.value("MainWindow/geometry").toByteArray().isEmpty());
  EXPECT_FALSE(settings.value("MainWindow/windowState").toByteArray().isEmpty());
  EXPECT_EQ(settings.value("Options/NetIfName").toString(), "None");
}

// A status the local start reports while the window is hidden waits for
// the window: exactly one modal message after it shows.
TEST_F(NodeRoadTest, AKeptStatusMessageShowsOnceAfterTheWindow) {
  window_->queueStatusMessage("Warning", 10);
  std::vector<std::pair<QString, bool>> boxes;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    boxes.emplace_back(box->windowTitle(), window_->isVisible());
    box->close();
  });
  watcher.start(20);
  start();
  ASSERT_TRUE(waitFor([&] { return window_->pendingStatusMessages().empty(); }));
  for (int round = 0; round < 10; ++round) QApplication::processEvents(QEventLoop::AllEvents, 20);
  watcher.stop();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Warning");
  EXPECT_TRUE(boxes[0].second) << "shown after the window";
  EXPECT_GT(window_->localTreeModel()->rowCount(), 0);
}

// The node list's context menu offers nothing for the local system, for
// an entry that is not shown, or off the rows.
TEST_F(NodeRoadTest, TheNodeMenuNeedsAShownNode) {
  start();
  NodeLook held;
  held.name = "Held";
  held.state = KORVANetClientNode::Occupied;
  client_->setNode(7, NodeLook());
  client_->setNode(8, held);
  client_->post(KORVANetClient::EVENT_ADDED, 7);
  client_->post(KORVANetClient::EVENT_ADDED, 8);
  drain();
  ASSERT_EQ(rows(), (std::vector<std::string>{"Local System", "Held", "Lab"}));
  window_->form().m_MainTabWindow->setCurrentIndex(0);
  const auto centre = [&](int row) { return list()->visualItemRect(list()->item(row)).center(); };
  const struct {
    const char* what;
    int currentRow;
    bool check;
    QPoint at;
    bool menu;
  } cases[] = {
      {"the local system", 0, false, centre(0), false},
      {"an unchecked entry", 2, false, centre(2), false},
      {"off the rows", 2, true, QPoint(5, list()->viewport()->height() - 3), false},
      {"a node another client holds", 1, true, centre(1), false},
      {"a shown node", 2, true, centre(2), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    list()->setCurrentRow(c.currentRow);
    window_->selectNodeRowLocked(true);
    if (!c.check) list()->item(c.currentRow)->setCheckState(Qt::Unchecked);
    QStringList offered;
    QStringList enabled;
    // Bound to this case: a case that shows no menu leaves no timer for
    // the next one.
    QObject thisCase;
    QTimer::singleShot(100, &thisCase, [&] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* action : menu->actions()) {
          offered << action->text();
          if (action->isEnabled()) enabled << action->text();
        }
        menu->close();
      }
    });
    window_->sysViewContextMenu(c.at);
    QApplication::processEvents();
    EXPECT_EQ(!offered.isEmpty(), c.menu) << offered.join(", ").toStdString();
    if (c.menu) {
      EXPECT_EQ(offered, (QStringList{"Rename Node", "Change Node IP", "Set Date&Time", "Restart Node (WR)",
                                      "Reboot Node (CR)", "Software Update"}));
      // A node whose device library's version is not known to be 4.0 or later.
      EXPECT_FALSE(enabled.contains("Software Update"));
      EXPECT_TRUE(enabled.contains("Rename Node"));
    }
  }
}

// The window goes while its client still posts: the thread is woken and
// joined, and the window's end does not wait for it for ever.
TEST_F(NodeRoadTest, TheWindowGoesWhileTheClientPosts) {
  start();
  client_->setNode(7, NodeLook());
  client_->keepPosting(
      {KORVANetClient::EVENT_ADDED, KORVANetClient::EVENT_SYNC_CHANGED, KORVANetClient::EVENT_REMOVED});
  for (int round = 0; round < 20; ++round) QApplication::processEvents(QEventLoop::AllEvents, 10);
  shell_test::endsWithinPatience("the window's end", [this] { window_.reset(); });
}

TEST_F(NodeRoadTest, HardwareTreeExpansionByName) {
  const struct {
    const char* name;
    bool expanded;
  } cases[] = {
      {"Enclosure 2", true},       {"EnclosureInfo", false}, {"Remote System 3", true},
      {"KORVA3 Controller", true}, {"Slot 4", false},        {"Enclosure KORVA3 Controller", true},
  };
  auto model = std::make_shared<exq::SystemModel>(false);
  exq::SystemTreeItemPtr root = model->getRootItem(exq::BRANCH_REMOTE);
  for (const auto& c : cases) {
    auto item = std::make_shared<exq::EnclosureItem>();
    item->setName(c.name);
    item->setText(c.name);
    auto child = std::make_shared<exq::SlotItem>();
    child->setName("Slot 1");
    child->setText("Slot 1");
    item->appendChild(child);
    root->appendChild(item);
  }
  CTreeViewModel tree;
  ASSERT_TRUE(tree.resetBranch(model, exq::BRANCH_REMOTE));
  QTreeView view;
  view.setModel(&tree);
  window_->expandHardwareTree(&view, &tree);
  const QModelIndex top = tree.index(0, 0);
  ASSERT_EQ(tree.rowCount(top), static_cast<int>(std::size(cases)));
  for (int row = 0; row < tree.rowCount(top); ++row) {
    const QModelIndex index = tree.index(row, 0, top);
    SCOPED_TRACE(cases[row].name);
    EXPECT_EQ(view.isExpanded(index), cases[row].expanded);
    EXPECT_FALSE(view.isExpanded(tree.index(0, 0, index)));
  }
}

TEST(LocalSystemName, TheEnclosureNameOfTheAnswer) {
  const std::pair<const char*, const char*> cases[] = {
      {"<Properties><EnclosureInfo><Name>Rack 2</Name><Name>x</Name></EnclosureInfo></Properties>", "Rack 2"},
      {"<Name></Name>", ""},
      {"", "Host PC"},
      {"<Properties><EnclosureInfo/></Properties>", "Host PC"},
      {"<Name>no end", "Host PC"},
      {"</Name>the wrong way<Name>", "Host PC"},
      {"<Name</Name>", "Host PC"},
  };
  for (const auto& [answer, name] : cases)
    EXPECT_EQ(VxMainWindow::enclosureNameOf(answer).toStdString(), name) << answer;
}

// The local entry names the local enclosure; without a system model the
// name is "Host PC".
TEST_F(NodeRoadTest, TheLocalEntryNamesTheLocalEnclosure) {
  QString before;
  window_->localSystemName(before);
  EXPECT_EQ(before, "Host PC");
  start();
  QString name;
  window_->localSystemName(name);
  std::string answer;
  ASSERT_EQ(appData_->systemModel()->getEnclosureProperties(answer), 0);
  EXPECT_EQ(name, VxMainWindow::enclosureNameOf(answer));
  EXPECT_NE(name, "Host PC") << answer;
  EXPECT_EQ(list()->item(0)->data(NodeListType).toString(), name);
}

// The model picker's picture of an enclosure type: the table's picture at
// the picker's width.
TEST_F(NodeRoadTest, ThePickerShowsTheEnclosurePicture) {
  const std::vector<vema2explorer::EnclosureTableEntry> rows = vema2explorer::enclosureTableEntries();
  ASSERT_FALSE(rows.empty());
  const QPixmap own(rows.front().picturePath);
  ASSERT_FALSE(own.isNull());
  window_->showEnclosurePicture(QString::fromStdString(rows.front().typeName));
  const QPixmap shown = window_->form().m_LBL_SystemEncPic->pixmap(Qt::ReturnByValue);
  EXPECT_EQ(shown.width(), 160);
  EXPECT_EQ(shown.height(), own.scaledToWidth(160).height());
}

// Each maintenance action as the user triggers it on the item selected in
// the hardware tree: the dialog it opens modally over the window, the
// messages it shows instead, or nothing where the selection does not fit.
TEST_F(NodeRoadTest, MaintenanceActionsOpenTheirDialogOnTheSelectedItem) {
  start();
  enum class Pick { None, Root, Enclosure, Board, StandardEnclosure, LongerNamedEnclosure };
  const struct {
    const char* action;
    Pick pick;
    // Class, and for the messages title and a text they show.
    std::vector<std::tuple<std::string, std::string, std::string>> dialogs;
  } cases[] = {
      {"action_set_eeprom", Pick::Board, {{"CDialogSetEEPROM", "", ""}}},
      {"action_set_con_eeprom", Pick::Board, {{"CDialogSetCONEEPROM", "", ""}}},
      {"action_set_peripheral_eeprom", Pick::Board, {{"CDialogSetDeviceEEPROM", "", ""}}},
      {"action_firmware_update", Pick::Board, {{"CFWUpdateDialog", "", ""}}},
      {"action_firmware_update", Pick::Enclosure, {{"CFWUpdateDialog", "", ""}}},
      {"action_firmware_update_pro", Pick::Board, {{"CFWUpdateProDialog", "", ""}}},
      {"action_self_test", Pick::Board, {{"CSelfTestDialog", "", ""}}},
      {"action_factory_self_test", Pick::Enclosure, {{"CSelfTestDialog", "", ""}}},
      {"action_firmware_update", Pick::Root, {}},
      {"action_self_test", Pick::Root, {}},
      {"action_set_con_eeprom",
       Pick::Enclosure,
       {{"CNotifyDialog", "CON EEPROM Config", "Invalid item selected!"},
        {"CErrorDialog", "Error Information", "ConEEPROM Configuration Failed. [4002] "}}},
      {"action_enclosure_data",
       Pick::Board,
       {{"CNotifyDialog", "System", "Writing data not supported for this enclosure type!"}}},
      {"action_enclosure_data",
       Pick::StandardEnclosure,
       {{"CNotifyDialog", "System", "Writing data not supported for this enclosure type!"}}},
      // Only the exact name is the standard enclosure.
      {"action_enclosure_data", Pick::LongerNamedEnclosure, {{"CEnclosureDialog", "", ""}}},
      {"action_set_eeprom", Pick::None, {}},
      {"action_set_peripheral_eeprom", Pick::None, {}},
      {"action_enclosure_data", Pick::None, {}},
      {"action_firmware_update_pro", Pick::None, {}},
      {"action_factory_self_test", Pick::None, {}},
      {"action_rename_node", Pick::None, {}},
  };
  QTreeView* tree = window_->form().m_Tree_HardwareView;
  QAbstractItemModel& model = *tree->model();
  const std::map<Pick, QModelIndex> rows = {
      {Pick::None, QModelIndex()},
      {Pick::Root, model.index(0, 0)},
      {Pick::Enclosure,
       findHardwareRow(model, {}, [](const exq::SystemTreeItem& item) { return item.getType() == 2; })},
      {Pick::Board, findHardwareRow(model, {},
                                    [](const exq::SystemTreeItem& item) {
                                      return dynamic_cast<const exq::DeviceItem*>(&item) && item.getType() == 6;
                                    })},
  };
  for (const auto& [pick, row] : rows) ASSERT_TRUE(pick == Pick::None || row.isValid()) << static_cast<int>(pick);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " on pick " + std::to_string(static_cast<int>(c.pick)));
    const bool renamed = c.pick == Pick::StandardEnclosure || c.pick == Pick::LongerNamedEnclosure;
    const QModelIndex row = rows.at(renamed ? Pick::Enclosure : c.pick);
    if (renamed) {
      const auto* entry = static_cast<const TreeModelEntry*>(row.internalPointer());
      entry->getItem()->setText(c.pick == Pick::StandardEnclosure ? "Standard-Enclosure" : "Standard-Enclosure2");
    }
    if (row.isValid()) {
      tree->scrollTo(row);
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
      ASSERT_EQ(tree->currentIndex(), row);
    } else {
      tree->setCurrentIndex(QModelIndex());
    }
    auto* action = window_->findChild<QAction*>(c.action);
    ASSERT_NE(action, nullptr);
    const std::vector<SeenDialog> seen = runAndCloseDialogs([action] { action->trigger(); }, window_.get());
    ASSERT_EQ(seen.size(), c.dialogs.size());
    for (std::size_t at = 0; at < seen.size(); ++at) {
      const auto& [className, title, text] = c.dialogs[at];
      EXPECT_EQ(seen[at].className, className);
      if (!title.empty()) {
        EXPECT_EQ(seen[at].title, title);
      }
      EXPECT_NE(seen[at].texts.find(text), std::string::npos) << seen[at].texts;
      EXPECT_TRUE(seen[at].childOfWindow) << seen[at].className;
    }
    // A dialog lives only while it runs.
    for (QWidget* top : QApplication::topLevelWidgets())
      EXPECT_FALSE(qobject_cast<QDialog*>(top)) << top->metaObject()->className();
  }
}

// Self test and firmware update show for an enclosure, a board slot or a
// controller of the hardware tree, and never on the demo tab; the node
// options only while the selected node is ready.
TEST_F(NodeRoadTest, TheBoardActionsFollowTheItemAndTheTab) {
  start();
  client_->setNode(7, NodeLook());
  client_->post(KORVANetClient::EVENT_ADDED, 7);
  drain();
  ASSERT_EQ(rows(), (std::vector<std::string>{"Local System", "Lab"}));

  MainWindowForm& ui = window_->form();
  QTreeView* tree = ui.m_Tree_HardwareView;
  QAbstractItemModel& model = *tree->model();
  const QModelIndex enclosure =
      findHardwareRow(model, {}, [](const exq::SystemTreeItem& item) { return item.getType() == 2; });
  const QModelIndex board =
      findHardwareRow(model, {}, [](const exq::SystemTreeItem& item) { return item.getType() == 6; });
  ASSERT_TRUE(enclosure.isValid() && board.isValid());
  const auto clickTree = [tree](const QModelIndex& row) {
    tree->scrollTo(row);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
  };
  const auto boardActionsShown = [&ui] {
    EXPECT_EQ(ui.action_self_test->isVisible(), ui.action_firmware_update->isVisible());
    return ui.action_self_test->isVisible();
  };
  ui.m_MainTabWindow->setCurrentIndex(0);
  clickTree(enclosure);
  EXPECT_TRUE(boardActionsShown());
  clickTree(board);
  EXPECT_FALSE(boardActionsShown());
  clickTree(enclosure);
  ui.m_MainTabWindow->setCurrentIndex(1);
  EXPECT_FALSE(boardActionsShown());

  // The state as the node tells it once selected.
  const struct {
    std::int32_t state;
    bool options;
  } nodes[] = {{KORVANetClientNode::Ready, true},
               {KORVANetClientNode::Starting, false},
               {KORVANetClientNode::Occupied, false},
               {KORVANetClientNode::Ready, true}};
  for (const auto& n : nodes) {
    SCOPED_TRACE(n.state);
    ui.m_MainTabWindow->setCurrentIndex(0);
    click(1);
    ASSERT_TRUE(window_->selectedNode().valid);
    NodeLook look;
    look.state = n.state;
    client_->setNode(7, look);
    ui.m_MainTabWindow->setCurrentIndex(1);
    EXPECT_FALSE(ui.action_node_options->isVisible());
    ui.m_MainTabWindow->setCurrentIndex(0);
    EXPECT_EQ(ui.action_node_options->isVisible(), n.options);
  }
}

}  // namespace
