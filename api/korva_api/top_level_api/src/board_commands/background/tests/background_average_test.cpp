// The background averaging over a memory ring: which samples it takes, how
// it scales and decodes them, and the ring geometry it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "ApiErrorCodes.h"
#include "BackgroundAverage.h"
#include "BackgroundMeasurement.h"
#include "background_fixture.h"

namespace background_test {
namespace {

using background::AvgDataAcq_tag;
using background::BackgroundAvgAcq_v2;
using background::BackGroundAvgState;
using background::SampleEntry;

// Writes in the host's byte order, the same order in which the 16-bit decoder copies its bytes.
void put16(unsigned char* p, std::int16_t v) { std::memcpy(p, &v, sizeof v); }

// The termination callback is a plain function registered with a null context, so it finds the
// running test's list through this pointer, which SetUp sets anew for each test.
std::vector<std::string>* g_averagingTerminations = nullptr;
void averagingTerminated(void*, std::int32_t board, std::int32_t code) {
  g_averagingTerminations->push_back(std::to_string(board) + ":" + std::to_string(code));
}

// Works on board 0's averaging record, which lives as long as the process. Its channels and admins
// are therefore cleared before and after each test, or counts would leak into the next one.
class BackgroundAverageTest : public BackgroundFixture {
 protected:
  void SetUp() override {
    BackgroundFixture::SetUp();
    g_averagingTerminations = &terminations;
    record().channels.clear();
    record().admins.clear();
    // The tests call the averaging directly; the registration is there so that a refusal has a
    // measurement to end, which the tests see as a cleared callback and an entry in the
    // terminations.
    state(0).setFreeSamplesCallback(&BackgroundAvgAcq_v2);
    state(0).setDataAcq(&record());
    state(0).setAbnormalTermination(&averagingTerminated, nullptr);
  }
  void TearDown() override {
    record().channels.clear();
    record().admins.clear();
    BackgroundFixture::TearDown();
  }
  static AvgDataAcq_tag& record() { return background::getBackgroundAvgState(0); }

  // A channel "AI<channel>" of the given entries, stride and counts, with a
  // fresh averager.
  BackGroundAvgState& addChannel(int channel, std::vector<SampleEntry> entries, std::int32_t stride,
                                 std::uint64_t settling, std::uint64_t measurement) {
    // The channel and its admin must share this key, because the averaging looks the admin up by
    // the channel's name.
    const std::string name = "AI" + std::to_string(channel);
    BackGroundAvgState& s = record().channels[name];
    // Does not reset the counts of settled and measured samples; they start at 0 because the
    // record was cleared before the test.
    BackGroundAvgState::assign(s, channel, stride, entries);
    s.settlingNeeded = settling;
    s.measurementNeeded = measurement;
    background::AvgAdmin& admin = record().admins[name];
    admin.board = 0;
    admin.channel = channel;
    admin.averager = std::make_shared<background::Int64RawSampleAverager>();
    return s;
  }
  // Use it only for a channel made by addChannel: an unknown name would insert an admin without
  // averager, and the dereference would fail.
  background::AveragerIf& averager(int channel) { return *record().admins["AI" + std::to_string(channel)].averager; }
  // The call of the free that hands `scans` scans over, and the free's move
  // of the read position.
  int feed(std::uint64_t scans) {
    const int result = BackgroundAvgAcq_v2(scans, &record());
    // The position moves after the callback, since the averaging reads the scans at the position
    // they still have before they are freed.
    rings[0].readScan = (rings[0].readScan + scans) % rings[0].scans();
    return result;
  }
  // Sets the limits from which scaleAverager computes scale, offset and span on the next call that
  // measures.
  void setRange(int channel, float min, float max) {
    g_boardProps[0].AiChnProp[channel].RangeMin = min;
    g_boardProps[0].AiChnProp[channel].RangeMax = max;
  }

