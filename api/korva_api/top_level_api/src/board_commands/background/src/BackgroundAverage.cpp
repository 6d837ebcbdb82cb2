// The background averaging: reads the scans being freed from ring 0 and
// feeds each channel's averager.
#include "BackgroundAverage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BackgroundMeasurement.h"
#include "BoardProp.h"
#include "CommandCodes.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "NumericDispatch.h"
#include "TraceResultLog.h"
#include "signatures/ApiEntrySignatures.h"
#include "signatures/SharedSignatures.h"

namespace background {
namespace {

// The positive full-scale limits of the decoded sizes; a sample beyond 90 %
// of them (in magnitude) marks an overload.
constexpr double kFullScale16 = 32767.0;
constexpr double kFullScale24 = 8388607.0;
constexpr double kFullScale32 = 2147483647.0;
// For 16 bits the limit is 0.9 x 32767 = 29490.3, so a raw 29490 still passes and 29491 marks the
// overload.
constexpr double kOverloadShare = 0.9;

// Must name the same sizes as the switch in readChannelSamples: geometryFits and scaleAverager
// skip whatever is not listed here, so a size read there but missing here would be read without a
// bounds check and without a scale.
bool isDecodedSize(std::uint32_t bits) { return bits == 16 || bits == 24 || bits == 32; }

// Caps at the largest 64-bit value instead of wrapping: 2^63 scans of two values would otherwise
// come out as 0 values. The capped count is harmless later, because it is cut down to what the
// channel still needs.
std::uint64_t saturatedProduct(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
  return a * b;
}

// The counts are unsigned, so taking more than needed must give 0 here; the plain difference would
// wrap to a huge number.
std::uint64_t remaining(std::uint64_t needed, std::uint64_t taken) { return taken >= needed ? 0 : needed - taken; }

// `scans` strides on from `position`; a position that passes beyond the end
// goes round to the start, one exactly on the end stays there (the sample
// reader wraps it when it reads there).
std::uint64_t advanceScans(std::uint64_t position, std::uint64_t scans, std::int32_t stride, const BufferInfo& info) {
  if (scans == 0) return position;
  // Relies on geometryFits having passed: a positive stride and a non-empty ring of whole scans
  // make ringScans at least 1, so the divisions here are defined.
  const auto step = static_cast<std::uint64_t>(stride);
  const std::uint64_t ringScans = info.size / step;
  // After j >= 1 steps the scan index is (index + j - 1) mod n + 1, so j
  // counts only modulo the ring (and cannot overflow).
  if (scans > ringScans) scans = (scans - 1) % ringScans + 1;
  // With a ring of 4 scans, 3 scans on from index 3 give 6, which becomes (6 - 1) % 4 + 1 = 2.
  // From index 0, 4 scans on give index 4, the ring end itself, which is kept.
  std::uint64_t index = (position - info.start) / step + scans;
  if (index > ringScans) index = (index - 1) % ringScans + 1;
  return info.start + index * step;
}

// The ring geometry fits the channel: the reader then always moves on and
// never reads outside the ring.
bool geometryFits(const BackGroundAvgState& state, const BufferInfo& info) {
  // Tested before the cast: a negative stride would become a huge unsigned one, and 0 would divide
  // by zero in the modulo below.
  if (state.stride <= 0) return false;
  const auto stride = static_cast<std::uint64_t>(state.stride);
  // The order matters: the end must not lie before the start, or the unsigned difference wraps. A
  // ring of 62 bytes with a stride of 4 leaves a remainder of 2 and does not fit.
  if (info.end < info.start || info.end - info.start != info.size || info.size % stride != 0) return false;
  // The read position has to be the first byte of a scan inside the ring. A position equal to the
  // end is refused here, although advanceScans may return one later.
  if (info.current < info.start || info.current >= info.end || (info.current - info.start) % stride != 0) return false;
  for (const SampleEntry& entry : state.entries) {
    if (!isDecodedSize(entry.bitSize)) continue;
    // The sample must end within its own scan: 16 bits at bit offset 24 need bytes 3 and 4, and 3
    // + 2 = 5 exceeds a stride of 4. Without this the last scan's sample could reach past the ring
    // end.
    if (std::uint64_t{entry.bitOffset} / 8 + entry.bitSize / 8 > stride) return false;
  }
  return true;
}

template <std::uint32_t Bits>
std::int32_t decode(const unsigned char* p) {
  if constexpr (Bits == 16) {
    std::int16_t v;
    // Copied rather than read through a cast pointer, since a sample may lie at any byte address.
    // The copy takes the bytes in the host's order, so the value is little-endian only on a
    // little-endian host.
    std::memcpy(&v, p, sizeof v);
    return v;
  } else if constexpr (Bits == 24) {
    const std::uint32_t u = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
    // Moves the 24 bits to the top of the word and shifts them back arithmetically, which spreads
    // the sign bit: 0x800000 becomes -8388608 and 0xFFFFFF becomes -1.
    return static_cast<std::int32_t>(u << 8) >> 8;
  } else {
    std::int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
}

template <std::uint32_t Bits>
void readRun(std::uint64_t address, std::uint64_t n, std::int32_t stride, double fullScale, bool& overload,
             AveragerIf& averager) {
  // Reads n samples in a straight line without any wrap; readChannelSamples limits n to what lies
  // before the ring end.
  const double limit = kOverloadShare * fullScale;
  const auto* p = reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(address));
  bool over = false;
  for (std::uint64_t i = 0; i < n; ++i, p += stride) {
    const std::int32_t v = decode<Bits>(p);
    // Converted to double before taking the magnitude, because the magnitude of the most negative
    // 32-bit value does not fit into 32 bits.
    over |= std::abs(static_cast<double>(v)) > limit;
    averager.add(v);
  }
  // The flag is only ever raised here, so an overload seen in an earlier run or call is kept.
  if (over) overload = true;
}

// Range scaling of the channel's averager: the mean of the raw values maps
// onto the channel's range. False for a channel without range record.
bool scaleAverager(const BackGroundAvgState& state, AveragerIf& averager, int board) {
  constexpr int kAiRecords = static_cast<int>(std::extent_v<decltype(BOARD_PROP::AiChnProp)>);
  if (state.channel < 0 || state.channel >= kAiRecords) return false;
  const BOARD_PROP* record = getBoardMgr().getBoard(board)->getRawBoard();
  if (!record) return false;
  // The first entry's size sets the scale for the whole channel, so all entries of a channel need
  // the same size for the mean to be right.
  const std::uint32_t bits = state.entries.empty() ? 0 : state.entries.front().bitSize;
  // Other sizes are not read, so their averages need no scale.
  if (!isDecodedSize(bits)) return true;
  const BOARD_AI_CHANNEL_PROP& ai = record->AiChnProp[state.channel];
  const float span = ai.RangeMax - ai.RangeMin;
  const double half = static_cast<double>(span) * 0.5;
  // Positive full scale maps onto half the span: a 16-bit channel of -10 to 10 gets 10 / 32767.
  // The sum stays raw, so setting the scale again on a later call does not disturb samples already
  // added.
  averager.scale = half / (static_cast<double>(std::uint64_t{1} << (bits - 1)) - 1.0);
  // This is the negated middle of the range, and mean() subtracts it. For 0 to 10 it is 5 - 10 =
  // -5, so a raw mean of 0 reads as 5.
  averager.offset = half - static_cast<double>(ai.RangeMax);
  averager.span = static_cast<double>(span);
  return true;
}

// Ends the board's measurement on a ring it cannot read.
std::int32_t refused(int board, int code) {
  // The abnormal-termination callback runs inside this call, so BackgroundAvgAcq_v2 returns right
  // afterwards and does not touch the record again.
  BackGroundAcquisitionError(board, code);
  return code;
}

}  // namespace

void BackGroundAvgState::assign(BackGroundAvgState& state, int channel, int stride,
                                const std::vector<SampleEntry>& entries) {
  state.channel = channel;
  state.stride = stride;
  if (&state.entries != &entries) state.entries = entries;
}

// The address handed out stays valid until that entry is erased, since inserting other names does
// not move the nodes of a map.
bool AvgDataAcq_tag::findChannel(BackGroundAvgState** out, const std::string& name) {
  const auto it = channels.find(name);
  if (it == channels.end()) return false;
  *out = &it->second;
  return true;
}

bool AvgDataAcq_tag::findAdmin(AvgAdmin** out, const std::string& name) {
  const auto it = admins.find(name);
  if (it == admins.end()) return false;
  *out = &it->second;
  return true;
}

AvgDataAcq_tag& getBackgroundAvgState(int board) {
  // Never destroyed before the process ends; the nodes of a map stay where
  // they are, so the records' addresses are stable.
  static std::map<int, AvgDataAcq_tag> records;
  const auto [it, made] = records.try_emplace(board);
  // The averaging callback receives nothing but the record, so this number is its way back to the
  // board's ring and ranges. An existing record is returned as it stands, with its earlier
  // channels and counts.
  if (made) it->second.board = board;
  return it->second;
}

// Looks at the counts alone and not at the admins: a channel that BackgroundAvgAcq_v2 passes over
// for want of an averager keeps its counts, and holds the record incomplete while it still needs
// samples.
bool isBackgroundAvgComplete(const AvgDataAcq_tag& record) {
  return std::all_of(record.channels.begin(), record.channels.end(), [](const auto& channel) {
    const BackGroundAvgState& s = channel.second;
    return s.settlingTaken >= s.settlingNeeded && s.measurementTaken >= s.measurementNeeded;
  });
}

int getBoardBufferInfo(int nBoardNo, BufferInfo* pBufferInfo) {
  korva_trace::BoardBufferInfoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "getBoardBufferInfo", nBoardNo,
                                          pBufferInfo);
  if (!pBufferInfo) return ERR_INTERNAL_ERROR;
  std::int64_t value64 = 0;
  std::int32_t value32 = 0;
  // A warning is logged and the next query runs; an error ends the queries.
  const auto query = [&](int result) { return korva_trace::logResult(trace, result) > 0; };
  if (int r = InternalGetParam_i64(nBoardNo, CMD_BUFFER_START_POINTER, &value64, true); query(r)) return r;
  pBufferInfo->start = static_cast<std::uint64_t>(value64);
  if (int r = InternalGetParam_i32(nBoardNo, CMD_BUFFER_TOTAL_MEM_SIZE, &value32); query(r)) return r;
  pBufferInfo->size = static_cast<std::uint32_t>(value32);
  // Cleared before the next query, so that one which ends with a warning and stores nothing leaves
  // 0, which the check below refuses, and not the previous address.
  value64 = 0;
  if (int r = InternalGetParam_i64(nBoardNo, CMD_BUFFER_END_POINTER, &value64, true); query(r)) return r;
  pBufferInfo->end = static_cast<std::uint64_t>(value64);
  value64 = 0;
  if (int r = InternalGetParam_i64(nBoardNo, CMD_BUFFER_ACT_SAMPLE_POS, &value64, true); query(r)) return r;
  pBufferInfo->current = static_cast<std::uint64_t>(value64);
  if (pBufferInfo->current == 0 || pBufferInfo->size == 0 || pBufferInfo->end == 0) return ERR_INTERNAL_ERROR;
  return ERR_NONE;
}

