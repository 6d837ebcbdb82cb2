// The helpers of the timing updaters whose board carries a PTP
// microcontroller (chassis controller 2, timing v3) and of the network
// node: the control word's read-modify-write, the PTP port's timing
// state, the master enables, the
// correction limit and cable compensation words, and the controller's PTP
// time in calendar fields.
#include <boost/rational.hpp>
#include <cmath>
#include <ctime>
#include <limits>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "McuAccess.h"
#include "SyncSettings.h"
#include "TraceResultLog.h"
#include "UpdateTiming.h"
#include "UpdateTimingSupport.h"

namespace param_update_timing {
namespace {

using Rational = boost::rational<std::int64_t>;

constexpr std::uint32_t kUnitMillisecond = 0x71003u;
constexpr int kPtpTimeReads = 11;
// The delay of a DC-level time code that the compensation takes off.
const Rational kDcCodeDelayMs{20, 1000};
const Rational kSecondMs{1000, 1};

// Half-way cases to the even neighbour, as the exact step divisions round.
std::int64_t roundHalfEven(const Rational& value) {
  std::int64_t whole = value.numerator() / value.denominator();
  Rational rest = value - Rational(whole);
  if (rest < 0) {
    --whole;
    rest += 1;
  }
  const Rational half{1, 2};
  if (rest > half || (rest == half && (whole % 2 != 0))) ++whole;
  return whole;
}

bool isRj45Ptp(int board) { return getSyncInConnectorProp(board, kSyncConnectorRj45).Mode == kSyncOutPtp; }

}  // namespace

bool inputKeepsTime(std::uint32_t mode) {
  return mode == kSyncInGps || mode == kSyncInPtp || mode == kSyncInIrig || mode == kSyncInPps;
}

int writeTimingRegisterLogged(int board, std::uint32_t offset, std::uint32_t value) {
  if (RtWriteRegister(board, kTimingBar, static_cast<int>(offset), value)) return ERR_NONE;
  return korva_trace::logResult(ERROR_REGISTER_WRITE_FAILED);
}

int modifyTimingControlWord(int board, const std::function<std::uint32_t(std::uint32_t)>& modify) {
  std::uint32_t word = 0;
  if (!RtReadRegisterChecked(board, kTimingBar, kTimingControlRegister, word))
    return korva_trace::logResult(ERROR_REGISTER_READ_FAILED);
  return writeTimingRegisterLogged(board, kTimingControlRegister, modify(word));
}

void setBitIfRj45Ptp(std::uint32_t& value, int board) { value = isRj45Ptp(board) ? (value | 1u) : (value & ~1u); }
void setBitIfRj45NotPtp(std::uint32_t& value, int board) { value = isRj45Ptp(board) ? (value & ~1u) : (value | 1u); }

std::uint32_t correctionLimitWord(const std::optional<ScalarSteps>& limit) {
  if (!limit || !limit->valid || limit->count < 0 || limit->count > 0xFFFFFFFFll) return 0;
  return static_cast<std::uint32_t>(limit->count);
}

std::uint32_t cableCompensationWord(const std::optional<ScalarSteps>& compensation, bool subtractDcDelay) {
  if (!compensation || !compensation->valid || !compensation->step.isValid()) return 0;
  try {
    const Scalar stepInMs = compensation->step.convertTo(kUnitMillisecond);
    if (!stepInMs.isValid()) return 0;
    const Rational step{stepInMs.numerator(), stepInMs.denominator()};
    if (step <= 0) return 0;
    std::int64_t count = compensation->count;
    // Re-expressed as whole steps after each exact change.
    const auto shifted = [&](const Rational& byMs) { return roundHalfEven((Rational(count) * step + byMs) / step); };
    if (subtractDcDelay) count = shifted(-kDcCodeDelayMs);
    if (count < 0) {
      // The whole seconds that lift the value to 0 or above at once; a
      // rounding that leaves it just below gets one more.
      const Rational belowMs = -(Rational(count) * step);
      std::int64_t seconds = (belowMs / kSecondMs).numerator() / (belowMs / kSecondMs).denominator();
      if (Rational(seconds) * kSecondMs < belowMs) ++seconds;
      count = shifted(Rational(seconds) * kSecondMs);
      while (count < 0) count = shifted(kSecondMs);
    }
    const Rational valueMs = Rational(count) * step;
    const std::int64_t wholeMs = valueMs.numerator() / valueMs.denominator();
    const Rational rest = Rational(count) - Rational(wholeMs) / step;
    const std::int64_t restSteps = rest.numerator() / rest.denominator();
    return (static_cast<std::uint32_t>(wholeMs) << 20) | (static_cast<std::uint32_t>(restSteps) & 0xFFFFFu);
  } catch (const boost::bad_rational&) {
    return 0;
  }
}

int readMcuPtpTime(mcu_access::IfMCUAccess& mcu, std::uint32_t address, std::uint64_t& time) {
  for (int read = 0; read < kPtpTimeReads; ++read) {
    std::vector<std::uint8_t> bytes;
    if (mcu.readData(address, 8, bytes) != 0 || bytes.size() < 8) continue;
    time = 0;
    for (int i = 7; i >= 0; --i) time = (time << 8) | bytes[static_cast<std::size_t>(i)];
    return ERR_NONE;
  }
  return ERR_INTERNAL_ERROR;
}

bool utcFieldsOf(std::int64_t utcSeconds, std::uint32_t nanoseconds, UtcFields& fields) {
  if (utcSeconds < std::numeric_limits<std::time_t>::min() || utcSeconds > std::numeric_limits<std::time_t>::max())
    return false;
  const std::time_t seconds = static_cast<std::time_t>(utcSeconds);
  std::tm utc{};
  if (gmtime_r(&seconds, &utc) == nullptr) return false;
  fields.year = static_cast<float>(utc.tm_year + 1900);
  fields.day = static_cast<float>(utc.tm_yday + 1);
  fields.second = static_cast<float>(utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec);
  fields.subSecond = static_cast<float>(nanoseconds / 1000000u);
  fields.hour = utc.tm_hour;
  fields.minute = utc.tm_min;
  fields.secondOfMinute = utc.tm_sec;
  return true;
}

void storeSystemTime(BOARD_ACQUISITION_PROP& time, const UtcFields& fields) {
  time.Year = fields.year;
  time.Day = fields.day;
  time.Second = fields.second;
  time.SubSecValue = fields.subSecond;
}

int ptpPortTimingState(int board, std::int32_t* state, std::uint32_t portStateRegister) {
  if (*state != 1 && inputKeepsTime(getBoardTimingState(board).Mode)) return ERR_NONE;
  if (getSyncInConnectorProp(board, kSyncConnectorAux).Mode == kSyncOutPtp ||
      getSyncInConnectorProp(board, kSyncConnectorRj45).Mode == kSyncOutPtp) {
    std::uint32_t status = 0;
    if (!RtReadRegisterChecked(board, kTimingBar, portStateRegister, status))
      return korva_trace::logResult(ERROR_REGISTER_READ_FAILED);
    *state = ((status >> 24) & 0xFu) == kPortStateMaster ? 1 : 2;
  }
  return ERR_NONE;
}

}  // namespace param_update_timing
