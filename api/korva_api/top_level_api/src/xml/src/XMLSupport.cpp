// The XML helpers over pugixml and xpugi.
#include "XMLSupport.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "ApiConfigDocument.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "DataFolders.h"
#include "signatures/SharedSignatures.h"
#include "signatures/XmlDocumentSignatures.h"
#include "xpugi/element.h"
#include "xpugi/serialize.h"
#include "xpugi/xpath.h"

namespace {

// Read and write for everybody; a failure is of no consequence to the save.
void makeXmlFileWritable(const std::string& path) {
  std::error_code ignored;
  using std::filesystem::perms;
  // Adding keeps the permission bits already set, and the error code overload reports a failure
  // without throwing.
  std::filesystem::permissions(path,
                               perms::owner_read | perms::owner_write | perms::group_read | perms::group_write |
                                   perms::others_read | perms::others_write,
                               std::filesystem::perm_options::add, ignored);
}

// Runs the callable and returns its result. An XPath exception is logged with the query and turned
// into an empty result of the same type, so callers can't tell a bad query from one that finds
// nothing; other exceptions pass through.
template <class Select>
auto evaluateLoggingXPathErrors(const std::string& query, Select select) -> decltype(select()) {
  try {
    return select();
  } catch (const pugi::xpath_exception& error) {
    KORVA_LOG(LogOnError, "XPath query does not compile: {} (query '{}')", error.what(), logSafeText(query));
  }
  return {};
}

// The element names are held as texts: every merge and comparison step
// looks its node's name up here.
struct IdentifyingRow {
  std::string element;
  // Looked up exactly as written here, unlike the element name, which is matched without regard to
  // case.
  std::vector<const char*> attributes;
};

// The attributes that tell apart siblings of one name: two "Checkpoint" elements are the same only
// if Range, Unit and Excitation agree. An element without a row is identified by its name alone,
// so adding a row changes which nodes a merge replaces.
const IdentifyingRow kIdentifyingAttributeTable[] = {
    {"Mode", {"Mode"}},
    {"range", {"Unit"}},
    {"Excitation", {"Unit"}},
    {"inputoffset", {"Unit"}},
    {"PropertyTemplateDiscret", {"Type"}},
    {"HardwareCheck", {"Target", "TestType"}},
    {"Checkpoint", {"Range", "Unit", "Excitation"}},
    {"Setting", {"Type", "Path", "Item"}},
    {"ImportFrom", {"src"}},
};

}  // namespace

void LogParsingErrors(const pugi::xml_parse_result& parse_result) {
  korva_trace::LogParsingErrorsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "LogParsingErrors",
                                           static_cast<int>(parse_result.status));
  const char* description = parse_result.description();
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "XML Error: const char* xml_err = '{}' ({}),", description,
                  static_cast<const void*>(description));
}

// Gives the parsed document, or null for an empty name and for a file that can't be read or
// parsed. A partly parsed document is dropped with the local pointer, so callers never see one.
std::shared_ptr<pugi::xml_document> OpenXML(const std::string& szFileName) {
  korva_trace::OpenXmlTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "OpenXML", szFileName);
  if (szFileName.empty()) return nullptr;
  auto document = std::make_shared<pugi::xml_document>();
  const pugi::xml_parse_result parsed = document->load_file(szFileName.c_str());
  if (parsed) return document;
  KORVA_TRACE_LOG(trace, LogOnError, "Error Loading XML:  const char* szFileName.c_str() = '{}' ({}),", szFileName,
                  static_cast<const void*>(szFileName.c_str()));
  LogParsingErrors(parsed);
  return nullptr;
}

// Completes a name to a path ending in .xml. "run" becomes run.xml in the log folder,
// "out/run.txt" becomes "out/run.xml", and "out/run.XML" stays as it is. The last extension is
// replaced, not extended: "out/run.v2" becomes "out/run.xml".
std::string MakeXMLFilePath(const std::string& fileName) {
  std::filesystem::path path(fileName);
  if (!path.has_parent_path()) {
    std::string folder;
    // Without a log folder the bare name stays, and the file then goes to the current working
    // directory.
    if (getLogFilesFolder(folder) == 0) path = std::filesystem::path(folder) / path;
  }
  const std::string extension = path.extension().string();
  // A size of 1 is a lone dot, as in "run.", which counts as no extension.
  if (extension.size() <= 1 || !equalsIgnoreCase(extension, ".xml")) path.replace_extension(".xml");
  return path.string();
}

