// The import resolver over pugixml's XPath and the xpugi tree walk.
#include "XMLImportResolver.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "ApiLog.h"
#include "signatures/SharedSignatures.h"
#include "signatures/XmlDocumentSignatures.h"
#include "xpugi/text.h"
#include "xpugi/tree_walker.h"

namespace {

constexpr int kMaxResolveNesting = 10;
constexpr const char* kDeferredMark = "-Deferred";
constexpr const char* kCurrentParent = "$CURRENT_PARENT";
constexpr const char* kCurrentChannel = "$CURRENT_CHANNEL";
constexpr unsigned kElementsOnly = 1u << (pugi::node_element - 1);

bool isImportNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isImportNameChar(char c) {
  return isImportNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.';
}

bool startsAndEndsAsValueReference(std::string_view text) {
  return text.size() >= 3 && text.substr(0, 2) == "${" && text.back() == '}';
}

// A double as text with 17 significant digits, as a lexical cast writes it.
std::string importNumberText(double number) {
  if (std::isnan(number)) return std::signbit(number) ? "-nan" : "nan";
  if (std::isinf(number)) return number < 0 ? "-inf" : "inf";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", number);
  return buffer;
}

std::string concatenatedText(const pugi::xpath_node_set& set) {
  std::string text;
  for (const pugi::xpath_node& item : set) text += xpugi::getText(item);
  return text;
}

std::string concatenatedChildText(const pugi::xml_node& range) {
  std::string text;
  for (const pugi::xml_node& child : range.children()) text += xpugi::getText(child);
  return text;
}

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

std::string referenceKey(const std::string& documentName, const std::string& xpath) {
  return documentName.empty() ? xpath : documentName + ":" + xpath;
}

}  // namespace

// --- the cache ---------------------------------------------------------------

XMLImportResolverCache::Kind XMLImportResolverCache::lookupKind(const std::string& key) const {
  if (ranges_.count(key)) return Range;
  if (nodeSets_.count(key)) return NodeSet;
  return None;
}

pugi::xml_node XMLImportResolverCache::getRange(const std::string& key) const {
  const auto found = ranges_.find(key);
  return found == ranges_.end() ? pugi::xml_node() : found->second;
}

const pugi::xpath_node_set* XMLImportResolverCache::getNodeSet(const std::string& key) const {
  const auto found = nodeSets_.find(key);
  return found == nodeSets_.end() ? nullptr : &found->second;
}

void XMLImportResolverCache::storeNodeSet(const std::string& key, const pugi::xpath_node_set& set) {
  nodeSets_.emplace(key, set);
}

void XMLImportResolverCache::preloadRanges(const pugi::xml_node& root, const std::string& documentName,
                                           const std::string& prefix) {
  const std::string head =
      (documentName.empty() ? std::string() : documentName + ":") + (prefix.empty() ? std::string() : prefix + "/");
  for (const pugi::xml_node& first : root.children()) {
    if (first.type() != pugi::node_element) continue;
    for (const pugi::xml_node& second : first.children()) {
      if (second.type() != pugi::node_element) continue;
      ranges_.emplace(head + first.name() + "/" + second.name(), second);
    }
  }
}

// --- the resolver ------------------------------------------------------------

XMLImportResolver::XMLImportResolver(int passMode)
    : cache_(std::make_shared<XMLImportResolverCache>()), passMode_(passMode) {}

bool XMLImportResolver::addDocument(const pugi::xml_node& node, const std::string& name) {
  if (!node || documents_.count(name)) return false;
  auto document = std::make_shared<pugi::xml_document>();
  const pugi::xml_node copy = document->append_copy(node);
  if (!copy) return false;
  documents_.emplace(name, document);
  cache_->preloadRanges(copy, name, std::string());
  return true;
}

bool XMLImportResolver::parseReference(const std::string& text, std::string& documentName, std::string& xpath) {
  documentName.clear();
  xpath.clear();
  if (text.empty()) return false;
  if (startsAndEndsAsValueReference(text)) {
    xpath = text;
    return true;
  }
  std::string body = text;
  if (body.size() >= 2 && body.front() == '[' && body.back() == ']') body = body.substr(1, body.size() - 2);
  // Only a leading name and a single colon name a document: an axis
  // ("child::x") or a colon in a literal or predicate belongs to the XPath.
  std::size_t end = 0;
  if (!body.empty() && isImportNameStart(body[0])) {
    while (end < body.size() && isImportNameChar(body[end])) ++end;
  }
  if (end > 0 && end + 1 < body.size() && body[end] == ':' && body[end + 1] != ':') {
    documentName = body.substr(0, end);
    xpath = body.substr(end + 1);
  } else {
    xpath = body;
  }
  return true;
}

