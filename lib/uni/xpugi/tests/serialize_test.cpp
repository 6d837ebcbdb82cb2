// Serialisation to strings and files, including failed writes.
#include "xpugi/serialize.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "korva_test/plat_root.h"
#include "xpugi/xpath.h"

namespace {

class XmlSerialize : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    PlatRootFixture::SetUp();
    ASSERT_TRUE(doc.load_string("<r a='1'><c>t</c></r>"));
  }
  pugi::xml_document doc;
};

TEST_F(XmlSerialize, DeclarationOnlyForDocuments) {
  EXPECT_EQ(xpugi::documentToString(doc, false), "<?xml version=\"1.0\"?><r a=\"1\"><c>t</c></r>");
  EXPECT_EQ(xpugi::documentToString(doc, true), "<?xml version=\"1.0\"?>\n<r a=\"1\">\n\t<c>t</c>\n</r>\n");
  EXPECT_EQ(xpugi::toString(doc, false), "<r a=\"1\"><c>t</c></r>");
  EXPECT_EQ(xpugi::toString(doc.document_element(), true), "<r a=\"1\">\n\t<c>t</c>\n</r>\n");

  pugi::xml_node declaration = doc.prepend_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  EXPECT_EQ(xpugi::documentToString(doc, false).find("<?xml"), 0u);
  EXPECT_EQ(xpugi::documentToString(doc, false).rfind("<?xml"), 0u);  // not written twice
  EXPECT_EQ(xpugi::documentToString(std::shared_ptr<pugi::xml_document>(), false), "");
}

TEST_F(XmlSerialize, XPathResultsPrintOnlyNodes) {
  EXPECT_EQ(xpugi::toString(xpugi::selectNode(doc, "//c"), false), "<c>t</c>");
  EXPECT_EQ(xpugi::toString(xpugi::selectNode(doc, "//@a"), false), "");
  EXPECT_EQ(xpugi::toString(xpugi::selectNode(doc, "//none"), false), "");
}

TEST_F(XmlSerialize, SaveDocumentFileWritesNodeText) {
  // The file before: none, longer, shorter, or the same document; after
  // the save it holds exactly the document.
  struct Row {
    const char* name;
    const char* before;  // null: no file
  };
  const Row rows[] = {{"new.xml", nullptr},
                      {"out \xC3\xA4.xml", "older and much longer content than the document"},
                      {"short.xml", "<x/>"},
                      {"same.xml", "<r a=\"1\"><c>t</c></r>"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = (root() / row.name).string();
    if (row.before) std::ofstream(path, std::ios::binary) << row.before;
    ASSERT_TRUE(xpugi::saveDocumentFile(doc, path, false));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "<r a=\"1\"><c>t</c></r>");
  }
  if (std::filesystem::exists("/dev/null")) {  // a device without a length
    EXPECT_TRUE(xpugi::saveDocumentFile(doc, "/dev/null", true));
  }
}

TEST_F(XmlSerialize, SaveDocumentFileReportsFailures) {
  EXPECT_FALSE(xpugi::saveDocumentFile(doc, (root() / "missing" / "out.xml").string(), false));
  EXPECT_FALSE(xpugi::saveDocumentFile(doc, root().string(), false));
  if (std::filesystem::exists("/dev/full")) {  // opens fine, every write fails
    EXPECT_FALSE(xpugi::saveDocumentFile(doc, "/dev/full", true));
  }
}

}  // namespace
