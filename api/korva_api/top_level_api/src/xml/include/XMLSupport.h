// The XML helpers the whole library uses for its documents: loading and
// saving files (bare names go to the "LogFiles" data folder as ".xml"),
// look-ups by name and identifying attributes, and the element-merging
// steps of the description documents. No state of their own, no lock; a
// document must not be changed from two threads at once.
#pragma once
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// (attribute name, value) pairs, in order.
using AttributeList = std::vector<std::pair<std::string, std::string>>;

// The document of the file, or none for an empty name or a file that does
// not load (then the failure is logged).
std::shared_ptr<pugi::xml_document> OpenXML(const std::string& szFileName);
// Logs the description of a failed parse at LogDeveloperDebug.
void LogParsingErrors(const pugi::xml_parse_result& parse_result);

// The path the save operations write to: a name without folder part goes
// into the log-files folder; an extension other than ".xml" (any case) is
// replaced by ".xml".
std::string MakeXMLFilePath(const std::string& fileName);
// Who may read and write a saved file: everybody, or whom the process's
// file-creation mask lets (the file keeps the mode it was created with).
enum class XmlFileAccess { Everyone, ProcessMask };
// Writes the node and its subtree (a document: its top-level nodes) to
// MakeXMLFilePath(fileName), with a tab per level when indent is set, and
// then, with Everyone, makes the file readable and writable for everybody.
// True only when the whole text reached the file.
bool SaveXML(const pugi::xml_node& node, const std::string& fileName, bool indent,
             XmlFileAccess access = XmlFileAccess::Everyone);
// The same for a node's text made once (xpugi::toString with the same
// indent) and written into several files.
bool SaveXMLText(std::string_view text, const std::string& fileName, XmlFileAccess access = XmlFileAccess::Everyone);
// SaveXML without indentation; nothing for an empty name or node.
void WriteXMLFile(const pugi::xml_node& node, const std::string& fileName);
void WriteXMLFile(std::shared_ptr<pugi::xml_document> document, const std::string& fileName);
// The node itself with its tags; nothing for an empty node or name or a
// node without parent (a document).
void SaveXMLElement(const pugi::xml_node& node, const std::string& fileName);

// A new document with copies of every top-level node; an empty one for an
// empty source.
std::shared_ptr<pugi::xml_document> CloneXMLDocument(const pugi::xml_document* source);

// The first result of `szName` (an XPath step, "*" when empty) with the
// list's pairs as one predicate ("Checkpoint[@Range='10' and @Unit='V']"),
// below the parent. A pair with an empty value adds its name alone. Empty
// for an empty parent, no match, or a query that does not compile (logged).
pugi::xpath_node FindNode(const pugi::xml_node& pParentNode, const std::string& szName,
                          const std::optional<AttributeList>& AttribList = std::nullopt);
// The first node the query selects; empty for none, an attribute result or
// a query that does not compile (logged).
pugi::xml_node selectXPathNode(const pugi::xml_node& node, const std::string& query);

// Renames elements, processing instructions and declarations.
pugi::xml_node RenameNode(pugi::xml_node node, const std::string& name);
// False for an empty node; throws xpugi::xml_element_exception for a node
// that is no element.
bool setAttributeValue(pugi::xml_node node, const std::string& name, const std::string& value);
// False when a child element of the node has an element grandchild.
bool HasNodeOnlyLeafs(const pugi::xml_node& node);
// The attributes that tell the element from its same-named siblings.
AttributeList GetIdentifyingAttributes(const pugi::xml_node& node);
// GetIdentifyingAttributes(a) == GetIdentifyingAttributes(b), for elements
// of one kind without copying the attributes.
bool SameIdentifyingAttributes(const pugi::xml_node& a, const pugi::xml_node& b);
// Equal texts when ASCII case is ignored (the C library's tolower).
bool sameTextIgnoringCase(std::string_view a, std::string_view b);
// Every element child of sPtr replaces tPtr's child of the same name and
// identifying attributes in its place, or is appended. 100007 for an empty
// or non-element node; 100010 when a copy could not be made (logged; the
// other children are still merged); else 0.
int ReplaceOrAddChilds(pugi::xml_node tPtr, const pugi::xml_node& sPtr);
