// The demo and API configuration files as a user moves them with the
// window's menu: demo files saved (never over the device library's own
// configuration) and loaded back, a file that is no configuration, the
// local hardware imported into the demo system, and the API configuration
// saved with the window's logger settings.
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "demo_window_fixture.h"
#include "dialog_host_support.h"
#include "exq/korva_cfg_check.h"
#include "exq/korva_cfg_handler.h"
#include "exq/korva_node_util_wrapper.h"
#include "many_boards.h"
#include "support/status_texts.h"
#include "watched_item.h"
#include "worker_gate.h"
#include "xpugi/text.h"

namespace demo_window_test {

namespace fs = std::filesystem;

// The demo tree's rows as texts, depth first, to the slots.
QStringList demoRows(CTreeViewModel& model, const QModelIndex& parent, int depth = 0) {
  QStringList rows;
  for (int row = 0; row < model.rowCount(parent); ++row) {
    const QModelIndex at = model.index(row, 0, parent);
    const exq::SystemTreeItemPtr item = static_cast<const TreeModelEntry*>(at.internalPointer())->getItem();
    if (item->getType() == exq::item_type::kInfo) continue;
    rows << QString(depth * 2, ' ') + at.data().toString();
    if (depth < 2) rows << demoRows(model, at, depth + 1);
  }
  return rows;
}

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ConfigFilesTest : public DemoWindowTest {
 protected:
  void SetUp() override {
    DemoWindowTest::SetUp();
    if (HasFatalFailure()) return;
    configure();
    start();
    folder_ = fs::path(korvanet_test::privateLibraryFolder());
    other_ = korva_test::makeTempFolder("vema2explorer-demo-files");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(other_, ec);
    DemoWindowTest::TearDown();
  }
  // The library's configuration the start reads: a rack with two boards.
  virtual void configure() { dialog_host::configureEnclosures({2}); }
  // A file dialog answered with `name` (empty: cancelled); what it showed
  // is noted.
  struct FileDialogSeen {
    QString title, filter, proposed, directory;
  };
  ModalAnswers::Handler answerFile(const std::string& name, FileDialogSeen* seen = nullptr) {
    return [name, seen](QWidget* active) {
      auto* files = qobject_cast<QFileDialog*>(active);
      if (!files) return false;
      if (seen) {
        seen->title = files->windowTitle();
        seen->filter = files->nameFilters().join(";;");
        seen->directory = files->directory().absolutePath();
        if (auto* edit = files->findChild<QLineEdit*>("fileNameEdit")) seen->proposed = edit->text();
      }
      if (name.empty()) {
        files->reject();
      } else {
        files->selectFile(QString::fromStdString(name));
        QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
      }
      return true;
    };
  }
  // The file dialog's own question about replacing a file, answered yes.
  static bool replaceYes(QWidget* active) {
    auto* box = qobject_cast<QMessageBox*>(active);
    if (!box) return false;
    box->button(QMessageBox::Yes)->click();
    return true;
  }
  fs::path configFile() const { return folder_ / "vmpxi_api_config.xml"; }
  // The demo file loaded as the user loads it, its model call held on the
  // worker until the window painted again meanwhile: a load done on the GUI
  // thread, or a GUI thread that waits for it, fails here. The load tells
  // nothing.
  void loadHeld(const fs::path& file) {
    shell_test::WorkerGate gate(ui().m_MainStatus);
    window_->setDemoEditHook([&gate] { gate.hold(); });
    ModalAnswers answers;
    answers.then(answerFile(file.string()));
    ui().action_Load_Demo_System_from_File->trigger();
    window_->setDemoEditHook({});
    EXPECT_TRUE(answers.allUsed());
    EXPECT_EQ(answers.messages, std::vector<std::string>{});
    shell_test::expectHeldOnceOffTheGuiThread(gate, "the load");
  }
  // An item that notes the thread it ends on, put below the demo system's
  // first board and given its row; from then on only that row holds it.
  void watchTheOldRows(std::atomic<std::thread::id>& endedOn) {
    const exq::SystemTreeItemPtr board = itemAt(firstOfKind(demoRoot(), exq::item_type::kBoard));
    ASSERT_NE(board, nullptr);
    auto watched = std::make_shared<shell_test::WatchedItem>(endedOn);
    watched->setName("watched");
    board->appendChild(watched);
    ASSERT_TRUE(tree().resetBranch(appData_->systemModel(), exq::BRANCH_SIMULATION));
    ASSERT_TRUE(firstOfKind(demoRoot(), watched->getType(), "watched").isValid()) << "the item has no row";
    board->removeChild(watched);
  }
  // The rows a load replaced, and the item only they held, ended off the
  // GUI thread: tearing 128 boards' rows down there stood the window still.
  void expectTheOldRowsEndedOffTheGuiThread(const std::atomic<std::thread::id>& endedOn) {
    ASSERT_TRUE(waitFor([&] { return endedOn.load() != std::thread::id(); })) << "the old rows never ended";
    EXPECT_NE(endedOn.load(), std::this_thread::get_id());
  }
  // The demo tree's board rows, at every depth.
  int boardRows(const QModelIndex& parent = QModelIndex()) {
    int boards = 0;
    for (int row = 0; row < tree().rowCount(parent); ++row) {
      const QModelIndex at = tree().index(row, 0, parent);
      boards += (kindAt(at) == exq::item_type::kBoard) + boardRows(at);
    }
    return boards;
  }
  // A simulation section holding the start's rack and its two boards.
  static void expectRackWithTwoBoards(const pugi::xml_node& simulation, const std::string& text) {
    EXPECT_TRUE(simulation.child("SimulatedEnclosures").child("ID0").child("KEY")) << text;
    EXPECT_FALSE(simulation.child("SimulatedEnclosures").child("ID1")) << text;
    const pugi::xml_node boards = simulation.child("SimulatedBoards");
    for (const char* entry : {"ID0", "ID1"}) {
      EXPECT_TRUE(boards.child(entry).child("KEY")) << entry << "\n" << text;
      EXPECT_EQ(xpugi::getChildText(boards.child(entry).child("EncNumber")), "0") << entry << "\n" << text;
    }
    EXPECT_FALSE(boards.child("ID2")) << text;
  }

  fs::path folder_, other_;
};

TEST_F(ConfigFilesTest, TheDemoIsNeverSavedOverTheLibrarysConfiguration) {
  const std::string protectedBefore = contents(configFile());
  fs::create_symlink(configFile(), other_ / "link.xml");
  const std::string notice =
      "Error|Please select a different filename to save simulation-information.\r\n"
      "The selected file is needed for correct behaviour of the KORVA-System.\r\n";
  ModalAnswers answers;
  FileDialogSeen first;
  // The file itself, then other spellings of it, then the same name in
  // another folder.
  answers.then(answerFile(configFile().string(), &first));
  answers.then(replaceYes);
  answers.then([](QWidget* active) {
    return qobject_cast<QDialog*>(active) && !qobject_cast<QFileDialog*>(active) && (active->close(), true);
  });
  answers.then(answerFile((folder_ / "." / "vmpxi_api_config.xml").string()));
  answers.then(replaceYes);
  answers.then([](QWidget* active) { return !qobject_cast<QFileDialog*>(active) && (active->close(), true); });
  answers.then(answerFile((other_ / "link.xml").string()));
  answers.then(replaceYes);
  answers.then([](QWidget* active) { return !qobject_cast<QFileDialog*>(active) && (active->close(), true); });
  answers.then(answerFile((other_ / "vmpxi_api_config.xml").string()));
  ui().action_Save_Demo_System_to_File->trigger();
  EXPECT_TRUE(answers.allUsed());
  EXPECT_EQ(first.title, "Select File to Save");
  EXPECT_EQ(first.filter, "Config Files (*.xml)");
  EXPECT_EQ(fs::canonical(first.directory.toStdString()), fs::canonical(folder_));
  EXPECT_EQ(first.proposed, "system_configuration.xml");
  // The file dialog's own replace questions come between.
  EXPECT_EQ(std::count(answers.messages.begin(), answers.messages.end(), notice), 3);
  EXPECT_EQ(contents(configFile()), protectedBefore);
  const std::string written = contents(other_ / "vmpxi_api_config.xml");
  EXPECT_NE(written.find("<Simulation"), std::string::npos) << written;
  // The demo system: the configuration's own boards.
  pugi::xml_document demo;
  ASSERT_TRUE(demo.load_string(written.c_str())) << written;
  const pugi::xml_node second = demo.child("Simulation").child("SimulatedBoards").child("ID1").child("KEY");
  EXPECT_STREQ(second.attribute("BaseModel").value(), "02000001") << written;
  EXPECT_STREQ(second.attribute("BaseVersion").value(), "01100") << written;
  EXPECT_FALSE(window_->configurationChanged());
}

TEST_F(ConfigFilesTest, ASavedDemoLoadsBack) {
  // A board more than the configuration has, saved, then the demo emptied.
  const QStringList before = [&] {
    ModalAnswers answers;
    answers.then(answerFile((other_ / "demo.xml").string()));
    ui().action_Save_Demo_System_to_File->trigger();
    return demoRows(tree(), QModelIndex());
  }();
  ASSERT_TRUE(fs::exists(other_ / "demo.xml"));
  ASSERT_EQ(model().removeSimulatedEnclosure(model().getDemoRootItem(), nullptr), 0);
  ASSERT_TRUE(tree().resetBranch(appData_->systemModel(), exq::BRANCH_SIMULATION));
  window_->setConfigurationChanged(false);

  ModalAnswers answers;
  FileDialogSeen seen;
  answers.then(answerFile((other_ / "demo.xml").string(), &seen));
  ui().action_Load_Demo_System_from_File->trigger();
  EXPECT_TRUE(answers.allUsed());
  EXPECT_EQ(seen.title, "Select File to Load");
  EXPECT_EQ(seen.filter, "Config Files (*.xml)");
  EXPECT_EQ(fs::canonical(seen.directory.toStdString()), fs::canonical(folder_));
  ASSERT_EQ(answers.busy.size(), 1u);
  EXPECT_EQ(answers.busy[0].title, "System");
  EXPECT_EQ(answers.busy[0].message, "Loading simulation config.");
  EXPECT_TRUE(answers.messages.empty());
  EXPECT_EQ(demoRows(tree(), QModelIndex()), before);
  EXPECT_EQ(view()->currentIndex(), demoRoot());
  EXPECT_EQ(ui().m_Butt_SystemAdd->text(), "Add");
  EXPECT_TRUE(window_->configurationChanged());
}

// A demo file that cannot be used is told, and the demo system stays as it
// was: the tab shows it, Add and Remove work on it, both saves write it,
// and the next start has its boards.
TEST_F(ConfigFilesTest, AFileThatIsNoConfigurationIsToldAndTheDemoStays) {
  std::ofstream(other_ / "notes.xml") << "<notes>nothing to simulate</notes>\n";
  std::ofstream(other_ / "broken.xml") << "<Simulation><SimulatedBoards>\n";
  const QStringList before = demoRows(tree(), QModelIndex());
  ASSERT_EQ(boardRows(), 2) << before.join("\n").toStdString();
  const struct {
    const char* name;
    std::string why;
  } files[] = {
      {"notes.xml", "holds no demo system (its root is 'notes', not Simulation)"},
      {"broken.xml", "cannot be read: Start-end tags mismatch"},
  };
  for (const auto& [name, why] : files) {
    SCOPED_TRACE(name);
    window_->setConfigurationChanged(false);
    ModalAnswers answers;
    answers.then(answerFile((other_ / name).string()));
    ui().action_Load_Demo_System_from_File->trigger();
    // The file and why it cannot be used.
    EXPECT_EQ(answers.messages, std::vector<std::string>{"System|" + vema2explorer::statusMessageText(501) + "\n'" +
                                                         (other_ / name).string() + "' " + why + "."});
    EXPECT_EQ(ui().m_MainStatus->currentMessage(), "Error loading demo configuration.");
    EXPECT_TRUE(window_->configurationChanged());
    // The click handling ran on the first row.
    EXPECT_EQ(view()->currentIndex(), demoRoot());
    EXPECT_EQ(window_->demoSelection().kind, exq::item_type::kRoot);
    EXPECT_EQ(demoRows(tree(), QModelIndex()), before);
    EXPECT_EQ(model().getBoardCount(exq::BRANCH_SIMULATION), 2);
  }

  // A board added to the rack's empty slot and removed again.
  {
    ModalAnswers answers;
    click(slotRow(5));
    pick("KORVA-4130-LV");
    clickAdd();
    EXPECT_EQ(kindAt(slotRow(5)), exq::item_type::kBoard);
    EXPECT_EQ(boardRows(), 3);
    click(slotRow(5));
    clickRemove();
    EXPECT_EQ(kindAt(slotRow(5)), exq::item_type::kSlot);
    EXPECT_EQ(answers.busy.size(), 2u);
    EXPECT_TRUE(answers.messages.empty());
  }
  EXPECT_EQ(demoRows(tree(), QModelIndex()), before);

  // Both saves write the rack and its two boards.
  {
    ModalAnswers answers;
    answers.then(answerFile((other_ / "demo.xml").string()));
    ui().action_Save_Demo_System_to_File->trigger();
    EXPECT_TRUE(answers.allUsed());
  }
  pugi::xml_document demo;
  ASSERT_TRUE(demo.load_file((other_ / "demo.xml").c_str())) << contents(other_ / "demo.xml");
  expectRackWithTwoBoards(demo.child("Simulation"), contents(other_ / "demo.xml"));
  ui().action_Save_Configuration->trigger();
  EXPECT_EQ(ui().m_MainStatus->currentMessage(), "API configuration saved.");
  pugi::xml_document saved;
  ASSERT_TRUE(saved.load_file(configFile().c_str())) << contents(configFile());
  expectRackWithTwoBoards(saved.child("vmpxi_api_config").child("Configuration").child("Simulation"),
                          contents(configFile()));

  // The next start reads that configuration: the same two boards.
  remakeWindow();
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_EQ(boardRows(), 2);
  EXPECT_EQ(model().getBoardCount(exq::BRANCH_SIMULATION), 2);
  EXPECT_EQ(demoRows(tree(), QModelIndex()), before);
}

TEST_F(ConfigFilesTest, ACancelledDialogChangesNothing) {
  window_->setConfigurationChanged(false);
  const QStringList before = demoRows(tree(), QModelIndex());
  for (QAction* action : {ui().action_Load_Demo_System_from_File, ui().action_Save_Demo_System_to_File,
                          ui().action_Save_Your_System_to_Demo_File}) {
    SCOPED_TRACE(action->objectName().toStdString());
    ModalAnswers answers;
    answers.then(answerFile(""));
    action->trigger();
    EXPECT_TRUE(answers.allUsed());
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_TRUE(answers.busy.empty());
  }
  EXPECT_FALSE(window_->configurationChanged());
  EXPECT_EQ(demoRows(tree(), QModelIndex()), before);
  EXPECT_FALSE(fs::exists(folder_ / "system_configuration.xml"));
}

TEST_F(ConfigFilesTest, TheLocalSystemBecomesTheDemo) {
  // The demo emptied first; the local system (forced simulation) has the rack.
  ASSERT_EQ(model().removeSimulatedEnclosure(model().getDemoRootItem(), nullptr), 0);
  ASSERT_TRUE(tree().resetBranch(appData_->systemModel(), exq::BRANCH_SIMULATION));
  ModalAnswers answers;
  ui().action_Use_Your_System_as_Demo->trigger();
  ASSERT_EQ(answers.busy.size(), 1u);
  EXPECT_EQ(answers.busy[0].message, "Importing hardware setup into simulation.");
  EXPECT_TRUE(answers.messages.empty());
  CTreeViewModel* local = window_->localTreeModel();
  // The same enclosures and boards, below the other root.
  QStringList localRows = demoRows(*local, QModelIndex());
  QStringList demo = demoRows(tree(), QModelIndex());
  ASSERT_FALSE(localRows.isEmpty());
  ASSERT_FALSE(demo.isEmpty());
  localRows.removeFirst();
  demo.removeFirst();
  EXPECT_EQ(demo, localRows);
  EXPECT_TRUE(window_->configurationChanged());
}

TEST_F(ConfigFilesTest, SavingTheConfigurationKeepsEachLogSize) {
  VxMainWindow::LoggerSettingsSnapshot& kept = window_->loggerSettingsSnapshot();
  const struct {
    std::uint64_t logSize, cmdLogSize;
  } cases[] = {
      // The logging dialog's one maximum of 10 MB.
      {10485760, 10485760},
      // Two sizes of their own stay two.
      {1048576, 2097152},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmdLogSize);
    kept.cmdLogFile = (other_ / "commands.log").string();
    kept.logFileRotationSize = c.logSize;
    kept.cmdLogFileRotationSize = c.cmdLogSize;
    window_->setConfigurationChanged(true);
    ui().action_Save_Configuration->trigger();
    const exq::LoggerSettings* logger = model().getLoggerSettings();
    EXPECT_EQ(logger->logFileRotationSize, c.logSize);
    EXPECT_EQ(logger->cmdLogFileRotationSize, c.cmdLogSize);
    EXPECT_EQ(logger->cmdLogFile, kept.cmdLogFile);
    EXPECT_EQ(ui().m_MainStatus->currentMessage(), "API configuration saved.");
    EXPECT_FALSE(window_->configurationChanged());
    // What the close compares: nothing left to ask about.
    EXPECT_EQ(logger->logLevel, kept.logLevel);
    EXPECT_EQ(logger->logType, kept.logType);
    EXPECT_EQ(logger->logAppend, kept.logAppend);
    // On disk, in the library's own document.
    const std::string written = contents(configFile());
    EXPECT_NE(written.find(std::to_string(c.logSize)), std::string::npos) << written;
    EXPECT_NE(written.find(std::to_string(c.cmdLogSize)), std::string::npos) << written;
  }
}

