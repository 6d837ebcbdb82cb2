// What the frame digest costs: a 64 KiB payload and a 48-byte frame (the
// 8-byte header, 8 bytes of payload and room for the digest's 32), fed as
// whole buffers and byte by byte, beside a plain copy of the same bytes as
// the floor; with a second thread alive, as in the explorer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "korva_test/bench_threads.h"
#include "uni/hash.h"

namespace {

constexpr std::size_t kPayload = 64 * 1024;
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

template <auto Digest>
void BM_Payload(benchmark::State& state) {
  korva_test::SecondThread second;
  const auto data = bytes(kPayload);
  std::uint8_t digest[32];
  for (auto _ : state) {
    Digest(data.data(), kHeader, data.data() + kHeader, kPayload - kHeader, digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPayload));
  state.SetLabel(korva_test::processLabel());
}
BENCHMARK(BM_Payload<digestWhole>)->Name("BM_Payload64KiB_Update");
BENCHMARK(BM_Payload<digestByteByByte>)->Name("BM_Payload64KiB_AddByte");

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
BENCHMARK(BM_CopyFloor)->Arg(kPayload)->Arg(kHeader + kFramePayload);

}  // namespace
