// The demo tab as a user edits the simulated system with it: what the
// picker offers for the clicked item, Add, Replace and Remove behind the
// busy dialog with the tree patched afterwards, the board limit, and the
// demo tree's context menu with its property editors. The demo system is
// the one the device library simulates from its configuration (racks of
// eight slots, dialog_host::configureEnclosures).
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>

#include "demo_window_fixture.h"
#include "dialog_host_support.h"
#include "dialogs/channel_modules_dialog.h"
#include "exq/model_pickers.h"
#include "pugixml.hpp"
#include "views/list_view_model.h"
#include "worker_gate.h"

namespace demo_window_test {

// The rack's boards at slots 2 and 3, the slots 4 to 9 empty.
class DemoEditTest : public DemoWindowTest {
 protected:
  void SetUp() override {
    DemoWindowTest::SetUp();
    if (HasFatalFailure()) return;
    dialog_host::configureEnclosures({2});
    start();
  }
  std::vector<std::int32_t> slotKinds(int enclosure = 0) {
    std::vector<std::int32_t> kinds;
    for (int slot = 2; slot <= 9; ++slot) kinds.push_back(kindAt(slotRow(slot, enclosure)));
    return kinds;
  }
  QWidget* const* pickerWidgets() {
    widgets_[0] = ui().m_Butt_SystemAdd;
    widgets_[1] = ui().m_Butt_SystemRemove;
    widgets_[2] = ui().m_Combo_SystemFilter;
    widgets_[3] = ui().m_List_SystemItems;
    return widgets_;
  }
  bool pickerEnabled() {
    QWidget* const* widgets = pickerWidgets();
    bool all = true, none = true;
    for (int i = 0; i < 4; ++i) {
      all = all && widgets[i]->isEnabled();
      none = none && !widgets[i]->isEnabled();
    }
    EXPECT_TRUE(all || none) << "the picker's four widgets go together";
    return all;
  }
  QStringList filterTexts() {
    QStringList texts;
    for (int i = 0; i < ui().m_Combo_SystemFilter->count(); ++i) texts << ui().m_Combo_SystemFilter->itemText(i);
    return texts;
  }