// The library's configuration as the tests and the README write it, with
// the simulation section alone: saving it keeps what it held (forced
// simulation, the enclosures and boards) and gives it the sections it
// lacked; the file as it was is kept beside it.
TEST_F(ConfigFilesTest, SavingTheConfigurationKeepsTheUsersSettings) {
  const std::string original = contents(configFile());
  ASSERT_NE(original.find("SIMMODE_FORCE"), std::string::npos);
  const QStringList demoBefore = demoRows(tree(), QModelIndex());
  window_->setConfigurationChanged(true);
  ui().action_Save_Configuration->trigger();
  EXPECT_EQ(ui().m_MainStatus->currentMessage(), "API configuration saved.");

  pugi::xml_document saved;
  ASSERT_TRUE(saved.load_file(configFile().c_str()));
  EXPECT_TRUE(exq::KorvaCfgCheck().check(saved)) << contents(configFile());
  const pugi::xml_node simulation = saved.child("vmpxi_api_config").child("Configuration").child("Simulation");
  EXPECT_EQ(xpugi::getChildText(simulation.child("SimulationMode")), "SIMMODE_FORCE") << contents(configFile());
  const pugi::xml_node boards = simulation.child("SimulatedBoards");
  for (const char* entry : {"ID0", "ID1"}) {
    EXPECT_TRUE(boards.child(entry).child("KEY")) << entry << "\n" << contents(configFile());
    EXPECT_EQ(xpugi::getChildText(boards.child(entry).child("EncNumber")), "0") << entry;
  }
  EXPECT_TRUE(simulation.child("SimulatedEnclosures").child("ID0").child("KEY")) << contents(configFile());
  EXPECT_EQ(contents(folder_ / "vmpxi_api_config.xml.bak"), original);
  // The next load takes the saved file as it is, with the same system.
  exq::KorvaCfgHandler next;
  ASSERT_TRUE(next.loadConfiguration(configFile().string()));
  EXPECT_TRUE(next.fallbackReason().empty()) << next.fallbackReason();
  EXPECT_EQ(demoRows(tree(), QModelIndex()), demoBefore);
}

