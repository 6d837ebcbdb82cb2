// The classic CAN core's back end: ring decoding, status records, sending,
// bit timing and the simulation side.
#include "CANBackendKorva.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiReturnCode.h"
#include "BoardBackendAccess.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "CANBackendKorvaFD.h"
#include "CANBackendSocket.h"
#include "CanClassicRecord.h"
#include "CanRawFrameWords.h"
#include "CommandCodes.h"
#include "DevAccess.h"
#include "KorvaBoardMgr.h"
#include "NumericDispatch.h"
#include "korva_core/DriverState.h"

namespace can {

namespace {

constexpr std::uint32_t kHdrReserved = 1u << 31;
constexpr std::uint32_t kHdrExtended = 1u << 30;
constexpr std::uint32_t kHdrRemote = 1u << 29;
constexpr std::uint32_t kStatusId = 0xFFFFFFFFu;
constexpr std::uint64_t kTicksPerSecond = 10000000;  // 100 ns units
constexpr std::uint64_t kNsPerSecond = 1000000000;
constexpr std::uint32_t kClassicDataBytes = 8;
constexpr auto kSendRetry = std::chrono::milliseconds(2);
constexpr int kArchetypeNetworkNode = 18;
constexpr int kArchetypeCanFd = 20;

// The channel of a one-hot port field; none for any other value.
std::optional<int> channelOfPort(std::uint32_t port) {
  switch (port) {
    case 0x1:
      return 0;
    case 0x2:
      return 1;
    case 0x4:
      return 2;
    case 0x8:
      return 3;
    default:
      return std::nullopt;
  }
}

CanFrameTime timeOfTicks(std::uint64_t ticks) {
  return {static_cast<std::int64_t>(ticks / kTicksPerSecond),
          static_cast<std::int32_t>((ticks % kTicksPerSecond) * 100)};
}

bool later(const CanFrameTime& a, const CanFrameTime& b) {
  return a.seconds != b.seconds ? a.seconds > b.seconds : a.nanoseconds > b.nanoseconds;
}

plat::HANDLE deviceOf(int board) { return getBoardMgr().part<BoardIdentity>(board)->getDeviceHandle(); }

const BOARD_CAN_CHANNEL_PROP_EX* channelRecord(int board, int channel) {
  if (board < 0 || board >= kBoardPropCount || channel < 0 || channel >= CANBackendKorva::kChannels) return nullptr;
  return &g_boardProps[board].CanChnProp[channel];
}

// The ring read's failures: the three ring states, anything else an
// internal error (never silence).
int ringReadFailure(std::int32_t result) {
  switch (result) {
    case ApiFifoFull:
      return ERR_STATUS_FIFO_FULL;
    case ApiOverwrite:
      return ERR_STATUS_OVERWRITE;
    case ApiCanIntError:
      return ERR_STATUS_INT;
    default:
      return ERR_INTERNAL_ERROR;
  }
}

}  // namespace

std::optional<Mcp2515Timing> determineBestAchievableBaudRateTimings(std::uint32_t wanted) {
  KORVA_LOG(LogDeveloperDebug, "determineBestAchievableBaudRateTimings uint32 wanted_baud_rate = {},", wanted);
  const double w = wanted;
  std::optional<Mcp2515Timing> best;
  for (std::uint32_t p = 0; p < 64; ++p) {
    const double tq = (p + 1) * 2 * 0.0625;  // µs
    double previous = 1000000.0;
    for (std::uint32_t q = 8; q <= 25; ++q) {
      const double rate = 1000000.0 / (q * tq);
      if (!(w >= rate)) {
        previous = rate;
        continue;
      }
      const double e1 = std::ceil(previous) - w;
      const double e2 = w - std::ceil(rate);
      const Mcp2515Timing candidate =
          e2 < e1 ? Mcp2515Timing{0, p, q, w - rate, rate} : Mcp2515Timing{0, p, q - 1, previous - w, previous};
      if (!best || candidate.error < best->error) best = candidate;
      break;
    }
  }
  if (!best) return std::nullopt;
  best->achievable = static_cast<std::uint32_t>(std::lround(best->rate));
  KORVA_LOG(LogDeveloperDebug, "Returning  float min_error_elem->BaudRate() = {:f},", best->rate);
  return best;
}

std::array<std::uint8_t, 3> mcp2515ConfigBytes(const Mcp2515Timing& timing) {
  const auto q = static_cast<std::int32_t>(timing.quanta);
  const std::int32_t c = std::max(static_cast<std::int32_t>(std::ceil(0.3 * q)) - 1, 1);
  const std::int32_t d = std::max(q - (2 * c + 4), 0);
  return {static_cast<std::uint8_t>(timing.prescalerIndex & 0x3F),
          static_cast<std::uint8_t>((d | ((c | 0xF0) << 3)) & 0xFF), static_cast<std::uint8_t>(c)};
}

CANBackendKorva::CANBackendKorva(int board, int ex) : board_(board), ex_(ex) { (void)getBoardMgr(); }

CANBackendKorva::~CANBackendKorva() { ring_.releaseOwned(); }

void CANBackendKorva::releaseRxBuffer() { ring_.releaseOwned(); }

void CANBackendKorva::allocateRxBuffer(std::uint32_t frameCount) { ring_.allocate(kCanRawFrameBytes / 4, frameCount); }

bool CANBackendKorva::isRxBufferAllocated() const { return ring_.isAllocated(); }

void CANBackendKorva::resetTimeStamps() { time_ = {}; }

bool CANBackendKorva::isChannelStarted(int channel) const {
  return channel >= 0 && channel < kChannels && channelStarted_[static_cast<std::size_t>(channel)];
}

bool CANBackendKorva::isChannelUsed(int channel) const {
  const BOARD_CAN_CHANNEL_PROP_EX* record = channelRecord(board_, channel);
  return record && record->Used != 0;
}

bool CANBackendKorva::isLoopbackEnabled(int channel) const {
  const BOARD_CAN_CHANNEL_PROP_EX* record = channelRecord(board_, channel);
  return record && record->Loopback == 1;
}

int CANBackendKorva::setNumberOfChannels(int count) {
  return DevSetPXICanNumberOfChannels(deviceOf(board_), deviceIndex_, static_cast<std::uint32_t>(count)) == ApiSuccess
             ? 0
             : ERR_INVALID_IOCTL;
}

std::shared_ptr<std::uint32_t> CANBackendKorva::calcAchievableBaudRate(std::uint32_t baud, int, int) {
  const std::optional<Mcp2515Timing> timing = determineBestAchievableBaudRateTimings(baud);
  if (!timing) return nullptr;
  return std::make_shared<std::uint32_t>(timing->achievable);
}

int CANBackendKorva::setChannelProperty(int, const BOARD_CAN_FD_PARAM&) { return ERR_INVALID_IOCTL; }

int CANBackendKorva::setChannelProperty(int channel, const BOARD_CAN_PARAM& param) {
  BOARD_CAN_PARAM copy = param;
  const std::optional<Mcp2515Timing> timing = determineBestAchievableBaudRateTimings(param.BaudRate);
  if (!timing) return ERR_INTERNAL_ERROR;
  const std::array<std::uint8_t, 3> cnf = mcp2515ConfigBytes(*timing);
  std::copy(cnf.begin(), cnf.end(), copy.BitTimingBytes);
  // The device layer's channel record: its Mode word carries the
  // sync-counter setting.
  BOARD_CAN_CHANNEL_PROP_EX settings;
  settings.Used = copy.Used ? 1 : 0;
  settings.Mode = copy.SyncCounter;
  settings.BaudRate = copy.AchievableBaudRate;
  settings.ListenOnly = copy.ListenOnly ? 1 : 0;
  settings.Termination = copy.Termination;
  settings.PhyLayer = copy.PhyLayer;
  settings.SyncCounter = copy.SyncCounter;
  settings.Loopback = copy.Loopback ? 1 : 0;
  settings.Cnf1 = copy.BitTimingBytes[0];
  settings.Cnf2 = copy.BitTimingBytes[1];
  settings.Cnf3 = copy.BitTimingBytes[2];
  // The driver's second flag is the controller's loop-back mode: without it
  // a channel set to "Loopback" sends on the bus and hears nothing back.
  settings.Flag2 = copy.Loopback ? 1 : copy.RecordBytes[3];
  return DevSetPropPxiCan(deviceOf(board_), deviceIndex_, channel, settings) == ApiSuccess ? 0 : ERR_INVALID_IOCTL;
}

int CANBackendKorva::open() {
  if (open_) return 0;
  int result = ERR_BUFFER_NOT_ASSIGNED;
  const plat::HANDLE device = deviceOf(board_);
  if (ring_.isAllocated() && devInitDma(device, deviceIndex_,
                                        CanFrameMemory{reinterpret_cast<std::uint64_t>(ring_.address), ring_.frameWords,
                                                       ring_.frameCount}) == ApiSuccess) {
    if (DevOpenPxiCan(device, deviceIndex_) == ApiSuccess) {
      open_ = true;
      result = 0;
    } else {
      result = ERR_INVALID_IOCTL;
    }
  }
  for (auto& s : channelStarted_) s = false;
  started_ = false;
  idle_ = true;
  return result;
}

int CANBackendKorva::close() {
  if (!open_) return 0;
  const plat::HANDLE device = deviceOf(board_);
  for (int ch = 0; ch < kChannels; ++ch) {
    if (channelStarted_[static_cast<std::size_t>(ch)]) DevStopPxiCan(device, deviceIndex_, ch);
  }
  for (auto& s : channelStarted_) s = false;
  started_ = false;
  idle_ = true;
  const int result = DevClosePxiCan(device, deviceIndex_) == ApiSuccess ? 0 : ERR_INVALID_IOCTL;
  if (result == 0) open_ = false;
  ring_.releaseOwned();
  return result;
}

int CANBackendKorva::startChannel(int channel) {
  if (!open_) return ERR_CAN_NOT_OPEN;
  if (channel < 0 || channel >= kChannels) return ERR_INVALID_CHANNEL_NO;
  if (DevStartPxiCan(deviceOf(board_), deviceIndex_, channel) != ApiSuccess) return ERR_INVALID_IOCTL;
  started_ = true;
  idle_ = false;
  channelStarted_[static_cast<std::size_t>(channel)] = true;
  return 0;
}

int CANBackendKorva::stopChannel(int channel) {
  if (!open_) return ERR_CAN_NOT_OPEN;
  if (channel < 0 || channel >= kChannels) return ERR_INVALID_CHANNEL_NO;
  int result = ERR_INVALID_IOCTL;
  if (DevStopPxiCan(deviceOf(board_), deviceIndex_, channel) == ApiSuccess) {
    channelStarted_[static_cast<std::size_t>(channel)] = false;
    result = 0;
  }
  if (std::none_of(channelStarted_.begin(), channelStarted_.end(),
                   [](const std::atomic<bool>& s) { return s.load(); })) {
    idle_ = true;
    started_ = false;
  }
  return result;
}

int CANBackendKorva::freeFrames(std::uint32_t count) {
  return _async_set_free_sample_count(deviceOf(board_), deviceIndex_, count) == ApiSuccess ? 0 : ERR_INTERNAL_ERROR;
}

// What both readers take of a raw frame.
struct CANBackendKorva::Decoded {
  int channel;
  std::uint32_t id;
  bool extended;
  bool remote;
  std::uint32_t length;  // cut to 8
  std::uint8_t data[8];
  std::uint32_t timeStamp;
  std::uint32_t status;
  std::uint64_t extendedTimeStamp;
};

std::optional<CANBackendKorva::Decoded> CANBackendKorva::decode(const std::uint8_t* raw, bool ng) {
  const std::uint32_t hdr = wordAt(raw, 0);
  const std::uint32_t err = wordAt(raw, 1);
  const std::optional<int> channel = channelOfPort(err >> 28);
  if (!channel) return std::nullopt;
  CanChannelTimeState& time = time_[static_cast<std::size_t>(*channel)];
  const std::uint32_t t = wordAt(raw, 2);
  if (t < time.lastTimeStamp) ++time.highWord;
  time.lastTimeStamp = t;
  const std::uint64_t widened = (std::uint64_t{time.highWord} << 32) | t;
  const bool extended = (hdr & kHdrExtended) != 0;
  const std::uint32_t id = extended ? (hdr & 0x1FFFFFFFu) : ((hdr >> 18) & 0x7FFu);
  if (hdr & kHdrReserved) {
    if (ng) {
      KORVA_LOG(LogDeveloperDebug,
                "ReservedBit seen in Messge (Hdr) uint32 praw_frame->Hdr = 0x{:08X}, uint32 "
                "praw_frame->Err = 0x{:08X},",
                hdr, err);
    } else {
      KORVA_LOG(LogDeveloperDebug, "ReservedBit seen in Messge (Hdr) uint32 praw_frame->Hdr = 0x{:08X},", hdr);
    }
    if ((hdr & 0x1FFFFFFFu) == 0x1FFFFFFFu) return std::nullopt;
    KORVA_LOG(LogDeveloperDebug, "{}", ng ? "Unexpected Message ID:" : "Unexpected Message ID");
  }
  Decoded d{};
  d.channel = *channel;
  d.id = id;
  d.extended = extended;
  d.remote = (hdr & kHdrRemote) != 0;
  d.length = std::min(dlcLength((err >> 24) & 0xF), kClassicDataBytes);
  for (std::uint32_t i = 0; i < d.length; ++i) d.data[i] = raw[12 + d.length - 1 - i];
  d.timeStamp = t;
  d.status = err & 0xFFFFFFu;
  d.extendedTimeStamp = widened;
  return d;
}

std::optional<std::uint64_t> CANBackendKorva::statusTime() const {
  std::int64_t counter = 0;
  if (InternalGetParam_i64(board_, CMD_ACT_SAMPLE_COUNT, &counter, false) != 0 || counter < 0) return std::nullopt;
  const auto rate = static_cast<std::int64_t>(g_boardProps[board_].SampleRateInfo[0].SampleRate);
  if (rate <= 0) return std::nullopt;
  // The board time in 100 ns units, exact in integers.
  const auto c = static_cast<std::uint64_t>(counter);
  const auto r = static_cast<std::uint64_t>(rate);
  const std::uint64_t ticks = (c / r) * kTicksPerSecond + (c % r) * kTicksPerSecond / r;
  const std::uint64_t back = std::uint64_t{pollingTimeMs_} * 2 * (kTicksPerSecond / 1000);
  if (ticks < back) return std::nullopt;
  return ticks - back;
}

namespace {

template <class Record>
void fillStatusData(Record& r, std::uint32_t v) {
  r.Id = kStatusId;
  r.DataLength = 5;
  r.Data[0] = 2;
  r.Data[1] = static_cast<std::uint8_t>(v >> 24);
  r.Data[2] = static_cast<std::uint8_t>(v >> 16);
  r.Data[3] = static_cast<std::uint8_t>(v >> 8);
  r.Data[4] = static_cast<std::uint8_t>(v);
}

struct ClassicRecord {
  static constexpr bool kNg = false;
  static void clear(BOARD_CAN_FRAME& r) { std::memset(&r, 0, sizeof r); }
};
struct NgRecord {
  static constexpr bool kNg = true;
  static void clear(BOARD_CAN_FD_FRAME_NG& r) { std::memset(&r, 0, sizeof r); }
};

}  // namespace

template <class Traits, class Record, class Fill, class Status>
int CANBackendKorva::readRing(Record* frames, std::uint32_t max, int* count, Fill fill, Status status) {
  if (!started_) return ERR_CAN_NOT_STARTED;
  if (!getBoardMgr().part<BoardIdentity>(board_)->isAcqRunning()) return 0;
  const std::uint32_t request = max > 4 ? max - 4 : max;
  if (request != 0) {
    const plat::HANDLE device = deviceOf(board_);
    std::uint32_t first = 0, n = 0;
    const std::int32_t rc = _async_read(device, deviceIndex_, &first, &n, request);
    if (rc != ApiSuccess) return ringReadFailure(rc);
    // The run lies inside the ring and within the request.
    if (!ring_.isAllocated() || first > ring_.frameCount || n > ring_.frameCount - first || n > request)
      return ERR_INTERNAL_ERROR;
    const auto* base = static_cast<const std::uint8_t*>(ring_.address);
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::optional<Decoded> d = decode(base + std::size_t{first + k} * kCanRawFrameBytes, Traits::kNg);
      if (!d) continue;
      Traits::clear(frames[*count]);
      fill(frames[*count], *d);
      ++*count;
    }
    if (n > 0) {
      _async_set_free_sample_count(device, deviceIndex_, n);
    } else if (idle_) {
      started_ = false;
    }
  }
  const BOARD_PROP& record = g_boardProps[board_];
  for (int c = 0; c < kChannels && static_cast<std::uint32_t>(*count) < max; ++c) {
    const BOARD_CAN_CHANNEL_PROP_EX& channel = record.CanChnProp[c];
    if (channel.Used != 1 || channel.StatusMessages != 1) continue;
    int v = 0;
    getErrorCounter(c, &v);
    Traits::clear(frames[*count]);
    status(frames[*count], c, static_cast<std::uint32_t>(v));
    ++*count;
  }
  return 0;
}

