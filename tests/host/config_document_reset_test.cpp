// The last configuration file of a simulated 4130 LV board: written by the
// close after a reset, read and applied again after the next open, copied
// into a file, and refused when it names another board or is missing.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "sim_support.h"

namespace korva_host {
namespace {

class LastConfiguration : public StartedSimulated4130Lv {
 protected:
  std::filesystem::path lastFile() const { return dataFolder() / "SystemXML" / "Board0_Config.XML"; }
  // A get with the caller's text in the value buffer.
  static TextAnswer getWith(const char* item, const char* input) {
    TextAnswer answer;
    char value[1 << 16];
    std::snprintf(value, sizeof value, "%s", input);
    answer.result = api().GetParamStruct_str("BoardId0", item, value, sizeof value);
    answer.text = value;
    return answer;
  }
};

TEST_F(LastConfiguration, TheCloseAfterAResetLeavesTheFileTheNextOpenFinds) {
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  // The reset, and the close's own reset, end with the hardware update
  // passes.
  EXPECT_EQ(api().SetParam_i32(0, CMD_RESET_BOARD, 0), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
  ASSERT_TRUE(std::filesystem::exists(lastFile()));
  const std::string stored = readFile(lastFile());
  EXPECT_EQ(stored.rfind("<Configuration><Acquisition>", 0), 0u) << stored;

  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  const TextAnswer last = getWith("lastconfig", "");
  EXPECT_EQ(last.result, 0);
  EXPECT_EQ(last.text, "<?xml version=\"1.0\"?>" + stored);
  EXPECT_EQ(setText("BoardId0", "lastconfig", ""), 0);
  // A results file of what that load left.
  EXPECT_EQ(getWith("configresultfile", "results").result, 0);
  EXPECT_TRUE(std::filesystem::exists(logFolder() / "results.xml"));
  const TextAnswer copied = getWith("lastconfigfile", "x");
  EXPECT_EQ(copied.result, 0);
  EXPECT_EQ(copied.text, "");
  EXPECT_EQ(readFile(logFolder() / "x.xml"), stored);

  // Another board's file, or none.
  std::string other = stored;
  const std::size_t name = other.find("<BoardName>");
  ASSERT_NE(name, std::string::npos);
  other.insert(name + std::strlen("<BoardName>"), "Other ");
  const struct {
    const char* name;
    bool present;
  } cases[] = {{"another board's name", true}, {"no file", false}};
  for (const auto& c : cases) {
    std::filesystem::remove(lastFile());
    if (c.present) std::ofstream(lastFile(), std::ios::binary) << other;
    const TextAnswer refused = getWith("lastconfig", "caller's");
    EXPECT_EQ(refused.result, -ERROR_LAST_CONFIG_NOT_FOUND) << c.name;
    EXPECT_EQ(refused.text, "") << c.name;
    EXPECT_EQ(setText("BoardId0", "lastconfig", ""), ERROR_LAST_CONFIG_NOT_FOUND) << c.name;
  }
}

}  // namespace
}  // namespace korva_host
