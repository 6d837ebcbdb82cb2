// The assembled library's seams: every seam that the wiring leaves empty is
// on the checked-in pending list, and nothing else is. A seam whose
// subsystem is part of the library must be filled.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "korva_core/Seams.h"
#include "korva_core/Wiring.h"

namespace {

// The subsystems the library holds so far.
const std::set<int> kBuiltSubsystems = {1, 2, 3, 4};

std::vector<std::string> pendingList() {
  std::ifstream in(KORVA_PENDING_SEAMS);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    names.push_back(line);
  }
  return names;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += "  " + line + "\n";
  return text;
}

TEST(PendingSeams, TheWiringLeavesEmptyExactlyTheListedSeams) {
  korva_core::ensureWired();
  std::vector<std::string> unfilled = korva_seams::unfilledSeams();
  std::vector<std::string> listed = pendingList();
  ASSERT_FALSE(listed.empty()) << "cannot read " << KORVA_PENDING_SEAMS;
  std::sort(unfilled.begin(), unfilled.end());
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> notListed, filledButListed;
  std::set_difference(unfilled.begin(), unfilled.end(), listed.begin(), listed.end(), std::back_inserter(notListed));
  std::set_difference(listed.begin(), listed.end(), unfilled.begin(), unfilled.end(),
                      std::back_inserter(filledButListed));
  EXPECT_TRUE(notListed.empty()) << "empty seams missing from the pending list:\n" << joined(notListed);
  EXPECT_TRUE(filledButListed.empty()) << "filled seams still on the pending list:\n" << joined(filledButListed);
}

TEST(PendingSeams, OnlyLaterSubsystemsArePending) {
  korva_core::ensureWired();
  for (const korva_seams::SeamBase* seam : korva_seams::allSeams()) {
    if (seam->filled()) continue;
    EXPECT_FALSE(kBuiltSubsystems.count(seam->subsystem()))
        << seam->name() << " belongs to " << seam->owner() << ", which is part of the library: fill it";
  }
}

}  // namespace
