// Playing a simulated board's UART data file by the time since the start.
#include "board_sim/UartReplay.h"

#include <iterator>
#include <vector>

namespace sim {
namespace {

constexpr std::uint64_t kReplayUsPerSecond = 1000000;
constexpr std::uint64_t kUartRecordSlackUs = 4;

// The last sentence gets its line end too, so the length of the result counts every byte sent.
std::string stepBytes(const std::vector<std::string>& sentences) {
  std::string bytes;
  for (const std::string& s : sentences) bytes += s + "\r\n";
  return bytes;
}

// Whole microseconds of a count of time units, `unitsPerSecond` a second.
// Multiplied before dividing, so that a count that is a whole number of
// microseconds (201 units of 10 ms) is not cut to the one before it. The
// readers of the data files refuse later times; what a start time moves
// beyond the latest time the replay holds stays at that time.
std::uint64_t microsecondsOfUnits(std::uint64_t units, double unitsPerSecond) {
  const double microseconds = static_cast<double>(units) * 1e6 / unitsPerSecond;
  // Written as a negated comparison so that NaN, which 0 units at 0 per second would give, also
  // ends at the limit. It also keeps the cast below within range.
  if (!(microseconds < static_cast<double>(kMaxUartReplayTimeUs))) return kMaxUartReplayTimeUs;
  return static_cast<std::uint64_t>(microseconds);
}

// Hands over each record whose last byte would have arrived by now and stores position and offset
// in info for the next call. The list must not be empty, which playUartData ensures.
bool playTimedRecords(BoardSimulationInfo& info, std::uint64_t elapsed, const UartStringTake& take) {
  const auto& records = info.timedUartRecords;
  // rewindUartData leaves an offset of 1, which counts here as none.
  std::uint64_t offset = info.uartPlaybackOffset < 2 ? 0 : info.uartPlaybackOffset;
  std::size_t index = info.uartPlaybackPosition < records.size() ? info.uartPlaybackPosition : 0;
  bool taken = true;
  while (true) {
    const TimedUartRecord& record = records[index];
    const std::uint64_t due = record.receptionTime + offset;
    if (elapsed < due + kUartByteStepUs * record.text.size() + kUartRecordSlackUs) break;
    // If the receiver refuses, the index stays on this record and the next call offers it again.
    if (!take(record.text, due, offset + record.timeStamp)) {
      taken = false;
      break;
    }
    if (++index == records.size()) {
      index = 0;
      // At the end of the list the next pass is moved behind this one: a single record repeats
      // every second, several by their span plus a gap. Without a start time the gap is the mean
      // distance: receptions at 0, 100 and 200 give 200 + 100, so the next pass begins at 300.
      if (records.size() < 2) {
        offset += kReplayUsPerSecond;
      } else {
        const std::uint64_t span = records.back().receptionTime - records.front().receptionTime;
        offset += span;
        offset +=
            info.nmeaStartTime != 0 ? static_cast<std::uint64_t>(info.nmeaStartTime) : span / (records.size() - 1);
      }
      info.uartPlaybackOffset = offset;
      // One call ends with the list at the latest, so a caller that is far behind catches up over
      // several calls.
      break;
    }
  }
  info.uartPlaybackPosition = static_cast<std::uint32_t>(index);
  return taken;
}

// The same procedure for sentences grouped by time step. The steps carry no time stamp of their
// own, so the due time serves as both.
bool playNmea(BoardSimulationInfo& info, std::uint64_t elapsed, const UartStringTake& take) {
  const auto& steps = info.nmeaTimeSteps;
  const double scale = info.timeUnitsPerSecond;
  std::size_t index = info.uartPlaybackPosition < steps.size() ? info.uartPlaybackPosition : 0;
  auto step = std::next(steps.begin(), static_cast<std::ptrdiff_t>(index));
  bool taken = true;
  while (true) {
    const std::string bytes = stepBytes(step->second);
    const std::uint64_t due = microsecondsOfUnits(step->first, scale) + info.uartPlaybackOffset;
    if (elapsed < due + kUartByteStepUs * bytes.size() + kUartRecordSlackUs) break;
    if (!take(bytes, due, due)) {
      taken = false;
      break;
    }
    ++step;
    if (++index == steps.size()) {
      index = 0;
      if (steps.size() < 2) {
        info.uartPlaybackOffset += kReplayUsPerSecond;
      } else {
        const std::uint64_t span = microsecondsOfUnits(steps.rbegin()->first - steps.begin()->first, scale);
        info.uartPlaybackOffset += span;
        info.uartPlaybackOffset +=
            info.nmeaStartTime != 0 ? static_cast<std::uint64_t>(info.nmeaStartTime) : span / (steps.size() - 1);
      }
      break;
    }
  }
  info.uartPlaybackPosition = static_cast<std::uint32_t>(index);
  return taken;
}

}  // namespace

// The first word holds the stamp, cut to whole seconds but counted in microseconds, above the data
// byte; only the low 32 bits are kept. For byte 0x41 and stamp 2500000 that is 2000000 = 0x1E8480,
// so 0x1E848041.
UartRawFrame uartRawFrame(std::uint8_t byte, std::uint64_t timeUs, std::uint64_t stampUs) {
  const std::uint64_t wholeSecond = stampUs / kReplayUsPerSecond * kReplayUsPerSecond;
  return {static_cast<std::uint32_t>((wholeSecond << 8) | byte), static_cast<std::uint32_t>(timeUs)};
}

bool hasUartData(const BoardSimulationInfo& info) {
  return info.uartDataReady && (!info.timedUartRecords.empty() || !info.nmeaTimeSteps.empty());
}

// Timed records take precedence if both kinds are present. The result is false only if the
// receiver refused a string; having nothing to play counts as success.
bool playUartData(BoardSimulationInfo& info, std::uint64_t elapsedUs, const UartStringTake& take) {
  if (!info.uartDataReady) return true;
  if (!info.timedUartRecords.empty()) return playTimedRecords(info, elapsedUs, take);
  if (!info.nmeaTimeSteps.empty()) return playNmea(info, elapsedUs, take);
  return true;
}

void rewindUartData(BoardSimulationInfo& info) {
  info.uartPlaybackPosition = 0;
  info.uartPlaybackOffset = 1;
}

}  // namespace sim
