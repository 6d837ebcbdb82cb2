// Saves that cannot be written and steps that would replace the system, as
// a user meets them in the window: a full folder and a read-only file (made
// in the test program's own mount namespace) leave every file as it was and
// say which file and why, the close stays open when its save failed, a demo
// file the configuration check refuses is told at the load, and the
// settings' Ok asks before a new start drops unsaved demo edits and leaves
// no picker entry of the system it replaced.
#include <QCheckBox>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "close_when_taken.h"
#include "exq/korva_cfg_handler.h"
#include "korva_test/file_checks.h"
#include "saves_window_fixture.h"
#include "support/status_texts.h"
#include "uni/lock_file.h"
#include "xpugi/text.h"

namespace demo_window_test {
namespace {

namespace fs = std::filesystem;

using korva_test::fileContents;
using korva_test::folderNames;

// A button of the modal dialog pressed once it is there.
ModalAnswers::Handler press(const char* name) {
  return [name](QWidget* active) {
    auto* button = active->findChild<QPushButton*>(name);
    if (!button) return false;
    QTimer::singleShot(0, button, [button] { button->click(); });
    return true;
  };
}

// A file dialog answered with that name.
ModalAnswers::Handler answerFile(const fs::path& name) {
  return [name](QWidget* active) {
    auto* files = qobject_cast<QFileDialog*>(active);
    if (!files) return false;
    files->selectFile(QString::fromStdString(name.string()));
    QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
    return true;
  };
}

class FailedSavesTest : public SavesWindowTest {
 protected:
  // The step taken from the program's event loop: its exit code, or 99
  // when the step did not end the loop.
  int endInTheEventLoop(const std::function<void()>& step) {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(20000);
    QTimer::singleShot(0, window_.get(), step);
    const int code = QApplication::exec();
    guard.stop();
    return code;
  }
  int closeInTheEventLoop() {
    return endInTheEventLoop([this] { window_->close(); });
  }
  // What the close would ask about (the logger settings are left alone).
  bool unsaved() { return window_->configurationChanged() || model().isDemoModified(); }
  // What a save told, "title|text" each; the messages not read whole are
  // noted in cutOff_.
  std::vector<std::string> saveConfiguration() {
    ModalAnswers answers;
    ui().action_Save_Configuration->trigger();
    cutOff_.insert(cutOff_.end(), answers.cutOff.begin(), answers.cutOff.end());
    return answers.messages;
  }

