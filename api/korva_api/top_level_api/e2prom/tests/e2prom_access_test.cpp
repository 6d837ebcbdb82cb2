// The storage back ends: the 24LC back end and the legacy page writer on a
// recording bus, the flash back end over a recording flash and the
// simulated flash, and the range checks of the store and file back ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>

#include "ApiErrorCodes.h"
#include "ApiReturnCode.h"
#include "Delay.h"
#include "E2PromAccess.h"
#include "board_fixture.h"
#include "e2prom_test_bus.h"
#include "e2prom_test_storage.h"
#include "korva_test/plat_root.h"

namespace korva_test {
namespace {

class E2PromAccessTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    // The bus object takes the place of the hardware: in simulator mode the I2C bytes of the back
    // ends arrive there and are kept as short texts in its traffic list.
    sim::installSimulatorDeviceAccess(bus);
    setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
    g_simulatedMode = true;
    // With one board, index 1 is the first invalid one. Several range checks below rely on that.
    g_boardCount = 1;
    g_boardProps[0].hDevice = reinterpret_cast<plat::HANDLE>(0x1000);
  }
  void TearDown() override {
    setDeviceAccessMode(DEVICE_ACCESS_DRIVER);
    // The handle is an invented value and not an open device, so it is cleared before the base
    // fixture cleans up.
    g_boardProps[0].hDevice = nullptr;
    BoardFixture::TearDown();
  }
  static std::shared_ptr<uni::ManagedBuffer> buffer(std::size_t size, std::uint8_t fill = 0) {
    auto b = std::make_shared<uni::ManagedBuffer>();
    b->allocate(size);
    std::memset(b->data(), fill, size);
    return b;
  }
  std::shared_ptr<RecordingBus> bus = std::make_shared<RecordingBus>();
};

TEST_F(E2PromAccessTest, FortyBytesAtOffset30GoOutAsThreePages) {
  E2PromAccess_24LCXX eeprom;
  ASSERT_TRUE(eeprom.init(0, 0x50, 0x2000000, 16384));
  // Pages are 32 bytes long and a write may not run across their boundary. The 40 bytes from 30
  // therefore split into 2 up to address 31, 32 from 0x20 to 0x3F, and 6 from 0x40.
  auto data = buffer(40, 0x11);
  std::size_t count = 0;
  ASSERT_TRUE(eeprom.write(data, 30, 40, &count));
  EXPECT_EQ(count, 40u);
  // Every page: the address byte with START and the page address; STOP
  // with the page's last byte.
  std::vector<std::string> pages;
  std::string page;
  for (const std::string& step : bus->traffic) {
    page += step + " ";
    // A trailing P marks a byte sent with STOP, which closes a page, so the traffic can be cut
    // there.
    if (step.back() == 'P') {
      pages.push_back(page);
      page.clear();
    }
  }
  auto pageOf = [](const char* address, int bytes) {
    // S marks START and W a written byte. The device address 0x50 appears as 0xA0 because the bus
    // byte holds it shifted left by one, with the low bit clear for writing.
    std::string text = std::string("SWA0 ") + address + " ";
    for (int i = 0; i < bytes; ++i) text += i + 1 == bytes ? "W11P " : "W11 ";
    return text;
  };
  EXPECT_EQ(pages, (std::vector<std::string>{pageOf("W00 W1E", 2), pageOf("W00 W20", 32), pageOf("W00 W40", 6)}));
}

TEST_F(E2PromAccessTest, AReadFailingSixTimesGivesZerosAndCountsSixRetries) {
  E2PromAccess_24LCXX eeprom;
  ASSERT_TRUE(eeprom.init(0, 0x50, 0x2000000, 16384));
  bus->readAnswer = ApiFailed;
  // The buffer and the count start with values that a failed read must overwrite, so zeros
  // afterwards show that both were really reset.
  auto data = buffer(8, 0xEE);
  std::size_t count = 99;
  EXPECT_FALSE(eeprom.read(data, 0, 8, &count));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(eeprom.getRetryCount(), 6u);
  EXPECT_EQ(bytesOf(*data), std::vector<std::uint8_t>(8, 0));
  bus->readAnswer = ApiSuccess;
  ASSERT_TRUE(eeprom.read(data, 0, 8, &count));
  EXPECT_EQ(count, 8u);
  // The retry count describes the latest transfer and does not add up: the six from the failed
  // read are gone after a successful one.
  EXPECT_EQ(eeprom.getRetryCount(), 0u);
  EXPECT_EQ(bus->traffic.back(), "RP");
}