namespace {

// Writes through `save` into MakeXMLFilePath(fileName) and sets the access.
template <class Save>
bool saveXMLFile(const std::string& fileName, XmlFileAccess access, Save&& save) {
  // The completed path is used for the save, the permissions and the log message alike, so all
  // three mean the same file.
  const std::string path = MakeXMLFilePath(fileName);
  const bool saved = save(path);
  // Also after a failed save: a read-only file is writable for the next one.
  if (access == XmlFileAccess::Everyone) makeXmlFileWritable(path);
  if (!saved) KORVA_LOG(LogOnError, "XML file not saved: {}", path);
  return saved;
}

}  // namespace

bool SaveXML(const pugi::xml_node& node, const std::string& fileName, bool indent, XmlFileAccess access) {
  return saveXMLFile(fileName, access,
                     [&](const std::string& path) { return xpugi::saveDocumentFile(node, path, indent); });
}

bool SaveXMLText(std::string_view text, const std::string& fileName, XmlFileAccess access) {
  return saveXMLFile(fileName, access, [&](const std::string& path) { return xpugi::saveTextFile(text, path); });
}

// An empty name or node is skipped silently. The result of the save is dropped, so a failure shows
// in the log alone.
void WriteXMLFile(const pugi::xml_node& node, const std::string& fileName) {
  if (fileName.empty() || !node) return;
  SaveXML(node, fileName, false);
}

void WriteXMLFile(std::shared_ptr<pugi::xml_document> document, const std::string& fileName) {
  if (document) WriteXMLFile(*document, fileName);
}

void SaveXMLElement(const pugi::xml_node& node, const std::string& fileName) {
  // A document node has no parent and is turned away here, as is an empty node; only a node
  // standing inside a document is written.
  if (!node || fileName.empty() || !node.parent()) return;
  // The node printed by itself carries its own tags, unlike a document.
  SaveXML(node, fileName, false);
}

// Copies each top-level node with everything below it, so the clone shares no nodes with the
// source and may outlive it. A null source gives an empty document, not a null pointer.
std::shared_ptr<pugi::xml_document> CloneXMLDocument(const pugi::xml_document* source) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "CloneXMLDocument");
  auto clone = std::make_shared<pugi::xml_document>();
  if (source) {
    for (const pugi::xml_node& child : source->children()) clone->append_copy(child);
  }
  return clone;
}

// Gives an empty result for an empty parent, for no match and for a name that does not compile as
// XPath. No attribute list means the same as an empty one: nothing is filtered.
pugi::xpath_node FindNode(const pugi::xml_node& pParentNode, const std::string& szName,
                          const std::optional<AttributeList>& AttribList) {
  korva_trace::FindNodeTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "FindNode", pParentNode, szName,
                                   AttribList ? &*AttribList : nullptr);
  if (!pParentNode) return {};
  static const AttributeList kNoAttributes;
  const AttributeList& filters = AttribList ? *AttribList : kNoAttributes;
  return evaluateLoggingXPathErrors(szName, [&] { return xpugi::findNode(pParentNode, szName, filters); });
}

// A query that selects an attribute gives an empty node, just like one that finds nothing or does
// not compile.
pugi::xml_node selectXPathNode(const pugi::xml_node& node, const std::string& query) {
  const pugi::xpath_node found = evaluateLoggingXPathErrors(query, [&] { return xpugi::selectNode(node, query); });
  return found.attribute() ? pugi::xml_node() : found.node();
}

// pugixml lets only these three node types carry a name. Text, comments, documents and empty nodes
// come back unchanged.
pugi::xml_node RenameNode(pugi::xml_node node, const std::string& name) {
  switch (node.type()) {
    case pugi::node_element:
    case pugi::node_pi:
    case pugi::node_declaration:
      node.set_name(name.c_str());
      break;
    default:
      break;
  }
  return node;
}

bool setAttributeValue(pugi::xml_node node, const std::string& name, const std::string& value) {
  if (!node) return false;
  pugi::xml_node element = xpugi::toElement(node);
  pugi::xml_attribute attribute = element.attribute(name.c_str());
  // Appending only when the attribute is absent keeps a second one of the same name from arising.
  if (!attribute) attribute = element.append_attribute(name.c_str());
  attribute.set_value(value.c_str());
  return true;
}

