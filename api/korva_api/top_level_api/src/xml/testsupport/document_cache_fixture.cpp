// The document cache fixture: files and archives in a temporary folder.
#include "document_cache_fixture.h"

#include <zip.h>

#include <fstream>

// Gives each test its own library folder and a document cache that starts without state from
// earlier tests. The base fixture is set up first because the library lies below its root, and
// torn down last, after the cache is released. The remembered board listing is forgotten at both
// ends.
void DocumentCacheFixture::SetUp() {
  PlatRootFixture::SetUp();
  library_ = root() / "library";
  std::filesystem::create_directories(library_);
  DocumentCache::forgetProcessBoardListing();
}

void DocumentCacheFixture::TearDown() {
  DocumentCache::ReleaseInstance();
  DocumentCache::forgetProcessBoardListing();
  PlatRootFixture::TearDown();
}

void DocumentCacheFixture::writeLibraryFile(const std::string& name, const std::string& text) const {
  std::ofstream(library_ / name, std::ios::binary) << text;
}

void DocumentCacheFixture::writeListingArchive(const std::vector<std::pair<std::string, std::string>>& entries) const {
  int error = 0;
  zip_t* archive = zip_open(archivePath().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, text] : entries) {
    // The zero leaves the buffer with the caller, and libzip does not copy it, so the entries must
    // outlive zip_close.
    zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
    ASSERT_NE(source, nullptr);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
  }
  // The texts are read when the archive is written here.
  ASSERT_EQ(zip_close(archive), 0);
}

DocumentCache& DocumentCacheFixture::startCache() const { return DocumentCache::CreateInstance(library_.string()); }
