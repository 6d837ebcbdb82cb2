// Serialisation to strings and files, including failed writes, and the kept
// documents copied out of their text.
#include "xpugi/serialize.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "korva_test/plat_root.h"
#include "xpugi/copy.h"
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

// A document of some hundred kilobytes, with a text longer than the pieces
// the file is written in, reaches the file as the printer prints it, over
// a longer file as well.
TEST_F(XmlSerialize, SaveDocumentFileWritesLargeDocumentsWhole) {
  pugi::xml_document large;
  pugi::xml_node top = large.append_child("r");
  for (int i = 0; i < 6000; ++i) top.append_child("e").append_attribute("n") = i;
  top.append_child("long").text() = std::string(150000, 'x').c_str();
  for (int i = 0; i < 3000; ++i) top.append_child("f").text() = i;
  const std::string path = (root() / "large.xml").string();
  std::ofstream(path, std::ios::binary) << std::string(400000, 'o');
  for (const bool indent : {true, false}) {
    SCOPED_TRACE(indent);
    ASSERT_TRUE(xpugi::saveDocumentFile(top, path, indent));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), xpugi::toString(top, indent));
  }
}

// The tree as nested text: every node's type, name, value and attributes.
// Two trees are the same exactly when their shapes are.
std::string shapeOf(const pugi::xml_node& node) {
  std::string out = std::to_string(static_cast<int>(node.type())) + "<" + node.name() + "|" + node.value() + "|";
  for (const pugi::xml_attribute& a : node.attributes()) out += std::string(a.name()) + "=" + a.value() + ";";
  for (const pugi::xml_node& child : node.children()) out += shapeOf(child);
  return out + ">";
}

// The document as the parse of its raw text gives it; false when the text
// does not parse.
bool reparsed(const pugi::xml_document& document, pugi::xml_document& out) {
  return static_cast<bool>(out.load_string(xpugi::documentToString(document, false).c_str()));
}

