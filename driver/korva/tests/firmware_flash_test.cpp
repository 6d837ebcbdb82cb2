// The firmware flash requests on the Avalon parts' fakes: an image written
// in several pieces reads back equal, and a range that passes BAR 3 is
// refused before anything moves, in both directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "avalon_fixture.h"
#include "korva/av_firmware_flash.h"
#include "korva/korva_results.h"
#include "plat/memory.h"

namespace {

using korva_test::AvalonBars;
using korva_test::BoardFixture;

constexpr std::uint8_t kErased = 0xFF;

class FirmwareFlash : public testing::Test {
 protected:
  void SetUp() override {
    board_.start();
    bars_ = std::make_unique<AvalonBars>(board_);
    flash_ = korva::av_firmware_flash_new(bars_->bar(3), &bars_->log);
    saved_ = board_.context()->requests.ioctl.flash;
    board_.context()->requests.ioctl.flash = &flash_->flash;
    for (std::uint64_t i = 0; i < AvalonBars::kBar3Bytes; ++i) bars_->bar3.write8(i, kErased);
    file_ = board_.open(1);
    user_ = static_cast<std::uint8_t*>(
        plat::VirtualAlloc(nullptr, kUserBytes, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE));
  }
  void TearDown() override {
    board_.context()->requests.ioctl.flash = saved_;
    korva::av_firmware_flash_delete(flash_);
    plat::VirtualFree(user_, 0, plat::MEM_RELEASE);
  }
  std::uint32_t request(bool write, std::uint32_t offset, std::uint32_t size, const std::uint8_t* buffer = nullptr) {
    const auto address = reinterpret_cast<std::uint64_t>(buffer ? buffer : user_);
    return board_
        .request(file_, write ? korva::KORVA_AVALON_WRITE_FIRMWARE_FLASH : korva::KORVA_AVALON_READ_FIRMWARE_FLASH,
                 BoardFixture::record(12, {static_cast<std::uint32_t>(address),
                                           static_cast<std::uint32_t>(address >> 32), offset, size}))
        .record.result();
  }
  std::vector<std::uint8_t> flash() {
    std::vector<std::uint8_t> bytes(AvalonBars::kBar3Bytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = bars_->bar3.read8(i);
    return bytes;
  }

  static constexpr std::size_t kUserBytes = 1 << 20;
  BoardFixture board_;
  std::unique_ptr<AvalonBars> bars_;
  korva::av_firmware_flash* flash_ = nullptr;
  korva::t_flash* saved_ = nullptr;
  kos::File* file_ = nullptr;
  std::uint8_t* user_ = nullptr;
};

TEST_F(FirmwareFlash, AnImageOfSeveralPiecesIsWrittenWhereAskedAndReadsBackEqual) {
  // Not a whole number of pieces, at an odd offset.
  constexpr std::uint32_t kOffset = 0x1235, kSize = 3 * korva::AV_FLASH_PIECE + 123;
  std::vector<std::uint8_t> expected(AvalonBars::kBar3Bytes, kErased);
  for (std::uint32_t i = 0; i < kSize; ++i)
    expected[kOffset + i] = user_[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  ASSERT_EQ(request(true, kOffset, kSize), korva::ApiSuccess);
  EXPECT_EQ(flash(), expected);
  std::memset(user_, 0, kSize + 1);
  ASSERT_EQ(request(false, kOffset, kSize), korva::ApiSuccess);
  EXPECT_EQ(std::memcmp(user_, expected.data() + kOffset, kSize), 0);
  EXPECT_EQ(user_[kSize], 0);  // nothing past the size
}

TEST_F(FirmwareFlash, ARangePastBar3IsRefusedWith769AndNothingMoves) {
  struct Case {
    std::uint32_t offset, size, result;
  };
  constexpr std::uint32_t kEnd = AvalonBars::kBar3Bytes;
  const Case cases[] = {
      {kEnd - 0x20, 0x20, korva::ApiSuccess},  // ends exactly at the BAR's end
      {kEnd - 0x1F, 0x20, korva::ApiMemoryError},
      {kEnd, 1, korva::ApiMemoryError},
      {0, kEnd + 1, korva::ApiMemoryError},
      {0xFFFFFFFFu, 2, korva::ApiMemoryError},
      // A buffer far larger than the BAR: refused before any of it is copied.
      {0, static_cast<std::uint32_t>(kUserBytes), korva::ApiMemoryError},
  };
  for (std::size_t i = 0; i < kUserBytes; ++i) user_[i] = 0x5A;
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> before = flash();
    EXPECT_EQ(request(true, c.offset, c.size), c.result) << c.offset << "+" << c.size;
    if (c.result != korva::ApiSuccess) {
      EXPECT_EQ(flash(), before) << c.offset << "+" << c.size;
    }
    std::memset(user_, 0x5A, c.size);
    EXPECT_EQ(request(false, c.offset, c.size), c.result) << c.offset << "+" << c.size;
    if (c.result != korva::ApiSuccess) {
      EXPECT_EQ(std::count(user_, user_ + c.size, 0x5A), static_cast<long>(c.size)) << c.offset << "+" << c.size;
    }
  }
  EXPECT_TRUE(board_.trace.has("nix write BAR"));
  EXPECT_TRUE(board_.trace.has("nix read BAR"));
}

}  // namespace
