// The result files as the dialog leaves them on disk: the exact bytes, the
// combined document's layout, and the failures that must not pass for a
// saved file.
#include "report/result_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "korva_test/file_checks.h"

namespace {

namespace fs = std::filesystem;

// Each test works in a new folder of its own, so the checks that list or count the folder's
// entries see only what that test wrote.
class ResultFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so the pattern must be a writable string and holds the
    // real folder name only after the call succeeded.
    std::string pattern = (fs::temp_directory_path() / "result-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // With the error code overload a failed clean-up does not throw out of the fixture.
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  std::string path(const char* name) const { return (folder_ / name).string(); }
  // Binary mode keeps "\r\n" as two bytes on every platform. A file that cannot be opened also
  // reads as an empty string, so an empty result alone does not prove that the file exists.
  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path folder_;
};

TEST_F(ResultFilesTest, OneResultIsWrittenByteForByte) {
  const std::string content = "<?xml version=\"1.0\"?><HardwareCheck><BoardId0 Passed=\"true\"/>\r\n</HardwareCheck>";
  const std::string file = path("one.xml");
  // The temporary stream is closed at the end of this statement, so the old text is on disk before
  // the save starts.
  std::ofstream(file) << "an older and much longer content that must not survive the save";
  ASSERT_EQ(saveResultFile(content, file), 0);
  EXPECT_EQ(contents(file), content);
  // Empty text is a valid save: the 79 bytes written just before must shrink to 0 while the file
  // itself stays.
  ASSERT_EQ(saveResultFile("", file), 0);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(ResultFilesTest, AllResultsBelowOneResultsElement) {
  const std::string file = path("all.xml");
  // The first text brings its own declaration and a comment, and neither may appear inside the
  // combined document. The second lacks two end tags, and the third must still follow the first as
  // a sibling.
  ASSERT_EQ(saveAllResults({"<?xml version=\"1.0\"?><!-- a --><HardwareCheck><BoardId0 Passed=\"true\"><Check "
                            "Target=\"CH1\"/></BoardId0></HardwareCheck>",
                            "<HardwareCheck><BoardId1 Passed=\"true\"><Check Target=\"CH1\"/>",
                            "<SelfJustage><BoardId2 Passed=\"false\"/></SelfJustage>"},
                           file),
            0);
  // The broken second text adds nothing, not even its beginning.
  EXPECT_EQ(contents(file),
            "<?xml version=\"1.0\"?>\n"
            "<Results>\n"
            "\t<HardwareCheck>\n"
            "\t\t<BoardId0 Passed=\"true\">\n"
            "\t\t\t<Check Target=\"CH1\" />\n"
            "\t\t</BoardId0>\n"
            "\t</HardwareCheck>\n"
            "\t<SelfJustage>\n"
            "\t\t<BoardId2 Passed=\"false\" />\n"
            "\t</SelfJustage>\n"
            "</Results>\n");
  // No results at all is a success too and leaves only the root, as a self-closing element.
  ASSERT_EQ(saveAllResults({}, file), 0);
  EXPECT_EQ(contents(file), "<?xml version=\"1.0\"?>\n<Results />\n");
}

TEST_F(ResultFilesTest, AFileThatCannotBeWrittenIsAFailure) {
  const std::string missingFolder = path("no such folder/result.xml");
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"empty name", ""},
      {"missing folder", missingFolder},
      {"a folder", folder_.string()},
      // The open succeeds; the write does not.
      {"full device", "/dev/full"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(saveResultFile("<HardwareCheck/>", c.file), kResultFileFailed) << c.what;
    EXPECT_EQ(saveAllResults({"<HardwareCheck/>"}, c.file), kResultFileFailed) << c.what;
  }
  EXPECT_FALSE(fs::exists(missingFolder));
  EXPECT_TRUE(fs::exists("/dev/full")) << "a device is left as it is";
  // The fixture's folder was itself one of the targets, so this also shows that it still exists
  // and is empty.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 0) << "nothing was created";
}

// A file size limit makes the write of a regular file fail half-way, as a
// full disk does: a new file is not left behind, an older one stays whole.
TEST_F(ResultFilesTest, AHalfWrittenFileIsNotLeftBehind) {
  const std::string file = path("part.xml");
  const std::string older = path("older.xml");
  ASSERT_EQ(saveResultFile("<HardwareCheck/>", older), 0);
  // 65,567 bytes, far above the limit of 4096, so the write breaks off part way. The text has to
  // stay well-formed: saveAllResults leaves out a broken text, and the small document that
  // remained would fit below the limit.
  const std::string content = "<HardwareCheck>" + std::string(64 * 1024, 'x') + "</HardwareCheck>";
  // The starting values are the ones the checks below reject, so a save that never ran cannot pass
  // as a failed one.
  std::int32_t one = 0, all = 0, over = 0;
  bool leftAfterOne = true, leftAfterAll = true;
  // The lambda only records; the expectations follow once the limited call has returned.
  ASSERT_TRUE(korva_test::withFileSizeLimit(4096, [&] {
    one = saveResultFile(content, file);
    leftAfterOne = fs::exists(file);
    all = saveAllResults({content, content}, file);
    leftAfterAll = fs::exists(file);
    over = saveResultFile(content, older);
  }));
  EXPECT_EQ(one, kResultFileFailed);
  EXPECT_FALSE(leftAfterOne);
  EXPECT_EQ(all, kResultFileFailed);
  EXPECT_FALSE(leftAfterAll);
  EXPECT_EQ(over, kResultFileFailed);
  EXPECT_EQ(contents(older), "<HardwareCheck/>");
  // The complete listing also catches a leftover under any other name, which the two exists checks
  // would miss.
  EXPECT_EQ(korva_test::folderNames(folder_), std::vector<std::string>{"older.xml"});
}

}  // namespace