TEST_F(E2PromAccessTest, InitAcceptsTheNineAddressesAndTheVirtualBoard) {
  struct Case {
    std::uint32_t board;
    std::uint8_t address;
    bool accepted;
  } const cases[] = {{0, 0x50, true},  {0, 0x58, true},  {128, 0x50, true},
                     {0, 0x4F, false}, {0, 0x59, false}, {1, 0x50, false}};
  for (const Case& c : cases) {
    E2PromAccess_24LCXX eeprom;
    EXPECT_EQ(eeprom.init(c.board, c.address, 0x2000000, 0), c.accepted) << c.board << " " << int(c.address);
  }
}

TEST_F(E2PromAccessTest, TransfersBeyondTheSizeOrTheAddressSpaceCauseNoBusTraffic) {
  E2PromAccess_24LCXX unsized;
  // Size 0 means that no size is known, which leaves the address space as the limit. A transfer
  // from 65500 with 36 bytes ends at 65536 and is already refused.
  ASSERT_TRUE(unsized.init(0, 0x50, 0x2000000, 0));
  std::size_t count = 0;
  EXPECT_FALSE(unsized.read(buffer(36), 65500, 36, &count));
  EXPECT_FALSE(unsized.write(buffer(36), 65500, 36, &count));
  E2PromAccess_24LCXX sized;
  ASSERT_TRUE(sized.init(0, 0x50, 0x2000000, 16384));
  // 16383 + 2 is 16385, one more than the size. The traffic is checked before the last read, since
  // that one is valid and does reach the bus.
  EXPECT_FALSE(sized.read(buffer(2), 16383, 2, &count));
  EXPECT_TRUE(bus->traffic.empty());
  EXPECT_TRUE(sized.read(buffer(1), 16383, 1, &count)) << "ending exactly at the size";
}

