// The assembled library's seams: every seam that the wiring leaves empty is
// on the checked-in pending list, and nothing else is. A seam whose
// subsystem is part of the library must be filled.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "korva_core/Seams.h"
#include "korva_core/Wiring.h"

namespace {

// "<number> <name>" lines of the checked-in list of built subsystems.
std::vector<std::pair<int, std::string>> builtSubsystemLines() {
  std::ifstream in(KORVA_BUILT_SUBSYSTEMS);
  std::vector<std::pair<int, std::string>> lines;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int number = 0;
    std::string name;
    fields >> number >> std::ws;
    std::getline(fields, name);
    lines.emplace_back(number, name);
  }
  return lines;
}

// The subsystems the library holds so far.
std::set<int> builtSubsystems() {
  std::set<int> numbers;
  for (const auto& [number, name] : builtSubsystemLines()) numbers.insert(number);
  return numbers;
}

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
  // Every seam may be filled one day; the file must still be there.
  ASSERT_TRUE(std::ifstream(KORVA_PENDING_SEAMS).good()) << "cannot read " << KORVA_PENDING_SEAMS;
  std::vector<std::string> listed = pendingList();
  std::sort(unfilled.begin(), unfilled.end());
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> notListed, filledButListed;
  std::set_difference(unfilled.begin(), unfilled.end(), listed.begin(), listed.end(), std::back_inserter(notListed));
  std::set_difference(listed.begin(), listed.end(), unfilled.begin(), unfilled.end(),
                      std::back_inserter(filledButListed));
  EXPECT_TRUE(notListed.empty()) << "empty seams missing from the pending list:\n" << joined(notListed);
  EXPECT_TRUE(filledButListed.empty()) << "filled seams still on the pending list:\n" << joined(filledButListed);
}

TEST(PendingSeams, TheBuiltSubsystemsAreNamedAsTheSeamsNameThem) {
  const auto lines = builtSubsystemLines();
  ASSERT_FALSE(lines.empty()) << "cannot read " << KORVA_BUILT_SUBSYSTEMS;
  for (const auto& [number, name] : lines) EXPECT_EQ(name, korva_seams::subsystemName(number)) << number;
}

TEST(PendingSeams, OnlyLaterSubsystemsArePending) {
  korva_core::ensureWired();
  const std::set<int> built = builtSubsystems();
  for (const korva_seams::SeamBase* seam : korva_seams::allSeams()) {
    if (seam->filled()) continue;
    EXPECT_FALSE(built.count(seam->subsystem()))
        << seam->name() << " belongs to " << seam->owner() << ", which is part of the library: fill it";
  }
}

}  // namespace
