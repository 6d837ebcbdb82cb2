// The document cache: where each document comes from, what a broken source
// gives, and what outlives an instance.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ApiLog.h"
#include "DataFolders.h"
#include "document_cache_fixture.h"
#include "korva_test/captured_dev_log.h"
#include "korva_test/forged_archive.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCachedBoardListing = "<BoardListing><BaseRevision>7</BaseRevision></BoardListing>";

// A null pointer gives "(none)" and a document without a root gives an empty text, so a failed
// comparison shows which of the two came back.
std::string rootNameOf(const pugi::xml_document* document) {
  return document ? document->document_element().name() : "(none)";
}

using DocumentCacheTest = DocumentCacheFixture;

// The entry names are spelled in mixed case on purpose; each listing must be found all the same
// and name the archive as its source.
TEST_F(DocumentCacheTest, ListingsFromTheArchiveIgnoringTheEntryNamesCase) {
  writeListingArchive({{"xml/boardlisting.xml", kCachedBoardListing},
                       {"XML/EnclosureListing.xml", "<EnclosureListing/>"},
                       {"Xml/FIRMWARELISTING.XML", "<FirmwareListing/>"},
                       {"XML/TedsListing.xml", "<TedsListing/>"}});
  DocumentCache& cache = startCache();
  std::string board, enclosure, firmware, teds;
  EXPECT_EQ(rootNameOf(cache.getBoardListing(&board)), "BoardListing");
  EXPECT_EQ(rootNameOf(cache.getEnclosureListing(&enclosure)), "EnclosureListing");
  EXPECT_EQ(rootNameOf(cache.getFirmwareListing(&firmware)), "FirmwareListing");
  EXPECT_EQ(rootNameOf(cache.getTedsListing(&teds)), "TedsListing");
  for (const std::string* source : {&board, &enclosure, &firmware, &teds}) EXPECT_EQ(*source, archivePath());
}

TEST_F(DocumentCacheTest, AFileWinsOverTheArchive) {
  // The archived documents have another root name, so the root read below shows which source was
  // used.
  writeListingArchive({{"XML/BoardListing.xml", "<FromArchive/>"}, {"XML/TedsListing.xml", "<FromArchive/>"}});
  writeLibraryFile("BoardListing.xml", kCachedBoardListing);
  writeLibraryFile("TedsListing.xml", "<TedsListing/>");
  DocumentCache& cache = startCache();
  std::string source;
  EXPECT_EQ(rootNameOf(cache.getBoardListing(&source)), "BoardListing");
  EXPECT_EQ(source, libraryPath("BoardListing.xml"));
  EXPECT_EQ(rootNameOf(cache.getTedsListing(&source)), "TedsListing");
  EXPECT_EQ(source, libraryPath("TedsListing.xml"));
}

TEST_F(DocumentCacheTest, TheTemporaryFolderIsLeftAlone) {
  char buffer[4096];
  ASSERT_NE(getTempFolder(buffer, sizeof buffer), nullptr);
  const fs::path stray = fs::path(buffer) / "BoardListing.xml";
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // cache starts.
  std::ofstream(stray) << "<Mine/>";
  writeListingArchive({{"XML/BoardListing.xml", kCachedBoardListing}});
  EXPECT_EQ(rootNameOf(startCache().getBoardListing()), "BoardListing");
  stopCache();
  fs::remove(archivePath());
  // The board listing is kept for the process, beyond the instance. Without this call the next
  // cache would return the listing already loaded, and the null below would not show that the
  // temporary folder is ignored.
  DocumentCache::forgetProcessBoardListing();
  EXPECT_EQ(startCache().getBoardListing(), nullptr);
  // The stray file must be neither read nor deleted.
  EXPECT_TRUE(fs::exists(stray));
}

TEST_F(DocumentCacheTest, ATruncatedBoardListingIsNeverAdopted) {
  writeLibraryFile("BoardListing.xml", "<BoardListing><Listing><Board Key='1'>");
  EXPECT_EQ(startCache().getBoardListing(), nullptr);
  stopCache();
  // The next instance finds no half-parsed listing of the earlier one.
  EXPECT_EQ(startCache().getBoardListing(), nullptr);
}

// Both entries lack their closing tags. Each listing must come back null, and the firmware entry
// must be named in the log together with its archive.
TEST_F(DocumentCacheTest, ACorruptArchiveEntryCountsAsMissing) {
  writeListingArchive(
      {{"XML/BoardListing.xml", "<BoardListing><Listing>"}, {"XML/FirmwareListing.xml", "<FirmwareListing><x>"}});
  korva_test::CapturedDevLog log(LogOnError);
  DocumentCache& cache = startCache();
  EXPECT_EQ(cache.getBoardListing(), nullptr);
  EXPECT_EQ(cache.getFirmwareListing(), nullptr);
  EXPECT_NE(log.all().find("XML/FirmwareListing.xml in " + archivePath() + " is no well-formed document"),
            std::string::npos)
      << log.all();
  // Searched again once repaired.
  writeListingArchive({{"XML/FirmwareListing.xml", "<FirmwareListing/>"}});
  // The same instance is asked again, which shows that the earlier failure was not remembered.
  EXPECT_EQ(rootNameOf(cache.getFirmwareListing()), "FirmwareListing");
}