// A configuration the explorer cannot use at all (here a simulation mode
// the check refuses): before Save Configuration writes the built-in
// defaults there, the window says so and where the old file is kept; a
// "Cancel" writes nothing.
TEST_F(ConfigFilesTest, AConfigurationThatCannotBeUsedIsToldBeforeItIsReplaced) {
  const std::string unusable =
      "<vmpxi_api_config><Configuration><Simulation><SimulationMode>SIMMODE_ON</SimulationMode></Simulation>"
      "</Configuration></vmpxi_api_config>\n";
  std::ofstream(configFile(), std::ios::binary) << unusable;
  // As the start reads it.
  ASSERT_TRUE(model().getConfigurationHandler()->loadConfiguration(configFile().string()));
  const auto press = [](const char* button) {
    return [button](QWidget* active) {
      auto* pressed = active->findChild<QPushButton*>(button);
      if (!pressed) return false;
      pressed->click();
      return true;
    };
  };
  for (const char* button : {"m_Btn_Cancel", "m_Btn_OK"}) {
    SCOPED_TRACE(button);
    window_->setConfigurationChanged(true);
    ModalAnswers answers;
    answers.then(press(button));
    ui().action_Save_Configuration->trigger();
    EXPECT_TRUE(answers.allUsed());
    ASSERT_EQ(answers.messages.size(), 1u);
    const std::string& told = answers.messages[0];
    EXPECT_NE(told.find("'" + configFile().string() + "' could not be used (failed the check)"), std::string::npos)
        << told;
    EXPECT_NE(told.find("'" + configFile().string() + ".bak'"), std::string::npos) << told;
    const bool saved = std::string(button) == "m_Btn_OK";
    EXPECT_EQ(window_->configurationChanged(), !saved);
    EXPECT_EQ(contents(configFile()) == unusable, !saved);
    if (saved) {
      EXPECT_EQ(ui().m_MainStatus->currentMessage(), "API configuration saved.");
      EXPECT_EQ(contents(folder_ / "vmpxi_api_config.xml.bak"), unusable);
    }
  }
  // Once replaced, a further save asks nothing.
  ModalAnswers none;
  ui().action_Save_Configuration->trigger();
  EXPECT_TRUE(none.messages.empty());
}

