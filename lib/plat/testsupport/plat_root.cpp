// Fresh platform roots for tests; the whole test program also starts with one
// so that no test can touch the user's real state by accident.
#include "korva_test/plat_root.h"

#include <stdlib.h>

#include <string>

#include "plat/root.h"

namespace korva_test {
namespace fs = std::filesystem;

fs::path makeTempFolder(const char* prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void PlatRootFixture::SetUp() {
  root_ = makeTempFolder("korva-test-");
  ::setenv("KORVA_PLAT_ROOT", root_.c_str(), 1);
  ::unsetenv("KORVA_PLAT_FAIL");
  ::unsetenv("KORVA_PLAT_ELEVATED");
  plat::setElevatedOverride(-1);
}

void PlatRootFixture::TearDown() {
  std::error_code ec;
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

namespace {
class ProgramRoot : public ::testing::Environment {
 public:
  void SetUp() override {
    root_ = makeTempFolder("korva-test-program-");
    ::setenv("KORVA_PLAT_ROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    if (root_.empty()) return;
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

 private:
  fs::path root_;
};
const auto* const registered = ::testing::AddGlobalTestEnvironment(new ProgramRoot);
}  // namespace

}  // namespace korva_test