int CANBackendKorva::readFrames(BOARD_CAN_FRAME* frames, std::uint32_t max, int* count) {
  if (!frames || !count) return ERR_INTERNAL_ERROR;
  return readRing<ClassicRecord>(
      frames, max, count,
      [this](BOARD_CAN_FRAME& r, const Decoded& d) {
        r.Port = static_cast<std::uint8_t>(d.channel);
        r.Id = d.id;
        r.Extended = d.extended ? 1 : 0;
        r.Remote = d.remote ? 1 : 0;
        r.DataLength = d.length;
        std::memcpy(r.Data, d.data, d.length);
        r.TimeStamp = d.timeStamp;
        r.Status = d.status;
        r.TimeStampEx = d.extendedTimeStamp;
        time_[static_cast<std::size_t>(d.channel)].lastExtended = d.extendedTimeStamp;
      },
      [this](BOARD_CAN_FRAME& r, int c, std::uint32_t v) {
        r.Port = static_cast<std::uint8_t>(c);
        fillStatusData(r, v);
        const std::uint64_t last = time_[static_cast<std::size_t>(c)].lastExtended;
        r.TimeStampEx = std::max(statusTime().value_or(0), last);
      });
}

int CANBackendKorva::readFramesNg(BOARD_CAN_FD_FRAME_NG* frames, std::uint32_t max, int* count) {
  if (!frames || !count) return ERR_INTERNAL_ERROR;
  return readRing<NgRecord>(
      frames, max, count,
      [this](BOARD_CAN_FD_FRAME_NG& r, const Decoded& d) {
        r.Port = static_cast<std::uint8_t>(d.channel);
        r.Id = d.id;
        r.Extended = d.extended ? 1 : 0;
        r.Flags = d.remote ? BOARD_CAN_FLAG_REMOTE : 0;
        r.DataLength = d.length;
        std::memcpy(r.Data, d.data, d.length);
        r.Status = d.status;
        const CanFrameTime t = timeOfTicks(d.extendedTimeStamp);
        r.Seconds = t.seconds;
        r.Nanoseconds = t.nanoseconds;
        time_[static_cast<std::size_t>(d.channel)].lastNg = t;
      },
      [this](BOARD_CAN_FD_FRAME_NG& r, int c, std::uint32_t v) {
        r.Port = static_cast<std::uint8_t>(c);
        fillStatusData(r, v);
        const std::optional<std::uint64_t> ticks = statusTime();
        CanFrameTime t = ticks ? timeOfTicks(*ticks) : CanFrameTime{};
        const CanFrameTime& last = time_[static_cast<std::size_t>(c)].lastNg;
        if (later(last, t)) t = last;
        r.Seconds = t.seconds;
        r.Nanoseconds = t.nanoseconds;
      });
}

