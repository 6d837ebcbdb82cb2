// The import resolver over pugixml's XPath and the element walk of ElementWalk.h.
#include "XMLImportResolver.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "ApiLog.h"
#include "ElementWalk.h"
#include "signatures/SharedSignatures.h"
#include "signatures/XmlDocumentSignatures.h"
#include "xpugi/text.h"

namespace {

constexpr int kMaxResolveNesting = 10;
// What references may make of a document: the resolved text of one
// attribute (or of one reference) at most, and what one resolve adds to its
// document at most: kGrowthFactor times its input (the subtree and the
// registered documents), never less than kMinGrowthLimit. References that
// select text holding themselves would otherwise grow without end.
constexpr std::size_t kMaxResolvedText = std::size_t{1} << 20;
constexpr std::size_t kGrowthFactor = 16;
constexpr std::size_t kMinGrowthLimit = std::size_t{1} << 20;
// What a node costs besides its texts.
constexpr std::size_t kNodeBytes = 8;
constexpr const char* kDeferredMark = "-Deferred";
constexpr const char* kCurrentParent = "$CURRENT_PARENT";
constexpr const char* kCurrentChannel = "$CURRENT_CHANNEL";
constexpr const char* kChannelPropertiesName = "ChannelProperties";
constexpr const char* kHolderName = "tmp";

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

// The texts of the items one after the other; none when they would be
// longer than kMaxResolvedText.
std::optional<std::string> concatenatedText(const pugi::xpath_node_set& set) {
  std::string text;
  for (const pugi::xpath_node& item : set) {
    text += xpugi::getText(item);
    if (text.size() > kMaxResolvedText) return std::nullopt;
  }
  return text;
}

std::optional<std::string> concatenatedChildText(const pugi::xml_node& range) {
  std::string text;
  for (const pugi::xml_node& child : range.children()) {
    text += xpugi::getText(child);
    if (text.size() > kMaxResolvedText) return std::nullopt;
  }
  return text;
}

// The bytes of a node and everything below it: names, values, attributes;
// the subtrees of `skipped` nodes left out.
std::size_t treeBytes(const pugi::xml_node& top, const std::vector<pugi::xml_node>& skipped = {}) {
  std::size_t bytes = 0;
  pugi::xml_node node = top;
  while (node) {
    const bool skip = std::find(skipped.begin(), skipped.end(), node) != skipped.end();
    if (!skip) {
      bytes += kNodeBytes + std::strlen(node.name()) + std::strlen(node.value());
      for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        bytes += kNodeBytes + std::strlen(a.name()) + std::strlen(a.value());
    }
    if (!skip && node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != top && !node.next_sibling()) node = node.parent();
    if (!node || node == top) break;
    node = node.next_sibling();
  }
  return bytes;
}

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

std::string referenceKey(const std::string& documentName, const std::string& xpath) {
  return documentName.empty() ? xpath : documentName + ":" + xpath;
}

pugi::xml_node importNodeOf(const pugi::xpath_node& item) { return item.attribute() ? item.parent() : item.node(); }

bool importIsWithin(pugi::xml_node node, const pugi::xml_node& ancestor) {
  for (; node; node = node.parent())
    if (node == ancestor) return true;
  return false;
}

// The node at the place of `node` below `from`, below `to` (a copy of it).
pugi::xml_node importCounterpart(pugi::xml_node node, const pugi::xml_node& from, const pugi::xml_node& to) {
  std::vector<std::size_t> path;
  for (; node && node != from; node = node.parent()) {
    std::size_t index = 0;
    for (pugi::xml_node before = node.previous_sibling(); before; before = before.previous_sibling()) ++index;
    path.push_back(index);
  }
  pugi::xml_node counterpart = to;
  for (auto step = path.rbegin(); step != path.rend() && counterpart; ++step) {
    counterpart = counterpart.first_child();
    for (std::size_t i = 0; i < *step && counterpart; ++i) counterpart = counterpart.next_sibling();
  }
  return counterpart;
}

}  // namespace

// --- the cache ---------------------------------------------------------------