bool XMLImportResolver::resolve(pugi::xml_node element) {
  struct DepthGuard {
    int& depth;
    ~DepthGuard() { --depth; }
  } guard{++depth_};
  if (depth_ > kMaxResolveNesting)
    throw std::runtime_error(std::string("Recursion error in ") + element.parent().name() + "/" + element.name());

  xpugi::Traversal::special::TreeWalker walker(
      kElementsOnly, [this](pugi::xml_node& node, unsigned) { visitElement(node); },
      [this](pugi::xml_node& node, unsigned) { leaveElement(node); });
  // Each walk removes the placeholders it went on from, not those of the
  // walk it is nested in.
  auto walk = [&] {
    const std::size_t mark = placeholders_.size();
    xpugi::Traversal::special::traverse(element, walker);
    for (std::size_t i = mark; i < placeholders_.size(); ++i) placeholders_[i].parent().remove_child(placeholders_[i]);
    placeholders_.resize(mark);
  };
  walk();
  if (unresolved_) walk();
  return true;
}

void XMLImportResolver::visitElement(pugi::xml_node& element) {
  // Compared in place: most names differ in their first characters.
  if (std::strcmp(element.parent().name(), "ChannelProperties") == 0) currentChannel_ = element;
  if (std::strcmp(element.name(), "ImportFrom") == 0)
    processImportFrom(element);
  else if (element.first_attribute())
    processAttributes(element);
}

void XMLImportResolver::leaveElement(pugi::xml_node& element) {
  if (element == currentChannel_) currentChannel_ = pugi::xml_node();
}

void XMLImportResolver::processAttributes(pugi::xml_node& element) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "XMLImportResolver::processAttributes");
  for (pugi::xml_attribute attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute()) {
    const std::string_view name = attribute.name();
    if (const std::size_t mark = name.find(kDeferredMark); mark != std::string_view::npos) {
      if (passMode_ != 1) continue;
      std::string undeferred(name);
      undeferred.erase(mark, std::string_view(kDeferredMark).size());
      attribute.set_name(undeferred.c_str());
    }
    // Most values are plain: they are looked at in place and copied only
    // when they refer to something.
    const std::string_view valueText = attribute.value();
    if (valueText == kCurrentParent || valueText == kCurrentChannel) {
      attribute.set_value(substituteVariables(element, std::string(valueText)).c_str());
      continue;
    }
    const std::size_t open = valueText.find('[');
    const std::size_t close = valueText.find(']');
    const bool bracketed = open != std::string_view::npos && close != std::string_view::npos && open < close;
    if (!bracketed && !startsAndEndsAsValueReference(valueText)) continue;
    const std::string value(valueText);

    std::string documentName, xpath;
    if (!parseReference(value, documentName, xpath)) return;
    const std::string expression = resolveValueReferences(element, xpath, xpath.find("${") != std::string::npos);
    if (expression.empty()) continue;
    const std::string key = referenceKey(documentName, expression);
    if (!documentName.empty()) {
      const XMLImportResolverCache::Kind kind = cache_->lookupKind(key);
      if (kind == XMLImportResolverCache::Range) {
        attribute.set_value(concatenatedChildText(cache_->getRange(key)).c_str());
        continue;
      }
      if (kind == XMLImportResolverCache::NodeSet) {
        attribute.set_value(concatenatedText(*cache_->getNodeSet(key)).c_str());
        continue;
      }
    }
    pugi::xpath_node_set nodes;
    if (selectNodes(documentName, element, expression, nodes)) {
      cache_->storeNodeSet(key, nodes);
      attribute.set_value(concatenatedText(nodes).c_str());
      continue;
    }
    std::string text;
    if (selectValue(documentName, element, expression, text)) {
      attribute.set_value(text.c_str());
      continue;
    }
    KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                    "Warning: processAttributes returned empty nodeset!  std::string xpath_expr = '{}',", expression);
    unresolved_ = true;
    return;
  }
}

