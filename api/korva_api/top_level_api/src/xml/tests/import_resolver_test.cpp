// The import resolver: references into registered documents, value
// references, variables, the two passes and nesting.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>

#include "XMLImportResolver.h"
#include "xpugi/serialize.h"

namespace {

constexpr const char* kResolverDocument =
    "<Root><A><B>x<C>y</C></B></A><V><X>12.5</X><Three>3</Three><One>1</One></V>"
    "<Ranges><R Unit='V'/><R Unit='mV'/></Ranges><AI0><ChannelProperties>both</ChannelProperties></AI0></Root>";

// A target document and a resolver with kResolverDocument as "Doc".
struct ResolverJob {
  explicit ResolverJob(const char* target, int passMode = 0) : resolver(passMode) {
    EXPECT_TRUE(source.load_string(kResolverDocument));
    EXPECT_TRUE(document.load_string(target));
    EXPECT_TRUE(resolver.addDocument(source.document_element(), "Doc"));
  }
  std::string resolved() {
    resolver.resolve(document.document_element());
    return xpugi::toString(document.document_element(), false);
  }
  pugi::xml_document source;
  pugi::xml_document document;
  XMLImportResolver resolver;
};

// Completes `document` with the document `sourceText` registered as "Doc".
void resolveWith(const std::string& sourceText, pugi::xml_document& document) {
  pugi::xml_document source;
  ASSERT_TRUE(source.load_string(sourceText.c_str()));
  XMLImportResolver resolver;
  ASSERT_TRUE(resolver.addDocument(source.document_element(), "Doc"));
  resolver.resolve(document.document_element());
}

TEST(XmlImportResolver, AttributeReferences) {
  const struct {
    const char* target;
    const char* expected;
  } cases[] = {
      {"<T v='[Doc:A/B]'/>", "<T v=\"xy\"/>"},            // the range cache: B's children
      {"<T v='[Doc:/Root/A/B]'/>", "<T v=\"xy\"/>"},      // XPath: B itself
      {"<T v='[Doc:A/B/C]'/>", "<T v=\"y\"/>"},           // a relative XPath starts at the registered element
      {"<T v='[Doc:string(V/X)]'/>", "<T v=\"12.5\"/>"},  // and so does a relative value
      {"<T v='${Doc:/Root/V/X}'/>", "<T v=\"12.5\"/>"},   // value, evaluated once more
      {"<T v='${Doc:/Root/V/Three}-${Doc:/Root/V/One}'/>", "<T v=\"2\"/>"},  // two value references
      {"<T><Label>L</Label><E v='[../Label]'/></T>", "<T><Label>L</Label><E v=\"L\"/></T>"},
      {"<T><ChannelProperties><AI0 v='[Doc:/Root/$CURRENT_CHANNEL/$CURRENT_PARENT]'/></ChannelProperties></T>",
       "<T><ChannelProperties><AI0 v=\"both\"/></ChannelProperties></T>"},
      {"<T><Ranges><E v='$CURRENT_PARENT'/></Ranges></T>", "<T><Ranges><E v=\"Ranges\"/></Ranges></T>"},
      {"<T v='Range[0]'/>", "<T v=\"Range[0]\"/>"},  // selects nothing, stays
      {"<T v='[Nowhere:/a]'/>", "<T v=\"[Nowhere:/a]\"/>"},
      {"<T v='[1 = 1]'/>", "<T v=\"[1 = 1]\"/>"},  // a boolean is no value
  };
  for (const auto& c : cases) {
    ResolverJob job(c.target);
    EXPECT_EQ(job.resolved(), c.expected) << c.target;
  }
}

TEST(XmlImportResolver, ImportFromElements) {
  const struct {
    const char* target;
    const char* expected;
  } cases[] = {
      {"<T><ImportFrom src='Doc:A/B'/></T>", "<T>x<C>y</C></T>"},
      {"<T><ImportFrom src='Doc:A'/></T>", "<T><A><B>x<C>y</C></B></A></T>"},  // below the registered Root
      {"<T><ImportFrom src='Doc:Root/A'/></T>", "<T><ImportFrom src=\"Doc:Root/A\"/></T>"},  // no Root below Root
      {"<T><ImportFrom src='Doc:/Root/Ranges/R'/></T>", "<T><R Unit=\"V\"/><R Unit=\"mV\"/></T>"},
      {"<T><ImportFrom src='Doc:/Root/None' default-src='Doc:/Root/A/B/C'/></T>", "<T><C>y</C></T>"},
      {"<T><ImportFrom src='${Doc:/Root/V/Three}'/></T>", "<T>3</T>"},
      {"<T><ImportFrom src='Doc:/Root/None'/></T>", "<T><ImportFrom src=\"Doc:/Root/None\"/></T>"},
      {"<T><ImportFrom src='Doc:/Root/None' strategy='ResolveAlways'/><L/></T>",
       "<T><L/><!--ImportFrom removed because ResolveAlways was active--></T>"},
  };
  for (const auto& c : cases) {
    ResolverJob job(c.target);
    EXPECT_EQ(job.resolved(), c.expected) << c.target;
  }
}

TEST(XmlImportResolver, DeferredWorkWaitsForTheDeferredPass) {
  const char* target =
      "<T><ImportFrom src='Doc:/Root/A/B/C' Deferred='TRUE'/><E Values-Deferred='[Doc:/Root/V/X]'/></T>";
  ResolverJob normal(target);
  const std::string afterNormal = normal.resolved();
  EXPECT_EQ(afterNormal,
            "<T><ImportFrom src=\"Doc:/Root/A/B/C\" Deferred=\"TRUE\"/><E Values-Deferred=\"[Doc:/Root/V/X]\"/></T>");
  ResolverJob deferred(afterNormal.c_str(), 1);
  EXPECT_EQ(deferred.resolved(), "<T><C>y</C><E Values=\"12.5\"/></T>");
}

// A resolve split by a source: the first resolver leaves what names "Own"
// as it stands and never consults it, also inside what it imports; the
// second completes only that; together they give the resolve of both.
TEST(XmlImportResolver, AResolveSplitBySourceCompletesAsOneResolve) {
  pugi::xml_document own;
  ASSERT_TRUE(own.load_string("<Own><Slot>7</Slot></Own>"));
  pugi::xml_document source;
  ASSERT_TRUE(source.load_string(
      "<Root><A><B>x<C>y</C></B></A><Part><S><ImportFrom src='Own:string(/Own/Slot)'/></S></Part></Root>"));
  const char* target =
      "<T><ImportFrom src='Doc:/Root/A/B/C'/><N><ImportFrom src='Own:string(/Own/Slot)'/></N>"
      "<M><ImportFrom src='Own:/Own/Missing' default-src='Doc:/Root/A/B/C'/></M><E v='[Own:/Own/Slot]' w='[Doc:A/B]'/>"
      "<ImportFrom src='Doc:/Root/Part/S'/></T>";
  const auto resolve = [&](pugi::xml_document& document, std::optional<XMLImportResolver::SourceFilter> filter) {
    XMLImportResolver resolver;
    if (filter) resolver.filterSource("Own", *filter);
    EXPECT_TRUE(resolver.addDocument(source.document_element(), "Doc"));
    EXPECT_TRUE(resolver.addDocument(own.document_element(), "Own"));
    resolver.resolve(document.document_element());
    return resolver.consulted("Own");
  };
  pugi::xml_document whole, split;
  ASSERT_TRUE(whole.load_string(target));
  ASSERT_TRUE(split.load_string(target));
  EXPECT_TRUE(resolve(whole, std::nullopt));
  EXPECT_FALSE(resolve(split, XMLImportResolver::SourceFilter::Leave));
  EXPECT_EQ(xpugi::toString(split.document_element(), false),
            "<T><C>y</C><N><ImportFrom src=\"Own:string(/Own/Slot)\"/></N>"
            "<M><ImportFrom src=\"Own:/Own/Missing\" default-src=\"Doc:/Root/A/B/C\"/></M>"
            "<E v=\"[Own:/Own/Slot]\" w=\"xy\"/><S><ImportFrom src=\"Own:string(/Own/Slot)\"/></S></T>");
  EXPECT_TRUE(resolve(split, XMLImportResolver::SourceFilter::Only));
  EXPECT_EQ(xpugi::toString(split.document_element(), false), xpugi::toString(whole.document_element(), false));
  EXPECT_EQ(xpugi::toString(whole.document_element(), false),
            "<T><C>y</C><N>7</N><M><C>y</C></M><E v=\"7\" w=\"xy\"/><S>7</S></T>");
}

TEST(XmlImportResolver, AnImportCycleEndsAtTheEleventhNestedResolve) {
  pugi::xml_document source;
  ASSERT_TRUE(source.load_string("<R><X><ImportFrom src='Doc:/R/X'/></X></R>"));
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string("<T><ImportFrom src='Doc:/R/X'/></T>"));
  XMLImportResolver resolver;
  ASSERT_TRUE(resolver.addDocument(source.document_element(), "Doc"));
  EXPECT_FALSE(resolver.addDocument(source.document_element(), "Doc"));
  EXPECT_FALSE(resolver.addDocument(pugi::xml_node(), "Other"));
  try {
    resolver.resolve(document.document_element());
    ADD_FAILURE() << "no recursion error";
  } catch (const std::runtime_error& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with("Recursion error in ")) << error.what();
  }
  EXPECT_EQ(resolver.depth(), 0);
}

