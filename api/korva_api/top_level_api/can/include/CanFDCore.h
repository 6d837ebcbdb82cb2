// The register map and bit timing of the CAN FD controller cores: where
// each register of a channel's core, front-end block and the board-wide
// CAN FD registers lies in BAR 1, the values written to them, the timing
// field limits of the nominal and data phases, the search for the nearest
// achievable rate and for timing candidates at a sample point, and the
// packing of a timing into the two bit-timing registers.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "IfCANBackend.h"

namespace can {

// A BAR 1 register of a CAN FD board.
struct CanFDRegAddress {
  // How board, channel and offset become a BAR 1 address.
  enum Mode : std::uint8_t {
    kCore = 0,          // 0x7000 + 0x1000 * channel + offset
    kFrontEnd = 1,      // 0x6300 + 0x20 * channel + offset
    kInfo = 2,          // 0x6400 + offset
    kChannelTable = 3,  // 0x6400 + the table offset read at 0x6400
    kChannelInfo = 4,   // 0x6400 + the channel's entry in that table + offset
    kAbsolute = 5,      // offset
    kStatusPair = 6,    // 0x40AC for channels 0 and 1, 0x40B0 for 2 and 3
  };
  // Reads one BAR 1 register of a board (0 when the access fails).
  using Reader = std::function<std::uint32_t(int board, std::uint32_t address)>;

  // Modes 3 and 4 read the information area through `read` (one and two
  // reads); the other modes never call it. An absent board, channel or
  // offset counts as 0; an unknown mode gives the address 0.
  static CanFDRegAddress make(std::optional<int> board, std::optional<std::uint32_t> channel,
                              std::optional<std::uint32_t> offset, std::uint8_t mode, const Reader& read = {});

  std::int32_t board = 0;
  std::uint32_t channel = 0;
  std::uint32_t address = 0;
};

namespace canfd_reg {
// Board-wide registers (absolute addresses).
inline constexpr std::uint32_t kChannelLed = 0x40C0;
inline constexpr std::uint32_t kAcquisitionState = 0x007C;  // bits 24..26, 3 = running
inline constexpr std::uint32_t kBoardTimeSeconds = 0x0C00;
inline constexpr std::uint32_t kBoardTimeNanoseconds = 0x0C08;
inline constexpr std::uint32_t kAcqStartSeconds = 0x0C10;
inline constexpr std::uint32_t kAcqStartNanoseconds = 0x0C18;
// Front-end block offsets.
inline constexpr std::uint32_t kFrontendControl = 0x00;
inline constexpr std::uint32_t kFrontendMode = 0x04;
inline constexpr std::uint32_t kFrontendXcvrAccess = 0x10;
// Channel information block offset: the core clock in Hz.
inline constexpr std::uint32_t kInfoClock = 0x04;
// Core offsets.
inline constexpr std::uint32_t kCoreMode = 0x04;
inline constexpr std::uint32_t kCoreIntEnable = 0x14;
inline constexpr std::uint32_t kCoreBtr = 0x24;
inline constexpr std::uint32_t kCoreBtrHigh = 0x28;
inline constexpr std::uint32_t kCoreState = 0x2C;
inline constexpr std::uint32_t kCoreRxSettings = 0x68;
inline constexpr std::uint32_t kCoreCommand = 0x74;
inline constexpr std::uint32_t kCoreTxPriority = 0x78;
inline constexpr std::uint32_t kCoreErrorCounters = 0x9C;

// Values and bits.
inline constexpr std::uint32_t kCoreModeReset = 1u << 0;
inline constexpr std::uint32_t kCoreModeEnable = 1u << 22;
inline constexpr std::uint32_t kCoreStateReady = 1u << 16;
inline constexpr std::uint32_t kCoreIntEnableValue = 0x00000802;
inline constexpr std::uint32_t kCoreRxTimeStampAtStart = 1u << 16;
inline constexpr std::uint32_t kCoreCommandStop = 0x00000F04;
inline constexpr std::uint32_t kCoreTxPriorityValue = 0x01234567;
inline constexpr std::uint32_t kFrontendTermination = 1u << 0;
inline constexpr std::uint32_t kXcvrBusy = 1u << 16;
inline constexpr std::uint32_t kLedOff = 0;
inline constexpr std::uint32_t kLedRunning = 4;
}  // namespace canfd_reg

// `CHANNEL_LED` with the channel's four bits set to `type`.
std::uint32_t canFDLedValue(std::uint32_t current, std::uint32_t channel, std::uint32_t type);
// The channel's bus-fault bit of `CHANNEL_STATUS_PAIR`: bit 6 for channels
// 0 and 2, bit 22 for channels 1 and 3.
bool canFDBusFault(std::uint32_t statusPair, std::uint32_t channel);
// `FRONTEND_CONTROL` with the internal loopback on (bit 8 set, bit 9
// cleared) or off (both cleared), and with the termination on or off.
std::uint32_t canFDFrontendLoopback(std::uint32_t current, bool on);
std::uint32_t canFDFrontendTermination(std::uint32_t current, bool on);
// `FRONTEND_MODE` configured for a channel: bits 0..2 are 7, or 5 when it
// listens only; bit 5 set when it is used and does not listen only.
std::uint32_t canFDFrontendMode(std::uint32_t current, bool used, bool listenOnly);
// `CORE_MODE` configured: bits 1 and 7 follow listen-only, bit 2 transmit
// self-acknowledge, bit 4 set, bit 16 set unless frames are retransmitted,
// bit 21 set, bit 25 cleared.
std::uint32_t canFDCoreMode(std::uint32_t current, bool listenOnly, bool selfAcknowledge, bool retransmit);
// The word written to `FRONTEND_XCVR_ACCESS` to read byte `index` of the
// channel's transceiver module.
std::uint32_t canFDXcvrReadRequest(std::uint32_t index);

// The limits of the timing fields of one phase (0 nominal, 1 data); every
// other phase has all zeros, which no search accepts.
struct CanFDTimingLimits {
  std::uint32_t ph1Min = 0, ph1Max = 0;
  std::uint32_t ph2Min = 0, ph2Max = 0;
  std::uint32_t propMin = 0, propMax = 0;
  std::uint32_t brpMin = 0, brpMax = 0;

