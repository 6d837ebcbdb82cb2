// Fuzzes the frame digest with frames of any length, split into pieces the
// input chooses: whole buffers, uneven pieces and single bytes give one
// digest, which compare accepts and a changed last byte does not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "uni/hash.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the width and the piece length.
  const int widths[] = {256, 384, 512};
  const int width = widths[data[0] % 3];
  const std::size_t piece = data[0] / 3 % 17 + 1;
  const std::uint8_t* frame = data + 1;
  const std::size_t length = size - 1;

  uni::HashSHA3 whole;
  uni::HashSHA3 pieces;
  uni::HashSHA3 bytes;
  for (uni::HashSHA3* hash : {&whole, &pieces, &bytes})
    if (hash->init(width) != 0) std::abort();
  whole.update(frame, length);
  for (std::size_t at = 0; at < length; at += piece)
    pieces.update(frame + at, piece < length - at ? piece : length - at);
  for (std::size_t i = 0; i < length; ++i) bytes.addByte(frame[i]);
  std::uint8_t digest[64] = {};
  whole.finalize();
  pieces.finalize();
  bytes.finalize();
  whole.getDigest(digest);
  if (!pieces.compare(digest) || !bytes.compare(digest)) std::abort();
  digest[whole.digestLength() - 1] ^= 0x01;
  if (whole.compare(digest)) std::abort();
  return 0;
}
