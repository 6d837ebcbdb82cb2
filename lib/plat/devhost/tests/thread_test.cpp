// The device host under several threads: two processes' files sending
// requests at once, a third thread opening and closing files and listing
// the devices, each request on its caller's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "korva/korva_results.h"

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

}  // namespace
}  // namespace devhost_test
