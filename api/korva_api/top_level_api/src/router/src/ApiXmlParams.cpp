#include "ApiXmlParams.h"

#include <fmt/format.h>

#include <algorithm>
#include <pugixml.hpp>

#include "AnswerLength.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommandsCheck.h"
#include "RouterTrace.h"
#include "StringUtils.h"
#include "xpugi/xpugi.h"

namespace {

void logXmlResult(int result, const std::string& Var) {
  if (result == 0) return;
  if (result < 0) {
    KORVA_LOG(LogOnWarning, "{}", getErrorConstantText(result));
  } else {
    KORVA_LOG(LogOnError, "{}", getErrorConstantText(result));
  }
  KORVA_LOG(LogDeveloperDebug, " std::string Var = '{}',", logSafeText(Var));
}

std::string withoutTrailingDigits(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] >= '0' && path[end - 1] <= '9') --end;
  return path.substr(0, end);
}

// The node that an XML target names: the document's root element, or the
// node at the target's node path below it. `tryXPath` (set only) reads the
// path as an XPath expression first.
int findTargetNode(const std::string& Target, bool tryXPath, pugi::xml_node& node) {
  TargetInfo target;
  TargetInfo subTarget;
  std::string path;
  int result = parseXmlTarget(Target.c_str(), &target, &subTarget, &path);
  if (result != ERR_NONE) return result;
  pugi::xml_node root;
  result = resolveXmlTargetNode(root, target.nNo, subTarget.nNo, subTarget.kind);
  if (result != ERR_NONE) return result;
  if (path.empty()) {
    node = root;
    return ERR_NONE;
  }
  if (tryXPath) {
    try {
      node = xpugi::selectNode(root, path).node();
    } catch (const pugi::xpath_exception&) {
      node = pugi::xml_node();
    }
    if (node) return ERR_NONE;
  }
  node = xpugi::findNode(root, path).node();
  if (!node) {
    const std::string shortened = withoutTrailingDigits(path);
    if (!shortened.empty() && shortened != path) node = xpugi::findNode(root, shortened).node();
  }
  return node ? ERR_NONE : ERR_TARGET_UNKNOWN;
}

// Only an element of the document names a place in it: a path that the
// XPath attempt resolves to the document node ("//", "..") or to a text
// node names none.
int findTargetElement(const std::string& Target, bool tryXPath, pugi::xml_node& node) {
  int result = findTargetNode(Target, tryXPath, node);
  if (result == ERR_NONE && node.type() != pugi::node_element) return ERR_TARGET_UNKNOWN;
  return result;
}

bool isTextNode(const pugi::xml_node& node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

int nodeSetAnswer(const pugi::xpath_node_set& nodes, std::string& Var) {
  if (nodes.empty()) return ERR_TARGET_UNKNOWN;
  const pugi::xpath_node first = nodes.first();
  if (first.attribute()) {
    Var = xpugi::getValue(first.attribute());
    return ERR_NONE;
  }
  const pugi::xml_node node = first.node();
  if (!node) return ERR_TARGET_UNKNOWN;
  if (isTextNode(node)) {
    Var = xpugi::getText(node);
  } else if (node.type() == pugi::node_element && !node.first_child()) {
    Var.clear();
  } else if (node.type() == pugi::node_element && isTextNode(node.first_child()) &&
             !node.first_child().next_sibling()) {
    Var = xpugi::getText(node);
  } else {
    Var = xpugi::toString(node, false);
  }
  return nodes.size() > 1 ? WARNING_XML_XPATH_MULTIPLE_RESULT_NODES : ERR_NONE;
}

int evaluateItem(const pugi::xml_node& node, const std::string& Item, std::string& Var) {
  try {
    const pugi::xpath_query query(Item.c_str());
    switch (query.return_type()) {
      case pugi::xpath_type_node_set:
        return nodeSetAnswer(query.evaluate_node_set(node), Var);
      case pugi::xpath_type_number:
        Var = fmt::format("{:.6f}", query.evaluate_number(node));
        return ERR_NONE;
      case pugi::xpath_type_string:
        Var = query.evaluate_string(node);
        return ERR_NONE;
      case pugi::xpath_type_boolean:
        Var.assign(1, query.evaluate_boolean(node) ? '1' : '0');
        return ERR_NONE;
      default:
        return ERR_NONE;
    }
  } catch (const pugi::xpath_exception&) {
    return ERROR_XML_XPATH_COMPILATION_ERROR;
  }
}

}  // namespace

