// The gain self-adjustment's test list.
#include "SelfJustageAITestList.h"

int SelfJustageAITestList::checkDefinition(const pugi::xml_node& element, int formatVersion) const {
  return checkDefinitionNamed(element, "GainSelfJustage", formatVersion, false);
}