int CANBackendKorva::readRawFrames(void** first, int* count) {
  if (!first || !count) return ERR_INTERNAL_ERROR;
  *count = 0;
  std::uint32_t index = 0, n = 0;
  const std::int32_t rc = _async_read(deviceOf(board_), deviceIndex_, &index, &n, 0);
  if (rc != ApiSuccess) return ringReadFailure(rc);
  if (!ring_.isAllocated() || index > ring_.frameCount || n > ring_.frameCount - index) return ERR_INTERNAL_ERROR;
  auto* base = static_cast<std::uint8_t*>(ring_.address) + std::size_t{index} * kCanRawFrameBytes;
  *first = n ? base : nullptr;
  for (std::uint32_t k = 0; k < n; ++k) {
    std::uint8_t* raw = base + std::size_t{k} * kCanRawFrameBytes;
    setWordAt(raw, 7, wordAt(raw, 7) | (1u << 30));
  }
  *count = static_cast<int>(n);
  return 0;
}

int CANBackendKorva::writeFrames(const BOARD_CAN_FRAME* frames, std::uint32_t count, int* written) {
  if (!written) return ERR_INTERNAL_ERROR;
  if (!started_) return ERR_CAN_NOT_STARTED;
  if (count != 0 && !frames) return ERR_INTERNAL_ERROR;
  const plat::HANDLE device = deviceOf(board_);
  for (std::uint32_t i = 0; i < count; ++i) {
    const BOARD_CAN_FRAME& frame = frames[i];
    // A port beyond the board's four channels has no channel record.
    const BOARD_CAN_CHANNEL_PROP_EX* record = channelRecord(board_, frame.Port);
    if (!record) {
      *written = static_cast<int>(i);
      return ERR_INVALID_CHANNEL_NO;
    }
    CanFrameFields fields;
    fields.port = frame.Port;
    fields.id = frame.Id;
    fields.length = frame.DataLength;
    std::memcpy(fields.data, frame.Data, sizeof fields.data);
    fields.extended = frame.Extended != 0;
    fields.remote = frame.Remote != 0;
    const bool oneShot = record->WriteFrameRetransmit == 0;
    const auto deadline = std::chrono::steady_clock::now() + kSendRetry;
    while (true) {
      const std::int32_t rc = DevCanWrite(device, deviceIndex_, oneShot, fields);
      if (rc == ApiSuccess) break;
      if (rc != ApiCANSendTimeout || std::chrono::steady_clock::now() >= deadline) {
        *written = static_cast<int>(i);
        return ERR_TIMEOUT;
      }
    }
  }
  *written = static_cast<int>(count);
  return 0;
}

