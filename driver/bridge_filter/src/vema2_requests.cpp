// The bridge filter's request handling over the bridge's configuration
// space.
#include "vema2/vema2_requests.h"

#include <cstring>

#include "kos/clock.h"

namespace vema2 {
namespace {

constexpr std::uint16_t kPericom = 0x12D8;
constexpr std::uint16_t kE110 = 0xE110;
constexpr std::uint16_t kE112 = 0xE112;
constexpr std::uint32_t kEepromRegister = 0x70;
constexpr std::uint32_t kBusNumbers = 0x18;
constexpr std::uint32_t kPollUs = 100;
constexpr std::uint32_t kImageRecordBytes = 264;
constexpr std::uint32_t kImageWordsOffset = 4;
constexpr std::uint32_t kImageSecondaryOffset = 260;

// The bytes each request reads from and writes to the caller's buffer.
constexpr std::uint32_t kRecordBytes[kRequestCount] = {4, 4, 256, 4, 256, 4, 8, kImageRecordBytes, kImageRecordBytes,
                                                       8};

enum Request : std::uint32_t {
  kReadConfig,
  kWriteConfig,
  kReadAllWords,
  kReadWord,
  kWriteAllWords,
  kWriteWord,
  kSetEepromMode,
  kReadImage,
  kWriteImage,
  kGetIds,
};

template <class T>
T loadAt(const void* buffer, std::uint32_t offset) {
  T value;
  std::memcpy(&value, static_cast<const std::uint8_t*>(buffer) + offset, sizeof value);
  return value;
}

template <class T>
void storeAt(void* buffer, std::uint32_t offset, T value) {
  std::memcpy(static_cast<std::uint8_t*>(buffer) + offset, &value, sizeof value);
}

bool readDword(BridgeState& s, std::uint32_t offset, std::uint32_t& value) {
  return s.hasBus && s.bus.readConfig && s.bus.readConfig(s.bus.context, offset, &value) == 4;
}

bool writeDword(BridgeState& s, std::uint32_t offset, std::uint32_t value) {
  return s.hasBus && s.bus.writeConfig && s.bus.writeConfig(s.bus.context, offset, value) == 4;
}

// Polls the controller until bit 0 clears, at most kEepromTimeoutUs.
kos::NTSTATUS waitIdle(BridgeState& s, std::uint32_t& value) {
  const std::uint64_t deadline = kos::interruptTime() + kEepromTimeoutUs * 10;
  for (;;) {
    if (!readDword(s, kEepromRegister, value)) return kos::STATUS_UNSUCCESSFUL;
    if ((value & 1) == 0) return kos::STATUS_SUCCESS;
    if (kos::interruptTime() >= deadline) return kos::STATUS_IO_TIMEOUT;
    kos::stallUs(kPollUs);
  }
}

kos::NTSTATUS readWord(BridgeState& s, std::uint32_t index, std::uint16_t& word) {
  if (!writeDword(s, kEepromRegister, s.eepromMode * 16 | index << 9 | 1)) return kos::STATUS_UNSUCCESSFUL;
  std::uint32_t value = 0;
  const kos::NTSTATUS status = waitIdle(s, value);
  if (kos::NT_SUCCESS(status)) word = static_cast<std::uint16_t>(value >> 16);
  return status;
}

kos::NTSTATUS writeWord(BridgeState& s, std::uint32_t index, std::uint16_t word) {
  const std::uint32_t command = s.eepromMode * 16 | static_cast<std::uint32_t>(word) << 16 | index << 9 | 3;
  if (!writeDword(s, kEepromRegister, command)) return kos::STATUS_UNSUCCESSFUL;
  std::uint32_t value = 0;
  return waitIdle(s, value);
}

kos::NTSTATUS serve(BridgeState& s, std::uint32_t n, void* buffer, std::uint32_t* information) {
  const bool small = s.device == kE112;
  const bool isWrite = n == kWriteConfig || n == kWriteAllWords || n == kWriteWord || n == kWriteImage;
  if (isWrite && small && s.baseWord < kE112BaseWord) return kos::STATUS_UNSUCCESSFUL;
  switch (n) {
    case kReadConfig: {
      if (!s.hasBus) return kos::STATUS_DEVICE_CONFIGURATION_ERROR;
      std::uint32_t value = 0;
      if (!readDword(s, kEepromRegister, value)) return kos::STATUS_UNSUCCESSFUL;
      storeAt(buffer, 0, value);
      *information = 4;
      return kos::STATUS_SUCCESS;
    }
    case kWriteConfig: {
      if (!s.hasBus) return kos::STATUS_DEVICE_CONFIGURATION_ERROR;
      const std::uint32_t command = loadAt<std::uint32_t>(buffer, 0);
      // The words below the E112's base word hold the bridge's own set-up;
      // a raw write command names any word, so its index is checked too.
      if (small && (command & 3) == 3 && (command >> 9 & 0x7F) < kE112BaseWord) return kos::STATUS_UNSUCCESSFUL;
      if (!writeDword(s, kEepromRegister, command)) return kos::STATUS_UNSUCCESSFUL;
      *information = 4;
      return kos::STATUS_SUCCESS;
    }
    case kReadAllWords:
    case kWriteAllWords:
    case kWriteImage: {
      const std::uint32_t first = n == kWriteImage ? kImageWordsOffset : 0;
      std::uint32_t count = 0;
      for (std::uint32_t i = s.baseWord; i < kEepromWords; ++i, ++count) {
        const kos::NTSTATUS status = n == kReadAllWords
                                         ? readWord(s, i, s.wordBuffer[i - s.baseWord])
                                         : writeWord(s, i, loadAt<std::uint16_t>(buffer, first + 2 * (i - s.baseWord)));
        if (!kos::NT_SUCCESS(status)) {
          *information = count;
          return status;
        }
      }
      if (n == kReadAllWords) std::memcpy(buffer, s.wordBuffer, sizeof s.wordBuffer);
      *information = count;
      return kos::STATUS_SUCCESS;
    }
    case kReadWord:
    case kWriteWord: {
      const std::uint16_t index = loadAt<std::uint16_t>(buffer, 0);
      if (index >= kEepromWords || (n == kWriteWord && index < s.baseWord)) return kos::STATUS_UNSUCCESSFUL;
      std::uint16_t word = loadAt<std::uint16_t>(buffer, 2);
      const kos::NTSTATUS status = n == kReadWord ? readWord(s, index, word) : writeWord(s, index, word);
      if (!kos::NT_SUCCESS(status)) return status;
      if (n == kReadWord) storeAt(buffer, 2, word);
      *information = 1;
      return kos::STATUS_SUCCESS;
    }
    case kSetEepromMode: {
      const std::uint32_t mode = loadAt<std::uint32_t>(buffer, 0);
      s.eepromMode = mode <= 3 ? mode : 2;
      const std::uint16_t base = loadAt<std::uint16_t>(buffer, 4);
      s.baseWord = base < kEepromWords ? base : kEepromWords;
      return kos::STATUS_SUCCESS;
    }
    case kReadImage: {
      // The image request always answers: a word that does not read sets
      // `failed` and ends the read; the rest of the record stays as sent.
      std::uint32_t failed = 0;
      std::uint32_t count = 0;
      for (std::uint32_t i = s.baseWord; i < kEepromWords; ++i, ++count) {
        std::uint16_t word = 0;
        if (!kos::NT_SUCCESS(readWord(s, i, word))) {
          failed = 1;
          break;
        }
        storeAt(buffer, kImageWordsOffset + 2 * (i - s.baseWord), word);
      }
      storeAt(buffer, 0, failed);
      std::uint32_t busNumbers = 0;
      const std::int32_t secondary =
          readDword(s, kBusNumbers, busNumbers) ? static_cast<std::int32_t>(busNumbers >> 8 & 0xFF) : -1;
      storeAt(buffer, kImageSecondaryOffset, secondary);
      *information = count;
      return kos::STATUS_SUCCESS;
    }
    case kGetIds:
      storeAt<std::uint32_t>(buffer, 0, s.vendor);
      storeAt<std::uint32_t>(buffer, 4, s.device);
      *information = 8;
      return kos::STATUS_SUCCESS;
    default:
      return kos::STATUS_INVALID_PARAMETER;
  }
}

}  // namespace

bool bridgeIdentify(BridgeState& state, const BusInterface* bus) {
  state.hasBus = bus && bus->readConfig && bus->writeConfig;
  if (state.hasBus) state.bus = *bus;
  std::uint32_t ids = 0;
  if (!readDword(state, 0, ids)) return false;
  state.vendor = static_cast<std::uint16_t>(ids & 0xFFFF);
  state.device = static_cast<std::uint16_t>(ids >> 16);
  return true;
}

kos::NTSTATUS bridgeDeviceControl(BridgeState& state, std::uint32_t code, void* output, std::uint32_t outputLength,
                                  std::uint32_t* information, bool* passDown) {
  *information = 0;
  *passDown = false;
  const bool ours = code >= requestCode(0) && code <= requestCode(kRequestCount - 1) && (code & 3) == 2;
  const bool known = state.vendor == kPericom && (state.device == kE110 || state.device == kE112);
  if (!ours || !known) {
    *passDown = true;
    return kos::STATUS_SUCCESS;
  }
  const std::uint32_t n = (code >> 2 & 0xFFF) - 0x800;
  // The whole record must fit the caller's buffer: a shorter one would
  // take the answer past its end.
  if (!output || outputLength < kRecordBytes[n]) return kos::STATUS_INVALID_PARAMETER;
  state.lock.acquire();
  const kos::NTSTATUS status = serve(state, n, output, information);
  state.lock.release();
  return status;
}

}  // namespace vema2
