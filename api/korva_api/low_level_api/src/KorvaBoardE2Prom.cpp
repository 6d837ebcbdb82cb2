// The copies of a board's EEPROM documents.
#include <pugixml.hpp>

#include "KorvaBoard.h"

std::shared_ptr<pugi::xml_document> KorvaBoard::cloneDocument(const std::shared_ptr<pugi::xml_document>& document) {
  if (!document) return nullptr;
  auto copy = std::make_shared<pugi::xml_document>();
  copy->reset(*document);
  return copy;
}
