// Reading one element of the acquisition sections into one property.
#include "AcqReaderSupport.h"

#include "AcqValueNames.h"

// Fills one property from one element through the converter that form selects; the text converter
// takes neither a group nor a lookup, so form.kind and form.lookupNames have no effect for kText.
void readAcqPropertyElement(Prop::Property& property, pugi::xml_node element, const AcqValueListForm& form) {
  copyXMLAttributes(property.attributes, element);
  const LookupFunction lookup = form.lookupNames ? getAcqValueCode : nullptr;
  switch (form.converter) {
    case AcqValueListForm::kDword:
      XML2Elements_DW(property.values, element, form.kind, lookup);
      break;
    case AcqValueListForm::kFloat:
      XML2Elements_F(property.values, element, form.kind, lookup);
      break;
    case AcqValueListForm::kText:
      XML2Elements_STR(property.values, element);
      break;
  }
  readSettings(property.settings, element);
}
