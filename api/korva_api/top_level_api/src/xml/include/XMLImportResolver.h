// The import resolver: completes a description document in place by
// replacing `ImportFrom` elements with what their `src` (or `default-src`)
// reference selects and reference texts in attribute values with the text
// they select. References name a registered document and an XPath
// ("Doc:/a/b", "[Doc:a/b]", "${Doc:/a/b}") or give an XPath alone, then
// evaluated at the element that holds it. A relative XPath of a named
// document is evaluated at the registered element ("Variable:ChnCnt" is the
// registered Variable's ChnCnt), an absolute one from its document's root.
// One resolver serves one job and one thread.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The node sets selected so far, by reference key ("Doc:xpath").
class XMLImportResolverCache {
 public:
  const pugi::xpath_node_set* getNodeSet(const std::string& key) const;
  void storeNodeSet(const std::string& key, const pugi::xpath_node_set& set);
  // Every stored node of the tree below `from` is replaced by the node at
  // the same place below `to` (a copy of that tree).
  void moveToCopy(const pugi::xml_node& from, const pugi::xml_node& to);

 private:
  std::map<std::string, pugi::xpath_node_set> nodeSets_;
};

class XMLImportResolver {
 public:
  // passMode 1: the deferred pass (resolves what the normal pass left).
  explicit XMLImportResolver(int passMode = 0);

  // Registers the node; false for an empty node or a name already
  // registered. The root element of a document that holds nothing else is
  // read where it stands (it must outlive the job and may be shared: it is
  // never changed, an import that must be resolved where it stands works in
  // a private copy made then); any other node, and a document the resolved
  // element belongs to, is read from a private copy made at the
  // registration or at the start of the resolve.
  bool addDocument(const pugi::xml_node& node, const std::string& name);
  // Completes the element's subtree. Throws std::runtime_error "Recursion
  // error in <parent>/<name>" when resolves nest more than 10 deep, and
  // "Recursion error in <parent>/<name>: the reference '<text>' ..." naming
  // the reference and the document when a reference resolves to more than
  // 1 MB of text or one resolve would grow its document by more than 16
  // times its input (the subtree and the registered documents; 1 MB at
  // least).
  bool resolve(pugi::xml_node element);

  // Splits a resolve in two: `Leave` leaves every import and attribute
  // reference whose reference texts name the document ("Name:") as it
  // stands, so the resolve neither consults nor depends on it; `Only`
  // resolves those alone, as a later resolver of the same documents does
  // to complete what the first one left.
  enum class SourceFilter { Leave, Only };
  void filterSource(const std::string& name, SourceFilter filter);

  int depth() const { return depth_; }
  bool unresolved() const { return unresolved_; }
  // Whether the resolves so far looked the named document up (found or
  // not): what they made does not depend on a document they never
  // consulted, whatever it holds.
  bool consulted(const std::string& name) const { return consulted_.count(name) != 0; }

  // A reference split into document name and XPath. The document name is a
  // leading XML name followed by one ":"; otherwise the whole text is the
  // XPath ("child::x", "/a[@b='c:d']"). False for an empty text.
  static bool parseReference(const std::string& text, std::string& documentName, std::string& xpath);

