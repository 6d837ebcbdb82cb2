// Fuzzes the board driver's hardware-ID parser on raw property bytes, as
// the bus hands them to device start-up (at most the 500 bytes it reads),
// with every log line written, so the formatting of the failure lines and
// of the byte dump runs on the input too.
#include <cstddef>
#include <cstdint>

#include "korva/korva_hwid.h"
#include "kos/trace.h"

namespace {
class Discard : public kos::TraceSink {
 public:
  void message(std::uint32_t, std::uint32_t, const char*) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Discard sink;
  kos::setTraceSink(&sink, kos::TRACE_DEBUG | kos::TRACE_WARNING | kos::TRACE_ERROR);
  if (size > 500) size = 500;
  korva::t_log log;
  std::uint16_t vendor = 0, device = 0;
  korva::parse_hardware_id(data, size, &vendor, &device, &log);
  return 0;
}