// The 142-byte archive whose board listing claims 0xFFFFFFF1 bytes: the
// entry is refused unread, logged, and the listing taken as missing.
TEST_F(DocumentCacheTest, AnArchiveEntryClaimingGigabytesCountsAsMissing) {
  writeLibraryFile(kListingArchiveName, korva_test::forgedSizeArchive());
  korva_test::CapturedDevLog log(LogOnError);
  EXPECT_EQ(startCache().getBoardListing(), nullptr);
  // The text is matched only up to the limit, so the test does not depend on its value.
  EXPECT_NE(log.all().find("XML/BoardListing.xml in " + archivePath() + " claims more than the"), std::string::npos)
      << log.all();
}

// Unlike a missing board listing, which is null, a missing enclosure listing gives a document
// without a root. That document is kept: the file written afterwards is not picked up, and the
// same pointer comes back.
TEST_F(DocumentCacheTest, AMissingEnclosureListingIsRememberedAsEmpty) {
  DocumentCache& cache = startCache();
  const pugi::xml_document* first = cache.getEnclosureListing();
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->document_element());
  writeLibraryFile("EnclosureListing.xml", "<EnclosureListing/>");
  writeLibraryFile("BoardListing.xml", kCachedBoardListing);
  EXPECT_EQ(cache.getEnclosureListing(), first);
  EXPECT_FALSE(cache.getEnclosureListing()->document_element());
  // A missing board listing is searched for again.
  EXPECT_EQ(rootNameOf(cache.getBoardListing()), "BoardListing");
}

TEST_F(DocumentCacheTest, TheBoardListingOutlivesTheInstance) {
  writeLibraryFile("BoardListing.xml", kCachedBoardListing);
  writeLibraryFile("TedsListing.xml", "<TedsListing/>");
  EXPECT_EQ(rootNameOf(startCache().getBoardListing()), "BoardListing");
  // The TEDS listing is loaded as well, so that its absence after the restart shows that it,
  // unlike the board listing, ends with its instance.
  EXPECT_EQ(rootNameOf(getTedsListingDocument()), "TedsListing");
  stopCache();
  // With both files gone, whatever the second instance returns can only come from memory.
  fs::remove(libraryPath("BoardListing.xml"));
  fs::remove(libraryPath("TedsListing.xml"));
  startCache();
  std::string source;
  EXPECT_EQ(rootNameOf(getBoardListingDocument(&source)), "BoardListing");
  // The source path is remembered along with the listing, though the file no longer exists.
  EXPECT_EQ(source, libraryPath("BoardListing.xml"));
  EXPECT_EQ(getTedsListingDocument(), nullptr);
}

// Without a cache the free functions differ: board listing and configuration give null, the
// configuration folder is empty, and the enclosure listing throws.
TEST_F(DocumentCacheTest, WithoutAnInstance) {
  EXPECT_EQ(getBoardListingDocument(), nullptr);
  EXPECT_EQ(getApiConfigDocument(), nullptr);
  EXPECT_EQ(getApiConfigFolder(), "");
  EXPECT_THROW(getEnclosureListingDocument(), std::runtime_error);
  startCache();
  // A second start while the first cache is still running must throw.
  EXPECT_THROW(startCache(), std::runtime_error);
}

TEST_F(DocumentCacheTest, TheConfigurationFallsBackToTheBuiltInText) {
  std::string dataFolder;
  ASSERT_EQ(getDataFolder(dataFolder), 0);
  DocumentCache& cache = startCache();
  const pugi::xml_document* document = cache.getApiConfigDocument();
  ASSERT_NE(document, nullptr);
  // No configuration file exists yet, so this value comes from the built-in text, and the folder
  // reported is the data folder.
  EXPECT_STREQ(document->child("vmpxi_api_config").child("Configuration").child("Logger").child_value("LogLevel"),
               "LogOnError");
  EXPECT_EQ(cache.getApiConfigFolder(), dataFolder);

  // The temporary folder comes before the data folder; a release searches
  // again and keeps the folder until then.
  char buffer[4096];
  ASSERT_NE(getTempFolder(buffer, sizeof buffer), nullptr);
  // Both folders get a file with a different child element, so the child found shows which folder
  // was searched first.
  std::ofstream(fs::path(dataFolder) / "vmpxi_api_config.xml") << "<vmpxi_api_config><Data/></vmpxi_api_config>";
  std::ofstream(fs::path(buffer) / "vmpxi_api_config.xml") << "<vmpxi_api_config><Temp/></vmpxi_api_config>";
  // The built-in document is held until this release; only then are the new files looked for.
  cache.releaseApiConfigDocument();
  EXPECT_TRUE(cache.getApiConfigDocument()->document_element().child("Temp"));
  EXPECT_EQ(cache.getApiConfigFolder(), std::string(buffer));
}

}  // namespace
