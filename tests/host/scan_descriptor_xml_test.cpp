// The scan descriptor documents of a simulated 4130 LV with a ring, and the
// simulator's samples in that ring: each used AI channel's sample lies
// exactly where "BoardId0/AIAll" "ScanDescriptor_v3" says, and nothing is
// written anywhere else in the scan.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <thread>
#include <vector>

#include "sim_support.h"

namespace korva_host {
namespace {

constexpr int kSampleRate = 10000;
const int kUsedChannels[] = {0, 1, 5};

struct Sample {
  unsigned pos, offset, size, index;
  bool operator==(const Sample&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Sample& s) {
  return os << "{pos " << s.pos << ", offset " << s.offset << ", size " << s.size << ", index " << s.index << "}";
}

// The Samples of each Channel of a scan descriptor document, by channel
// name, and the document's scan size in bits.
struct Described {
  std::map<std::string, std::vector<Sample>> channels;
  std::vector<std::string> order;
  unsigned scanBits = 0;
};

::testing::AssertionResult parse(const std::string& text, int version, Described& out) {
  pugi::xml_document document;
  if (!document.load_string(text.c_str())) return ::testing::AssertionFailure() << "not XML: " << text;
  const pugi::xml_node description = document.child("ScanDescriptor").child("BoardId0").child("ScanDescription");
  if (!description) return ::testing::AssertionFailure() << "no ScanDescription: " << text;
  if (description.attribute("version").as_int() != version)
    return ::testing::AssertionFailure() << "version " << description.attribute("version").value();
  out.scanBits = description.attribute("scan_size").as_uint();
  for (pugi::xml_node channel : description.children("Channel")) {
    const std::string name = channel.attribute("name").value();
    out.order.push_back(name);
    for (pugi::xml_node s : channel.children("Sample"))
      out.channels[name].push_back({s.attribute("pos").as_uint(), s.attribute("offset").as_uint(),
                                    s.attribute("size").as_uint(), s.attribute("index").as_uint()});
  }
  return ::testing::AssertionSuccess();
}

// A 24-bit little-endian two's-complement sample at a bit offset on a byte
// boundary.
int32_t sampleAt(const std::vector<uint8_t>& scan, unsigned bitOffset) {
  const std::size_t at = bitOffset / 8;
  const uint32_t raw = scan[at] | (uint32_t{scan[at + 1]} << 8) | (uint32_t{scan[at + 2]} << 16);
  return static_cast<int32_t>(raw << 8) >> 8;
}

class ScanLayoutOfASimulatedBoard : public OpenSimulated4130Lv {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenSimulated4130Lv::SetUp());
    ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", std::to_string(kSampleRate)), ERR_NONE);
    const TextAnswer count = getText("BoardId0/ai", "channels");
    ASSERT_EQ(count.result, ERR_NONE);
    for (int c = 0; c < std::stoi(count.text); ++c) {
      const bool used = std::find(std::begin(kUsedChannels), std::end(kUsedChannels), c) != std::end(kUsedChannels);
      ASSERT_EQ(setText("BoardId0/AI" + std::to_string(c), "Used", used ? "True" : "False"), ERR_NONE) << c;
    }
    // What this test checks needs only the ring.
    ringResult_ = buildRingOfBoard0(100, 16);
  }

  // Scans copied out of the ring until `wanted` were taken.
  std::vector<std::vector<uint8_t>> acquire(std::size_t wanted, uint32_t scanSize) {
    std::vector<std::vector<uint8_t>> scans;
    int64_t first = 0, end = 0;
    EXPECT_EQ(api().GetParam_i64(0, CMD_BUFFER_START_POINTER, &first), ERR_NONE);
    EXPECT_EQ(api().GetParam_i64(0, CMD_BUFFER_END_POINTER, &end), ERR_NONE);
    EXPECT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (scans.size() < wanted && std::chrono::steady_clock::now() < deadline) {
      const NumberAnswer waiting = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE);
      EXPECT_EQ(waiting.result, ERR_NONE);
      if (waiting.value <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      int64_t position = 0;
      EXPECT_EQ(api().GetParam_i64(0, CMD_BUFFER_ACT_SAMPLE_POS, &position), ERR_NONE);
      for (int32_t i = 0; i < waiting.value; ++i) {
        int64_t at = position + int64_t{i} * scanSize;
        if (at >= end) at -= end - first;
        const auto* bytes = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(at));
        scans.emplace_back(bytes, bytes + scanSize);
      }
      EXPECT_EQ(api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, waiting.value), ERR_NONE);
    }
    EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
    return scans;
  }

  int ringResult_ = 0;
};