// References that select text or nodes holding them again: each resolves
// to a bounded text, and a resolve that would grow its document without
// end stops with the recursion error, naming the element, the reference
// and the document. A large import of a registered document is no such
// growth: the bound counts the registered documents as input.
TEST(XmlImportResolver, GrowthThroughReferencesIsBounded) {
  std::string doubling = "<T><S v='" + std::string(1000, 's') + "'/>";
  for (int i = 0; i < 24; ++i) doubling += "<E v='[//@v]'/>";
  doubling += "</T>";
  std::string fanOut = "<R>";
  for (int level = 0; level < 6; ++level) {
    fanOut += "<L" + std::to_string(level) + ">";
    for (int i = 0; i < 12; ++i) fanOut += "<ImportFrom src='Doc:/R/L" + std::to_string(level + 1) + "'/>";
    fanOut += "</L" + std::to_string(level) + ">";
  }
  fanOut += "<L6><x/></L6></R>";
  std::string large = "<R><Big>";
  for (int i = 0; i < 5000; ++i) large += "<I n='" + std::to_string(i) + "'>" + std::string(20, 'i') + "</I>";
  large += "</Big></R>";
  std::string tenImports = "<T>";
  for (int i = 0; i < 10; ++i) tenImports += "<ImportFrom src='Doc:/R/Big'/>";
  tenImports += "</T>";
  const struct {
    const char* what;
    std::string source, target;
    const char* error;          // none: the resolve completes, with
    const char* resolvedStart;  // the start of the resolved document
    std::size_t children;       // and its root's children
  } cases[] = {
      // The text selected holds the reference twice: it is not read again.
      {"a value holding its own reference", "<Root><V><X>${Doc:/Root/V/X}-${Doc:/Root/V/X}</X></V></Root>",
       "<T w='${Doc:/Root/V/X}-${Doc:/Root/V/X}'/>", nullptr, "<T w=\"${Doc:/Root/V/X}-${Doc:/Root/V/X}\"/>", 0},
      // Each attribute selects all of them, its own and the ones before.
      {"attributes selecting each other", "<R/>", doubling, "Recursion error in T/E: the reference '[//@v]' ", "", 0},
      // Six levels of twelve imports each: 12^6 copies.
      {"imports that fan out", fanOut, "<T><ImportFrom src='Doc:/R/L0'/></T>", "Recursion error in L", "", 0},
      {"a large registered document imported ten times", large, tenImports, nullptr, "<T><Big><I n=\"0\">iiii", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pugi::xml_document source, document;
    ASSERT_TRUE(source.load_string(c.source.c_str()));
    ASSERT_TRUE(document.load_string(c.target.c_str()));
    XMLImportResolver resolver;
    ASSERT_TRUE(resolver.addDocument(source.document_element(), "Doc"));
    try {
      resolver.resolve(document.document_element());
      ASSERT_EQ(c.error, nullptr) << "no recursion error";
      EXPECT_TRUE(xpugi::toString(document.document_element(), false).starts_with(c.resolvedStart));
      const auto children = document.document_element().children();
      EXPECT_EQ(static_cast<std::size_t>(std::distance(children.begin(), children.end())), c.children);
    } catch (const std::runtime_error& error) {
      ASSERT_NE(c.error, nullptr) << error.what();
      EXPECT_TRUE(std::string(error.what()).starts_with(c.error)) << error.what();
      EXPECT_NE(std::string(error.what()).find(" (document T)"), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find("' grows the document by more than "), std::string::npos)
          << error.what();
    }
    EXPECT_EQ(resolver.depth(), 0);
  }
}

// A document read where it stands stays as it was, also when an import from
// it must be resolved: that happens in a private copy.
TEST(XmlImportResolver, ASharedDocumentIsNeverChanged) {
  pugi::xml_document shared;
  ASSERT_TRUE(shared.load_string("<Root><Set><Item v='[Doc:/Root/Label]'><Sub/></Item></Set><Label>L</Label></Root>"));
  const std::string before = xpugi::toString(shared.document_element(), false);
  for (int passMode : {0, 1}) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string("<T><ImportFrom src='Doc:/Root/Set/Item'/><U v='[Doc:Set/Item]'/></T>"));
    XMLImportResolver resolver(passMode);
    ASSERT_TRUE(resolver.addDocument(shared.document_element(), "Doc"));
    resolver.resolve(document.document_element());
    EXPECT_EQ(xpugi::toString(document.document_element(), false), "<T><Item v=\"L\"><Sub/></Item><U v=\"\"/></T>");
    EXPECT_EQ(xpugi::toString(shared.document_element(), false), before);
  }
}