  QWidget* widgets_[4] = {};
};

TEST_F(DemoEditTest, ThePickerFollowsTheClickedItem) {
  const struct {
    const char* what;
    std::function<QModelIndex()> row;
    bool enclosures;  // enclosure entries, else board entries
    const char* button;
  } cases[] = {
      {"demo root", [this] { return demoRoot(); }, true, "Add"},
      {"enclosure", [this] { return enclosureRow(); }, true, "Replace"},
      {"board", [this] { return slotRow(2); }, false, "Replace"},
      {"empty slot", [this] { return slotRow(5); }, false, "Add"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    click(c.row());
    EXPECT_TRUE(pickerEnabled());
    EXPECT_EQ(ui().m_Butt_SystemAdd->text(), c.button);
    const QStringList filters = filterTexts();
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_EQ(filters.front(), "All");
    EXPECT_GT(filters.size(), 1) << "the listing's families follow";
    EXPECT_EQ(ui().m_Combo_SystemFilter->currentIndex(), 0);
    const QStringList names = pickerNames();
    EXPECT_EQ(names.contains("KORVA-Rack-8"), c.enclosures) << names.join(",").toStdString();
    EXPECT_EQ(names.contains("KORVA-4130-LV"), !c.enclosures) << names.join(",").toStdString();
    EXPECT_EQ(ui().m_List_SystemItems->currentIndex().row(), 0);
  }
  // A family chosen: only its entries stay.
  click(demoRoot());
  const int all = static_cast<int>(pickerNames().size());
  ui().m_Combo_SystemFilter->setCurrentIndex(ui().m_Combo_SystemFilter->findText("8"));
  const QStringList eight = pickerNames();
  EXPECT_LT(eight.size(), all);
  EXPECT_TRUE(eight.contains("KORVA-Rack-8"));
  EXPECT_FALSE(eight.contains("VEMA3-D5"));
  // A property item offers nothing to add.
  click(firstOfKind(slotRow(2), exq::item_type::kInfo, "SimType"));
  EXPECT_FALSE(pickerEnabled());
}

// The picker's picture follows the entry picked while enclosures are offered.
TEST_F(DemoEditTest, ThePictureShowsThePickedEnclosure) {
  click(demoRoot());
  pick("VEMA3-D5");
  const QPixmap first = ui().m_LBL_SystemEncPic->pixmap(Qt::ReturnByValue);
  pick("KORVA-Rack-8");
  const QPixmap second = ui().m_LBL_SystemEncPic->pixmap(Qt::ReturnByValue);
  EXPECT_FALSE(first.isNull());
  EXPECT_EQ(first.width(), 160);
  EXPECT_NE(first.toImage(), second.toImage());
}

TEST_F(DemoEditTest, AddAndRemoveRunBehindTheBusyDialog) {
  ModalAnswers answers;
  const exq::SystemTreeItemPtr root = model().getDemoRootItem();
  // An enclosure appended below the root.
  click(demoRoot());
  pick("KORVA-Rack-8");
  clickAdd();
  ASSERT_EQ(tree().rowCount(demoRoot()), 2);
  ASSERT_EQ(root->getChildren().size(), 2u);
  EXPECT_EQ(itemAt(enclosureRow(1)), root->getChildren()[1]);
  EXPECT_EQ(itemAt(enclosureRow(1))->getFirstText(), "KORVA-Rack-8");
  EXPECT_EQ(slotKinds(1), std::vector<std::int32_t>(8, exq::item_type::kSlot));
  EXPECT_TRUE(window_->configurationChanged());

  // A board into an empty slot of it, then a board replaced in the first.
  click(slotRow(4, 1));
  pick("KORVA-4130-LV");
  clickAdd();
  EXPECT_EQ(kindAt(slotRow(4, 1)), exq::item_type::kBoard);
  EXPECT_EQ(itemAt(slotRow(4, 1))->getFirstText(), "KORVA-4130-LV");
  // The selection moved on to the next slot.
  EXPECT_EQ(view()->currentIndex(), slotRow(5, 1));
  click(slotRow(2));
  pick("KORVA-4130-LV");
  clickAdd();
  EXPECT_EQ(itemAt(slotRow(2))->getFirstText(), "KORVA-4130-LV");

  // The board removed again: an empty slot in its row.
  click(slotRow(4, 1));
  clickRemove();
  EXPECT_EQ(kindAt(slotRow(4, 1)), exq::item_type::kSlot);
  EXPECT_EQ(window_->demoSelection().kind, exq::item_type::kSlot);
  EXPECT_EQ(ui().m_Butt_SystemAdd->text(), "Add");
  // The second enclosure removed: one row left, the root current.
  click(enclosureRow(1));
  clickRemove();
  EXPECT_EQ(tree().rowCount(demoRoot()), 1);
  EXPECT_EQ(root->getChildren().size(), 1u);
  EXPECT_EQ(view()->currentIndex(), demoRoot());

  const std::vector<BusySeen> expected = {
      {"System", "Adding enclosure to simulation."},     {"System", "Adding board to simulation."},
      {"System", "Adding board to simulation."},         {"System", "Removing board from simulation."},
      {"System", "Removing enclosure from simulation."},
  };
  EXPECT_EQ(answers.busy.size(), expected.size());
  for (std::size_t i = 0; i < std::min(expected.size(), answers.busy.size()); ++i) {
    EXPECT_EQ(answers.busy[i].title, expected[i].title) << i;
    EXPECT_EQ(answers.busy[i].message, expected[i].message) << i;
  }
  // Every busy dialog went with its change.
  for (QWidget* top : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<ProgressAnimation*>(top), nullptr);
}

TEST_F(DemoEditTest, RemoveOnTheRootClearsTheDemoSystem) {
  click(slotRow(2));
  click(demoRoot());
  clickRemove();
  EXPECT_EQ(tree().rowCount(demoRoot()), 0);
  EXPECT_TRUE(model().getDemoRootItem()->getChildren().empty());
  EXPECT_EQ(window_->demoSelection().kind, exq::item_type::kRoot);
  EXPECT_TRUE(window_->demoSelection().enclosure.expired());
  EXPECT_EQ(ui().m_Butt_SystemAdd->text(), "Add");
  EXPECT_TRUE(pickerEnabled());
  EXPECT_TRUE(window_->configurationChanged());
}

TEST_F(DemoEditTest, TheWindowRepaintsWhileTheModelWorks) {
  // The model's call is held on its worker until the GUI thread painted the
  // demo tree again.
  shell_test::WorkerGate gate(view()->viewport());
  window_->setDemoEditHook([&gate] { gate.hold(); });
  click(slotRow(6));
  pick("KORVA-4130-LV");
  clickAdd();
  window_->setDemoEditHook({});
  shell_test::expectHeldOnceOffTheGuiThread(gate, "the board's adding");
  // The launcher returned after the worker: the board is there.
  EXPECT_EQ(kindAt(slotRow(6)), exq::item_type::kBoard);
}

TEST_F(DemoEditTest, ABoardOfTwoSlotsTakesTheNextSlotAndGivesItBack) {
  click(slotRow(5));
  pick("KORVA-4130-LV");
  // The picked model made two slots wide (its listing node says so).
  auto* entry = const_cast<exq::ModelPickerItem*>(
      static_cast<const ListModelEntry*>(ui().m_List_SystemItems->currentIndex().internalPointer())->picker);
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(entry->description());
  entry->description()->document_element().append_child("NumSlots").text().set("2");
  clickAdd();
  EXPECT_EQ(slotKinds(), (std::vector<std::int32_t>{3, 3, 4, 3, 12, 4, 4, 4}));
  // The row of the covered slot was built again, and the selection skipped it.
  EXPECT_TRUE(slotRow(6).data().toString().endsWith("Not Accessible")) << slotRow(6).data().toString().toStdString();
  EXPECT_EQ(view()->currentIndex(), slotRow(7));
  EXPECT_EQ(window_->demoSelection().kind, exq::item_type::kSlot);

  click(slotRow(5));
  clickRemove();
  EXPECT_EQ(slotKinds(), (std::vector<std::int32_t>{3, 3, 4, 4, 4, 4, 4, 4}));
  EXPECT_TRUE(slotRow(6).data().toString().endsWith("Empty")) << slotRow(6).data().toString().toStdString();
}

// Where the selection goes after a board was removed, by its neighbours.
TEST_F(DemoEditTest, TheSelectionAfterARemovedBoard) {
  const struct {
    int slot;
    int selected;  // the slot current afterwards
  } cases[] = {
      // The next slot is empty, the one before holds a board: that one.
      {3, 2},
      // The next slot holds a board: that one.
      {2, 3},
  };
  // The rack as it started, kept to start each case from.
  const std::string kept = korvanet_test::privateLibraryFolder() + "/rack.xml";
  ASSERT_EQ(model().saveDemoConfiguration(kept), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    ASSERT_EQ(model().loadDemoConfiguration(kept), 0);
    ASSERT_TRUE(tree().resetBranch(appData_->systemModel(), exq::BRANCH_SIMULATION));
    click(slotRow(c.slot));
    clickRemove();
    EXPECT_EQ(view()->currentIndex(), slotRow(c.selected));
    EXPECT_EQ(kindAt(slotRow(c.slot)), exq::item_type::kSlot);
  }
}

class BoardLimitTest : public DemoWindowTest {
 protected:
  void SetUp() override {
    DemoWindowTest::SetUp();
    if (HasFatalFailure()) return;
    dialog_host::configureEnclosures({2});
    start();
    if (HasFatalFailure()) return;
    // The library would take minutes to start or describe 128 boards: a
    // second enclosure holds 128 board items of its own, and the rack
    // replaced by an empty one of its kind has the model count them.
    const exq::SystemTreeItemPtr root = model().getDemoRootItem();
    auto filler = std::make_shared<exq::EnclosureItem>();
    filler->setEncId(1);
    filler->setText("KORVA-Rack-8");
    for (int slot = 1; slot <= 128; ++slot) {
      auto board = std::make_shared<exq::DeviceItem>();
      board->setSlot(slot);
      board->setBoardId(slot - 1);
      board->setText("KORVA-4130-LV");
      filler->appendChild(board);
    }
    root->appendChild(filler);
    ASSERT_EQ(model().getModelListing(exq::item_type::kRoot), 0);
    const exq::ModelPickerList& entries = model().getPickerEntries();
    const exq::EnclosureListItem* rack = nullptr;
    for (std::int64_t at = 0; at < entries.size(); ++at)
      if (entries.at(at)->name() == "KORVA-Rack-8") rack = dynamic_cast<const exq::EnclosureListItem*>(entries.at(at));
    ASSERT_NE(rack, nullptr);
    ASSERT_TRUE(model().replaceSimulatedEnclosure(root->getChildren().front(), *rack));
    ASSERT_TRUE(tree().resetBranch(appData_->systemModel(), exq::BRANCH_SIMULATION));
  }
  QModelIndex rackSlot(int enclosure, int row) {
    return tree().index(row + 1, 0, tree().index(enclosure, 0, demoRoot()));
  }
};

TEST_F(BoardLimitTest, NoBoardBeyondTheLimitButReplacingStillWorks) {
  ASSERT_FALSE(model().canAddSimulatedBoard());
  ModalAnswers answers;
  const QModelIndex empty = rackSlot(0, 0);
  ASSERT_EQ(kindAt(empty), exq::item_type::kSlot);
  click(empty);
  pick("KORVA-4130-LV");
  clickAdd();
  EXPECT_EQ(answers.messages,
            std::vector<std::string>{"Can not add simulated board.|Maximum possible number of Boards reached."});
  EXPECT_EQ(kindAt(rackSlot(0, 0)), exq::item_type::kSlot);
  EXPECT_TRUE(answers.busy.empty());

  const QModelIndex occupied = tree().index(3, 0, tree().index(1, 0, demoRoot()));
  ASSERT_EQ(kindAt(occupied), exq::item_type::kBoard);
  const exq::SystemTreeItemPtr before = itemAt(occupied);
  click(occupied);
  pick("KORVA-4130-LV-L1B");
  clickAdd();
  const QModelIndex replaced = tree().index(3, 0, tree().index(1, 0, demoRoot()));
  EXPECT_NE(itemAt(replaced), before);
  EXPECT_EQ(itemAt(replaced)->getFirstText(), "KORVA-4130-LV-L1B");
  EXPECT_EQ(answers.messages.size(), 1u);
  EXPECT_FALSE(model().canAddSimulatedBoard());

  // After the demo tree was cleared (a failed import) boards can be added again.
  window_->clearDemoTree();
  EXPECT_EQ(tree().rowCount(demoRoot()), 0);
  EXPECT_TRUE(model().canAddSimulatedBoard());
}

// The entries of the demo tree's context menu, by the item it opens on.
class DemoMenuTest : public DemoEditTest {
 protected:
  // The texts of the menu opened on the row, the submenus' entries after
  // " > "; the menu is closed unless `choose` names an entry to take.
  QStringList openMenu(const QModelIndex& at, const QString& choose = QString()) {
    QStringList texts;
    for (QModelIndex up = at.parent(); up.isValid(); up = up.parent()) view()->expand(up);
    view()->scrollTo(at);
    QApplication::processEvents();
    const QPoint pos = view()->visualRect(at).center();
    // Local: a menu that never opens leaves nothing to fire later.
    QTimer watch;
    bool listed = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu || !menu->isVisible()) return;
      if (!listed) {
        listed = true;
        for (QAction* action : menu->actions()) {
          if (!action->menu()) {
            texts << action->text();
            continue;
          }
          for (QAction* inner : action->menu()->actions()) texts << action->text() + " > " + inner->text();
        }
      }
      if (choose.isEmpty()) {
        menu->close();
        return;
      }
      // Chosen with the keyboard: a submenu's entry opens it first.
      for (QAction* action : menu->actions()) {
        const bool inside = action->menu() && !action->menu()->isVisible() && !action->menu()->actions().isEmpty() &&
                            std::any_of(action->menu()->actions().begin(), action->menu()->actions().end(),
                                        [&](QAction* inner) { return inner->text() == choose; });
        if (inside) {
          // The keyboard opens the submenu at once.
          menu->setActiveAction(action);
          QTest::keyClick(menu, Qt::Key_Right);
          return;
        }
        if (action->text() == choose) {
          menu->setActiveAction(action);
          QTest::keyClick(menu, Qt::Key_Return);
          return;
        }
      }
    });
    watch.start(20);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view()->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(view()->viewport(), &event);
    QApplication::processEvents();
    return texts;
  }
  // A property item of that name below the board's "SimulationInfo".
  exq::SystemTreeItemPtr addProperty(const QModelIndex& board, const std::string& name, const std::string& text) {
    const exq::SystemTreeItemPtr info = itemAt(board)->findChild("SimulationInfo");
    const exq::SystemTreeItemPtr made = exq::createInfoItem(exq::item_type::kInfo, info, name);
    if (!text.empty()) made->setText(text);
    tree().updateItem(board, itemAt(board));
    return made;
  }
};