void readChannelSamples(std::uint64_t count, const BufferInfo& info, const SampleEntry& entry, std::int32_t stride,
                        bool& overload, std::uint64_t firstSample, AveragerIf& averager) {
  if (stride <= 0) return;
  const std::uint64_t step = static_cast<std::uint64_t>(stride);
  const std::uint64_t byteOffset = entry.bitOffset / 8;
  std::uint64_t p = firstSample;
  while (count > 0) {
    // The samples left before the ring end.
    const std::uint64_t limit = info.end + byteOffset;
    // Both p and the limit contain the entry's byte offset, so the difference counts whole scans.
    // In a ring from 1000 to 1016 with stride 4 and the entry at byte 2, p = 1010 gives (1018 -
    // 1010) / 4 = 2 samples.
    const std::uint64_t n = std::min(count, p < limit ? (limit - p) / step : 0);
    switch (entry.bitSize) {
      case 16:
        readRun<16>(p, n, stride, kFullScale16, overload, averager);
        break;
      case 24:
        readRun<24>(p, n, stride, kFullScale24, overload, averager);
        break;
      case 32:
        readRun<32>(p, n, stride, kFullScale32, overload, averager);
        break;
      default:
        break;
    }
    p += n * step;
    // Going back by the ring size keeps the offset within the scan: 1018 becomes 1002 in a 16-byte
    // ring starting at 1000. A first sample that starts on the ring end reads nothing in its first
    // pass and is wrapped here.
    if (p >= info.end) {
      p -= info.size;
    } else if (n == 0) {
      return;  // geometry that does not fit: no progress is possible
    }
    count -= n;
  }
}

