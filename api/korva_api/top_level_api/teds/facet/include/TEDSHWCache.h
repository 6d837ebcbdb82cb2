// The TEDS cache of one AI channel: the records of the chips a chain read
// found, by ROM code, with the read flags they were read with, so that a
// chain read of an unchanged line reads only the ROM codes. It hands out the
// record objects it holds. No lock: used under the API lock.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "TEDSData.h"

namespace teds {

class TEDSHWCache {
 public:
  void clear() { entries_.clear(); }
  // Drops every entry whose ROM code is not listed.
  void keepOnly(const std::vector<rompagedata_t>& romcodes);
  bool contains(std::int32_t readFlags, const rompagedata_t& romcode) const;
  // The cached record when `contains` holds, else empty.
  std::shared_ptr<TEDSData> lookup(std::int32_t readFlags, const rompagedata_t& romcode) const;
  void store(std::int32_t readFlags, const rompagedata_t& romcode, std::shared_ptr<TEDSData> record);
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::shared_ptr<TEDSData> record;
    std::int32_t readFlags = 0;
  };
  std::map<rompagedata_t, Entry> entries_;
};

}  // namespace teds