int InternalGetParamXML_str(const std::string& Target, const std::string& Item, std::string& Var) {
  router_trace::TextTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "InternalGetParamXML_str", Target, Item, Var);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  Var.clear();
  pugi::xml_node node;
  int result = findTargetElement(Target, false, node);
  if (result == ERR_NONE) result = evaluateItem(node, Item, Var);
  std::replace_if(
      Var.begin(), Var.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  logXmlResult(result, Var);
  return result;
}

int InternalGetParamXML_strLEN(const std::string& Target, const std::string& Item, int32_t* Len) {
  router_trace::LengthTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "InternalGetParamXML_strLEN", Target, Item,
                                  Len);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  if (!Len) return ERR_PARAM_INVALID;
  std::string text;
  return reportAnswerLength(InternalGetParamXML_str(Target, Item, text), text, Len);
}

int InternalSetParamXML_str(const std::string& Target, const std::string& Item, const std::string& Var) {
  router_trace::TextTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "InternalSetParamXML_str", Target, Item, Var);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  pugi::xml_node node;
  int result = findTargetElement(Target, true, node);
  if (result != ERR_NONE) {
    logXmlResult(result, Var);
    return result;
  }
  pugi::xpath_node selected;
  try {
    selected = xpugi::selectNode(node, Item);
  } catch (const pugi::xpath_exception&) {
    logXmlResult(ERROR_XML_XPATH_COMPILATION_ERROR, Var);
    return ERROR_XML_XPATH_COMPILATION_ERROR;
  }
  if (!selected) {
    // Only a plain, well-formed element name may become a new child.
    if (Item.find('/') != std::string::npos || !StringUtils::isXmlElementName(Item)) {
      logXmlResult(ERR_TARGET_UNKNOWN, Var);
      return ERR_TARGET_UNKNOWN;
    }
    selected = pugi::xpath_node(node.append_child(Item.c_str()));
  }
  if (selected.attribute()) {
    xpugi::setAttributeValue(selected.attribute(), Var);
    return ERR_NONE;
  }
  pugi::xml_node x = selected.node();
  // An item that selects the document ("/"), a text node or any other node
  // that is no element has no value a set could change.
  if (x.type() != pugi::node_element) {
    logXmlResult(ERR_TARGET_UNKNOWN, Var);
    return ERR_TARGET_UNKNOWN;
  }
  pugi::xml_document parsed;
  const pugi::xml_parse_result read = parsed.load_string(Var.c_str());
  // A text without any element is the element's new text; markup that is
  // not well-formed is no value at all.
  if (read.status == pugi::status_no_document_element) {
    xpugi::setText(x, Var);
    return ERR_NONE;
  }
  if (!read || !parsed.document_element()) {
    logXmlResult(ERROR_XML_PARSING_FAILED, Var);
    return ERROR_XML_PARSING_FAILED;
  }
  // The value's root holds the new element under the name of the one the
  // item selects (the item itself for a plain name).
  const pugi::xml_node replacement = parsed.document_element().child(x.name());
  if (!replacement) {
    logXmlResult(ERROR_XML_PATH_NOT_FOUND, Var);
    return ERROR_XML_PATH_NOT_FOUND;
  }
  xpugi::replaceChild(x.parent(), replacement, x);
  return ERR_NONE;
}
