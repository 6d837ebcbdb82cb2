// The Avalon base firmware updater on the configuration flash of the board
// driver model: sector erases and writes, the bit order of the image, the
// write protection around every way out, the busy wait, the read-back, and
// the board's EEPROM image above the firmware.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiReturnCode.h"
#include "E2PromAccess.h"
#include "FirmwareUpdaters.h"
#include "avalon_board_fixture.h"
#include "uni/buffer.h"

namespace korva_test {
namespace {

using Op = AvalonFlashModel::Operation;

// The byte's bits in reverse order, by the multiply-and-mask method (an
// independent computation of the updater's table).
std::uint8_t reversed(std::uint8_t b) {
  return static_cast<std::uint8_t>(((b * 0x0202020202ULL) & 0x010884422010ULL) % 1023);
}

class AvalonUpdater : public AvalonBoardFixture {
 protected:
  void SetUp() override {
    AvalonBoardFixture::SetUp();
    flash->setStatusBits(0x1C);  // protected, as outside an update
  }
  int write(const std::vector<std::uint8_t>& image) {
    FirmwareUpdater_BaseFirmware_Avalon updater(g_boardProps[0].hDevice, &countPause);
    return updater.WriteFirmware(image.data(), image.size(), 0);
  }
  static std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> image(size);
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    return image;
  }
  std::vector<std::uint32_t> lastControlWrites(std::size_t n) const {
    const std::vector<std::uint32_t> all = flash->controlWrites();
    return {all.end() - static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end()};
  }
};

TEST_F(AvalonUpdater, AnImageOneByteOverASectorWritesTwoSectorsEachErasedJustBefore) {
  const std::vector<std::uint8_t> image = pattern(0x10001);
  ASSERT_EQ(write(image), ERR_NONE);

  // The flash operations without the control words: erase, write, read
  // back, per sector.
  std::vector<Op> steps;
  for (const Op& op : flash->operations())
    if (op.kind != Op::Control) steps.push_back(op);
  ASSERT_EQ(steps.size(), 6u);
  const struct {
    Op::Kind kind;
    std::uint32_t value, length;
  } expected[] = {{Op::Erase, 0, 0}, {Op::Write, 0, 0x10000}, {Op::Read, 0, 0x10000},
                  {Op::Erase, 1, 0}, {Op::Write, 0x10000, 1}, {Op::Read, 0x10000, 1}};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].kind, expected[i].kind) << i;
    EXPECT_EQ(steps[i].value, expected[i].value) << i;
    EXPECT_EQ(steps[i].length, expected[i].length) << i;
  }
  for (std::size_t i = 0; i < image.size(); ++i) ASSERT_EQ(flash->content()[i], reversed(image[i])) << i;
  EXPECT_EQ(flash->content()[0x10001], 0xFF) << "the rest of sector 1 stays erased";

  // Unprotected before the first erase, protected after the last read.
  const std::vector<std::uint32_t> control = flash->controlWrites();
  EXPECT_EQ(control, (std::vector<std::uint32_t>{4, 3, 0x004, 0x002, 0x104, 0x102, 4, 0x1F03}));
  EXPECT_EQ(flash->statusBits() & 0x1C, 0x1Cu);
}

TEST_F(AvalonUpdater, EveryByteIsWrittenWithItsBitsReversed) {
  std::vector<std::uint8_t> image(256);
  for (int i = 0; i < 256; ++i) image[i] = static_cast<std::uint8_t>(i);
  ASSERT_EQ(write(image), ERR_NONE);
  EXPECT_EQ(flash->content()[0x01], 0x80);
  EXPECT_EQ(flash->content()[0x1F], 0xF8);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(flash->content()[i], reversed(static_cast<std::uint8_t>(i))) << i;
}

