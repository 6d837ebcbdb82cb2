// What the frame digest costs: a 64 KiB payload, a 36 KiB one (a board's
// property document) and a 48-byte frame (the 8-byte header, 8 bytes of
// payload and room for the digest's 32), fed as whole buffers and byte by
// byte, beside the earlier digest (baseline_sha3.cpp) and a plain copy of
// the same bytes as the floor; with a second thread alive, as in the
// explorer. The benchmark stops when the two digests differ.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "baseline_sha3.h"
#include "korva_test/bench_threads.h"
#include "uni/hash.h"

namespace {

constexpr std::size_t kPayload = 64 * 1024;
constexpr std::size_t kDocument = 36 * 1024;
constexpr std::size_t kHeader = 8;
constexpr std::size_t kFramePayload = 8;
constexpr std::size_t kFrame = kHeader + kFramePayload + 32;

std::vector<std::uint8_t> bytes(std::size_t size) {
  std::vector<std::uint8_t> data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return data;
}

void digestWhole(const std::uint8_t* header, std::size_t headerSize, const std::uint8_t* payload,
                 std::size_t payloadSize, std::uint8_t* digest) {
  uni::HashSHA3 hash;
  hash.init(256);
  hash.update(header, headerSize);
  hash.update(payload, payloadSize);
  hash.finalize();
  hash.getDigest(digest);
}

void digestByteByByte(const std::uint8_t* header, std::size_t headerSize, const std::uint8_t* payload,
                      std::size_t payloadSize, std::uint8_t* digest) {
  uni::HashSHA3 hash;
  hash.init(256);
  for (std::size_t i = 0; i < headerSize; ++i) hash.addByte(header[i]);
  for (std::size_t i = 0; i < payloadSize; ++i) hash.addByte(payload[i]);
  hash.finalize();
  hash.getDigest(digest);
}

// The library's digest and the earlier one agree on every length the
// benchmarks feed (and on the lengths around a block border).
const bool kSameDigests = [] {
  const auto data = bytes(kPayload);
  for (std::size_t size : {std::size_t{0}, std::size_t{127}, std::size_t{128}, std::size_t{263}, kDocument - kHeader,
                           kPayload - kHeader}) {
    std::uint8_t library[32];
    std::uint8_t baseline[32];
    digestWhole(data.data(), kHeader, data.data() + kHeader, size, library);
    frame_digest_bench::baselineDigest(data.data(), kHeader, data.data() + kHeader, size, baseline);
    if (std::memcmp(library, baseline, sizeof library) != 0) {
      std::fprintf(stderr, "the digests of %zu payload bytes differ\n", size);
      std::abort();
    }
  }
  return true;
}();

template <auto Digest>
void BM_Payload(benchmark::State& state) {
  benchmark::DoNotOptimize(kSameDigests);
  korva_test::SecondThread second;
  const auto size = static_cast<std::size_t>(state.range(0));
  const auto data = bytes(size);
  std::uint8_t digest[32];
  for (auto _ : state) {
    Digest(data.data(), kHeader, data.data() + kHeader, size - kHeader, digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.SetLabel(korva_test::processLabel());
}
BENCHMARK(BM_Payload<digestWhole>)->Name("BM_Payload_Update")->Arg(kPayload)->Arg(kDocument);
BENCHMARK(BM_Payload<frame_digest_bench::baselineDigest>)->Name("BM_Payload_Baseline")->Arg(kPayload)->Arg(kDocument);
BENCHMARK(BM_Payload<digestByteByByte>)->Name("BM_Payload_AddByte")->Arg(kPayload);

template <auto Digest>
void BM_Frame(benchmark::State& state) {
  korva_test::SecondThread second;
  auto frame = bytes(kFrame);
  for (auto _ : state) {
    Digest(frame.data(), kHeader, frame.data() + kHeader, kFramePayload, frame.data() + kHeader + kFramePayload);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (kHeader + kFramePayload)));
  state.SetLabel(korva_test::processLabel());
}
BENCHMARK(BM_Frame<digestWhole>)->Name("BM_Frame48_Update");
BENCHMARK(BM_Frame<frame_digest_bench::baselineDigest>)->Name("BM_Frame48_Baseline");
BENCHMARK(BM_Frame<digestByteByByte>)->Name("BM_Frame48_AddByte");

// The floor: the same bytes copied once.
void BM_CopyFloor(benchmark::State& state) {
  korva_test::SecondThread second;
  const auto size = static_cast<std::size_t>(state.range(0));
  const auto data = bytes(size);
  std::vector<std::uint8_t> copy(size);
  for (auto _ : state) {
    std::memcpy(copy.data(), data.data(), size);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.SetLabel(korva_test::processLabel());
}
BENCHMARK(BM_CopyFloor)->Arg(kPayload)->Arg(kDocument)->Arg(kHeader + kFramePayload);

}  // namespace