  static CanFDTimingLimits forPhase(int phase);
  std::uint32_t minBtl() const { return ph1Min + ph2Min + 1; }
  std::uint32_t maxBtl() const { return ph1Max + ph2Max + 1; }
};

// The rate nearest `requested` that some quanta count reaches with the
// prescaler clock / (quanta * requested); the smaller quanta count wins a
// tie. None when no prescaler of the limits fits, or for a request of 0.
std::optional<std::uint32_t> canFDAchievableBaudRate(std::uint32_t clock, std::uint32_t requested,
                                                     const CanFDTimingLimits& limits);
// The timings that give `baud` exactly at the sample point `samplePoint`
// (a fraction of the bit) within 0.1 %, in ascending quanta count.
std::vector<CanBitTiming> canFDTimingsAt(double clock, std::uint32_t baud, float samplePoint,
                                         const CanFDTimingLimits& limits);
// The sample points (percent) of a sweep: from `from` while not above
// `to`, adding `step` in single precision. Empty unless `step` > 0.
std::vector<float> canFDSampleSweep(float from, float to, float step);
// The candidates of every sample point of the sweep for the achievable
// rate nearest `baud`, a run of equal timings listed once.
std::vector<CanBitTiming> canFDBitTimings(double clock, int phase, std::uint32_t baud, float spFrom, float spTo,
                                          float spStep);
// The same search within other limits: a core whose TSeg1 limits are
// given whole has them as ph1Min/ph1Max with propMin = propMax = 0.
std::vector<CanBitTiming> canFDBitTimings(double clock, const CanFDTimingLimits& limits, std::uint32_t baud,
                                          float spFrom, float spTo, float spStep);

// The bit-timing candidates a property layer hands a back end, per phase
// (0 nominal, 1 data) and channel; any other phase answers 100010 and
// leaves the list alone.
class CanBitTimingCandidates {
 public:
  int get(int phase, int channel, std::vector<CanBitTiming>& timings) const;
  int set(int phase, int channel, const std::vector<CanBitTiming>& timings);

 private:
  std::array<std::map<int, std::vector<CanBitTiming>>, 2> lists_;
};

// A bit-timing register image: prop = TSeg1 / 2 in bits 0..6, phase 1 =
// TSeg1 - prop in bits 7..12, TSeg2 in bits 13..18, the prescaler's low
// byte in bits 19..26, the jump width in bits 27..31. The data-phase
// register has narrower fields at the same shifts; the candidate search
// keeps every value inside them.
std::uint32_t packCanFDBitTiming(const CanBitTiming& timing, std::uint32_t jumpWidth);

// One bit-timing register image.
class BTRRegBase {
 public:
  virtual ~BTRRegBase() = default;
  virtual std::uint32_t value() const { return image_; }

 protected:
  BTRRegBase(const CanBitTiming& timing, std::uint32_t jumpWidth) : image_(packCanFDBitTiming(timing, jumpWidth)) {}

 private:
  std::uint32_t image_;
};

// The image of `CORE_BTR` (nominal phase).
class BTRReg final : public BTRRegBase {
 public:
  BTRReg(const CanBitTiming& timing, std::uint32_t jumpWidth) : BTRRegBase(timing, jumpWidth) {}
};

// The image of `CORE_BTR_HIGH` (data phase).
class BTRRegHigh final : public BTRRegBase {
 public:
  BTRRegHigh(const CanBitTiming& timing, std::uint32_t jumpWidth) : BTRRegBase(timing, jumpWidth) {}
};

}  // namespace can