// True as long as no child element has an element child of its own: <A><B>1</B></A> passes,
// <A><B><C/></B></A> does not. Text and comments are ignored, and a node that is no element counts
// as true.
bool HasNodeOnlyLeafs(const pugi::xml_node& node) {
  korva_trace::LeafCheckTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "HasNodeOnlyLeafs", node);
  if (node.type() != pugi::node_element) return true;
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    for (const pugi::xml_node& grandchild : child.children()) {
      if (grandchild.type() == pugi::node_element) return false;
    }
  }
  return true;
}

namespace {

// The pointer leads into the constant table, so comparing two of them tells whether two nodes
// share a row. Null stands for an empty node or an element without a row.
const IdentifyingRow* identifyingRowOf(const pugi::xml_node& node) {
  if (!node) return nullptr;
  const std::string_view name = node.name();
  for (const IdentifyingRow& row : kIdentifyingAttributeTable) {
    if (sameTextIgnoringCase(name, row.element)) return &row;
  }
  return nullptr;
}

}  // namespace

bool sameTextIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes must be compared first, since std::equal reads as many characters from b as a has.
  // The casts are needed because tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Lists the attributes present on the node, in table order. An absent one is left out: a
// "HardwareCheck" with just Target gives one pair, and a search with this list then does not ask
// about TestType.
AttributeList GetIdentifyingAttributes(const pugi::xml_node& node) {
  AttributeList identifying;
  if (const IdentifyingRow* row = identifyingRowOf(node)) {
    for (const char* attribute : row->attributes) {
      if (pugi::xml_attribute present = node.attribute(attribute)) identifying.emplace_back(attribute, present.value());
    }
  }
  return identifying;
}

// Gives the same answer as comparing the two attribute lists, but builds them only when the nodes
// have different rows. Element names are not compared: a "range" and an "Excitation" with equal
// Unit count as the same.
bool SameIdentifyingAttributes(const pugi::xml_node& a, const pugi::xml_node& b) {
  const IdentifyingRow* row = identifyingRowOf(a);
  if (row != identifyingRowOf(b)) return GetIdentifyingAttributes(a) == GetIdentifyingAttributes(b);
  if (row == nullptr) return true;
  for (const char* attribute : row->attributes) {
    const pugi::xml_attribute first = a.attribute(attribute);
    const pugi::xml_attribute second = b.attribute(attribute);
    // An absent attribute differs from one that is present but empty.
    if (static_cast<bool>(first) != static_cast<bool>(second)) return false;
    if (first && std::string_view(first.value()) != second.value()) return false;
  }
  return true;
}

// Merges the element children of sPtr into tPtr. A child whose name and identifying attributes are
// found in the target replaces that node whole, old content included; otherwise it is appended.
// Returns 0, or an error code if either node is no element or a copy failed.
int ReplaceOrAddChilds(pugi::xml_node tPtr, const pugi::xml_node& sPtr) {
  korva_trace::ReplaceOrAddChildsTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ReplaceOrAddChilds", tPtr, sPtr);
  if (tPtr.type() != pugi::node_element || sPtr.type() != pugi::node_element) return ERR_PARAM_INVALID;
  int result = 0;
  for (const pugi::xml_node& child : sPtr.children()) {
    if (child.type() != pugi::node_element) continue;
    const AttributeList identifying = GetIdentifyingAttributes(child);
    // The search sees the target as changed so far, so a later source child can replace the copy
    // of an earlier one with the same identity.
    const pugi::xml_node found = FindNode(tPtr, child.name(), identifying).node();
    pugi::xml_node copy;
    if (!found) {
      copy = tPtr.append_copy(child);
    } else {
      // Inserting before removing keeps the position and leaves the old node in place if the copy
      // fails. pugixml refuses the insertion when the found node is no direct child of tPtr.
      copy = tPtr.insert_copy_after(child, found);
      if (copy) tPtr.remove_child(found);
    }
    if (!copy) {
      KORVA_TRACE_LOG(trace, LogOnError, "Replacing of Node has failed const char* p1.name() = '{}' ({}),",
                      child.name(), static_cast<const void*>(child.name()));
      // The loop goes on, so the remaining children are still merged and the error is reported at
      // the end.
      result = ERR_INTERNAL_ERROR;
    }
  }
  return result;
}