TEST(XmlReparse, ContentTheParseDropsOrChangesIsNotKept) {
  struct Row {
    const char* what;
    std::function<void(pugi::xml_node)> add;  // to the root element "r"
  };
  const Row rows[] = {
      {"a comment", [](pugi::xml_node r) { r.append_child(pugi::node_comment).set_value("c"); }},
      {"a processing instruction", [](pugi::xml_node r) { r.append_child(pugi::node_pi).set_name("p"); }},
      {"a CDATA section", [](pugi::xml_node r) { r.append_child(pugi::node_cdata).set_value("a]]>b"); }},
      {"a white-space text", [](pugi::xml_node r) { r.append_child("e").text().set(" \t\n"); }},
      {"an empty text", [](pugi::xml_node r) { r.append_child(pugi::node_pcdata); }},
      {"a carriage return", [](pugi::xml_node r) { r.append_child("e").text().set("a\r\nb"); }},
      {"texts side by side",
       [](pugi::xml_node r) {
         r.append_child(pugi::node_pcdata).set_value("a");
         r.append_child(pugi::node_pcdata).set_value("b");
       }},
      {"an element name with a space", [](pugi::xml_node r) { r.append_child("a b"); }},
      {"an empty element name", [](pugi::xml_node r) { r.append_child(pugi::node_element); }},
      {"an attribute name that is no name", [](pugi::xml_node r) { r.append_attribute("1a") = "v"; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    pugi::xml_document document;
    row.add(document.append_child("r"));
    EXPECT_FALSE(xpugi::reparsesUnchanged(document));
    pugi::xml_document again;
    EXPECT_TRUE(!reparsed(document, again) || shapeOf(again) != shapeOf(document)) << "the parse does change it";
  }
  pugi::xml_document none;
  EXPECT_FALSE(xpugi::reparsesUnchanged(none)) << "no element: the text does not parse";
  pugi::xml_document outside;
  outside.append_child("r");
  outside.append_child(pugi::node_pcdata).set_value("t");
  EXPECT_FALSE(xpugi::reparsesUnchanged(outside)) << "text outside the elements";

  pugi::xml_document escaped;
  pugi::xml_node r = escaped.append_child("r");
  r.append_attribute("a") = "tab\tline\nreturn\r quote\" <&> \x01";
  r.append_child("n_1-x.y:z").text().set("  <&> ]]> \x02 \t\nkept  ");
  r.append_child("e").append_child("f");
  EXPECT_TRUE(xpugi::reparsesUnchanged(escaped)) << "escaped characters come back as they were";
}

// Random documents: wherever the answer is true, the parse of the raw text
// gives exactly the same tree.
TEST(XmlReparse, AKeptDocumentIsWhatItsTextParsesTo) {
  const char* names[] = {"a", "B", "_x", "n-1", "p:q", "a b", "", "1x", "\xC3\xA4"};
  const char* texts[] = {"t", " ", "", "a\r\nb", "a\rb", "\t\n", "x<y&z>", "]]>", "\x01", " lead", "\"'"};
  std::mt19937 random(70);
  const auto pick = [&random](auto& table) { return table[random() % std::size(table)]; };
  int kept = 0;
  int refused = 0;
  for (int round = 0; round < 400; ++round) {
    pugi::xml_document document;
    std::vector<pugi::xml_node> elements{document.append_child(random() % 8 ? "r" : pick(names))};
    const int nodes = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < nodes; ++i) {
      pugi::xml_node parent = elements[random() % elements.size()];
      switch (random() % 10) {
        case 0:
          parent.append_child(pugi::node_comment).set_value(pick(texts));
          break;
        case 1:
          parent.append_child(pugi::node_cdata).set_value(pick(texts));
          break;
        case 2:
        case 3:
          parent.append_child(pugi::node_pcdata).set_value(pick(texts));
          break;
        case 4:
          parent.append_attribute(random() % 4 ? "k" : pick(names)) = pick(texts);
          break;
        default:
          elements.push_back(parent.append_child(random() % 4 ? "e" : pick(names)));
      }
    }
    if (!xpugi::reparsesUnchanged(document)) {
      ++refused;
      continue;
    }
    ++kept;
    pugi::xml_document again;
    ASSERT_TRUE(reparsed(document, again)) << xpugi::documentToString(document, false);
    EXPECT_EQ(shapeOf(again), shapeOf(document)) << xpugi::documentToString(document, false);
  }
  EXPECT_GT(kept, 40);
  EXPECT_GT(refused, 40);
}

TEST_F(XmlSerialize, SaveDocumentFileReportsFailures) {
  EXPECT_FALSE(xpugi::saveDocumentFile(doc, (root() / "missing" / "out.xml").string(), false));
  EXPECT_FALSE(xpugi::saveDocumentFile(doc, root().string(), false));
  if (std::filesystem::exists("/dev/full")) {  // opens fine, every write fails
    EXPECT_FALSE(xpugi::saveDocumentFile(doc, "/dev/full", true));
  }
}

// A kept document comes out as the same tree, whether it is kept as its
// text or, where the parse would change it, as a copy of its nodes; copying
// out replaces what the target held.
TEST(KeptDocument, CopiesOutTheSameTree) {
  pugi::xml_document plain;
  pugi::xml_node r = plain.append_child("r");
  r.append_attribute("a") = "tab\tline\n <&>";
  r.append_child("e").text().set("kept ");
  pugi::xml_document withComment;
  withComment.reset(plain);
  withComment.document_element().append_child(pugi::node_comment).set_value("c");
  withComment.document_element().append_child("w").text().set(" \t");
  for (const pugi::xml_document* document : {&plain, &withComment}) {
    const xpugi::KeptDocument kept(*document);
    for (int copy = 0; copy < 2; ++copy) {
      pugi::xml_document out;
      if (copy == 1) out.append_child("old");
      kept.copyInto(out);
      EXPECT_TRUE(xpugi::sameContent(out, *document)) << xpugi::toString(out, false);
    }
  }
}

}  // namespace
