// The device host under several threads: two processes' files sending
// requests at once, a third thread opening and closing files and listing
// the devices, each request on its caller's thread; a bridge's stack
// replayed under requests inside its filter.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "bridge_fixture.h"
#include "host_fixture.h"
#include "korva/korva_results.h"
#include "plat/memory.h"

namespace devhost_test {
namespace {

TEST_F(HostFixture, RequestsOfTwoProcessesAndFilesComingAndGoing) {
  writeMachine(korvaDevice(kBoardA, kSlot2) + korvaDevice(kBoardB, kSlot3));
  ASSERT_EQ(interfacePaths().size(), 2u);
  plat::HANDLE files[2] = {open(0, 100), open(0, 200)};
  ASSERT_NE(files[0], plat::INVALID_HANDLE_VALUE);
  ASSERT_NE(files[1], plat::INVALID_HANDLE_VALUE);

  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      plat::ScopedCallerProcess as(t == 0 ? 100 : 200);
      for (std::uint32_t i = 0; i < 200; ++i) {
        // Plain registers of the board's register file (BAR 0 holds the DMA
        // engines, whose interrupt registers are no storage).
        const std::uint32_t offset = 0xE00 + 4 * static_cast<std::uint32_t>(t);
        if (send(files[t], korva::KORVA_BAR_SET, record(2, {1, offset, i})).record.result() != korva::ApiSuccess)
          ++failures;
        const Answer a = send(files[t], korva::KORVA_BAR_GET, record(2, {1, offset}));
        if (a.record.result() != korva::ApiSuccess || a.record.u32(16) != i) ++failures;
        if (!send(files[t], korva::KORVA_SAY_HELLO, record(1)).ok) ++failures;
      }
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < 50; ++i) {
      const auto paths = interfacePaths();
      if (paths.size() != 2) ++failures;
      plat::ScopedCallerProcess as(300 + i);
      plat::HANDLE h = plat::CreateDeviceFileA(paths.at(i % 2).c_str(), plat::GENERIC_READ, 0, plat::OPEN_EXISTING, 0);
      if (h == plat::INVALID_HANDLE_VALUE || !send(h, korva::KORVA_GET_PCI_LOCATION, record(5)).ok) ++failures;
      plat::CloseHandle(h);
    }
  });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

// The machine restarted under a thread that keeps sending: its requests
// answer or find the device gone, and the host stops only with no request
// inside.
TEST_F(HostFixture, ARestartUnderRunningRequests) {
  writeMachine(korvaDevice(kBoardA, kSlot2));
  plat::HANDLE h = open(0, 100);
  ASSERT_NE(h, plat::INVALID_HANDLE_VALUE);
  std::atomic<bool> stop{false};
  std::atomic<int> unexpected{0}, answered{0};
  std::thread sender([&] {
    while (!stop) {
      const Answer a = send(h, korva::KORVA_BAR_GET, record(2, {1, 0x0C}));
      if (a.ok)
        ++answered;
      else if (a.error != plat::ERROR_DEVICE_NOT_CONNECTED)
        ++unexpected;
    }
  });
  while (answered == 0) std::this_thread::yield();
  writeMachine(korvaDevice(kBoardB, kSlot3));
  EXPECT_EQ(interfacePaths().size(), 1u);
  stop = true;
  sender.join();
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_EQ(send(h, korva::KORVA_SAY_HELLO, record(1)).error, plat::ERROR_DEVICE_NOT_CONNECTED);
}