// The question before an unusable configuration is replaced shows whole,
// for the library's configuration and for one whose path is longer than the
// box is wide: the label is at least as large as its wrapped text needs,
// lies inside the box, names the file and its ".bak" and asks; and the
// box's painting has ink on every line the text takes.
TEST_F(ConfigFilesTest, TheQuestionBeforeReplacingShowsWholeWithLongPaths) {
  const std::string unusable =
      "<vmpxi_api_config><Configuration><Simulation><SimulationMode>SIMMODE_ON</SimulationMode></Simulation>"
      "</Configuration></vmpxi_api_config>\n";
  const fs::path deep = other_ / "a_folder_whose_name_is_wider_than_the_question_box_for_the_configuration" /
                        "and-one-more-level-of-folders" / "vmpxi_api_config.xml";
  for (const fs::path& file : {configFile(), deep}) {
    SCOPED_TRACE(file.string());
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << unusable;
    ASSERT_TRUE(model().getConfigurationHandler()->loadConfiguration(file.string()));
    window_->setConfigurationChanged(true);
    QString shown;
    ModalAnswers answers;
    answers.then([&](QWidget* active) {
      auto* label = active->findChild<QLabel*>("m_Text");
      auto* cancel = active->findChild<QPushButton*>("m_Btn_Cancel");
      if (!label || !cancel) return false;
      EXPECT_EQ(active->objectName(), "DialogDecisionYesNo");
      // Breaks a word may take are no part of what the user reads.
      shown = label->text().remove(QChar(0x200B));
      EXPECT_GE(label->height(), label->heightForWidth(label->width())) << shown.toStdString();
      EXPECT_GE(label->width(), label->minimumSizeHint().width()) << shown.toStdString();
      const QRect inBox(label->mapTo(active, QPoint(0, 0)), label->size());
      EXPECT_TRUE(active->rect().contains(inBox)) << "label " << inBox.width() << "x" << inBox.height()
                                                  << " in a box of " << active->width() << "x" << active->height();
      EXPECT_LE(active->width(), 370);
      // The painting: ink from the first line to the last.
      const QImage image = active->grab(inBox).toImage();
      int first = -1, last = -1;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
          if (qGray(image.pixel(x, y)) < 110) {
            if (first < 0) first = y;
            last = y;
            break;
          }
      const int lines = label->heightForWidth(label->width()) / label->fontMetrics().lineSpacing();
      EXPECT_GE(lines, 5) << shown.toStdString();
      EXPECT_GE(last - first, (lines - 1) * label->fontMetrics().lineSpacing())
          << "ink over " << last - first << " rows for " << lines << " lines";
      cancel->click();
      return true;
    });
    ui().action_Save_Configuration->trigger();
    EXPECT_TRUE(answers.allUsed());
    const QString path = QString::fromStdString(file.string());
    EXPECT_TRUE(shown.contains("'" + path + "' could not be used (failed the check).")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("'" + path + ".bak'")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("Save the configuration?")) << shown.toStdString();
    EXPECT_EQ(contents(file), unusable);
  }
}