// A registered document the resolve changes is read as it was registered:
// here the resolved document itself.
TEST(XmlImportResolver, TheResolvedDocumentIsReadAsItWasRegistered) {
  pugi::xml_document source;
  ASSERT_TRUE(source.load_string(kResolverDocument));
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string("<T><ImportFrom src='Doc:/Root/V/Three'/><E v='[Self:/T/ImportFrom/@src]'/></T>"));
  XMLImportResolver resolver;
  ASSERT_TRUE(resolver.addDocument(source.document_element(), "Doc"));
  ASSERT_TRUE(resolver.addDocument(document.document_element(), "Self"));
  resolver.resolve(document.document_element());
  EXPECT_EQ(xpugi::toString(document.document_element(), false), "<T><Three>3</Three><E v=\"Doc:/Root/V/Three\"/></T>");
}

// The channel "$CURRENT_CHANNEL" names after an import: the walk over an
// imported `ChannelProperties` element leaves none current.
TEST(XmlImportResolver, AnImportedChannelListEndsTheCurrentChannel) {
  const struct {
    const char* source;
    const char* expected;
  } cases[] = {
      {"<R><Part><X v='1'/></Part></R>",
       "<T><ChannelProperties><AI0><X v=\"1\"/><E v=\"AI0\"/></AI0></ChannelProperties></T>"},
      {"<R><Part><ChannelProperties><AI5><Y/></AI5></ChannelProperties></Part></R>",
       "<T><ChannelProperties><AI0><ChannelProperties><AI5><Y/></AI5></ChannelProperties>"
       "<E v=\"$CURRENT_CHANNEL\"/></AI0></ChannelProperties></T>"},
  };
  for (const auto& c : cases) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(
        "<T><ChannelProperties><AI0><ImportFrom src='Doc:/R/Part/*'/><E v='$CURRENT_CHANNEL'/></AI0>"
        "</ChannelProperties></T>"));
    resolveWith(c.source, document);
    EXPECT_EQ(xpugi::toString(document.document_element(), false), c.expected) << c.source;
  }
}