const pugi::xpath_node_set* XMLImportResolverCache::getNodeSet(const std::string& key) const {
  const auto found = nodeSets_.find(key);
  return found == nodeSets_.end() ? nullptr : &found->second;
}

void XMLImportResolverCache::storeNodeSet(const std::string& key, const pugi::xpath_node_set& set) {
  nodeSets_.emplace(key, set);
}

void XMLImportResolverCache::moveToCopy(const pugi::xml_node& from, const pugi::xml_node& to) {
  for (auto& [key, set] : nodeSets_) {
    bool inside = false;
    for (const pugi::xpath_node& item : set) inside = inside || importIsWithin(importNodeOf(item), from);
    if (!inside) continue;
    std::vector<pugi::xpath_node> moved;
    moved.reserve(set.size());
    for (const pugi::xpath_node& item : set) {
      if (!importIsWithin(importNodeOf(item), from)) {
        moved.push_back(item);
      } else if (item.attribute()) {
        const pugi::xml_node parent = importCounterpart(item.parent(), from, to);
        pugi::xml_attribute attribute = parent.first_attribute();
        for (pugi::xml_attribute at = item.parent().first_attribute(); at && at != item.attribute();
             at = at.next_attribute())
          attribute = attribute.next_attribute();
        moved.emplace_back(attribute, parent);
      } else {
        moved.emplace_back(importCounterpart(item.node(), from, to));
      }
    }
    set = pugi::xpath_node_set(moved.data(), moved.data() + moved.size(), set.type());
  }
}

// --- the resolver ------------------------------------------------------------

XMLImportResolver::XMLImportResolver(int passMode)
    : cache_(std::make_shared<XMLImportResolverCache>()), passMode_(passMode) {}

void XMLImportResolver::filterSource(const std::string& name, SourceFilter filter) {
  filteredSource_ = name.empty() ? std::string() : name + ":";
  sourceFilter_ = filter;
}

bool XMLImportResolver::filteredOut(std::string_view first, std::string_view second) const {
  if (filteredSource_.empty()) return false;
  const bool names =
      first.find(filteredSource_) != std::string_view::npos || second.find(filteredSource_) != std::string_view::npos;
  return sourceFilter_ == SourceFilter::Leave ? names : !names;
}

bool XMLImportResolver::addDocument(const pugi::xml_node& node, const std::string& name) {
  if (!node || documents_.count(name)) return false;
  Source source;
  source.node = node;
  // Queries start at the document node: read in place only where that
  // node holds the registered element and nothing else, as a copy would.
  const pugi::xml_node holder = node.parent();
  source.readInPlace = holder.type() == pugi::node_document && holder.first_child() == node && !node.next_sibling();
  if (!source.readInPlace) {
    makePrivateCopy(source);
    if (!source.copy) return false;
  }
  documents_.emplace(name, std::move(source));
  return true;
}

void XMLImportResolver::makePrivateCopy(Source& source) {
  auto document = std::make_shared<pugi::xml_document>();
  if (!document->append_copy(source.node)) return;
  if (source.readInPlace) cache_->moveToCopy(source.node.parent(), *document);
  source.copy = std::move(document);
}

