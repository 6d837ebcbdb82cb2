// The report package as a user makes it from the logging dialog's "Collect
// data": what the archive holds and leaves out, with the configuration in
// the library's data folder and beside the library, the dialogs of the
// road, a target that exists or lies on another file system, a cancelled
// save and folders without files.
#include <gtest/gtest.h>
#include <zip.h>

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "shell/vx_log_view.h"
#include "window_reports_fixture.h"

namespace reports_test {

namespace {

// Entry name to bytes, each entry's compression method checked.
std::map<std::string, std::string> readArchive(const fs::path& path) {
  std::map<std::string, std::string> entries;
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  EXPECT_NE(archive, nullptr) << path << " is no zip archive (" << error << ")";
  if (!archive) return entries;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    EXPECT_EQ(zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat), 0);
    EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE) << stat.name;
    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    EXPECT_NE(file, nullptr) << stat.name;
    if (file) {
      EXPECT_EQ(zip_fread(file, bytes.data(), stat.size), static_cast<zip_int64_t>(stat.size));
      zip_fclose(file);
    }
    entries[stat.name] = bytes;
  }
  zip_close(archive);
  return entries;
}

// The regular files below the folder, relative, "/" separated.
std::set<std::string> regularFilesBelow(const fs::path& folder) {
  std::set<std::string> names;
  if (!fs::is_directory(folder)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && !entry.is_symlink())
      names.insert(entry.path().lexically_relative(folder).generic_string());
  return names;
}

std::set<std::string> namesOf(const std::map<std::string, std::string>& entries) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : entries) names.insert(name);
  return names;
}

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Picks `target` in the save dialog after noting how it asked.
ModalScript::Step saveAs(const fs::path& target, QStringList& asked) {
  return [target, &asked](QWidget& modal) {
    auto* files = qobject_cast<QFileDialog*>(&modal);
    ASSERT_NE(files, nullptr) << modal.metaObject()->className();
    asked = QStringList{files->windowTitle(), files->nameFilters().join("|"), files->directory().absolutePath()};
    // Typed as a user types it (a selection would not replace the text of
    // the focused name field).
    auto* name = files->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(target.string()));
    static_cast<QDialog*>(files)->accept();
  };
}

// The file dialog's own question before it overwrites a file.
ModalScript::Step confirmOverwrite() {
  return [](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    ASSERT_NE(box, nullptr) << modal.metaObject()->className();
    box->button(QMessageBox::Yes)->click();
  };
}

ModalScript::Step cancelSave() {
  return [](QWidget& modal) {
    ASSERT_TRUE(qobject_cast<QFileDialog*>(&modal)) << modal.metaObject()->className();
    static_cast<QDialog&>(modal).reject();
  };
}

ModalScript::Step closeBox(QString& title, QString& text) {
  return [&title, &text](QWidget& modal) {
    title = modal.windowTitle();
    if (auto* label = modal.findChild<QLabel*>("m_Text")) text = label->text();
    static_cast<QDialog&>(modal).accept();
  };
}

}  // namespace

// The package's folders as a fresh 2-board start leaves them, with the
// files a user's system gathers: nested logs, lock files, a link that
// leads out, a program among the logs, a saved self-test result and the
// explorer's log.
class PackageTest : public ReportsWindowTest {
 protected:
  void SetUp() override {
    ReportsWindowTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string repeated(4000, 'k');
    write(logFiles() / "a" / "b.txt", "board b\n" + repeated);
    write(logFiles() / "lock_file" / "x.txt", "x\n" + repeated);
    write(logFiles() / "c_lock_file.txt", "c\n" + repeated);
    write(logFiles() / "LOCK_FILE.txt", "upper case\n" + repeated);
    write(root() / "private" / "secret.txt", "not for support\n" + repeated);
    fs::create_symlink(root() / "private" / "secret.txt", logFiles() / "secret_link.txt");
    fs::copy_file(KORVANET_DEVICE_LIBRARY, logFiles() / "libcopy.so");
    write(dataFolder() / "HWTest_Results" / "Results_Brd0.xml", "<Results/>\n" + repeated);
    write(explorerLog() / "vema2explorer.log", "explorer log\n" + repeated);
    fs::create_directories(logFiles() / "empty");
    tempBefore_ = regularFilesBelow(tempFolder());
  }
  fs::path logFiles() const { return dataFolder() / "LogFiles"; }
  fs::path explorerLog() const { return root() / "PublicDocuments" / "Velmaris" / "vema2explorer" / "log"; }
  // Where the configuration lies.
  virtual fs::path configFolder() const { return dataFolder(); }

  // Archive name to the file it must hold.
  std::map<std::string, fs::path> expectedFiles() const {
    std::map<std::string, fs::path> expected{{"vmpxi_api_config.xml", configFolder() / "vmpxi_api_config.xml"}};
    const std::pair<fs::path, std::string> folders[] = {{logFiles(), "LogFiles"},
                                                        {dataFolder() / "SystemXML", "SystemXML"},
                                                        {dataFolder() / "HWTest_Results", "HWTest_Results"},
                                                        {explorerLog(), "vema2explorer/log"}};
    for (const auto& [folder, name] : folders)
      for (const std::string& file : regularFilesBelow(folder))
        if (file.find("lock_file") == std::string::npos && file != "libcopy.so")
          expected[name + "/" + file] = folder / file;
    return expected;
  }
  std::set<std::string> expectedNames() const {
    std::set<std::string> names;
    for (const auto& [name, file] : expectedFiles()) names.insert(name);
    return names;
  }
  void collect(std::vector<ModalScript::Step> steps) {
    ModalScript script(std::move(steps));
    window_->hdl_ButtonClicked_Collect();
    EXPECT_TRUE(script.done());
  }

