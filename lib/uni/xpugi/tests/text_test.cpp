// Element checks, text getters and setters, attributes and XPath.
#include "xpugi/text.h"

#include <gtest/gtest.h>

#include "xpugi/element.h"
#include "xpugi/xpath.h"

namespace {

// <r> with mixed content: '  a', <e>b</e>, CDATA 'c', 'd  ', a comment and
// a processing instruction.
class XmlText : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comments and processing instructions are not in parse_default; without their flags the last
    // two children would be missing, and the tests that reach the comment through
    // last_child().previous_sibling() would get another node.
    ASSERT_TRUE(doc.load_string("<r x=' 1 ' y='2'>  a<e>b<f> q </f></e><![CDATA[c]]>d  <!-- note --><?pi data?></r>",
                                pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_ws_pcdata));
    root = doc.document_element();
  }
  pugi::xml_document doc;
  pugi::xml_node root;
};

TEST_F(XmlText, GetTextJoinsAllCharacterDataBelowGetChildTextOnlyDirectPlainText) {
  // The pieces '  a', 'b', ' q ', 'c' and 'd  ' are joined first and trimmed once at the ends, so
  // the spaces around q survive. The child text takes only '  a' and 'd  ', leaving out the CDATA
  // section as well as <e>.
  EXPECT_EQ(xpugi::getText(root), "ab q cd");
  EXPECT_EQ(xpugi::getChildText(root), "ad");

  pugi::xml_node cdata = root.child("e").next_sibling();
  ASSERT_EQ(cdata.type(), pugi::node_cdata);
  pugi::xml_node comment = root.last_child().previous_sibling();
  ASSERT_EQ(comment.type(), pugi::node_comment);
  struct Case {
    const char* name;
    pugi::xml_node node;
    const char* text;
    const char* childText;
  };
  // The two getters differ on a comment and a processing instruction: only getChildText gives
  // their content, trimmed. The document node gives an empty text from both, although the element
  // below it holds text.
  const Case cases[] = {
      {"cdata", cdata, "c", "c"}, {"comment", comment, "", "note"},    {"pi", root.last_child(), "", "data"},
      {"document", doc, "", ""},  {"empty", pugi::xml_node(), "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xpugi::getText(c.node), c.text) << c.name;
    EXPECT_EQ(xpugi::getChildText(c.node), c.childText) << c.name;
  }
}

TEST_F(XmlText, XPathResultsAndAttributes) {
  EXPECT_EQ(xpugi::getText(xpugi::selectNode(root, "e")), "b q");
  // An XPath result may hold an attribute instead of a node. Both text getters then give its
  // trimmed value, as getValue does, while getAttributeValue returns ' 1 ' with its spaces.
  EXPECT_EQ(xpugi::getText(xpugi::selectNode(root, "@x")), "1");
  EXPECT_EQ(xpugi::getChildText(xpugi::selectNode(root, "@x")), "1");
  EXPECT_EQ(xpugi::getText(xpugi::selectNode(root, "missing")), "");
  EXPECT_EQ(xpugi::getAttributeValue(root, "x"), " 1 ");
  EXPECT_EQ(xpugi::getValue(root.attribute("x")), "1");
  EXPECT_EQ(xpugi::getAttributeValue(root, "X"), "");  // names are case-sensitive
  EXPECT_TRUE(xpugi::hasAttribute(root, "y"));
  EXPECT_FALSE(xpugi::hasAttribute(root, "Y"));
  EXPECT_TRUE(xpugi::hasAttributes(root));
  EXPECT_FALSE(xpugi::hasAttributes(root.child("e")));
  EXPECT_TRUE(xpugi::hasChildren(root));
  EXPECT_FALSE(xpugi::hasChildren(pugi::xml_node()));

  // A path starting with // searches from the document root whatever the context node, so r itself
  // counts along with e and f.
  EXPECT_EQ(xpugi::selectNodes(root, "//*").size(), 3u);
  EXPECT_EQ(xpugi::selectNodes(xpugi::selectNode(root, "e"), "f").size(), 1u);
  EXPECT_THROW(xpugi::selectNodes(root, "//[bad"), pugi::xpath_exception);
}

TEST_F(XmlText, SetTextReplacesChildrenOnlyForNonEmptyText) {
  xpugi::setText(root, "");
  xpugi::setText(root, static_cast<const char*>(nullptr));
  EXPECT_EQ(xpugi::getText(root), "ab q cd");

  xpugi::setText(root, "x");
  // Equal first and last children mean a single child, or none at all; the type check on the next
  // line rules out none, since a null node is not node_pcdata.
  ASSERT_EQ(root.first_child(), root.last_child());
  EXPECT_EQ(root.first_child().type(), pugi::node_pcdata);
  EXPECT_STREQ(root.child_value(), "x");
  EXPECT_EQ(root.attribute("x").value(), std::string(" 1 "));  // attributes stay

  pugi::xml_node declaration = doc.prepend_child(pugi::node_declaration);
  xpugi::setText(declaration, "ignored");
  EXPECT_STREQ(declaration.value(), "");
}

TEST_F(XmlText, SetAndAppendAttributes) {
  pugi::xml_node e = root.child("e");
  EXPECT_TRUE(xpugi::setAttribute(e, "k", "1"));
  EXPECT_TRUE(xpugi::setAttribute(e, "k", "2"));
  EXPECT_TRUE(xpugi::appendAttribute(e, "k", "3"));
  int count = 0;
  for (pugi::xml_attribute a : e.attributes()) count += std::string(a.name()) == "k";
  // The second setAttribute overwrote the value of the first, while appendAttribute added another
  // k without looking for one. Lookup by name finds the earlier of the two, hence '2' below.
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(e.attribute("k").value(), "2");
  // <e> was parsed without attributes, so its first one is the k made by setAttribute, and the
  // appended duplicate keeps '3'.
  EXPECT_TRUE(xpugi::setAttributeValue(e.first_attribute(), "4"));
  EXPECT_STREQ(e.attribute("k").value(), "4");

  EXPECT_FALSE(xpugi::setAttribute(pugi::xml_node(), "k", "1"));
  EXPECT_FALSE(xpugi::appendAttribute(pugi::xml_node(), "k", "1"));
  EXPECT_FALSE(xpugi::setAttributeValue(pugi::xml_attribute(), "1"));
}

TEST_F(XmlText, RemoveChildrenAndTrim) {
  xpugi::removeChildren(root);
  EXPECT_FALSE(xpugi::hasChildren(root));
  xpugi::removeChildren(pugi::xml_node());
  EXPECT_EQ(xpugi::trim(" \t\r\n\v\f"), "");
  EXPECT_EQ(xpugi::trim(" a b\n"), "a b");
}

TEST_F(XmlText, ElementChecks) {
  pugi::xml_node comment = root.last_child().previous_sibling();
  // Caught by hand because EXPECT_THROW checks only the type of an exception, not its message.
  try {
    xpugi::toElement(comment);
    FAIL() << "no exception";
  } catch (const xpugi::xml_element_exception& e) {
    EXPECT_STREQ(e.what(), "Invalid node type");
  }
  // A null node is no error: it converts to an empty element, whereas a non-null node of another
  // type, the document included, throws.
  EXPECT_FALSE(xpugi::toElement(pugi::xml_node()));
  EXPECT_EQ(xpugi::toElement(root), root);
  EXPECT_THROW(xpugi::toElement(doc), xpugi::xml_element_exception);

  xpugi::xml_element added = xpugi::appendChildElement(root, "n");
  EXPECT_EQ(root.last_child(), added);
  EXPECT_FALSE(xpugi::appendChildElement(comment, "n"));  // a comment takes no children
}

}  // namespace
