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

TEST(FindNode, ValuesOfAnyQuotingAndLengthAreFound) {
  const std::string longValue(2000, 'x');
  const std::string bothQuotes = "a'b\"c''d\"";
  pugi::xml_document document;
  pugi::xml_node cal = document.append_child("Cal");
  cal.append_child("Checkpoint").append_attribute("Tag").set_value("near");
  pugi::xml_node longOne = cal.append_child("Checkpoint");
  longOne.append_attribute("Tag").set_value(longValue.c_str());
  pugi::xml_node quoted = cal.append_child("Checkpoint");
  quoted.append_attribute("Tag").set_value(bothQuotes.c_str());
  EXPECT_EQ(xpugi::findNode(cal, "Checkpoint", {{"Tag", longValue}}).node(), longOne);
  EXPECT_EQ(xpugi::findNode(cal, "Checkpoint", {{"Tag", bothQuotes}}).node(), quoted);
  // A query naming a malformed step is still the caller's to handle.
  EXPECT_THROW(xpugi::findNode(cal, "Check[", {}), pugi::xpath_exception);
}

TEST(XPathLiteral, EvaluatesToTheValueItself) {
  const char* values[] = {"", "plain", "it's", "say \"hi\"", "'", "\"'\"", "a'b\"c", "''\"\"'"};
  pugi::xml_document document;
  for (const char* value : values) {
    const std::string literal = xpugi::xpathLiteral(value);
    EXPECT_EQ(pugi::xpath_query(literal.c_str()).evaluate_string(document), value) << literal;
  }
}

}  // namespace
