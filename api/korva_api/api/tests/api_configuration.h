// What the in-process tests of the assembled library set up before a
// start: the configuration document in the data folder of the platform
// root, and the worker-pool settings through the export.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DataFolders.h"
#include "vmpxi_api.h"

namespace korva_test {

// Writes "vmpxi_api_config.xml" with `text` into the data folder.
inline ::testing::AssertionResult writeApiConfiguration(const std::string& text) {
  std::string data;
  if (getDataFolder(data) != 0) return ::testing::AssertionFailure() << "no data folder";
  std::filesystem::create_directories(data);
  std::ofstream file(std::filesystem::path(data) / "vmpxi_api_config.xml", std::ios::binary);
  file << text;
  if (!file) return ::testing::AssertionFailure() << "the configuration was not written";
  return ::testing::AssertionSuccess();
}

// A worker-pool setting ("enabled", "poolsize") through the export, which
// takes writable texts; the stop forgets the settings.
inline int setThreadSetting(std::string item, std::string value) {
  std::string target = "driver/api/config/thread";
  return VeMaSetParamStruct_str(target.data(), item.data(), value.data());
}

}  // namespace korva_test
