// What the socket classes cost: 4 KiB request/answer round trips over
// loopback TCP through uni::TCPSocket against raw send/recv on the same
// kind of connection, and the estimator read from a second thread while
// its feeder adds samples, against a plain read of the same line.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

#include "korva_test/bench_threads.h"
#include "uni/micro_time.h"
#include "uni/socket.h"

namespace {

constexpr int kFrame = 4096;

struct Loopback {
  uni::TCPSocket listener{0x0140};
  uni::TCPSocket client{0x0030};
  uni::TCPSocket server{0};
  std::thread echo;

  Loopback() {
    listener.setLocalAddress("127.0.0.1", 0);
    listener.open();
    client.setRemoteAddress("127.0.0.1", listener.getLocalPort());
    client.connect();
    server.accept(&listener);
    // The peer echoes with raw calls in both variants, so the difference is
    // the client side alone.
    echo = std::thread([this] {
      std::vector<std::uint8_t> frame(kFrame);
      for (;;) {
        int got = 0;
        while (got < kFrame) {
          const ssize_t n = ::recv(server.handle(), frame.data() + got, kFrame - got, 0);
          if (n <= 0) return;
          got += static_cast<int>(n);
        }
        if (::send(server.handle(), frame.data(), kFrame, MSG_NOSIGNAL) != kFrame) return;
      }
    });
  }
  ~Loopback() {
    ::shutdown(client.handle(), SHUT_RDWR);
    echo.join();
  }
};

void BM_TcpRoundTrip_Socket(benchmark::State& state) {
  korva_test::SecondThread second;
  Loopback loop;
  std::vector<std::uint8_t> out(kFrame, 0xA5), in(kFrame);
  for (auto _ : state) {
    if (loop.client.send(out.data(), kFrame) != kFrame || loop.client.receive(in.data(), kFrame, false) != kFrame) {
      state.SkipWithError("round trip failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * kFrame);
  state.SetLabel(korva_test::processLabel());
}
BENCHMARK(BM_TcpRoundTrip_Socket);

void BM_TcpRoundTrip_Raw(benchmark::State& state) {
  korva_test::SecondThread second;
  Loopback loop;
  const int handle = loop.client.handle();
  std::vector<std::uint8_t> out(kFrame, 0xA5), in(kFrame);
  for (auto _ : state) {
    if (::send(handle, out.data(), kFrame, MSG_NOSIGNAL) != kFrame) break;
    int got = 0;
    while (got < kFrame) {
      const ssize_t n = ::recv(handle, in.data() + got, kFrame - got, 0);
      if (n <= 0) break;
      got += static_cast<int>(n);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * kFrame);
  state.SetLabel(korva_test::processLabel());
}
BENCHMARK(BM_TcpRoundTrip_Raw);

void BM_Estimate_WhileFed(benchmark::State& state) {
  uni::LinearEstimator estimator;
  estimator.init(10, std::numeric_limits<double>::quiet_NaN());
  std::atomic<bool> done{false};
  std::thread feeder([&] {
    double x = 1.0e12;
    while (!done.load(std::memory_order_relaxed)) {
      estimator.addSample(25.6 * (x - 1.0e12), x, 0);
      x += 1000;
    }
  });
  double x = 2.0e12;
  for (auto _ : state) benchmark::DoNotOptimize(estimator.estimate(x += 1));
  done = true;
  feeder.join();
  state.SetLabel(korva_test::processLabel());
}
BENCHMARK(BM_Estimate_WhileFed);

void BM_Estimate_Idle(benchmark::State& state) {
  korva_test::SecondThread second;
  uni::LinearEstimator estimator;
  estimator.init(10, std::numeric_limits<double>::quiet_NaN());
  for (int i = 0; i < 20; ++i) estimator.addSample(3.0 * i, i, 0);
  double x = 2.0e12;
  for (auto _ : state) benchmark::DoNotOptimize(estimator.estimate(x += 1));
  state.SetLabel(korva_test::processLabel());
}
BENCHMARK(BM_Estimate_Idle);

}  // namespace
