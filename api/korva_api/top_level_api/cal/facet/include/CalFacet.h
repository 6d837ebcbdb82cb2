// A board's selected calibration nodes: the "BaseCal" element of the base
// EEPROM document and the "SelfCal" element of the self-calibration
// document that fit the board's feature set. The nodes point into the
// documents of the board's EEPROM facet and own nothing; the board selects
// them again whenever those documents or its property document change.
#pragma once
#include <pugixml.hpp>

#include "BoardFacetSlots.h"

class CalFacet : public BoardFacet {
 public:
  static constexpr BoardFacetSlot kFacetSlot = BoardFacetSlot::Calibration;

  pugi::xml_node baseCalNode() const { return baseCal_; }
  pugi::xml_node selfCalNode() const { return selfCal_; }
  void setBaseCalNode(pugi::xml_node node) { baseCal_ = node; }
  void setSelfCalNode(pugi::xml_node node) { selfCal_ = node; }

  // Both nodes become empty.
  void onBoardClear() override;

 private:
  pugi::xml_node baseCal_;
  pugi::xml_node selfCal_;
};
