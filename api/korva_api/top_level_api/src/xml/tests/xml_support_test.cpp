// The XML helpers: save paths and results, look-ups by name and identifying
// attributes, and the element merge.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "DataFolders.h"
#include "XMLSupport.h"
#include "korva_test/captured_dev_log.h"
#include "korva_test/plat_root.h"
#include "xpugi/element.h"

namespace {

namespace fs = std::filesystem;

// Exercises the XML helpers from the file system up to edits inside a document. The fixture's
// tests save and open files below a temporary root, and several capture the developer log to check
// what a failure or a trace writes. The plain tests work on documents in memory: identifying
// attributes decide whether two elements are the same one, and the merge uses that to replace or
// append. Some tests change process-wide state, such as the file size limit, a signal handler or
// pugixml's allocator, and put it back before they assert on the result.
class XmlSupportTest : public korva_test::PlatRootFixture {
 protected:
  static std::string logFilesFolder() {
    std::string folder;
    EXPECT_EQ(getLogFilesFolder(folder), 0);
    return folder;
  }
  // Reads in binary so that the comparison is byte for byte. A file that cannot be opened reads as
  // empty text, which then fails the caller's comparison.
  static std::string readXmlSupportFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(XmlSupportTest, SavePathsGoToTheLogFilesFolderAsXml) {
  const fs::path folder = root() / "x";
  // A bare name goes to the log files folder, while a name with a folder part stays where it
  // points. An extension other than xml is replaced (x/a.txt becomes x/a.xml), and one that
  // already spells xml in any case is kept as written.
  const struct {
    std::string name;
    std::string path;
  } cases[] = {
      {"Board0_Config", (fs::path(logFilesFolder()) / "Board0_Config.xml").string()},
      {"A.XML", (fs::path(logFilesFolder()) / "A.XML").string()},
      {"x/a.txt", "x/a.xml"},
      {"x/b.", "x/b.xml"},
      {"x/c", "x/c.xml"},
      {"x/d.XmL", "x/d.XmL"},
      {(folder / "e.xml").string(), (folder / "e.xml").string()},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeXMLFilePath(c.name), c.path) << c.name;
}

TEST_F(XmlSupportTest, SaveReportsWhetherTheWholeFileWasWritten) {
  auto document = std::make_shared<pugi::xml_document>();
  ASSERT_TRUE(document->load_string("<?xml version='1.0'?><Configuration><BoardId00/></Configuration>"));
  ASSERT_TRUE(SaveXML(*document, "Board0_Config", false));
  const std::string path = (fs::path(logFilesFolder()) / "Board0_Config.xml").string();
  // pugixml's default parse flags drop the declaration, and the save neither writes a new one nor
  // indents, so the file holds just the elements.
  EXPECT_EQ(readXmlSupportFile(path), "<Configuration><BoardId00/></Configuration>");

  // A read-only file: not saved, but writable for the next save.
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Root may write despite the permission bits, so the refusal can be checked only for other
  // users.
  if (::geteuid() != 0) {
    EXPECT_FALSE(SaveXML(*document, "Board0_Config", true));
  }
  // Nothing here resets the permissions: this save succeeds for a normal user only because the
  // refused one before it made the file writable.
  EXPECT_TRUE(SaveXML(*document, "Board0_Config", true));

  // A write that runs out of room (the file size limit stands in for a
  // full disk) is no save.
  std::string big(100000, 'x');
  document->document_element().append_child(pugi::node_pcdata).set_value(big.c_str());
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored the write fails with an error instead, and that is what SaveXML has to notice.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered, so the process may raise it again without privileges. The
  // 100000 characters of text are far beyond the 4096 bytes allowed.
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept in a variable so that the limit and the handler are restored before an
  // assertion can fail and write its own output.
  const bool saved_big = SaveXML(*document, "Big", false);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(saved_big);
}

TEST_F(XmlSupportTest, OpenLogsWhatFailed) {
  korva_test::CapturedDevLog log(LogDeveloperDebug);
  EXPECT_FALSE(OpenXML(""));
  EXPECT_TRUE(log.texts().empty());
  EXPECT_FALSE(OpenXML((root() / "missing.xml").string()));
  const std::string all = log.all();
  EXPECT_NE(all.find("Error Loading XML: "), std::string::npos) << all;
  EXPECT_NE(all.find("XML Error:"), std::string::npos) << all;
  EXPECT_NE(all.find("File was not found"), std::string::npos) << all;
}

TEST_F(XmlSupportTest, TheHelpersAreTracedAtFunctionCallLevel) {
  korva_test::CapturedDevLog log(LogFuncCalls);
  pugi::xml_document document;
  pugi::xml_node parent = document.append_child("Parent");
  FindNode(parent, "Checkpoint");
  OpenXML((root() / "none.xml").string());
  const std::string all = log.all();
  EXPECT_NE(all.find("FindNode"), std::string::npos) << all;
  EXPECT_NE(all.find("pugi::xml_node pParentNode = Parent"), std::string::npos) << all;
  EXPECT_NE(all.find("std::string szFileName = '" + (root() / "none.xml").string() + "'"), std::string::npos) << all;
}

TEST_F(XmlSupportTest, FindNodeQuotesAnyValueAndLogsBadQueries) {
  // An XPath 1.0 string literal has no escapes and cannot hold both kinds of quote, so a value
  // like this breaks a query that simply puts quotes around it.
  const std::string bothQuotes = "it's \"quoted\"";
  const std::string longValue(2000, 'v');
  pugi::xml_document document;
  pugi::xml_node cal = document.append_child("Cal");
  for (const char* unit : {"mV", "V"}) {
    pugi::xml_node point = cal.append_child("Checkpoint");
    point.append_attribute("Range").set_value("10");
    point.append_attribute("Unit").set_value(unit);
  }
  pugi::xml_node quoted = cal.append_child("Checkpoint");
  quoted.append_attribute("Note").set_value(bothQuotes.c_str());
  pugi::xml_node longOne = cal.append_child("Checkpoint");
  longOne.append_attribute("Note").set_value(longValue.c_str());

  // Both checkpoints have Range 10 and the mV one comes first, so getting its next sibling proves
  // that every listed attribute has to match.
  EXPECT_EQ(FindNode(cal, "Checkpoint", AttributeList{{"Range", "10"}, {"Unit", "V"}}).node(),
            cal.child("Checkpoint").next_sibling());
  EXPECT_EQ(FindNode(cal, "Checkpoint", AttributeList{{"Note", bothQuotes}}).node(), quoted);
  EXPECT_EQ(FindNode(cal, "Checkpoint", AttributeList{{"Note", longValue}}).node(), longOne);
  EXPECT_EQ(FindNode(cal, "").node(), cal.first_child());
  EXPECT_FALSE(FindNode(pugi::xml_node(), "Checkpoint"));

  // The capture starts after the successful look-ups, so the count of 2 covers just the two
  // malformed queries, one message each.
  korva_test::CapturedDevLog log(LogOnError);
  EXPECT_FALSE(FindNode(cal, "Checkpoint[", AttributeList{{"Unit", "V"}}));
  EXPECT_FALSE(selectXPathNode(cal, "Checkpoint[@Unit="));
  EXPECT_EQ(log.texts().size(), 2u) << log.all();
  EXPECT_FALSE(selectXPathNode(cal, "Checkpoint/@Unit"));  // an attribute is no node
}

TEST(XmlIdentifyingAttributes, RowsByElementNameIgnoringCase) {
  pugi::xml_document document;
  ASSERT_TRUE(
      document.load_string("<R>"
                           "<RANGE Unit='V' Range='10'/>"
                           "<Checkpoint Unit='V' Excitation='5' Other='x'/>"
                           "<hardwarecheck TestType='t' Target='a'/>"
                           "<Channel Unit='V'/>"
                           "</R>"));
  const pugi::xml_node r = document.document_element();
  // Which attributes identify an element depends on its name: Range is left out for RANGE but
  // Excitation counts for Checkpoint, and Other is dropped. Channel has no identifying attributes,
  // so its Unit does not appear.
  const struct {
    const char* element;
    AttributeList expected;
  } cases[] = {
      {"RANGE", {{"Unit", "V"}}},
      {"Checkpoint", {{"Unit", "V"}, {"Excitation", "5"}}},
      {"hardwarecheck", {{"Target", "a"}, {"TestType", "t"}}},
      {"Channel", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(GetIdentifyingAttributes(r.child(c.element)), c.expected) << c.element;
  EXPECT_TRUE(GetIdentifyingAttributes(pugi::xml_node()).empty());
}

TEST(XmlIdentifyingAttributes, ComparedInPlaceAsTheirLists) {
  // Every pair of these elements, against the comparison of their lists.
  pugi::xml_document document;
  ASSERT_TRUE(
      document.load_string("<R>"
                           "<range Unit='V'/><range Unit='v'/><RANGE Unit='V' Other='1'/><range/><range Other='V'/>"
                           "<Excitation Unit='V'/><Checkpoint Unit='V'/><Checkpoint Range='V'/>"
                           "<Checkpoint Range='1' Unit='V'/><checkpoint Unit='V' Range='1'/>"
                           "<Channel Unit='V'/><Channel/><Mode Mode=''/><Mode/>"
                           "</R>"));
  std::vector<pugi::xml_node> elements(document.document_element().begin(), document.document_element().end());
  // A default-constructed node is null, so the comparison is also checked with a missing element
  // on either side.
  elements.emplace_back();
  for (const pugi::xml_node& a : elements) {
    // The inner loop runs over the full list again, so each pair is compared in both orders and
    // each element with itself.
    for (const pugi::xml_node& b : elements) {
      EXPECT_EQ(SameIdentifyingAttributes(a, b), GetIdentifyingAttributes(a) == GetIdentifyingAttributes(b))
          << a.name() << " " << a.first_attribute().value() << " / " << b.name() << " " << b.first_attribute().value();
    }
  }
}

TEST(XmlReplaceOrAddChilds, ReplacesInPlaceOrAppends) {
  pugi::xml_document target;
  pugi::xml_document source;
  ASSERT_TRUE(target.load_string("<T><Checkpoint Range='1' Unit='V' v='old'/><Other v='o'/></T>"));
  ASSERT_TRUE(
      source.load_string("<S>text<Checkpoint Range='1' Unit='V' v='first'/>"
                         "<Checkpoint Range='1' Unit='V' v='second'/><New v='n'/></S>"));
  // The source's text node is skipped. The first Checkpoint replaces the old one in place, and the
  // second has the same Range and Unit, so it replaces the first: the later duplicate wins. New
  // has no counterpart and goes to the end.
  EXPECT_EQ(ReplaceOrAddChilds(target.document_element(), source.document_element()), 0);
  std::string order;
  for (const pugi::xml_node& child : target.document_element().children())
    order += std::string(child.name()) + "=" + child.attribute("v").value() + " ";
  EXPECT_EQ(order, "Checkpoint=second Other=o New=n ");

  // The source's first child is its text node, and only elements are accepted on either side; the
  // null target below is refused with the same code.
  EXPECT_EQ(ReplaceOrAddChilds(target.document_element(), source.document_element().first_child()), ERR_PARAM_INVALID);
  EXPECT_EQ(ReplaceOrAddChilds(pugi::xml_node(), source.document_element()), ERR_PARAM_INVALID);
}

// pugixml's allocator, made to refuse new memory pages while armed.
bool g_xmlSupportRefusePages = false;
void* xmlSupportAllocate(size_t size) {
  // Smaller requests still succeed, so just the allocation of whole pages fails.
  if (g_xmlSupportRefusePages && size >= 32768) return nullptr;
  return std::malloc(size);
}

TEST(XmlReplaceOrAddChilds, AFailedCopyIsReported) {
  pugi::xml_document target;
  pugi::xml_document source;
  pugi::xml_node into = target.append_child("T");
  pugi::xml_node from = source.append_child("S");
  // So many children do not fit into the page the target already has, so the copy must ask for
  // another one and fails partway. They are built before the allocator is swapped, so the source
  // is complete.
  for (int i = 0; i < 2000; ++i) from.append_child(("C" + std::to_string(i)).c_str());

  const auto allocate = pugi::get_memory_allocation_function();
  const auto deallocate = pugi::get_memory_deallocation_function();
  pugi::set_memory_management_functions(&xmlSupportAllocate, &std::free);
  g_xmlSupportRefusePages = true;
  korva_test::CapturedDevLog log(LogOnError);
  const int result = ReplaceOrAddChilds(into, from);
  g_xmlSupportRefusePages = false;
  // The allocation functions are global to pugixml, so later tests would be affected if they
  // stayed replaced.
  pugi::set_memory_management_functions(allocate, deallocate);

  EXPECT_EQ(result, ERR_INTERNAL_ERROR);
  EXPECT_NE(log.all().find("Replacing of Node has failed"), std::string::npos);
  // The merge is not rolled back: children copied before the failure stay in the target.
  EXPECT_GT(std::distance(into.children().begin(), into.children().end()), 0);
}

TEST(XmlDocumentEdits, LeafsRenameAttributesAndClone) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string("<R><A>1</A><B><C>2</C></B></R>"));
  const pugi::xml_node r = document.document_element();
  // B counts as having only leaves because its child C holds nothing but text. R fails the test
  // since its child B has an element below it, and a text node passes.
  EXPECT_TRUE(HasNodeOnlyLeafs(r.child("B")));
  EXPECT_FALSE(HasNodeOnlyLeafs(r));
  EXPECT_TRUE(HasNodeOnlyLeafs(r.child("A").first_child()));

  EXPECT_STREQ(RenameNode(r.child("A"), "Z").name(), "Z");
  // A text node has no name to change, so it comes back as it was, still with the value 1.
  EXPECT_STREQ(RenameNode(r.child("Z").first_child(), "Q").value(), "1");
  EXPECT_FALSE(setAttributeValue(pugi::xml_node(), "a", "1"));
  EXPECT_TRUE(setAttributeValue(r, "a", "1"));
  // The second call overwrites the attribute: reading it by name finds the first match, which
  // would still be 1 had another been appended.
  EXPECT_TRUE(setAttributeValue(r, "a", "2"));
  EXPECT_STREQ(r.attribute("a").value(), "2");
  EXPECT_THROW(setAttributeValue(r.child("Z").first_child(), "a", "1"), xpugi::xml_element_exception);

  const std::shared_ptr<pugi::xml_document> clone = CloneXMLDocument(&document);
  EXPECT_STREQ(clone->document_element().child("B").child_value("C"), "2");
  // Cloning a null pointer gives an empty document, not a null result, so the return value can be
  // dereferenced.
  EXPECT_FALSE(CloneXMLDocument(nullptr)->first_child());
}

}  // namespace
