// A fresh platform root, fresh settings, fresh board and enclosure managers
// (the board objects hold the simulation records), no services of other
// parts and the string router standing in for the real one (it hands
// "driver"/"system" targets to the API-level properties).
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "korva_test/plat_root.h"

class ConfigFixture : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes `text` into `folder`/name, creating the folder.
  static std::filesystem::path writeFile(const std::filesystem::path& folder, const std::string& name,
                                         const std::string& text);
  static std::string dataFolder();
  static std::string tempFolder();
};