TEST_F(ScanLayoutOfASimulatedBoard, DocumentAndSimulatedSamplesAgree) {
  if (ringResult_ == ERR_INTERNAL_ERROR)
    GTEST_SKIP() << "the board's acquisition data path is not named in its description yet: no ring";
  ASSERT_LE(ringResult_, ERR_NONE);

  const TextAnswer v3 = getText("BoardId0/AIAll", "ScanDescriptor_v3");
  ASSERT_EQ(v3.result, ERR_NONE);
  Described described;
  ASSERT_TRUE(parse(v3.text, 3, described));
  // The used channels in channel order, one 24-bit sample each in the
  // upper three bytes of a 32-bit word of its own (8, 40, 72).
  ASSERT_EQ(described.order, (std::vector<std::string>{"AI0", "AI1", "AI5"}));
  EXPECT_EQ(described.channels["AI0"], (std::vector<Sample>{{0, 8, 24, 0}}));
  EXPECT_EQ(described.channels["AI1"], (std::vector<Sample>{{0, 40, 24, 1}}));
  EXPECT_EQ(described.channels["AI5"], (std::vector<Sample>{{0, 72, 24, 5}}));
  const NumberAnswer scanSize = getNumber(0, CMD_BUFFER_ONE_SCAN_SIZE);
  ASSERT_EQ(scanSize.result, ERR_NONE);
  EXPECT_EQ(scanSize.value, 12) << "three words";
  EXPECT_EQ(described.scanBits, static_cast<unsigned>(scanSize.value) * 8);

  // The same entries in versions 2 and 1: version 2 gives the sample's
  // offset, version 1 the start of the word that holds it.
  for (const int version : {2, 1}) {
    SCOPED_TRACE(version);
    const TextAnswer text = getText("BoardId0/AIAll", version == 2 ? "ScanDescriptor_v2" : "ScanDescriptor");
    ASSERT_EQ(text.result, ERR_NONE);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(text.text.c_str())) << text.text;
    std::vector<std::string> names;
    for (const pugi::xpath_node& found : document.select_nodes("//Channel")) {
      const pugi::xml_node channel = found.node();
      names.push_back(channel.attribute("name").value());
      const Sample& place = described.channels[names.back()].front();
      EXPECT_EQ(channel.child("Sample").attribute("offset").as_uint(), version == 2 ? place.offset : place.offset - 8);
      EXPECT_EQ(channel.child("Sample").attribute("size").as_uint(), 24u);
    }
    EXPECT_EQ(names, described.order);
  }

  const std::vector<std::vector<uint8_t>> scans = acquire(400, static_cast<uint32_t>(scanSize.value));
  ASSERT_GE(scans.size(), 400u);

  // Bytes that no described sample covers stay as the ring was laid: 0.
  std::vector<bool> covered(static_cast<std::size_t>(scanSize.value), false);
  for (const auto& [name, samples] : described.channels)
    for (const Sample& s : samples)
      for (unsigned bit = s.offset; bit < s.offset + s.size; bit += 8) covered[bit / 8] = true;
  for (std::size_t n = 0; n < scans.size(); ++n) {
    for (std::size_t b = 0; b < covered.size(); ++b) {
      if (!covered[b]) {
        ASSERT_EQ(scans[n][b], 0) << "scan " << n << ", byte " << b << " lies outside every sample";
      }
    }
  }

  // In its place each channel holds the simulator's sine of 0.8 of full
  // scale: at 10000 scans/s AI0 has 10000 / 100 = 100 Hz (a period of 100
  // scans), AI1 10000 / 40 = 250 Hz (40 scans). Half a period on, a sine
  // is its own negative; truncation and rounding keep that within 1.
  const struct {
    const char* name;
    std::size_t period;
  } sines[] = {{"AI0", 100}, {"AI1", 40}};
  // trunc((2^23 - 1) * 0.8) = trunc(6710885.6) = 6710885.
  constexpr int32_t kPeak = 6710885;
  for (const auto& sine : sines) {
    SCOPED_TRACE(sine.name);
    const unsigned offset = described.channels[sine.name][0].offset;
    int32_t largest = 0;
    for (std::size_t n = 0; n + sine.period < scans.size(); ++n) {
      const int32_t v = sampleAt(scans[n], offset);
      ASSERT_LE(std::abs(v), kPeak) << "scan " << n;
      ASSERT_LE(std::abs(v + sampleAt(scans[n + sine.period / 2], offset)), 1) << "scan " << n;
      ASSERT_LE(std::abs(v - sampleAt(scans[n + sine.period], offset)), 1) << "scan " << n;
      largest = std::max(largest, std::abs(v));
    }
    // The crest is met within 180 / period degrees: |sin| >= cos(pi / 40)
    // = 0.99692 for the shorter period, 0.99692 * 6710885.6 = 6690216.
    EXPECT_GE(largest, 6690216);
  }
  // AI5 gets a sine of its own, in its own bytes.
  int32_t largest5 = 0;
  for (const auto& scan : scans) largest5 = std::max(largest5, std::abs(sampleAt(scan, 72)));
  EXPECT_GT(largest5, 0);
  EXPECT_LE(largest5, kPeak);
}

}  // namespace
}  // namespace korva_host