int CANBackendKorva::readFramesEx(BOARD_CAN_FD_FRAME*, std::uint32_t, int* count) {
  if (count) *count = 0;
  return ERR_NOT_SUPPORTED_FUNCTION;
}

int CANBackendKorva::readRawFramesEx(CanFdRawFrame*, std::uint32_t, int* count) {
  if (count) *count = 0;
  return ERR_NOT_SUPPORTED_FUNCTION;
}

int CANBackendKorva::writeFramesEx(const BOARD_CAN_FD_FRAME*, std::uint32_t, int* written) {
  if (written) *written = 0;
  return ERR_NOT_SUPPORTED_FUNCTION;
}

int CANBackendKorva::getErrorCounter(int channel, int* value) {
  if (!value) return ERR_INTERNAL_ERROR;
  std::uint32_t word = 0;
  const bool read =
      DevRegisterRead(deviceOf(board_), 1, 0x600Cu + 4u * static_cast<std::uint32_t>(channel), &word) == ApiSuccess;
  *value = read ? static_cast<int>(word >> 16) : 0;
  return 0;
}

int CANBackendKorva::setPollingTime(std::uint32_t milliseconds) {
  if (DevSetAsyncPollTime(deviceOf(board_), deviceIndex_, milliseconds) != ApiSuccess) return ERR_INVALID_IOCTL;
  pollingTimeMs_ = milliseconds;
  return 0;
}

