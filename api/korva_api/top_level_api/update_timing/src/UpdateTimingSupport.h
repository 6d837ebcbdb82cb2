// What the timing updaters of this module share besides the interface.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Scalar.h"

struct BOARD_PROP;
struct BOARD_ACQUISITION_PROP;
namespace mcu_access {
class IfMCUAccess;
}

namespace param_update_timing {

// The register block of the timing registers.
inline constexpr int kTimingBar = 1;
// BAR1 registers of the timing boards (byte offsets).
inline constexpr std::uint32_t kCorrLimitRegister = 0xAC;
inline constexpr std::uint32_t kDelayCompRegister = 0xCC;
inline constexpr std::uint32_t kCoefficientRegister = 0xD0;
inline constexpr std::uint32_t kControlValueRegister = 0xD4;
// Controller addresses of the PTP enables and port settings.
inline constexpr std::uint32_t kMcuMasterEnable = 0x1100;
inline constexpr std::uint32_t kMcuSlaveEnable = 0x1101;
inline constexpr std::uint32_t kMcuPortSettings = 0x1104;
// The IEEE 1588 port state MASTER in a port state field.
inline constexpr std::uint32_t kPortStateMaster = 6;

// The input modes that bring their own time: GPS, PTP, IRIG and PPS.
bool inputKeepsTime(std::uint32_t mode);
// The word with the field of `mask` at `shift` replaced by `value`.
constexpr std::uint32_t withField(std::uint32_t word, int shift, std::uint32_t mask, std::uint32_t value) {
  return (word & ~(mask << shift)) | ((value & mask) << shift);
}

// A setting as an unsigned register field of `bits` bits, truncated toward
// zero; nothing for NaN, a value of -1 or below, or one beyond the field.
std::optional<std::uint32_t> registerField(double value, unsigned bits);
// The board's record; null for an index outside 0..128 or a board without
// one.
BOARD_PROP* timingRecord(int board);

// Read-modify-write of the timing control word BAR1 0xBC: 100102 without
// a write when the word cannot be read (its 0 would overwrite every
// setting), 100101 when the write fails, else 0. Failures are logged.
int modifyTimingControlWord(int board, const std::function<std::uint32_t(std::uint32_t)>& modify);
// The timing state of a PTP microcontroller board after the base state
// `*state` was read: kept when the board is not master (1) and its input
// brings its own time; with a PTP input on AUX or RJ45, master (1) or
// slave (2) by the port state field (bits 27..24) of BAR1
// `portStateRegister`, 100102 (logged) when that cannot be read.
int ptpPortTimingState(int board, std::int32_t* state, std::uint32_t portStateRegister);
// Writes a timing register; a failure is logged and answers 100101.
int writeTimingRegisterLogged(int board, std::uint32_t offset, std::uint32_t value);

// The board's microcontroller access; null without one.
std::shared_ptr<mcu_access::IfMCUAccess> mcuOfBoard(int board);

// Byte modifiers of the controller's master and slave enables: bit 0 of
// the value set (or cleared) when the board's RJ45 output is in mode PTP
// at the moment they run; the other bits stay.
void setBitIfRj45Ptp(std::uint32_t& value, int board);
void setBitIfRj45NotPtp(std::uint32_t& value, int board);

// The correction limit word (BAR1 0xAC): the step count when set, valid
// and within 0..0xFFFFFFFF; else 0.
std::uint32_t correctionLimitWord(const std::optional<ScalarSteps>& limit);
// The cable compensation word (BAR1 0xCC): whole milliseconds in bits
// 31..20, the steps beyond them in bits 19..0. The delay of a DC time code
// (20 us) is taken off first where asked; a value below 0 gets whole
// seconds added until it is not. 0 when not set or not computable (a step
// of 0, an overflow).
std::uint32_t cableCompensationWord(const std::optional<ScalarSteps>& compensation, bool subtractDcDelay);

// Read-modify-write of a controller block of `length` bytes: the builder
// fills its fields into a copy of what was read; the copy is written when
// it differs. {0, changed}, {100102, false} for a failed read, {100101,
// false} for a failed write.
std::pair<int, bool> updateMcuBlock(int board, mcu_access::IfMCUAccess& mcu, std::uint32_t address, std::size_t length,
                                    const std::function<void(std::vector<std::uint8_t>&)>& builder);

// The controller's 64-bit PTP time at `address`: low 32 bits seconds, high
// 32 bits nanoseconds. Eleven reads at most: 0, or 100010 when all fail.
int readMcuPtpTime(mcu_access::IfMCUAccess& mcu, std::uint32_t address, std::uint64_t& time);

// The calendar fields of a UTC time, as the system-time record holds them.
struct UtcFields {
  float year = 0.0f;
  float day = 0.0f;     // day of the year, 1 for 1 January
  float second = 0.0f;  // second of the day
  float subSecond = 0.0f;
  int hour = 0, minute = 0, secondOfMinute = 0;
};
// From seconds since 1970-01-01 UTC and nanoseconds; false when the time
// has no calendar form.
bool utcFieldsOf(std::int64_t utcSeconds, std::uint32_t nanoseconds, UtcFields& fields);
void storeSystemTime(BOARD_ACQUISITION_PROP& time, const UtcFields& fields);

}  // namespace param_update_timing
