// Two threads asking for the same unloaded listing: one parse, one document.
#include <gtest/gtest.h>

#include <thread>

#include "document_cache_fixture.h"

namespace {

using DocumentCacheThreadsTest = DocumentCacheFixture;

TEST_F(DocumentCacheThreadsTest, ConcurrentFirstRequestsShareOneParse) {
  writeLibraryFile("BoardListing.xml", "<BoardListing/>");
  writeListingArchive({{"XML/TedsListing.xml", "<TedsListing/>"}});
  // Thread timing varies, hence the repeats. Each round has a new cache, which must load the TEDS
  // listing afresh.
  for (int round = 0; round < 20; ++round) {
    DocumentCache& cache = startCache();
    // Each thread writes only its own row, and the rows are read after the joins, so no lock is
    // needed.
    pugi::xml_document* seen[2][2] = {};
    std::thread workers[2];
    for (int t = 0; t < 2; ++t) {
      workers[t] = std::thread([&cache, &seen, t] {
        seen[t][0] = cache.getBoardListing();
        seen[t][1] = cache.getTedsListing();
      });
    }
    for (std::thread& worker : workers) worker.join();
    // Two null pointers would also compare equal below.
    ASSERT_NE(seen[0][1], nullptr);
    EXPECT_EQ(seen[0][0], seen[1][0]);
    EXPECT_EQ(seen[0][1], seen[1][1]);
    EXPECT_TRUE(seen[0][0]->document_element());
    stopCache();
  }
}

}  // namespace