pugi::xml_node XMLImportResolver::rangeOf(const std::string& documentName, const std::string& xpath) const {
  consulted_.insert(documentName);
  const auto found = documents_.find(documentName);
  if (found == documents_.end()) return {};
  auto isHolder = [this](const pugi::xml_node& node) {
    return std::find(holders_.begin(), holders_.end(), node) != holders_.end();
  };
  // The first pair in document order whose names make up the XPath.
  for (const pugi::xml_node& first : found->second.root().children()) {
    if (first.type() != pugi::node_element || isHolder(first)) continue;
    const std::string_view name = first.name();
    if (xpath.size() <= name.size() || xpath.compare(0, name.size(), name) != 0 || xpath[name.size()] != '/') continue;
    const std::string_view rest = std::string_view(xpath).substr(name.size() + 1);
    for (const pugi::xml_node& second : first.children()) {
      if (second.type() == pugi::node_element && !isHolder(second) && rest == second.name()) return second;
    }
  }
  return {};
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
  // A registered document that the resolve changes is read as it was.
  if (depth_ == 1) {
    for (auto& [name, source] : documents_)
      if (!source.copy && source.node.parent() == element.root()) makePrivateCopy(source);
    grown_ = 0;
    inputBytes_ = treeBytes(element);
    // The name of the document being completed, for the growth error: the
    // walk may be in an imported copy in another document by then.
    resolvedDocument_.clear();
    for (pugi::xml_node top = element.root().first_child(); top; top = top.next_sibling())
      if (top.type() == pugi::node_element) {
        resolvedDocument_ = top.name();
        break;
      }
    growthLimit_ = kMinGrowthLimit;
    growthLimitMeasured_ = false;
  }

  // The walks start at the element, or, once an import that was the element
  // itself is gone, at what replaced it (nothing when that was a
  // placeholder). Each walk removes the placeholders it went on from, not
  // those of the walk it is nested in.
  pugi::xml_node start = element;
  auto walk = [&] {
    const std::size_t mark = placeholders_.size();
    walkSubtree(start);
    for (std::size_t i = mark; i < placeholders_.size(); ++i) {
      if (placeholders_[i] == start) start = pugi::xml_node();
      placeholders_[i].parent().remove_child(placeholders_[i]);
    }
    placeholders_.resize(mark);
  };
  walk();
  if (unresolved_) walk();
  return true;
}

void XMLImportResolver::throwGrowthError(const pugi::xml_node& element, std::string_view reference,
                                         const std::string& what) const {
  constexpr std::size_t kShownReference = 120;
  std::string shown(reference.substr(0, kShownReference));
  if (reference.size() > kShownReference) shown += "...";
  throw std::runtime_error(std::string("Recursion error in ") + element.parent().name() + "/" + element.name() +
                           ": the reference '" + shown + "' " + what + " (document " + resolvedDocument_ + ")");
}

void XMLImportResolver::checkResolvedText(std::size_t size, const pugi::xml_node& element,
                                          std::string_view reference) const {
  if (size > kMaxResolvedText)
    throwGrowthError(element, reference, "resolves to more than " + std::to_string(kMaxResolvedText) + " bytes");
}

void XMLImportResolver::addGrowth(std::size_t bytes, const pugi::xml_node& element, std::string_view reference) {
  grown_ += bytes;
  if (grown_ <= growthLimit_) return;
  // Measured only once the floor is passed, as few resolves pass it.
  if (!growthLimitMeasured_) {
    growthLimitMeasured_ = true;
    std::size_t input = inputBytes_;
    // The registered documents as they were: without the imports being
    // resolved in them.
    for (const auto& [name, source] : documents_) input += treeBytes(source.root(), holders_);
    growthLimit_ = std::max(kMinGrowthLimit, kGrowthFactor * input);
    if (grown_ <= growthLimit_) return;
  }
  throwGrowthError(element, reference,
                   "grows the document by more than " + std::to_string(growthLimit_) + " bytes in one resolve");
}

// The walk of xpugi's tree walker over the elements: the handle a visit
// leaves is where the walk goes on from, the start included: an import
// that is the start is replaced, and the walk goes on below what replaced it.
void XMLImportResolver::walkSubtree(pugi::xml_node& start) {
  if (start.type() == pugi::node_element) visitElement(start);
  korva_xml::walkElementsBelow(
      start,
      [this](pugi::xml_node& node) {
        unchangedImport_ = pugi::xml_node();
        visitElement(node);
        // An imported copy that nothing in it changes: walking it would only
        // move the current channel.
        if (!node || node != unchangedImport_) return true;
        if (!unchangedImportLeavesChannel_) currentChannel_ = pugi::xml_node();
        return false;
      },
      [this](pugi::xml_node& node) { leaveElement(node); });
}

