// The embedded pending strategy list: it holds what the checked-in file
// says, a lookup matches the slot exactly and the name without regard to
// case, and a pending name is logged once.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korva_core/PendingStrategies.h"
#include "korva_test/captured_dev_log.h"

namespace {

// Extraction splits at whitespace, so just the first two words of a line count and anything after
// them is ignored. A file that cannot be opened yields an empty list.
std::vector<std::string> checkedInLines() {
  std::ifstream in(KORVA_PENDING_STRATEGIES);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string slot, name;
    fields >> slot >> name;
    lines.push_back(slot + " " + name);
  }
  return lines;
}

TEST(PendingStrategies, TheLibraryHoldsTheCheckedInList) {
  std::vector<std::string> embedded;
  for (const korva_seams::PendingStrategy& entry : korva_seams::pendingStrategies())
    embedded.push_back(std::string(entry.slot) + " " + entry.name);
  // Comparing the vectors checks order and duplicates too, not just membership.
  EXPECT_EQ(embedded, checkedInLines());
}

TEST(PendingStrategies, TheSlotMustMatchAndTheNameMayDifferInCase) {
  // front() on an empty span is undefined, so an empty list has to stop the test here.
  ASSERT_FALSE(korva_seams::pendingStrategies().empty());
  const korva_seams::PendingStrategy first = korva_seams::pendingStrategies().front();
  std::string shouted = first.name;
  for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(korva_seams::isPendingStrategy(first.slot, first.name));
  EXPECT_TRUE(korva_seams::isPendingStrategy(first.slot, shouted));
  EXPECT_FALSE(korva_seams::isPendingStrategy("Updater/NoSuchType", first.name));
  // A leading space already makes the lengths differ; names are not trimmed.
  EXPECT_FALSE(korva_seams::isPendingStrategy(first.slot, std::string(" ") + first.name));
}

// A row's flag stays set for the rest of the process, so this test relies on nothing having
// reported the last row before it. The lookups in the test above leave the flags alone.
TEST(PendingStrategies, APendingNameIsLoggedOnceWithItsSlot) {
  const korva_seams::PendingStrategy last = korva_seams::pendingStrategies().back();
  korva_test::CapturedDevLog log(LogDeveloperDebug);
  EXPECT_TRUE(korva_seams::reportPendingStrategy(last.slot, last.name));
  // The result says that the name is listed, not that a line was logged, so the repeat is true as
  // well.
  EXPECT_TRUE(korva_seams::reportPendingStrategy(last.slot, last.name));
  EXPECT_FALSE(korva_seams::reportPendingStrategy(last.slot, "NoSuchStrategy"));
  const std::string expected = std::string("Strategy not built: ") + last.name + " (" + last.slot + ")";
  // One record in total shows that neither the repeat nor the unknown name logged anything.
  EXPECT_EQ(log.texts(), std::vector<std::string>{expected});
}

}  // namespace