std::int32_t calcScan(BackGroundAvgState& state, AvgAdmin& admin, std::uint64_t firstSample, const SampleEntry& entry,
                      std::uint64_t count, std::int32_t stride, const BufferInfo& info) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "calcScan");
  bool overload = admin.overload;
  readChannelSamples(count, info, entry, stride, overload, firstSample, *admin.averager);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "   Starting AvgData.dAvg {}", admin.averager->mean());
  // Counts the samples asked for, not those the averager received. A size that is not decoded
  // therefore still advances, and its channel can finish.
  state.measurementTaken += count;
  admin.overload = overload;
  if (state.settlingTaken >= state.settlingNeeded)
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "   Running AvgData.dAvg {}", admin.averager->mean());
  return ERR_NONE;
}

// For each channel the values of this call go to the settling first, then to the measurement, and
// any surplus is ignored. With 900 of 1000 settling values taken, 300 scans of one entry give 100
// settling and 200 measured values.
std::int32_t BackgroundAvgAcq_v2(std::uint64_t consumablesamples, void* pDataAcq) {
  korva_trace::BackgroundAvgAcqTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "BackgroundAvgAcq_v2",
                                           consumablesamples, pDataAcq);
  if (!pDataAcq) return ERR_INTERNAL_ERROR;
  AvgDataAcq_tag& record = *static_cast<AvgDataAcq_tag*>(pDataAcq);
  if (consumablesamples == 0 || record.channels.empty()) return ERR_NONE;
  const int board = record.board;

  // The ring's geometry, read once per call when a channel measures.
  BufferInfo info;
  bool infoRead = false;
  for (auto& [name, state] : record.channels) {
    const std::uint64_t valuesPerScan = state.entries.size();
    std::uint64_t values = saturatedProduct(consumablesamples, valuesPerScan);

    AvgAdmin* admin = nullptr;
    if (!record.findAdmin(&admin, name) || !admin->averager) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                      "Failed to retrieve Storage Data for Background-Avg for  const char* (const char*)"
                      "(strLogicalName.c_str()) = '{}' ({}),",
                      name, static_cast<const void*>(name.c_str()));
      continue;
    }
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Retrieved AvgAdmin for {} ({} / {}) from {} (pDataAcq) = {}", name,
                    admin->board, admin->channel, pDataAcq, static_cast<const void*>(admin));
    if (state.measurementTaken >= state.measurementNeeded) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Meas finished for this channel");
      continue;
    }

    const std::uint64_t settling = std::min(remaining(state.settlingNeeded, state.settlingTaken), values);
    values -= settling;
    if (settling > 0) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Bd: {} adding Pre - Run Samples: {}", board, settling);
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Bd: {} Presamples still needed {}", board, settling);
      state.settlingTaken += settling;
      if (state.settlingTaken >= state.settlingNeeded)
        KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Bd: {} Now waiting to meas {}", board,
                        remaining(state.measurementNeeded, state.measurementTaken));
    }
    // Also catches a channel without entries, whose value count is 0, before the divisions by
    // valuesPerScan below.
    if (values == 0 || state.settlingTaken < state.settlingNeeded) continue;
    const std::uint64_t measured = std::min(remaining(state.measurementNeeded, state.measurementTaken), values);

    if (!scaleAverager(state, *admin->averager, board)) return refused(board, ERR_INTERNAL_ERROR);
    if (!infoRead) {
      if (const int result = korva_trace::logResult(trace, getBoardBufferInfo(board, &info)))
        return refused(board, result);
      infoRead = true;
    }
    // Checked for each channel, because stride and entries belong to the channel while the ring
    // data is shared. Channels earlier in name order may already have added their samples when a
    // later one is refused.
    if (!geometryFits(state, info)) return refused(board, korva_trace::logResult(trace, ERR_INTERNAL_ERROR));

    // The settling values of this call lie before the measured ones.
    std::uint64_t position = advanceScans(info.current, settling / valuesPerScan, state.stride, info);
    const std::uint64_t wholeScans = measured / valuesPerScan;
    // Two entries per scan, one settling value left and 3 scans give 5 measured values: 2 whole
    // scans and 1 single. The single one is the second entry of the first scan, and the whole
    // scans start one scan later.
    const std::uint64_t single = measured % valuesPerScan;
    if (single > 0) {
      // The tail of the scan at which the settling stopped.
      for (std::uint64_t k = valuesPerScan - single; k < valuesPerScan; ++k) {
        const SampleEntry& entry = state.entries[k];
        KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Bd: {} adding Meas Samples: {} / {}", board, 1, k);
        calcScan(state, *admin, position + entry.bitOffset / 8, entry, 1, state.stride, info);
      }
      position = advanceScans(position, 1, state.stride, info);
    }
    // Reads one entry through all whole scans before the next entry; the sum does not depend on
    // that order. With no whole scans the calls add nothing.
    for (std::uint64_t k = 0; k < valuesPerScan; ++k) {
      const SampleEntry& entry = state.entries[k];
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Bd: {} adding Meas Samples: {} / {}", board, wholeScans, k);
      calcScan(state, *admin, position + entry.bitOffset / 8, entry, wholeScans, state.stride, info);
    }
  }
  return ERR_NONE;
}

}  // namespace background