// The texts of the demo system's board items, enclosure by enclosure.
std::vector<std::string> demoBoardTexts(exq::SystemModel& model) {
  std::vector<std::string> texts;
  for (const exq::SystemTreeItemPtr& enclosure : model.getDemoRootItem()->getChildren())
    for (const exq::SystemTreeItemPtr& slot : enclosure->getChildren())
      if (slot->getType() == exq::item_type::kBoard) texts.push_back(slot->getFirstText());
  return texts;
}

// The board entries of a demo file's simulation section.
std::vector<pugi::xml_node> boardEntries(const pugi::xml_document& file) {
  std::vector<pugi::xml_node> entries;
  for (const pugi::xml_node& entry : file.child("Simulation").child("SimulatedBoards").children())
    if (std::string(entry.name()).rfind("ID", 0) == 0) entries.push_back(entry);
  return entries;
}

// Boards given in the short form the device library's configuration takes
// (this start's configuration has them so: the KEY's attributes and a
// place). A demo file saved writes every board whole, as a save writes a
// board added by hand; a file whose boards come in the short form (here with
// a SimType) loads with every board named, as the start names them.
TEST_F(ConfigFilesTest, BoardsOfTheShortFormLoadNamedAndSaveWhole) {
  const std::vector<std::string> started = demoBoardTexts(model());
  ASSERT_EQ(started.size(), 2u);
  for (const std::string& text : started) ASSERT_FALSE(text.empty());
  {
    ModalAnswers answers;
    answers.then(answerFile((other_ / "saved.xml").string()));
    ui().action_Save_Demo_System_to_File->trigger();
    ASSERT_TRUE(answers.allUsed());
  }
  pugi::xml_document saved;
  ASSERT_TRUE(saved.load_file((other_ / "saved.xml").c_str()));
  const std::vector<pugi::xml_node> entries = boardEntries(saved);
  ASSERT_EQ(entries.size(), 2u) << contents(other_ / "saved.xml");
  for (const pugi::xml_node& entry : entries) {
    SCOPED_TRACE(entry.name());
    EXPECT_FALSE(xpugi::getChildText(entry.child("KEY").child("FamilyName")).empty()) << contents(other_ / "saved.xml");
    for (const char* part : {"EncNumber", "SlotNumber", "FWRevision", "SerialNumber", "ConSerialNumber"})
      EXPECT_TRUE(entry.child(part)) << part;
  }

  // The same file with its boards cut to the short form.
  for (pugi::xml_node entry : entries) {
    pugi::xml_node key = entry.child("KEY");
    while (pugi::xml_node child = key.first_child()) key.remove_child(child);
    std::vector<pugi::xml_node> others;
    for (const pugi::xml_node& child : entry.children())
      if (std::string(child.name()) != "KEY" && std::string(child.name()) != "EncNumber" &&
          std::string(child.name()) != "SlotNumber")
        others.push_back(child);
    for (const pugi::xml_node& child : others) entry.remove_child(child);
    entry.append_child("SimType").text().set("auto");
  }
  ASSERT_TRUE(saved.save_file((other_ / "short.xml").c_str()));
  ASSERT_EQ(model().removeSimulatedEnclosure(model().getDemoRootItem(), nullptr), 0);
  ASSERT_TRUE(tree().resetBranch(appData_->systemModel(), exq::BRANCH_SIMULATION));
  ModalAnswers answers;
  answers.then(answerFile((other_ / "short.xml").string()));
  ui().action_Load_Demo_System_from_File->trigger();
  EXPECT_TRUE(answers.allUsed());
  EXPECT_TRUE(answers.messages.empty());
  EXPECT_EQ(demoBoardTexts(model()), started) << contents(other_ / "short.xml");
  EXPECT_EQ(boardRows(), 2);
}

