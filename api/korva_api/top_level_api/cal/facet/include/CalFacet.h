// A board's selected calibration nodes: the "BaseCal" element of the base
// EEPROM document and the "SelfCal" element of the self-calibration
// document that fit the board's feature set. The nodes point into the
// documents of the board's EEPROM facet and own nothing; the board selects
// them again whenever those documents or its property document change.
// The facet also keeps each AI channel's linearization table as the range
// conversion fitted it, for the channel updaters to write out.
#pragma once
#include <array>
#include <pugixml.hpp>

#include "BoardFacetSlots.h"
#include "LinTable.h"

class CalFacet : public BoardFacet {
 public:
  static constexpr BoardFacetSlot kFacetSlot = BoardFacetSlot::Calibration;

  pugi::xml_node baseCalNode() const { return baseCal_; }
  pugi::xml_node selfCalNode() const { return selfCal_; }
  void setBaseCalNode(pugi::xml_node node) { baseCal_ = node; }
  void setSelfCalNode(pugi::xml_node node) { selfCal_ = node; }

  // The channel's kept linearization table (empty until a conversion
  // stores one; a channel outside 0..31 has an empty table and keeps none).
  const lintable_t& channelLinTable(int channel) const;
  void setChannelLinTable(int channel, lintable_t table);

  // Both nodes and every kept table become empty.
  void onBoardClear() override;

 private:
  pugi::xml_node baseCal_;
  pugi::xml_node selfCal_;
  std::array<lintable_t, 32> linTables_;
};
