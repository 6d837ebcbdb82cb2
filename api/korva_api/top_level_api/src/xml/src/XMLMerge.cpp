// Block expansion and the structural merge.
#include "XMLMerge.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ApiLog.h"
#include "ElementWalk.h"
#include "XMLSupport.h"
#include "signatures/ChannelEepromSignatures.h"
#include "xpugi/copy.h"

namespace {

bool equalsFalseIgnoringCase(std::string_view text) {
  return text.size() == 5 && (text[0] | 0x20) == 'f' && (text[1] | 0x20) == 'a' && (text[2] | 0x20) == 'l' &&
         (text[3] | 0x20) == 's' && (text[4] | 0x20) == 'e';
}

// An optional sign and decimal digits making up the whole text, in the
// signed 32-bit range; 0 otherwise.
int32_t blockInteger(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return 0;
  return value;
}

void replaceEvery(std::string& text, std::string_view what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

bool isBlockNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isBlockWordChar(char c) { return isBlockNameStart(c) || (c >= '0' && c <= '9'); }

// "identifier$(variable+offset)" or with "-", as the whole text.
struct VariableOffset {
  std::string identifier;
  std::string variable;
  bool plus = true;
  std::string_view digits;
};

std::optional<VariableOffset> parseVariableOffset(std::string_view text) {
  std::size_t at = 0;
  auto word = [&]() -> std::string_view {
    const std::size_t begin = at;
    if (at >= text.size() || !isBlockNameStart(text[at])) return {};
    while (at < text.size() && isBlockWordChar(text[at])) ++at;
    return text.substr(begin, at - begin);
  };
  VariableOffset parsed;
  parsed.identifier = std::string(word());
  if (parsed.identifier.empty() || text.substr(at, 2) != "$(") return std::nullopt;
  at += 2;
  parsed.variable = std::string(word());
  if (parsed.variable.empty() || at >= text.size() || (text[at] != '+' && text[at] != '-')) return std::nullopt;
  parsed.plus = text[at++] == '+';
  const std::size_t digitsBegin = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  parsed.digits = text.substr(digitsBegin, at - digitsBegin);
  if (parsed.digits.empty() || at + 1 != text.size() || text[at] != ')') return std::nullopt;
  return parsed;
}

// The text of the variable-offset form with the offset applied; none (the
// text stays, logged) when the offset or the result leaves the 32-bit range.
std::optional<std::string> applyVariableOffset(const VariableOffset& form, int32_t absolute, int32_t relative) {
  const int64_t base = form.variable == "BlockIndex" ? absolute : form.variable == "BlockRelativeIndex" ? relative : 0;
  int64_t offset = 0;
  const auto [end, error] = std::from_chars(form.digits.data(), form.digits.data() + form.digits.size(), offset);
  const int64_t result = base + (form.plus ? offset : -offset);
  if (error != std::errc{} || end != form.digits.data() + form.digits.size() ||
      offset > std::numeric_limits<int32_t>::max() || result > std::numeric_limits<int32_t>::max() ||
      result < std::numeric_limits<int32_t>::min()) {
    KORVA_LOG(LogOnError, "Block index offset out of range: {}$({}{}{}) left as it is", form.identifier, form.variable,
              form.plus ? '+' : '-', form.digits);
    return std::nullopt;
  }
  return form.identifier + std::to_string(result);
}

// The index texts of one copy.
struct BlockIndexTexts {
  int32_t absolute;
  int32_t relative;
  std::string absoluteText;
  std::string relativeText;
};

void substituteBlockIndexInElement(pugi::xml_node element, const BlockIndexTexts& index) {
  bool suffix = false;
  bool relativeSuffix = false;
  bool blockAttributes = false;
  for (pugi::xml_attribute attribute : element.attributes()) {
    // Only a value with a bracket can hold an index to replace.
    std::string_view value = attribute.value();
    std::string replaced;
    if (value.find('[') != std::string_view::npos) {
      replaced = value;
      if (replaced.find("[BlockIndex]") != std::string::npos) {
        replaceEvery(replaced, "[BlockIndex]", index.absoluteText);
        attribute.set_value(replaced.c_str());
      }
      if (replaced.find("[BlockRelativeIndex]") != std::string::npos) {
        replaceEvery(replaced, "[BlockRelativeIndex]", index.relativeText);
        attribute.set_value(replaced.c_str());
      }
      value = replaced;
    }
    const std::string_view name = attribute.name();
    if (name.starts_with("Block")) blockAttributes = true;
    if (name.find("BlockSuffix") != std::string_view::npos && !equalsFalseIgnoringCase(value)) suffix = true;
    if (name.find("BlockRelativeIndex") != std::string_view::npos && !equalsFalseIgnoringCase(value))
      relativeSuffix = true;
  }
  if (suffix)
    element.set_name(
        (std::string(element.name()) + (relativeSuffix ? index.relativeText : index.absoluteText)).c_str());
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    // Both the offset form and the index words start with '$': a text
    // without one stays as it is.
    const std::string_view text = child.value();
    if (text.find('$') == std::string_view::npos) continue;
    std::string value(text);
    if (const std::optional<VariableOffset> form = parseVariableOffset(value)) {
      if (std::optional<std::string> applied = applyVariableOffset(*form, index.absolute, index.relative))
        value = *applied;
    }
    replaceEvery(value, "$BlockIndex", index.absoluteText);
    replaceEvery(value, "$BlockRelativeIndex", index.relativeText);
    child.set_value(value.c_str());
  }
  // Only an element with an attribute named "Block..." has one to remove.
  if (blockAttributes) {
    for (const char* name : {"BlockCnt", "BlockStart", "BlockSuffix", "BlockRelativeIndex"})
      element.remove_attribute(name);
  }
}

// Whether substituteBlockIndexInElement changes anything in the element:
// an attribute value with a bracket, an attribute it reads or removes, a
// child text with a '$'.
bool blockIndexChangesElement(const pugi::xml_node& element) {
  for (pugi::xml_attribute attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute()) {
    const std::string_view name = attribute.name();
    if (std::string_view(attribute.value()).find('[') != std::string_view::npos || name.starts_with("Block") ||
        name.find("BlockSuffix") != std::string_view::npos)
      return true;
  }
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
    if (std::string_view(child.value()).find('$') != std::string_view::npos) return true;
  return false;
}

// The same for the element and every element below it.
bool blockIndexChangesSubtree(const pugi::xml_node& root) {
  if (blockIndexChangesElement(root)) return true;
  for (pugi::xml_node at = root.first_child(); at; at = korva_xml::nextBelow(at, root))
    if (at.type() == pugi::node_element && blockIndexChangesElement(at)) return true;
  return false;
}

// The copy and every element below it, in document order; the
// substitution changes names and values only, never the tree.
void substituteBlockIndex(pugi::xml_node copy, int32_t start, int32_t absolute) {
  const int32_t relative = static_cast<int32_t>(static_cast<int64_t>(absolute) - start);
  const BlockIndexTexts index{absolute, relative, std::to_string(absolute), std::to_string(relative)};
  substituteBlockIndexInElement(copy, index);
  for (pugi::xml_node at = copy.first_child(); at; at = korva_xml::nextBelow(at, copy))
    if (at.type() == pugi::node_element) substituteBlockIndexInElement(at, index);
}

// Expands the block element; `element` becomes the node the walk goes on
// from: a placeholder after the copies (they hold no blocks any more, the
// nested ones are expanded before copying) or where the element stood.
void expandBlockElement(pugi::xml_node& element, std::vector<pugi::xml_node>& placeholders) {
  const std::string_view countText = element.attribute("BlockCnt").value();
  if (countText.empty()) return;
  int32_t count = blockInteger(countText);
  const int32_t start = blockInteger(element.attribute("BlockStart").value());
  if (count > kMaxBlockCount) {
    KORVA_LOG(LogOnError, "BlockCnt {} of {} is above {}: no copies made", countText, element.name(), kMaxBlockCount);
    count = 0;
  }
  // A count that is no number (a reference left unresolved, say) removes
  // the element like 0 does; the listing's author learns of it here.
  if (count <= 0 && countText != "0")
    KORVA_LOG(LogOnError, "BlockCnt \"{}\" of {} is no count above 0: the element is removed", countText,
              element.name());
  for (const char* name : {"BlockCnt", "BlockStart", "BlockSuffix"}) element.remove_attribute(name);
  if (count > 0) expandBlockCnt(element);

  // Every copy is made from the element as it is now: when the index
  // changes nothing in it, it changes nothing in any copy.
  const bool substitute = count > 0 && blockIndexChangesSubtree(element);
  pugi::xml_node parent = element.parent();
  pugi::xml_node lastInOrder;  // the first copy made: each goes right after the element
  for (int32_t i = 0; i < count; ++i) {
    const int64_t absolute = static_cast<int64_t>(start) + i;
    if (absolute > std::numeric_limits<int32_t>::max()) {
      KORVA_LOG(LogOnError, "Block index beyond the 32-bit range in {}: copies from {} on not made", element.name(),
                absolute);
      break;
    }
    pugi::xml_node copy = parent.insert_copy_after(element, element);
    if (!copy) continue;
    copy.set_name((std::string(element.name()) + std::to_string(absolute)).c_str());
    if (substitute) substituteBlockIndex(copy, start, static_cast<int32_t>(absolute));
    if (!lastInOrder) lastInOrder = copy;
  }
  pugi::xml_node placeholder = lastInOrder ? parent.insert_child_after(pugi::node_pcdata, lastInOrder)
                                           : parent.insert_child_before(pugi::node_pcdata, element);
  parent.remove_child(element);
  placeholders.push_back(placeholder);
  element = placeholder;
}

// Names the element in a log line.
std::string mergeName(const pugi::xml_node& node) {
  const char* name = node.name();
  return fmt::format(" const char* p1.name() = '{}' ({}),", name, static_cast<const void*>(name));
}

// The base matches the subtype child: same name, and the base has no
// attributes, or the child no identifying ones, or one of them is the base's.
bool mergePairMatches(const pugi::xml_node& base, const pugi::xml_node& child) {
  if (std::string_view(base.name()) != child.name()) return false;
  if (!base.first_attribute()) return true;
  const AttributeList identifying = GetIdentifyingAttributes(child);
  if (identifying.empty()) return true;
  for (const auto& [name, value] : identifying) {
    const pugi::xml_attribute attribute = base.attribute(name.c_str());
    if (attribute && value == attribute.value()) return true;
  }
  return false;
}

std::vector<pugi::xml_node> childrenNamed(const pugi::xml_node& parent, const char* name) {
  std::vector<pugi::xml_node> children;
  for (const pugi::xml_node& child : parent.children(name)) children.push_back(child);
  return children;
}

}  // namespace

