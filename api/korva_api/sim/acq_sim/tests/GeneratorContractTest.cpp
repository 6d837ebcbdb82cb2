/*
 * Pins down what generators are built from: scan entries and their merging, the layout's lookup by
 * channel, the registry that turns names into generators, and the conversion between parameter
 * texts and numbers. The pieces meet in the layout test, where the entries selected for a channel
 * go to the registry and come back as one generator. Merges, lookups and registrations answer a
 * failure with false, an empty result or an entry without bits, while texts that are no number
 * throw ParameterConversionError.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestRing.h"
#include "acq_sim/DigitalSampleGenerators.h"
#include "acq_sim/GeneratorParameters.h"
#include "acq_sim/GeneratorRegistry.h"
#include "acq_sim/ScanDescriptor.h"

namespace acq_sim {
namespace {

using acq_common::ScanDescriptor;
using acq_common::ScanEntry;
using test::entry;

TEST(ScanEntry, ValidityWidthAndMerge) {
  const ScanEntry plain;
  EXPECT_EQ(plain.mergeMark, -1);
  EXPECT_FALSE(plain.isValid());

  struct Case {
    ScanEntry e;
    bool valid;
    std::uint32_t bytes;
  };
  // Type, mask and width can each spoil an entry alone: type 9 passes and 10 does not, and a zero
  // mask or zero width fails. The byte count does not depend on validity and rounds up, so 12 bits
  // take 2 bytes.
  const Case cases[] = {
      {ScanEntry(0, 0, 0, 0xFFFFFF, 24), true, 3}, {ScanEntry(9, 1, 0, 1, 1), true, 1},
      {ScanEntry(10, 1, 0, 1, 1), false, 1},       {ScanEntry(0, 1, 0, 0, 16), false, 2},
      {ScanEntry(0, 1, 0, 0xFFFF, 0), false, 0},   {ScanEntry(3, 2, 40, 0xFFF00, 12), true, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.e.isValid(), c.valid) << c.e.channelType << "/" << c.e.bitSize;
    EXPECT_EQ(c.e.byteCount(), c.bytes) << c.e.bitSize;
  }

  ScanEntry folded(3, 0, 0, 0x0F, 4);
  // The masks are united, 0x0F | 0xF0 = 0xFF, and the index 7 comes from the call, since the
  // entries themselves have 0 and 1.
  EXPECT_TRUE(folded.merge(ScanEntry(3, 1, 4, 0xF0, 4), 7, 0, 8));
  EXPECT_EQ(folded.mask, 0xFFu);
  EXPECT_EQ(folded.channelIndex, 7u);
  EXPECT_EQ(folded.bitSize, 8u);
  EXPECT_EQ(folded.mergeMark, 0);
  EXPECT_FALSE(folded.merge(ScanEntry(12, 0, 0, 1, 1), 0, 0, 8));  // type 12 is no channel kind
}

TEST(ScanDescriptor, FindsAndSelectsByChannel) {
  ScanDescriptor layout;
  layout.setScanSize(12);
  layout.addEntry(entry(0, 0, 0, 16));
  layout.addEntry(entry(0, 1, 16, 16));
  // Channel 0 again, with channel 1 between its two places: select has to gather entries that are
  // not neighbours and keep the order they were added in.
  layout.addEntry(entry(0, 0, 32, 16));
  layout.addEntry(entry(1, 0, 64, 32));

  const acq_common::ScanEntries both = layout.select(0, 0);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].bitOffset, 0u);
  EXPECT_EQ(both[1].bitOffset, 32u);
  EXPECT_EQ(layout.find(0, 1).bitOffset, 16u);

  // A miss gives an entry like a default-made one instead of an error. Its type and index also fit
  // a real channel 0, so the zero mask and width are what tell the two apart.
  const ScanEntry& absent = layout.find(2, 5);
  EXPECT_EQ(absent.channelType, 0u);
  EXPECT_EQ(absent.channelIndex, 0u);
  EXPECT_EQ(absent.bitOffset, 0u);
  EXPECT_EQ(absent.mask, 0u);
  EXPECT_EQ(absent.bitSize, 0u);
  EXPECT_EQ(absent.mergeMark, -1);
  EXPECT_TRUE(layout.select(2, 5).empty());

  GeneratorRegistry registry;
  test::FakeTimeBase time;
  auto generator = registry.create("DefaultAnalogSampleGenerator", both, time);
  ASSERT_TRUE(generator);
  // One generator serves both places of the channel, which makes two samples a scan.
  EXPECT_EQ(generator->samplesPerScan(), 2u);
}

// Remembers which creator made the last generator.
struct Marker : GeneratorCreator {
  explicit Marker(int id) : id(id) {}
  SampleDataGeneratorPtr create(const acq_common::ScanEntries& entries,
                                IfDataGeneratorTimeBase& timeBase) const override {
    // The method is const and the registry holds the creators, so the id goes into a static that
    // all markers share; it has to be read before another marker creates.
    created = id;
    return std::make_shared<BufferPosSampleGenerator>(entries, timeBase);
  }
  int id;
  static inline int created = 0;
};

TEST(GeneratorRegistry, NamesAreFoundInAnyCaseAndNeverReplaced) {
  GeneratorRegistry registry;
  const char* standard[] = {
      "DefaultAnalogSampleGenerator",        "Dual16bAnalogSampleGenerator",  "ModulatedAnalogSampleGenerator",
      "ImpulseTrainAnalogSampleGenerator",   "SawtoothAnalogSampleGenerator", "TriangularAnalogSampleGenerator",
      "ConstantSignalAnalogSampleGenerator", "DefaultCounterSampleGenerator", "DefaultSubCounterSampleGenerator",
      "DefaultDigitalSampleGenerator",       "BufferPosSampleGenerator"};
  test::FakeTimeBase time;
  // One 16-bit entry of type 0 goes to every name, counters and digital included: creation does
  // not depend on a matching channel type.
  const acq_common::ScanEntries one{entry(0, 0, 0, 16)};
  for (const char* name : standard) {
    EXPECT_TRUE(registry.contains(name)) << name;
    EXPECT_TRUE(registry.create(name, one, time)) << name;
  }
  EXPECT_TRUE(registry.contains("defaultanalogsamplegenerator"));
  EXPECT_TRUE(registry.create("DEFAULTANALOGSAMPLEGENERATOR", one, time));
  EXPECT_FALSE(registry.create("NoSuchGenerator", one, time));

  // This name is not among the standard ones, so its first registration is accepted. The next two
  // are refused, the last for a name that differs only in case, and creation still reaches creator
  // 1.
  EXPECT_TRUE(registry.registerCreator("DigitalInOutSampleGenerator", std::make_shared<Marker>(1)));
  EXPECT_FALSE(registry.registerCreator("DigitalInOutSampleGenerator", std::make_shared<Marker>(2)));
  EXPECT_FALSE(registry.registerCreator("digitalinoutsamplegenerator", std::make_shared<Marker>(3)));
  EXPECT_TRUE(registry.create("DigitalInOutSampleGenerator", one, time));
  EXPECT_EQ(Marker::created, 1);
}

TEST(GeneratorParameters, TextsOfWholeAndRealNumbers) {
  // Seventeen significant digits bring any finite double back unchanged, hence the tail on 0.8;
  // 100 gets no padding zeros.
  EXPECT_EQ(formatReal(0.8), "0.80000000000000004");
  EXPECT_EQ(formatReal(100.0), "100");
  EXPECT_EQ(formatReal(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(formatReal(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(formatReal(std::nan("")), "nan");
  EXPECT_EQ(formatWhole(-42), "-42");

  EXPECT_EQ(parseWhole("+17"), 17);
  EXPECT_EQ(parseWhole("-17"), -17);
  EXPECT_EQ(parseUInt32("4294967295"), 4294967295u);
  EXPECT_DOUBLE_EQ(parseReal("0.25"), 0.25);
  EXPECT_DOUBLE_EQ(parseReal("-1e3"), -1000.0);
  EXPECT_TRUE(std::isnan(parseReal("nan")));
  // A real too large for a double becomes infinity, while a whole number beyond 64 bits, like the
  // twenty nines below, throws.
  EXPECT_TRUE(std::isinf(parseReal("1e400")));
  EXPECT_TRUE(keyEquals("signal_frequency", "SIGNAL_FREQUENCY"));
  EXPECT_FALSE(keyEquals("SIGNAL_FREQ", "SIGNAL_FREQUENCY"));

  // The whole text must be the number: blanks, trailing letters and a second sign are refused,
  // though one leading plus is accepted.
  const char* badWhole[] = {"", "12a", " 12", "1.5", "+-1", "--1", "99999999999999999999"};
  for (const char* text : badWhole) EXPECT_THROW(parseWhole(text), ParameterConversionError) << text;
  EXPECT_THROW(parseUInt32("-1"), ParameterConversionError);
  // One above the largest signed 32-bit value, 2147483647.
  EXPECT_THROW(parseInt32("2147483648"), ParameterConversionError);
  const char* badReal[] = {"", "abc", "1.0x", "++1", " 1"};
  for (const char* text : badReal) EXPECT_THROW(parseReal(text), ParameterConversionError) << text;
}

}  // namespace
}  // namespace acq_sim
