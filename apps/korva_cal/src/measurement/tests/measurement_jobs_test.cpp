// The measurement jobs on small blocks of a few scans: sample conversion
// by width, the samples' place in the scan checked before anything is
// read, the counter and digital readings, the CAN frame walk, and what a
// job leaves in the store.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "can_frame_reader.h"
#include "meas_details.h"
#include "meas_results.h"
#include "measurement_job.h"

namespace korva_cal {
namespace {

// The arguments run type, bit offset, bit size, index, while the entry calls of the facade test
// pass the index second. Offsets are in bits, so 16 means byte 2 of the scan.
ScanEntry entry(std::int32_t type, std::int32_t bitOffset, std::int32_t bitSize, std::int32_t index = 0) {
  ScanEntry e;
  e.type = type;
  e.index = index;
  e.bitOffset = bitOffset;
  e.bitSize = bitSize;
  return e;
}

// Scans of `stride` bytes; each given scan's bytes from its start.
std::vector<std::uint8_t> scans(std::size_t stride, const std::vector<std::vector<std::uint8_t>>& contents) {
  // Bytes that no content covers keep the filler 0x5A, not zero, so a sample read from the wrong
  // place shows up in the value.
  std::vector<std::uint8_t> block(stride * contents.size(), 0x5A);
  // The copy is not bounded by the stride: a content longer than it would spill into the next
  // scan, or past the block for the last one.
  for (std::size_t s = 0; s < contents.size(); ++s)
    std::copy(contents[s].begin(), contents[s].end(), block.begin() + static_cast<std::ptrdiff_t>(s * stride));
  return block;
}

// Each test gets its own empty store, details and log. The jobs here run on the test's thread, so
// `lines` needs no lock, and the log captures the fixture, so a job must not outlive it.
class Jobs : public ::testing::Test {
 protected:
  MeasLog log() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
  std::shared_ptr<MeasResults> results = std::make_shared<MeasResults>();
  std::shared_ptr<MeasDetails> details = std::make_shared<MeasDetails>();
  std::vector<std::string> lines;
};

TEST_F(Jobs, AnalogSamplesConvertByTheirWidth) {
  struct Case {
    int bits;
    std::vector<std::uint8_t> bytes;
    double raw;
  };
  // Samples are little-endian and signed: 34 12 reads as 0x1234, and the 24-bit 00 00 80 is
  // 0x800000, which sign-extends to -8388608. The extremes of a width show a missing or misplaced
  // sign bit.
  const Case cases[] = {
      {24, {0xFF, 0xFF, 0xFF}, -1},
      {24, {0x00, 0x00, 0x80}, -8388608},
      {24, {0xFF, 0xFF, 0x7F}, 8388607},
      {16, {0x00, 0x80}, -32768},
      {16, {0x34, 0x12}, 0x1234},
      {32, {0xFF, 0xFF, 0xFF, 0x7F}, 2147483647},
      {32, {0x00, 0x00, 0x00, 0x80}, -2147483648.0},
  };
  for (const Case& c : cases) {
    // The sample sits at byte 2 of a 6-byte scan, after two bytes of
    // another channel; scale 0.5, offset 1.
    std::vector<std::uint8_t> scan = {0x11, 0x22};
    scan.insert(scan.end(), c.bytes.begin(), c.bytes.end());
    // Two equal scans show that the second sample is found by the stride. A 32-bit sample fills
    // bytes 2 to 5, right up to the scan's end.
    const std::vector<std::uint8_t> block = scans(6, {scan, scan});
    KorvaCalAnalogJob job("AI0", entry(ScanEntry::kAnalog, 16, c.bits), 0.5, 1, details, results, false, log());
    // Raw -1 gives -1 * 0.5 + 1 = 0.5. Scale and offset are exact in binary, so the doubles can be
    // compared for equality.
    EXPECT_EQ(job.evaluate(block, 6, 2), (std::vector<double>{c.raw * 0.5 + 1, c.raw * 0.5 + 1})) << c.bits;
  }
  EXPECT_TRUE(lines.empty());
}

TEST_F(Jobs, AnAnalogJobFeedsItsEvaluators) {
  // The 16-bit sample sits at byte 2, so the four scans read 1, 2, 3 and 4.
  const std::vector<std::uint8_t> block = scans(4, {{0, 0, 1, 0}, {0, 0, 2, 0}, {0, 0, 3, 0}, {0, 0, 4, 0}});
  details->blockSize = 4;
  KorvaCalAnalogJob job("AI0", entry(ScanEntry::kAnalog, 16, 16), 1, 0, details, results, true, log());
  job.evaluate(block, 4, 4);
  EXPECT_EQ(results->resultText("AI0", "MIN"), "1");
  EXPECT_EQ(results->resultText("AI0", "MAX"), "4");
  EXPECT_EQ(results->resultText("AI0", "AVG"), "2.5");
  // The root of (1 + 4 + 9 + 16) / 4 = 7.5, printed with six significant digits.
  EXPECT_EQ(results->resultText("AI0", "RMS"), "2.73861");
  EXPECT_EQ(results->resultText("AI0", "ACT"), "4");
  EXPECT_EQ(results->referenceChannel(), "AI0");
}

TEST_F(Jobs, CountersAndGroupsReadTheirOwnWidth) {
  struct Case {
    const char* what;
    std::int32_t type;
    int bits;  // counter sample size or group width
    std::vector<std::uint8_t> bytes;
    double value;
  };
  // Signedness depends on the kind and the width: a 32-bit counter of all ones is -1, but a 16-bit
  // FE FF stays 65534 and a 32-bit group of all ones stays 4294967295. In the 64-bit case only
  // byte 4 is set, which gives 2^32 and would read as 0 if the upper half were dropped.
  const Case cases[] = {
      {"32-bit counter", ScanEntry::kCounter, 32, {0xFF, 0xFF, 0xFF, 0xFF}, -1},
      {"16-bit counter", ScanEntry::kCounter, 16, {0xFE, 0xFF}, 65534},
      {"64-bit board counter", ScanEntry::kBoardCounter, 64, {0, 0, 0, 0, 1, 0, 0, 0}, 4294967296.0},
      {"width-32 group", ScanEntry::kDigital, 32, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
      {"width-8 group", ScanEntry::kDigital, 8, {0xCD}, 205},
  };
  for (const Case& c : cases) {
    // The sample is the last thing of the last scan: a wider read than its
    // size would run past the block.
    const std::size_t stride = 1 + c.bytes.size();
    std::vector<std::uint8_t> scan = {0x77};
    scan.insert(scan.end(), c.bytes.begin(), c.bytes.end());
    const std::vector<std::uint8_t> block = scans(stride, {scan, scan, scan});
    std::unique_ptr<KorvaCalMeasurementJob> job;
    // A group takes its width twice, as the entry's bit size and as an argument of its own; both
    // must agree.
    if (c.type == ScanEntry::kDigital)
      job = std::make_unique<KorvaCalDigitalGroupJob>("DI0", entry(c.type, 8, c.bits), results, true, c.bits, log());
    else
      job = std::make_unique<KorvaCalCounterJob>("CNT0", entry(c.type, 8, c.bits), results, true, log());
    EXPECT_EQ(job->evaluate(block, static_cast<std::int32_t>(stride), 3), std::vector<double>(3, c.value)) << c.what;
  }
  EXPECT_TRUE(lines.empty());
}

TEST_F(Jobs, AWidth8GroupMasksTheBitsAboveItsByte) {
  // Read by a 32-bit word, the group's neighbours would come along.
  const std::vector<std::uint8_t> block = scans(4, {{0xCD, 0xFF, 0xFF, 0xFF}});
  // The whole little-endian word would be 0xFFFFFFCD; only the low byte, 0xCD = 205, belongs to
  // the group.
  KorvaCalDigitalGroupJob job("DIG0", entry(ScanEntry::kDigital, 0, 8), results, true, 8, log());
  EXPECT_EQ(job.mask(), 0xFF);
  EXPECT_EQ(job.evaluate(block, 4, 1), std::vector<double>{205});
}

TEST_F(Jobs, ASampleOutsideTheScanYieldsNothingAndIsSaidOnce) {
  struct Case {
    const char* what;
    std::int32_t bitOffset;
    std::int32_t stride;
    std::uint32_t count;
    std::size_t blockBytes;
  };
  // Both jobs must fail in each case. At bit 48 the sample starts in byte 6 of 8, so the 24-bit
  // one needs bytes 6 to 8 and the 32-bit one bytes 6 to 9. Three scans of 8 bytes need 24, but
  // the block has 16.
  const Case cases[] = {
      // A group word that begins past the scan.
      {"offset past the scan", 8 * 32, 8, 2, 16},
      {"sample across the scan's end", 48, 8, 2, 16},
      {"scan size 0", 0, 0, 2, 16},
      {"negative stride", 0, -8, 2, 16},
      {"scans beyond the block", 0, 8, 3, 16},
      {"negative offset", -8, 8, 2, 16},
  };
  for (const Case& c : cases) {
    lines.clear();
    // Filled with ones, so that a sample read in spite of the check could not pass for the zeros
    // expected below.
    const std::vector<std::uint8_t> block(c.blockBytes, 0xFF);
    KorvaCalDigitalGroupJob group("DI0", entry(ScanEntry::kDigital, c.bitOffset, 32), results, true, 32, log());
    KorvaCalAnalogJob analog("AI0", entry(ScanEntry::kAnalog, c.bitOffset, 24), 1, 0, details, results, true, log());
    // The second pass repeats the failure on the same jobs; the log must still hold one line per
    // job, two in all.
    for (int block_ = 0; block_ < 2; ++block_) {
      EXPECT_TRUE(group.evaluate(block, c.stride, c.count).empty()) << c.what;
      EXPECT_TRUE(analog.evaluate(block, c.stride, c.count).empty()) << c.what;
    }
    ASSERT_EQ(lines.size(), 2u) << c.what;
    EXPECT_EQ(lines[0].rfind("WARNING: DI0: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("WARNING: AI0: ", 0), 0u) << lines[1];
    EXPECT_EQ(results->resultText("DI0", "ACT"), "00000000") << "no evaluator ran: " << c.what;
  }
}

TEST_F(Jobs, AnAnalogSizeWithoutConverterYieldsNothing) {
  const std::vector<std::uint8_t> block(16, 0x01);
  // The sample lies well inside the 8-byte scan, so it is the size of 18 bits that is refused, not
  // the place.
  KorvaCalAnalogJob job("AI2", entry(ScanEntry::kAnalog, 0, 18), 1, 0, details, results, true, log());
  EXPECT_TRUE(job.evaluate(block, 8, 2).empty());
  EXPECT_TRUE(job.evaluate(block, 8, 2).empty());
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(results->resultText("AI2", "MAX"), "0");
}

TEST_F(Jobs, ChannelIndexOfAName) {
  struct Case {
    const char* name;
    int index;
  };
  // The index is the number that ends the name. Without digits at the end it is -1, and so it is
  // for 99999999999, which does not fit 32 bits.
  const Case cases[] = {{"AI12", 12}, {"SubCNT0", 0}, {"DIG", -1}, {"G1a", -1}, {"DI99999999999", -1}};
  for (const Case& c : cases) {
    KorvaCalCounterJob job(c.name, entry(ScanEntry::kCounter, 0, 32), results, false, log());
    EXPECT_EQ(job.channelIndex(), c.index) << c.name;
  }
}

TEST_F(Jobs, AGroupNameWithTrailingLettersBuildsItsJob) {
  // Once thrown out of the constructor, this ended the whole start.
  KorvaCalDigitalGroupJob job("G1a", entry(ScanEntry::kDigital, 0, 8), results, true, 8, log());
  EXPECT_EQ(job.evaluate(scans(1, {{0x01}}), 1, 1), std::vector<double>{1});
  // The name gives index -1, and the channels count from index times width: bit 0 is -1 * 8 + 0 =
  // -8.
  EXPECT_EQ(results->resultText("DI-8", "AVG"), "1");
  EXPECT_EQ(lines.size(), 1u);
}

// The frames a read hands over, in the order the board received them.
class FixedFrames : public CanFrameReader {
 public:
  // `reported`: the count the read answers, when not the frames written.
  explicit FixedFrames(std::vector<BOARD_CAN_FD_FRAME_NG> frames, std::optional<std::int32_t> reported = {})
      : frames_(std::move(frames)), reported_(reported) {}
  // Frames are not used up, so each read hands over the same ones. The count can differ from what
  // was copied to `out`, and the read itself always succeeds.
  int readCANNg(int, BOARD_CAN_FD_FRAME_NG* out, std::int32_t maxCount, std::int32_t& count) override {
    const std::size_t n = std::min(frames_.size(), static_cast<std::size_t>(maxCount));
    std::copy_n(frames_.begin(), n, out);
    count = reported_.value_or(static_cast<std::int32_t>(n));
    return 0;
  }

 private:
  std::vector<BOARD_CAN_FD_FRAME_NG> frames_;
  // Empty means the number of frames copied. A plain 0 could not stand for that, as 0 is itself a
  // count to report.
  std::optional<std::int32_t> reported_;
};

// The low byte of the id is also the only data byte, so a result text tells which frame was kept.
BOARD_CAN_FD_FRAME_NG frame(std::uint8_t port, std::uint32_t id) {
  BOARD_CAN_FD_FRAME_NG f{};
  f.Port = port;
  f.Id = id;
  f.DataLength = 1;
  f.Data[0] = static_cast<std::uint8_t>(id);
  return f;
}

TEST_F(Jobs, EachUsedCanChannelKeepsItsNewestFrame) {
  // Port 0 receives ids 1 and 3, port 1 receives 2 and 5, so 3 and 5 are the newest. Port 2 is not
  // among the used channels, and its frame 4 must be dropped.
  auto reader =
      std::make_shared<FixedFrames>(std::vector{frame(0, 1), frame(1, 2), frame(0, 3), frame(2, 4), frame(1, 5)});
  KorvaCalCANJob job(reader, 0, {0, 1}, results, log());
  EXPECT_EQ(job.name(), "CAN");
  // The frames come from the reader, not from the scans, so an empty block with stride 0 is valid
  // input here.
  EXPECT_TRUE(job.evaluate({}, 0, 0).empty());
  EXPECT_EQ(results->resultText("CAN1", "LASTFRAME"), "MSG:05, DLEN:01, DATA: 05");
  EXPECT_EQ(results->resultText("CAN0", "LASTFRAME"), "MSG:03, DLEN:01, DATA: 03");
  EXPECT_EQ(results->resultText("CAN2", "LASTFRAME"), "No result");
}

TEST_F(Jobs, AReadWithoutFramesChangesNothing) {
  // Id 9 differs from the id 1 the reader writes, so the text below shows whether the stored frame
  // was replaced.
  results->access().channelResults("CANFD0").lastFrame = frame(0, 9);
  // A negative count is no frames.
  for (std::int32_t reported : {0, -4}) {
    // The reader fills in a frame although it reports none: the job must go by the count, not by
    // what the buffer holds.
    KorvaCalCANFDJob job(std::make_shared<FixedFrames>(std::vector{frame(0, 1)}, reported), 0, {0}, results, log());
    job.evaluate({}, 0, 0);
    EXPECT_EQ(results->resultText("CANFD0", "LASTFRAME"), "MSG:09, DLEN:01, DATA: 09") << reported;
  }
}

}  // namespace
}  // namespace korva_cal