double CANBackendKorva::getClockFrequency(int) const { return std::numeric_limits<double>::quiet_NaN(); }

int CANBackendKorva::getTransceiverInfo(int, std::string& text) {
  text = "NA";
  return WARNING_FUNCTION_NOT_IMPLEMENTED;
}

int CANBackendKorva::getBitTimingCandidates(int, int, std::vector<CanBitTiming>&) { return ERR_NOT_SUPPORTED_FUNCTION; }

int CANBackendKorva::setBitTimingCandidates(int, int, const std::vector<CanBitTiming>&) {
  return ERR_NOT_SUPPORTED_FUNCTION;
}

std::uint32_t CANBackendKorva::syncCounterOf(int channel) const {
  const BOARD_CAN_CHANNEL_PROP_EX* record = channelRecord(board_, channel);
  return record ? record->SyncCounter : 0;
}

std::uint32_t CANBackendKorva::simTimeStampWord(int channel, double time) const {
  switch (syncCounterOf(channel)) {
    case 2:
      // The 100 ns tick the time's nanosecond lies in. Rounding the seconds
      // to the nearest tick instead could round a time on a half tick up and
      // the same time 0.1 ms on down: 999 ticks apart.
      return static_cast<std::uint32_t>(simTimeNanoseconds(time) / (kNsPerSecond / kTicksPerSecond));
    case 1: {
      // The samples taken by then. A time on a sample's instant counts that
      // sample: 0.043 s at 10 kHz is 430, though the product is 429.99..
      const double samples = g_boardProps[board_].SampleRateInfo[0].SampleRate * time;
      if (!(samples > 0.0) || !(samples < 18446744073709551616.0)) return 0;
      const double nearest = std::round(samples);
      const double whole = std::fabs(samples - nearest) <= 1e-9 * nearest ? nearest : std::floor(samples);
      return static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole));
    }
    default:
      return 0;
  }
}

