// The channel module dialog on the demo system: the local boards imported
// into it, among them a 43xx-SUB, whose listing entry offers its SUB
// modules; what Apply, Cancel and Escape leave in the tree, what reaches
// the configuration document, and the items the dialog refuses.
#include "dialogs/channel_modules_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <pugixml.hpp>

#include "help_dialogs_fixture.h"
#include "modal_box_answers.h"

namespace {

using dialog_test::runDialog;
using help_dialogs_test::HelpDialogsHostTest;

const QStringList kSubModules{"KORVA-SUB-XV", "KORVA-SUB-CT"};

class ChannelModulesDialogTest : public HelpDialogsHostTest {
 protected:
  void SetUp() override {
    HelpDialogsHostTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(model_->importLocalSystem(), 0);
    sub_ = demoBoard("KORVA-43xx-SUB");
    ASSERT_NE(sub_, nullptr);
    window_.setGeometry(0, 0, 800, 600);
  }
  exq::SystemTreeItemPtr demoBoard(const std::string& name) const {
    std::vector<exq::SystemTreeItemPtr> open{model_->getRootItem(exq::BRANCH_SIMULATION)};
    while (!open.empty()) {
      const exq::SystemTreeItemPtr item = open.back();
      open.pop_back();
      if (item->getType() == exq::item_type::kBoard && item->getFirstText() == name) return item;
      open.insert(open.end(), item->getChildren().begin(), item->getChildren().end());
    }
    return nullptr;
  }
  // The "ChannelModule" item of each channel, by channel name.
  std::map<std::string, exq::SystemTreeItemPtr> moduleItems() const {
    std::map<std::string, exq::SystemTreeItemPtr> items;
    if (const exq::SystemTreeItemPtr channels = sub_->findChild("ChannelProperties"))
      for (const exq::SystemTreeItemPtr& channel : channels->getChildren())
        if (const exq::SystemTreeItemPtr module = channel->findChild("ChannelModule")) items[channel->name()] = module;
    return items;
  }
  std::map<std::string, std::vector<std::string>> moduleTexts() const {
    std::map<std::string, std::vector<std::string>> texts;
    for (const auto& [channel, item] : moduleItems()) texts[channel] = item->getTexts();
    return texts;
  }
  static QStringList offered(const CChannelModulesDialog& dialog) {
    const auto* box = dialog.findChild<QComboBox*>("m_modulesComboBox");
    QStringList names;
    for (int i = 0; i < box->count(); ++i) names << box->itemText(i);
    return names;
  }
  static void click(QDialog& dialog, const char* name) {
    QTest::mouseClick(dialog.findChild<QPushButton*>(name), Qt::LeftButton);
  }
  // The window stands in for the main window: the dialog signals only to
  // a dialog with a parent.
  QWidget window_;
  exq::SystemTreeItemPtr sub_;
};

TEST_F(ChannelModulesDialogTest, ApplyOnABoardSetsEveryChannelAndReachesTheConfiguration) {
  ASSERT_EQ(moduleItems().size(), 8u) << "one module item per analog input";
  CChannelModulesDialog dialog(&window_);
  dialog.setItem(sub_);
  EXPECT_EQ(dialog.windowTitle(), "Channel Module Configuration");
  EXPECT_EQ(dialog.findChild<QLabel*>("m_operation_msg")->text(), "Setup Channel Modules all channels.");
  EXPECT_EQ(dialog.findChild<QLabel*>("m_ComboLabel")->text(), "Channel Module:");
  EXPECT_EQ(offered(dialog), kSubModules);
  EXPECT_EQ(dialog.findChild<QComboBox*>("m_modulesComboBox")->currentIndex(), 0);
  QSignalSpy changed(&dialog, &CChannelModulesDialog::channelModuleChanged);
  runDialog(dialog, [&] {
    auto* box = dialog.findChild<QComboBox*>("m_modulesComboBox");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    ASSERT_EQ(box->currentText(), "KORVA-SUB-CT");
    click(dialog, "m_Btn_Apply");
  });
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(changed.count(), 1);
  for (const auto& [channel, texts] : moduleTexts())
    EXPECT_EQ(texts, std::vector<std::string>{"KORVA-SUB-CT"}) << channel;

  // The demo system's entry of the board names the module of every
  // channel.
  ASSERT_EQ(model_->saveApiConfiguration(""), 0);
  pugi::xml_document saved;
  ASSERT_TRUE(saved.load_file(configurationPath().c_str()));
  const pugi::xpath_node_set entries =
      saved.select_nodes("/vmpxi_api_config/Configuration/Simulation/SimulatedBoards/*[KEY/@BaseModel='0200000F']");
  ASSERT_EQ(entries.size(), 1u);
  std::map<std::string, std::string> written;
  for (const pugi::xml_node module : entries.first().node().child("ChannelModules").children())
    written[module.name()] = module.child_value();
  EXPECT_EQ(written.size(), 8u);
  for (const auto& [channel, module] : written) EXPECT_EQ(module, "KORVA-SUB-CT") << channel;

  // A demo file saved and loaded again: the library simulates the modules,
  // reads them from their TEDS and names them in the board's channels.
  const std::string demo = (root() / "demo.xml").string();
  ASSERT_EQ(model_->saveDemoConfiguration(demo), 0);
  ASSERT_EQ(model_->loadDemoConfiguration(demo), 0);
  sub_ = demoBoard("KORVA-43xx-SUB");
  ASSERT_NE(sub_, nullptr);
  const auto reloaded = moduleTexts();
  EXPECT_EQ(reloaded.size(), 8u);
  for (const auto& [channel, texts] : reloaded) EXPECT_EQ(texts, std::vector<std::string>{"KORVA-SUB-CT"}) << channel;
}

TEST_F(ChannelModulesDialogTest, OnOneChannelOnlyAChangedModuleIsSignalled) {
  const auto items = moduleItems();
  const exq::SystemTreeItemPtr channel = items.at("AI2");
  // A module item without text has no current module: the first entry.
  {
    CChannelModulesDialog dialog(&window_);
    dialog.setItem(channel);
    EXPECT_EQ(dialog.findChild<QLabel*>("m_operation_msg")->text(), "Setup Channel Module on this channel.");
    EXPECT_EQ(dialog.findChild<QComboBox*>("m_modulesComboBox")->currentText(), "KORVA-SUB-XV");
  }
  channel->setTexts({"old", "KORVA-SUB-CT"});
  auto before = moduleTexts();
  {
    CChannelModulesDialog dialog(&window_);
    dialog.setItem(channel);
    EXPECT_EQ(offered(dialog), kSubModules);
    EXPECT_EQ(dialog.findChild<QComboBox*>("m_modulesComboBox")->currentText(), "KORVA-SUB-CT");
    QSignalSpy changed(&dialog, &CChannelModulesDialog::channelModuleChanged);
    runDialog(dialog, [&] { click(dialog, "m_Btn_Apply"); });
    EXPECT_EQ(changed.count(), 0) << "the same module again";
    before["AI2"] = {"KORVA-SUB-CT"};
    EXPECT_EQ(moduleTexts(), before);
  }
  {
    CChannelModulesDialog dialog(&window_);
    dialog.setItem(channel);
    QSignalSpy changed(&dialog, &CChannelModulesDialog::channelModuleChanged);
    runDialog(dialog, [&] {
      dialog.findChild<QComboBox*>("m_modulesComboBox")->setCurrentIndex(0);
      click(dialog, "m_Btn_Apply");
    });
    EXPECT_EQ(changed.count(), 1);
    before["AI2"] = {"KORVA-SUB-XV"};
    EXPECT_EQ(moduleTexts(), before) << "the other channels keep theirs";
  }
  // Without a parent nothing is signalled, though the item changes.
  CChannelModulesDialog orphan(nullptr);
  orphan.setItem(channel);
  QSignalSpy changed(&orphan, &CChannelModulesDialog::channelModuleChanged);
  runDialog(orphan, [&] {
    orphan.findChild<QComboBox*>("m_modulesComboBox")->setCurrentIndex(1);
    click(orphan, "m_Btn_Apply");
  });
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(channel->getTexts(), std::vector<std::string>{"KORVA-SUB-CT"});
}

TEST_F(ChannelModulesDialogTest, CancelEscapeAndTheWindowsCloseChangeNothing) {
  const std::vector<std::pair<const char*, std::function<void(CChannelModulesDialog&)>>> closers = {
      {"Cancel", [](CChannelModulesDialog& d) { click(d, "m_Btn_Cancel"); }},
      {"Escape", [](CChannelModulesDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
      {"close", [](CChannelModulesDialog& d) { d.close(); }},
  };
  const auto before = moduleTexts();
  for (const auto& [what, closeIt] : closers) {
    for (const exq::SystemTreeItemPtr& item : {sub_, moduleItems().at("AI5")}) {
      CChannelModulesDialog dialog(&window_);
      dialog.setItem(item);
      QSignalSpy changed(&dialog, &CChannelModulesDialog::channelModuleChanged);
      runDialog(dialog, [&, &closeIt = closeIt] {
        dialog.findChild<QComboBox*>("m_modulesComboBox")->setCurrentIndex(1);
        closeIt(dialog);
      });
      EXPECT_FALSE(dialog.isVisible()) << what;
      EXPECT_EQ(changed.count(), 0) << what;
      EXPECT_EQ(moduleTexts(), before) << what;
    }
  }
}

// A board without modules offers none; Apply writes the empty name on the
// module items it has (none) and signals nothing, since nothing differs.
TEST_F(ChannelModulesDialogTest, ABoardWithoutModuleList) {
  const exq::SystemTreeItemPtr board = demoBoard("KORVA-4130-LV");
  ASSERT_NE(board, nullptr);
  CChannelModulesDialog dialog(&window_);
  dialog.setItem(board);
  EXPECT_TRUE(offered(dialog).isEmpty());
  QSignalSpy changed(&dialog, &CChannelModulesDialog::channelModuleChanged);
  runDialog(dialog, [&] { click(dialog, "m_Btn_Apply"); });
  EXPECT_EQ(changed.count(), 0);
}

TEST_F(ChannelModulesDialogTest, AnItemThatIsNeitherClosesTheDialogAtOnce) {
  const exq::SystemTreeItemPtr boardInfo = sub_->findChild("BoardInfo");
  ASSERT_NE(boardInfo, nullptr);
  const std::pair<const char*, exq::SystemTreeItemPtr> cases[] = {
      {"enclosure", model_->getRootItem(exq::BRANCH_SIMULATION)->getChildren().front()},
      // Type 5, but two levels below its board.
      {"board name", boardInfo->findChild("BoardName")},
      {"channel list", sub_->findChild("ChannelProperties")->getChildren().front()},
      {"root", model_->getRootItem(exq::BRANCH_SIMULATION)},
      {"none", nullptr},
  };
  for (const auto& [what, item] : cases) {
    CChannelModulesDialog dialog(&window_);
    dialog.setItem(item);
    // At once: before the dialog's own loop ran its first turn, where the
    // test's step would close it.
    bool shown = false;
    const int result = runDialog(dialog, [&] {
      shown = true;
      dialog.reject();
    });
    EXPECT_FALSE(shown) << what;
    EXPECT_EQ(result, QDialog::Rejected) << what;
  }
  EXPECT_EQ(moduleTexts().size(), 8u);
}

}  // namespace
