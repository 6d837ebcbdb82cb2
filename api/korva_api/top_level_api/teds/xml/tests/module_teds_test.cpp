// The module TEDS marks of a chain: the chip with the maker's module
// templates and, with template 57, the module's single DS2406.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "TedsExCommands.h"

namespace {

// Builds a chain document from a list of chips, runs teds::markModuleTeds over it and compares the
// "IsModuleTeds" marks, in chain order, with the expected ones. A chip with template number 0 gets
// no "TEDSInfo" element, and an absent mark reads as false.
struct Chip {
  const char* type;
  int templ;  // 0: none
};

std::vector<bool> marksOf(std::initializer_list<Chip> chips) {
  pugi::xml_document document;
  pugi::xml_node chain = document.append_child("TEDSChain");
  for (const Chip& chip : chips) {
    pugi::xml_node teds = chain.append_child("TEDSData");
    teds.append_child("TEDSType").text().set(chip.type);
    if (chip.templ != 0) {
      pugi::xml_node templ = teds.append_child("TEDSInfo").append_child("Template");
      templ.append_attribute("Number").set_value(chip.templ);
      templ.append_attribute("Manufacturer").set_value(83);
    }
  }
  teds::markModuleTeds(chain);
  std::vector<bool> marks;
  for (pugi::xml_node teds : chain.children("TEDSData"))
    marks.push_back(std::string(teds.attribute("IsModuleTeds").value()) == "true");
  return marks;
}

TEST(ModuleTeds, TheModulesChipsAreMarked) {
  EXPECT_EQ(marksOf({{"DS2431", 57}, {"DS2406", 0}}), (std::vector<bool>{true, true}));
  // With two DS2406 in the chain neither is marked, while the chip with template 57 still is.
  EXPECT_EQ(marksOf({{"DS2406", 0}, {"DS2433", 57}, {"DS2406", 0}}), (std::vector<bool>{false, true, false}));
  // Template 56 marks its own chip but does not extend to the DS2406 beside it.
  EXPECT_EQ(marksOf({{"DS2431", 56}, {"DS2406", 0}}), (std::vector<bool>{true, false}));
  EXPECT_EQ(marksOf({{"DS2431", 55}}), (std::vector<bool>{true}));
  EXPECT_EQ(marksOf({{"DS2431", 30}, {"DS2406", 0}}), (std::vector<bool>{false, false}));
}

}  // namespace
