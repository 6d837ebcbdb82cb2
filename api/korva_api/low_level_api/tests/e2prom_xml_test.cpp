// The EEPROM document holder's source stamp.
#include <gtest/gtest.h>

#include "E2PromXML.h"

namespace {
std::shared_ptr<pugi::xml_document> parse(const char* text) {
  auto doc = std::make_shared<pugi::xml_document>();
  doc->load_string(text);
  return doc;
}
int sourceCount(const pugi::xml_document& doc) {
  int n = 0;
  for (auto child : doc.document_element().children("Source")) n += child ? 1 : 0;
  return n;
}
}  // namespace

TEST(E2PromXML, StampsTheSourceAsTheLastChild) {
  E2PromXML holder;
  holder.setDocument(parse("<E2Prom><Source>x</Source><A/><Source>y</Source><B/></E2Prom>"), E2PromSourceE2Prom);
  auto doc = holder.getDocument();
  EXPECT_EQ(sourceCount(*doc), 1);
  EXPECT_STREQ(doc->document_element().last_child().name(), "Source");
  EXPECT_STREQ(doc->document_element().last_child().text().get(), "E2PROM");
  EXPECT_EQ(holder.getSourceKind(), E2PromSourceE2Prom);

  struct Case {
    std::int32_t kind;
    const char* name;
  } cases[] = {{1, "SafeDefault"}, {2, "Default"}, {3, "Simulation"}, {4, "E2PROM"}, {0, "UNKNOWN"}, {7, "UNKNOWN"}};
  for (const Case& c : cases) {
    holder.setDocument(parse("<E2Prom/>"), c.kind);
    EXPECT_STREQ(holder.getDocument()->document_element().child("Source").text().get(), c.name) << c.kind;
  }
}

TEST(E2PromXML, CopiesComeWithoutTheStamp) {
  E2PromXML holder;
  EXPECT_EQ(holder.getDocumentCopy(), nullptr);
  holder.setDocument(parse("<E2Prom><A>1</A></E2Prom>"), E2PromSourceDefault);
  auto copy = holder.getDocumentCopy();
  ASSERT_TRUE(copy);
  EXPECT_EQ(sourceCount(*copy), 0);
  EXPECT_STREQ(copy->document_element().child("A").text().get(), "1");
  EXPECT_EQ(sourceCount(*holder.getDocument()), 1);

  holder.setDocument(std::make_shared<pugi::xml_document>(), E2PromSourceE2Prom);
  EXPECT_FALSE(holder.getDocument()->document_element());
  EXPECT_FALSE(holder.getDocument()->first_child()) << "no root, no stamp";
}
