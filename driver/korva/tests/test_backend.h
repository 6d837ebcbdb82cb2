// A legacy back end of the objects this driver holds, for tests that start
// the driver: two BARs, the I2C master, the board object with a post-reset
// hook that counts, the legacy FPGA's flash and RAM partition; its DMA and
// frame contexts are not built, so its tables stay empty (or hold a
// placeholder the request layer only checks indexes against).
#pragma once
#include <cstdint>

#include "korva/korva_device.h"

namespace korva_test {

struct TestBackendOptions {
  std::uint32_t* post_resets = nullptr;      // counts the board resets when set
  const bool* with_async_context = nullptr;  // read when the back end is made
};

// What the next back end is made with.
TestBackendOptions& test_backend_options();
korva::t_backend* make_test_backend(const korva::t_backend_args* args);

}  // namespace korva_test