bool expandBlockCnt(pugi::xml_node pNode) {
  korva_trace::ExpandBlockTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "expandBlockCnt", pNode);
  if (!pNode) return true;
  std::vector<pugi::xml_node> placeholders;
  if (pNode.attribute("BlockCnt") && pNode.parent()) {
    expandBlockElement(pNode, placeholders);
  } else {
    korva_xml::walkElementsBelow(
        pNode,
        [&](pugi::xml_node& node) {
          if (node != pNode) expandBlockElement(node, placeholders);
          return true;
        },
        [](pugi::xml_node&) {});
  }
  for (pugi::xml_node& placeholder : placeholders) placeholder.parent().remove_child(placeholder);
  return true;
}

std::shared_ptr<pugi::xml_document> mergeAllToDocument(xpugi::xml_element pGeneralNode,
                                                       xpugi::xml_element pSubTypeNode) {
  korva_trace::MergeAllTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "mergeAllToDocument", pGeneralNode,
                                   pSubTypeNode);
  auto document = std::make_shared<pugi::xml_document>();
  std::vector<std::pair<pugi::xml_node, pugi::xml_node>> pairs;
  for (const pugi::xml_node& child : pGeneralNode.children()) {
    if (child.type() == pugi::node_element) pairs.emplace_back(child, pugi::xml_node());
  }
  for (const pugi::xml_node& child : pSubTypeNode.children()) {
    if (child.type() != pugi::node_element) continue;
    bool matched = false;
    for (auto& [base, override] : pairs) {
      if (base && mergePairMatches(base, child)) {
        override = child;
        matched = true;
        break;
      }
    }
    if (!matched) pairs.emplace_back(pugi::xml_node(), child);
  }
  pugi::xml_node properties = document->append_child("Properties");
  for (const auto& [base, override] : pairs) mergeNodes(base, override, properties);
  return document;
}

