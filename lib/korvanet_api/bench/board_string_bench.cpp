// getBoardString(0, "", "boardproperties") through the facade and the local
// node (and through the facade and a remote node on loopback), against the same VeMaGetParamStruct_str made directly on
// the bound entry point: once with a buffer that holds the document (what a host that knows the size does), and as the
// node's first read of a long answer takes them (the 64-byte first read, the length query, the sized read) without the
// node around them. The document is several KiB: the node's first read takes the three steps, and every later one a
// single read with the buffer the node kept, which the first baseline is.
//
// The remote reads also run against their bounds (BM_RemoteAgainstBound):
// the 36 KB document at most twice the plain round trip of its size plus
// the two frame digests (BM_FrameDigest, one side), a small request through
// the facade, and through the node client alone, at most twice the plain
// round trip of 64 bytes.
//
// The assembled library (RelWithDebInfo, its listings beside it) runs two
// simulated 4130 LV boards in a platform root of the benchmark's own. A
// second thread stays alive throughout, as in the explorer, so that locks
// and reference counts take their multi-threaded paths.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "korvanet_api/client_node.h"
#include "korvanet_api/client_node_wrapper.h"
#include "korvanet_api/control_frame.h"
#include "korvanet_api/device_api.h"
#include "korvanet_api/local_client_node.h"
#include "simulated_4130_lv.h"
#include "test_node/test_node_process.h"
#include "uni/hash.h"
#include "uni/log.h"

namespace {

namespace fs = std::filesystem;
using korvanet_api::DeviceApiTable;

constexpr const char* kTarget = "BoardID0";
constexpr const char* kItem = "boardproperties";

class Session {
 public:
  Session() : root_(fs::temp_directory_path() / ("korvanet_bench_" + std::to_string(::getpid()))) {
    const fs::path data = root_ / "PublicDocuments" / "Velmaris" / "Korva";
    fs::create_directories(data);
    std::ofstream(data / "vmpxi_api_config.xml", std::ios::binary) << korva_test::simulated4130LvConfiguration(2);
    ::setenv("KORVA_PLAT_ROOT", root_.c_str(), 1);
    // Without a sink the loader's lines stay off the benchmark's table.
    uni::log::prepareLogging();
    level_ = loadDeviceApi(KORVANET_DEVICE_LIBRARY);
    node_ = std::make_shared<korvanet_api::KORVANetLocalClientNode>(0, 0);
    int32_t boards = 0;
    started_ = level_ == 6 && node_->initDriver(boards) == 0;
    wrapper_ = korvanet_api::KORVANetClientNodeWrapper::create(node_);
    idle_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      stopped_.wait(lock, [this] { return stop_; });
    });
  }
  ~Session() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    stopped_.notify_all();
    idle_.join();
    node_->deInitDriver();
    unloadDeviceApi();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool started() const { return started_; }
  korvanet_api::KORVANetClientNodeWrapper& wrapper() { return *wrapper_; }

 private:
  fs::path root_;
  int32_t level_ = 0;
  bool started_ = false;
  std::shared_ptr<korvanet_api::KORVANetLocalClientNode> node_;
  std::shared_ptr<korvanet_api::KORVANetClientNodeWrapper> wrapper_;
  std::mutex mutex_;  // guards stop_
  std::condition_variable stopped_;
  bool stop_ = false;
  std::thread idle_;
};

// A remote node runs on a machine of its own. On loopback the scheduler of
// a busy machine tends to wake the peer on the client's processor, where
// the node's digest and the client's check wait for each other instead of
// running side by side. While this object lives, the calling thread keeps
// to one half of the processors it was given and the peers put apart
// (the test node, the plain servers' threads) to the other half; it gives
// the thread its processors back when it goes. With one processor nothing
// is pinned.
class ApartFromPeer {
 public:
  ApartFromPeer() {
    CPU_ZERO(&original_);
    CPU_ZERO(&client_);
    CPU_ZERO(&peer_);
    if (::sched_getaffinity(0, sizeof original_, &original_) != 0) return;
    const int count = CPU_COUNT(&original_);
    if (count < 2) return;
    for (int cpu = 0, seen = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (!CPU_ISSET(cpu, &original_)) continue;
      CPU_SET(cpu, seen++ < count / 2 ? &client_ : &peer_);
    }
    split_ = ::sched_setaffinity(0, sizeof client_, &client_) == 0;
  }
  ~ApartFromPeer() {
    if (split_) ::sched_setaffinity(0, sizeof original_, &original_);
  }
  ApartFromPeer(const ApartFromPeer&) = delete;
  ApartFromPeer& operator=(const ApartFromPeer&) = delete;