bool CANBackendKorva::encodeSimFrame(int port, double time, const SimulatedCanFrame& frame, void* raw) {
  if (!raw || port < 0 || port >= kChannels) return false;
  // The classic ring frame carries eight data bytes: longer simulated
  // frames keep their first eight.
  return encodeClassicRecord(
      {port, frame.id, frame.extended, false, frame.length, frame.data, simTimeStampWord(port, time)},
      static_cast<std::uint8_t*>(raw));
}

void CANBackendKorva::clearSimFrames() { queue_.clear(); }

bool CANBackendKorva::hasSimFrames() const { return !queue_.empty(); }

bool CANBackendKorva::popSimFrame(double time, void* raw) {
  std::array<std::uint8_t, kCanRawFrameBytes> record;
  if (!raw || !queue_.pop(record)) return false;
  auto* bytes = static_cast<std::uint8_t*>(raw);
  std::memset(bytes, 0, kCanRawFrameBytes);
  const std::uint32_t word1 = wordAt(record.data(), 1);
  const int channel = (word1 & (1u << 31)) ? 3 : (word1 & (1u << 30)) ? 2 : (word1 & (1u << 29)) ? 1 : 0;
  setWordAt(bytes, 0, wordAt(record.data(), 0));
  setWordAt(bytes, 1, word1);
  setWordAt(bytes, 2, simTimeStampWord(channel, time));
  const std::uint32_t n = std::min((word1 >> 24) & 0xFu, kClassicDataBytes);
  for (std::uint32_t i = 0; i < n; ++i) bytes[12 + i] = record[12 + n - 1 - i];
  return true;
}

