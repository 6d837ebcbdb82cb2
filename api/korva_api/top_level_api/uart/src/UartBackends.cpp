/*
 * Drives the UART ports through board registers and turns raw ring frames into records. One set of
 * register operations serves three port generations, each described by a constant layout, so a
 * difference in offsets, masks or divisors is data and not code. The frame readers build on the
 * range check and wrap tracking of the common base, which makes reading stateful: frames have to
 * be read in order. A back end is chosen by comparing the board description's name with a table,
 * and the same table feeds the factory registration.
 */
#include "UartBackends.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "ApiReturnCode.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "KorvaBackends.h"
#include "SharedHelpers.h"
#include "korva_core/DriverState.h"
#include "vmpxi_api.h"

namespace korva {
namespace {

// The position of a rate here is its position in a layout's divisors, so both lists must keep the
// same order and length.
constexpr std::array<std::uint32_t, 8> kBaudRates = {9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
// Polls are 1 ms sleeps apart, so a byte waits for at least about 100 ms before it times out, and
// the final wait below for about 200 ms.
constexpr std::uint32_t kWriteReadyPolls = 100;
constexpr std::uint32_t kEmptyPolls = 200;
// Bits 24 to 55 of a time stamp. The low 24 bits of a sync time come from the frame, the rest from
// the stamp.
constexpr std::uint64_t kSyncTimeHighBits = 0x00FFFFFFFF000000ull;
constexpr std::uint64_t kOneMHzTicksPerSecond = 1000000;

constexpr std::uint32_t kSampleCount = 1;
constexpr std::uint32_t kOneMHzCount = 2;
constexpr std::uint32_t kNoCounter = 3;
constexpr std::uint32_t kTenMHzCount = 4;

// The divisor 0 means this port has no 921600, and the empty mask 0 means writeBytes returns
// without a final wait. Codes 2 and 3 both clear the sync bits.
constexpr UartPortLayout k4312dlv = {
    2, 0x150, {10417, 5208, 2604, 1736, 868, 434, 217, 0}, 0xC0, 0x3, {1, 0, 0, 2}, 0x148, 0x40, true, 0x144, 0};
// The CC2 port divides 460800 by 14, not 15.
constexpr UartPortLayout kCC2 = {2,    0xC0,       {767, 383, 191, 127, 63, 31, 14, 7},
                                 0xC0, 0xC0000000, {0x40000000, 0x80000000, 0, 0},
                                 0xC0, 0x00100000, false,
                                 0xC4, 0x00200000};
// Baud rate, sync source and transmitter state share the register at 0xC0, which is why the
// setters read the word and change only their own bits.
constexpr UartPortLayout kLegacy = {1,    0xC0,       {687, 343, 171, 114, 57, 28, 13, 0},
                                    0xC0, 0x07000000, {0x01000000, 0x02000000, 0, 0},
                                    0xC0, 0x00080000, false,
                                    0xC4, 0x00040000};

int reg(std::uint32_t value) { return static_cast<int>(value); }

// The rate of the board's "OptionGPSUart", truncated; 0 when it is none.
std::uint32_t optionGpsUart(std::int32_t board) {
  if (board < 0 || board >= kBoardPropCount) return 0;
  const double rate = g_boardProps[board].AcqProp.OptionGPSUart;
  // The negated comparison also catches NaN. The upper limit is 2 to the power of 32, so the
  // conversion below stays within range; 115200.9 becomes 115200.
  if (!(rate >= 0.0) || rate >= 4294967296.0) return 0;
  return static_cast<std::uint32_t>(std::trunc(rate));
}

}  // namespace

std::int32_t UartPortBackend::setBaudRate(std::uint32_t baudRate) {
  std::uint32_t divisor = 0;
  for (std::size_t i = 0; i < kBaudRates.size(); ++i) {
    if (kBaudRates[i] == baudRate) divisor = layout_.divisors[i];
  }
  // Covers both an unlisted rate and one this port lacks; the register is left untouched.
  if (divisor == 0) return ApiFailed;
  const int board = getBoardIndex();
  const std::uint32_t word = RtReadRegister(board, reg(layout_.bar), reg(layout_.baudOffset));
  // Keeps the upper half of the word. On the legacy port 115200 has the divisor 57, so 0x010002AF
  // becomes 0x01000039 and the sync source in bit 24 survives.
  return RtWriteRegister(board, reg(layout_.bar), reg(layout_.baudOffset), (word & 0xFFFF0000u) | divisor) ? ApiSuccess
                                                                                                           : ApiFailed;
}

std::uint32_t UartPortBackend::getBaudRate() {
  const std::uint32_t divisor = RtReadRegister(getBoardIndex(), reg(layout_.bar), reg(layout_.baudOffset)) & 0xFFFFu;
  for (std::size_t i = 0; i < kBaudRates.size(); ++i) {
    // Rates without a divisor are passed over, or a register reading 0 would be reported as 921600
    // on the ports that lack it. A divisor outside the layout gives 0.
    if (layout_.divisors[i] != 0 && layout_.divisors[i] == divisor) return kBaudRates[i];
  }
  return 0;
}

std::int32_t UartPortBackend::setSyncCounter(std::int32_t code) {
  if (code < 1 || code > 4) return ApiFailed;
  const int board = getBoardIndex();
  const std::uint32_t word = RtReadRegister(board, reg(layout_.bar), reg(layout_.syncOffset));
  // Codes count from 1 and the array from 0: code 4 on the 4312 dLV port takes syncBits[3], which
  // is 2.
  const std::uint32_t bits = layout_.syncBits[code - 1];
  return RtWriteRegister(board, reg(layout_.bar), reg(layout_.syncOffset), (word & ~layout_.syncMask) | bits)
             ? ApiSuccess
             : ApiFailed;
}

std::int32_t UartPortBackend::writeByte(std::int32_t /*channel*/, std::uint8_t byte) {
  const int board = getBoardIndex();
  for (std::uint32_t poll = 0; poll < kWriteReadyPolls; ++poll) {
    const bool bitSet = (RtReadRegister(board, reg(layout_.bar), reg(layout_.statusOffset)) & layout_.readyMask) != 0;
    // The ready bit has opposite senses: set on the 4312 dLV port, clear on the other two. The
    // state is checked before sleeping, so a ready port takes its byte without delay.
    if (bitSet == layout_.readyWhenSet) {
      RtWriteRegister(board, reg(layout_.bar), reg(layout_.dataOffset), byte);
      return ApiSuccess;
    }
    apiSleepMs(1);
  }
  return ApiUARTFIFOTimeout;
}

// Stops at the first byte that times out; the bytes before it have already been handed to the
// port, and the result does not tell how many.
std::int32_t UartPortBackend::writeBytes(std::int32_t channel, const std::uint8_t* bytes, std::uint64_t length) {
  for (std::uint64_t i = 0; i < length; ++i) {
    if (const std::int32_t rc = writeByte(channel, bytes[i]); rc != ApiSuccess) return rc;
  }
  // A simulated port skips only this final wait; its bytes still go through the ready poll.
  if (layout_.emptyMask == 0 || simulated_) return ApiSuccess;
  const int board = getBoardIndex();
  for (std::uint32_t poll = 0; poll < kEmptyPolls; ++poll) {
    if ((RtReadRegister(board, reg(layout_.bar), reg(layout_.statusOffset)) & layout_.emptyMask) != 0)
      return ApiSuccess;
    apiSleepMs(1);
  }
  return ApiUARTFIFOTimeout;
}

std::uint32_t UartPortBackend::readFramesWithSyncTime(std::uint32_t first, std::uint32_t count,
                                                      BOARD_UART_FRAME* records) {
  if (!records || !holdsFrames(first, count)) return 0;
  const std::uint32_t code = syncCounterCode();
  const int board = getBoardIndex();
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t* frame = rawFrame(first + i);
    BOARD_UART_FRAME& record = records[i];
    std::memset(&record, 0, sizeof record);
    record.Data = static_cast<std::uint8_t>(frame[0] & 0xFFu);
    // Without a counter the record keeps just its byte with both times 0, and the wrap tracking is
    // not advanced.
    if (code == kNoCounter) continue;
    const std::uint64_t t = trackTimestamp(frame[1]);
    record.TimeStamp = t;
    const std::uint64_t s = frame[0] >> 8;
    // Low stamp bits above the sync bits mean that both lie in the same 24-bit period, so the
    // upper bits can be shared: t 0x01000050 and s 0x10 give 0x01000010.
    if ((t & 0xFFFFFFu) > s) {
      record.SyncTime = (t & kSyncTimeHighBits) | s;
    } else if (code == kOneMHzCount) {
      // The 24-bit counter wrapped since the sync event: it lies one
      // second of counts back.
      record.SyncTime = ((t - kOneMHzTicksPerSecond) & kSyncTimeHighBits) | s;
    } else if (code == kSampleCount) {
      // The index is valid here: for a board without a record the sync-counter code is 0, which
      // does not reach this branch.
      const double rate = g_boardProps[board].SampleRateInfo[0].SampleRate;
      // A rate that is not a plausible 32-bit count becomes 0, which also keeps the conversion
      // defined for NaN and huge values.
      const std::uint64_t r = rate >= 1.0 && rate < 4294967296.0 ? static_cast<std::uint64_t>(rate) : 0;
      record.SyncTime = ((t - r) & kSyncTimeHighBits) | s;
    }
  }
  return count;
}

UartBackend4312dlv::UartBackend4312dlv(std::int32_t board) : UartPortBackend(board, k4312dlv, false) {}

std::uint32_t UartBackend4312dlv::getConfiguredBaudRate(std::int32_t channel) const {
  const std::int32_t board = getBoardIndex();
  if (board < 0 || board >= kBoardPropCount || channel < 0 || channel >= 4) return 0;
  return g_boardProps[board].UartChnProp[channel].BaudRate;
}

// May return fewer records than frames: with the middle one of three marked as byteless under code
// 1 or 4, records 0 and 1 are filled and the result is 2. Under the other codes the mark is not
// looked at and the time stamp stays 0.
std::uint32_t UartBackend4312dlv::readFrames(std::uint32_t first, std::uint32_t count, BOARD_UART_FRAME* records) {
  if (!records || !holdsFrames(first, count)) return 0;
  const std::uint32_t code = syncCounterCode();
  std::uint32_t written = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t* frame = rawFrame(first + i);
    BOARD_UART_FRAME record{};
    if (code == kSampleCount || code == kTenMHzCount) {
      // Tracked before the byteless frame is dropped, since the counter may have wrapped at just
      // that frame.
      const std::uint64_t t = trackTimestamp(frame[1]);
      if ((frame[0] & 0x80000000u) != 0) continue;
      record.TimeStamp = t;
    }
    record.Data = static_cast<std::uint8_t>(frame[0] & 0xFFu);
    records[written++] = record;
  }
  return written;
}