TEST_F(DemoMenuTest, TheEntriesFollowTheItem) {
  const QModelIndex board = slotRow(2);
  addProperty(board, "CANDataFile", "");
  addProperty(board, "NMEADataFile", "");
  addProperty(board, "ConnectorBlock", "XK27R");
  const struct {
    const char* what;
    std::function<QModelIndex()> row;
    QStringList entries;
  } cases[] = {
      {"root",
       [this] { return demoRoot(); },
       {"Load Demo System from File", "Save Demo System to File", "Show system report", "Save system report to file",
        "Set SimType > Auto", "Set SimType > Pre-Initialized"}},
      {"enclosure", [this] { return enclosureRow(); }, {"Remove"}},
      {"board", [this] { return slotRow(2); }, {"Remove"}},
      {"CAN file",
       [this] { return firstOfKind(slotRow(2), 5, "CANDataFile"); },
       {"Select CAN Data ...", "Clear CAN Data"}},
      {"NMEA file",
       [this] { return firstOfKind(slotRow(2), 5, "NMEADataFile"); },
       {"Select NMEA Data File", "Clear NMEA Data File"}},
      {"connector block",
       [this] { return firstOfKind(slotRow(2), 5, "ConnectorBlock"); },
       {"XK27R", "TOLVA-27R", "None"}},
      {"empty slot", [this] { return slotRow(6); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(openMenu(c.row()), c.entries);
  }
  // A board whose properties name channel module support offers them.
  auto device = std::dynamic_pointer_cast<exq::DeviceItem>(itemAt(slotRow(3)));
  ASSERT_TRUE(device && device->getPropertyDocument());
  pugi::xml_node properties = device->getPropertyDocument()->document_element();
  ASSERT_STREQ(properties.name(), "Properties");
  pugi::xml_node features = properties.child("BoardFeatures");
  if (!features) features = properties.append_child("BoardFeatures");
  features.append_child("ChannelModuleSupport").append_child("ChannelModuleSupport").text().set("true");
  EXPECT_EQ(openMenu(slotRow(3)), (QStringList{"Channel Modules", "Remove"}));
}

// A channel module applied in its dialog is an unsaved change of the demo
// system: the next close asks about it.
TEST_F(DemoMenuTest, AnAppliedChannelModuleIsAnUnsavedChange) {
  ModalAnswers answers;
  click(slotRow(6));
  pick("KORVA-43xx-SUB");
  clickAdd();
  const QModelIndex board = slotRow(6);
  ASSERT_EQ(itemAt(board)->getFirstText(), "KORVA-43xx-SUB");
  // Saved: nothing left unsaved.
  ASSERT_EQ(model().saveApiConfiguration(""), 0);
  window_->setConfigurationChanged(false);
  ASSERT_FALSE(model().isDemoModified());

  const QStringList entries = openMenu(board);
  ASSERT_TRUE(entries.contains("Channel Modules")) << entries.join(", ").toStdString();
  std::string chosen;
  answers.then([&chosen](QWidget* active) {
    auto* dialog = qobject_cast<CChannelModulesDialog*>(active);
    if (!dialog) return false;
    auto* modules = dialog->findChild<QComboBox*>("m_modulesComboBox");
    auto* apply = dialog->findChild<QPushButton*>("m_Btn_Apply");
    if (!modules || !apply || modules->count() < 2) {
      dialog->close();
      return true;
    }
    modules->setCurrentIndex((modules->currentIndex() + 1) % modules->count());
    chosen = modules->currentText().toStdString();
    QTimer::singleShot(0, apply, [apply] { QTest::mouseClick(apply, Qt::LeftButton); });
    return true;
  });
  openMenu(board, "Channel Modules");
  ASSERT_TRUE(waitFor([&answers] { return answers.allUsed() && !QApplication::activeModalWidget(); }));
  EXPECT_FALSE(chosen.empty()) << "the dialog offered no other module";
  EXPECT_TRUE(model().isDemoModified());

  // The close asks; Cancel keeps the window.
  std::string question;
  answers.then([&question](QWidget* active) {
    auto* dialog = qobject_cast<QDialog*>(active);
    if (!dialog) return false;
    for (QLabel* label : dialog->findChildren<QLabel*>())
      if (label->text().contains("unsaved")) question = label->text().toStdString();
    QPushButton* cancel = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      if (button->text().contains("Cancel")) cancel = button;
    if (cancel)
      QTimer::singleShot(0, cancel, [cancel] { cancel->click(); });
    else
      dialog->reject();
    return true;
  });
  window_->close();
  EXPECT_NE(question.find("There are unsaved changes."), std::string::npos) << question;
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(DemoMenuTest, RemoveActsOnTheRowTheMenuOpenedOn) {
  click(slotRow(6));
  openMenu(slotRow(3), "Remove");
  EXPECT_EQ(kindAt(slotRow(3)), exq::item_type::kSlot);
  EXPECT_EQ(kindAt(slotRow(2)), exq::item_type::kBoard);
}

TEST_F(DemoMenuTest, SimTypeOnTheRootReachesEveryBoard) {
  click(slotRow(6));
  pick("KORVA-4130-LV");
  clickAdd();
  // One board holds the value already: its row is left alone.
  const exq::SystemTreeItemPtr held = itemAt(slotRow(3))->findChild("SimType");
  held->setText("Pre-initialized");
  window_->refreshDemoTreeItem(held);
  QSignalSpy changed(&tree(), &QAbstractItemModel::dataChanged);
  openMenu(demoRoot(), "Pre-Initialized");
  for (int slot : {2, 3, 6}) {
    SCOPED_TRACE(slot);
    const exq::SystemTreeItemPtr simType = itemAt(slotRow(slot))->findChild("SimType");
    ASSERT_TRUE(simType);
    EXPECT_EQ(simType->getTexts(), std::vector<std::string>{"Pre-initialized"});
    const QModelIndex row = firstOfKind(slotRow(slot), 5, "SimType");
    EXPECT_TRUE(row.data().toString().contains("Pre-initialized")) << row.data().toString().toStdString();
  }
  EXPECT_EQ(changed.count(), 2);
  EXPECT_TRUE(model().isDemoModified());
  // The menu of the window does the same.
  changed.clear();
  ui().action_set_sim_gen_auto->trigger();
  EXPECT_EQ(itemAt(slotRow(3))->findChild("SimType")->getFirstText(), "Auto");
  EXPECT_EQ(changed.count(), 3);
}

TEST_F(DemoMenuTest, ThePropertyEditorsWriteTheItem) {
  const QModelIndex board = slotRow(2);
  const exq::SystemTreeItemPtr block = addProperty(board, "ConnectorBlock", "XK27R");
  const exq::SystemTreeItemPtr can = addProperty(board, "CANDataFile", "/data/old.csv");
  ASSERT_EQ(model().saveApiConfiguration(""), 0);
  ASSERT_FALSE(model().isDemoModified());

  openMenu(firstOfKind(board, 5, "ConnectorBlock"), "TOLVA-27R");
  EXPECT_EQ(block->getTexts(), std::vector<std::string>{"TOLVA-27R"});
  EXPECT_TRUE(firstOfKind(board, 5, "ConnectorBlock").data().toString().contains("TOLVA-27R"));
  EXPECT_TRUE(model().isDemoModified());
  openMenu(firstOfKind(board, 5, "ConnectorBlock"), "None");
  EXPECT_TRUE(block->getTexts().empty());

  // The CAN file's dialog, cancelled: the item stays, the model is marked.
  ASSERT_EQ(model().saveApiConfiguration(""), 0);
  ModalAnswers answers;
  QString title, filter;
  answers.then([&](QWidget* active) {
    auto* files = qobject_cast<QFileDialog*>(active);
    if (!files) return false;
    title = files->windowTitle();
    filter = files->nameFilters().join(";;");
    files->reject();
    return true;
  });
  openMenu(firstOfKind(board, 5, "CANDataFile"), "Select CAN Data ...");
  EXPECT_TRUE(answers.allUsed());
  EXPECT_EQ(title, "Open CAN");
  EXPECT_EQ(filter, "Data Files (*.csv *.CSV *.txt *.TXT);;All Files (*.*)");
  EXPECT_EQ(can->getTexts(), std::vector<std::string>{"/data/old.csv"});
  EXPECT_TRUE(model().isDemoModified());
}

}  // namespace demo_window_test
