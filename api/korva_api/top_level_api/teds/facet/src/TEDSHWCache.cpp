// The TEDS cache of one AI channel.
#include "TEDSHWCache.h"

#include <algorithm>

namespace teds {

void TEDSHWCache::keepOnly(const std::vector<rompagedata_t>& romcodes) {
  std::erase_if(entries_, [&](const auto& entry) {
    return std::find(romcodes.begin(), romcodes.end(), entry.first) == romcodes.end();
  });
}

bool TEDSHWCache::contains(std::int32_t readFlags, const rompagedata_t& romcode) const {
  const auto it = entries_.find(romcode);
  return it != entries_.end() && it->second.readFlags == readFlags;
}

std::shared_ptr<TEDSData> TEDSHWCache::lookup(std::int32_t readFlags, const rompagedata_t& romcode) const {
  return contains(readFlags, romcode) ? entries_.at(romcode).record : nullptr;
}

void TEDSHWCache::store(std::int32_t readFlags, const rompagedata_t& romcode, std::shared_ptr<TEDSData> record) {
  entries_[romcode] = Entry{std::move(record), readFlags};
}

}  // namespace teds