  std::vector<std::string> terminations;
};

// The first 512 scans give 512 different values, from -10000 to 18907 - 10000 = 8907, so that a
// run starting at the wrong scan shows up in the sum.
std::int16_t scanValue(std::uint64_t scan) { return static_cast<std::int16_t>((scan * 37) % 20000) - 10000; }

TEST_F(BackgroundAverageTest, SettlesThenMeasuresAcrossFreesAndAroundTheRing) {
  rings[0].shape(512, 4);
  for (std::uint64_t i = 0; i < 512; ++i) put16(rings[0].scan(i), scanValue(i));
  const BackGroundAvgState& s = addChannel(0, {{0, 16}}, 4, 1000, 600);

  struct Step {
    std::uint64_t settled, measured;
    bool complete;
  };
  // The fourth free starts at ring scan 900 - 512 = 388, settles 100 and measures 200: scans 488
  // to 511, then 0 to 175. The sixth needs only 100 of its 300 scans, and the seventh must change
  // nothing.
  const Step steps[] = {{300, 0, false},    {600, 0, false},   {900, 0, false},  {1000, 200, false},
                        {1000, 500, false}, {1000, 600, true}, {1000, 600, true}};
  for (const Step& step : steps) {
    ASSERT_EQ(feed(300), ERR_NONE);
    EXPECT_EQ(s.settlingTaken, step.settled);
    EXPECT_EQ(s.measurementTaken, step.measured);
    EXPECT_EQ(background::isBackgroundAvgComplete(record()), step.complete);
  }
  // The measured samples are the scans 1000..1599 of the stream, which wraps
  // at the ring's 512 scans (the fourth free runs across the ring end).
  std::int64_t sum = 0;
  for (std::uint64_t k = 1000; k < 1600; ++k) sum += scanValue(k % 512);
  EXPECT_EQ(averager(0).sum, sum);
  EXPECT_EQ(averager(0).count, 600u);
  EXPECT_TRUE(terminations.empty());
}

TEST_F(BackgroundAverageTest, ASettlingEndInsideAScanMeasuresTheRestOfThatScan) {
  rings[0].shape(8, 4);
  // Every value its own bit: the sum names the values taken.
  for (std::uint64_t scan = 0; scan < 3; ++scan)
    for (int entry = 0; entry < 2; ++entry)
      put16(rings[0].scan(scan) + 2 * entry, std::int16_t(1 << (2 * scan + entry)));
  BackGroundAvgState& s = addChannel(0, {{0, 16}, {16, 16}}, 4, 3, 100);
  // Leaves one settling value to take. Three scans hold six values, so one settles and five are
  // measured, the first of them in the middle of scan 0.
  s.settlingTaken = 2;

  ASSERT_EQ(feed(3), ERR_NONE);
  EXPECT_EQ(s.settlingTaken, 3u);
  EXPECT_EQ(s.measurementTaken, 5u);
  // Scan 0's second value, then both values of scans 1 and 2.
  EXPECT_EQ(averager(0).sum, 2 + 4 + 8 + 16 + 32);
  EXPECT_EQ(averager(0).count, 5u);
}

TEST_F(BackgroundAverageTest, ASettlingThatEndsOnTheRingEndMeasuresFromTheRingStart) {
  rings[0].shape(4, 4);
  for (std::uint64_t i = 0; i < 4; ++i) put16(rings[0].scan(i), std::int16_t(100 + i));
  // Four settling scans use up the whole ring, so the measuring position is exactly the ring end.
  // The reader has to wrap it before reading, and then finds the ring's first two scans, 100 and
  // 101.
  addChannel(0, {{0, 16}}, 4, 4, 2);
  ASSERT_EQ(feed(6), ERR_NONE);
  EXPECT_EQ(averager(0).sum, 100 + 101);
  EXPECT_EQ(averager(0).count, 2u);
}

struct ScalingCase {
  const char* name;
  std::uint32_t bits;
  float min, max;
  std::int32_t raw;
  double average;
};
// Lets a failure message show the case by its name instead of the bytes of the struct.
void PrintTo(const ScalingCase& c, std::ostream* os) { *os << c.name; }

class Scaling : public BackgroundAverageTest, public testing::WithParamInterface<ScalingCase> {};

TEST_P(Scaling, TheMeanMapsOntoTheRange) {
  const ScalingCase& c = GetParam();
  rings[0].shape(4, 4);
  // Copies the low bytes of the raw value, which come first on a little-endian host; for 24 bits
  // that is three of the four.
  for (std::uint64_t i = 0; i < 4; ++i) std::memcpy(rings[0].scan(i), &c.raw, c.bits / 8);
  setRange(3, c.min, c.max);
  // No settling, and all four scans hold the same raw value, so the mean is that value scaled.
  addChannel(3, {{0, c.bits}}, 4, 0, 4);
  ASSERT_EQ(feed(4), ERR_NONE);
  EXPECT_NEAR(averager(3).mean(), c.average, 1e-9);
  EXPECT_DOUBLE_EQ(averager(3).span, double(c.max) - double(c.min));
}

// Zero raw lands in the middle of the range, so 0 to 10 reads 5 while -10 to 10 reads 0. The
// negative case uses -2147483647, because the scale divides by 2147483647 and so gives exactly -1;
// the lowest 32-bit value would lie just below it.
INSTANTIATE_TEST_SUITE_P(Ranges, Scaling,
                         testing::Values(ScalingCase{"Plus10Minus10FullScale", 16, -10.f, 10.f, 32767, 10.0},
                                         ScalingCase{"Plus10Minus10Zero", 16, -10.f, 10.f, 0, 0.0},
                                         ScalingCase{"ZeroTo10Zero", 24, 0.f, 10.f, 0, 5.0},
                                         ScalingCase{"ZeroTo10FullScale", 24, 0.f, 10.f, 8388607, 10.0},
                                         ScalingCase{"Plus1Minus1NegativeFullScale", 32, -1.f, 1.f, -2147483647, -1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackgroundAverageTest, The24BitScaleIsHalfTheSpanOverTheFullScale) {
  rings[0].shape(4, 4);
  setRange(0, 0.f, 10.f);
  addChannel(0, {{0, 24}}, 4, 0, 4);
  ASSERT_EQ(feed(4), ERR_NONE);
  // Scale and offset depend on the range and the sample size alone, so no samples are written
  // here. Half the span is 5, and the offset is 5 - 10 = -5.
  EXPECT_DOUBLE_EQ(averager(0).scale, 5.0 / 8388607.0);
  EXPECT_DOUBLE_EQ(averager(0).offset, -5.0);
}

struct DecodeCase {
  const char* name;
  std::uint32_t bits;
  std::vector<unsigned char> bytes;
  std::int64_t value;
  std::uint64_t read;
  bool overload;
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Decoding : public BackgroundAverageTest, public testing::WithParamInterface<DecodeCase> {};

TEST_P(Decoding, ReadsSignedLittleEndianSamples) {
  const DecodeCase& c = GetParam();
  rings[0].shape(1, 4);
  std::memcpy(rings[0].scan(0), c.bytes.data(), c.bytes.size());
  // Start, end, size and read position of a ring with a single 4-byte scan. Built by hand, so the
  // reader is tested without the ring queries and without the geometry check.
  background::BufferInfo info{rings[0].start(), rings[0].start() + 4, 4, rings[0].start()};
  background::Int64RawSampleAverager averager;
  bool overload = false;
  background::readChannelSamples(1, info, {0, c.bits}, 4, overload, rings[0].start(), averager);
  EXPECT_EQ(averager.sum, c.value);
  EXPECT_EQ(averager.count, c.read);
  EXPECT_EQ(overload, c.overload);
}

// The 16-bit pair lies on both sides of the limit 29490.3: 0x7332 is 29490 and 0x7333 is 29491.
// Minus 1 in 24 bits would read as 16777215 without the sign extension.
INSTANTIATE_TEST_SUITE_P(
    Samples, Decoding,
    testing::Values(DecodeCase{"Negative24BitFullScale", 24, {0x00, 0x00, 0x80}, -8388608, 1, true},
                    DecodeCase{"Positive24BitFullScale", 24, {0xFF, 0xFF, 0x7F}, 8388607, 1, true},
                    DecodeCase{"Minus1In24Bits", 24, {0xFF, 0xFF, 0xFF}, -1, 1, false},
                    DecodeCase{"Negative16BitFullScale", 16, {0x00, 0x80}, -32768, 1, true},
                    DecodeCase{"Just90PercentOf16Bits", 16, {0x32, 0x73}, 29490, 1, false},
                    DecodeCase{"Beyond90PercentOf16Bits", 16, {0x33, 0x73}, 29491, 1, true},
                    DecodeCase{"Negative32BitFullScale", 32, {0x00, 0x00, 0x00, 0x80}, -2147483648LL, 1, true},
                    DecodeCase{"One32Bit", 32, {0x01, 0x00, 0x00, 0x00}, 1, 1, false},
                    DecodeCase{"EightBitsNotRead", 8, {0x7F}, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackgroundAverageTest, SizesThatAreNotDecodedAreCountedButNeitherReadNorScaled) {
  rings[0].shape(4, 4);
  put16(rings[0].scan(0), 1000);
  setRange(0, -10.f, 10.f);
  setRange(1, -10.f, 10.f);
  // Sizes of 1 and 8 bits pass the geometry check untested and reach the reader, which adds
  // nothing for them.
  const BackGroundAvgState& one = addChannel(0, {{0, 1}}, 4, 0, 4);
  const BackGroundAvgState& eight = addChannel(1, {{0, 8}}, 4, 0, 4);
  ASSERT_EQ(feed(4), ERR_NONE);
  for (int channel : {0, 1}) {
    EXPECT_EQ(averager(channel).count, 0u);
    EXPECT_EQ(averager(channel).scale, 1.0) << "no scale for a size that is not read";
  }
  EXPECT_EQ(one.measurementTaken, 4u);
  EXPECT_EQ(eight.measurementTaken, 4u);
  // Since the unread values are still counted, such a channel completes and does not hold up the
  // whole record.
  EXPECT_TRUE(background::isBackgroundAvgComplete(record()));
}

// Each case spoils one thing in a setup that otherwise fits, a ring of 16 scans with one 16-bit
// entry, and names the code the refusal must carry.
struct RefusalCase {
  const char* name;
  std::function<void(FakeRing&, BackGroundAvgState&)> arrange;
  int code;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusal : public BackgroundAverageTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, EndsTheMeasurementWithoutReading) {
  const RefusalCase& c = GetParam();
  rings[0].shape(16, 4);
  BackGroundAvgState& s = addChannel(0, {{0, 16}}, 4, 0, 8);
  c.arrange(rings[0], s);

  // Called directly and not through feed, so the ring stays as the case arranged it.
  EXPECT_EQ(BackgroundAvgAcq_v2(8, &record()), c.code);
  // Exactly one entry: the termination callback ran once, with the same code that the averaging
  // returned.
  EXPECT_EQ(terminations, (std::vector<std::string>{"0:" + std::to_string(c.code)}));
  EXPECT_EQ(state(0).freeSamplesCallback(), nullptr);
  // The checks come before the first read, so a refused channel has added no sample.
  EXPECT_EQ(averager(0).count, 0u);
}

// Most cases fail in geometryFits, such as 62 bytes that are no multiple of 4. The channel without
// range record stops earlier, in scaleAverager, and the empty ring in getBoardBufferInfo because
// its size is 0. The last two hand on the error of the failing query itself.
INSTANTIATE_TEST_SUITE_P(
    Geometry, Refusal,
    testing::Values(
        RefusalCase{"StrideZero", [](FakeRing&, BackGroundAvgState& s) { s.stride = 0; }, ERR_INTERNAL_ERROR},
        RefusalCase{"NegativeStride", [](FakeRing&, BackGroundAvgState& s) { s.stride = -4; }, ERR_INTERNAL_ERROR},
        RefusalCase{"RingNotWholeStrides", [](FakeRing& r, BackGroundAvgState&) { r.memory.resize(62); },
                    ERR_INTERNAL_ERROR},
        RefusalCase{"PositionOffTheScanGrid",
                    [](FakeRing& r, BackGroundAvgState& s) {
                      // The 64 bytes are a whole number of 8-byte strides, so the ring size passes
                      // and only the position, 4 bytes in, breaks the grid.
                      s.stride = 8;
                      r.readScan = 1;  // 4 bytes into the ring
                    },
                    ERR_INTERNAL_ERROR},
        RefusalCase{"SampleReachesPastItsScan",
                    [](FakeRing&, BackGroundAvgState& s) {
                      // Bytes 3 and 4 of a 4-byte scan: 3 + 2 = 5 is past the stride.
                      s.entries = {{24, 16}};
                    },
                    ERR_INTERNAL_ERROR},
        RefusalCase{"ChannelWithoutRangeRecord", [](FakeRing&, BackGroundAvgState& s) { s.channel = 40; },
                    ERR_INTERNAL_ERROR},
        RefusalCase{"EmptyRing", [](FakeRing& r, BackGroundAvgState&) { r.memory.clear(); }, ERR_INTERNAL_ERROR},
        RefusalCase{"StartPointerNotAssigned", [](FakeRing& r, BackGroundAvgState&) { r.startResult = 100301; },
                    100301},
        RefusalCase{"ReadPositionOverrun", [](FakeRing& r, BackGroundAvgState&) { r.positionResult = 1794; },
                    ERR_BUFFER_OVERWRITE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackgroundAverageTest, AGeometryWarningIsNotARefusal) {
  rings[0].shape(4, 4);
  put16(rings[0].scan(0), 7);
  // A negative code is a warning: getBoardBufferInfo goes on to the next query and finally answers
  // 0, so the measurement runs on.
  rings[0].sizeResult = -100301;
  addChannel(0, {{0, 16}}, 4, 0, 1);
  EXPECT_EQ(feed(1), ERR_NONE);
  EXPECT_EQ(averager(0).sum, 7);
  EXPECT_TRUE(terminations.empty());
}

TEST_F(BackgroundAverageTest, NothingToDoAndMissingRecords) {
  EXPECT_EQ(BackgroundAvgAcq_v2(5, nullptr), ERR_INTERNAL_ERROR);
  rings[0].shape(4, 4);
  put16(rings[0].scan(0), 9);
  const BackGroundAvgState& kept = addChannel(1, {{0, 16}}, 4, 0, 1);
  EXPECT_EQ(BackgroundAvgAcq_v2(0, &record()), ERR_NONE);
  EXPECT_EQ(kept.measurementTaken, 0u);
  EXPECT_TRUE(calls.empty()) << "no ring query for 0 scans";

  // A channel without admin is passed over; the others measure.
  BackGroundAvgState& orphan = record().channels["AI0"];
  BackGroundAvgState::assign(orphan, 0, 4, {{0, 16}});
  // "AI0" comes before "AI1" in the map, so the loop meets the channel without admin first and has
  // to carry on past it.
  orphan.measurementNeeded = 1;
  EXPECT_EQ(feed(1), ERR_NONE);
  EXPECT_EQ(orphan.measurementTaken, 0u);
  EXPECT_EQ(kept.measurementTaken, 1u);
  EXPECT_EQ(averager(1).sum, 9);
}

TEST_F(BackgroundAverageTest, RecordsAreMadeOnceAndFoundByName) {
  // A board other than the fixture's, so the record is not touched by the clearing in SetUp and
  // TearDown.
  AvgDataAcq_tag& a = background::getBackgroundAvgState(5);
  EXPECT_EQ(a.board, 5);
  a.callerValue = 11;
  EXPECT_EQ(&background::getBackgroundAvgState(5), &a);
  EXPECT_EQ(background::getBackgroundAvgState(5).callerValue, 11);
  BackGroundAvgState* found = nullptr;
  background::AvgAdmin* admin = nullptr;
  EXPECT_FALSE(a.findChannel(&found, "AI0"));
  EXPECT_FALSE(a.findAdmin(&admin, "AI0"));
  // A miss must leave the caller's pointer as it was.
  EXPECT_EQ(found, nullptr);
  a.channels["AI0"];
  a.admins["AI0"];
  EXPECT_TRUE(a.findChannel(&found, "AI0"));
  EXPECT_TRUE(a.findAdmin(&admin, "AI0"));
  EXPECT_EQ(found, &a.channels["AI0"]);
  EXPECT_EQ(admin, &a.admins["AI0"]);
  // The record outlives the test, so its entries are removed here by hand.
  a.channels.clear();
  a.admins.clear();
}

}  // namespace
}  // namespace background_test

// The averager's mean against exact fractions: 7/3 for 1, 2, 4, and
// 0.5 x 7/3 - 1 = 1/6 scaled; an averager without samples measured nothing.
TEST(Int64RawSampleAverager, MeanOfItsSamplesScaledAndNaNWithoutSamples) {
  background::Int64RawSampleAverager averager;
  EXPECT_TRUE(std::isnan(averager.mean()));
  for (std::int32_t raw : {1, 2, 4}) averager.add(raw);
  EXPECT_DOUBLE_EQ(averager.mean(), 7.0 / 3.0);
  // Scale and offset are applied when the mean is asked for, not when a sample is added, so
  // setting them after the samples still takes effect.
  averager.scale = 0.5;
  averager.offset = 1.0;
  EXPECT_DOUBLE_EQ(averager.mean(), 1.0 / 6.0);
  averager.reset();
  EXPECT_TRUE(std::isnan(averager.mean()));
  // reset() drops the samples alone; a caller that starts a new average keeps its scaling.
  EXPECT_EQ(averager.scale, 0.5);
  EXPECT_EQ(averager.offset, 1.0);
}
