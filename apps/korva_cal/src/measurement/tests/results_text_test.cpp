// The answer texts of the result keywords, read as the protocol reads them
// (resultText and specialSamplesText of the store), and the member
// registry's conversions behind them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "channel_result_formatter.h"
#include "meas_results.h"
#include "struct_member.h"

namespace korva_cal {
namespace {

// A store holding one record of `channel` with one field set.
template <class Set>
std::string answer(const std::string& channel, const std::string& keyword, Set set) {
  // A new store for every call, so no row of a table can see a field that an earlier row left
  // behind.
  MeasResults results;
  results.addChannel(channel);
  set(results.access().channelResults(channel));
  // The answer goes through the store's own lookup and not straight to a formatter, so the channel
  // name picks the form as it does for a protocol line.
  return results.resultText(channel, keyword);
}

// One row of the table. The setter is a plain function pointer, so only lambdas without captures
// fit.
struct TextCase {
  const char* channel;
  const char* keyword;
  void (*set)(ChannelResults&);
  const char* expected;
};

// The channel name decides the form: 255 reads "FF" for a counter, "000000FF" for a discrete
// channel and "255" for an analog one. Pairs keep their own separators, "; " for DIFF and ";" for
// TRIG. Analog numbers carry six significant digits, so 1234567 gives "1.23457E+06". One
// non-finite half is enough to turn a whole pair into "No result".
TEST(ResultText, KeywordsAnswerInTheirChannelsForms) {
  const TextCase cases[] = {
      {"CNT0", "ACT", [](ChannelResults& r) { r.ACT = 255.0; }, "FF"},
      {"DISCRET0", "ACT", [](ChannelResults& r) { r.ACT = 255.0; }, "000000FF"},
      {"AI0", "ACT", [](ChannelResults& r) { r.ACT = 255.0; }, "255"},
      // The first filter of the list wins when a name holds both.
      {"DICNT1", "ACT", [](ChannelResults& r) { r.ACT = 255.0; }, "000000FF"},
      // A negative counter prints as its 32-bit two's complement.
      {"SubCNT2", "ACT", [](ChannelResults& r) { r.ACT = -1.0; }, "FFFFFFFF"},
      {"CNT3", "DIFF", [](ChannelResults& r) { r.DIFF1_actual = 10, r.DIFF2_actual = 255; }, "A; FF"},
      {"AI3", "DIFF", [](ChannelResults& r) { r.DIFF1_actual = 10, r.DIFF2_actual = 0.5; }, "10; 0.5"},
      {"AI1", "DIFF_FIRST", [](ChannelResults& r) { r.DIFF1_first = -2, r.DIFF2_first = 1e-7; }, "-2; 1E-07"},
      {"AI1", "MIN", [](ChannelResults& r) { r.MIN = 1234567.0; }, "1.23457E+06"},
      {"AI1", "MAX", [](ChannelResults& r) { r.MAX = 0.0; }, "0"},
      {"AI1", "RMS", [](ChannelResults& r) { r.RMS = std::numeric_limits<double>::quiet_NaN(); }, "No result"},
      // A value that could not be computed is no number to answer.
      {"AI2", "PHASE", [](ChannelResults& r) { r.PHASE = -std::numeric_limits<double>::quiet_NaN(); }, "No result"},
      {"AI2", "ACRMS", [](ChannelResults& r) { r.ACRMS = std::numeric_limits<double>::infinity(); }, "No result"},
      {"AI3", "DIFF_FIRST", [](ChannelResults& r) { r.DIFF1_first = 1, r.DIFF2_first = std::nan(""); }, "No result"},
      {"AI1", "TRIG",
       [](ChannelResults& r) { r.DIFF1_trigger = 1, r.DIFF2_trigger = 2.5, r.DIFF_length = 4294967295u; },
       "1;2.5;4.29497E+09"},
      {"CANFD0", "LASTFRAME",
       [](ChannelResults& r) {
         // The identifier is answered by its low byte only: 0x123 gives "23". The length of 3
         // decides how many data bytes follow.
         r.lastFrame.Id = 0x123, r.lastFrame.DataLength = 3;
         r.lastFrame.Data[0] = 0x0A, r.lastFrame.Data[1] = 0x0B, r.lastFrame.Data[2] = 0x0C;
       },
       "MSG:23, DLEN:03, DATA: 0A 0B 0C"},
      {"CANFD1", "LASTFRAME", [](ChannelResults&) {}, "MSG:00, DLEN:00, DATA:"},
      // Keywords are case-sensitive.
      {"AI0", "act", [](ChannelResults& r) { r.ACT = 1; }, "No result"},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(answer(c.channel, c.keyword, c.set), c.expected) << c.channel << " " << c.keyword;
}

// The printed length and the bytes copied are limited separately. 0x1FF prints as its low byte
// "FF", while the data ends after the 64 bytes that the record holds, so a large length must not
// read past the array.
TEST(ResultText, AFrameLengthBeyondTheRecordStopsAtItsData) {
  const std::string text = answer("CANFD0", "LASTFRAME", [](ChannelResults& r) {
    r.lastFrame.DataLength = 0x1FF;
    for (auto& b : r.lastFrame.Data) b = 0xEE;
  });
  // rfind from position 0 is a prefix test. It reports a wrong header apart from wrong data.
  EXPECT_EQ(text.rfind("MSG:00, DLEN:FF, DATA:", 0), 0u) << text;
  std::string bytes;
  // Each byte brings its own leading space, so the text has no trailing one and an empty frame
  // ends right at "DATA:".
  for (int i = 0; i < 64; ++i) bytes += " EE";
  EXPECT_EQ(text, "MSG:00, DLEN:FF, DATA:" + bytes);
}

// An added channel nobody has written answers "0", while an unknown one answers "No result".
// clear() must bring back the second state, so it drops the records and not just their values.
TEST(ResultText, AnAbsentChannelAndAClearedStoreAnswerNoResult) {
  MeasResults results;
  EXPECT_EQ(results.resultText("AI0", "ACT"), "No result");
  EXPECT_EQ(results.specialSamplesText("AI0"), "No result");
  results.addChannel("AI0");
  EXPECT_EQ(results.resultText("AI0", "ACT"), "0");
  // Raised first so that the check after clear() shows the flag being taken down.
  results.setValid(true);
  results.clear();
  EXPECT_FALSE(results.isValid());
  EXPECT_EQ(results.resultText("AI0", "ACT"), "No result");
}

TEST(ResultText, SpecialSamplesJoinWithSemicolons) {
  MeasResults results;
  results.addChannel("AI0");
  // A known channel without samples gives an empty text, which differs from the "No result" of an
  // absent channel.
  EXPECT_EQ(results.specialSamplesText("AI0"), "");
  results.access().channelResults("AI0").samples = {1.5, -2};
  EXPECT_EQ(results.specialSamplesText("AI0"), "1.5;-2");
}

// The value is truncated towards zero, then cut to 32 bits: 12.9 gives 12, or 0C, and 4294967296
// is 2^32, whose low 32 bits are all 0.
TEST(UnsignedFilter, PrintsTheLow32BitsOfTheTruncatedValue) {
  const FilterT<unsigned> filter("", "{:08X}");
  EXPECT_EQ(filter.format(4294967296.0), "00000000");
  EXPECT_EQ(filter.format(12.9), "0000000C");
  EXPECT_EQ(filter.format(-1.0), "FFFFFFFF");
  // No 64-bit value to cut: not undefined, 0.
  EXPECT_EQ(filter.format(std::numeric_limits<double>::quiet_NaN()), "00000000");
  // 1e30 is finite but far beyond any 64-bit integer, so it takes the same way out as NaN.
  EXPECT_EQ(filter.format(1e30), "00000000");
}

// A reset channel has no result until an evaluation writes it again: a 0
// would read as a measured value.
TEST(ResultStore, ResetChannelsDropsByPrefixOrByName) {
  MeasResults results;
  // Three names hold "CNT" in different places, and "AI5" is also the beginning of "AI50".
  for (const char* name : {"CNT0", "SubCNT2", "BoardCNT0", "AI5", "AI50"}) {
    results.addChannel(name);
    // A value other than 0 tells a kept result from a record that was merely zeroed.
    results.access().channelResults(name).ACT = 7;
  }
  // Without a channel number the text may stand anywhere in the name, so the sub-counter and the
  // board counter are dropped with CNT0.
  results.resetChannels("CNT", MeasResults::kAllChannels);
  for (const char* name : {"CNT0", "SubCNT2", "BoardCNT0"})
    EXPECT_EQ(results.resultText(name, "ACT"), MeasResults::kNoResult) << name;
  // With a number the whole name must match: "AI5" goes and "AI50" keeps its 7.
  results.resetChannels("AI", 5);
  EXPECT_EQ(results.resultText("AI5", "ACT"), MeasResults::kNoResult);
  // Writing through access() is enough to make the channel answer again; no second addChannel is
  // needed.
  results.access().channelResults("AI5").ACT = 3;
  EXPECT_EQ(results.resultText("AI5", "ACT"), "3") << "written again by the next evaluation";
  EXPECT_EQ(results.resultText("AI50", "ACT"), "7");
  results.resetChannels("AI", -3);  // absent: ignored
  EXPECT_EQ(results.resultText("AI50", "ACT"), "7");
}

TEST(ResultStore, TheFirstAnalogNameBecomesTheReference) {
  MeasResults results;
  // "CNT0" is not analog and the lower-case "ai1" does not count, so AI3 is taken. AI0 comes later
  // and does not replace it.
  for (const char* name : {"CNT0", "ai1", "AI3", "AI0"}) results.addChannel(name);
  EXPECT_EQ(results.referenceChannel(), "AI3");
}

TEST(ResultStore, ClearKeepsTheReferenceOnlyWhileAJobMeasuresIt) {
  MeasResults results;
  // Attaching a job is enough to make its channel the reference, with no addChannel before it.
  results.attachJob("AI3");
  results.clear();
  results.addChannel("AI0");
  EXPECT_EQ(results.referenceChannel(), "AI3") << "its job lives on";
  results.detachJob("AI3");
  // With the job detached, the same clear() now empties the reference, which leaves room for the
  // next analog channel.
  results.clear();
  EXPECT_EQ(results.referenceChannel(), "");
  results.addChannel("AI0");
  EXPECT_EQ(results.referenceChannel(), "AI0") << "the next analog channel takes over";
}

// The registry on a record of its own, to show each conversion rule.
struct Probe {
  // A floating and an unsigned member, so that conversions are seen in both directions.
  double d = 0;
  std::uint32_t u = 0;
};

// The map knows members by name and offset and works on the record set last. It points at the
// probe, so a test can change a field directly and read it through the map, or the other way
// round.
class MemberRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(map.addMember<double>("MAX", offsetof(Probe, d)));
    ASSERT_TRUE(map.addMember<std::uint32_t>("DIFF_length", offsetof(Probe, u)));
    map.setCurrentRecord(&probe);
  }
  uni::StructMemberMap<Probe, std::string> map;
  Probe probe;
};

TEST_F(MemberRegistry, NamesMatchWithoutCaseButWhole) {
  // The sentinel -1 in the output shows below that a failed lookup leaves the caller's variable
  // alone.
  probe.d = 2.5;
  double out = -1;
  EXPECT_TRUE(map.getValue("max", out));
  EXPECT_EQ(out, 2.5);
  out = -1;
  EXPECT_FALSE(map.getValue("MAX ", out));
  EXPECT_FALSE(map.getValue("MA", out));
  EXPECT_EQ(out, -1);
}

TEST_F(MemberRegistry, AnUnsignedMemberReadsWhole) {
  // The largest 32-bit value: read as a signed number it would come out as -1. A double holds it
  // exactly.
  probe.u = 4294967295u;
  double out = 0;
  EXPECT_TRUE(map.getValue("DIFF_length", out));
  EXPECT_EQ(out, 4294967295.0);
}

// The fraction is cut before the range counts, so for an unsigned char everything between -1 and
// 256, both excluded, fits: 255.9 gives 255 and -0.5 gives 0. NaN has no direction and is reported
// as a plain overflow.
TEST_F(MemberRegistry, ValuesThatDoNotFitAreReportedNotWrapped) {
  struct Case {
    double held;
    bool fits;
    unsigned char expected;
    const char* line;
  };
  const Case cases[] = {
      {255.9, true, 255, ""},
      {-0.5, true, 0, ""},
      {256.0, false, 0, "Conversion error: bad numeric conversion: positive overflow\n"},
      {-1.0, false, 0, "Conversion error: bad numeric conversion: negative overflow\n"},
      {std::numeric_limits<double>::quiet_NaN(), false, 0, "Conversion error: bad numeric conversion: overflow\n"},
  };
  for (const Case& c : cases) {
    probe.d = c.held;
    unsigned char out = 0;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(map.getValue("MAX", out), c.fits) << c.held;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line) << c.held;
    // In the refused rows the expected value is only a filler; what the output then holds is not
    // checked.
    if (c.fits) {
      EXPECT_EQ(out, c.expected) << c.held;
    }
  }
}

