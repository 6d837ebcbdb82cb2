// A temporary library folder for the document cache: listing files, the
// listing archive "VmKorva.lst" and a fresh cache over them.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "DocumentCache.h"
#include "korva_test/plat_root.h"

class DocumentCacheFixture : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file into the library folder.
  void writeLibraryFile(const std::string& name, const std::string& text) const;
  // Writes the archive with the given (entry name, text) pairs.
  void writeListingArchive(const std::vector<std::pair<std::string, std::string>>& entries) const;
  std::string archivePath() const { return (library_ / kListingArchiveName).string(); }
  std::string libraryPath(const std::string& name) const { return (library_ / name).string(); }
  DocumentCache& startCache() const;
  static void stopCache() { DocumentCache::ReleaseInstance(); }

  std::filesystem::path library_;
};
