// The version texts of "driver/api" and "driver/sys".
#include <gtest/gtest.h>

#include "BoardProp.h"
#include "BuildInfo.h"
#include "VersionInfo.h"
#include "korva_core/DriverState.h"
#include "korva_test/text_pattern.h"
#include "lowlevel_fixture.h"

namespace {

using Getter = int (*)(int, int, std::string&);

// The getters get arbitrary numbers, 3 and 7, and still have to return 0 and a text of the right
// form. The forms check only the shape; the equalities after the loop tie two of the texts to
// BuildInfo.
TEST(VersionTextsTest, TextsHaveTheirForms) {
  const std::string number = R"(\d+)";
  // One literal: GCC 12 warns about the concatenation's copies (-Warray-bounds).
  const std::string version = R"(\d+\.\d+\.\d+\.\d+)";
  const std::string date = R"(\d{4}-\d\d-\d\d \d\d:\d\d)";
  const std::string mark = std::string("[") + BuildInfo::stateMark + "]";
  struct Case {
    const char* name;
    Getter getter;
    std::string form;
  };
  const Case cases[] = {
      {"version", GetVersion_Str, version},
      {"version ex", GetVersionEx_Str, version + " \\(" + number + " \\[[cm]\\]\\) -" + date},
      {"revision", GetVersionRevision_Str, number + " \\[[cm]\\]"},
      {"build date", GetBuildDate_Str, date},
      {"build type", GetBuildType_Str, ".+"},
  };
  for (const Case& c : cases) {
    // The old text must be replaced, not kept or extended. "old" itself would match the build
    // type's form ".+", so for that getter only the later comparison with BuildInfo::configuration
    // shows the replacement.
    std::string text = "old";
    EXPECT_EQ(0, c.getter(3, 7, text)) << c.name;
    EXPECT_TRUE(korva_test::fullMatch(text, c.form)) << c.name << ": " << text;
  }
  std::string ex;
  GetVersionEx_Str(0, 0, ex);
  EXPECT_EQ(
      std::string(BuildInfo::fullVersion) + " (" + BuildInfo::revision + " " + mark + ") -" + BuildInfo::buildDate, ex);
  std::string type;
  GetBuildType_Str(0, 0, type);
  EXPECT_EQ(BuildInfo::configuration, type);
}

TEST(VersionTextsTest, BuildFactsAreConsistent) {
  const std::string full = BuildInfo::fullVersion;
  EXPECT_EQ(BuildInfo::revision, full.substr(full.rfind('.') + 1));
  EXPECT_TRUE(std::string(BuildInfo::stateMark) == "c" || std::string(BuildInfo::stateMark) == "m");
  EXPECT_EQ(std::string(BuildInfo::stateMark) == "c", std::string(BuildInfo::cleanFlag).empty());
  // A day below 10 is padded with a blank, as __DATE__ does: "Jan  5 2024".
  EXPECT_TRUE(korva_test::fullMatch(BuildInfo::compileDate, R"([A-Z][a-z]{2} [ 1-3]\d \d{4})"));
  EXPECT_TRUE(korva_test::fullMatch(BuildInfo::compileTime, R"(\d\d:\d\d:\d\d)"));
  EXPECT_EQ(std::string("Revision: ") + BuildInfo::revision + "\nHash: " + BuildInfo::changeset + "\n",
            BuildInfo::comment);
}

TEST(VersionTextsTest, CommentIsOneLineEndingInABlank) {
  std::string comment;
  ASSERT_EQ(0, GetComment_Str(0, 0, comment));
  EXPECT_EQ(std::string::npos, comment.find_first_of("\r\n"));
  // Stops the test here, since back() on an empty string is undefined.
  ASSERT_FALSE(comment.empty());
  EXPECT_EQ(' ', comment.back());
  // The same text as BuildInfo::comment, with each line feed turned into a blank, hence the blank
  // at the end.
  EXPECT_EQ(std::string("Revision: ") + BuildInfo::revision + " Hash: " + BuildInfo::changeset + " ", comment);
}

// Board 0 open on the board driver model.
class SysVersionTest : public korva_test::LowLevelFixture {
 protected:
  void SetUp() override {
    LowLevelFixture::SetUp();
    makeBoards(1);
    // Only the handle is set; Opened is left to the test, which needs the closed case first.
    g_boardProps[0].hDevice = open(0);
    g_boardCount = 1;
  }
  void TearDown() override {
    // The count is a global that outlives the fixture, so it goes back to 0 before the base class
    // tears down.
    g_boardCount = 0;
    LowLevelFixture::TearDown();
  }
};

TEST_F(SysVersionTest, ComesFromTheBoardDriverWhileBoard0IsOpen) {
  boards[0]->setVersionText("2.4.0.77");
  // The getter returns 0 in every case here, so only the text tells them apart: "kept" means it
  // was not touched, an empty text that the driver was asked and gave none.
  std::string text = "kept";
  EXPECT_EQ(0, GetSysVersion_Str(0, 0, text));
  EXPECT_EQ("kept", text);  // board 0 closed
  g_boardProps[0].Opened = true;
  EXPECT_EQ(0, GetSysVersion_Str(0, 0, text));
  EXPECT_EQ("2.4.0.77", text);
  boards[0]->setVersionText("a text of more than 23 chars");  // the driver refuses it
  EXPECT_EQ(0, GetSysVersion_Str(0, 0, text));
  EXPECT_EQ("", text);
  // Opened is still true, so the count of 0 alone has to keep the getter from changing the text.
  g_boardCount = 0;
  text = "kept";
  EXPECT_EQ(0, GetSysVersion_Str(0, 0, text));
  EXPECT_EQ("kept", text);
}

}  // namespace
