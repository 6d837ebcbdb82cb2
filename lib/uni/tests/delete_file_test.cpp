// Removal of plain, read-only and missing files by narrow and wide paths.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "korva_test/plat_root.h"
#include "uni/system_helpers.h"

namespace {

namespace fs = std::filesystem;

// Checks which paths uni::deleteFile removes and which it refuses, in both its narrow and wide
// forms. Files are made by makeFile under the fixture's root, with write permission taken away on
// request, and the file system is then asked what is left.
class DeleteFileTest : public korva_test::PlatRootFixture {
 protected:
  fs::path makeFile(const std::string& name, bool readOnly) {
    fs::path path = root() / name;
    std::ofstream(path) << "data";
    if (readOnly) ::chmod(path.c_str(), 0444);
    return path;
  }
};

TEST_F(DeleteFileTest, RemovesPlainAndReadOnlyFiles) {
  for (bool readOnly : {false, true}) {
    fs::path narrow = makeFile("narrow.txt", readOnly);
    EXPECT_TRUE(uni::deleteFile(narrow.string())) << readOnly;
    EXPECT_FALSE(fs::exists(narrow));

    fs::path wide = makeFile("wide-\xC3\xA4.txt", readOnly);
    // The wide U+00E4 has to become the bytes C3 A4 to reach the file made above.
    EXPECT_TRUE(uni::deleteFile(root().wstring() + L"/wide-\u00e4.txt")) << readOnly;
    EXPECT_FALSE(fs::exists(wide));
  }
}

TEST_F(DeleteFileTest, RefusesMissingFilesFoldersAndUnsafePaths) {
  EXPECT_FALSE(uni::deleteFile((root() / "missing.txt").string()));
  EXPECT_FALSE(uni::deleteFile((root() / "missing.txt").wstring()));
  EXPECT_FALSE(uni::deleteFile(root().string()));
  EXPECT_TRUE(fs::exists(root()));

  fs::path kept = makeFile("kept", false);
  // Cut at the embedded zero, this path would name the existing file and delete it.
  EXPECT_FALSE(uni::deleteFile(kept.string() + std::string(1, '\0') + "x"));
  EXPECT_FALSE(uni::deleteFile(kept.wstring() + wchar_t(0xD800)));
  EXPECT_TRUE(fs::exists(kept));
}

}  // namespace