TEST(XmlImportResolver, OnlyALeadingNameAndOneColonNameADocument) {
  const struct {
    const char* text;
    const char* document;
    const char* xpath;
  } cases[] = {
      {"Doc:/Root/A", "Doc", "/Root/A"},  {"[Doc:A/B]", "Doc", "A/B"},          {"[../Label]", "", "../Label"},
      {"child::x", "", "child::x"},       {"/a[@b='a:b']", "", "/a[@b='a:b']"}, {"'a:b'", "", "'a:b'"},
      {"${Doc:/V/X}", "", "${Doc:/V/X}"}, {"my-doc.2:x", "my-doc.2", "x"},
  };
  for (const auto& c : cases) {
    std::string document, xpath;
    ASSERT_TRUE(XMLImportResolver::parseReference(c.text, document, xpath)) << c.text;
    EXPECT_EQ(document, c.document) << c.text;
    EXPECT_EQ(xpath, c.xpath) << c.text;
  }
  std::string document, xpath;
  EXPECT_FALSE(XMLImportResolver::parseReference("", document, xpath));
}

// `count` empty elements: enough of them fill whole memory pages of the
// document, so a node removed with them is really freed and a handle still
// held to it reads freed memory.
std::string padding(const char* name, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string("<") + name + "/>";
  return text;
}