  std::vector<std::string> cutOff_;
};

// The failure message closed with Enter, as a user who read it does: the
// key goes where the focus is.
bool enterCloses(QWidget* active, bool& closed) {
  auto* dialog = qobject_cast<QDialog*>(active);
  if (!dialog || qobject_cast<QFileDialog*>(dialog)) return false;
  QWidget* focus = dialog->focusWidget();
  QTest::keyClick(focus ? focus : dialog, Qt::Key_Return);
  closed = !dialog->isVisible();
  return true;
}

// The configuration in a folder of its own on a 2 MB file system (the
// platform's temporary folder, where the library finds it when its own
// folder has none), filled up after the start: each save is refused with
// the file and the cause, and leaves every file as it was; once there is
// room again the same save succeeds, and the next start has what it wrote.
TEST_F(FailedSavesTest, AFullFolderKeepsEveryFileWholeAndSaysWhy) {
  REQUIRE_PRIVATE_MOUNTS();
  const fs::path full = root() / "Temp";
  fs::create_directories(full);
  ASSERT_EQ(mount_.smallFileSystem(full, "2m"), "");
  fs::permissions(full, fs::perms::owner_all);
  const fs::path file = full / "vmpxi_api_config.xml";
  const std::string original = fileContents(configFile());
  fs::remove(configFile());
  std::ofstream(file, std::ios::binary) << original;
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_EQ(model().getConfigurationHandler()->path(), file.string());
  const auto refusedWith = [](const fs::path& refused) {
    return "System|The API configuration was not saved.\n'" + refused.string() +
           "' could not be written: no space left on the device.";
  };

  // The first save keeps the file the explorer completed as ".bak": that
  // copy is refused first, and nothing is written.
  ASSERT_NO_FATAL_FAILURE(addBoard(5));
  shell_test::fillUp(full / "fill");
  EXPECT_EQ(saveConfiguration(), std::vector<std::string>{refusedWith(fs::path(file.string() + ".bak"))});
  EXPECT_EQ(fileContents(file), original);
  EXPECT_EQ(folderNames(full), (std::vector<std::string>{"fill", "vmpxi_api_config.xml"}));
  EXPECT_TRUE(window_->configurationChanged());
  EXPECT_EQ(ui().m_MainStatus->currentMessage().toStdString(), "API configuration not saved.");

  // Room again: the same save goes through.
  fs::remove(full / "fill");
  EXPECT_TRUE(saveConfiguration().empty());
  EXPECT_EQ(fileContents(file.string() + ".bak"), original);
  EXPECT_EQ(savedBoards(file), 3);
  EXPECT_FALSE(window_->configurationChanged());
  {
    ModalAnswers answers;
    answers.then(answerFile(full / "demo.xml"));
    ui().action_Save_Demo_System_to_File->trigger();
    ASSERT_TRUE(answers.messages.empty());
  }
  const std::string savedConfiguration = fileContents(file);
  const std::string savedDemo = fileContents(full / "demo.xml");

  // Full again: the configuration and a demo file saved over are refused.
  ASSERT_NO_FATAL_FAILURE(addBoard(6));
  shell_test::fillUp(full / "fill");
  EXPECT_EQ(saveConfiguration(), std::vector<std::string>{refusedWith(file)});
  {
    ModalAnswers answers;
    answers.then(answerFile(full / "demo.xml"));
    answers.then(replaceYes);
    ui().action_Save_Demo_System_to_File->trigger();
    EXPECT_TRUE(answers.allUsed());
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_EQ(answers.messages[1], "System|The simulation file was not saved.\n'" + (full / "demo.xml").string() +
                                       "' could not be written: no space left on the device.");
    EXPECT_EQ(answers.cutOff, std::vector<std::string>{});
  }
  // Each message shows its whole text.
  EXPECT_EQ(cutOff_, std::vector<std::string>{});
  EXPECT_EQ(fileContents(file), savedConfiguration);
  EXPECT_EQ(fileContents(full / "demo.xml"), savedDemo);
  EXPECT_EQ(folderNames(full),
            (std::vector<std::string>{"demo.xml", "fill", "vmpxi_api_config.xml", "vmpxi_api_config.xml.bak"}));
  EXPECT_TRUE(window_->configurationChanged());

  // The next start reads the last configuration that was saved whole.
  remakeWindow();
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_EQ(model().getBoardCount(exq::BRANCH_SIMULATION), 3);
}

// The close answered with Save while the configuration is read-only: the
// window stays open with the reason and the changes stay unsaved; once the
// file can be written, the same close saves them and ends.
TEST_F(FailedSavesTest, AFailedSaveAtTheCloseKeepsTheWindowOpen) {
  REQUIRE_PRIVATE_MOUNTS();
  ASSERT_NO_FATAL_FAILURE(start());
  // Saved once, so that the close's save has nothing else to keep first.
  ASSERT_TRUE(saveConfiguration().empty());
  const std::string before = fileContents(configFile());
  ASSERT_NO_FATAL_FAILURE(addBoard(5));
  ASSERT_EQ(mount_.readOnlyView(configFile()), "");
  {
    ModalAnswers answers;
    answers.then(press("m_Btn_OK"));
    window_->close();
    EXPECT_TRUE(answers.allUsed());
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_EQ(answers.messages[1], "System|The API configuration was not saved.\n'" + configFile().string() +
                                       "' could not be written: not allowed to write.");
    EXPECT_EQ(answers.cutOff, std::vector<std::string>{});
  }
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(unsaved());
  EXPECT_EQ(fileContents(configFile()), before);

  // The close as the program's event loop meets it: the loop ends.
  mount_.release();
  ModalAnswers answers;
  answers.then(press("m_Btn_OK"));
  EXPECT_EQ(closeInTheEventLoop(), 0);
  EXPECT_TRUE(answers.allUsed());
  EXPECT_EQ(answers.messages.size(), 1u);
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(savedBoards(configFile()), 3);
}

// The program's settings file read-only: the close says which file could
// not be written and why, and still ends (the window's place and the
// chosen interface are no work of the user's); the file is as it was.
TEST_F(FailedSavesTest, ASettingsFileThatCannotBeWrittenIsTold) {
  REQUIRE_PRIVATE_MOUNTS();
  ASSERT_NO_FATAL_FAILURE(start());
  QSettings& settings = appData_->settings();
  settings.setValue("Settings/Written", true);
  settings.sync();
  const fs::path file = settings.fileName().toStdString();
  const std::string before = fileContents(file);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(mount_.readOnlyView(file), "");
  ModalAnswers answers;
  EXPECT_EQ(closeInTheEventLoop(), 0);
  EXPECT_EQ(answers.messages, std::vector<std::string>{"System|The settings were not saved.\n'" + file.string() +
                                                       "' could not be written: not allowed to write."});
  EXPECT_EQ(answers.cutOff, std::vector<std::string>{});
  EXPECT_EQ(fileContents(file), before);
}

// A demo file whose simulation mode the configuration check refuses (the
// library's values are upper case): the load names the file and the
// refused element, the demo system and the configuration stay as they
// were, and the next save writes the user's own mode.
TEST_F(FailedSavesTest, ADemoFileTheCheckRefusesIsToldAtTheLoad) {
  ASSERT_NO_FATAL_FAILURE(start());
  const fs::path demo = root() / "forced.xml";
  ASSERT_EQ(model().saveDemoConfiguration(demo.string()), 0);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_file(demo.c_str()));
  document.child("Simulation").prepend_child("SimulationMode").text().set("simmode_force");
  ASSERT_TRUE(document.save_file(demo.c_str()));
  const std::vector<std::string> before = [&] {
    std::vector<std::string> rows;
    for (int row = 0; row < tree().rowCount(tree().index(0, 0, demoRoot())); ++row)
      rows.push_back(tree().index(row, 0, tree().index(0, 0, demoRoot())).data().toString().toStdString());
    return rows;
  }();
  window_->setConfigurationChanged(false);
  {
    ModalAnswers answers;
    answers.then(answerFile(demo));
    bool closedByEnter = false;
    answers.then([&](QWidget* active) { return enterCloses(active, closedByEnter); });
    ui().action_Load_Demo_System_from_File->trigger();
    EXPECT_TRUE(answers.allUsed());
    EXPECT_EQ(answers.messages,
              std::vector<std::string>{"System|" + vema2explorer::statusMessageText(501) + "\n'" + demo.string() +
                                       "' cannot be used: /vmpxi_api_config/Configuration/Simulation/SimulationMode "
                                       "holds 'simmode_force'."});
    EXPECT_EQ(answers.cutOff, std::vector<std::string>{});
    EXPECT_TRUE(closedByEnter);
  }
  EXPECT_EQ(model().getBoardCount(exq::BRANCH_SIMULATION), 2);
  std::vector<std::string> after;
  for (int row = 0; row < tree().rowCount(tree().index(0, 0, demoRoot())); ++row)
    after.push_back(tree().index(row, 0, tree().index(0, 0, demoRoot())).data().toString().toStdString());
  EXPECT_EQ(after, before);

