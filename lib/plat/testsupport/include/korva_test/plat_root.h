// Test support: every test gets a fresh, private platform root.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>

namespace korva_test {

// Points $KORVA_PLAT_ROOT at a new empty folder for the test's duration and
// removes it afterwards.
class PlatRootFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// Creates a fresh folder below the system temporary folder (mode 0700).
std::filesystem::path makeTempFolder(const char* prefix);

}  // namespace korva_test