// The board's own acquisition runs on the host's clock thread, which also
// serves the engine's interrupts and programs the next blocks, while a
// reader frees scans through requests; then the machine restarts under the
// running session: the clock stops before the stacks go, and the ring the
// engine wrote is given back only after that.
TEST_F(HostFixture, TheClockThreadAcquiresBesideRequestsAndARestart) {
  writeMachine(korvaDevice(kBoardA, kSlot2));
  plat::HANDLE h = open(0, 100);
  ASSERT_NE(h, plat::INVALID_HANDLE_VALUE);
  plat::ScopedCallerProcess as(100);
  // Channels 0 and 1 at 24 bits: 8 bytes a scan, 10000 scans/s, blocks
  // of 100 scans (10 ms). Sixteen blocks give the reader 160 ms before the
  // ring overruns: a reader held off its core that long on a loaded machine
  // is not what this test is about.
  constexpr std::uint32_t kScan = 8, kBlock = 100, kBlocks = 16;
  void* ring =
      plat::VirtualAlloc(nullptr, kScan * kBlock * kBlocks, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE);
  ASSERT_NE(ring, nullptr);
  const auto address = reinterpret_cast<std::uint64_t>(ring);
  for (const auto& [offset, value] : {std::pair{0x8Cu, 0x03u}, {0x68u, 20000u - 1}, {0x144u, 0u}})
    ASSERT_EQ(send(h, korva::KORVA_BAR_SET, record(2, {1, offset, value})).record.result(), korva::ApiSuccess);
  ASSERT_EQ(send(h, korva::KORVA_SYNC_DMA_BUFFER_INIT,
                 record(3, {static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(address >> 32), kScan,
                            kBlock, kBlocks, 0}))
                .record.result(),
            korva::ApiSuccess);
  ASSERT_EQ(send(h, korva::KORVA_SYNC_DMA_START, record(16, {0})).record.result(), korva::ApiSuccess);
  const std::uint32_t control = send(h, korva::KORVA_BAR_GET, record(2, {1, 0x7C})).record.u32(16);
  ASSERT_EQ(send(h, korva::KORVA_BAR_SET, record(2, {1, 0x7C, control | 0x100})).record.result(), korva::ApiSuccess);

  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> freed{0};
  std::atomic<int> unexpected{0};
  std::thread reader([&] {
    plat::ScopedCallerProcess same(100);
    while (!stop) {
      const Answer a = send(h, korva::KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, record(4, {0}));
      if (!a.ok) {
        if (a.error != plat::ERROR_DEVICE_NOT_CONNECTED) ++unexpected;
        continue;
      }
      const std::uint32_t waiting = a.record.u32(12);
      if (a.record.result() != korva::ApiSuccess) ++unexpected;
      if (waiting == 0) continue;
      const Answer f = send(h, korva::KORVA_SYNC_BUFFER_SET_FREE_SAMPLES, record(4, {0, waiting}));
      if (f.ok && f.record.result() == korva::ApiSuccess) freed += waiting;
    }
  });
  // Blocks complete and are handed back a few times round the ring.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (freed < 3 * kBlock * kBlocks && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_GE(freed.load(), 3u * kBlock * kBlocks);
  writeMachine(korvaDevice(kBoardB, kSlot3));
  EXPECT_EQ(interfacePaths().size(), 1u);
  stop = true;
  reader.join();
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_EQ(kos::lastFatal().code, 0u);
  // The new machine's clock runs too.
  const std::uint64_t from = host().machine().now();
  while (host().machine().now() == from && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_GT(host().machine().now(), from);
  plat::VirtualFree(ring, 0, plat::MEM_RELEASE);
}

// A CAN FD board's transmit buffer fed frame after frame by two request
// threads while the clock thread steps: each send wakes the clock, which
// steps to the frame's end; every frame sent completes.
TEST_F(HostFixture, CanFdSendsWakeTheClockBesideItsSteps) {
  const char kCanFd[] = "PCI\\VEN_1172&DEV_0DE4&SUBSYS_00000000&REV_01\\4&1&0&20";
  writeMachine(korvaDevice(kCanFd,
                           "<KEY BaseModel='02000008' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                           "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"));
  constexpr std::uint32_t kTxStatus = 0x070, kCommand = 0x074, kSend = 0x102, kSent = 6;
  std::atomic<int> unexpected{0};
  std::atomic<std::uint32_t> completed{0};
  const plat::HANDLE handles[2] = {open(0), open(0)};
  ASSERT_NE(handles[0], plat::INVALID_HANDLE_VALUE);
  ASSERT_NE(handles[1], plat::INVALID_HANDLE_VALUE);
  // Each feeder sends for a while, at least one frame however late it
  // runs; a frame that does not complete within the time-out is one whose
  // send did not wake the clock.
  constexpr auto kFrameTimeout = std::chrono::seconds(10);
  std::atomic<std::uint32_t> stuck{0};
  const auto feed = [&](std::uint32_t buffer) {
    const plat::HANDLE h = handles[buffer];
    const std::uint32_t base = 0x7000 + 0x1000 * buffer;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    do {
      if (send(h, korva::KORVA_BAR_SET, record(2, {1, base + kCommand, kSend})).record.result() != korva::ApiSuccess)
        ++unexpected;
      const auto deadline = std::chrono::steady_clock::now() + kFrameTimeout;
      for (;;) {
        const Answer status = send(h, korva::KORVA_BAR_GET, record(2, {1, base + kTxStatus}));
        if (status.record.result() != korva::ApiSuccess) ++unexpected;
        if (status.record.u32(16) == kSent || status.record.result() != korva::ApiSuccess) break;
        if (std::chrono::steady_clock::now() >= deadline) {
          ++stuck;
          return;
        }
        std::this_thread::yield();
      }
      ++completed;
    } while (std::chrono::steady_clock::now() < until);
  };
  std::thread first(feed, 0), second(feed, 1);
  first.join();
  second.join();
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_EQ(stuck.load(), 0u) << "a frame did not complete in " << kFrameTimeout.count() << " s";
  EXPECT_GE(completed.load(), 2u);
  EXPECT_EQ(kos::lastFatal().code, 0u);
}

// Loaders of other processes attach, own a context, send and end on two
// threads while the first loader's requests go on: the devices stay up, no
// loader reaches another's files, and each end frees what its file owned.
TEST_F(HostFixture, LoadersComingAndGoingBesideTheFirstLoadersRequests) {
  writeMachine(korvaDevice(kBoardA, kSlot2));
  plat::HANDLE h = open(0);
  ASSERT_NE(h, plat::INVALID_HANDLE_VALUE);
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::thread first([&] {
    while (!done)
      if (send(h, korva::KORVA_SAY_HELLO, record(1)).record.result() != korva::ApiSuccess) ++failures;
  });
  std::vector<std::thread> others;
  for (std::uint32_t t = 0; t < 2; ++t) {
    others.emplace_back([&, t] {
      for (std::uint32_t i = 0; i < 20; ++i) {
        SecondLoader loader(1000 + 100 * t + i);
        if (!loader.attach()) {
          ++failures;
          continue;
        }
        const std::uint64_t file = loader.open(kBoardA);
        if (file == 0 || loader.send(file, korva::KORVA_SAY_HELLO, record(1)).result() != korva::ApiSuccess) ++failures;
        // Without memory: configured, owned, and freed by the end.
        const std::uint32_t init =
            loader.send(file, korva::KORVA_SYNC_DMA_BUFFER_INIT, record(3, {0, 0, 0, 0, 0, 0})).result();
        if (init != korva::ApiSuccess && init != korva::ApiNotOwner) ++failures;
        loader.detach();
      }
    });
  }
  for (auto& t : others) t.join();
  done = true;
  first.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(kos::lastFatal().code, 0u);
  // The context came free with its last owner's end.
  EXPECT_EQ(send(h, korva::KORVA_SYNC_DMA_BUFFER_INIT, record(3, {0, 0, 0, 0, 0, 0})).record.result(),
            korva::ApiSuccess);
}

// Restarts of a bridge under two threads' image requests: a request
// inside the filter ends before the filter goes (its remove lock), a later
// one on the old file finds the device gone, and a file opened again works.
TEST_F(BridgeFixture, BridgeRestartsUnderRequestsInsideTheFilter) {
  seed(kE110);
  writeMachine(service(true) + bridgeDevice(kE110, "vmencdrv"));
  ASSERT_EQ(bridgePaths().size(), 1u);
  pcisim::BridgeFunction::Knobs knobs;
  knobs.busyTime = std::chrono::microseconds(5);
  host().bridges().function(kE110)->setKnobs(knobs);
  std::atomic<bool> stop{false};
  std::atomic<int> unexpected{0}, answered{0}, gone{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < 2; ++t) {
    senders.emplace_back([&] {
      plat::HANDLE h = openBridge(kE110);
      while (!stop) {
        BridgeImage image{};
        const Reply r = request(h, 7, &image, sizeof image);
        if (r.ok && image.failed == 0 && image.words[5] == 0x105) {
          ++answered;
        } else if (!r.ok && r.error == plat::ERROR_DEVICE_NOT_CONNECTED) {
          ++gone;
          plat::CloseHandle(h);
          h = openBridge(kE110);  // the stack may be between its two lives
        } else if (h != plat::INVALID_HANDLE_VALUE) {
          ++unexpected;
        } else {
          h = openBridge(kE110);
        }
      }
      plat::CloseHandle(h);
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int i = 0; i < 5; ++i) {
    const int before = answered;
    while (answered == before && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(restart(kE110));
  }
  stop = true;
  for (auto& t : senders) t.join();
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_GT(gone.load(), 0);
  plat::HANDLE h = openBridge(kE110);
  BridgeImage image{};
  EXPECT_TRUE(request(h, 7, &image, sizeof image).ok);
  plat::CloseHandle(h);
}

}  // namespace
}  // namespace devhost_test