// A demo file of 128 boards in eight racks loaded into the small system:
// the file is read and the boards are made on the worker behind the busy
// dialog while the window paints, the rows the load replaces end off the
// GUI thread, and the tree shows every board of the file.
TEST_F(ConfigFilesTest, ALargeDemoFileLoadsOnItsWorkerWhileTheWindowPaints) {
  const shell_test::SimulatedSystemEntries system = shell_test::manySimulatedBoards();
  std::ofstream(other_ / "large.xml") << "<Simulation><SimulatedEnclosures>" << system.enclosures
                                      << "</SimulatedEnclosures><SimulatedBoards>" << system.boards
                                      << "</SimulatedBoards></Simulation>\n";
  std::atomic<std::thread::id> endedOn;
  ASSERT_NO_FATAL_FAILURE(watchTheOldRows(endedOn));
  loadHeld(other_ / "large.xml");
  EXPECT_EQ(boardRows(), 128);
  expectTheOldRowsEndedOffTheGuiThread(endedOn);
}

// The large system of 128 boards in eight racks, in the short form the
// library's configuration takes (each KEY's attributes and a place).
class LargeDemoTest : public ConfigFilesTest {
 protected:
  void configure() override {
    std::ofstream(fs::path(korvanet_test::privateLibraryFolder()) / "vmpxi_api_config.xml", std::ios::binary)
        << shell_test::forcedSimulationConfiguration(shell_test::manySimulatedBoards());
  }
};