// The channel an import into a channel sees, before and after the import.
// An imported element that stands below "ChannelProperties" in its own
// document is resolved in a holder that is a channel itself while it is
// resolved; once the holder is gone the channel is the one the walk set.
TEST(XmlImportResolver, TheChannelOfTheWalkOutlivesAnImportFromBelowChannelProperties) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(
      "<T><ChannelProperties><AI1><ImportFrom src='Doc:/R/ChannelProperties/AI0'/><E v='$CURRENT_CHANNEL'/>"
      "<ImportFrom src='Doc:/R/ChannelProperties/AI0'/><F v='$CURRENT_CHANNEL'/></AI1></ChannelProperties></T>"));
  resolveWith(
      "<R><ChannelProperties><AI0><X v='$CURRENT_PARENT'/>" + padding("c", 600) + "</AI0></ChannelProperties></R>",
      document);
  const pugi::xml_node channel = document.document_element().first_child().first_child();
  EXPECT_STREQ(channel.child("E").attribute("v").value(), "AI1");
  EXPECT_STREQ(channel.child("F").attribute("v").value(), "AI1");
  EXPECT_STREQ(channel.child("AI0").child("X").attribute("v").value(), "AI0");
}

// An import that stands as a channel itself: the channel goes over to the
// element that replaces it, as the next walk finds it, and ends when the
// walk leaves that element; the removed import is never read again.
TEST(XmlImportResolver, AnImportStandingAsAChannelHandsTheChannelToItsReplacement) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string("<T><ChannelProperties/><E v='$CURRENT_CHANNEL'/></T>"));
  // Imports made in place, names and all, each filling more than a memory
  // page of the document: the removed ones are really freed.
  pugi::xml_node list = document.document_element().child("ChannelProperties");
  for (int i = 0; i < 3; ++i) {
    pugi::xml_node import = list.append_child("ImportFrom");
    import.append_attribute("src") = "Doc:/R/Part/AI3";
    for (int p = 0; p < 600; ++p) import.append_child("p");
  }
  resolveWith("<R><Part><AI3><X v='[Doc:/R/Gains/$CURRENT_CHANNEL]'/></AI3></Part><Gains><AI3>5</AI3></Gains></R>",
              document);
  int channels = 0;
  for (const pugi::xml_node& channel : document.document_element().child("ChannelProperties").children()) {
    EXPECT_STREQ(channel.name(), "AI3");
    EXPECT_STREQ(channel.child("X").attribute("v").value(), "5");
    ++channels;
  }
  EXPECT_EQ(channels, 3);
  // No channel is current after the channel list.
  EXPECT_STREQ(document.document_element().child("E").attribute("v").value(), "$CURRENT_CHANNEL");
}

// What a reference selects while an import is resolved in its holder may
// hold nodes of that holder (here "//G1" finds the copy being resolved as
// well as the element it was copied from). Such a selection is not kept
// for later references: the holder and its nodes are freed once the copy
// is inserted, and every later import evaluates the reference anew.
TEST(XmlImportResolver, ASelectionOfNodesInAnImportBeingResolvedIsNotKept) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(
      "<T><ImportFrom src='Doc:/R/Chans/AI0'/><ImportFrom src='Doc:/R/Chans/AI0'/><ImportFrom src='Doc:/R/Chans/AI0'/>"
      "</T>"));
  resolveWith("<R><Chans><AI0>" + padding("c", 600) + "<Gains><G1>5</G1></Gains><X v='[Doc://G1]'/></AI0></Chans></R>",
              document);
  int imports = 0;
  for (const pugi::xml_node& imported : document.document_element().children("AI0")) {
    EXPECT_STREQ(imported.child("X").attribute("v").value(), "55");
    ++imports;
  }
  EXPECT_EQ(imports, 3);
}

// The element a resolve starts at may be an import itself. Once it is
// replaced the walks go on below what replaced it, never below the removed
// element (its children here fill memory pages, so they are really freed).
TEST(XmlImportResolver, AnImportAtTheStartOfTheResolveIsWalkedNoMore) {
  const struct {
    const char* src;
    const char* strategy;
    const char* expected;
  } cases[] = {
      {"Doc:/R/A", nullptr, "<A><B v=\"7\"/></A>"},  // replaced by the nodes it selects
      {"Doc:/R/None", "ResolveAlways", "<!--ImportFrom removed because ResolveAlways was active-->"},
      {"Doc:/R/A/B/@v", nullptr, ""},  // an attribute: nothing takes its place
  };
  for (const auto& c : cases) {
    pugi::xml_document document;
    pugi::xml_node import = document.append_child("ImportFrom");
    import.append_attribute("src") = c.src;
    if (c.strategy) import.append_attribute("strategy") = c.strategy;
    for (int p = 0; p < 600; ++p) import.append_child("p").append_attribute("v") = "$CURRENT_PARENT";
    resolveWith("<R><A><B v='[Doc:/R/V]'/></A><V>7</V></R>", document);
    EXPECT_EQ(xpugi::toString(document, false), c.expected) << c.src;
  }
}

}  // namespace
