// The factory of the timing updaters and the helpers the register-based
// updaters share: the timing state from the control word, the board time
// and its BCD coding, and the values of the timing microcontroller.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "McuAccess.h"
#include "TraceResultLog.h"
#include "UpdateTiming.h"
#include "UpdateTimingQuelta.h"
#include "UpdateTimingSupport.h"
#include "signatures/UpdaterSignatures.h"

namespace param_update_timing {
namespace {

constexpr int kBoardTimeRounds = 5;
// The controller address whose read makes the controller take its new
// configuration.
constexpr std::uint32_t kApplyMcuConfigAddress = 0x00FF1100;

// The digits of the BAR1 0xA0 time word: (lowest bit, width) each.
struct BcdDigit {
  int shift;
  int width;
};
constexpr BcdDigit kSecondUnits{0, 4}, kSecondTens{4, 3}, kMinuteUnits{7, 4}, kMinuteTens{11, 3}, kHourUnits{14, 4},
    kHourTens{18, 3}, kDayUnits{21, 4}, kDayTens{25, 4}, kDayHundreds{29, 3};

std::uint32_t digitOf(std::uint32_t word, BcdDigit digit) { return (word >> digit.shift) & ((1u << digit.width) - 1u); }
std::uint32_t placeDigit(std::uint32_t value, BcdDigit digit) {
  return (value & ((1u << digit.width) - 1u)) << digit.shift;
}

// A float setting truncated to a whole non-negative number; 0 for a
// negative or NaN value, the largest word beyond it.
std::uint32_t wholeOf(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 4294967296.0f) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::shared_ptr<mcu_access::IfMCUAccess> mcuOfBoard(int board) {
  if (board < 0 || board >= kBoardPropCount) return nullptr;
  const auto backends = getBoardMgr().part<BoardBackendAccess>(board)->getBackends();
  return backends ? backends->getMCUAccess() : nullptr;
}

std::optional<std::uint32_t> registerField(double value, unsigned bits) {
  const double largest = bits >= 32 ? 4294967295.0 : static_cast<double>((std::uint64_t{1} << bits) - 1);
  if (!(value > -1.0) || !(std::trunc(value) <= largest)) return std::nullopt;
  return static_cast<std::uint32_t>(std::trunc(value));
}

BOARD_PROP* timingRecord(int board) {
  if (board < 0 || board >= kBoardPropCount) return nullptr;
  return getBoardMgr().part<BoardIdentity>(board)->getRawBoard();
}

std::shared_ptr<IfUpdateTiming> createUpdateTiming(int board) {
  if (board < 0 || board >= kBoardPropCount) return nullptr;
  std::string name;
  const bool present = readBaseBoardKey(board, "Updater/TimingUpdateType", name);
  return backendFactories().updateTiming.create(board, present, name);
}

void registerUpdateTimingBackends() {
  auto& factory = backendFactories().updateTiming;
  const auto legacy = [](int) -> std::shared_ptr<IfUpdateTiming> { return std::make_shared<UpdateTimingLegacy>(); };
  factory.registerType("TimingUpdate_Legacy", legacy);
  factory.registerType("TimingUpdate_V3",
                       [](int) -> std::shared_ptr<IfUpdateTiming> { return std::make_shared<UpdateTimingV3>(); });
  factory.registerType("TimingUpdate_CC2",
                       [](int) -> std::shared_ptr<IfUpdateTiming> { return std::make_shared<UpdateTimingCC2>(); });
  // The node's first text is composed for the board it is made for.
  factory.registerType("TimingUpdate_QUELTA", [](int board) -> std::shared_ptr<IfUpdateTiming> {
    return std::make_shared<UpdateTimingQuelta>(board);
  });
  factory.setDefault(legacy);
}

namespace korva_base_compatible {

int getTimingState(IfUpdateTiming& updater, int board, std::int32_t* state) {
  korva_trace::BoardNoLowerTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                       "param_update_timing::korva_base_compatible::getTimingState", board);
  if (state == nullptr) return korva_trace::logResult(trace, ERR_PARAM_INVALID);
  *state = 0;
  if (!updater.hasBoardTiming(board)) {
    *state = kNoTimingState;
    return korva_trace::logResult(trace, WARNING_TIMINGSTATE_NOTIMINGMODE);
  }
  std::uint32_t word = 0;
  // A read that fails must not pass for a control word of 0 (state 3).
  if (!RtReadRegisterChecked(board, kTimingBar, kTimingControlRegister, word))
    return korva_trace::logResult(trace, ERROR_REGISTER_READ_FAILED);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, " uint32 dwRegVal = 0x{:08X},", word);
  const auto bit = [word](int n) { return (word >> n) & 1u; };
  if (bit(16) == 0)
    *state = 3;
  else if (bit(0) == 1)
    *state = 2;
  else if (bit(18) == 0)
    *state = 5;
  else if (bit(19) == 1)
    *state = 6;
  else if (bit(17) == 1)
    *state = 4;
  else
    *state = 1;  // bit 16 is set here
  return ERR_NONE;
}

}  // namespace korva_base_compatible