void XMLImportResolver::visitElement(pugi::xml_node& element) {
  // Compared in place: most names differ in their first characters.
  if (std::strcmp(element.parent().name(), kChannelPropertiesName) == 0) currentChannel_ = element;
  if (std::strcmp(element.name(), "ImportFrom") == 0) {
    const pugi::xml_node visited = element;
    processImportFrom(element);
    // An import that was the current channel is gone: the channel is what
    // took its place, as the next walk finds it, or none for a text or a
    // comment. The handle must never be read once its node is freed.
    if (element != visited && currentChannel_ == visited)
      currentChannel_ = element.type() == pugi::node_element ? element : pugi::xml_node();
  } else if (element.first_attribute()) {
    processAttributes(element);
  }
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
    if (filteredOut(valueText)) continue;
    if (valueText == kCurrentParent || valueText == kCurrentChannel) {
      setResolved(attribute, substituteVariables(element, std::string(valueText)), element, valueText);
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
      if (const pugi::xml_node range = rangeOf(documentName, expression)) {
        setResolved(attribute, concatenatedChildText(range), element, value);
        continue;
      }
      if (const pugi::xpath_node_set* cached = cache_->getNodeSet(key)) {
        setResolved(attribute, concatenatedText(*cached), element, value);
        continue;
      }
    }
    pugi::xpath_node_set nodes;
    if (selectNodes(documentName, element, expression, nodes)) {
      keepSelection(key, nodes);
      setResolved(attribute, concatenatedText(nodes), element, value);
      continue;
    }
    std::string text;
    if (selectValue(documentName, element, expression, text)) {
      setResolved(attribute, std::move(text), element, value);
      continue;
    }
    KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                    "Warning: processAttributes returned empty nodeset!  std::string xpath_expr = '{}',", expression);
    unresolved_ = true;
    return;
  }
}