TEST_F(MemberRegistry, SettersCheckTheMembersRange) {
  EXPECT_TRUE(map.setValue("DIFF_length", 12.9));
  EXPECT_EQ(probe.u, 12u);
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(map.setValue("DIFF_length", 4294967296.0));
  EXPECT_FALSE(map.setValue("DIFF_length", -5));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Conversion error: bad numeric conversion: positive overflow\n"
            "Conversion error: bad numeric conversion: negative overflow\n");
  // Both refused values left the 12 stored before them.
  EXPECT_EQ(probe.u, 12u);
  // 2^63 is a power of two, so the double takes it without rounding.
  EXPECT_TRUE(map.setValue("MAX", std::uint64_t{1} << 63));
  EXPECT_EQ(probe.d, 9223372036854775808.0);
  bool set = false;
  probe.d = std::numeric_limits<double>::quiet_NaN();
  // For a bool there is no range to miss: NaN is not equal to zero and therefore reads as true.
  EXPECT_TRUE(map.getValue("MAX", set));
  EXPECT_TRUE(set);
}

TEST_F(MemberRegistry, ARepeatedNameIsRefusedAndTheFirstKept) {
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(map.addMember<std::uint32_t>("MAX", offsetof(Probe, u)));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Conversion error: Inserting MAX failed!\n");
  // The refused registration pointed at the other field, still 0 here, so reading 3.25 proves that
  // the name leads to the first member.
  probe.d = 3.25;
  double out = 0;
  EXPECT_TRUE(map.getValue("MAX", out));
  EXPECT_EQ(out, 3.25);
  // names() keeps the order of registration and lists the repeated name once.
  EXPECT_EQ(map.names(), (std::vector<std::string>{"MAX", "DIFF_length"}));
}

// Type and offset are the same both times, so it is the name alone that gets the second
// registration refused.
TEST(ResultMembers, RegisteringMINTwicePrintsTheConversionError) {
  uni::StructMemberMap<ChannelResults, std::string> map;
  ASSERT_TRUE(map.addMember<double>("MIN", offsetof(ChannelResults, MIN)));
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(map.addMember<double>("MIN", offsetof(ChannelResults, MIN)));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Conversion error: Inserting MIN failed!\n");
}

}  // namespace
}  // namespace korva_cal
