// Fuzzes the node protocol's frame decoder (the datagram form of what the
// control connection reads): whatever the bytes, a frame is either refused
// with the frame untouched, or its payload is exactly what the header
// announced and encoding it again gives the input back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "korvanet_api/control_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace protocol = korvanet_api::protocol;
  const std::vector<std::uint8_t> input(data, data + size);
  protocol::Frame frame{7, 9, "untouched"};
  const std::int32_t result = protocol::decodeFrame(input.data(), input.size(), frame);
  if (result != 0) {
    if (result != 700015 && result != 700019) std::abort();
    if (frame.frameId != 7 || frame.command != 9 || frame.payload != "untouched") std::abort();
    return 0;
  }
  if (protocol::encodeFrame(frame) != input) std::abort();
  return 0;
}
