// A board's EEPROM state.
#include "E2PromFacet.h"

void E2PromFacet::setDocument(E2PromXML& holder, std::shared_ptr<pugi::xml_document> document, std::int32_t source) {
  if (!document || !document->first_child())
    holder.setDocument(nullptr, E2PromSourceUnknown);
  else
    holder.setDocument(std::move(document), source);
}

void E2PromFacet::onBoardClear() {
  base_.setDocument(nullptr, E2PromSourceUnknown);
  selfCal_.setDocument(nullptr, E2PromSourceUnknown);
  con_.setDocument(nullptr, E2PromSourceUnknown);
  dataProcessors_.clear();
}