void XMLImportResolver::processImportFrom(pugi::xml_node& element) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "XMLImportResolver::processImportFrom");
  if (passMode_ != 1) {
    const std::string deferred = element.attribute("Deferred").value();
    if (deferred.size() == 4 && (deferred[0] | 0x20) == 't' && (deferred[1] | 0x20) == 'r' &&
        (deferred[2] | 0x20) == 'u' && (deferred[3] | 0x20) == 'e')
      return;
  }
  if (!element.attribute("src")) return;
  std::string documentName, xpath, secondName, secondXpath;
  if (!parseReference(element.attribute("src").value(), documentName, xpath)) return;
  const std::string defaultSource = element.attribute("default-src").value();
  if (!defaultSource.empty()) parseReference(defaultSource, secondName, secondXpath);
  const bool valueReference = xpath.find("${") != std::string::npos;
  const std::string expression = resolveValueReferences(element, xpath, valueReference);
  if (expression.empty()) return;
  const std::string key = referenceKey(documentName, expression);

  std::vector<pugi::xml_node> items;
  if (!documentName.empty()) {
    const XMLImportResolverCache::Kind kind = cache_->lookupKind(key);
    if (kind == XMLImportResolverCache::Range) {
      for (const pugi::xml_node& node : cache_->getRange(key).children()) items.push_back(node);
      insertItems(items, element);
      return;
    }
    if (kind == XMLImportResolverCache::NodeSet) {
      for (const pugi::xpath_node& item : *cache_->getNodeSet(key))
        items.push_back(item.attribute() ? pugi::xml_node() : item.node());
      insertItems(items, element);
      return;
    }
  }
  pugi::xpath_node_set nodes;
  std::string text;
  auto insertSet = [&](const pugi::xpath_node_set& set) {
    for (const pugi::xpath_node& item : set) items.push_back(item.attribute() ? pugi::xml_node() : item.node());
    insertItems(items, element);
  };
  if (selectNodes(documentName, element, expression, nodes)) {
    if (!valueReference) cache_->storeNodeSet(key, nodes);
    insertSet(nodes);
    return;
  }
  if (selectValue(documentName, element, expression, text)) return insertText(text, element);
  if (selectNodes(secondName, element, secondXpath, nodes)) return insertSet(nodes);
  if (selectValue(secondName, element, secondXpath, text)) return insertText(text, element);

  KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                  "Warning: ProcessImportFrom returned empty nodeset!  std::string xpath_expr = '{}',", expression);
  unresolved_ = true;
  if (std::string_view(element.attribute("strategy").value()) == "ResolveAlways") {
    pugi::xml_node parent = element.parent();
    pugi::xml_node comment = parent.append_child(pugi::node_comment);
    comment.set_value("ImportFrom removed because ResolveAlways was active");
    parent.remove_child(element);
    element = comment;
  }
}

pugi::xml_node XMLImportResolver::contextOf(const std::string& documentName, const pugi::xml_node& element) const {
  if (documentName.empty()) return element;
  const auto found = documents_.find(documentName);
  return found == documents_.end() ? pugi::xml_node() : *found->second;
}

// Compiles the XPath and hands the query and its context to `use`; false
// for an empty XPath, an unknown document or a query that does not compile.
template <class Use>
bool XMLImportResolver::evaluateAt(const char* step, const std::string& documentName, const pugi::xml_node& context,
                                   const std::string& xpath, Use use) {
  korva_trace::ImportSelectTrace trace(getDevLogger(), 4, __FILE__, __LINE__, step, documentName, xpath);
  if (xpath.empty()) return false;
  const pugi::xml_node at = contextOf(documentName, context);
  if (!at) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Warning: No context registered!");
    return false;
  }
  try {
    const pugi::xpath_query query(xpath.c_str());
    return use(query, at);
  } catch (const pugi::xpath_exception& error) {
    KORVA_TRACE_LOG(
        trace, LogDeveloperDebug,
        "Warning: xpath expression error!  std::string xpath_expr = '{}', const char* e.what() = '{}' ({}),", xpath,
        error.what(), static_cast<const void*>(error.what()));
  }
  return false;
}

