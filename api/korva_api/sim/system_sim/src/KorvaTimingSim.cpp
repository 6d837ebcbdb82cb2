#include "system_sim/KorvaTimingSim.h"

#include <strings.h>

#include <ctime>
#include <stdexcept>
#include <string>

#include "system_sim/KorvaSystemSim.h"

namespace sim {

namespace {

constexpr std::int32_t kArchetypeTiming = 12;
constexpr std::int32_t kArchetypeCtrlV2 = 14;

bool endsWith(const std::string& text, const std::string& suffix, bool ignoreCase) {
  if (text.size() < suffix.size()) return false;
  const char* tail = text.c_str() + (text.size() - suffix.size());
  return ignoreCase ? strcasecmp(tail, suffix.c_str()) == 0 : suffix == tail;
}

std::tm utcOf(std::chrono::system_clock::time_point point) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(point);
  std::tm parts{};
  if (gmtime_r(&seconds, &parts) == nullptr) throw std::runtime_error("could not convert calendar time to UTC time");
  return parts;
}

std::uint32_t bcd(std::uint32_t value, int shift) { return (value % 10) << shift; }

}  // namespace

void KorvaTimingSim::bind(SimBoardContext& board) {
  board_ = &board;
  system_ = dynamic_cast<KorvaSystemSim*>(board.system);
  busyUntil_ = now();
  KorvaBarSim& bar = board.bar;
  installHooks(bar, this, {{kCommand, &KorvaTimingSim::onCommandWritten}});
  bar.clearReadCallback(1, kCommand);
  bar.setReadCallback(1, kCommand, [this](KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t stored) {
    std::uint32_t value = stored;
    if (now() >= busyUntil_) value &= ~1u;
    return value | kAlwaysSet;
  });
  bar.clearReadCallback(1, kTimeOfDay);
  bar.setReadCallback(1, kTimeOfDay, [this](KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t stored) {
    if (!hasTimeSource()) return stored;
    const auto point = now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(point.time_since_epoch()).count();
    millisecondOfSecond_ = static_cast<std::uint32_t>(((ms % 1000) + 1000) % 1000);
    return bcdTimeWord(point);
  });
  bar.clearReadCallback(1, kMilliseconds);
  bar.setReadCallback(1, kMilliseconds, [this](KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t) {
    return hasTimeSource() ? millisecondOfSecond_ << 16 : 0u;
  });
  bar.clearReadCallback(1, kYear);
  bar.setReadCallback(1, kYear, [this](KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t stored) {
    if (!hasTimeSource()) return stored;
    const int year = utcOf(now()).tm_year + 1900;
    const std::uint32_t twoDigits = year < 2000 ? 0 : static_cast<std::uint32_t>(year - 2000) % 100;
    return bcd(twoDigits / 10, 4) | bcd(twoDigits, 0);
  });
  bar.clearReadCallback(1, kSeconds);
  bar.setReadCallback(1, kSeconds, [this](KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now().time_since_epoch()).count();
    nanoseconds_ = static_cast<std::uint32_t>(us % 1000000) * 1000u;
    return static_cast<std::uint32_t>(us / 1000000);
  });
  bar.clearReadCallback(1, kNanoseconds);
  bar.setReadCallback(1, kNanoseconds,
                      [this](KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t) { return nanoseconds_; });
}

std::chrono::system_clock::time_point KorvaTimingSim::now() const {
  return system_ ? system_->now() : std::chrono::system_clock::now();
}

void KorvaTimingSim::onCommandWritten(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value) {
  if (value & 1u) busyUntil_ = now() + kBusyPeriod;
}

bool KorvaTimingSim::isTimingV3() const {
  if (!board_) return false;
  const std::int32_t archetype = board_->archetype();
  if (archetype == kArchetypeCtrlV2) return true;
  if (archetype != kArchetypeTiming || !system_) return false;
  const std::string name = system_->boards().internalName(board_->boardIndex);
  return endsWith(name, "-v3", true) || endsWith(name, "-v3-noconnectorpanel", false);
}

bool KorvaTimingSim::hasTimeSource() const {
  if (!isTimingV3()) return true;
  const auto mode = system_->boards().syncInputMode(board_->boardIndex);
  return mode && (*mode == 1 || *mode == 2 || *mode == 3);
}

std::uint32_t KorvaTimingSim::bcdTimeWord(std::chrono::system_clock::time_point utc) {
  const std::tm t = utcOf(utc);
  // Day of the year counted from 1 (1 January is day 001), as time codes
  // carry it.
  const auto day = static_cast<std::uint32_t>(t.tm_yday + 1) % 1000;
  const auto s = static_cast<std::uint32_t>(t.tm_sec), m = static_cast<std::uint32_t>(t.tm_min),
             h = static_cast<std::uint32_t>(t.tm_hour);
  return bcd(s, 0) | bcd(s / 10, 4) | bcd(m, 7) | bcd(m / 10, 11) | bcd(h, 14) | bcd(h / 10, 18) | bcd(day, 21) |
         bcd(day / 10, 25) | bcd(day / 100, 29);
}

}  // namespace sim
