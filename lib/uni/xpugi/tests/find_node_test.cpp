// The element look-up by name and attribute filters.
#include <gtest/gtest.h>

#include "xpugi/xpath.h"

namespace {

constexpr const char* kDocument =
    "<Cal>"
    "<Checkpoint Range='10' Unit='V' Tag='a'/>"
    "<Checkpoint Range='10' Unit='mV' Tag='b'/>"
    "<Checkpoint Range='20' Unit='V' Note=\"it's\" Tag='c'/>"
    "<AI><Table Tag='t1'>1</Table></AI>"
    "</Cal>";

TEST(FindNode, NameAndFiltersFormOneQuery) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(kDocument));
  const pugi::xml_node cal = document.document_element();
  const struct {
    const char* name;
    xpugi::AttributeFilters filters;
    const char* tag;  // of the element found; "" for none
  } cases[] = {
      {"Checkpoint", {}, "a"},
      {"Checkpoint", {{"Range", "10"}, {"Unit", "mV"}}, "b"},
      {"Checkpoint", {{"Range", "30"}}, ""},
      {"Checkpoint", {{"@Note", ""}}, "c"},  // a name alone is its own predicate
      {"Checkpoint", {{"Note", "it's"}}, "c"},
      {"AI/Table[@Tag ='t1']", {}, "t1"},
      {"", {{"Unit", "V"}, {"Range", "20"}}, "c"},
  };
  for (const auto& c : cases) {
    const pugi::xml_node found = xpugi::findNode(cal, c.name, c.filters).node();
    EXPECT_STREQ(found.attribute("Tag").value(), c.tag) << c.name;
  }
  EXPECT_FALSE(xpugi::findNode(pugi::xml_node(), "Checkpoint"));
}

TEST(FindNode, OverlongOrMalformedQueriesThrow) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(kDocument));
  const pugi::xml_node cal = document.document_element();
  EXPECT_THROW(xpugi::findNode(cal, "Checkpoint", {{"Note", "a'b\"c"}}), pugi::xpath_exception);
  // Cut at 1,024 characters, the predicate loses its closing bracket.
  EXPECT_THROW(xpugi::findNode(cal, "Checkpoint", {{"Tag", std::string(1100, 'x')}}), pugi::xpath_exception);
}

}  // namespace
