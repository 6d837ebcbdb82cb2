// The background averaging: the self tests and self calibrations measure DC
// values by averaging, per channel, a number of raw samples taken after a
// number of settling samples. They fill the board's averaging record, one
// channel state and one admin per logical channel name, and register
// BackgroundAvgAcq_v2 as the board's free-samples callback; each free of
// scans then reads the scans being freed straight from the acquisition
// ring, skips the settling samples and feeds the measurement samples into
// the channel's averager, scaled into the channel's range units.
//
// The records have no lock of their own: they are set up, fed and read
// under the API lock.
#pragma once
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace balance {
struct TestCase;
}

namespace background {

// An averager of raw samples: mean = scale x sum / count - offset.
class AveragerIf {
 public:
  virtual ~AveragerIf() = default;
  virtual void add(std::int32_t raw) = 0;
  // NaN without samples: an averager that saw nothing has measured nothing,
  // and a 0.0 would pass any offset limit.
  virtual double mean() const = 0;
  // Sum and count back to 0; scale, offset and span stay.
  virtual void reset() = 0;

  double scale = 1.0;
  double offset = 0.0;
  double span = 0.0;
  std::int64_t sum = 0;
  std::uint64_t count = 0;
};

class Int64RawSampleAverager final : public AveragerIf {
 public:
  void add(std::int32_t raw) override {
    sum += raw;
    ++count;
  }
  double mean() const override {
    if (count == 0) return std::numeric_limits<double>::quiet_NaN();
    return scale * (static_cast<double>(sum) / static_cast<double>(count)) - offset;
  }
  void reset() override {
    sum = 0;
    count = 0;
  }
};

// Where one sample of a channel lies inside a scan: the bit offset of a
// scan-descriptor entry and its size in bits (16, 24 and 32 are decoded).
struct SampleEntry {
  std::uint32_t bitOffset = 0;
  std::uint32_t bitSize = 0;
};

// The averaging state of one channel; counts are in samples of this
// channel ("values"), E = entries.size() of them in every scan.
struct BackGroundAvgState {
  std::vector<SampleEntry> entries;
  std::int32_t stride = 0;   // bytes from one scan to the next in the ring
  std::int32_t channel = 0;  // the AI channel whose range scales the average
  std::uint64_t settlingNeeded = 0;
  std::uint64_t settlingTaken = 0;
  std::uint64_t measurementNeeded = 0;
  std::uint64_t measurementTaken = 0;

  // Channel, stride and entries; the counts are left alone.
  static void assign(BackGroundAvgState& state, int channel, int stride, const std::vector<SampleEntry>& entries);
};

struct AvgAdmin {
  std::int32_t board = 0;
  std::int32_t channel = 0;
  std::shared_ptr<AveragerIf> averager;
  // Some measurement sample lay beyond 90 % of full scale.
  bool overload = false;
  std::int64_t callerData = 0;  // the callers' own field
  // The balance check's test case this channel measures in the current
  // round; null outside a balance check.
  balance::TestCase* testCase = nullptr;
};

// The averaging record of one board (the `pDataAcq` of its measurement).
struct AvgDataAcq_tag {
  std::int32_t board = 0;
  std::int32_t callerValue = 0;  // the callers' own fields
  bool callerFlag = false;
  std::map<std::string, BackGroundAvgState> channels;
  std::map<std::string, AvgAdmin> admins;

  // On a hit the entry's address goes to `out` and the answer is true; a
  // miss stores nothing.
  bool findChannel(BackGroundAvgState** out, const std::string& name);
  bool findAdmin(AvgAdmin** out, const std::string& name);
};

// The board's record in the process-wide map, made {board, 0, false, no
// channels} on first use and kept for the life of the process.
AvgDataAcq_tag& getBackgroundAvgState(int board);

// Every channel has taken its settling and measurement samples (true
// without channels).
bool isBackgroundAvgComplete(const AvgDataAcq_tag& record);

// The free-samples callback of the averaging: `consumablesamples` scans are
// about to be freed on the board of `pDataAcq` (an AvgDataAcq_tag). 100010
// for a null record. A ring whose geometry cannot be read, or whose
// geometry does not fit a channel (stride 0, a ring that is no whole number
// of scans, a read position off the scan grid or outside the ring, a
// sample reaching past its scan, a channel index without range record),
// ends the board's measurement through BackGroundAcquisitionError with the
// error, which is returned.
std::int32_t BackgroundAvgAcq_v2(std::uint64_t consumablesamples, void* pDataAcq);

// The geometry and read position of ring 0.
struct BufferInfo {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint32_t size = 0;
  std::uint64_t current = 0;
};

// Start, size, end and read position of ring 0 through the numeric switch:
// the first error is returned at once; 100010 when the position, the size
// or the end is 0, or for a null output.
int getBoardBufferInfo(int nBoardNo, BufferInfo* pBufferInfo);

// Adds `count` samples of one entry, the first at `firstSample`, one stride
// apart and continuing at the ring start past its end, to the admin's
// averager and counts them as measurement samples. Always 0.
std::int32_t calcScan(BackGroundAvgState& state, AvgAdmin& admin, std::uint64_t firstSample, const SampleEntry& entry,
                      std::uint64_t count, std::int32_t stride, const BufferInfo& info);

// The sample reader of calcScan, for geometry that fits (see
// BackgroundAvgAcq_v2): samples of 16, 24 and 32 bits are decoded as signed
// little-endian values and added; other sizes are not read. `overload` is
// set by a sample beyond 90 % of its size's full scale.
void readChannelSamples(std::uint64_t count, const BufferInfo& info, const SampleEntry& entry, std::int32_t stride,
                        bool& overload, std::uint64_t firstSample, AveragerIf& averager);

}  // namespace background
