// The storage back ends of the board EEPROMs: the 24LC I2C EEPROM, the
// image area of the Avalon boards' configuration flash, the image file and
// the in-memory store of Bresk modules, and the legacy page writer. Every
// back end refuses a transfer beyond its size (false, ERR_INTERNAL_ERROR
// logged).
#pragma once
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AvalonFlashController.h"
#include "E2PromManager.h"

namespace uni {
class ManagedBuffer;
}

// The serial 24LC EEPROM behind the board's FPGA I2C master: 16-bit word
// addresses high byte first, 32-byte pages, one bus request per byte.
class E2PromAccess_24LCXX : public IfE2PromAccess {
 public:
  static constexpr std::size_t kPageSize = 32;
  static constexpr std::size_t kAddressSpace = 65536;
  static constexpr std::uint32_t kAttempts = 6;

  bool init(std::uint32_t board, std::uint8_t deviceAddress, std::uint32_t busWord, int size) override;
  bool read(std::shared_ptr<uni::ManagedBuffer> destination, std::size_t offset, std::size_t length,
            std::size_t* count) override;
  bool write(std::shared_ptr<uni::ManagedBuffer> source, std::size_t offset, std::size_t length,
             std::size_t* count) override;
  bool isSizeKnown() override { return size_ != 0; }
  std::size_t getSize() override { return static_cast<std::size_t>(size_); }
  std::uint32_t getRetryCount() override { return static_cast<std::uint32_t>(retries_); }
  // Zero-fills the whole EEPROM of that kind on the same board; true when
  // it was written.
  bool erase(E2PromKind kind) override;
  E2PromAccessKind kind() const override { return E2PromAccessKind::I2C24LCXX; }

 private:
  template <class Scope>
  bool checkRange(Scope& trace, std::size_t offset, std::size_t length, const std::size_t* count) const;

  bool initialised_ = false;
  int board_ = 0;
  std::uint32_t deviceAddress_ = 0;
  std::uint32_t busWord_ = 0;
  int size_ = 0;
  int retries_ = 0;
};

namespace e2prom_legacy {

// Argument and size checks, then writeE2PromLow. Writes that end at or
// below address 2047 are not compared with any size.
int writeE2Prom(int nBoardNo, std::uint32_t dwI2CClk, std::uint32_t nDevAddress, int nOffset, void* pData,
                std::size_t nDataToWrite, std::size_t* nDataWritten);
// The page writer: nDevAddress is the 8-bit write address byte; up to five
// attempts 10 ms apart. nDataWritten may be null.
int writeE2PromLow(int nBoardNo, std::uint32_t dwI2CClk, std::uint32_t nDevAddress, int nOffset, void* pData,
                   std::size_t nDataToWrite, std::size_t* nDataWritten);

}  // namespace e2prom_legacy

// The flash requests the flash back end works through.
class IfFpgaFlashBackend {
 public:
  virtual int readFlash(std::uint32_t address, void* buffer, std::uint32_t size) = 0;  // 512 on success
  virtual int writeFlash(std::uint32_t address, const void* data, std::uint32_t size, bool verify) = 0;
  virtual int eraseSector(std::uint16_t sector) = 0;
  virtual std::uint16_t getSector(std::size_t offset) = 0;
  // 1 lifts the write protection, 0 sets it.
  virtual int setWriteEnable(int enable) = 0;

 protected:
  ~IfFpgaFlashBackend() = default;
};

// The board's configuration flash through the driver's register (BAR 3)
// and flash requests: the image lies from flash byte 0xF00000 on.
class FpgaBackend final : public IfFpgaFlashBackend {
 public:
  static constexpr std::uint32_t kControlRegister = avalon_flash::kControlRegister;
  static constexpr std::uint32_t kStatusRegister = avalon_flash::kStatusRegister;
  static constexpr std::uint16_t kFirstImageSector = 240;
  // An erase reads the status up to this often, pausing between reads.
  static constexpr int kEraseStatusReads = avalon_flash::kEraseStatusReads;
  static constexpr int kEraseStatusPauseMs = avalon_flash::kEraseStatusPauseMs;
  static constexpr int kProtectionPauseMs = avalon_flash::kProtectionPauseMs;

  // A plain OS sleep of that many milliseconds: the pauses of the erase's
  // status polling and after the protection writes.
  using Pause = avalon_flash::Pause;
  static void sleepMs(int milliseconds);

  explicit FpgaBackend(int board, Pause pause = &sleepMs) : board_(board), pause_(pause) {}
  int readFlash(std::uint32_t address, void* buffer, std::uint32_t size) override;
  int writeFlash(std::uint32_t address, const void* data, std::uint32_t size, bool verify) override;
  int eraseSector(std::uint16_t sector) override;
  std::uint16_t getSector(std::size_t offset) override {
    return static_cast<std::uint16_t>((offset >> 16) + kFirstImageSector);
  }
  int setWriteEnable(int enable) override;

