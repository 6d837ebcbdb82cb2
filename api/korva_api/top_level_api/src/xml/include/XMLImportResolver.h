// The import resolver: completes a description document in place by
// replacing `ImportFrom` elements with what their `src` (or `default-src`)
// reference selects and reference texts in attribute values with the text
// they select. References name a registered document and an XPath
// ("Doc:/a/b", "[Doc:a/b]", "${Doc:/a/b}") or give an XPath alone, then
// evaluated at the element that holds it. One resolver serves one job and
// one thread.
#pragma once
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

// Ranges (the children of a second-level element of a registered document,
// keyed "Doc:First/Second") and node sets selected so far.
class XMLImportResolverCache {
 public:
  enum Kind { None = 0, Range = 1, NodeSet = 2 };
  Kind lookupKind(const std::string& key) const;
  // The element whose children form the range; empty when none.
  pugi::xml_node getRange(const std::string& key) const;
  const pugi::xpath_node_set* getNodeSet(const std::string& key) const;
  void storeNodeSet(const std::string& key, const pugi::xpath_node_set& set);
  void preloadRanges(const pugi::xml_node& root, const std::string& documentName, const std::string& prefix);

 private:
  std::map<std::string, pugi::xml_node> ranges_;
  std::map<std::string, pugi::xpath_node_set> nodeSets_;
};

class XMLImportResolver {
 public:
  // passMode 1: the deferred pass (resolves what the normal pass left).
  explicit XMLImportResolver(int passMode = 0);

  // Registers a private copy of the node; false for an empty node or a
  // name already registered.
  bool addDocument(const pugi::xml_node& node, const std::string& name);
  // Completes the element's subtree. Throws std::runtime_error "Recursion
  // error in <parent>/<name>" when resolves nest more than 10 deep.
  bool resolve(pugi::xml_node element);

  int depth() const { return depth_; }
  bool unresolved() const { return unresolved_; }

  // A reference split into document name and XPath. The document name is a
  // leading XML name followed by one ":"; otherwise the whole text is the
  // XPath ("child::x", "/a[@b='c:d']"). False for an empty text.
  static bool parseReference(const std::string& text, std::string& documentName, std::string& xpath);

 private:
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
  void insertItems(const std::vector<pugi::xml_node>& items, pugi::xml_node& importFrom);
  void insertText(const std::string& text, pugi::xml_node& importFrom);
  pugi::xml_node contextOf(const std::string& documentName, const pugi::xml_node& element) const;
  // Continues the walk after a removed element that nothing replaced.
  void continueAfterRemoved(pugi::xml_node& element);

  std::shared_ptr<XMLImportResolverCache> cache_;
  std::map<std::string, std::shared_ptr<pugi::xml_document>> documents_;
  int depth_ = 0;
  pugi::xml_node currentChannel_;
  int passMode_;
  bool unresolved_ = false;
  std::vector<pugi::xml_node> placeholders_;  // empty texts the walk went on from
};
