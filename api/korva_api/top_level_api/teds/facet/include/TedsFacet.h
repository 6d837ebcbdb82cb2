// A board's TEDS state: the TEDS chain selector text of each channel, the
// TEDS extension data of the AI channels, one child "AI<n>" per channel
// under the root "AITEDSEx" of the board's extension document, and the TEDS
// cache of each AI channel.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "BoardFacetSlots.h"
#include "TEDSHWCache.h"

class IfKADData;

class TedsFacet : public BoardFacet {
 public:
  static constexpr BoardFacetSlot kFacetSlot = BoardFacetSlot::Teds;

  // Starts with an empty extension document (no root until the first
  // clear or the first channel's data).
  TedsFacet();

  // Empty when the channel has none.
  std::string chainSelector(int channel) const;
  void setChainSelector(int channel, std::string text) { chainSelectors_[channel] = std::move(text); }

  pugi::xml_document* aiTedsExXML() const { return aiTedsEx_.get(); }
  // The channel's child of the root; empty when absent.
  pugi::xml_node aiTedsExNode(int channel) const;
  // The channel's child (made, with the root, when missing) gets copies of
  // the children of `data` in place of its own.
  void setAiTedsExData(int channel, pugi::xml_node data);

  // The channel's TEDS cache, made empty on first use and kept for the
  // board's life.
  std::shared_ptr<teds::TEDSHWCache> tedsHWCache(int channel);

  // The sensor adapter found on the channel by its last TEDS read; empty
  // when it has none.
  std::shared_ptr<const IfKADData> adapterData(int channel) const;
  void setAdapterData(int channel, std::shared_ptr<const IfKADData> data);

  // The chain selectors are dropped; the extension document is emptied and
  // gets the single root "AITEDSEx".
  void onBoardClear() override;

 private:
  std::map<std::int32_t, std::string> chainSelectors_;
  std::shared_ptr<pugi::xml_document> aiTedsEx_;
  std::map<std::int32_t, std::shared_ptr<teds::TEDSHWCache>> caches_;
  std::map<std::int32_t, std::shared_ptr<const IfKADData>> adapters_;
};