  EXPECT_TRUE(saveConfiguration().empty());
  pugi::xml_document saved;
  ASSERT_TRUE(saved.load_file(configFile().c_str()));
  const pugi::xml_node simulation = saved.child("vmpxi_api_config").child("Configuration").child("Simulation");
  EXPECT_EQ(xpugi::getChildText(simulation.child("SimulationMode")), "SIMMODE_FORCE") << fileContents(configFile());
  EXPECT_EQ(savedBoards(configFile()), 2);
}

// The settings dialog answered with "Simulation overrides hardware"
// changed and Ok clicked, once it is there.
bool okWithSimulationToggled(QWidget* active) {
  if (active->objectName() != "DialogSettings") return false;
  auto* box = active->findChild<QCheckBox*>("m_sim_as_hw");
  box->setChecked(!box->isChecked());
  QTimer::singleShot(0, active,
                     [active] { QTest::mouseClick(active->findChild<QPushButton*>("m_btn_ok"), Qt::LeftButton); });
  return true;
}

// "Simulation overrides hardware" changed with a board added and not
// saved: Ok asks as the close does. Cancel changes nothing, Discard starts
// again from the file, Save writes the board first and the new start has it.
TEST_F(FailedSavesTest, SettingsOkAsksBeforeTheNewStartDropsUnsavedEdits) {
  const std::string before = fileContents(configFile());
  const struct {
    const char* button;
    bool restarted;
    int boardsAfter;
  } cases[] = {
      {"m_Btn_Cancel", false, 3},
      {"m_Btn_Discard", true, 2},
      {"m_Btn_OK", true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    remakeWindow();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(addBoard(5));
    const int boards = model().getBoardCount(exq::BRANCH_SIMULATION);
    const bool simulation = appData_->simAsHardware();
    // Not held: the model in use ends with the new start.
    const std::weak_ptr<exq::SystemModel> previous = appData_->systemModel();
    ModalAnswers answers;
    answers.then(okWithSimulationToggled);
    answers.then(press(c.button));
    ui().action_settings->trigger();
    EXPECT_TRUE(answers.allUsed());
    ASSERT_FALSE(answers.messages.empty());
    EXPECT_NE(answers.messages.back().find("There are unsaved changes."), std::string::npos);
    EXPECT_EQ(previous.expired(), c.restarted);
    EXPECT_EQ(appData_->simAsHardware(), c.restarted ? !simulation : simulation);
    if (!c.restarted) {
      EXPECT_EQ(model().getBoardCount(exq::BRANCH_SIMULATION), boards);
      EXPECT_TRUE(unsaved());
      EXPECT_EQ(fileContents(configFile()), before);
      continue;
    }
    EXPECT_EQ(model().getBoardCount(exq::BRANCH_SIMULATION), c.boardsAfter);
    EXPECT_FALSE(unsaved());
    EXPECT_EQ(savedBoards(configFile()), c.boardsAfter);
  }
}

// A close while Ok's new start runs, after Ok's question discarded the
// unsaved board: carried out once the start is done, without asking again;
// the program ends and the file stays as it was.
TEST_F(FailedSavesTest, ACloseDuringTheNewStartAfterADiscardAsksNoMore) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(addBoard(5));
  const std::string before = fileContents(configFile());
  ModalAnswers answers;
  answers.then(okWithSimulationToggled);
  answers.then(press("m_Btn_Discard"));
  bool closed = false, shownAfterClose = false;
  // The close is asked as the start, after both answers, takes the window.
  shell_test::CloseWhenTaken closer(
      *window_,
      [&] {
        closed = true;
        window_->close();
        shownAfterClose = window_->isVisible();
      },
      [&] { return answers.allUsed(); });
  EXPECT_EQ(endInTheEventLoop([this] { ui().action_settings->trigger(); }), 0);
  ASSERT_TRUE(closed) << "the start never took the window";
  EXPECT_TRUE(shownAfterClose);
  EXPECT_FALSE(window_->isVisible());
  // The settings dialog, then Ok's question, the one question.
  const auto questions = std::count_if(answers.messages.begin(), answers.messages.end(), [](const std::string& text) {
    return text.find("There are unsaved changes.") != std::string::npos;
  });
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(fileContents(configFile()), before);
}

// After Ok's new start the picker offers nothing until the new demo tree is
// clicked, as after the first start, whatever it showed before Ok (its rows
// were the previous system's): Add then adds nothing; the root clicked
// offers the enclosures and a slot the boards, and each goes in its place.
TEST_F(FailedSavesTest, ThePickerAfterSettingsOkOffersTheNewDemoSystem) {
  const struct {
    const char* what;
    std::function<void()> before;
  } cases[] = {
      {"nothing clicked", [] {}},
      {"the root clicked", [this] { click(demoRoot()); }},
      {"a slot clicked", [this] { click(slotRow(6)); }},
      {"a board added and discarded", [this] { addBoard(5); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    remakeWindow();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(c.before());
    {
      ModalAnswers answers;
      answers.then(okWithSimulationToggled);
      if (unsaved()) answers.then(press("m_Btn_Discard"));
      ui().action_settings->trigger();
      ASSERT_TRUE(answers.allUsed());
    }
    ModalAnswers answers;
    EXPECT_EQ(pickerNames().join(",").toStdString(), "");
    clickAdd();
    ASSERT_EQ(tree().rowCount(demoRoot()), 1);
    ASSERT_EQ(model().getBoardCount(exq::BRANCH_SIMULATION), 2);

    click(demoRoot());
    pick("KORVA-Rack-8");
    clickAdd();
    ASSERT_EQ(tree().rowCount(demoRoot()), 2);
    EXPECT_EQ(itemAt(enclosureRow(1))->getFirstText(), "KORVA-Rack-8");
    click(slotRow(5));
    pick("KORVA-4130-LV");
    clickAdd();
    EXPECT_EQ(itemAt(slotRow(5))->getFirstText(), "KORVA-4130-LV");
    EXPECT_EQ(model().getBoardCount(exq::BRANCH_SIMULATION), 3);
    EXPECT_TRUE(answers.messages.empty()) << answers.messages.front();
  }
}

// The local hardware asked for (no forced simulation in the configuration
// either), over a library data folder that cannot be written: the warning
// names the folder and the lock file that cannot be made there instead of
// sending the user after another program; a lock another holder has is
// still told as the hardware in use, and once the folder can be written the
// next start says nothing.
class DataFolderTest : public FailedSavesTest {
 protected:
  bool simAsHardware() const override { return false; }
};

TEST_F(DataFolderTest, AFolderThatCannotBeWrittenIsNamedWithTheLockFile) {
  REQUIRE_PRIVATE_MOUNTS();
  std::string configuration = fileContents(configFile());
  const std::string forced = "SIMMODE_FORCE";
  ASSERT_NE(configuration.find(forced), std::string::npos);
  configuration.replace(configuration.find(forced), forced.size(), "SIMMODE_NORMAL");
  std::ofstream(configFile(), std::ios::binary) << configuration;
  const fs::path data = root() / "PublicDocuments" / "Velmaris" / "Korva";
  // The folders the library writes below it stay writable: only the lock
  // file, which lies in the data folder itself, cannot be made.
  const std::vector<std::string> below{"LogFiles", "SystemXML", "HWTest_Results", "Backup"};
  for (const std::string& folder : below) fs::create_directories(data / folder);
  const std::string inUse = "Warning|" + vema2explorer::statusMessageText(10);
  const std::string readOnly = "Warning|The folder '" + data.string() +
                               "' cannot be written (not allowed to write): the lock file "
                               "'_VelmarisKorvaAPI.lock_file' that reserves the local KORVA hardware cannot be made "
                               "there.\r\nVELMARIS Explorer will not be able to display local KORVA boards.";
  const struct {
    const char* what;
    bool held, readOnly;
    std::vector<std::string> told;
  } cases[] = {
      {"read-only folder", false, true, {readOnly}},
      {"lock held by another", true, false, {inUse}},
      {"writable folder", false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<uni::LockFile> other;
    if (c.held) {
      other = uni::createLockFile(data.string(), "VelmarisKorvaAPI");
      ASSERT_TRUE(other->isLocked());
    }
    if (c.readOnly) {
      ASSERT_EQ(mount_.readOnlyView(data, below), "");
    }
    remakeWindow();
    ModalAnswers answers;
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(
        waitFor([&] { return answers.messages.size() >= c.told.size() && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(answers.messages, c.told);
    mount_.release();
    if (other) other->unlock();
  }
}

}  // namespace
}  // namespace demo_window_test
