// The XML parameter interface: reads and changes parts of a board's or an
// enclosure's XML documents (base, connector and self-calibration EEPROM
// documents, board property document, analog-input TEDS extension,
// peripheral EEPROM documents, enclosure property documents). The target
// names the document and a node path in it ("BoardId0/BaseEEPROM/BaseCal"),
// the item is an XPath expression evaluated with that node as context.
// Changes stay in the documents held in memory; writing them into an EEPROM
// is a separate command.
#pragma once
#include <cstdint>
#include <string>

// The item's result as text: a node's text, an element with children as
// one line of XML, an attribute's value, a number as "%lf", a boolean as
// "1" or "0". -261001 (with the first node's text) when the item selects
// several nodes; 261000 for an item that is not valid XPath; 100008 when
// the node path or the item selects nothing. Line breaks in the result
// become blanks.
int InternalGetParamXML_str(const std::string& Target, const std::string& Item, std::string& Var);
// The length of that text without terminating NUL; 0 after an error. 100007
// for a null Len.
int InternalGetParamXML_strLEN(const std::string& Target, const std::string& Item, int32_t* Len);
// Sets the attribute or element the item selects: an element gets `Var` as
// its text, or, when `Var` is XML whose root holds a child named like the
// item, is replaced by a copy of that child. An item without "/" that
// selects nothing creates a child element of that name (100008 when the
// item is not a valid element name). 261000 for an item that is not a valid
// node-selecting XPath expression.
int InternalSetParamXML_str(const std::string& Target, const std::string& Item, const std::string& Var);
