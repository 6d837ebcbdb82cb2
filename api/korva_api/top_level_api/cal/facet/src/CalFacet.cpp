// A board's selected calibration nodes and kept linearization tables.
#include "CalFacet.h"

#include <utility>

void CalFacet::onBoardClear() {
  baseCal_ = pugi::xml_node();
  selfCal_ = pugi::xml_node();
  linTables_.fill(lintable_t{});
}

const lintable_t& CalFacet::channelLinTable(int channel) const {
  // Static, so the reference returned for a channel such as -1 or 32 stays valid after the call.
  static const lintable_t none;
  return channel >= 0 && channel < static_cast<int>(linTables_.size()) ? linTables_[channel] : none;
}

void CalFacet::setChannelLinTable(int channel, lintable_t table) {
  // A table for a channel outside the array is dropped without a report.
  if (channel >= 0 && channel < static_cast<int>(linTables_.size())) linTables_[channel] = std::move(table);
}