// The large system saved to a demo file and that file loaded into it: the
// load runs on its worker while the window paints, the 128 boards' rows it
// replaces end off the GUI thread, and the tree shows the same boards.
TEST_F(LargeDemoTest, ItsOwnFileLoadsIntoItOffTheGuiThread) {
  const std::vector<std::string> started = demoBoardTexts(model());
  ASSERT_EQ(started.size(), 128u);
  const fs::path file = other_ / "large.xml";
  {
    ModalAnswers answers;
    answers.then(answerFile(file.string()));
    ui().action_Save_Demo_System_to_File->trigger();
    ASSERT_TRUE(answers.allUsed());
  }
  std::atomic<std::thread::id> endedOn;
  ASSERT_NO_FATAL_FAILURE(watchTheOldRows(endedOn));
  loadHeld(file);
  EXPECT_EQ(demoBoardTexts(model()), started);
  EXPECT_EQ(boardRows(), 128);
  expectTheOldRowsEndedOffTheGuiThread(endedOn);
}

// Saved to a demo file, the large system is written whole, every rack and
// board alike; loaded back, every board has its name again, and so it has
// from a file of the short form.
TEST_F(LargeDemoTest, SavedItLoadsBackWholeAndNamed) {
  const std::vector<std::string> started = demoBoardTexts(model());
  ASSERT_EQ(started.size(), 128u);
  for (const std::string& text : started) ASSERT_FALSE(text.empty());
  const fs::path file = other_ / "large.xml";
  {
    ModalAnswers answers;
    answers.then(answerFile(file.string()));
    ui().action_Save_Demo_System_to_File->trigger();
    ASSERT_TRUE(answers.allUsed());
  }
  pugi::xml_document saved;
  ASSERT_TRUE(saved.load_file(file.c_str()));
  const std::vector<pugi::xml_node> entries = boardEntries(saved);
  ASSERT_EQ(entries.size(), 128u);
  int whole = 0;
  for (const pugi::xml_node& entry : entries)
    whole += !xpugi::getChildText(entry.child("KEY").child("FamilyName")).empty() && entry.child("FWRevision");
  EXPECT_EQ(whole, 128);
  int racks = 0;
  for (const pugi::xml_node& entry : saved.child("Simulation").child("SimulatedEnclosures").children())
    racks += entry.child("KEY").child("UserSlotCnt") ? 1 : 0;
  EXPECT_EQ(racks, 8);

  ASSERT_EQ(model().removeSimulatedEnclosure(model().getDemoRootItem(), nullptr), 0);
  ASSERT_TRUE(tree().resetBranch(appData_->systemModel(), exq::BRANCH_SIMULATION));
  ModalAnswers answers;
  answers.then(answerFile(file.string()));
  ui().action_Load_Demo_System_from_File->trigger();
  EXPECT_TRUE(answers.allUsed());
  EXPECT_TRUE(answers.messages.empty());
  EXPECT_EQ(demoBoardTexts(model()), started);

  // The configuration's own entries, racks and boards of the short form, as
  // a demo file: every board is named as the start names it.
  const shell_test::SimulatedSystemEntries system = shell_test::manySimulatedBoards();
  std::ofstream(other_ / "short.xml") << "<Simulation><SimulatedEnclosures>" << system.enclosures
                                      << "</SimulatedEnclosures><SimulatedBoards>" << system.boards
                                      << "</SimulatedBoards></Simulation>\n";
  ModalAnswers again;
  again.then(answerFile((other_ / "short.xml").string()));
  ui().action_Load_Demo_System_from_File->trigger();
  EXPECT_TRUE(again.messages.empty()) << again.messages.front();
  EXPECT_EQ(demoBoardTexts(model()), started);
}

