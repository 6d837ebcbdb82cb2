// A user-space model of the board driver for tests. It registers as the
// driver of the "korva" service at the device I/O seam and answers the
// board requests over registers in byte arrays, rings in the caller's
// memory, an overflow state per ring and an owner process per engine.
// Failures can be injected per request code.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AvalonFlashModel.h"
#include "KorvaIoctl.h"
#include "plat/device_io.h"

namespace korva_test {

struct RecordedRequest {
  std::uint32_t code = 0;
  KorvaRequestRecord input;
  std::uint32_t inputLength = 0;
  std::uint32_t outputLength = 0;
  std::uint32_t processId = 0;
};

struct I2cEvent {
  std::uint32_t code;  // the I2C request
  std::uint8_t byte;
};

class KorvaBoardModel {
 public:
  explicit KorvaBoardModel(std::string instanceId);

  const std::string& instanceId() const { return instanceId_; }

  // Registers. BAR 0 and BAR 1 exist with 4 KiB each; size 0 removes a BAR.
  void setBarSize(std::uint32_t bar, std::uint32_t bytes);
  std::uint32_t reg(std::uint32_t bar, std::uint32_t offset) const;
  void setReg(std::uint32_t bar, std::uint32_t offset, std::uint32_t value);
  std::uint32_t i2cClockSource() const;

  // Gives the board an Avalon configuration flash: its controller registers
  // in register space 3 and the firmware-flash requests reach it from then
  // on (without one those requests are unsupported). Tests inspect it
  // between requests.
  std::shared_ptr<AvalonFlashModel> attachAvalonFlash();

  // Injected failures: the device-control call itself fails for the code,
  // or the record comes back with the given result.
  void failCall(std::uint32_t code, bool fail = true);
  // The next `count` calls of the code fail as failCall makes them fail.
  void failNextCalls(std::uint32_t code, int count);
  void answerWith(std::uint32_t code, std::int32_t result);
  // A write of exactly `value` to the register is refused (513), the
  // register unchanged.
  void refuseRegisterWrite(std::uint32_t bar, std::uint32_t offset, std::uint32_t value);
  void clearInjections();
  // A RAM behind a window of BAR 0: register `baseRegister` holds the
  // window's base, the words from `window` on (`bytes` of them) reach the
  // RAM at base + offset. Without it the window's words are plain
  // registers, which alias every base to the same word.
  void emulateWindowedRam(std::uint32_t baseRegister, std::uint32_t window, std::uint32_t bytes);

  void setPciLocation(std::uint32_t busHigh, std::uint32_t busLow, std::uint32_t device, std::uint32_t function);
  void setVersionText(std::string text);
  void queueI2cReadBytes(std::initializer_list<std::uint8_t> bytes);
  std::vector<I2cEvent> i2cLog() const;
  std::vector<CanTxFrame> sentCanFrames() const;
  void setCanFdOutput(bool present);
  void setBoardMemory(std::uint32_t size, std::uint32_t free);

  // Synchronous rings: the board writes `scans` scans into ring `buffer`
  // (or overflows it when they do not fit).
  std::int32_t produceScans(std::uint32_t buffer, std::uint32_t scans);
  // Asynchronous engines: the board writes `frames` frames into the ring.
  std::int32_t produceFrames(std::uint32_t channel, std::uint32_t frames);

  std::vector<RecordedRequest> requests() const;
  void clearRequests();
  int resetCount() const;
  int openCount() const;

  // Answers one request (the driver's dispatch routine).
  plat::DWORD ioControl(plat::DeviceIoRequest& request);
  void noteOpen();

 private:
  struct SyncRing {
    std::uint64_t address = 0;
    std::uint32_t scanSize = 0, blockSize = 0, blockCount = 0;
    bool initialised = false, allocated = false, running = false, overflow = false;
    std::uint64_t written = 0, consumed = 0;  // scans
    std::uint32_t ownerProcess = 0;
  };
  struct AsyncEngine {
    std::uint64_t address = 0;
    std::uint32_t frameBytes = 0, frameCount = 0;
    bool configured = false, running = false, overflow = false, uart = false;
    std::uint32_t canChannels = 0;
    std::uint64_t written = 0, consumed = 0;  // frames
    std::uint32_t ownerProcess = 0;
  };
  struct CanChannel {
    std::uint8_t cnf[3] = {0, 0, 0};
    std::uint8_t flag1 = 0, flag2 = 0, mode = 0;
    bool running = false;
    std::uint8_t mcp2515[256] = {};
  };

  plat::DWORD dispatch(std::uint32_t n, KorvaRequestRecord& r, std::uint32_t processId);
  std::int32_t barAccess(KorvaRequestRecord& r, bool write, bool& failCall);
  std::int32_t flashRequest(std::uint32_t code, KorvaRequestRecord& r);
  std::int32_t syncRequest(std::uint32_t n, KorvaRequestRecord& r, std::uint32_t processId);
  std::int32_t asyncRequest(std::uint32_t n, KorvaRequestRecord& r, std::uint32_t processId, bool& failCall);

  mutable std::mutex mutex_;  // guards everything below
  std::string instanceId_;
  std::map<std::uint32_t, std::vector<std::uint8_t>> bars_;
  std::map<std::uint32_t, bool> failCalls_;
  std::map<std::uint32_t, int> failNext_;
  std::map<std::uint32_t, std::int32_t> answers_;
  struct RefusedWrite {
    std::uint32_t bar, offset, value;
  };
  std::vector<RefusedWrite> refusedWrites_;
  struct WindowedRam {
    bool present = false;
    std::uint32_t baseRegister = 0, window = 0, bytes = 0;
    std::map<std::uint64_t, std::uint32_t> words;
  };
  WindowedRam ram_;
  std::uint32_t pci_[4] = {0, 0, 0, 0};
  std::string version_ = "korva 1.0";
  std::deque<std::uint8_t> i2cRead_;
  std::vector<I2cEvent> i2cLog_;
  std::uint32_t i2cClock_ = 0;
  std::vector<CanTxFrame> canFrames_;
  bool canFdOutput_ = false;
  std::uint32_t boardMemSize_ = 0, boardMemFree_ = 0;
  SyncRing sync_[2];
  AsyncEngine async_[2];
  CanChannel can_[4];
  std::uint32_t ramPartition_[3] = {0, 0, 0};
  std::shared_ptr<AvalonFlashModel> flash_;
  std::vector<RecordedRequest> requests_;
  int resets_ = 0, opens_ = 0, hellos_ = 0;
};

class KorvaDriverModel : public plat::IfDeviceDriver, public std::enable_shared_from_this<KorvaDriverModel> {
 public:
  // Creates the model and registers it as the "korva" driver.
  static std::shared_ptr<KorvaDriverModel> install();
  // Removes the registration.
  static void uninstall();

  // The board behind the device with this instance id.
  std::shared_ptr<KorvaBoardModel> addBoard(const std::string& instanceId);
  std::shared_ptr<KorvaBoardModel> board(const std::string& instanceId) const;
  // Opens of this device fail with the error.
  void failOpen(const std::string& instanceId, plat::DWORD error);

  std::shared_ptr<plat::IfDeviceFile> open(const plat::DeviceInterfaceInfo& device, plat::DWORD processId,
                                           plat::DWORD* error) override;

 private:
  mutable std::mutex mutex_;  // guards boards_ and openFailures_
  std::map<std::string, std::shared_ptr<KorvaBoardModel>> boards_;
  std::map<std::string, plat::DWORD> openFailures_;
};

}  // namespace korva_test
