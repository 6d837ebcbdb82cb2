// Node, child and document copies, child replacement and the comparison of
// subtrees.
#include "xpugi/copy.h"

#include <gtest/gtest.h>

#include "xpugi/serialize.h"

namespace {

class XmlCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(source.load_string("<s a='1' b='2'><c>t</c><d/></s>"));
    ASSERT_TRUE(target.load_string("<t><old/><keep/></t>"));
  }
  std::string targetText() const { return xpugi::toString(target.document_element(), false); }
  pugi::xml_document source, target;
};

TEST_F(XmlCopy, DeepAndShallowCopies) {
  pugi::xml_node s = source.document_element();
  pugi::xml_node t = target.document_element();
  EXPECT_EQ(xpugi::toString(xpugi::appendCopy(t, s, true), false), "<s a=\"1\" b=\"2\"><c>t</c><d/></s>");
  EXPECT_EQ(xpugi::toString(xpugi::appendCopy(t, s, false), false), "<s a=\"1\" b=\"2\"/>");
  EXPECT_FALSE(xpugi::appendCopy(t, pugi::xml_node(), false));

  auto document = std::make_shared<pugi::xml_document>();
  pugi::xml_node added = xpugi::appendCopy(document, s, false);
  EXPECT_EQ(added, document->document_element());
  EXPECT_FALSE(xpugi::appendCopy(std::shared_ptr<pugi::xml_document>(), s, true));

  pugi::xml_node holder = t.append_child("h");
  xpugi::appendChildCopies(holder, s, false);
  EXPECT_EQ(xpugi::toString(holder, false), "<h><c/><d/></h>");
}

TEST_F(XmlCopy, ReplaceChildPutsCopyInPlace) {
  pugi::xml_node t = target.document_element();
  pugi::xml_node added = xpugi::replaceChild(t, source.document_element().child("c"), t.child("old"));
  EXPECT_EQ(t.first_child(), added);
  EXPECT_EQ(targetText(), "<t><c>t</c><keep/></t>");

  // No copy possible (a document cannot be a child): nothing changes.
  EXPECT_FALSE(xpugi::replaceChild(t, source, t.child("keep")));
  EXPECT_EQ(targetText(), "<t><c>t</c><keep/></t>");

  pugi::xml_node comment = source.document_element().append_child(pugi::node_comment);
  EXPECT_THROW(xpugi::replaceChildElement(t, comment, t.child("keep")), xpugi::xml_element_exception);
}

TEST_F(XmlCopy, CloneDocumentCopiesChildren) {
  auto whole = xpugi::cloneDocument(static_cast<pugi::xml_node&>(source));
  EXPECT_EQ(xpugi::toString(*whole, false), xpugi::toString(source, false));
  auto children = xpugi::cloneDocument(source.document_element());
  EXPECT_EQ(xpugi::toString(*children, false), "<c>t</c><d/>");

  auto shared = std::make_shared<pugi::xml_document>();
  shared->append_copy(source.document_element());
  auto copy = xpugi::cloneDocument(shared);
  ASSERT_NE(copy, shared);
  shared->reset();
  EXPECT_EQ(xpugi::toString(*copy, false), xpugi::toString(source, false));
  EXPECT_FALSE(xpugi::cloneDocument(std::shared_ptr<pugi::xml_document>())->first_child());
}

TEST(XmlSameContent, SubtreesMatchNodeForNode) {
  struct Row {
    const char* a;
    const char* b;
    bool same;
  };
  const Row rows[] = {
      {"<r a='1' b='2'><c>t</c><d/><!--n--></r>", "<r a='1' b='2'><c>t</c><d/><!--n--></r>", true},
      {"<r><c>t</c></r>", "<r><c>u</c></r>", false},             // a text
      {"<r a='1' b='2'/>", "<r b='2' a='1'/>", false},           // attribute order
      {"<r a='1'/>", "<r a='1' b='2'/>", false},                 // one attribute more
      {"<r a='1'/>", "<r a='2'/>", false},                       // an attribute value
      {"<r><c/></r>", "<r><c/><d/></r>", false},                 // one child more
      {"<r><c><e/></c><d/></r>", "<r><c/><e/><d/></r>", false},  // the same names, other places
      {"<r><c><e/></c></r>", "<r><c><e/></c></r>", true},        // nested
      {"<r><!--x--></r>", "<r><?x?></r>", false},                // node type
      {"<r><c><e><f/></e></c><d/></r>", "<r><c><e><f/></e></c><d/></r>", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " / " + row.b);
    pugi::xml_document a, b;
    ASSERT_TRUE(a.load_string(row.a, pugi::parse_default | pugi::parse_comments | pugi::parse_pi));
    ASSERT_TRUE(b.load_string(row.b, pugi::parse_default | pugi::parse_comments | pugi::parse_pi));
    EXPECT_EQ(xpugi::sameContent(a.document_element(), b.document_element()), row.same);
    EXPECT_EQ(xpugi::sameContent(b.document_element(), a.document_element()), row.same);
  }
  // A subtree is compared without its siblings; null nodes only match each other.
  pugi::xml_document a, b;
  ASSERT_TRUE(a.load_string("<r><c><e/></c><d/></r>"));
  ASSERT_TRUE(b.load_string("<s><c><e/></c></s>"));
  EXPECT_TRUE(xpugi::sameContent(a.document_element().child("c"), b.document_element().child("c")));
  EXPECT_TRUE(xpugi::sameContent(pugi::xml_node(), pugi::xml_node()));
  EXPECT_FALSE(xpugi::sameContent(a.document_element(), pugi::xml_node()));
  EXPECT_FALSE(xpugi::sameContent(pugi::xml_node(), a.document_element()));
}

}  // namespace
