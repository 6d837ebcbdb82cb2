// A document's raw text with one child of its top element left out, printed
// straight from the document: what documentToString(document, false) gives
// for a copy of the document with that child removed, without the copy.
#pragma once
#include <pugixml.hpp>
#include <string>

namespace xpugi {

// The raw text (no indent) of the document as if `omitted`, a child of its
// document element, were not there; the whole document's raw text when
// `omitted` is null or no such child. Only reads the document: several
// threads may print the same document at once.
std::string documentToStringWithout(const pugi::xml_document& document, const pugi::xml_node& omitted);

}  // namespace xpugi