  void putApart(pid_t process) const {
    if (split_) ::sched_setaffinity(process, sizeof peer_, &peer_);
  }
  void putApart(std::thread& thread) const {
    if (split_) ::pthread_setaffinity_np(thread.native_handle(), sizeof peer_, &peer_);
  }

 private:
  cpu_set_t original_;
  cpu_set_t client_;
  cpu_set_t peer_;
  bool split_ = false;
};

Session& session() {
  static Session instance;
  return instance;
}

bool ready(benchmark::State& state) {
  if (session().started()) return true;
  state.SkipWithError("the device library did not start");
  return false;
}

void BM_FacadeGetBoardString(benchmark::State& state) {
  if (!ready(state)) return;
  std::string text;
  for (auto _ : state) {
    if (session().wrapper().getBoardString(0, "", kItem, text) != 0) state.SkipWithError("getBoardString failed");
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["calls_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FacadeGetBoardString)->UseRealTime();

// The same read through the facade over a remote node: the project's test
// node on loopback, its frames digest-checked both ways, with a document
// padded to the size of the library's.
void BM_RemoteFacadeGetBoardString(benchmark::State& state) {
  korvanet_api_test::TestNode testNode({"--document-bytes", "36400"});
  auto node = std::make_shared<korvanet_api::KORVANetClientNode>(1, "127.0.0.1", testNode.port());
  if (testNode.port() == 0 || node->connect() != 0) {
    state.SkipWithError("the test node did not start");
    return;
  }
  auto wrapper = korvanet_api::KORVANetClientNodeWrapper::create(node);
  std::string text;
  for (auto _ : state) {
    if (wrapper->getBoardString(0, "", kItem, text) != 0) state.SkipWithError("getBoardString failed");
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["calls_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RemoteFacadeGetBoardString)->UseRealTime();

// A small request and answer through the facade and a remote node (the
// test node answers an item it does not know with a short text).
void BM_RemoteFacadeSmallRequest(benchmark::State& state) {
  korvanet_api_test::TestNode testNode;
  auto node = std::make_shared<korvanet_api::KORVANetClientNode>(1, "127.0.0.1", testNode.port());
  if (testNode.port() == 0 || node->connect() != 0) {
    state.SkipWithError("the test node did not start");
    return;
  }
  auto wrapper = korvanet_api::KORVANetClientNodeWrapper::create(node);
  std::string text;
  for (auto _ : state) {
    if (wrapper->getBoardString(0, "", "serial", text) != 0) state.SkipWithError("getBoardString failed");
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_RemoteFacadeSmallRequest)->UseRealTime();

// The floor of the two above: a 64-byte request answered with the
// argument's number of bytes over a plain loopback TCP connection, without
// frames, digests or documents.
class PlainServer {
 public:
  explicit PlainServer(std::size_t answer) : answer_(answer, 'x') {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~PlainServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    if (thread_.joinable()) thread_.join();
  }
  PlainServer(const PlainServer&) = delete;
  PlainServer& operator=(const PlainServer&) = delete;
  int port() const { return port_; }
  std::thread& thread() { return thread_; }

 private:
  void serve() {
    const int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    const int on = 1;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    char request[64];
    while (receiveAll(connection, request, sizeof request) &&
           ::send(connection, answer_.data(), answer_.size(), 0) == static_cast<ssize_t>(answer_.size())) {
    }
    ::close(connection);
  }

  int listener_ = -1;
  int port_ = 0;
  std::string answer_;
  std::thread thread_;

 public:
  static bool receiveAll(int socket, char* buffer, std::size_t size) {
    for (std::size_t got = 0; got < size;) {
      const ssize_t read = ::recv(socket, buffer + got, size - got, 0);
      if (read <= 0) return false;
      got += static_cast<std::size_t>(read);
    }
    return true;
  }
};

// A client of a PlainServer: one round trip per call.
class PlainClient {
 public:
  PlainClient(int port, std::size_t answer) : answer_(answer) {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    connected_ = port != 0 && ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const int on = 1;
    ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  ~PlainClient() { ::close(socket_); }
  PlainClient(const PlainClient&) = delete;
  PlainClient& operator=(const PlainClient&) = delete;
  bool connected() const { return connected_; }
  bool roundTrip() {
    const char request[64] = {};
    const bool done = ::send(socket_, request, sizeof request, 0) == static_cast<ssize_t>(sizeof request) &&
                      PlainServer::receiveAll(socket_, answer_.data(), answer_.size());
    benchmark::DoNotOptimize(answer_.data());
    return done;
  }

 private:
  int socket_ = -1;
  bool connected_ = false;
  std::vector<char> answer_;
};

void BM_PlainTcpRoundTrip(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  PlainServer server(size);
  PlainClient client(server.port(), size);
  if (!client.connected()) {
    state.SkipWithError("no loopback connection");
    return;
  }
  for (auto _ : state) {
    if (!client.roundTrip()) state.SkipWithError("the round trip failed");
  }
}
// The remote document's answer (its text, escaped, in the frame) and a
// small answer.
BENCHMARK(BM_PlainTcpRoundTrip)->Arg(36400)->Arg(64)->UseRealTime();

// One side's frame digest of the answer's bytes: the remote read above
// digests its answer twice (the node writing it, the client checking it),
// so that its bound is twice BM_PlainTcpRoundTrip/36400 plus twice this.
void frameDigest(const std::string& payload) {
  const std::uint8_t header[korvanet_api::protocol::kHeaderSize] = {1, 0, 1, 0x91};
  uni::HashSHA3 hash;
  hash.update(header, sizeof header);
  hash.update(payload.data(), payload.size());
  hash.finalize();
  std::uint8_t digest[korvanet_api::protocol::kDigestSize];
  hash.getDigest(digest);
  benchmark::DoNotOptimize(digest);
}

void BM_FrameDigest(benchmark::State& state) {
  const std::string payload(static_cast<std::size_t>(state.range(0)), 'p');
  for (auto _ : state) frameDigest(payload);
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * (payload.size() + korvanet_api::protocol::kHeaderSize)));
}
BENCHMARK(BM_FrameDigest)->Arg(36400)->UseRealTime();

// The remote reads against their bounds, measured in turns within each
// iteration so that all parts meet the same load of the machine: the 36 KB
// document against twice the plain round trip of its size plus two frame
// digests of it, the small request through the facade (and the node client
// alone, without the facade) against twice the plain round trip of 64
// bytes. Counters in microseconds per call; the ratios (`_to_bound`)
// should stay at most 1. Argument 1 puts the peers apart from the client (ApartFromPeer),
// as a node on its own machine is; 0 leaves them to the scheduler.
void BM_RemoteAgainstBound(benchmark::State& state) {
  constexpr std::size_t kDocument = 36400;
  std::unique_ptr<ApartFromPeer> apart;
  if (state.range(0) != 0) apart = std::make_unique<ApartFromPeer>();
  korvanet_api_test::TestNode testNode({"--document-bytes", std::to_string(kDocument)});
  auto node = std::make_shared<korvanet_api::KORVANetClientNode>(1, "127.0.0.1", testNode.port());
  PlainServer largeServer(kDocument);
  PlainServer smallServer(64);
  if (apart) {
    apart->putApart(testNode.pid());
    apart->putApart(largeServer.thread());
    apart->putApart(smallServer.thread());
  }
  PlainClient large(largeServer.port(), kDocument);
  PlainClient small(smallServer.port(), 64);
  if (testNode.port() == 0 || node->connect() != 0 || !large.connected() || !small.connected()) {
    state.SkipWithError("the test node or a plain server did not start");
    return;
  }
  auto wrapper = korvanet_api::KORVANetClientNodeWrapper::create(node);
  const std::string payload(kDocument, 'p');
  using Clock = std::chrono::steady_clock;
  Clock::duration remote{}, plain{}, digests{}, remoteSmall{}, plainSmall{}, clientSmall{};
  std::string text;
  int rotation = 0;
  for (auto _ : state) {
    auto begin = Clock::now();
    if (wrapper->getBoardString(0, "", kItem, text) != 0) state.SkipWithError("getBoardString failed");
    auto end = Clock::now();
    remote += end - begin;
    begin = end;
    if (!large.roundTrip()) state.SkipWithError("the round trip failed");
    end = Clock::now();
    plain += end - begin;
    begin = end;
    frameDigest(payload);
    frameDigest(payload);
    end = Clock::now();
    digests += end - begin;
    begin = end;
    // The small requests take turns in the place right after the digests,
    // which costs the first of them a wake-up of the peer that sat idle
    // meanwhile: each pays it in one iteration of three.
    for (int turn = 0; turn < 3; ++turn) {
      switch ((turn + rotation) % 3) {
        case 0:
          if (wrapper->getBoardString(0, "", "serial", text) != 0) state.SkipWithError("getBoardString failed");
          end = Clock::now();
          remoteSmall += end - begin;
          break;
        case 1:
          if (!small.roundTrip()) state.SkipWithError("the round trip failed");
          end = Clock::now();
          plainSmall += end - begin;
          break;
        default:
          // The node client alone, without the facade in front of it.
          text.clear();
          if (node->getParamStruct_Str("BoardID0", "serial", text) != 0) state.SkipWithError("the node client failed");
          end = Clock::now();
          clientSmall += end - begin;
      }
      begin = end;
    }
    rotation = (rotation + 1) % 3;
  }
  const auto perCall = [&](Clock::duration total) {
    return std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(state.iterations());
  };
  const double bound = 2 * perCall(plain) + perCall(digests);
  state.counters["document_us"] = perCall(remote);
  state.counters["plain_us"] = perCall(plain);
  state.counters["two_digests_us"] = perCall(digests);
  state.counters["bound_us"] = bound;
  state.counters["document_to_bound"] = perCall(remote) / bound;
  const double smallBound = 2 * perCall(plainSmall);
  state.counters["small_us"] = perCall(remoteSmall);
  state.counters["plain_small_us"] = perCall(plainSmall);
  state.counters["small_bound_us"] = smallBound;
  state.counters["small_to_bound"] = perCall(remoteSmall) / smallBound;
  state.counters["client_small_us"] = perCall(clientSmall);
  state.counters["client_small_to_bound"] = perCall(clientSmall) / smallBound;
}
BENCHMARK(BM_RemoteAgainstBound)->Arg(0)->Arg(1)->UseRealTime();

// The length once, outside the loop: the host already knows it.
void BM_DirectSizedRead(benchmark::State& state) {
  if (!ready(state)) return;
  korvanet_api::DeviceApiCall call;
  const DeviceApiTable& api = *call.table();
  int32_t length = 0;
  api.VeMaGetParamStruct_strLEN(kTarget, kItem, &length);
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  for (auto _ : state) {
    if (api.VeMaGetParamStruct_str(kTarget, kItem, buffer.data(), static_cast<uint32_t>(buffer.size())) != 0)
      state.SkipWithError("VeMaGetParamStruct_str failed");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["bytes"] = length;
  state.counters["calls_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DirectSizedRead)->UseRealTime();

// What the node does, step for step, on the bound pointers.
void BM_DirectThreeSteps(benchmark::State& state) {
  if (!ready(state)) return;
  korvanet_api::DeviceApiCall call;
  const DeviceApiTable& api = *call.table();
  std::string text;
  for (auto _ : state) {
    std::vector<char> first(64, '\0');
    api.VeMaGetParamStruct_str(kTarget, kItem, first.data(), static_cast<uint32_t>(first.size()));
    int32_t length = 0;
    api.VeMaGetParamStruct_strLEN(kTarget, kItem, &length);
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    if (api.VeMaGetParamStruct_str(kTarget, kItem, buffer.data(), static_cast<uint32_t>(buffer.size())) != 0)
      state.SkipWithError("VeMaGetParamStruct_str failed");
    text.assign(buffer.data());
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["calls_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DirectThreeSteps)->UseRealTime();

}  // namespace
