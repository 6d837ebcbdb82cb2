// For tests and benchmarks: a driver BAR object mapped over a register
// space registered at a physical address, without a device's resources.
#pragma once
#include <cstdint>

#include "korva/korva_bar.h"
#include "kos/memory.h"

namespace korva_test {

class MappedBar {
 public:
  // Registers `space` at `physical` and maps the BAR object over it.
  MappedBar(kos::IoSpace* space, std::uint64_t physical, std::uint32_t bytes, std::uint32_t index,
            korva::KORVA_DEVICE_OBJECT* device, const korva::t_log* log);
  ~MappedBar();
  MappedBar(const MappedBar&) = delete;
  MappedBar& operator=(const MappedBar&) = delete;
  korva::t_bar bar;

 private:
  std::uint64_t physical_;
};

}  // namespace korva_test
