// Flash requests run beside the board's control queue: two processes that
// write whole images at once each get theirs written whole (the device's
// flash lock keeps them apart), while a third one's register reads are
// answered meanwhile (each image write is held at its first word until
// one more read was answered).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "avalon_fixture.h"
#include "korva/av_firmware_flash.h"
#include "korva/korva_results.h"
#include "korva_test/progress_gate.h"
#include "plat/memory.h"

namespace {

using korva_test::AvalonBars;
using korva_test::BoardFixture;

TEST(KorvaFlashThreads, TwoProcessesImagesAreEachWrittenWholeBesideAThirdOnesReads) {
  BoardFixture board;
  board.start();
  auto bars = std::make_unique<AvalonBars>(board);
  korva::av_firmware_flash* flash = korva::av_firmware_flash_new(bars->bar(3), &bars->log);
  korva::t_flash* saved = board.context()->requests.ioctl.flash;
  board.context()->requests.ioctl.flash = &flash->flash;
  constexpr std::uint32_t kImage = static_cast<std::uint32_t>(AvalonBars::kBar3Bytes);
  constexpr int kWrites = 20;
  auto* images = static_cast<std::uint8_t*>(
      plat::VirtualAlloc(nullptr, 2 * kImage, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE));
  ASSERT_NE(images, nullptr);
  std::memset(images, 0x11, kImage);
  std::memset(images + kImage, 0x22, kImage);
  kos::File* writers[2] = {board.open(1), board.open(2)};
  kos::File* reader = board.open(3);

  // Only the writers write BAR 3 while the hook is set.
  korva_test::ProgressGate reads;
  bars->bar3.on_write = [&reads](std::uint64_t offset) {
    if (offset == 0) reads.pass(reads.count());
  };
  std::atomic<int> running{2};
  std::vector<std::thread> threads;
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&, w] {
      const auto at = reinterpret_cast<std::uint64_t>(images + w * kImage);
      const korva::t_ioctl_data record =
          BoardFixture::record(12, {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at >> 32), 0, kImage});
      for (int i = 0; i < kWrites; ++i)
        EXPECT_EQ(board.request(writers[w], korva::KORVA_AVALON_WRITE_FIRMWARE_FLASH, record).record.result(),
                  korva::ApiSuccess);
      --running;
    });
  }
  while (running > 0) {
    EXPECT_EQ(board.request(reader, korva::KORVA_BAR_GET, BoardFixture::record(2, {1, 0})).record.result(),
              korva::ApiSuccess);
    reads.advance();
  }
  for (std::thread& t : threads) t.join();
  bars->bar3.on_write = nullptr;
  EXPECT_FALSE(reads.stuck()) << "an image write saw no read answered beside it in "
                              << korva_test::ProgressGate::kTimeout.count() << " s";
  const std::uint8_t first = bars->bar3.read8(0);
  EXPECT_TRUE(first == 0x11 || first == 0x22);
  std::uint64_t mixed = 0;
  for (std::uint64_t i = 0; i < AvalonBars::kBar3Bytes; ++i) mixed += bars->bar3.read8(i) != first;
  EXPECT_EQ(mixed, 0u) << "the last image is whole";

  board.context()->requests.ioctl.flash = saved;
  korva::av_firmware_flash_delete(flash);
  plat::VirtualFree(images, 0, plat::MEM_RELEASE);
}

}  // namespace
