// A document printed without one child of its top element gives the bytes
// of a copy with that child removed, printed whole.
#include "xpugi/serialize_without.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

#include "xpugi/serialize.h"

namespace {

// The way that copies: the whole tree copied, the child removed, the copy
// printed.
std::string copiedWithout(const pugi::xml_document& document, const char* name) {
  // The caller's tree stays untouched, as reset() makes a deep copy and the removal happens there.
  // child(name) gives the first match only; with no match its null handle makes remove_child do
  // nothing, and the copy is printed whole.
  pugi::xml_document copy;
  copy.reset(document);
  pugi::xml_node top = copy.document_element();
  top.remove_child(top.child(name));
  return xpugi::documentToString(copy, false);
}

TEST(XmlSerializeWithout, GivesTheBytesOfTheCopyWithTheChildRemoved) {
  const struct {
    const char* why;
    const char* text;
  } cases[] = {
      {"plain", "<P a='1'><A>x</A><Variable><V/></Variable><B/></P>"},
      {"first child", "<P><Variable/><A/></P>"},
      {"last child", "<P><A/><Variable>v</Variable></P>"},
      {"only child", "<P a='1' b='2'><Variable/></P>"},
      {"only child, no attributes", "<P><Variable/></P>"},
      {"no such child", "<P><A/></P>"},
      {"only the first of two", "<P><Variable n='1'/><A/><Variable n='2'/></P>"},
      {"own declaration", "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><P><Variable/><A/></P>"},
      {"declaration after a comment", "<!--c--><?xml version='1.0'?><P><Variable/><A/></P>"},
      {"nodes around the top element",
       "<!DOCTYPE P><!-- before --><?pi x?><P><A/><Variable/></P><!-- after --><?pi y?>"},
      {"escaped texts and attributes",
       "<P q='&quot;&lt;&amp;&gt;&#9;&#10;&#13;'>&lt;&amp;&gt;\"'<A b='&apos;'>&#13;</A><Variable/></P>"},
      {"texts, CDATA and comments inside", "<P>t<![CDATA[<c>]]><!--n--><Variable/> <A/>u</P>"},
      {"a processing instruction of that name", "<P><?Variable x?><Variable/><A/></P>"},
      {"nested child of that name stays", "<P><A><Variable/></A><Variable/></P>"},
      {"names with colons", "<n:P xmlns:n='u' n:a='1'><n:A/><Variable/></n:P>"},
  };
  for (const auto& c : cases) {
    pugi::xml_document document;
    // parse_full keeps the declaration, doctype, comments and processing instructions, and
    // parse_ws_pcdata keeps the lone space between <Variable/> and <A/>. With the default flags
    // alone these nodes would be dropped while parsing, and their cases would not exercise the
    // printing of them.
    ASSERT_TRUE(document.load_string(c.text, pugi::parse_full | pugi::parse_ws_pcdata)) << c.why;
    // child() matches by name whatever the node type, so in the <?Variable x?> case both sides
    // leave out the processing instruction and keep the element after it.
    EXPECT_EQ(xpugi::documentToStringWithout(document, document.document_element().child("Variable")),
              copiedWithout(document, "Variable"))
        << c.why;
  }
}

TEST(XmlSerializeWithout, ANodeThatIsNoChildOfTheTopElementLeavesTheWholeDocument) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string("<P><A><Variable/></A></P>"));
  const std::string whole = xpugi::documentToString(document, false);
  EXPECT_EQ(xpugi::documentToStringWithout(document, pugi::xml_node()), whole);
  EXPECT_EQ(xpugi::documentToStringWithout(document, document.document_element()), whole);
  // This node lies in the right document but one level too deep, as its parent is A and not the
  // top element P.
  EXPECT_EQ(xpugi::documentToStringWithout(document, document.first_element_by_path("P/A/Variable")), whole);
  pugi::xml_document other;
  ASSERT_TRUE(other.load_string("<P><Variable/></P>"));
  // Here the node is a direct child of a top element, but of another document's.
  EXPECT_EQ(xpugi::documentToStringWithout(document, other.document_element().first_child()), whole);
  // Without any top element there is no parent to compare with, and the output must still equal
  // the plain print.
  const pugi::xml_document empty;
  EXPECT_EQ(xpugi::documentToStringWithout(empty, pugi::xml_node()), xpugi::documentToString(empty, false));
}

}  // namespace