// A node that is not attached answers 5000 for its board count: no count
// of boards, and nothing to import.
TEST_F(ConfigFilesTest, WithoutAnAttachedNodeNothingIsImported) {
  const QStringList before = demoRows(tree(), QModelIndex());
  const std::shared_ptr<exq::KorvaNodeUtilWrapper> layer = model().getCommandLayer();
  ASSERT_TRUE(layer->isAttached());
  layer->setAttached(false);
  ASSERT_EQ(layer->getNrBoards(), 5000);
  window_->setConfigurationChanged(false);
  ModalAnswers answers;
  ui().action_Use_Your_System_as_Demo->trigger();
  layer->setAttached(true);
  EXPECT_EQ(answers.messages, std::vector<std::string>{"System|No hardware to import!"});
  EXPECT_TRUE(answers.busy.empty());
  EXPECT_EQ(demoRows(tree(), QModelIndex()), before);
  EXPECT_FALSE(window_->configurationChanged());
}

// Without boards on this machine there is nothing to import.
class NoHardwareTest : public ConfigFilesTest {
 protected:
  bool simAsHardware() const override { return false; }
};

TEST_F(NoHardwareTest, ImportSaysSoAndChangesNothing) {
  const QStringList before = demoRows(tree(), QModelIndex());
  window_->setConfigurationChanged(false);
  ModalAnswers answers;
  ui().action_Use_Your_System_as_Demo->trigger();
  EXPECT_EQ(answers.messages, std::vector<std::string>{"System|No hardware to import!"});
  EXPECT_TRUE(answers.busy.empty());
  EXPECT_EQ(demoRows(tree(), QModelIndex()), before);
  EXPECT_FALSE(window_->configurationChanged());
}

}  // namespace demo_window_test