void CANBackendKorva::pushSimFrame(const void* record) { queue_.push(record); }

CanFrameTime CANBackendKorva::simFrameTime(const void* raw) const {
  if (!raw) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(raw);
  const std::optional<int> channel = channelOfPort(wordAt(bytes, 1) >> 28);
  if (!channel) return {};
  const std::uint64_t ticks =
      (std::uint64_t{time_[static_cast<std::size_t>(*channel)].highWord} << 32) | wordAt(bytes, 2);
  return timeOfTicks(ticks);
}

CanBackendViews createCANBackend(int board) {
  const int archetype = getBoardMgr().part<BoardIdentity>(board)->getArchetype();
  if (archetype == kArchetypeCanFd) {
    auto backend = std::make_shared<CANBackendKorvaFD>(board);
    return {backend, backend};
  }
  if (archetype == kArchetypeNetworkNode && g_simulatedMode.load()) {
    auto backend = std::make_shared<CANBackendSocket>(board, std::make_shared<SocketCANImplMock>(board));
    return {backend, backend};
  }
  auto backend = std::make_shared<CANBackendKorva>(board, 0);
  return {backend, backend};
}

int setBoardCanChannelCount(int board, int count) {
  const std::shared_ptr<IfBoardCanProxy> proxy = getBoardMgr().part<BoardBackendAccess>(board)->getCANBackendProxy();
  const int result = proxy ? proxy->setNumberOfChannels(count) : ERR_NOT_SUPPORTED_FUNCTION;
  if (result < 0) KORVA_LOG(LogOnWarning, "BoardId {}: CAN channel count: {}", board, getErrorConstantText(result));
  if (result > 0) KORVA_LOG(LogOnError, "BoardId {}: CAN channel count: {}", board, getErrorConstantText(result));
  return result;
}

}  // namespace can
