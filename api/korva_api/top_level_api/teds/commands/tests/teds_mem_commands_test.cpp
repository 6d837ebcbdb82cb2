// The page numbers of the "TedsMem" items: reading the number out of the
// item and finding its region over the chips' layouts.
#include <gtest/gtest.h>

#include "TedsMemCommands.h"

namespace {

TEST(TedsMemItems, TheNumberIsReadWithoutRegardToCase) {
  struct Case {
    const char* item;
    int count;
    int number;
  };
  const Case cases[] = {
      {"TedsMem2", 1, 2}, {"TEDSMEM2", 1, 2}, {"tedsmem12", 1, 12}, {"TedsMemX", 0, -7}, {"TedsMem-1", 1, -1},
  };
  for (const Case& c : cases) {
    int number = -7;
    EXPECT_EQ(scanItemNumber("tedsmem%d", c.item, number), c.count) << c.item;
    EXPECT_EQ(number, c.number) << c.item;
  }
  int number = 0;
  EXPECT_EQ(scanItemNumber("tedsmem%d", nullptr, number), 0);
  EXPECT_EQ(scanItemNumber(nullptr, "TedsMem1", number), 0);
  EXPECT_LT(scanItemNumber("tedsmem%d", "TedsMem", number), 1);
}

TEST(TedsMemItems, PagesCountOverAllRegions) {
  TEDSData ds2430a, ds2433, unsupported, untyped;
  ds2430a.setTEDSType(TEDSTYPE_DS2430A);
  ds2433.setTEDSType(TEDSTYPE_DS2433);
  unsupported.setTEDSType(TEDSTYPE_UNSUPPORTED);
  using Found = std::pair<unsigned, unsigned>;
  EXPECT_EQ(findTEDSPage(ds2430a, 0), Found(0, 0));
  EXPECT_EQ(findTEDSPage(ds2430a, 1), Found(1, 0));
  EXPECT_EQ(findTEDSPage(ds2430a, 2), Found(2, 0));
  EXPECT_EQ(findTEDSPage(ds2433, 15), Found(0, 15));
  EXPECT_EQ(findTEDSPage(ds2433, 16), Found(1, 0));
  EXPECT_EQ(findTEDSPage(ds2433, 0xFFFFFFFFu), Found(1, 0));
  EXPECT_EQ(findTEDSPage(unsupported, 0), Found(0, 0));
  EXPECT_EQ(findTEDSPage(untyped, 3), Found(0, 0));
}

}  // namespace
