// Several threads print the same document without one of its children at
// once, as the library's getters print a board's shared property document.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <thread>
#include <vector>

#include "xpugi/serialize_without.h"

namespace {

TEST(XmlSerializeWithoutThreads, ThreadsPrintingOneDocumentAllGetItsText) {
  std::string text = "<P a='1'>";
  for (int i = 0; i < 200; ++i) text += "<Item n='" + std::to_string(i) + "'>v&amp;" + std::to_string(i) + "</Item>";
  text += "<Variable><V/></Variable></P>";
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(text.c_str()));
  const pugi::xml_document& shared = document;
  const std::string expected = xpugi::documentToStringWithout(shared, shared.document_element().child("Variable"));
  constexpr int kThreads = 4;
  // Sized before the threads start, so no element moves while they run. Each thread writes only
  // its own slot, which is why no lock is needed.
  std::vector<std::string> printed(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        printed[t] = xpugi::documentToStringWithout(shared, shared.document_element().child("Variable"));
        // Returning here keeps the differing text in the slot for the check after the join; a
        // later matching round would overwrite it.
        if (printed[t] != expected) return;
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (const std::string& one : printed) EXPECT_EQ(one, expected);
  // The comparisons above would also hold if every print kept the child, so the expected text is
  // checked too.
  EXPECT_EQ(expected.find("Variable"), std::string::npos);
}

}  // namespace
