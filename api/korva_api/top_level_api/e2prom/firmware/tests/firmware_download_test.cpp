// The firmware download on boards of the driver model: the file, the
// choice of the updater, the three attempts and the simulator; the Cyclone
// III flash loader on its registers, the Lattice boards, the STM32 boot
// loader's steps, and the FPGA register temperature.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "FirmwareUpdaters.h"
#include "McuAccess.h"
#include "avalon_board_fixture.h"

namespace korva_test {
namespace {

class FirmwareDownload : public AvalonBoardFixture {
 protected:
  std::string file(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::filesystem::path path = root() / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  int flashWrites() const {
    int writes = 0;
    for (const RecordedRequest& r : boards[0]->requests())
      if (r.code == KORVA_AVALON_WRITE_FIRMWARE_FLASH) ++writes;
    return writes;
  }
};

TEST_F(FirmwareDownload, TheFileIsReadWholeWithTheSumOfItsBytes) {
  std::vector<std::uint8_t> bytes(1000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(255 - i % 251);
  std::vector<std::uint8_t> buffer;
  std::size_t size = 0;
  std::uint32_t checksum = 0;
  ASSERT_EQ(readFirmwareFile(file("fw.bin", bytes).c_str(), buffer, size, checksum), ERR_NONE);
  EXPECT_EQ(size, bytes.size());
  EXPECT_EQ(buffer, bytes);
  EXPECT_EQ(checksum, std::accumulate(bytes.begin(), bytes.end(), 0u));

  EXPECT_EQ(readFirmwareFile((root() / "missing.bin").c_str(), buffer, size, checksum),
            WARNING_FIRMWARE_FILE_NOT_FOUND);
  EXPECT_EQ(readFirmwareFile(file("empty.bin", {}).c_str(), buffer, size, checksum), ERROR_FIRMWARE_FILE_ERROR);
  EXPECT_EQ(readFirmwareFile(root().c_str(), buffer, size, checksum), ERROR_FIRMWARE_FILE_ERROR) << "a folder";
}

TEST_F(FirmwareDownload, AFileThatCannotBeReadReachesNoUpdater) {
  EXPECT_EQ(DownloadFirmware(0, FirmwareTarget::Base, (root() / "missing.bin").c_str()),
            WARNING_FIRMWARE_FILE_NOT_FOUND);
  EXPECT_EQ(DownloadFirmware(0, FirmwareTarget::Base, file("empty.bin", {}).c_str()), ERROR_FIRMWARE_FILE_ERROR);
  EXPECT_EQ(DownloadFirmware(0, FirmwareTarget::Base, nullptr), WARNING_FIRMWARE_FILE_NOT_FOUND);
  EXPECT_TRUE(boards[0]->requests().empty());
}

TEST_F(FirmwareDownload, TwoFailedAttemptsAreFollowedByAThird) {
  const std::string path = file("fw.bin", std::vector<std::uint8_t>(100, 0x0F));
  boards[0]->failNextCalls(KORVA_AVALON_WRITE_FIRMWARE_FLASH, 2);
  EXPECT_EQ(DownloadFirmware(0, FirmwareTarget::Base, path.c_str()), ERR_NONE);
  EXPECT_EQ(flashWrites(), 3);
  EXPECT_EQ(flash->content()[99], 0xF0);

  boards[0]->clearRequests();
  boards[0]->failCall(KORVA_AVALON_WRITE_FIRMWARE_FLASH);
  EXPECT_EQ(DownloadFirmware(0, FirmwareTarget::Base, path.c_str()), ERROR_EEPROM_WRITE_FAILED);
  EXPECT_EQ(flashWrites(), 3) << "three attempts, no more";
}

TEST_F(FirmwareDownload, TheUpdaterFollowsTargetAndFpgaType) {
  const std::string path = file("fw.bin", {1, 2, 3});
  EXPECT_EQ(DownloadFirmware(0, FirmwareTarget::Con, path.c_str()), ERR_INTERNAL_ERROR);
  EXPECT_EQ(DownloadFirmware(0, FirmwareTarget::Unknown, path.c_str()), ERR_INTERNAL_ERROR);
  // Without "McuType" the microcontroller cannot be updated.
  EXPECT_EQ(isMcuFirmwareUpdatable(0), 1);
  EXPECT_EQ(DownloadFirmware(0, FirmwareTarget::MCU, path.c_str()), ERR_INTERNAL_ERROR);

  identity(0).setFpgaType(FpgaType::Lattice_1);
  EXPECT_EQ(DownloadFirmware(0, FirmwareTarget::Base, path.c_str()), ERR_NONE);
  EXPECT_TRUE(boards[0]->requests().empty()) << "the Lattice flash is not written";
  EXPECT_NE(dynamic_cast<FirmwareUpdater_BaseFirmware_Cyclone3*>(
                (identity(0).setFpgaType(FpgaType::Legacy), createFirmwareUpdater(0, FirmwareTarget::Base)).get()),
            nullptr);
}

TEST_F(FirmwareDownload, OnTheSimulatorTheFpgaFlashIsNotWritten) {
  g_simulatedMode = true;
  EXPECT_EQ(DownloadFirmware(0, FirmwareTarget::Base, file("fw.bin", {1, 2, 3}).c_str()), ERR_NONE);
  EXPECT_EQ(DownloadFirmware(0, FirmwareTarget::Base, (root() / "missing.bin").c_str()),
            WARNING_FIRMWARE_FILE_NOT_FOUND)
      << "the file is still read";
  EXPECT_TRUE(boards[0]->requests().empty());
}

// The Cyclone III loader over register space 1 of the driver model.
class CycloneLoader : public FirmwareDownload {
 protected:
  static constexpr std::uint32_t kControl = 0x0C, kStep = 0x08, kChecksum = 0x10, kData = 0x14;

  std::vector<std::uint32_t> writesTo(std::uint32_t offset) const {
    std::vector<std::uint32_t> values;
    for (const RecordedRequest& r : boards[0]->requests())
      if (r.code == KORVA_BAR_SET && r.input.u32(8) == 1 && r.input.u32(12) == offset)
        values.push_back(r.input.u32(16));
    return values;
  }
  int readsOf(std::uint32_t offset) const {
    int reads = 0;
    for (const RecordedRequest& r : boards[0]->requests())
      if (r.code == KORVA_BAR_GET && r.input.u32(8) == 1 && r.input.u32(12) == offset) ++reads;
    return reads;
  }
  int write(const std::vector<std::uint8_t>& image, std::uint32_t checksum) {
    FirmwareUpdater_BaseFirmware_Cyclone3 updater(0, &countPause);
    return updater.WriteFirmware(image.data(), image.size(), checksum);
  }
};

TEST_F(CycloneLoader, TheBytesFromOffsetOneFollowedBy0xFFAndOnePageStepPerFull256) {
  for (std::size_t n : {1u, 255u, 256u, 600u}) {
    SCOPED_TRACE(n);
    boards[0]->setReg(1, kControl, 0);
    boards[0]->clearRequests();
    std::vector<std::uint8_t> image(n);
    for (std::size_t i = 0; i < n; ++i) image[i] = static_cast<std::uint8_t>(i * 13 + 1);
    boards[0]->setReg(1, kChecksum, 0x1234);
    ASSERT_EQ(write(image, 0x1234), ERR_NONE);

    std::vector<std::uint32_t> expected(image.begin() + 1, image.end());
    expected.push_back(0xFF);
    EXPECT_EQ(writesTo(kData), expected);
    // The erase, one page step per full 256 bytes, the checksum step.
    const std::size_t pages = n / 256;
    const std::vector<std::uint32_t> control = writesTo(kControl);
    ASSERT_EQ(control.size(), pages + 2);
    EXPECT_EQ(control.front() & 0x07, 0x01u);
    for (std::size_t p = 1; p <= pages; ++p) EXPECT_EQ(control[p] & 0x07, 0x03u) << p;
    EXPECT_EQ(control.back() & 0x07, pages ? 0x07u : 0x05u);
    EXPECT_EQ(writesTo(kStep).size(), 2u);
  }
}

TEST_F(CycloneLoader, TheLoadersChecksumMustBeTheFiles) {
  boards[0]->setReg(1, kChecksum, 0x1235);
  EXPECT_EQ(write({1, 2, 3}, 0x1234), ERROR_EEPROM_CHECKSUM_FAILED);
}

TEST_F(CycloneLoader, ALoaderBusyThroughTenThousandPollsFailsTheErase) {
  boards[0]->setReg(1, kControl, 0x80);
  EXPECT_EQ(write({1, 2, 3}, 0), ERROR_EEPROM_ERASE_FAILED);
  EXPECT_EQ(readsOf(kControl), 1 + 10000) << "the erase bit's read, then the polls";
  EXPECT_EQ(g_pauses, 9999);
  EXPECT_TRUE(writesTo(kData).empty());
}

// A microcontroller access that records the boot loader's steps.
struct RecordingMcu : mcu_access::IfMCUAccess {
  std::vector<std::string> steps;
  std::map<std::string, int> results;
  std::vector<std::uint8_t> written;
  int answer(const std::string& step) {
    steps.push_back(step);
    return results.count(step) ? results[step] : 0;
  }
  int resetDevice(std::uint32_t mode) override { return answer("reset" + std::to_string(mode)); }
  int clearReceiveBuffer(std::uint32_t timeoutMs) override { return answer("drain" + std::to_string(timeoutMs)); }
  int writeData(std::uint32_t address, std::vector<std::uint8_t> data) override {
    written = data;
    return answer("write" + std::to_string(address));
  }
  int readData(std::uint32_t, std::size_t, std::vector<std::uint8_t>&) override { return answer("read"); }
  int eraseFlash() override { return answer("erase"); }
  std::uint32_t flashBaseAddress() const override { return mcu_access::kFlashBaseAddress; }
  int waitForAck(std::uint32_t) override { return answer("ack"); }
};

TEST(Stm32Updater, TheBootLoaderStepsStopAtARefusalAndGoOnAfterAWarning) {
  const std::vector<std::string> all = {"reset0", "erase", "write134217728", "drain1000", "reset1"};
  struct Case {
    const char* name;
    std::map<std::string, int> results;
    int result;
    std::size_t steps;
  };
  const Case cases[] = {
      {"all steps", {}, 0, 5},
      {"a refused erase", {{"erase", ERR_INTERNAL_ERROR}}, ERR_INTERNAL_ERROR, 2},
      {"a refused reset into the boot loader", {{"reset0", 775}}, 775, 1},
      {"the input not drained", {{"drain1000", ERR_INTERNAL_ERROR}}, ERR_INTERNAL_ERROR, 4},
      {"a warning of the erase", {{"erase", -1}}, 0, 5},
      {"a warning of the last reset", {{"reset1", -1}}, 0, 5},
      {"a refused last reset", {{"reset1", 776}}, 776, 5},
  };
  const std::vector<std::uint8_t> image = {1, 2, 3, 4, 5};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mcu = std::make_shared<RecordingMcu>();
    mcu->results = c.results;
    FirmwareUpdater_MCUFirmware_STM32 updater(mcu);
    EXPECT_EQ(updater.WriteFirmware(image.data(), image.size(), 15), c.result);
    EXPECT_EQ(mcu->steps, std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.steps)));
    if (c.steps > 2) {
      EXPECT_EQ(mcu->written, image);
    }
  }
  FirmwareUpdater_MCUFirmware_STM32 without(nullptr);
  EXPECT_EQ(without.WriteFirmware(image.data(), image.size(), 15), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(without.IsSimulationSupported());
}

TEST_F(FirmwareDownload, TheFpgaTemperatureRegisterCounts4096thsOfADegree) {
  boards[0]->setReg(1, 0x40, 0x19000);
  double value = 0;
  EXPECT_EQ(readFpgaTemperatureRegister(0, 1, 0x40, &value), ERR_NONE);
  EXPECT_DOUBLE_EQ(value, 25.0);
  boards[0]->setReg(0, 0x40, 0xFFFFF000);
  EXPECT_EQ(readFpgaTemperatureRegister(0, 0, 0x40, &value), ERR_NONE);
  EXPECT_DOUBLE_EQ(value, 1048575.0) << "unsigned";
  EXPECT_EQ(readFpgaTemperatureRegister(0, 3, 0x40, &value), ERR_INTERNAL_ERROR);
  EXPECT_EQ(readFpgaTemperatureRegister(0, -1, 0x40, &value), ERR_INTERNAL_ERROR);
  EXPECT_EQ(readFpgaTemperatureRegister(0, 1, 0x40, nullptr), ERR_INTERNAL_ERROR);
}

}  // namespace
}  // namespace korva_test