// Every failure after the protection was lifted sets it again.
TEST_F(AvalonUpdater, TheFlashIsProtectedAgainOnEveryWayOut) {
  struct Case {
    const char* name;
    void (*inject)(KorvaBoardModel&, AvalonFlashModel&);
    int result;
  };
  const Case cases[] = {
      {"flash write refused",
       [](KorvaBoardModel& b, AvalonFlashModel&) { b.failCall(KORVA_AVALON_WRITE_FIRMWARE_FLASH); },
       ERROR_EEPROM_WRITE_FAILED},
      {"read-back refused", [](KorvaBoardModel& b, AvalonFlashModel&) { b.failCall(KORVA_AVALON_READ_FIRMWARE_FLASH); },
       ERROR_EEPROM_READ_FAILED},
      {"read-back differs", [](KorvaBoardModel&, AvalonFlashModel& f) { f.corruptReadsAt(0x10000); },
       ERROR_EEPROM_CHECKSUM_FAILED},
      {"erase command refused",
       [](KorvaBoardModel& b, AvalonFlashModel&) { b.refuseRegisterWrite(3, 0x100000C, 0x102); },
       ERROR_EEPROM_ERASE_FAILED},
      {"still busy at the 100th status read", [](KorvaBoardModel&, AvalonFlashModel& f) { f.setEraseBusyReads(100); },
       ApiTimeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boards[0]->clearInjections();
    flash->corruptReadsAt(0xFFFFFFFF);
    flash->setEraseBusyReads(0);
    flash->setStatusBits(0x1C);
    flash->clearOperations();
    c.inject(*boards[0], *flash);
    EXPECT_EQ(write(pattern(0x10001)), c.result);
    const std::vector<std::uint32_t> control = flash->controlWrites();
    ASSERT_GE(control.size(), 4u);
    EXPECT_EQ(control[0], 4u);
    EXPECT_EQ(control[1], 3u);
    EXPECT_EQ(lastControlWrites(2), (std::vector<std::uint32_t>{4, 0x1F03}));
    EXPECT_EQ(flash->statusBits() & 0x1C, 0x1Cu);
  }
}

TEST_F(AvalonUpdater, TheBusyWaitReadsTheStatusAHundredTimes) {
  const auto statusReads = [this] {
    int reads = 0;
    for (const RecordedRequest& r : boards[0]->requests())
      if (r.code == KORVA_BAR_GET && r.input.u32(12) == AvalonFlashModel::kStatusRegister) ++reads;
    return reads;
  };
  flash->setEraseBusyReads(99);
  EXPECT_EQ(write(pattern(16)), ERR_NONE) << "idle at the 100th read";
  EXPECT_EQ(statusReads(), 100);

  boards[0]->clearRequests();
  flash->setEraseBusyReads(100);
  g_pauses = 0;
  EXPECT_EQ(write(pattern(16)), ApiTimeout);
  EXPECT_EQ(statusReads(), 100);
  // 99 pauses between the reads, one after each of the two protection
  // writes.
  EXPECT_EQ(g_pauses, 99 + 2);
}

// The board's EEPROM image lies from 0xF00000 on: a firmware image that
// would reach it is refused before the flash is touched.
TEST_F(AvalonUpdater, AnImageReachingTheEepromImageIsRefusedUntouched) {
  EXPECT_EQ(write(std::vector<std::uint8_t>(0xF00001, 0x5A)), ERROR_FIRMWARE_FILE_ERROR);
  EXPECT_TRUE(boards[0]->requests().empty());
  EXPECT_TRUE(flash->operations().empty());
}

TEST_F(AvalonUpdater, TheLargestImageEndsBelowTheEepromImage) {
  // An EEPROM image through the EEPROM's flash back end, on the same flash.
  E2PromAccess_AvalonFlash eeprom(std::make_shared<FpgaBackend>(0, &countPause));
  auto image = std::make_shared<uni::ManagedBuffer>();
  ASSERT_EQ(image->allocate(16), 16u);
  for (std::size_t i = 0; i < 16; ++i) image->data()[i] = static_cast<std::uint8_t>(0xA0 + i);
  std::size_t count = 0;
  ASSERT_TRUE(eeprom.write(image, 0, 16, &count));
  EXPECT_EQ(flash->content()[0xF00000], 0xA0);
  flash->clearOperations();

  ASSERT_EQ(write(std::vector<std::uint8_t>(0xF00000, 0x01)), ERR_NONE);
  const std::vector<std::uint32_t> erased = flash->erasedSectors();
  ASSERT_EQ(erased.size(), 240u);
  EXPECT_EQ(erased.back(), 239u);
  EXPECT_EQ(flash->content()[0xEFFFFF], 0x80);
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(flash->content()[0xF00000 + i], 0xA0 + i) << i;
}

TEST_F(AvalonUpdater, AFailedUnprotectWritesNothingAndProtectsAgain) {
  boards[0]->refuseRegisterWrite(3, AvalonFlashModel::kControlRegister, 3);
  EXPECT_EQ(write(pattern(16)), ERROR_EEPROM_PROTECT_FAILED);
  EXPECT_TRUE(flash->erasedSectors().empty());
  // The refused status write never reached the flash.
  EXPECT_EQ(flash->controlWrites(), (std::vector<std::uint32_t>{4, 4, 0x1F03}));
}

TEST_F(AvalonUpdater, WithoutDeviceTheBoardIsInvalid) {
  FirmwareUpdater_BaseFirmware_Avalon updater(nullptr, &countPause);
  const std::uint8_t byte = 0;
  EXPECT_EQ(updater.WriteFirmware(&byte, 1, 0), ERR_INVALID_BOARD_NO);
  EXPECT_TRUE(boards[0]->requests().empty());
}

}  // namespace
}  // namespace korva_test
