// Node, child and document copies and child replacement.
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

}  // namespace