UartBackendCC2::UartBackendCC2(std::int32_t board, bool simulated) : UartPortBackend(board, kCC2, simulated) {}

std::uint32_t UartBackendCC2::getConfiguredBaudRate(std::int32_t) const { return optionGpsUart(getBoardIndex()); }

UartBackendLegacy::UartBackendLegacy(std::int32_t board, bool simulated) : UartPortBackend(board, kLegacy, simulated) {}

std::uint32_t UartBackendLegacy::getConfiguredBaudRate(std::int32_t) const { return optionGpsUart(getBoardIndex()); }

namespace {

using UartMaker = std::shared_ptr<IfUartBackend> (*)(std::int32_t board, bool simulated);

struct UartBackendName {
  std::string_view name;
  UartMaker make;
};

// The None entry is listed although it makes nothing, so that the factory knows the name as a
// valid choice without a back end.
constexpr std::array<UartBackendName, 4> kUartBackendNames = {{
    {"UartUpdate_43xx_dlv",
     [](std::int32_t board, bool) -> std::shared_ptr<IfUartBackend> {
       return std::make_shared<UartBackend4312dlv>(board);
     }},
    {"UartUpdate_Korva_Controller_V2",
     [](std::int32_t board, bool simulated) -> std::shared_ptr<IfUartBackend> {
       return std::make_shared<UartBackendCC2>(board, simulated);
     }},
    {"UartUpdate_Legacy",
     [](std::int32_t board, bool simulated) -> std::shared_ptr<IfUartBackend> {
       return std::make_shared<UartBackendLegacy>(board, simulated);
     }},
    {"UartUpdate_None", [](std::int32_t, bool) -> std::shared_ptr<IfUartBackend> { return nullptr; }},
}};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds ASCII letters only, so the result does not depend on the process locale.
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<IfUartBackend> createUartBackend(std::int32_t board, bool simulated) {
  // The virtual board index itself is allowed, unlike in the look-ups of board records above.
  if (board < 0 || board > kVirtualBoardIndex) return nullptr;
  std::string name;
  if (!readBaseBoardKey(board, "Updater/UartUpdateType", name)) return nullptr;
  for (const UartBackendName& entry : kUartBackendNames) {
    if (equalsIgnoringCase(entry.name, name)) return entry.make(board, simulated);
  }
  return nullptr;
}

void registerUartBackends() {
  auto& factory = backendFactories().uartBackend;
  for (const UartBackendName& entry : kUartBackendNames) {
    // The maker is copied into the function, while the simulated mode is read when a back end is
    // made, so a mode set after registration still counts.
    factory.registerType(entry.name, [make = entry.make](int board) { return make(board, g_simulatedMode.load()); });
  }
}

}  // namespace korva