void XMLImportResolver::setResolved(pugi::xml_attribute& attribute, std::optional<std::string> text,
                                    const pugi::xml_node& element, std::string_view reference) {
  checkResolvedText(text ? text->size() : kMaxResolvedText + 1, element, reference);
  addGrowth(text->size(), element, reference);
  attribute.set_value(text->c_str());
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
  if (filteredOut(element.attribute("src").value(), element.attribute("default-src").value())) return;
  std::string documentName, xpath, secondName, secondXpath;
  if (!parseReference(element.attribute("src").value(), documentName, xpath)) return;
  const std::string defaultSource = element.attribute("default-src").value();
  if (!defaultSource.empty()) parseReference(defaultSource, secondName, secondXpath);
  const bool valueReference = xpath.find("${") != std::string::npos;
  const std::string expression = resolveValueReferences(element, xpath, valueReference);
  if (expression.empty()) return;
  const std::string key = referenceKey(documentName, expression);

  std::vector<pugi::xml_node> items;
  auto insertSet = [&](const pugi::xpath_node_set& set, const std::string& from) {
    for (const pugi::xpath_node& item : set) items.push_back(item.attribute() ? pugi::xml_node() : item.node());
    insertItems(items, from, element);
  };
  if (!documentName.empty()) {
    if (const pugi::xml_node range = rangeOf(documentName, expression)) {
      for (const pugi::xml_node& node : range.children()) items.push_back(node);
      insertItems(items, documentName, element);
      return;
    }
    if (const pugi::xpath_node_set* cached = cache_->getNodeSet(key)) return insertSet(*cached, documentName);
  }
  pugi::xpath_node_set nodes;
  std::string text;
  if (selectNodes(documentName, element, expression, nodes)) {
    if (!valueReference) keepSelection(key, nodes);
    insertSet(nodes, documentName);
    return;
  }
  if (selectValue(documentName, element, expression, text)) return insertText(text, element);
  if (selectNodes(secondName, element, secondXpath, nodes)) return insertSet(nodes, secondName);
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
  consulted_.insert(documentName);
  const auto found = documents_.find(documentName);
  return found == documents_.end() ? pugi::xml_node() : found->second.context();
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
  // Every "${...}" of the text on its own, each up to its first "}", and
  // each replaced by the text of the first node it selects. What replaces a
  // reference is not read again: a text that holds its own reference would
  // otherwise grow without end.
  std::string result;
  std::map<std::string, std::optional<std::string>, std::less<>> selected;  // by reference text
  std::size_t from = 0;
  while (true) {
    const std::size_t open = text.find("${", from);
    const std::size_t close = open == std::string::npos ? open : text.find('}', open + 2);
    if (close == std::string::npos) break;
    result.append(text, from, open - from);
    const std::string whole = text.substr(open, close - open + 1);
    auto found = selected.find(whole);
    if (found == selected.end()) {
      std::string documentName, xpath;
      parseReference(whole.substr(2, whole.size() - 3), documentName, xpath);
      xpath = substituteVariables(context, xpath);
      pugi::xpath_node_set nodes;
      std::optional<std::string> value;
      if (selectNodes(documentName, context, xpath, nodes)) value = xpugi::getText(nodes.first());
      found = selected.emplace(whole, std::move(value)).first;
    }
    result += found->second ? *found->second : whole;
    checkResolvedText(result.size(), context, text);
    from = close + 1;
  }
  result.append(text, from);
  checkResolvedText(result.size(), context, text);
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

void XMLImportResolver::keepSelection(const std::string& key, const pugi::xpath_node_set& nodes) {
  // A selection made while imports are resolved in holders may hold nodes of
  // a holder, which are freed with it: it serves this reference only.
  if (!holders_.empty()) {
    for (const pugi::xpath_node& item : nodes) {
      for (pugi::xml_node at = importNodeOf(item); at; at = at.parent())
        if (std::find(holders_.begin(), holders_.end(), at) != holders_.end()) return;
    }
  }
  cache_->storeNodeSet(key, nodes);
}

void XMLImportResolver::continueAfterRemoved(pugi::xml_node& element) {
  pugi::xml_node placeholder = element.parent().insert_child_before(pugi::node_pcdata, element);
  element.parent().remove_child(element);
  placeholders_.push_back(placeholder);
  element = placeholder;
}

bool XMLImportResolver::changesWhenResolved(const pugi::xml_node& element) const {
  if (std::strcmp(element.name(), "ImportFrom") == 0) return true;
  // What processAttributes acts on.
  for (pugi::xml_attribute attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute()) {
    if (std::string_view(attribute.name()).find(kDeferredMark) != std::string_view::npos) {
      if (passMode_ == 1) return true;
      continue;
    }
    const std::string_view value = attribute.value();
    if (value == kCurrentParent || value == kCurrentChannel || startsAndEndsAsValueReference(value)) return true;
    const std::size_t open = value.find('[');
    const std::size_t close = value.find(']');
    if (open != std::string_view::npos && close != std::string_view::npos && open < close) return true;
  }
  return false;
}

bool XMLImportResolver::insertUnchangedCopy(const pugi::xml_node& node, pugi::xml_node importFrom,
                                            pugi::xml_node& inserted) {
  // A resolve too deep fails, and a holder below `ChannelProperties` would
  // be a channel itself: both are left to the resolve where the node stands.
  if (depth_ + 1 > kMaxResolveNesting || std::strcmp(node.parent().name(), kChannelPropertiesName) == 0) return false;
  if (changesWhenResolved(node)) return false;
  // The walk the resolve of the copy in its holder makes: the copy is no
  // channel (its parent is the holder) and is left as no channel; below it
  // an element below `ChannelProperties` becomes the current channel when
  // entered and stops being it when left (a node with children and a next
  // sibling is not left). `channel` is empty while the walk has not moved
  // the current channel.
  std::optional<pugi::xml_node> channel;
  bool changes = false;
  korva_xml::walkElementsBelow(
      node,
      [&](pugi::xml_node& at) {
        if (changesWhenResolved(at)) {
          changes = true;
          at = pugi::xml_node();  // ends the walk
        } else if (std::strcmp(at.parent().name(), kChannelPropertiesName) == 0) {
          channel = at;
        }
        return true;
      },
      [&channel](pugi::xml_node& left) {
        if (channel && left == *channel) channel = pugi::xml_node();
      });
  if (changes) return false;
  // A channel of the copy that stays current is one of the resolved copy's
  // own nodes: that is left to the resolve where the node stands.
  if (channel && *channel) return false;
  if (channel) currentChannel_ = pugi::xml_node();
  // The outer walk over the inserted copy moves the channel the same way.
  unchangedImportLeavesChannel_ = !channel;
  addGrowth(treeBytes(node), importFrom, importFrom.attribute("src").value());
  inserted = importFrom.parent().insert_copy_before(node, importFrom);
  return true;
}

pugi::xml_node XMLImportResolver::inPrivateCopy(const pugi::xml_node& node, const std::string& documentName) {
  if (documentName.empty()) return node;
  consulted_.insert(documentName);
  const auto found = documents_.find(documentName);
  if (found == documents_.end() || !found->second.readInPlace) return node;
  Source& source = found->second;
  const pugi::xml_node shared = source.node.parent();
  if (node.root() != shared) return node;
  if (!source.copy) makePrivateCopy(source);
  return source.copy ? importCounterpart(node, shared, *source.copy) : pugi::xml_node();
}

void XMLImportResolver::insertItems(const std::vector<pugi::xml_node>& items, const std::string& documentName,
                                    pugi::xml_node& importFrom) {
  pugi::xml_node target = importFrom.parent();
  pugi::xml_node last;
  bool lastUnchanged = false;  // an element copied as it is, nothing in it to resolve
  bool lastLeavesChannel = true;
  for (const pugi::xml_node& item : items) {
    if (!item) continue;
    if (item.type() != pugi::node_element) {
      addGrowth(treeBytes(item), importFrom, importFrom.attribute("src").value());
      if (pugi::xml_node inserted = target.insert_copy_before(item, importFrom)) {
        last = inserted;
        lastUnchanged = false;
      }
      continue;
    }
    pugi::xml_node inserted;
    if (insertUnchangedCopy(item, importFrom, inserted)) {
      if (inserted) {
        last = inserted;
        lastUnchanged = true;
        lastLeavesChannel = unchangedImportLeavesChannel_;
      }
      continue;
    }
    // The copy is resolved where the node stands, inside a "tmp" element of
    // the node's own document, which is left as it was; a document read
    // where it stands is never changed: the copy goes into its private copy.
    const pugi::xml_node node = inPrivateCopy(item, documentName);
    if (!node) continue;
    pugi::xml_node holder = node.parent().append_child(kHolderName);
    holders_.push_back(holder);
    // The walk in the holder may make the holder or a node below it the
    // current channel; all of them are removed with the holder, and the
    // walk outside goes on with the channel it had set.
    struct HolderGuard {
      std::vector<pugi::xml_node>& holders;
      pugi::xml_node& channel;
      const pugi::xml_node outerChannel;
      ~HolderGuard() {
        holders.pop_back();
        channel = outerChannel;
      }
    } guard{holders_, currentChannel_, currentChannel_};
    holder.append_copy(node);
    resolve(holder);
    for (const pugi::xml_node& resolved : holder.children()) {
      addGrowth(treeBytes(resolved), importFrom, importFrom.attribute("src").value());
      if (pugi::xml_node copy = target.insert_copy_before(resolved, importFrom)) {
        last = copy;
        lastUnchanged = false;
      }
    }
    holder.parent().remove_child(holder);
  }
  // Set after the imports: a resolve nested in them may have named a copy
  // of its own.
  unchangedImport_ = lastUnchanged ? last : pugi::xml_node();
  unchangedImportLeavesChannel_ = lastLeavesChannel;
  if (last) {
    target.remove_child(importFrom);
    importFrom = last;
  } else {
    continueAfterRemoved(importFrom);
  }
}

void XMLImportResolver::insertText(const std::string& text, pugi::xml_node& importFrom) {
  const std::string_view reference = importFrom.attribute("src").value();
  checkResolvedText(text.size(), importFrom, reference);
  addGrowth(text.size(), importFrom, reference);
  pugi::xml_node target = importFrom.parent();
  pugi::xml_node inserted = target.insert_child_before(pugi::node_pcdata, importFrom);
  inserted.set_value(text.c_str());
  target.remove_child(importFrom);
  importFrom = inserted;
}