  void collectDataPacksWhatSupportNeeds() {
    ShownDialogs shown;
    QStringList asked;
    const fs::path target = root() / "support.zip";
    ModalScript script({
        [&target](QWidget& modal) {
          ASSERT_EQ(modal.objectName(), "DialogLogging");
          // The package is made within the click; the logging dialog stays
          // open until closed.
          QTest::mouseClick(modal.findChild<QPushButton*>("m_Butt_Collect"), Qt::LeftButton);
          EXPECT_TRUE(fs::exists(target)) << "the click returned before the package was saved";
          EXPECT_TRUE(modal.isVisible());
          static_cast<QDialog&>(modal).reject();
        },
        saveAs(target, asked),
    });
    window_->form().action_Logging->trigger();
    EXPECT_TRUE(script.done());

    const ShownDialog* busy = shown.find("ProgressAnimation");
    ASSERT_NE(busy, nullptr);
    EXPECT_EQ(busy->title, "System");
    EXPECT_TRUE(busy->texts.contains("Collecting report package files.")) << busy->texts.join("|").toStdString();
    EXPECT_EQ(asked, (QStringList{"Select File to Save", "Package Files (*.zip)",
                                  QString::fromStdString(configFolder().string())}));

    const std::map<std::string, std::string> entries = readArchive(target);
    EXPECT_EQ(namesOf(entries), expectedNames());
    EXPECT_FALSE(expectedFiles().count("LogFiles/a/b.txt") == 0) << "the nested log";
    for (const auto& [name, file] : expectedFiles())
      if (entries.count(name)) {
        EXPECT_EQ(entries.at(name), fileText(file)) << name;
      }
    for (const auto& [name, bytes] : entries)
      EXPECT_FALSE(bytes.rfind("\x7f"
                               "ELF",
                               0) == 0)
          << name << " is a program or library";
    EXPECT_LT(fs::file_size(target), 5u * 1024 * 1024);
    // The link, the lock files and the library are left out, and said so,
    // each by its name in the package.
    const QString log = window_->logView()->textEdit()->toPlainText();
    for (const char* line :
         {"LogFiles/secret_link.txt left out (a link)", "LogFiles/lock_file/x.txt left out (a lock file)",
          "LogFiles/c_lock_file.txt left out (a lock file)", "LogFiles/libcopy.so left out (a program or library)"})
      EXPECT_TRUE(log.contains(QString("olv: Report package: ") + line)) << line << "\n" << log.toStdString();
    EXPECT_EQ(regularFilesBelow(tempFolder()), tempBefore_);
  }

  std::set<std::string> tempBefore_;
};

// As the README sets a new user up: the configuration beside the library.
class PackageBesideLibraryTest : public PackageTest {
 protected:
  void beforeWindow() override {}
  fs::path configFolder() const override { return korvanet_test::privateLibraryFolder(); }
};

TEST_F(PackageTest, CollectDataPacksWhatSupportNeeds) { collectDataPacksWhatSupportNeeds(); }

TEST_F(PackageBesideLibraryTest, CollectDataPacksWhatSupportNeedsAndNotTheLibrary) {
  ASSERT_TRUE(fs::exists(configFolder() / "vmpxi_api_config.xml"));
  ASSERT_EQ(configFolder(), fs::path(korvanet_test::privateLibraryFolder()));
  collectDataPacksWhatSupportNeeds();
}

TEST_F(PackageTest, TargetsCancelAndAFolderWithoutFiles) {
  QStringList asked;
  // An existing target is replaced.
  const fs::path existing = root() / "old.zip";
  write(existing, "no archive at all");
  collect({saveAs(existing, asked), confirmOverwrite()});
  EXPECT_EQ(namesOf(readArchive(existing)), expectedNames());

  // A target on another file system (the temporary package is moved by a
  // copy there).
  const fs::path shared("/dev/shm");
  if (fs::is_directory(shared) && fs::status(shared).permissions() != fs::perms::none) {
    // Named after the fresh platform root, so that no file of an earlier
    // run can be there.
    const fs::path elsewhere = shared / ("korva-report-" + root().filename().string() + ".zip");
    collect({saveAs(elsewhere, asked)});
    EXPECT_EQ(namesOf(readArchive(elsewhere)), expectedNames());
    fs::remove(elsewhere);
  }
  EXPECT_EQ(regularFilesBelow(tempFolder()), tempBefore_);

  // Cancelled: no file anywhere, no temporary package left.
  const std::set<std::string> rootBefore = regularFilesBelow(root());
  collect({cancelSave()});
  EXPECT_EQ(regularFilesBelow(root()), rootBefore);

  // Folders of folders only.
  for (const auto& entry : fs::directory_iterator(dataFolder())) fs::remove_all(entry.path());
  fs::remove_all(explorerLog());
  fs::create_directories(logFiles() / "only" / "folders");
  fs::create_directories(explorerLog());
  QString title, text;
  collect({closeBox(title, text)});
  EXPECT_EQ(title, "System");
  EXPECT_EQ(text, "Warning!\r\nNo files to collect for report package!");
  EXPECT_EQ(regularFilesBelow(tempFolder()), tempBefore_);
}

}  // namespace reports_test
