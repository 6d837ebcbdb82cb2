// A board's selected calibration nodes.
#include "CalFacet.h"

void CalFacet::onBoardClear() {
  baseCal_ = pugi::xml_node();
  selfCal_ = pugi::xml_node();
}
