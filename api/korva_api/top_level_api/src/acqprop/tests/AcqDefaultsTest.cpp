// The default look-ups of the board description, the system-time helpers,
// the small text buffer, and the reset of a board record to the defaults.
#include <boost/date_time/posix_time/posix_time.hpp>
#include <cstring>
#include <string>

#include "AcqClock.h"
#include "AcqDefaults.h"
#include "AcqPropFixture.h"
#include "ApiErrorCodes.h"
#include "ValueUnit.h"

namespace acqprop_test {
namespace {

using Prop::ValueVariant;

// Both constants hold the same number, 2^31 - 1024 = 2147482624. Floats just below 2^31 lie 128
// apart, so it is exact in a float, and the tests can compare the float marker with == as strictly
// as the integer one.
constexpr uint32_t kMarker = 0x7FFFFC00u;
constexpr float kMarkerFloat = 2147482624.0f;

// Same tag and same payload; a value with unit compares its two fields
// (the model's own comparison never finds a value without unit equal).
bool sameValue(const ValueVariant& a, const ValueVariant& b) {
  // The tags are compared first, so once a is known to carry a unit, b carries one too and both
  // asValueUnit calls below read the kind they expect.
  if (a.tag() != b.tag()) return false;
  if (!a.isValueUnit()) return a == b;
  return a.asValueUnit().Val == b.asValueUnit().Val && a.asValueUnit().Unit == b.asValueUnit().Unit;
}

// Sets "Default" as text, which for a property with a list is the zero-based position of an entry,
// not the value itself. Passing null leaves the attribute off. It returns the property it was
// given, so the call nests inside withList or withFloats, which then append the entries the
// position points into.
Prop::Property& described(Prop::Property& property, const char* defaultText) {
  if (defaultText) property.attributes.set("Default", ValueVariant(defaultText));
  return property;
}

// Each property isolates one outcome of the look-up: a position inside the list, one past its end,
// one that is no number, no position, no list, and the ways a unit can be present, absent or
// unknown. The cases below then ask for them in different kinds.
TEST(AcqDefaultLookups, TheDefaultPositionPicksTheListEntryInTheRequestedKind) {
  Prop::Board model(0);
  Prop::PropertyMap& acq = model.sections["AcqProp"].properties;
  // Position "2" of {1000, 5000, 10000} is the third entry, 10000. "PastTheEnd" below uses the
  // same list with "3", the first position that no longer exists.
  withList(described(acq.getOrCreate("Rate"), "2"), {1000, 5000, 10000});
  withList(described(acq.getOrCreate("PastTheEnd"), "3"), {1000, 5000, 10000});
  withList(described(acq.getOrCreate("Wordy"), "two"), {1000, 5000, 10000});
  withList(acq.getOrCreate("NoDefault"), {1000});
  described(acq.getOrCreate("NoList"), "0");
  // The list holds bare floats and the unit comes from the property's own "Unit" attribute:
  // position "1" gives 0.5, combined with "sec".
  withAttributes(withFloats(described(acq.getOrCreate("Delay"), "1"), {0.25f, 0.5f}), {{"Unit", "sec"}});
  withFloats(described(acq.getOrCreate("DelayWithoutUnit"), "0"), {0.25f});
  withAttributes(withFloats(described(acq.getOrCreate("DelayBadUnit"), "0"), {0.25f}), {{"Unit", "parsec"}});
  // Here the list entry carries its unit itself, so the property needs no "Unit" attribute for a
  // value with unit to be found.
  described(acq.getOrCreate("Limit"), "0").appendValue(ValueVariant(VALUEUNIT{8.0f, unitFromName("ns")}));
  Prop::PropertyMap& timing = acq.getOrCreate("Timing").subProperties;
  withList(described(timing.getOrCreate("TimeSource"), "1"), {0, 2, 4});
  withAttributes(withFloats(described(timing.getOrCreate("CorrLimit"), "0"), {100.0f}), {{"Unit", "ns"}});

  // A look-up for a value with unit that fails gives the float marker with UNIT_NONE, so both
  // fields have to be checked to recognise it.
  const ValueVariant unitMarker(VALUEUNIT{kMarkerFloat, UNIT_NONE});
  const struct {
    const char* property;
    // Besides the named kinds the table passes the bare numbers 0 and 7: kind 0 still finds the
    // integer 10000, and kind 7 on a property without a list gives the integer marker.
    int kind;
    ValueVariant expected;
  } cases[] = {
      {"Rate", kDefaultAsInteger, ValueVariant(10000u)},
      {"Rate", kDefaultAsFloat, ValueVariant(10000.0f)},
      {"Rate", 0, ValueVariant(10000u)},
      {"PastTheEnd", kDefaultAsInteger, ValueVariant(kMarker)},
      {"PastTheEnd", kDefaultAsFloat, ValueVariant(kMarkerFloat)},
      {"PastTheEnd", kDefaultAsValueUnit, unitMarker},
      {"Wordy", kDefaultAsInteger, ValueVariant(kMarker)},
      {"NoDefault", kDefaultAsFloat, ValueVariant(kMarkerFloat)},
      {"NoList", 7, ValueVariant(kMarker)},
      {"Missing", kDefaultAsInteger, ValueVariant(kMarker)},
      {"Delay", kDefaultAsValueUnit, ValueVariant(VALUEUNIT{0.5f, unitFromName("sec")})},
      {"DelayWithoutUnit", kDefaultAsValueUnit, unitMarker},
      {"DelayBadUnit", kDefaultAsValueUnit, unitMarker},
      {"Limit", kDefaultAsValueUnit, ValueVariant(VALUEUNIT{8.0f, unitFromName("ns")})},
  };
  for (const auto& c : cases) {
    // Compared through sameValue instead of EXPECT_EQ, because some expected values carry a unit
    // and others do not.
    EXPECT_TRUE(sameValue(getBoardPropertyDefault(&model, "AcqProp", c.property, c.kind), c.expected))
        << c.property << " kind " << c.kind << ": "
        << getBoardPropertyDefault(&model, "AcqProp", c.property, c.kind).toString();
  }
  // Without a model the marker still comes back in the requested kind, here as a float. The next
  // line covers a model that lacks the section.
  EXPECT_EQ(getBoardPropertyDefault(nullptr, "AcqProp", "Rate", kDefaultAsFloat), ValueVariant(kMarkerFloat));
  EXPECT_EQ(getBoardPropertyDefault(&model, "IntSig0", "Rate", kDefaultAsInteger), ValueVariant(kMarker));

  // The timing items are modes of "Timing", with their own "Unit".
  EXPECT_EQ(getBoardModePropertyDefault(&model, "AcqProp", "Timing", "TimeSource", kDefaultAsInteger),
            ValueVariant(2u));
  // Position "1" of {0, 2, 4} is 2, and the same entry is converted to the kind asked for, 2 above
  // and 2.0 here.
  EXPECT_EQ(getBoardModePropertyDefault(&model, "AcqProp", "Timing", "TimeSource", kDefaultAsFloat),
            ValueVariant(2.0f));
  EXPECT_TRUE(sameValue(getBoardModePropertyDefault(&model, "AcqProp", "Timing", "CorrLimit", kDefaultAsValueUnit),
                        ValueVariant(VALUEUNIT{100.0f, unitFromName("ns")})));
  // "Enable" was never added below "Timing", so a missing mode item answers with the same marker
  // as a missing property.
  EXPECT_TRUE(
      sameValue(getBoardModePropertyDefault(&model, "AcqProp", "Timing", "Enable", kDefaultAsValueUnit), unitMarker));
  EXPECT_EQ(getBoardModePropertyDefault(nullptr, "AcqProp", "Timing", "TimeSource", 1), ValueVariant(kMarker));
}

// Both helpers take the instant as an argument instead of reading the clock, which lets the table
// use fixed dates: a leap year's last day, an ordinary year's last day, and one microsecond after
// the epoch.
TEST(AcqClock, TheSystemTimeFieldsAndTheStampComeFromOneInstant) {
  using boost::posix_time::time_from_string;
  // Stamps worked out by hand: 2024-01-01 is 19723 days after 1970-01-01
  // (19723 * 86400 = 1704067200); 2025-01-01 is 1735689600.
  const struct {
    const char* instant;
    // The day counts from 1, so 31 December is 366 in 2024 and 365 in 2023. The second counts from
    // midnight without its fraction: 23:59:59.750001 gives 23 * 3600 + 59 * 60 + 59 = 86399.
    float year, day, second;
    // The fraction goes into the second word in nanoseconds: 0.750001 s is 750001 microseconds,
    // hence 750001000.
    uint32_t seconds, nanoseconds;
  } cases[] = {
      {"2024-01-01 00:00:30", 2024.0f, 1.0f, 30.0f, 1704067230u, 0u},
      {"2024-12-31 23:59:59.750001", 2024.0f, 366.0f, 86399.0f, 1735689599u, 750001000u},
      {"2023-12-31 12:00:00", 2023.0f, 365.0f, 43200.0f, 1704024000u, 0u},
      {"1970-01-01 00:00:00.000001", 1970.0f, 1.0f, 0.0f, 0u, 1000u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.instant);
    const boost::posix_time::ptime now = time_from_string(c.instant);
    BOARD_ACQUISITION_PROP fields{};
    // Starts at a value other than 0, so the check below proves that the helper writes the field.
    fields.SubSecValue = 0.5f;
    fillSystemTimeFields(fields, now);
    EXPECT_EQ(fields.Year, c.year);
    EXPECT_EQ(fields.Day, c.day);
    EXPECT_EQ(fields.Second, c.second);
    EXPECT_EQ(fields.SubSecCode, kMarker);
    EXPECT_EQ(fields.SubSecValue, 0.0f);
    // Both words start at 1 for the same reason: the 1970 row expects 0 seconds, which a zeroed
    // array would already hold.
    uint32_t stamp[2] = {1, 1};
    getUnixTimestamp(stamp, now);
    EXPECT_EQ(stamp[0], c.seconds);
    EXPECT_EQ(stamp[1], c.nanoseconds);
  }
}

// The capacity counts the terminating zero: 5 bytes hold "07", while the ten characters of
// "07/ExtSync" need 11 and move the text to the heap. Growth stops at 1024 bytes, that is 1023
// characters and the terminator.
TEST(SmallTextBufferTest, TextStaysInlineUntilItGrowsAndIsCutAt1023) {
  SmallTextBuffer line(5);
  // "%.2d" pads as the line names' "%0.2d" does (a precision ignores the 0 flag).
  EXPECT_EQ(line.appendFormat("%.2d", 7), 2);
  EXPECT_STREQ(line.c_str(), "07");
  EXPECT_FALSE(line.onHeap());
  EXPECT_EQ(line.capacity(), 5u);

  // The result is the length of the piece just formatted, 8, not the length of the whole text, 10.
  EXPECT_EQ(line.appendFormat("/%s", "ExtSync"), 8);
  EXPECT_STREQ(line.c_str(), "07/ExtSync");
  EXPECT_TRUE(line.onHeap());
  EXPECT_EQ(line.capacity(), 20u);
  // Releasing drops the text as well as the heap block. The buffer is then empty and inline, and
  // c_str() still gives a valid empty string.
  line.release();
  EXPECT_STREQ(line.c_str(), "");
  EXPECT_FALSE(line.onHeap());

  const std::string longText(2000, 'x');
  SmallTextBuffer text(5);
  // As with snprintf, the result is the full formatted length even when the text is cut: 2000 is
  // answered while 1023 characters are kept. A caller that needs to notice the cut has to compare
  // with size().
  EXPECT_EQ(text.appendFormat("%s", longText.c_str()), 2000);
  EXPECT_EQ(text.capacity(), 1024u);
  EXPECT_EQ(text.size(), 1023u);
  EXPECT_EQ(std::strlen(text.c_str()), 1023u);
  EXPECT_EQ(text.appendFormat("%s", "more"), 4) << "a full buffer answers the length, keeps the text";
  EXPECT_EQ(text.size(), 1023u);
}

// ---- the reset of a board record ---------------------------------------------

class AcqDefaults : public AcqPropTest {
 protected:
  // A description of a few defaults, including sections a setter would
  // refuse values of; everything else is missing.
  static std::shared_ptr<Prop::Board> defaultsBoard() {
    // The look-ups read "Default" as a position for properties with a list, but "IrigOut" and the
    // ring properties further down hold their value directly in an attribute.
    auto model = std::make_shared<Prop::Board>(0);
    Prop::PropertyMap& acq = model->sections["AcqProp"].properties;
    // Position "1" of {100, 1000} makes the default rate 1000.
    withFloats(described(acq.getOrCreate("SampleRate"), "1"), {100.0f, 1000.0f});
    withList(described(acq.getOrCreate("OperationMode"), "1"), {0, 1});
    withAttributes(withFloats(described(acq.getOrCreate("StartDelay"), "0"), {0.5f}), {{"Unit", "sec"}});
    withList(described(acq.getOrCreate("ResolutionAI"), "0"), {24});
    Prop::PropertyMap& timing = acq.getOrCreate("Timing").subProperties;
    withList(described(timing.getOrCreate("TimeSource"), "1"), {0, 2});
    withAttributes(timing.getOrCreate("IrigOut"), {{"DelayComp", "1.5"}});
    // The section name has two digits. "ExtSync5" on the next line is a decoy with another source
    // code, so reading the wrong name would store 0x77 instead of 0x31.
    withList(described(model->sections["ExtSync05"].properties.getOrCreate("Source"), "1"), {0x10, 0x31});
    withList(described(model->sections["ExtSync5"].properties.getOrCreate("Source"), "0"), {0x77});
    withList(described(model->sections["TRIG3"].properties.getOrCreate("Source"), "0"), {0x0B});
    // Position "1" picks 0x101, which is wider than the byte it is stored in. 0x101 & 0xFF leaves
    // 1.
    withList(described(model->sections["IntSig1"].properties.getOrCreate("Inverted_Input"), "1"), {0, 0x101});
    withList(described(model->sections["FreqOut1"].properties.getOrCreate("Divider"), "0"), {12});
    Prop::PropertyMap& ring = model->sections["DMABuffer0"].properties;
    // "32" is the block count itself, since this property has no list to take a position in.
    withAttributes(ring.getOrCreate("BlockCount"), {{"Default", "32"}, {"ProgMin", "2"}, {"ProgMax", "1024"}});
    // "1k" does not convert to a number. The reset must neither stop nor store a partial reading
    // such as 1, but leave the ring's size alone.
    withAttributes(ring.getOrCreate("BlockSize"), {{"Default", "1k"}, {"ProgMin", "1"}, {"ProgMax", "65536"}});
    return model;
  }
  void useDefaultsBoard() {
    documents().setPropBoard(defaultsBoard());
    // The ring defaults are applied to existing buffers, so these must be in place before the
    // reset. Only "DMABuffer0" is described; the second buffer has no section.
    rings().setDmaBuffers({std::make_shared<AcqBuffer>(), std::make_shared<AcqBuffer>()});
    // 500 differs from both 1 and 1000, so any reading of "1k" that got stored would show up.
    rings().getDmaBuffer(0)->setBlockSize(500);
  }
};

TEST_F(AcqDefaults, DescribedDefaultsAreStoredAndTheRestIsMarkedNotUsed) {
  useDefaultsBoard();
  BOARD_PROP& r = record();
  // These two fields start with values the reset must replace: the description has no default for
  // either, so the byte has to become 0 and the counter the marker.
  r.SigRouting.Trig[3].Inverted = 1;
  r.AcqProp.StartCounter = 5;
  ASSERT_EQ(ResetAcqDefaults(0), 0);

  EXPECT_EQ(r.SampleRateInfo[0].SampleRate, 1000.0f);
  // The analog input resolution is kept with the sample rate in SampleRateInfo[0], not in the
  // acquisition record.
  EXPECT_EQ(r.SampleRateInfo[0].Resolution, 24u);
  EXPECT_EQ(r.AcqProp.OperationMode, 1u);
  EXPECT_EQ(r.AcqProp.StartDelay.value, 0.5f);
  EXPECT_EQ(r.AcqProp.StartDelay.unit, unitFromName("sec"));
  EXPECT_EQ(r.AcqProp.TimeSource, 2u);
  EXPECT_EQ(r.AcqProp.IrigOutDelayComp, 1.5f);
  EXPECT_EQ(r.SigRouting.ExtSync[5].Source, 0x31u) << "from \"ExtSync05\", never \"ExtSync5\"";
  EXPECT_EQ(r.SigRouting.Trig[3].Source, 0x0Bu);
  EXPECT_EQ(r.SigRouting.Trig[3].Inverted, 0) << "a byte without default is 0, not a marker";
  EXPECT_EQ(r.SigRouting.IntSig[1].InvertedInput, 1) << "the low 8 bits of 0x101";
  EXPECT_EQ(r.SigRouting.FreqOut[1].Divider, 12u);
  EXPECT_EQ(r.SigRouting.FreqOut[0].Divider, kMarker);
  EXPECT_EQ(r.AcqProp.StartCounter, kMarker);
  EXPECT_EQ(r.AcqProp.DelayCompCode, kMarker);
  // The start time is cleared to 0, unlike the undescribed settings around it, which take the
  // marker.
  EXPECT_EQ(r.AcqProp.AcqStartTime[0], 0u);
  EXPECT_EQ(rings().getDmaBuffer(0)->blockCount(), 32u);
  EXPECT_EQ(rings().getDmaBuffer(0)->blockSize(), 500u) << "an unconvertible size keeps the size";

  // A setting the description does not describe stays refused.
  EXPECT_EQ(set("BoardID0/AcqProp", "StartCounter", "100"), -190410);
  // The refused call must also leave the stored value as it was, so the marker from the reset is
  // still there.
  EXPECT_EQ(r.AcqProp.StartCounter, kMarker);
}

// The record keeps the system clock in MHz, whatever unit the description
// gives it in; a number without unit is MHz already.
TEST_F(AcqDefaults, TheSystemClockIsStoredInMegahertz) {
  const struct {
    const char* unit;
    float value;
    // The expected record value in MHz: 80000000 Hz / 1000000 = 80 and 100000 kHz / 1000 = 100.
    float stored;
  } cases[] = {{"Hz", 80000000.0f, 80.0f}, {"kHz", 100000.0f, 100.0f}, {"MHz", 25.0f, 25.0f}, {nullptr, 40.0f, 40.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit ? c.unit : "no unit");
    auto model = std::make_shared<Prop::Board>(0);
    Prop::Property& clock =
        withFloats(described(model->sections["AcqProp"].properties.getOrCreate("SystemClk"), "0"), {c.value});
    // A null unit leaves the attribute off altogether, which is a different case from an empty
    // unit text.
    if (c.unit) withAttributes(clock, {{"Unit", c.unit}});
    documents().setPropBoard(model);
    ASSERT_EQ(ResetAcqDefaults(0), 0);
    // Compared with a tolerance of a few float steps, because the unit conversion may round.
    EXPECT_FLOAT_EQ(record().AcqProp.SystemClk, c.stored);
  }
}

// With no description every look-up fails, which shows what each field falls back to: the integer
// marker, the float marker, the float marker without unit, or 0.
TEST_F(AcqDefaults, WithoutPropertyModelEveryFieldIsMarked) {
  documents().setPropBoard(nullptr);
  BOARD_PROP& r = record();
  // These three fields are expected to end at 0, so they start at other values; otherwise an
  // untouched field would pass.
  r.AcqProp.IrigOutDelayComp = 3.0f;
  r.SigRouting.Star[12].Inverted = 1;
  r.SigRouting.IntSig[0].StartSync = 1;
  // The flags are cleared just before the reset, so those checked at the end can only have been
  // raised by it.
  clearFlags();
  ASSERT_EQ(ResetAcqDefaults(0), 0);

  const BOARD_ACQUISITION_PROP& a = r.AcqProp;
  for (uint32_t code : {a.OverSampling,
                        a.SampleRateDivider,
                        a.StartCounter,
                        a.OperationMode,
                        a.ExtTrigger,
                        a.ExtClk,
                        a.StartCondition,
                        a.syncDmaEnabled,
                        a.ClockSelect,
                        a.TimeSource,
                        a.OptionIrig,
                        a.OptionGPS,
                        a.OptionExtClkSrc,
                        a.IrigOut,
                        a.Enable,
                        a.DelayCompCode,
                        r.SampleRateInfo[0].Resolution,
                        r.SampleRateInfo[1].Resolution,
                        r.SigRouting.AcqClk.Source,
                        r.SigRouting.Star[12].GlitchFilt,
                        r.SigRouting.ExtSync[31].Source,
                        r.SigRouting.IntSig[1].DivHigh,
                        r.SigRouting.FreqOut[1].ContinuousOutput}) {
    EXPECT_EQ(code, kMarker);
  }
  for (float value : {a.SystemClk, a.OptionGPSUart, a.OptionExtClkDiv, a.PropCoeff, a.IntCoeff, a.ControlValue,
                      a.DelayComp, a.FilterExtClk, a.FilterExtTrg, r.SampleRateInfo[0].SampleRate,
                      r.SampleRateInfo[1].SampleRate, a.StartDelay.value, a.CorrLimit.value}) {
    EXPECT_EQ(value, kMarkerFloat);
  }
  EXPECT_EQ(a.StartDelay.unit, UNIT_NONE);
  EXPECT_EQ(a.CorrLimit.unit, UNIT_NONE);
  // A byte cannot hold the marker. The low 8 bits of 0x7FFFFC00 are 0, so a byte field without
  // default reads as plain 0 and cannot be told apart from a real 0.
  for (uint8_t byte : {r.SigRouting.Star[12].Inverted, r.SigRouting.IntSig[0].StartSync,
                       r.SigRouting.IntSig[0].InvertedInput, r.SigRouting.FreqOut[0].Inverted}) {
    EXPECT_EQ(byte, 0);
  }
  // This delay is a float, yet without its attribute it becomes 0 and not the float marker.
  EXPECT_EQ(a.IrigOutDelayComp, 0.0f);
  EXPECT_GE(a.Year, 2024.0f) << "the system time is set all the same";
  // 1704067200 is the start of 2024, so the test needs a host clock set later than that.
  EXPECT_GT(a.SystemTime[0], 1704067200u);
  const BOARD_UPDATE_STATE& flags = r.UpdateState;
  EXPECT_EQ(flags.AcqUpdate, 1u);
  EXPECT_EQ(flags.SigRouteUpdate, 1u);
  EXPECT_EQ(flags.IntSigUpdate[0], 1u);
  EXPECT_EQ(flags.IntSigUpdate[1], 1u);
}

// The reset has to depend on the description alone, not on what the record held before. The first
// result is saved, two fields are disturbed, and the second result must match byte for byte once
// the clock fields are evened out.
TEST_F(AcqDefaults, TwoRunsDifferOnlyInTheSystemTime) {
  useDefaultsBoard();
  ASSERT_EQ(ResetAcqDefaults(0), 0);
  // Byte copies, padding and all, so that the records compare as bytes.
  BOARD_ACQUISITION_PROP acq;
  BOARD_SIG_ROUTING routing;
  BOARD_SAMPLE_RATE_INFO rates[2];
  BOARD_UPDATE_STATE flags;
  // memcpy also carries the padding bytes, which a struct assignment need not do and which memcmp
  // below would then report as a difference.
  std::memcpy(&acq, &record().AcqProp, sizeof acq);
  std::memcpy(&routing, &record().SigRouting, sizeof routing);
  std::memcpy(rates, record().SampleRateInfo, sizeof rates);
  std::memcpy(&flags, &record().UpdateState, sizeof flags);
  record().SigRouting.Lbr[7].Source = 1;  // undone by the second run
  // Lowered so that the comparison shows the second run raising it again.
  record().UpdateState.IntSigUpdate[1] = 0;
  ASSERT_EQ(ResetAcqDefaults(0), 0);
  const BOARD_PROP& second = record();
  // Only the clock fields are taken over from the second run, as time passes between the two. A
  // new field that depends on the time has to be added here, or the comparison below fails.
  acq.Year = second.AcqProp.Year;
  acq.Day = second.AcqProp.Day;
  acq.Second = second.AcqProp.Second;
  acq.SystemTime[0] = second.AcqProp.SystemTime[0];
  acq.SystemTime[1] = second.AcqProp.SystemTime[1];
  EXPECT_EQ(std::memcmp(&acq, &second.AcqProp, sizeof acq), 0);
  EXPECT_EQ(std::memcmp(&routing, &second.SigRouting, sizeof routing), 0);
  EXPECT_EQ(std::memcmp(rates, second.SampleRateInfo, sizeof rates), 0);
  EXPECT_EQ(std::memcmp(&flags, &second.UpdateState, sizeof flags), 0);
}

TEST_F(AcqDefaults, ABoardOutsideTheRecordsIsRefusedUntouched) {
  for (int board : {-1, 129}) EXPECT_EQ(ResetAcqDefaults(board), ERR_BOARD_NOT_FOUND) << board;
  // 128 is the last index the reset accepts, next to the refused 129. The value 5 shows that the
  // record is really rewritten, and TearDown puts this record back.
  g_boardProps[128].AcqProp.StartCounter = 5;
  EXPECT_EQ(ResetAcqDefaults(128), 0) << "the virtual board has a record, no board object";
  EXPECT_EQ(g_boardProps[128].AcqProp.StartCounter, kMarker);
}

}  // namespace
}  // namespace acqprop_test