 private:
  // Walks the subtree of `start`; leaves `start` at what replaced it.
  void walkSubtree(pugi::xml_node& start);
  void visitElement(pugi::xml_node& element);
  void leaveElement(pugi::xml_node& element);
  void processAttributes(pugi::xml_node& element);
  void processImportFrom(pugi::xml_node& element);
  bool selectNodes(const std::string& documentName, const pugi::xml_node& context, const std::string& xpath,
                   pugi::xpath_node_set& nodes);
  bool selectValue(const std::string& documentName, const pugi::xml_node& context, const std::string& xpath,
                   std::string& value);
  template <class Use>
  bool evaluateAt(const char* step, const std::string& documentName, const pugi::xml_node& context,
                  const std::string& xpath, Use use);
  std::string resolveValueReferences(const pugi::xml_node& context, const std::string& text, bool evaluate);
  std::string substituteVariables(const pugi::xml_node& element, const std::string& text) const;
  // Sets the attribute to the resolved text (none: too long), counted as
  // growth of the resolve.
  void setResolved(pugi::xml_attribute& attribute, std::optional<std::string> text, const pugi::xml_node& element,
                   std::string_view reference);
  // The bounds of what references make: throw the recursion error.
  void checkResolvedText(std::size_t size, const pugi::xml_node& element, std::string_view reference) const;
  void addGrowth(std::size_t bytes, const pugi::xml_node& element, std::string_view reference);
  [[noreturn]] void throwGrowthError(const pugi::xml_node& element, std::string_view reference,
                                     const std::string& what) const;
  // Items selected from the named document (empty: from the resolved tree).
  void insertItems(const std::vector<pugi::xml_node>& items, const std::string& documentName,
                   pugi::xml_node& importFrom);
  // Inserts a copy of the element before importFrom when resolving it
  // changes nothing in it; false, with nothing inserted, otherwise.
  bool insertUnchangedCopy(const pugi::xml_node& node, pugi::xml_node importFrom, pugi::xml_node& inserted);
  // Whether the resolve acts on the element itself (an import or an
  // attribute it completes).
  bool changesWhenResolved(const pugi::xml_node& element) const;
  // The node that stands for `node` in the private copy of the named
  // document, made now when the document was read where it stands.
  pugi::xml_node inPrivateCopy(const pugi::xml_node& node, const std::string& documentName);
  // The children of the "Doc:First/Second" element.
  pugi::xml_node rangeOf(const std::string& documentName, const std::string& xpath) const;
  void insertText(const std::string& text, pugi::xml_node& importFrom);
  pugi::xml_node contextOf(const std::string& documentName, const pugi::xml_node& element) const;
  // Stores a selection in the cache unless it holds nodes of a holder.
  void keepSelection(const std::string& key, const pugi::xpath_node_set& nodes);
  // Continues the walk after a removed element that nothing replaced.
  void continueAfterRemoved(pugi::xml_node& element);

  // A registered document: the node as registered, and the private copy
  // that is read instead once there is one.
  struct Source {
    pugi::xml_node node;
    std::shared_ptr<pugi::xml_document> copy;
    bool readInPlace = false;  // registered without a copy
    // The registered element: a relative query of the document
    // ("Doc:First/Second") starts there, as its ranges do, and an absolute
    // one ("Doc:/Root/First") at the document around it.
    pugi::xml_node context() const { return root(); }
    pugi::xml_node root() const { return copy ? copy->first_child() : node; }
  };
  void makePrivateCopy(Source& source);
  // Whether the source filter leaves the reference texts to another resolver.
  bool filteredOut(std::string_view first, std::string_view second = {}) const;

  std::shared_ptr<XMLImportResolverCache> cache_;
  std::map<std::string, Source> documents_;
  mutable std::set<std::string> consulted_;  // the document names the resolves looked up
  int depth_ = 0;
  // What the outermost resolve running has added, and its bound.
  std::size_t grown_ = 0;
  std::size_t inputBytes_ = 0;
  std::size_t growthLimit_ = 0;
  bool growthLimitMeasured_ = false;
  std::string resolvedDocument_;  // its document element's name
  pugi::xml_node currentChannel_;
  int passMode_;
  std::string filteredSource_;  // "Name:", empty without a filter
  SourceFilter sourceFilter_ = SourceFilter::Leave;
  bool unresolved_ = false;
  std::vector<pugi::xml_node> placeholders_;  // empty texts the walk went on from
  std::vector<pugi::xml_node> holders_;       // elements imports are resolved in, while they are
  pugi::xml_node unchangedImport_;            // the last copy of the latest import, when nothing in it changes
  bool unchangedImportLeavesChannel_ = true;  // whether walking that copy leaves the current channel as it is
};
