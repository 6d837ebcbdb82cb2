// For tests and benchmarks: a driver BAR object mapped over a register
// space registered at a physical address, without a device's resources.
#pragma once
#include <cstdint>

#include "korva/korva_bar.h"
#include "kos/memory.h"

namespace korva_test {

// A BAR's register space answered by its owner's bar_read/bar_write, for
// owners that answer several BARs.
template <typename Owner>
class BarOf : public kos::IoSpace {
 public:
  BarOf(Owner& owner, int index) : owner_(owner), index_(index) {}
  std::uint32_t read32(std::uint64_t offset) override {
    return owner_.bar_read(index_, static_cast<std::uint32_t>(offset));
  }
  void write32(std::uint64_t offset, std::uint32_t value) override {
    owner_.bar_write(index_, static_cast<std::uint32_t>(offset), value);
  }

 private:
  Owner& owner_;
  int index_;
};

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
