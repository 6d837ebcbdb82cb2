// A driver BAR object over a registered register space.
#include "mapped_bar.h"

#include <stdexcept>

namespace korva_test {

MappedBar::MappedBar(kos::IoSpace* space, std::uint64_t physical, std::uint32_t bytes, std::uint32_t index,
                     korva::KORVA_DEVICE_OBJECT* device, const korva::t_log* log)
    : physical_(physical) {
  kos::registerIoSpace(physical, bytes, space);
  bar.device = device;
  bar.log = log;
  bar.index = index;
  bar.base = static_cast<volatile std::uint8_t*>(kos::mapIoSpace(physical, bytes, kos::CacheType::NonCached));
  if (!bar.base) throw std::runtime_error("cannot map a test BAR");
  bar.length = bytes;
  bar.mapped = 1;
}

MappedBar::~MappedBar() {
  kos::unmapIoSpace(const_cast<std::uint8_t*>(bar.base), static_cast<std::size_t>(bar.length));
  bar.mapped = 0;
  kos::unregisterIoSpace(physical_);
}

}  // namespace korva_test
