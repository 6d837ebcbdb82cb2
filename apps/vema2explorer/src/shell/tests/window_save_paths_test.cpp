// The window's saves that do not go to the configuration's own place, as a
// user meets them: a report package saved over an older one on a folder
// that fills up (in the test program's own mount namespace), a
// configuration reached through a chain of links, the temporaries that
// saves ended mid-write leave beside the configuration, and a file the user
// may write in a folder the user may not change.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "korva_test/file_checks.h"
#include "korva_test/second_user.h"
#include "saves_window_fixture.h"

namespace demo_window_test::save_paths {
namespace {

namespace fs = std::filesystem;

using korva_test::fileContents;
using korva_test::folderNames;

// The file typed into the save dialog's name field, as a user types it.
ModalAnswers::Handler typeFile(const fs::path& name) {
  return [name](QWidget* active) {
    auto* files = qobject_cast<QFileDialog*>(active);
    if (!files) return false;
    files->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(name.string()));
    QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
    return true;
  };
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

class SavePathsTest : public SavesWindowTest {
 protected:
  // "Collect data" with the package saved as `target` (the replacement
  // confirmed when there is a file); what the window told after the save
  // dialog.
  std::vector<std::string> collectPackage(const fs::path& target) {
    const bool exists = fs::exists(target);
    ModalAnswers answers;
    answers.then(typeFile(target));
    if (exists) answers.then(replaceYes);
    window_->hdl_ButtonClicked_Collect();
    EXPECT_TRUE(answers.allUsed());
    std::vector<std::string> told;
    for (const std::string& message : answers.messages)
      if (message.rfind("Select File to Save|", 0) != 0) told.push_back(message);
    return told;
  }
};

// A package saved over an older one on a folder that has no room left: the
// older package stays whole, the message names the file and the cause, and
// neither the folder nor the temporary folder keeps a part of the new one;
// with room again the same save replaces it.
TEST_F(SavePathsTest, APackageThatFindsNoRoomKeepsTheOlderOne) {
  REQUIRE_PRIVATE_MOUNTS();
  ASSERT_NO_FATAL_FAILURE(start());
  const fs::path packages = root() / "packages";
  fs::create_directories(packages);
  ASSERT_EQ(mount_.smallFileSystem(packages, "4m"), "");
  const fs::path target = packages / "support.zip";
  const fs::path temporaries = root() / "Temp";
  const std::vector<std::string> temporaryBefore = folderNames(temporaries);

  ASSERT_EQ(collectPackage(target), std::vector<std::string>{});
  const std::string older = fileContents(target);
  ASSERT_EQ(older.rfind("PK\x03\x04", 0), 0u) << "no zip archive";

  shell_test::fillUp(packages / "fill");
  EXPECT_EQ(collectPackage(target),
            std::vector<std::string>{"System|Error!\nCannot create package file in requested directory!\n'" +
                                     target.string() + "' could not be written: no space left on the device."});
  EXPECT_EQ(fileContents(target), older);
  EXPECT_EQ(folderNames(packages), (std::vector<std::string>{"fill", "support.zip"}));
  EXPECT_EQ(folderNames(temporaries), temporaryBefore);

  fs::remove(packages / "fill");
  EXPECT_EQ(collectPackage(target), std::vector<std::string>{});
  const std::string newer = fileContents(target);
  EXPECT_EQ(newer.rfind("PK\x03\x04", 0), 0u) << "no zip archive";
  EXPECT_EQ(folderNames(packages), std::vector<std::string>{"support.zip"});
  EXPECT_EQ(folderNames(temporaries), temporaryBefore);
}

// The configuration kept elsewhere behind two links (the library's own
// name a link to "a/link2.xml", that one to "../b/f.xml"): the save writes
// the file at the end, both links stay links, and the next start reads the
// boards the save wrote.
TEST_F(SavePathsTest, AConfigurationBehindAChainOfLinksIsSavedInItsFile) {
  fs::create_directories(folder_ / "a");
  fs::create_directories(folder_ / "b");
  const fs::path real = folder_ / "b" / "f.xml";
  fs::rename(configFile(), real);
  fs::create_symlink("../b/f.xml", folder_ / "a" / "link2.xml");
  fs::create_symlink("a/link2.xml", configFile());
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(addBoard(5));
  EXPECT_EQ(saveConfiguration(), std::vector<std::string>{});
  EXPECT_TRUE(fs::is_symlink(configFile()));
  EXPECT_TRUE(fs::is_symlink(folder_ / "a" / "link2.xml"));
  EXPECT_EQ(folderNames(folder_ / "a"), std::vector<std::string>{"link2.xml"});
  EXPECT_EQ(savedBoards(real), 3);

  remakeWindow();
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_EQ(model().getBoardCount(exq::BRANCH_SIMULATION), 3);
}

// A process id no process has: a child's that has ended.
pid_t endedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// The hidden temporaries of saves of the configuration and of its ".bak"
// whose writers were killed: the start removes them, and one left after the
// start goes with the next save of the configuration. A temporary of a
// writer still running stays through both.
TEST_F(SavePathsTest, TemporariesOfKilledSavesGoAtTheStartAndTheNextSave) {
  const auto temporary = [](const std::string& file, pid_t writer) {
    return "." + file + ".tmp" + std::to_string(writer) + "-0";
  };
  const std::string running = temporary("vmpxi_api_config.xml", ::getppid());
  const std::vector<std::string> killed{temporary("vmpxi_api_config.xml", endedProcess()),
                                        temporary("vmpxi_api_config.xml.bak", endedProcess())};
  const std::string partOfASave(1 << 20, '<');
  for (const std::string& name : killed) std::ofstream(folder_ / name, std::ios::binary) << partOfASave;
  std::ofstream(folder_ / running, std::ios::binary) << partOfASave;

  ASSERT_NO_FATAL_FAILURE(start());
  std::vector<std::string> names = folderNames(folder_);
  for (const std::string& name : killed) EXPECT_FALSE(contains(names, name)) << name;
  EXPECT_TRUE(contains(names, running));

  const std::string afterStart = temporary("vmpxi_api_config.xml", endedProcess());
  std::ofstream(folder_ / afterStart, std::ios::binary) << partOfASave;
  ASSERT_NO_FATAL_FAILURE(addBoard(5));
  EXPECT_EQ(saveConfiguration(), std::vector<std::string>{});
  EXPECT_EQ(savedBoards(configFile()), 3);
  names = folderNames(folder_);
  EXPECT_FALSE(contains(names, afterStart));
  EXPECT_TRUE(contains(names, running));
}

// A demo file the user may write, in a folder the user may not change
// (another's folder, or a sticky one where only a file's owner replaces
// it): the save is refused with the folder named as the cause, and the file
// and its folder stay as they were.
TEST_F(SavePathsTest, AFileInAFolderTheUserMayNotChangeNamesTheFolder) {
  if (const std::string refusal = korva_test::secondUserRefusal(root() / "probe"); !refusal.empty())
    GTEST_SKIP() << refusal;
  ASSERT_NO_FATAL_FAILURE(start());
  fs::permissions(root(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  int index = 0;
  for (const korva_test::SharedFolderCase& c : korva_test::foldersThatRefuseTheUser()) {
    SCOPED_TRACE(c.what);
    const fs::path folder = root() / ("shared" + std::to_string(index++));
    const fs::path file = folder / "demo.xml";
    fs::create_directory(folder);
    ASSERT_EQ(model().saveDemoConfiguration(file.string()), 0);
    const std::string before = fileContents(file);
    ASSERT_TRUE(korva_test::shareAs(c, folder, file));
    std::vector<std::string> told;
    {
      const korva_test::AsUser user;
      ASSERT_TRUE(user.became());
      ModalAnswers answers;
      answers.then(typeFile(file));
      answers.then(replaceYes);
      ui().action_Save_Demo_System_to_File->trigger();
      EXPECT_TRUE(answers.allUsed());
      told = answers.messages;
    }
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), "System|The simulation file was not saved.\n'" + file.string() +
                               "' could not be written: " + korva_test::causeNaming(c, folder) + ".");
    EXPECT_EQ(fileContents(file), before);
    EXPECT_EQ(folderNames(folder), std::vector<std::string>{"demo.xml"});
  }
}

}  // namespace
}  // namespace demo_window_test::save_paths