bool XMLImportResolver::selectNodes(const std::string& documentName, const pugi::xml_node& context,
                                    const std::string& xpath, pugi::xpath_node_set& nodes) {
  return evaluateAt("XMLImportResolver::selectNodes", documentName, context, xpath,
                    [&](const pugi::xpath_query& query, const pugi::xml_node& at) {
                      if (query.return_type() != pugi::xpath_type_node_set) return false;
                      nodes = query.evaluate_node_set(at);
                      nodes.sort();
                      return !nodes.empty();
                    });
}

bool XMLImportResolver::selectValue(const std::string& documentName, const pugi::xml_node& context,
                                    const std::string& xpath, std::string& value) {
  return evaluateAt("XMLImportResolver::selectValue", documentName, context, xpath,
                    [&](const pugi::xpath_query& query, const pugi::xml_node& at) {
                      if (query.return_type() == pugi::xpath_type_number)
                        value = importNumberText(query.evaluate_number(at));
                      else if (query.return_type() == pugi::xpath_type_string)
                        value = query.evaluate_string(at);
                      else
                        return false;
                      return !value.empty();
                    });
}

std::string XMLImportResolver::resolveValueReferences(const pugi::xml_node& context, const std::string& text,
                                                      bool evaluate) {
  if (!evaluate) return substituteVariables(context, text);
  // Every "${...}" on its own, each up to its first "}".
  std::string result = text;
  std::size_t from = 0;
  while (true) {
    const std::size_t open = result.find("${", from);
    if (open == std::string::npos) break;
    const std::size_t close = result.find('}', open + 2);
    if (close == std::string::npos) break;
    const std::string whole = result.substr(open, close - open + 1);
    std::string documentName, xpath;
    parseReference(whole.substr(2, whole.size() - 3), documentName, xpath);
    xpath = substituteVariables(context, xpath);
    pugi::xpath_node_set nodes;
    if (selectNodes(documentName, context, xpath, nodes)) {
      const std::string value = xpugi::getText(nodes.first());
      replaceAll(result, whole, value);
      from = open + value.size();
    } else {
      from = close + 1;
    }
  }
  return result;
}

std::string XMLImportResolver::substituteVariables(const pugi::xml_node& element, const std::string& text) const {
  std::string result = text;
  // The channel first: "$CURRENT_PARENT" is no part of it, and every
  // defined variable is replaced wherever it stands.
  if (currentChannel_) replaceAll(result, kCurrentChannel, currentChannel_.name());
  replaceAll(result, kCurrentParent, element.parent().name());
  return result;
}

void XMLImportResolver::continueAfterRemoved(pugi::xml_node& element) {
  pugi::xml_node placeholder = element.parent().insert_child_before(pugi::node_pcdata, element);
  element.parent().remove_child(element);
  placeholders_.push_back(placeholder);
  element = placeholder;
}

void XMLImportResolver::insertItems(const std::vector<pugi::xml_node>& items, pugi::xml_node& importFrom) {
  pugi::xml_node target = importFrom.parent();
  pugi::xml_node last;
  for (const pugi::xml_node& node : items) {
    if (!node) continue;
    if (node.type() != pugi::node_element) {
      if (pugi::xml_node inserted = target.insert_copy_before(node, importFrom)) last = inserted;
      continue;
    }
    // The copy is resolved where the node stands, inside a "tmp" element of
    // the node's own document, which is left as it was.
    pugi::xml_node holder = node.parent().append_child("tmp");
    holder.append_copy(node);
    resolve(holder);
    for (const pugi::xml_node& resolved : holder.children()) {
      if (pugi::xml_node inserted = target.insert_copy_before(resolved, importFrom)) last = inserted;
    }
    holder.parent().remove_child(holder);
  }
  if (last) {
    target.remove_child(importFrom);
    importFrom = last;
  } else {
    continueAfterRemoved(importFrom);
  }
}

void XMLImportResolver::insertText(const std::string& text, pugi::xml_node& importFrom) {
  pugi::xml_node target = importFrom.parent();
  pugi::xml_node inserted = target.insert_child_before(pugi::node_pcdata, importFrom);
  inserted.set_value(text.c_str());
  target.remove_child(importFrom);
  importFrom = inserted;
}