void mergeNodes(xpugi::xml_element pBaseNode, xpugi::xml_element pOverrideNode, pugi::xml_node parent) {
  korva_trace::MergeNodesTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "mergeNodes", pBaseNode, pOverrideNode);
  if (!pBaseNode && !pOverrideNode) {
    KORVA_TRACE_LOG(trace, LogOnError, "Neither Base nor OverrideNode given");
    return;
  }
  if (!pOverrideNode || !pBaseNode) {
    parent.append_copy(pBaseNode ? pBaseNode : pOverrideNode);
    return;
  }
  // The base is merged in its copy at the end of parent; a leaf group over
  // a leaf group hands back the override, which then takes the copy's place.
  const pugi::xml_node copy = parent.append_copy(pBaseNode);
  pugi::xml_node result = copy;
  replaceGeneralNode(result, pOverrideNode);
  if (result != copy) {
    parent.remove_child(copy);
    parent.append_copy(result);
  }
}

void replaceGeneralNode(pugi::xml_node& pResultNode, pugi::xml_node pOverrideNode) {
  korva_trace::ReplaceGeneralTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "replaceGeneralNode", pResultNode,
                                         pOverrideNode);
  if (!pResultNode || !pOverrideNode) {
    KORVA_TRACE_LOG(trace, LogOnError, "pResultNode == NULL || pOverrideNode == NULL");
    return;
  }
  if (HasNodeOnlyLeafs(pOverrideNode)) {
    const char* name = pOverrideNode.name();
    KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                    "Override Node is a Leaf by itself  const char* pOverrideNode.name() = '{}' ({}),", name,
                    static_cast<const void*>(name));
    if (HasNodeOnlyLeafs(pResultNode)) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, " Target has only Leafes - so simply replace it");
      pResultNode = pOverrideNode;
    } else {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, " Target has childs other than Leafes - copy elements in");
      if (ReplaceOrAddChilds(pResultNode, pOverrideNode) != 0)
        KORVA_TRACE_LOG(trace, LogOnError, "Replacing of Node has failed{}", mergeName(pOverrideNode));
    }
    return;
  }
  for (const pugi::xml_node& child : pOverrideNode.children()) {
    if (child.type() != pugi::node_element) continue;
    const AttributeList identifying = GetIdentifyingAttributes(child);
    if (HasNodeOnlyLeafs(child)) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Found a Target Node with Leafs only");
      pugi::xml_node target = FindNode(pResultNode, child.name(), identifying).node();
      // Children merged by position already took their override.
      if (target.attribute("__merged")) continue;
      if (!target) {
        if (!pResultNode.append_copy(child))
          KORVA_TRACE_LOG(trace, LogOnError, "Replacing of Node has failed{}", mergeName(child));
      } else if (HasNodeOnlyLeafs(target)) {
        KORVA_TRACE_LOG(trace, LogDeveloperDebug, " Target has only Leafes - so simply replace it");
        if (!xpugi::replaceChild(pResultNode, child, target))
          KORVA_TRACE_LOG(trace, LogOnError, "Replacing of Node has failed");
      } else {
        KORVA_TRACE_LOG(trace, LogDeveloperDebug, " Target has childs other than Leafes - copy elements in");
        if (ReplaceOrAddChilds(target, child) != 0) KORVA_TRACE_LOG(trace, LogOnError, "Replacing of Node has failed");
      }
      continue;
    }
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Did not find a Target Node with Leafs only");
    const std::vector<pugi::xml_node> results = childrenNamed(pResultNode, child.name());
    const std::vector<pugi::xml_node> overrides = childrenNamed(pOverrideNode, child.name());
    if (identifying.empty() && results.size() > 1 && overrides.size() == results.size()) {
      for (std::size_t i = 0; i < results.size(); ++i) {
        pugi::xml_node result = results[i];
        if (result.attribute("__merged")) continue;
        replaceGeneralNode(result, overrides[i]);
        pugi::xml_node marked = results[i];
        // A leaf group over a leaf group only redirects the handle to the
        // override; here nobody copies it back, so the override takes the
        // result's place as a leaf-only child does above.
        if (result != results[i]) {
          marked = xpugi::replaceChild(pResultNode, overrides[i], results[i]);
          if (!marked) {
            KORVA_TRACE_LOG(trace, LogOnError, "Replacing of Node has failed{}", mergeName(overrides[i]));
            continue;
          }
        }
        marked.append_attribute("__merged").set_value("true");
      }
      continue;
    }
    pugi::xml_node target = FindNode(pResultNode, child.name(), identifying).node();
    if (!target) {
      pResultNode.append_copy(child);
      target = FindNode(pResultNode, child.name(), identifying).node();
    }
    if (target)
      replaceGeneralNode(target, child);
    else
      KORVA_TRACE_LOG(trace, LogOnError, "ZIRUV");
  }
}
