// The frame digest as it was computed before the permutation was written
// out lane by lane and whole blocks were absorbed straight from the data:
// kept beside the library's digest so that the benchmark measures both in
// one binary. SHA3-256 with the frame format's padding only.
#pragma once
#include <cstddef>
#include <cstdint>

namespace frame_digest_bench {

void baselineDigest(const std::uint8_t* header, std::size_t headerSize, const std::uint8_t* payload,
                    std::size_t payloadSize, std::uint8_t* digest);

}  // namespace frame_digest_bench