 private:
  int space_ = 3;
  int board_;
  Pause pause_;
};

// The simulated 1 MiB image flash: sixteen sectors of 64 KiB, erased to
// 0xFF, and a write protection that refuses erases and writes.
class SimFpgaBackend final : public IfFpgaFlashBackend {
 public:
  static constexpr std::size_t kFlashSize = 1u << 20;
  static constexpr std::size_t kSectorSize = 1u << 16;

  SimFpgaBackend();
  int readFlash(std::uint32_t address, void* buffer, std::uint32_t size) override;
  int writeFlash(std::uint32_t address, const void* data, std::uint32_t size, bool verify) override;
  int eraseSector(std::uint16_t sector) override;
  std::uint16_t getSector(std::size_t offset) override { return static_cast<std::uint16_t>(offset / kSectorSize); }
  int setWriteEnable(int enable) override;
  const std::vector<std::uint8_t>& content() const { return content_; }

 private:
  bool fits(std::uint32_t address, std::uint32_t size) const { return std::uint64_t{address} + size <= kFlashSize; }

  bool writeProtected_ = false;
  std::vector<std::uint8_t> content_;
};

class E2PromAccess_AvalonFlash : public IfE2PromAccess {
 public:
  static constexpr std::size_t kImageSize = 1u << 20;
  struct Impl {
    explicit Impl(int board);
    // Over a flash chosen by the caller (the tests' recording flash).
    explicit Impl(std::shared_ptr<IfFpgaFlashBackend> flash) : backend(std::move(flash)) {}
    std::shared_ptr<IfFpgaFlashBackend> backend;
  };

  explicit E2PromAccess_AvalonFlash(int board) : impl_(std::make_shared<Impl>(board)) {}
  explicit E2PromAccess_AvalonFlash(std::shared_ptr<IfFpgaFlashBackend> flash)
      : impl_(std::make_shared<Impl>(std::move(flash))) {}
  bool init(std::uint32_t, std::uint8_t, std::uint32_t, int) override { return true; }
  bool read(std::shared_ptr<uni::ManagedBuffer> destination, std::size_t offset, std::size_t length,
            std::size_t* count) override;
  bool write(std::shared_ptr<uni::ManagedBuffer> source, std::size_t offset, std::size_t length,
             std::size_t* count) override;
  bool isSizeKnown() override { return true; }
  std::size_t getSize() override { return kImageSize; }
  std::uint32_t getRetryCount() override { return 0; }
  bool erase(E2PromKind kind) override;
  E2PromAccessKind kind() const override { return E2PromAccessKind::AvalonFlash; }

 private:
  std::shared_ptr<Impl> impl_;
};

// The image file of a Bresk module ("eeprom<board>" in the SystemXML folder).
class E2PromAccess_File : public IfE2PromAccess {
 public:
  static constexpr std::size_t kFileSize = 131072;
  E2PromAccess_File(int board, std::string path);
  bool init(std::uint32_t board, std::uint8_t, std::uint32_t, int) override;
  bool read(std::shared_ptr<uni::ManagedBuffer> destination, std::size_t offset, std::size_t length,
            std::size_t* count) override;
  bool write(std::shared_ptr<uni::ManagedBuffer> source, std::size_t offset, std::size_t length,
             std::size_t* count) override;
  bool isSizeKnown() override { return true; }
  std::size_t getSize() override { return kFileSize; }
  std::uint32_t getRetryCount() override { return 0; }
  bool erase(E2PromKind kind) override;
  E2PromAccessKind kind() const override { return E2PromAccessKind::File; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::fstream file_;
};

// The in-memory store of a simulated Bresk module, all zero at first.
class E2PromAccess_Sim : public IfE2PromAccess {
 public:
  static constexpr std::size_t kStoreSize = 131072;
  E2PromAccess_Sim() : store_(kStoreSize, 0) {}
  bool init(std::uint32_t board, std::uint8_t, std::uint32_t, int) override;
  bool read(std::shared_ptr<uni::ManagedBuffer> destination, std::size_t offset, std::size_t length,
            std::size_t* count) override;
  bool write(std::shared_ptr<uni::ManagedBuffer> source, std::size_t offset, std::size_t length,
             std::size_t* count) override;
  bool isSizeKnown() override { return true; }
  std::size_t getSize() override { return kStoreSize; }
  std::uint32_t getRetryCount() override { return 0; }
  // Writes nothing and answers true.
  bool erase(E2PromKind) override { return true; }
  E2PromAccessKind kind() const override { return E2PromAccessKind::Sim; }

 private:
  std::vector<std::uint8_t> store_;
};

// A back end of that kind for the board (the path names the file of the
// file back end).
std::shared_ptr<IfE2PromAccess> makeE2PromAccessOfKind(E2PromAccessKind kind, int board, const std::string& path);
