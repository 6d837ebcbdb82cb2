// The shared steps of the serial-bus port readers.
#include "PortReaderSupport.h"

#include <string_view>

// Fills a port property from its XML element with the converter that the form names, and compares
// port names without regard to case.
void fillPortProperty(Prop::Property& property, pugi::xml_node element, const PortValueForm& form) {
  copyXMLAttributes(property.attributes, element);
  if (form.converter == PortValueForm::kDword) {
    XML2Elements_DW(property.values, element, form.context, form.lookup);
  } else {
    XML2Elements_F(property.values, element, form.context, form.lookup);
  }
  readSettings(property.settings, element);
}

bool portNamesEqualIgnoringCase(const char* a, const char* b) {
  // A null pointer counts as an empty name, so null and "" are equal.
  const std::string_view left(a != nullptr ? a : "");
  const std::string_view right(b != nullptr ? b : "");
  return left.size() == right.size() && Prop::startsWithIgnoringCase(left, right);
}
