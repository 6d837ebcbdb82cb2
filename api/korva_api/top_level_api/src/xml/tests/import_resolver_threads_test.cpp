// Resolvers on several threads reading one shared document, as the start's
// workers read the board listing and the enclosure's property document.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "XMLImportResolver.h"
#include "xpugi/serialize.h"

namespace {

// Four threads each resolve references in a private document against one shared document, 20
// rounds apiece. The results are compared after the join, and the shared document must still
// serialise to the text taken before the threads began.
TEST(XmlImportResolverThreads, ResolversShareADocumentTheyOnlyRead) {
  pugi::xml_document shared;
  ASSERT_TRUE(shared.load_string(
      "<Root><Plain><A>1</A><B u='x'/></Plain><Linked v='[Doc:/Root/Plain/A]'><C/></Linked></Root>"));
  const std::string before = xpugi::toString(shared.document_element(), false);
  constexpr int kThreads = 4;
  std::vector<std::string> results(kThreads);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&shared, &results, t] {
      for (int round = 0; round < 20; ++round) {
        pugi::xml_document document;
        document.load_string("<T><ImportFrom src='Doc:/Root/*'/><E v='[Doc:Plain/A]'/></T>");
        XMLImportResolver resolver;
        resolver.addDocument(shared.document_element(), "Doc");
        resolver.resolve(document.document_element());
        // Each thread writes only the element at its own index, and the vector has its full size
        // before the first thread starts, so the strings need no lock.
        results[t] = xpugi::toString(document.document_element(), false);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (const std::string& result : results)
    EXPECT_EQ(result, "<T><Plain><A>1</A><B u=\"x\"/></Plain><Linked v=\"1\"><C/></Linked><E v=\"1\"/></T>");
  // The reference in Linked becomes 1 in the importing documents only; here it must still read
  // [Doc:/Root/Plain/A].
  EXPECT_EQ(xpugi::toString(shared.document_element(), false), before);
}

}  // namespace
