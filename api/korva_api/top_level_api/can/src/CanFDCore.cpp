// CAN FD core register addresses, register values and bit timing.
#include "CanFDCore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "ApiErrorCodes.h"

namespace can {

namespace {

constexpr std::uint32_t kInfoArea = 0x6400;
constexpr std::uint32_t kLow16 = 0xFFFF;

// An empty reader is reported as a programming error before it is called. Only the table and
// channel-info modes of `make` come through here, so the other modes work with an empty reader.
std::uint32_t readInfo(const CanFDRegAddress::Reader& read, int board, std::uint32_t address) {
  if (!read) throw std::logic_error("CAN FD information-area address without a register reader");
  return read(board, address);
}

// `CORE_MODE` bits the mode configuration sets or clears.
constexpr std::uint32_t kModeListenOnly = (1u << 1) | (1u << 7);
constexpr std::uint32_t kModeSelfAck = 1u << 2;
constexpr std::uint32_t kModeAlwaysSet = (1u << 4) | (1u << 21);
constexpr std::uint32_t kModeNoRetransmit = 1u << 16;
constexpr std::uint32_t kModeCleared = 1u << 25;

constexpr std::uint32_t kLoopbackOn = 1u << 8;
constexpr std::uint32_t kLoopbackMask = (1u << 8) | (1u << 9);

constexpr std::uint32_t kFrontendModeXcvr = 0x7;
constexpr std::uint32_t kFrontendModeListenOnly = 0x5;
constexpr std::uint32_t kFrontendModeActive = 1u << 5;

}  // namespace

// A missing board, channel or offset counts as 0. Channel 2 with offset 0x10 gives 9 * 4096 + 0x10
// = 0x9010 in core mode and 794 * 32 + 0x10 = 0x6350 in front-end mode.
CanFDRegAddress CanFDRegAddress::make(std::optional<int> board, std::optional<std::uint32_t> channel,
                                      std::optional<std::uint32_t> offset, std::uint8_t mode, const Reader& read) {
  CanFDRegAddress a;
  a.board = board.value_or(0);
  a.channel = channel.value_or(0);
  const std::uint32_t off = offset.value_or(0);
  switch (mode) {
    case kCore:
      a.address = (a.channel + 7) * 4096 + off;
      break;
    case kFrontEnd:
      a.address = (a.channel + 792) * 32 + off;
      break;
    case kInfo:
      a.address = kInfoArea + off;
      break;
    case kChannelTable:
      // The low half of the first information word is the table's distance from `kInfoArea`, not
      // an absolute address. The caller's offset is not used in this mode.
      a.address = kInfoArea + (readInfo(read, a.board, kInfoArea) & kLow16);
      break;
    case kChannelInfo: {
      const std::uint32_t table = readInfo(read, a.board, kInfoArea) & kLow16;
      // The channel's entry is four bytes wide, and its low half again counts from `kInfoArea`,
      // not from the table. With a table at 0x10, channel 2 reads 0x6418; an entry of 0x80 there
      // puts the block at 0x6480.
      const std::uint32_t block = readInfo(read, a.board, kInfoArea + table + 4 * a.channel) & kLow16;
      a.address = kInfoArea + block + off;
      break;
    }
    case kAbsolute:
      a.address = off;
      break;
    case kStatusPair:
      // Two channels share one status word, and `canFDBusFault` picks the half by the channel's
      // parity. The offset is ignored, and a channel other than 2 or 3 gets the first word.
      a.address = (a.channel == 2 || a.channel == 3) ? 0x40B0 : 0x40AC;
      break;
    default:
      throw std::logic_error("Unknown CAN FD register address mode " + std::to_string(mode));
  }
  return a;
}

// Each channel owns four bits and the other channels' bits are kept: 0x1234 with type 5 for
// channel 1 becomes 0x1254.
std::uint32_t canFDLedValue(std::uint32_t current, std::uint32_t channel, std::uint32_t type) {
  if (channel > 3) throw std::out_of_range("CAN FD channel " + std::to_string(channel) + " has no LED");
  const std::uint32_t shift = 4 * channel;
  return (current & ~(0xFu << shift)) | ((type & 0xFu) << shift);
}

// Expects the word read from the `kStatusPair` address of the same channel. Even channels use bit
// 6 and odd ones bit 22, 16 bits higher.
bool canFDBusFault(std::uint32_t statusPair, std::uint32_t channel) {
  return (statusPair >> (channel % 2 == 0 ? 6 : 22)) & 1u;
}

// Both mask bits are cleared first, so bit 9 ends up clear whether loopback is switched on or off.
std::uint32_t canFDFrontendLoopback(std::uint32_t current, bool on) {
  return (current & ~kLoopbackMask) | (on ? kLoopbackOn : 0u);
}

std::uint32_t canFDFrontendTermination(std::uint32_t current, bool on) {
  return (current & ~canfd_reg::kFrontendTermination) | (on ? canfd_reg::kFrontendTermination : 0u);
}

// From 0, a used channel gives 0x27, an unused one 0x07 and a listen-only one 0x05. Listen-only
// wins over `used`: the active bit stays clear.
std::uint32_t canFDFrontendMode(std::uint32_t current, bool used, bool listenOnly) {
  std::uint32_t v = current & ~(kFrontendModeXcvr | kFrontendModeActive);
  v |= listenOnly ? kFrontendModeListenOnly : kFrontendModeXcvr;
  if (used && !listenOnly) v |= kFrontendModeActive;
  return v;
}

// The bits handled here are cleared before they are set, so an earlier configuration cannot
// linger, while all other bits pass through. The retransmit bit is inverted: it is set to turn
// retransmission off.
std::uint32_t canFDCoreMode(std::uint32_t current, bool listenOnly, bool selfAcknowledge, bool retransmit) {
  std::uint32_t v = current & ~(kModeListenOnly | kModeSelfAck | kModeNoRetransmit | kModeCleared);
  v |= kModeAlwaysSet;
  if (listenOnly) v |= kModeListenOnly;
  if (selfAcknowledge) v |= kModeSelfAck;
  if (!retransmit) v |= kModeNoRetransmit;
  return v;
}

// Index 3 gives 0x83 << 9 = 0x10600. An index above 127 loses its upper bits.
std::uint32_t canFDXcvrReadRequest(std::uint32_t index) { return (0x80u + (index & 0x7Fu)) << 9; }

// The phase 0 maxima 63, 63, 127 and 255 are the largest numbers that 6, 6, 7 and 8 bits hold, the
// field widths `packCanFDBitTiming` writes. A phase other than 0 and 1 gets the struct's default
// values.
CanFDTimingLimits CanFDTimingLimits::forPhase(int phase) {
  switch (phase) {
    case 0:
      return {1, 63, 1, 63, 1, 127, 1, 255};
    case 1:
      return {1, 31, 1, 31, 1, 63, 1, 255};
    default:
      return {};
  }
}

// Tries one prescaler for each bit length. Since the prescaler is rounded down, the rate found is
// at or above the request: 3,000,000 from 80 MHz gives 3,076,923 with a product of 26. The result
// is empty when no prescaler is in range.
std::optional<std::uint32_t> canFDAchievableBaudRate(std::uint32_t clock, std::uint32_t requested,
                                                     const CanFDTimingLimits& limits) {
  if (requested == 0) return std::nullopt;
  std::optional<std::uint32_t> best;
  const auto distance = [requested](std::uint64_t rate) {
    return rate > requested ? rate - requested : requested - rate;
  };
  for (std::uint64_t btl = limits.minBtl(); btl <= limits.maxBtl(); ++btl) {
    const std::uint64_t prescaler = clock / (btl * requested);
    // The prescaler only shrinks as the bit gets longer, so after the first 0 no later length can
    // work.
    if (prescaler == 0) break;
    if (prescaler < limits.brpMin || prescaler > limits.brpMax) continue;
    const std::uint64_t achieved = clock / (prescaler * btl);
    // The strict comparison keeps the shortest bit length among equally close rates.
    if (!best || distance(achieved) < distance(*best)) best = static_cast<std::uint32_t>(achieved);
    if (*best == requested) break;
  }
  return best;
}

// `samplePoint` is a fraction here, not a percentage. For 80 MHz, 500,000 baud and 0.8, a bit of
// 80 quanta gets prescaler 2, `tSeg1` 63 and `tSeg2` 16.
std::vector<CanBitTiming> canFDTimingsAt(double clock, std::uint32_t baud, float samplePoint,
                                         const CanFDTimingLimits& limits) {
  std::vector<CanBitTiming> out;
  // The negated comparison also turns away a NaN clock, which must not reach the integer
  // conversion below.
  if (baud == 0 || !(clock >= 0.0)) return out;
  const auto clockInt = static_cast<std::uint64_t>(clock);
  const auto wanted = static_cast<std::int64_t>(static_cast<double>(samplePoint) * -10000.0);
  for (std::uint64_t btl = limits.minBtl(); btl <= limits.maxBtl(); ++btl) {
    const std::uint64_t prescaler = clockInt / (btl * baud);
    if (prescaler == 0) break;
    if (prescaler < limits.brpMin || prescaler > limits.brpMax) continue;
    const auto tSeg1 = static_cast<std::int64_t>(std::round(static_cast<double>(btl) * samplePoint - 1.0));
    // The remaining quantum is the sync segment, so `tSeg1 + tSeg2 + 1` equals `btl`.
    const std::int64_t tSeg2 = static_cast<std::int64_t>(btl) - tSeg1 - 1;
    if (tSeg1 < static_cast<std::int64_t>(limits.ph1Min + limits.propMin) ||
        tSeg1 > static_cast<std::int64_t>(limits.ph1Max + limits.propMax))
      continue;
    if (tSeg2 < static_cast<std::int64_t>(limits.ph2Min) || tSeg2 > static_cast<std::int64_t>(limits.ph2Max)) continue;
    // The rate is truncated just as in `canFDAchievableBaudRate`, so a fractional rate found there
    // still matches here.
    if (static_cast<std::uint64_t>(clock / (static_cast<double>(prescaler) * static_cast<double>(btl))) != baud)
      continue;
    const double realSp = static_cast<double>(tSeg1 + 1) / static_cast<double>(btl);
    // Whole quanta can miss the wanted point. Both sides are in ten-thousandths with the same
    // sign: 0.87 on 10 quanta becomes 0.9, is 300 away and is dropped.
    if (std::llabs(wanted - static_cast<std::int64_t>(realSp * -10000.0)) >= 10) continue;
    out.push_back({static_cast<float>(realSp), static_cast<std::uint32_t>(prescaler), static_cast<std::uint32_t>(btl),
                   static_cast<std::uint32_t>(tSeg1), static_cast<std::uint32_t>(tSeg2)});
  }
  return out;
}

std::vector<float> canFDSampleSweep(float from, float to, float step) {
  std::vector<float> points;
  if (!(step > 0.0f)) return points;
  for (float sp = from; sp <= to;) {
    points.push_back(sp);
    const float next = sp + step;
    if (next == sp) break;  // a step below the float resolution would never end
    sp = next;
  }
  return points;
}

std::vector<CanBitTiming> canFDBitTimings(double clock, int phase, std::uint32_t baud, float spFrom, float spTo,
                                          float spStep) {
  return canFDBitTimings(clock, CanFDTimingLimits::forPhase(phase), baud, spFrom, spTo, spStep);
}

// The sample points are percentages here. The nearest achievable rate is fixed first, because
// `canFDTimingsAt` accepts only timings that hit its rate.
std::vector<CanBitTiming> canFDBitTimings(double clock, const CanFDTimingLimits& limits, std::uint32_t baud,
                                          float spFrom, float spTo, float spStep) {
  if (!(clock >= 0.0)) return {};
  const std::optional<std::uint32_t> best = canFDAchievableBaudRate(static_cast<std::uint32_t>(clock), baud, limits);
  if (!best) return {};
  std::vector<CanBitTiming> out;
  for (const float sp : canFDSampleSweep(spFrom, spTo, spStep)) {
    const std::vector<CanBitTiming> at = canFDTimingsAt(clock, *best, sp / 100.0f, limits);
    out.insert(out.end(), at.begin(), at.end());
  }
  const auto sameTiming = [](const CanBitTiming& a, const CanBitTiming& b) {
    return a.prescaler == b.prescaler && a.btl == b.btl && a.tSeg1 == b.tSeg1 && a.tSeg2 == b.tSeg2;
  };
  // `std::unique` merges neighbours only, which takes out a timing that successive sample points
  // both produce.
  out.erase(std::unique(out.begin(), out.end(), sameTiming), out.end());
  return out;
}

// A channel without a stored list yields an empty one and still succeeds. On a bad phase the
// caller's vector is left untouched.
int CanBitTimingCandidates::get(int phase, int channel, std::vector<CanBitTiming>& timings) const {
  if (phase != 0 && phase != 1) return ERR_INTERNAL_ERROR;
  const auto& stored = lists_[static_cast<std::size_t>(phase)];
  const auto it = stored.find(channel);
  timings = it == stored.end() ? std::vector<CanBitTiming>{} : it->second;
  return 0;
}

int CanBitTimingCandidates::set(int phase, int channel, const std::vector<CanBitTiming>& timings) {
  if (phase != 0 && phase != 1) return ERR_INTERNAL_ERROR;
  lists_[static_cast<std::size_t>(phase)][channel] = timings;
  return 0;
}

// `tSeg1` is split in two and an odd quantum goes to `ph1`. `tSeg1` 63, `tSeg2` 16, prescaler 2
// and jump width 4 give `prop` 31, `ph1` 32 and the word 0x2012101F.
std::uint32_t packCanFDBitTiming(const CanBitTiming& timing, std::uint32_t jumpWidth) {
  const std::uint32_t tSeg1 = static_cast<std::uint8_t>(timing.tSeg1);
  const std::uint32_t tSeg2 = static_cast<std::uint8_t>(timing.tSeg2);
  const std::uint32_t prop = tSeg1 / 2;
  const std::uint32_t ph1 = tSeg1 - prop;
  return prop | (ph1 << 7) | (tSeg2 << 13) | ((timing.prescaler & 0xFFu) << 19) | ((jumpWidth & 0x1Fu) << 27);
}

}  // namespace can
