// The EEPROM document holder.
#include "E2PromXML.h"

const char* e2PromSourceName(std::int32_t kind) {
  switch (kind) {
    case E2PromSourceSafeDefault:
      return "SafeDefault";
    case E2PromSourceDefault:
      return "Default";
    case E2PromSourceSimulation:
      return "Simulation";
    case E2PromSourceE2Prom:
      return "E2PROM";
    default:
      return "UNKNOWN";
  }
}

E2PromXML::~E2PromXML() {
  kind_ = E2PromSourceUnknown;
  document_.reset();
}

void E2PromXML::stripSource(pugi::xml_document* document) {
  if (!document) return;
  pugi::xml_node root = document->document_element();
  if (!root) return;
  while (pugi::xml_node source = root.child("Source")) root.remove_child(source);
}

void E2PromXML::setDocument(std::shared_ptr<pugi::xml_document> document, std::int32_t kind) {
  stripSource(document.get());
  document_ = std::move(document);
  kind_ = kind;
  if (!document_) return;
  if (pugi::xml_node root = document_->document_element())
    root.append_child("Source").text().set(e2PromSourceName(kind));
}

std::shared_ptr<pugi::xml_document> E2PromXML::getDocumentCopy() const {
  if (!document_) return nullptr;
  auto copy = std::make_shared<pugi::xml_document>();
  copy->reset(*document_);
  stripSource(copy.get());
  return copy;
}
