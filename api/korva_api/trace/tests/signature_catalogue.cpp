/*
 * Runs catalogue rows at each of their sites and compares the two resulting log lines with text
 * built from the site's name and the row's items.
 */
#include "signature_catalogue.h"

#include "RepeatedLogLines.h"

namespace trace_test {

void SignatureCatalogueTest::expectCatalogue(const std::vector<SignatureCase>& cases) {
  // At this level the entry is not written on construction but joined to the message, so a site
  // gives two lines and not three.
  setLevel(LogOnError);
  for (const SignatureCase& c : cases) {
    // An empty site list would let a row pass unchecked. ASSERT returns from this function, so the
    // rows after it are skipped too.
    ASSERT_FALSE(c.sites.empty()) << c.items;
    for (const korva_trace::TraceSite& site : c.sites) {
      EXPECT_TRUE(site.level == 2 || site.level == 3 || site.level == 4 || site.level == korva_trace::kLevelBySite)
          << site.function;
      // The log accumulates across sites, so the new lines are found relative to this count.
      const std::size_t before = texts().size();
      // Each site's lines in full, not as repeats of the site before.
      korva_log_testing::forgetRepeatedLines();
      c.call(site);
      const auto t = texts();
      ASSERT_EQ(t.size(), before + 2) << site.function;
      EXPECT_EQ(t[before], "Entering " + std::string(site.function) + "(" + c.items + ") : m");
      EXPECT_EQ(t[before + 1], "... exiting " + std::string(site.function) + ".");
    }
  }
}

}  // namespace trace_test
