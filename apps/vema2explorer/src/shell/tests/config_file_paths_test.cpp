// Whether two names reach the same configuration file.
#include "shell/config_file_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "korva_test/plat_root.h"

namespace config_paths_test {

namespace fs = std::filesystem;

// Builds a temporary folder with one real file, a link to it and a same-named twin in a subfolder,
// then compares each spelling with the path joinConfigPath gives. The table runs while the file
// exists; the checks after its removal have only the paths to go by.
TEST(ConfigFilePaths, SpellingsAndLinksOfOneFileAreTheSameFile) {
  const fs::path folder = korva_test::makeTempFolder("vema2explorer-config-paths");
  const fs::path file = folder / "vmpxi_api_config.xml";
  std::ofstream(file) << "<vmpxi_api_config/>";
  fs::create_directory(folder / "sub");
  fs::create_symlink(file, folder / "link.xml");
  // Same name and same content as the protected file, so a comparison by either alone would fail
  // the table's case for it.
  std::ofstream(folder / "sub" / "vmpxi_api_config.xml") << "<vmpxi_api_config/>";
  const std::string protectedFile = joinConfigPath(folder.string(), "vmpxi_api_config.xml");
  EXPECT_EQ(protectedFile, file.string());
  const struct {
    fs::path chosen;
    bool same;
  } cases[] = {
      {file, true},
      {folder / "." / "vmpxi_api_config.xml", true},
      {folder / "sub" / ".." / "vmpxi_api_config.xml", true},
      {folder / "link.xml", true},
      // The same name elsewhere, existing or not, is another file.
      {folder / "sub" / "vmpxi_api_config.xml", false},
      {folder / "new" / "vmpxi_api_config.xml", false},
      {folder / "system_configuration.xml", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen.string());
    EXPECT_EQ(isSameFile(c.chosen.string(), protectedFile), c.same);
  }
  // Neither there yet: the paths decide.
  fs::remove(file);
  EXPECT_TRUE(isSameFile((folder / "." / "vmpxi_api_config.xml").string(), protectedFile));
  EXPECT_FALSE(isSameFile((folder / "sub" / "x.xml").string(), protectedFile));
  EXPECT_FALSE(isSameFile("", protectedFile));
  // A folder ending in a slash gets no second one; an empty folder gives the bare name, not
  // "/a.xml".
  EXPECT_EQ(joinConfigPath("/etc/korva/", "a.xml"), "/etc/korva/a.xml");
  EXPECT_EQ(joinConfigPath("", "a.xml"), "a.xml");
  std::error_code ec;
  // With the error code passed, a filesystem error in the cleanup is not thrown and cannot fail
  // the test.
  fs::remove_all(folder, ec);
}

}  // namespace config_paths_test
