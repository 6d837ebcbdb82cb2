// Data folders below the common documents folder, the module path and the
// temporary folder.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "DataFolders.h"
#include "korva_test/plat_root.h"
#include "plat/root.h"

namespace {
namespace fs = std::filesystem;

class DataFoldersTest : public korva_test::PlatRootFixture {
 protected:
  fs::path dataRoot() const { return root() / "PublicDocuments" / "Velmaris" / "Korva"; }
};

TEST_F(DataFoldersTest, EachFolderIsCreatedBelowTheDataRoot) {
  struct Case {
    int (*function)(std::string&);
    const char* subfolder;
  } cases[] = {{getDataFolder, ""},
               {getBackupFolder, "Backup"},
               {getHWTestResultsFolder, "HWTest_Results"},
               {getLogFilesFolder, "LogFiles"},
               {getSystemXMLFolder, "SystemXML"}};
  for (const auto& c : cases) {
    std::string path;
    ASSERT_EQ(c.function(path), 0) << c.subfolder;
    fs::path expected = *c.subfolder ? dataRoot() / c.subfolder : dataRoot();
    EXPECT_EQ(path, expected.string());
    EXPECT_TRUE(fs::is_directory(expected));
    std::string again;
    EXPECT_EQ(c.function(again), 0);
    EXPECT_EQ(again, path);
  }
}

TEST_F(DataFoldersTest, UnknownDocumentsFolderGivesInternalErrorAndKeepsThePath) {
  plat::injectFailure("common_documents", true);
  std::string path = "unchanged";
  EXPECT_EQ(getBackupFolder(path), 100010);
  EXPECT_EQ(path, "unchanged");
  plat::injectFailure("common_documents", false);
}

TEST_F(DataFoldersTest, AFolderThatCannotBeCreatedIsReported) {
  std::string data;
  ASSERT_EQ(getDataFolder(data), 0);
  // A plain file where the folder should be makes creation fail for any user.
  std::ofstream(dataRoot() / "Backup") << "in the way";
  std::string path;
  EXPECT_EQ(getBackupFolder(path), 100010);
  EXPECT_EQ(path, (dataRoot() / "Backup").string());
}

TEST_F(DataFoldersTest, TempFolderHasNoTrailingSeparatorAndFitsOrFails) {
  char buffer[261] = {};
  ASSERT_NE(getTempFolder(buffer, sizeof buffer), nullptr);
  EXPECT_EQ(std::string(buffer), (root() / "Temp").string());
  struct stat st {};
  ASSERT_EQ(::stat(buffer, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  char tiny[8];
  std::memset(tiny, 'x', sizeof tiny);
  EXPECT_EQ(getTempFolder(tiny, sizeof tiny), nullptr);
  for (char c : tiny) EXPECT_EQ(c, 0);
  EXPECT_EQ(getTempFolder(nullptr, 10), nullptr);
}

TEST_F(DataFoldersTest, ModulePathNamesAFileAndIsTerminated) {
  char buffer[260];
  std::memset(buffer, 'x', sizeof buffer);
  ASSERT_EQ(getModuleFolder(buffer, sizeof buffer), buffer);
  EXPECT_EQ(buffer[sizeof buffer - 1], '\0');
  EXPECT_TRUE(fs::is_regular_file(buffer)) << buffer;
  EXPECT_EQ(getModuleFolder(nullptr, 260), nullptr);
}

TEST_F(DataFoldersTest, FileQueries) {
  fs::path file = root() / "f.bin";
  std::ofstream(file) << "12345";
  EXPECT_TRUE(pathExists(file.string()));
  EXPECT_TRUE(pathExists(root().string()));
  EXPECT_FALSE(pathExists((root() / "missing").string()));
  EXPECT_EQ(fileSize(file.string()), 5u);
  EXPECT_THROW(fileSize((root() / "missing").string()), fs::filesystem_error);
  EXPECT_FALSE(createFolders(nullptr));
  EXPECT_TRUE(createFolders((root() / "a" / "b").c_str()));
  EXPECT_FALSE(createFolders((root() / "a" / "b").c_str()));
}

}  // namespace