int readBoardTime(int board, BOARD_ACQUISITION_PROP& time) {
  const auto read = [board](std::uint32_t offset, std::uint32_t& value) {
    return RtReadRegisterChecked(board, kTimingBar, static_cast<int>(offset), value);
  };
  std::uint32_t t = 0;
  if (!read(kTimeOfYearRegister, t)) return korva_trace::logResult(ERROR_REGISTER_READ_FAILED);
  for (int round = 0; round < kBoardTimeRounds; ++round) {
    const std::uint32_t second = digitOf(t, kSecondUnits) + 10 * digitOf(t, kSecondTens) +
                                 60 * digitOf(t, kMinuteUnits) + 600 * digitOf(t, kMinuteTens) +
                                 3600 * digitOf(t, kHourUnits) + 36000 * digitOf(t, kHourTens);
    const std::uint32_t day = 100 * digitOf(t, kDayHundreds) + 10 * digitOf(t, kDayTens) + digitOf(t, kDayUnits);
    std::uint32_t subSecond = 0, year = 0, again = 0;
    if (!read(kSubSecondRegister, subSecond) || !read(kYearRegister, year))
      return korva_trace::logResult(ERROR_REGISTER_READ_FAILED);
    time.SubSecValue = static_cast<float>(((subSecond >> 16) & 0xFFFu) % 1000u);
    time.Year = static_cast<float>(2000u + (year & 0xFu) + 10u * ((year & 0xFFu) >> 4));
    time.Day = static_cast<float>(day);
    time.Second = static_cast<float>(second);
    if (!read(kTimeOfYearRegister, again)) return korva_trace::logResult(ERROR_REGISTER_READ_FAILED);
    if (again == t) return ERR_NONE;
    t = again;
  }
  return korva_trace::logResult(ERR_INTERNAL_ERROR);
}

std::uint32_t encodeYearBcd(std::uint32_t n) {
  return ((n / 1000) % 10) << 12 | ((n / 100) % 10) << 8 | ((n / 10) % 10) << 4 | (n % 10);
}

void encodeTimeBcd(const BOARD_ACQUISITION_PROP& time, std::uint32_t& timeWord, std::uint32_t& yearWord,
                   std::uint32_t& secondWord) {
  const std::uint32_t year = wholeOf(time.Year);
  const std::uint32_t second = wholeOf(time.Second);
  const std::uint32_t d = wholeOf(time.Day) % 1000;
  const std::uint32_t h = (second / 3600) % 100;
  const std::uint32_t m = (second % 3600) / 60;
  const std::uint32_t s = second % 60;
  timeWord = placeDigit(d / 100, kDayHundreds) | placeDigit((d / 10) % 10, kDayTens) | placeDigit(d % 10, kDayUnits) |
             placeDigit(h / 10, kHourTens) | placeDigit(h % 10, kHourUnits) | placeDigit(m / 10, kMinuteTens) |
             placeDigit(m % 10, kMinuteUnits) | placeDigit(s / 10, kSecondTens) | placeDigit(s % 10, kSecondUnits);
  yearWord = encodeYearBcd(year >= 2000 ? year - 2000 : 0);
  secondWord = second;
}

std::pair<bool, std::uint32_t> readMcuValue(mcu_access::IfMCUAccess& mcu, std::uint32_t address, std::size_t length) {
  if (length < 1 || length > 4) return {false, 0};
  std::vector<std::uint8_t> bytes;
  if (mcu.readData(address, length, bytes) != 0 || bytes.size() < length) return {false, 0};
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < length; ++i) value |= std::uint32_t{bytes[i]} << (8 * i);
  return {true, value};
}

bool writeMcuValue(mcu_access::IfMCUAccess& mcu, std::uint32_t address, std::uint32_t value, std::size_t length) {
  if (length < 1 || length > 4) return false;
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  return mcu.writeData(address, std::move(bytes)) == 0;
}

int applyMcuConfig(mcu_access::IfMCUAccess& mcu) {
  return readMcuValue(mcu, kApplyMcuConfigAddress, 1).first ? ERR_NONE : ERROR_REGISTER_READ_FAILED;
}

std::pair<int, bool> updateMcuValue(int board, mcu_access::IfMCUAccess& mcu, std::uint32_t address, std::size_t length,
                                    const McuValueModifier& modifier) {
  const auto [ok, value] = readMcuValue(mcu, address, length);
  if (!ok) return {ERROR_REGISTER_READ_FAILED, false};
  std::uint32_t changed = value;
  if (modifier) modifier(changed, board);
  if (changed == value) return {ERR_NONE, false};
  if (!writeMcuValue(mcu, address, changed, length)) return {ERROR_REGISTER_WRITE_FAILED, false};
  return {ERR_NONE, true};
}

std::int8_t ptpLogIntervalCode(std::uint32_t intervalCode) {
  if (intervalCode > 8) return 0;
  return static_cast<std::int8_t>(static_cast<int>(intervalCode) - 3);
}

int UpdateTimingWithoutMcu::readMcuByte(int, std::uint32_t, std::uint8_t*) { return WARNING_FUNCTION_NOT_IMPLEMENTED; }
int UpdateTimingWithoutMcu::writeMcuByte(int, std::uint32_t, std::uint8_t) { return WARNING_FUNCTION_NOT_IMPLEMENTED; }

int readMcuByteOfBoard(int board, std::uint32_t address, std::uint8_t* byte) {
  const auto mcu = mcuOfBoard(board);
  if (!mcu || byte == nullptr) return ERR_INTERNAL_ERROR;
  const auto [ok, value] = readMcuValue(*mcu, address, 1);
  if (!ok) return ERROR_REGISTER_READ_FAILED;
  *byte = static_cast<std::uint8_t>(value);
  return ERR_NONE;
}

int writeMcuByteOfBoard(int board, std::uint32_t address, std::uint8_t byte) {
  const auto mcu = mcuOfBoard(board);
  if (!mcu) return ERR_INTERNAL_ERROR;
  return writeMcuValue(*mcu, address, byte, 1) ? ERR_NONE : ERROR_REGISTER_WRITE_FAILED;
}

}  // namespace param_update_timing
