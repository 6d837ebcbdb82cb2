// The root element of one of a board's documents.
#pragma once

#include <memory>
#include <pugixml.hpp>

// The document's root element, or an empty node when the board has no such
// document.
inline pugi::xml_node rootOf(const std::shared_ptr<pugi::xml_document>& document) {
  return document ? document->document_element() : pugi::xml_node();
}
inline pugi::xml_node rootOf(const std::shared_ptr<const pugi::xml_document>& document) {
  return document ? document->document_element() : pugi::xml_node();
}