TEST_F(E2PromAccessTest, TheLegacyWriterChecksTheSizeOnlyBeyondAddress2047) {
  // As long as the largest row of the table, so that every accepted length can be read from it.
  std::vector<std::uint8_t> data(4096, 0);
  struct Case {
    std::uint32_t bus;
    std::size_t bytes;
    // The two buses have different limits: on 0x4000000 a write of 2047 bytes passes and one of
    // 2048 fails, while 0x8000000 takes 4096.
    int result;
  } const cases[] = {
      {0x4000000, 2048, ERR_INTERNAL_ERROR},
      {0x4000000, 2047, 0},
      {0x4000000, 4096, ERR_INTERNAL_ERROR},
      {0x8000000, 4096, 0},
      {0x8000000, 4097 - 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(e2prom_legacy::writeE2Prom(0, c.bus, 0xA0, 0, data.data(), c.bytes, nullptr), c.result)
        << std::hex << c.bus << std::dec << " " << c.bytes;
  // The same 4096 bytes that pass from address 0 would end at 4097 when started at 1, and this
  // case has an error code of its own.
  EXPECT_EQ(e2prom_legacy::writeE2Prom(0, 0x8000000, 0xA0, 1, data.data(), 4096, nullptr), ERROR_E2PROM_SIZE);
  EXPECT_EQ(e2prom_legacy::writeE2Prom(0, 0x8000000, 0xA0, 0, nullptr, 1, nullptr), ERR_PARAM_INVALID);
  EXPECT_EQ(e2prom_legacy::writeE2Prom(1, 0x8000000, 0xA0, 0, data.data(), 1, nullptr), ERR_INVALID_BOARD_NO);
}

TEST_F(E2PromAccessTest, EraseAnswersTrueWhenTheZeroFillWasWritten) {
  E2PromAccess_24LCXX eeprom;
  ASSERT_TRUE(eeprom.init(0, 0x50, 0x2000000, 16384));
  EXPECT_FALSE(eeprom.erase(static_cast<E2PromKind>(3)));
  EXPECT_TRUE(bus->traffic.empty()) << "kind 3 writes nothing";
  EXPECT_TRUE(eeprom.erase(E2PromKindConnector));
  // The connector part is 4096 zero bytes in 128 pages of 32. Each page adds its address byte and
  // two bytes of page address: 4096 + 384 = 4480 steps.
  EXPECT_EQ(bus->traffic.size(), 4096u + 3u * 128u);
}

// A bus on which the 24LC, once it has taken a page (a data byte with
// STOP), refuses its address byte `nacks` times (-1: for ever); `busy`
// makes it refuse from the start.
class BusyEepromBus : public RecordingBus {
 public:
  std::int32_t SimDevWriteByteI2C(plat::HANDLE h, bool start, bool stop, std::uint8_t byte) override {
    // Just the address byte is refused, and the refusal is recorded as "N" in place of the byte.
    // The count covers the whole test and not one page: busy is not cleared again, but once nacks
    // has reached 0 the address byte passes.
    if (start && byte == 0xA0 && busy && nacks != 0) {
      if (nacks > 0) --nacks;
      traffic.emplace_back("N");
      return ApiI2CNoAckSeen;
    }
    // A byte with STOP but without START is the last data byte of a page, after which the device
    // would be busy storing it.
    if (!start && stop) busy = true;
    return RecordingBus::SimDevWriteByteI2C(h, start, stop, byte);
  }
  bool busy = false;
  int nacks = -1;
};

class PageWriteWindowTest : public E2PromAccessTest {
 protected:
  void SetUp() override {
    E2PromAccessTest::SetUp();
    // Replaces the plain bus that the base SetUp installed, so these tests must look at the
    // traffic of busy and not of bus.
    sim::installSimulatorDeviceAccess(busy);
  }
  std::size_t count(const char* step) const { return std::count(busy->traffic.begin(), busy->traffic.end(), step); }
  std::shared_ptr<BusyEepromBus> busy = std::make_shared<BusyEepromBus>();
};

TEST_F(PageWriteWindowTest, ADeviceBusyBeforeAnyPageFailsEachAttemptAtOnce) {
  busy->busy = true;
  E2PromAccess_24LCXX eeprom;
  ASSERT_TRUE(eeprom.init(0, 0x50, 0x2000000, 16384));
  std::size_t written = 9;
  EXPECT_FALSE(eeprom.write(buffer(40, 0x11), 30, 40, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(eeprom.getRetryCount(), 6u);
  // The repeating of the address byte belongs to a page just written. Without one, a refusal ends
  // the attempt immediately, so six attempts leave six entries.
  EXPECT_EQ(busy->traffic, std::vector<std::string>(6, "N")) << "one address byte per attempt, nothing after it";
}

TEST_F(PageWriteWindowTest, AfterAPageTheAddressByteIsRepeatedUntilTheDeviceAnswers) {
  // All three refusals fall after the first page. The fourth address byte is accepted and starts
  // the second page, and the third page follows without a refusal.
  busy->nacks = 3;
  E2PromAccess_24LCXX eeprom;
  ASSERT_TRUE(eeprom.init(0, 0x50, 0x2000000, 16384));
  std::size_t written = 0;
  ASSERT_TRUE(eeprom.write(buffer(40, 0x11), 30, 40, &written));
  EXPECT_EQ(written, 40u);
  EXPECT_EQ(eeprom.getRetryCount(), 0u) << "the repeats belong to one attempt";
  EXPECT_EQ(count("N"), 3u);
  EXPECT_EQ(count("SWA0"), 3u) << "three pages";
}

TEST_F(PageWriteWindowTest, TheRepeatsOfTheAddressByteEndTenMillisecondsAfterThePage) {
  E2PromAccess_24LCXX eeprom;
  ASSERT_TRUE(eeprom.init(0, 0x50, 0x2000000, 16384));
  // The waits requested through the delay functions are measured separately, so the real time can
  // be checked for the 10 ms of repeating on top of them.
  const std::int64_t sleptBefore = delayedMicroseconds();
  const auto begin = std::chrono::steady_clock::now();
  std::size_t written = 9;
  EXPECT_FALSE(eeprom.write(buffer(40, 0x11), 30, 40, &written));
  const auto elapsed = std::chrono::steady_clock::now() - begin;
  const auto slept = std::chrono::microseconds(delayedMicroseconds() - sleptBefore);
  EXPECT_EQ(written, 0u);
  // The first attempt writes its first page and then repeats the address
  // byte for 10 ms beside the waits after the page and between the
  // attempts; the five attempts after it meet a busy device at once. How
  // many repeats fit into the 10 ms is the machine's.
  EXPECT_EQ(count("SWA0"), 1u);
  // At least one repeat after the first page and one refused address byte in each of the five
  // later attempts.
  EXPECT_GE(count("N"), 6u);
  EXPECT_GE(elapsed, slept + std::chrono::milliseconds(10));
}

// A flash that records the sectors it erases, with the hardware's sector
// numbering.
class RecordingFlash : public IfFpgaFlashBackend {
 public:
  int readFlash(std::uint32_t address, void* buffer, std::uint32_t size) override {
    std::memcpy(buffer, at(address), size);
    return ApiSuccess;
  }
  int writeFlash(std::uint32_t address, const void* data, std::uint32_t size, bool) override {
    std::memcpy(at(address), data, size);
    return 0;
  }
  int eraseSector(std::uint16_t sector) override {
    erased.insert(sector);
    // A sector number shifted by 16 gives the flash address: 240 becomes 0xF00000, which at() maps
    // to the start of the content.
    std::memset(at(std::uint32_t{sector} << 16), 0xFF, 65536);
    return 0;
  }
  // The image starts at sector 240, so offset 65530 lies in sector 240 and offset 65536 in 241.
  std::uint16_t getSector(std::size_t offset) override { return static_cast<std::uint16_t>((offset >> 16) + 240); }
  int setWriteEnable(int enable) override {
    enables.push_back(enable);
    return 0;
  }
  std::uint8_t* at(std::uint32_t address) { return content.data() + (address - 0xF00000); }
  // One MiB filled with 0x77, a value that neither the erase (0xFF) nor the test data (0xAB)
  // produces, so untouched and restored bytes can be recognized.
  std::vector<std::uint8_t> content = std::vector<std::uint8_t>(1u << 20, 0x77);
  std::set<int> erased;
  std::vector<int> enables;
};

TEST_F(E2PromAccessTest, AFlashWriteAcrossASectorBoundaryTouchesBothSectorsOnly) {
  auto flash = std::make_shared<RecordingFlash>();
  E2PromAccess_AvalonFlash access(flash);
  std::size_t count = 0;
  // Six bytes fall into the first sector and four into the second, so both have to be erased and
  // rewritten.
  ASSERT_TRUE(access.write(buffer(10, 0xAB), 65530, 10, &count));
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(flash->erased, (std::set<int>{240, 241}));
  EXPECT_EQ(flash->enables, (std::vector<int>{1, 0}));
  // An erase sets the whole sector to 0xFF. The neighbours read 0x77 again only if the back end
  // kept the old sector content and wrote it back around the new bytes.
  for (std::size_t i = 65520; i < 65550; ++i) EXPECT_EQ(flash->content[i], i >= 65530 && i < 65540 ? 0xAB : 0x77) << i;
  EXPECT_FALSE(access.write(buffer(10), (1u << 20) - 9, 10, &count)) << "beyond 1 MiB";
  EXPECT_FALSE(access.read(buffer(10), (1u << 20) - 9, 10, &count));
}

TEST_F(E2PromAccessTest, TheSimulatedFlashHasSixteenSectorsErasedTo0xFF) {
  SimFpgaBackend flash;
  // The simulated flash counts its sectors from 0, unlike the hardware numbering that starts at
  // 240, so the back end has to ask the flash for the number.
  EXPECT_EQ(flash.getSector(0), 0);
  EXPECT_EQ(flash.getSector(65536 * 3 + 5), 3);
  ASSERT_EQ(flash.eraseSector(1), 0);
  EXPECT_EQ(flash.content()[65536], 0xFF);
  EXPECT_EQ(flash.content()[65535], 0x00);
  EXPECT_EQ(flash.eraseSector(16), ERROR_EEPROM_ERASE_FAILED);
  // With writing disabled both operations are refused, each with its own error code, although
  // sector 0 and the address are valid.
  flash.setWriteEnable(0);
  const std::uint8_t byte = 1;
  EXPECT_EQ(flash.eraseSector(0), ERROR_EEPROM_ERASE_FAILED);
  EXPECT_EQ(flash.writeFlash(0, &byte, 1, true), ERROR_EEPROM_WRITE_FAILED);

  // Over the simulated flash an image at 65536 lands in sector 1.
  E2PromAccess_AvalonFlash access(0);
  std::size_t count = 0;
  ASSERT_TRUE(access.write(buffer(4, 0x42), 65536, 4, &count));
  auto back = buffer(4);
  ASSERT_TRUE(access.read(back, 65536, 4, &count));
  EXPECT_EQ(bytesOf(*back), std::vector<std::uint8_t>(4, 0x42));
  ASSERT_TRUE(access.read(back, 0, 4, &count));
  EXPECT_EQ(bytesOf(*back), std::vector<std::uint8_t>(4, 0x00)) << "sector 0 untouched";
}

TEST_F(E2PromAccessTest, TheStoreAndTheFileRefuseTransfersBeyond128KiB) {
  E2PromAccess_Sim store;
  // A private folder: a fixed name in the shared temporary folder is one
  // another run of the suite may be writing at the same time.
  const std::filesystem::path folder = korva_test::makeTempFolder("korva-e2prom-");
  const std::filesystem::path path = folder / "e2prom_file_test";
  E2PromAccess_File file(0, path.string());
  // Both back ends go through the common interface, so they are held to the same limits.
  for (IfE2PromAccess* access : {static_cast<IfE2PromAccess*>(&store), static_cast<IfE2PromAccess*>(&file)}) {
    std::size_t count = 0;
    EXPECT_TRUE(access->init(128, 0, 0, 0));
    EXPECT_FALSE(access->init(1, 0, 0, 0)) << "board index = board count";
    // The capacity is 131072 bytes. Two bytes from 131071 would end one beyond it, while the
    // single byte below fills the last place.
    EXPECT_FALSE(access->write(buffer(2), 131071, 2, &count));
    EXPECT_TRUE(access->write(buffer(1, 9), 131071, 1, &count));
    auto back = buffer(1);
    EXPECT_TRUE(access->read(back, 131071, 1, &count));
    EXPECT_EQ(back->data()[0], 9);
  }
  EXPECT_TRUE(store.erase(E2PromKindBase));
  EXPECT_TRUE(file.erase(E2PromKindBase));
  EXPECT_EQ(std::filesystem::file_size(path), 131072u);
  std::filesystem::remove_all(folder);
}

// The flash back end over the driver model: control and status registers
// in BAR 3, the pauses of the erase counted instead of slept.
class FpgaFlashRegistersTest : public LowLevelFixture {
 protected:
  static constexpr std::uint32_t kStatus = FpgaBackend::kStatusRegister;
  static constexpr std::uint32_t kControl = FpgaBackend::kControlRegister;

  void SetUp() override {
    LowLevelFixture::SetUp();
    makeBoards(1);
    g_boardCount = 1;
    g_boardProps[0].hDevice = open(0);
    model = boards[0];
    // The BAR has to reach beyond the status register, so that the model has both flash registers
    // to offer.
    model->setBarSize(3, kStatus + 0x10);
    pauses.clear();
    busyPauses = -1;
    // The flash takes a plain function for its pauses, which cannot capture the fixture. It finds
    // the running test through this static pointer.
    current = this;
  }
  void TearDown() override {
    current = nullptr;
    g_boardProps[0].hDevice = nullptr;
    LowLevelFixture::TearDown();
  }
  // A pause as the flash sees it: the status register goes idle after
  // `busyPauses` of the erase's pauses.
  static void pause(int milliseconds) {
    current->pauses.push_back(milliseconds);
    // Other pauses do not count down, because the length is compared first. Starting from -1 the
    // counter moves away from 0, so the flash then stays busy for the whole test.
    if (milliseconds == FpgaBackend::kEraseStatusPauseMs && --current->busyPauses == 0)
      current->model->setReg(3, kStatus, 0);
  }
  std::vector<std::uint32_t> controlWrites() const {
    std::vector<std::uint32_t> writes;
    // A register write is recognized by its request code. Its input holds the register at byte 12
    // and the value at byte 16.
    for (const RecordedRequest& request : model->requests())
      if (request.code == 0x222028u && request.input.u32(12) == kControl) writes.push_back(request.input.u32(16));
    return writes;
  }
  std::size_t statusReads() const {
    // A local copy of the list, so that begin and end belong to the same vector.
    const std::vector<RecordedRequest> requests = model->requests();
    return std::count_if(requests.begin(), requests.end(), [](const RecordedRequest& request) {
      return request.code == 0x22202Cu && request.input.u32(12) == kStatus;
    });
  }

  static inline FpgaFlashRegistersTest* current = nullptr;
  std::shared_ptr<KorvaBoardModel> model;
  std::vector<int> pauses;
  int busyPauses = -1;
};

TEST_F(FpgaFlashRegistersTest, AnEraseReadsTheStatusUntilIdleWith100MillisecondsBetweenReads) {
  model->setReg(3, kStatus, 0x80);
  // The first two reads find the flash busy and the second pause clears the status, so the third
  // read ends the loop: three reads with two pauses between them.
  busyPauses = 2;
  FpgaBackend flash(0, &pause);
  model->clearRequests();
  EXPECT_EQ(flash.eraseSector(241), 0);
  // The sector number sits above the low eight bits that hold the command: 241 gives 0xF104 and
  // then 0xF102.
  EXPECT_EQ(controlWrites(), (std::vector<std::uint32_t>{(241u << 8) | 4, (241u << 8) | 2}));
  EXPECT_EQ(statusReads(), 3u);
  EXPECT_EQ(pauses, (std::vector<int>{100, 100}));
}

TEST_F(FpgaFlashRegistersTest, AFlashThatStaysBusyTimesOutAfter100StatusReads) {
  model->setReg(3, kStatus, 0x00010000);  // any set bit is busy
  FpgaBackend flash(0, &pause);
  model->clearRequests();
  EXPECT_EQ(flash.eraseSector(240), ApiTimeout);
  // busyPauses is still -1 here, so nothing clears the status and the limit on the number of reads
  // ends the erase.
  EXPECT_EQ(statusReads(), 100u);
  EXPECT_EQ(pauses, std::vector<int>(99, 100)) << "no pause after the last read";
}

TEST_F(FpgaFlashRegistersTest, TheProtectionWritesAreFollowedBy10Milliseconds) {
  FpgaBackend flash(0, &pause);
  model->clearRequests();
  EXPECT_EQ(flash.setWriteEnable(1), 0);
  EXPECT_EQ(flash.setWriteEnable(0), 0);
  // Each change takes two writes, a 4 and then the new protection value: 3 for enabling and 0x1F03
  // for disabling. One pause follows each pair.
  EXPECT_EQ(controlWrites(), (std::vector<std::uint32_t>{4, 3, 4, 0x1F03}));
  EXPECT_EQ(pauses, (std::vector<int>{10, 10}));
  // Values other than 0 and 1 are turned down before the pause. The total of three below is
  // therefore two from the successful calls and one from the refused write.
  EXPECT_EQ(flash.setWriteEnable(2), ERR_INTERNAL_ERROR);
  model->refuseRegisterWrite(3, kControl, 4);
  EXPECT_EQ(flash.setWriteEnable(1), ERROR_EEPROM_PROTECT_FAILED);
  EXPECT_EQ(pauses.size(), 3u) << "the pause follows a refused write too";
}

}  // namespace
}  // namespace korva_test
